#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

// What a repository copy moves: tables described by the kinds of value their columns hold,
// whatever engine they come from, and the rows as values of those kinds.
namespace Transfer {

enum class Kind {
    Boolean,
    SmallInt, // 16 bits (and Jet's byte)
    Integer,  // 32 bits
    BigInt,   // 64 bits
    Single,   // 4-byte floating point
    Double,   // 8-byte floating point
    Decimal,  // exact, `precision` digits of which `scale` after the point
    Text,     // `length` characters at most, 0 when unbounded
    Memo,     // long text
    DateTime,
    Binary,
};

struct Column {
    QString name;
    Kind kind = Kind::Text;
    int length = 0;
    int precision = 0;
    int scale = 0;
    QString sourceType; // as the source declares it, for the dry run's listing
};

struct Table {
    QString name;
    QVector<Column> columns;
    QStringList key;       // primary key columns, in order; empty when the table has none
    bool identity = false; // the single key column is counted up by the database
    int columnIndex(const QString& name) const;
};

// A row's values in column order, each in the form `normalize` gives it: NULL is an invalid
// QVariant, Boolean a bool, the integers qlonglong, Single a float, Double a double, Decimal
// its canonical text, Text and Memo a QString, DateTime the text "yyyy-MM-dd HH:mm:ss.zzz"
// (no zone: neither engine's timestamps nor Jet's carry one), Binary a QByteArray.
using Row = QVector<QVariant>;

// Brings a value as a driver returned it into its kind's form. False (and `error` says why)
// when it cannot hold a value of that kind: text in a date column, say.
bool normalize(const Column& column, const QVariant& raw, QVariant& out, QString& error);

// "12.5" for "+012.500"; false when the text is no decimal number.
bool canonicalDecimal(const QString& text, QString& out);

// The value as the text the checksum covers, and as a message shows it.
QByteArray canonical(Kind kind, const QVariant& value);
QString display(Kind kind, const QVariant& value);

// Row count and an order-independent 64-bit checksum of every value of a table's rows (the
// sum of a hash of each row), so the source may be read in its own order and the target in
// another.
class Checksum {
public:
    void add(const Table& table, const Row& row);
    qint64 rows() const { return m_rows; }
    QString text() const;
    bool operator==(const Checksum& o) const { return m_rows == o.m_rows && m_sum == o.m_sum; }
    bool operator!=(const Checksum& o) const { return !(*this == o); }
    static quint64 rowHash(const Table& table, const Row& row);
    // The same from the values' canonical texts, made once for other uses too.
    static quint64 textsHash(const QVector<QByteArray>& texts);
    void merge(const Checksum& o)
    {
        m_rows += o.m_rows;
        m_sum += o.m_sum;
    }
    void addHash(quint64 hash)
    {
        ++m_rows;
        m_sum += hash;
    }

private:
    qint64 m_rows = 0;
    quint64 m_sum = 0;
};

// Where rows come from: a repository on an engine, or a Jet file.
class Source {
public:
    virtual ~Source() = default;
    virtual QString describe() const = 0;
    // The user tables with their columns and keys, in a stable order.
    virtual QVector<Table> tables() = 0;
    // Every row of the table, its values normalized to the columns' kinds. Throws DbError.
    virtual void read(const Table& table, const std::function<void(const Row&)>& onRow) = 0;
};

QString kindName(const Column& column);

} // namespace Transfer
