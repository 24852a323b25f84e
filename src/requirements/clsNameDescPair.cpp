#include "requirements/clsNameDescPair.h"

#include "data/TextRows.h"

clsNameDescPair::clsNameDescPair()
    : m_blocks(std::make_shared<Blocks>())
{
}

clsNameDescPair::Text clsNameDescPair::Blocks::append(QByteArrayView utf8)
{
    const qsizetype n = utf8.size();
    if (blocks.empty() || blocks.back().size() + n > blocks.back().capacity()) {
        // A text longer than a block gets one of its own size.
        QByteArray block;
        block.reserve(qMax(BlockSize, n));
        blocks.push_back(std::move(block));
    }
    QByteArray& block = blocks.back();
    const Text t{quint32(blocks.size() - 1), quint32(block.size()), quint32(n)};
    block.append(utf8.data(), n);
    return t;
}

void clsNameDescPair::Add(const QString& ID, const QString& Desc, int Key, bool bNew)
{
    AddUtf8(ID.isNull() ? QByteArrayView() : QByteArrayView(ID.toUtf8()),
            Desc.isNull() ? QByteArrayView() : QByteArrayView(Desc.toUtf8()), Key, bNew);
}

void clsNameDescPair::AddUtf8(QByteArrayView ID, QByteArrayView Desc, int Key, bool bNew)
{
    Entry e;
    e.ID = m_blocks->append(ID);
    e.Desc = m_blocks->append(Desc);
    e.Key = Key;
    e.marks =
        quint8((bNew ? New : 0) | (ID.isNull() ? NullID : 0) | (Desc.isNull() ? NullDesc : 0));
    m_entries.append(e);
    if (!m_order.isEmpty())
        m_order.append(int(m_entries.size() - 1));
}

void clsNameDescPair::Remove(int Item)
{
    if (!valid(Item))
        return;
    if (m_order.isEmpty())
        m_entries.remove(Item);
    else
        m_order.remove(Item); // its entry stays, standing nowhere
}

QString clsNameDescPair::text(const Entry& e, int Field) const
{
    const bool id = Field == FieldID;
    if (e.marks & (id ? NullID : NullDesc))
        return QString();
    const QString s = TextRow::toString(m_blocks->view(id ? e.ID : e.Desc));
    return s.isNull() ? QString(QLatin1String("")) : s; // an empty text is no NULL
}

QString clsNameDescPair::GetValue(int Item, int Field) const
{
    if (!valid(Item))
        return QString();
    const Entry& e = entry(Item);
    switch (Field) {
    case FieldID:
    case FieldDesc:
        return text(e, Field);
    case FieldKey:
        return QString::number(e.Key);
    default:
        return QString();
    }
}

void clsNameDescPair::SetValue(int Item, int Field, const QString& Value)
{
    if (!valid(Item) || Field < FieldID || Field > FieldKey)
        return;
    Entry& e = entry(Item);
    if (Field == FieldKey) {
        e.Key = Value.toInt();
    } else {
        const Mark null = Field == FieldID ? NullID : NullDesc;
        (Field == FieldID ? e.ID : e.Desc) = m_blocks->append(Value.toUtf8());
        e.marks = quint8(Value.isNull() ? e.marks | null : e.marks & ~null);
    }
    e.marks |= Dirty;
}

QByteArrayView clsNameDescPair::Utf8Of(int Item, int Field) const
{
    if (!valid(Item) || (Field != FieldID && Field != FieldDesc))
        return {};
    const Entry& e = entry(Item);
    return m_blocks->view(Field == FieldID ? e.ID : e.Desc);
}

QStringView clsNameDescPair::ViewOf(int Item, int Field, QString& scratch) const
{
    const QByteArrayView utf8 = Utf8Of(Item, Field);
    // A leading byte-order mark is kept, as GetValue keeps it; looked for byte by byte, as
    // this runs for every entry at every key typed.
    if (utf8.size() >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF') {
        scratch = TextRow::toString(utf8);
        return scratch;
    }
    if (scratch.size() < utf8.size())
        scratch.resize(utf8.size());
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QChar* begin = scratch.data();
    return QStringView(begin, decoder.appendToBuffer(begin, utf8) - begin);
}

bool clsNameDescPair::IsDirty(int Item) const
{
    return valid(Item) && (entry(Item).marks & Dirty);
}

void clsNameDescPair::Initialize(int Item)
{
    if (valid(Item))
        entry(Item).marks &= ~(Dirty | New);
}

bool clsNameDescPair::IsNew(int Item) const
{
    return valid(Item) && (entry(Item).marks & New);
}

bool clsNameDescPair::IsUnique(const QString& ID, int Item) const
{
    const QByteArray utf8 = ID.toUtf8();
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const Entry& e = entry(i);
        // A NULL name compares equal to an empty one, as QStrings do.
        if (i != Item && m_blocks->view(e.ID) == QByteArrayView(utf8))
            return false;
    }
    return true;
}

void clsNameDescPair::Clear()
{
    m_entries.clear();
    m_order.clear();
    m_blocks = std::make_shared<Blocks>(); // copies keep the old texts as long as they need them
}

void clsNameDescPair::Reorder(const QList<int>& order)
{
    if (order.size() != Count())
        return;
    QList<int> moved;
    moved.reserve(order.size());
    for (int from : order)
        moved.push_back(indexOf(from));
    m_order = std::move(moved);
}

void clsNameDescPair::Place(const std::vector<int>& position)
{
    const qsizetype n = Count();
    if (qsizetype(position.size()) != n)
        return;
    // Only the order is written: four bytes an entry, not the entries themselves.
    QList<int> moved(n);
    int* out = moved.data();
    for (qsizetype i = 0; i < n; ++i)
        out[position[std::size_t(i)]] = indexOf(int(i));
    m_order = std::move(moved);
}
