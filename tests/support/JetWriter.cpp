#include "JetWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QtEndian>

namespace JetWriter {

namespace {

constexpr int kPage = 4096;
constexpr int kDataHeader = 14; // type, 1, free space, table page, 4 unknown, row count
constexpr int kLvalChunk = kPage - kDataHeader - 2 - 4;
constexpr int kInlineMemo = 1024; // longer memos go to long-value pages

using Bytes = QByteArray;

void put16(Bytes& b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(Bytes& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}
void add16(Bytes& b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}
void add32(Bytes& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

Bytes ucs2(const QString& s)
{
    Bytes out;
    for (QChar c : s)
        add16(out, c.unicode());
    return out;
}

bool isFixed(Type t)
{
    return t == Type::Long || t == Type::DateTime || t == Type::Boolean;
}
int fixedSize(Type t)
{
    return t == Type::Long ? 4 : t == Type::DateTime ? 8 : 0;
}

// Days since 30 December 1899, the time of day as the fraction.
double jetDate(const QDateTime& dt)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    return double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// The file as it grows: pages appended, each 4 KB.
struct File {
    QVector<Bytes> pages;
    int add(const Bytes& page)
    {
        pages.push_back(page);
        return int(pages.size()) - 1;
    }
    int reserve() { return add(Bytes(kPage, '\0')); }
};

// A data (or long-value) page filled from its end: rows are placed downwards, their offsets
// listed after the header.
class DataPage {
public:
    explicit DataPage(quint32 owner, bool longValues = false)
        : m_page(kPage, '\0')
    {
        m_page[0] = 0x01;
        m_page[1] = 0x01;
        if (longValues)
            m_page.replace(4, 4, "LVAL");
        else
            put32(m_page, 4, owner);
    }
    bool fits(int size) const { return m_end - size >= kDataHeader + 2 * (m_rows + 1); }
    int add(const Bytes& row) // the row's number on the page
    {
        m_end -= int(row.size());
        m_page.replace(m_end, row.size(), row);
        put16(m_page, kDataHeader + 2 * m_rows, quint16(m_end));
        ++m_rows;
        put16(m_page, 12, quint16(m_rows));
        put16(m_page, 2, quint16(m_end - kDataHeader - 2 * m_rows));
        return m_rows - 1;
    }
    int rows() const { return m_rows; }
    const Bytes& bytes() const { return m_page; }

private:
    Bytes m_page;
    int m_end = kPage;
    int m_rows = 0;
};

struct Layout {
    QVector<int> fixedOffset; // per column; -1 for variable ones
    QVector<int> varIndex;    // per column; -1 for fixed ones
    int fixedBytes = 0;
    int varColumns = 0;
};

Layout layoutOf(const Table& t)
{
    Layout l;
    for (const Column& c : t.columns) {
        if (isFixed(c.type)) {
            l.fixedOffset << l.fixedBytes;
            l.varIndex << -1;
            l.fixedBytes += fixedSize(c.type);
        } else {
            l.fixedOffset << -1;
            l.varIndex << l.varColumns++;
        }
    }
    return l;
}

// One row in Jet 4's layout: column count, fixed values, variable values, then from the end
// the null mask, the count of variable columns and their offsets (the first nearest the end),
// the end of the variable data farthest.
bool encodeRow(const Table& t, const Layout& l, const QVariantList& values, File& file, Bytes& row,
               QString* error)
{
    const int n = int(t.columns.size());
    Bytes fixed(l.fixedBytes, '\0');
    Bytes var;
    QVector<quint16> offsets;
    Bytes nulls((n + 7) / 8, '\0');
    const int varStart = 2 + l.fixedBytes;
    for (int i = 0; i < n; ++i) {
        const Column& c = t.columns[i];
        const QVariant v = i < values.size() ? values[i] : QVariant();
        const bool present = c.type == Type::Boolean ? v.toBool() : v.isValid() && !v.isNull();
        if (present)
            nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
        if (!isFixed(c.type))
            offsets << quint16(varStart + var.size());
        if (!present || c.type == Type::Boolean)
            continue;
        switch (c.type) {
        case Type::Long:
            put32(fixed, l.fixedOffset[i], quint32(qint32(v.toInt())));
            break;
        case Type::DateTime: {
            const double d = jetDate(v.toDateTime());
            quint64 bits;
            memcpy(&bits, &d, sizeof bits);
            qToLittleEndian(bits, fixed.data() + l.fixedOffset[i]);
            break;
        }
        case Type::Text:
            var += ucs2(v.toString().left(255));
            break;
        case Type::Memo: {
            const Bytes text = ucs2(v.toString());
            Bytes head(12, '\0');
            if (text.size() <= kInlineMemo) {
                put32(head, 0, quint32(text.size()) | 0x80000000u);
                var += head + text;
                break;
            }
            // A chain of long-value rows, one page each, every row naming the next.
            QVector<int> pages;
            for (qsizetype at = 0; at < text.size(); at += kLvalChunk)
                pages << file.reserve();
            for (int k = 0; k < pages.size(); ++k) {
                DataPage page(0, true);
                Bytes chunk(4, '\0');
                if (k + 1 < pages.size())
                    put32(chunk, 0, quint32(pages[k + 1]) << 8);
                chunk += text.mid(qsizetype(k) * kLvalChunk, kLvalChunk);
                page.add(chunk);
                file.pages[pages[k]] = page.bytes();
            }
            put32(head, 0, quint32(text.size()));
            put32(head, 4, quint32(pages.first()) << 8);
            var += head;
            break;
        }
        case Type::Boolean:
            break;
        }
    }
    row.clear();
    add16(row, quint16(n));
    row += fixed;
    if (l.varColumns > 0) {
        row += var;
        add16(row, quint16(varStart + var.size())); // end of the variable data
        for (int k = int(offsets.size()) - 1; k >= 0; --k)
            add16(row, offsets[k]);
        add16(row, quint16(l.varColumns));
    }
    row += nulls;
    if (row.size() > kPage - kDataHeader - 2) {
        *error = QStringLiteral("a row of %1 does not fit a page").arg(t.name);
        return false;
    }
    return true;
}

// A usage map row: type 0, the first page it covers, one bit per page.
Bytes usageMap(const QVector<int>& pages, int pageCount)
{
    Bytes map(5 + std::max(64, (pageCount + 7) / 8), '\0');
    for (int p : pages)
        map[5 + p / 8] = char(map[5 + p / 8] | (1 << (p % 8)));
    return map;
}

Bytes tableDefinition(const Table& t, const Layout& l, qint64 rows, quint32 usedMap,
                      quint32 freeMap, bool system)
{
    Bytes d(kPage, '\0');
    d[0] = 0x02;
    d[1] = 0x01;
    put32(d, 16, quint32(rows));
    d[40] = char(system ? 0x53 : 0x4e);
    const auto n = quint16(t.columns.size());
    put16(d, 41, n);
    put16(d, 43, quint16(l.varColumns));
    put16(d, 45, n);
    put32(d, 47, 0); // no indexes
    put32(d, 51, 0);
    put32(d, 55, usedMap);
    put32(d, 59, freeMap);
    int at = 63;
    for (int i = 0; i < n; ++i) {
        const Column& c = t.columns[i];
        const quint8 code = c.type == Type::Long       ? 0x04
                            : c.type == Type::DateTime ? 0x08
                            : c.type == Type::Boolean  ? 0x01
                            : c.type == Type::Text     ? 0x0a
                                                       : 0x0c;
        d[at] = char(code);
        put16(d, at + 5, quint16(i));
        put16(d, at + 7, quint16(l.varIndex[i] < 0 ? 0 : l.varIndex[i]));
        put16(d, at + 9, quint16(i));
        if (c.type == Type::Text || c.type == Type::Memo)
            put16(d, at + 11, 0x0409); // general sort order
        quint8 flags = isFixed(c.type) ? 0x01 : 0x00;
        if (c.type != Type::Boolean)
            flags |= 0x02; // may be NULL
        if (c.autoNumber)
            flags |= 0x04;
        d[at + 15] = char(flags);
        put16(d, at + 21, quint16(l.fixedOffset[i] < 0 ? 0 : l.fixedOffset[i]));
        put16(d, at + 23, quint16(c.type == Type::Text ? 510 : fixedSize(c.type)));
        at += 25;
    }
    for (const Column& c : t.columns) {
        const Bytes name = ucs2(c.name);
        put16(d, at, quint16(name.size()));
        d.replace(at + 2, name.size(), name);
        at += 2 + int(name.size());
    }
    put16(d, at, 0xffff);
    at += 2;
    put32(d, 8, quint32(at - 8));
    put16(d, 2, quint16(kPage - at - 8));
    return d;
}

} // namespace

bool write(const QString& path, const QVector<Table>& userTables, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    const Table catalog{QStringLiteral("MSysObjects"),
                        {{QStringLiteral("Id"), Type::Long},
                         {QStringLiteral("Name"), Type::Text},
                         {QStringLiteral("Type"), Type::Long},
                         {QStringLiteral("Flags"), Type::Long},
                         {QStringLiteral("LvProp"), Type::Memo}},
                        {}};
    File file;
    // Page 0: the file header; Jet version 4; the database key (stored masked) says the
    // pages are not encrypted.
    Bytes header(kPage, '\0');
    header[1] = 0x01;
    header.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
    put32(header, 0x14, 1);
    put32(header, 0x3e, 0x4ebc8afbu);
    file.add(header);
    const int mapPage = file.reserve(); // the tables' usage maps
    const int catalogDef = file.reserve();
    Q_ASSERT(catalogDef == 2); // where every reader looks for it

    struct Written {
        Table table;
        int definition = 0;
        QVector<int> dataPages;
    };
    QVector<Written> written;
    written.push_back({catalog, catalogDef, {}});
    for (const Table& t : userTables)
        written.push_back({t, file.reserve(), {}});
    // The catalog's rows name each table's definition page.
    for (int i = 1; i < written.size(); ++i)
        written[0].table.rows.push_back(
            {written[i].definition, written[i].table.name, 1, 0, QVariant()});

    for (Written& w : written) {
        const Layout l = layoutOf(w.table);
        std::unique_ptr<DataPage> page;
        int pageNumber = -1;
        const auto flush = [&] {
            if (page)
                file.pages[pageNumber] = page->bytes();
        };
        for (const QVariantList& values : std::as_const(w.table.rows)) {
            Bytes row;
            if (!encodeRow(w.table, l, values, file, row, error))
                return false;
            if (!page || !page->fits(int(row.size()))) {
                flush();
                pageNumber = file.reserve();
                page = std::make_unique<DataPage>(quint32(w.definition));
                w.dataPages << pageNumber;
            }
            page->add(row);
        }
        flush();
    }

    DataPage maps(0);
    for (const Written& w : written) {
        const int used = maps.add(usageMap(w.dataPages, int(file.pages.size())));
        const int free = maps.add(usageMap({}, int(file.pages.size())));
        file.pages[w.definition] = tableDefinition(
            w.table, layoutOf(w.table), w.table.rows.size(), quint32(mapPage) << 8 | quint32(used),
            quint32(mapPage) << 8 | quint32(free), &w == &written.first());
    }
    file.pages[mapPage] = maps.bytes();

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = out.errorString();
        return false;
    }
    for (const Bytes& p : std::as_const(file.pages))
        if (out.write(p) != p.size()) {
            *error = out.errorString();
            return false;
        }
    return out.flush();
}

} // namespace JetWriter
