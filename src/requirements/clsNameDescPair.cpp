#include "requirements/clsNameDescPair.h"

void clsNameDescPair::Add(QString ID, QString Desc, int Key, bool bNew)
{
    m_entries.append(Entry{std::move(ID), std::move(Desc), Key, false, bNew});
}

void clsNameDescPair::Remove(int Item)
{
    if (valid(Item))
        m_entries.remove(Item);
}

QString clsNameDescPair::GetValue(int Item, int Field) const
{
    if (!valid(Item))
        return QString();
    const Entry& e = m_entries.at(Item);
    switch (Field) {
    case FieldID:
        return e.ID;
    case FieldDesc:
        return e.Desc;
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
    Entry& e = m_entries[Item];
    switch (Field) {
    case FieldID:
        e.ID = Value;
        break;
    case FieldDesc:
        e.Desc = Value;
        break;
    default:
        e.Key = Value.toInt();
        break;
    }
    e.dirty = true;
}

bool clsNameDescPair::IsDirty(int Item) const
{
    return valid(Item) && m_entries.at(Item).dirty;
}

void clsNameDescPair::Initialize(int Item)
{
    if (!valid(Item))
        return;
    Entry& e = m_entries[Item];
    e.dirty = false;
    e.isNew = false;
}

bool clsNameDescPair::IsNew(int Item) const
{
    return valid(Item) && m_entries.at(Item).isNew;
}

bool clsNameDescPair::IsUnique(const QString& ID, int Item) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (i != Item && m_entries.at(i).ID == ID)
            return false;
    }
    return true;
}

void clsNameDescPair::Clear()
{
    m_entries.clear();
}

void clsNameDescPair::Reorder(const QList<int>& order)
{
    if (order.size() != m_entries.size())
        return;
    QList<Entry> moved;
    moved.reserve(order.size());
    for (int from : order)
        moved.push_back(m_entries.at(from));
    m_entries = std::move(moved);
}
