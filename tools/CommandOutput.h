#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTextStream>
#include <QVector>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>

// What the automation commands print: rows of named columns, as an aligned table for people,
// CSV for spreadsheets, or one JSON document for programs. CSV and JSON are written as the rows
// come, so a listing of any length needs no more memory than a row; the table gathers its rows
// first, as its column widths depend on all of them.
namespace CommandOutput {

enum class Format { Table, Json, Csv };
// "table", "json" or "csv"; UsageError otherwise.
Format parseFormat(const QString& text);

struct Column {
    QString key;   // JSON member and CSV header
    QString title; // table header
};

// One value of a row: text, an integer, a flag or null (JSON null, an empty cell).
class Value {
public:
    enum class Kind { Null, Integer, Flag, Text };
    Value() = default;
    Value(int n)
        : m_kind(Kind::Integer)
        , m_integer(n)
    {
    }
    Value(bool b)
        : m_kind(Kind::Flag)
        , m_integer(b)
    {
    }
    Value(const QString& s)
        : m_kind(Kind::Text)
        , m_text(s)
    {
    }
    Value(const std::optional<QString>& s)
        : m_kind(s ? Kind::Text : Kind::Null)
        , m_text(s ? *s : QString())
    {
    }
    // Text, a number (taken as an integer), a flag or null; any other value is null.
    Value(const QJsonValue& v);
    Value(const char*) = delete; // would be taken as a flag

    Kind kind() const { return m_kind; }
    qint64 integer() const { return m_integer; }
    const QString& text() const { return m_text; }

private:
    Kind m_kind = Kind::Null;
    qint64 m_integer = 0;
    QString m_text;
};

struct Rows {
    QVector<Column> columns;
    QVector<QVector<Value>> rows; // a value per column
};

// The columns aligned under their titles.
void writeTable(QTextStream& out, const Rows& rows);

// The command's UTF-8 output, handed on a block at a time: to the stream's device as bytes, or
// to the stream itself when it has none (a string). Blocks end between whole values, so they
// are whole UTF-8 text. Flushes what it holds when destroyed, unless an error is unwinding.
class Output {
public:
    explicit Output(QTextStream& out);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void append(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return; // an empty view may hold no data at all, which memcpy must not be given
        if (bytes.size() > m_capacity - m_size)
            grow(bytes.size());
        memcpy(m_data + m_size, bytes.data(), size_t(bytes.size()));
        m_size += bytes.size();
    }
    void append(char c)
    {
        if (m_size == m_capacity)
            grow(1);
        m_data[m_size++] = c;
    }
    void appendNumber(qint64 n);
    // Hands the block on once it has grown large.
    void handOnWhenFull()
    {
        if (m_size >= kBlock)
            flush();
    }
    void flush();

private:
    static constexpr qsizetype kBlock = 64 * 1024;
    void grow(qsizetype more);

    QTextStream& m_out;
    int m_exceptions; // uncaught when made
    // The block: m_size bytes of m_buffer's, written by hand (QByteArray::append costs more
    // than the value it appends here).
    QByteArray m_buffer;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// One JSON document written as it goes, laid out byte for byte as QJsonDocument::toJson
// (Indented) lays out the same document: members of an object must come in the order
// QJsonObject keeps them (object() below does that for a document's members).
class JsonWriter {
public:
    explicit JsonWriter(QTextStream& out);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the object being written.
    void key(const QString& name);
    void value(const Value& v);
    // A whole value, objects and arrays included.
    void value(const QJsonValue& v);
    // An object of the given members in QJsonObject's order, where the members named in
    // `streamed` are written by their function instead (what it writes is that member's value).
    void object(const QJsonObject& members,
                const QVector<QPair<QString, std::function<void()>>>& streamed);
    // A row as an object of its columns' values.
    void row(const QVector<int>& order, const QVector<Column>& columns,
             std::initializer_list<Value> values);
    // The columns' indexes in the order a QJsonObject of them keeps its members.
    static QVector<int> memberOrder(const QVector<Column>& columns);

private:
    void beforeValue();
    void indent(qsizetype levels);
    void string(const QString& s);
    void escaped(QStringView s);

    Output m_out;
    struct Level {
        bool object = false;
        qsizetype count = 0;
    };
    QVector<Level> m_levels;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_utf8;
};

// Rows of named columns in the chosen format, written as they come: CSV (a header of the keys,
// then the rows) and JSON (an array, through the document's writer) at once, the table when
// finish() is called.
class RowOutput {
public:
    // Table and CSV write to `out`; JSON writes into `json`, which must then be given.
    RowOutput(Format format, QTextStream& out, QVector<Column> columns, JsonWriter* json = nullptr);
    void add(std::initializer_list<Value> values);
    // The table, or the JSON array's end; CSV needs nothing more.
    void finish();

private:
    Format m_format;
    QTextStream& m_out;
    Rows m_rows;
    JsonWriter* m_json;
    QVector<int> m_order;
    std::optional<Output> m_csv;
    QByteArray m_field;
};

} // namespace CommandOutput
