#include "CommandOutput.h"

#include "AdminArguments.h"
#include "requirements/RequirementsCsv.h"
#include "requirements/RequirementsFile.h"

#include <QIODevice>
#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <exception>

namespace CommandOutput {

namespace {

QString text(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Flag:
        return v.integer() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Integer:
        return QString::number(v.integer());
    case Value::Kind::Text:
        return v.text();
    case Value::Kind::Null:
        break;
    }
    return QString();
}

// A table cell stays on one line.
QString cell(const Value& v)
{
    QString s = text(v);
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

// `field`: a buffer the fields are made in, kept from one to the next.
void csvField(Output& o, QByteArray& field, const Value& v, bool first)
{
    if (!first)
        o.append(',');
    field.clear();
    Csv::appendField(field, text(v).toUtf8());
    o.append(field);
}

// A record ends a block's part: blocks handed on are whole records.
void csvEnd(Output& o)
{
    o.append("\r\n");
    o.handOnWhenFull();
}

void csvHeader(Output& o, QByteArray& field, const QVector<Column>& columns)
{
    for (qsizetype c = 0; c < columns.size(); ++c)
        csvField(o, field, columns[c].key, c == 0);
    csvEnd(o);
}

} // namespace

Format parseFormat(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("table"))
        return Format::Table;
    if (text == QLatin1String("json"))
        return Format::Json;
    if (text == QLatin1String("csv"))
        return Format::Csv;
    throw AdminCli::UsageError{
        QStringLiteral("--format is table, json or csv, not '%1'.").arg(text)};
}

Value::Value(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        m_kind = Kind::Flag;
        m_integer = v.toBool();
        break;
    case QJsonValue::Double:
        m_kind = Kind::Integer;
        m_integer = v.toInteger();
        break;
    case QJsonValue::String:
        m_kind = Kind::Text;
        m_text = v.toString();
        break;
    default:
        break;
    }
}

void writeTable(QTextStream& out, const Rows& rows)
{
    QVector<int> widths;
    for (const Column& c : rows.columns)
        widths << int(c.title.size());
    for (const auto& row : rows.rows)
        for (qsizetype c = 0; c < rows.columns.size(); ++c)
            widths[c] = qMax(widths[c], int(cell(row.value(c)).size()));
    const auto line = [&](const QStringList& cells) {
        QString s;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                s += QStringLiteral("  ");
            s += c + 1 < cells.size() ? cells[c].leftJustified(widths[c]) : cells[c];
        }
        out << s << '\n';
    };
    QStringList titles;
    for (const Column& c : rows.columns)
        titles << c.title;
    line(titles);
    for (const auto& row : rows.rows) {
        QStringList cells;
        for (qsizetype c = 0; c < rows.columns.size(); ++c)
            cells << cell(row.value(c));
        line(cells);
    }
}

// ---- Output ----

Output::Output(QTextStream& out)
    : m_out(out)
    , m_exceptions(std::uncaught_exceptions())
{
    grow(kBlock + kBlock / 4);
}

Output::~Output()
{
    // Unwinding from an error, the block is dropped: an output that fits a block is then not
    // written at all, as when the whole document was made first.
    if (std::uncaught_exceptions() > m_exceptions)
        return;
    try {
        flush();
    } catch (const FileError&) {
    }
}

void Output::grow(qsizetype more)
{
    m_buffer.resize(qMax(2 * m_capacity, m_size + more));
    m_data = m_buffer.data();
    m_capacity = m_buffer.size();
}

void Output::appendNumber(qint64 n)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        *--p = '-';
    append(QByteArrayView(p, end - p));
}

void Output::flush()
{
    if (m_size == 0)
        return;
    const QByteArrayView block(m_data, m_size);
    m_size = 0;
    // Bytes straight to the device when the stream would only have turned them into UTF-16 and
    // back; what the stream holds goes first, so everything stays in order.
    if (QIODevice* device = m_out.device(); device && m_out.encoding() == QStringConverter::Utf8) {
        m_out.flush();
        if (device->write(block.data(), block.size()) != block.size())
            throw FileError(QStringLiteral("The output could not be written: ") +
                            device->errorString());
    } else {
        m_out << QString::fromUtf8(block);
    }
}

// ---- JsonWriter ----
//
// QJsonDocument's indented layout: an object or array opens with its bracket and a line break,
// each member or element stands on its own line indented four spaces a level ("key": value),
// separated by "," at the line's end; the closing bracket stands on a line of its own at the
// container's level (so an empty one is "{", a line break, and "}"), and the document ends with
// a line break.

JsonWriter::JsonWriter(QTextStream& out)
    : m_out(out)
{
}

JsonWriter::~JsonWriter() = default;

void JsonWriter::indent(qsizetype levels)
{
    static const QByteArray spaces(64, ' ');
    for (qsizetype n = 4 * levels; n > 0; n -= spaces.size())
        m_out.append(QByteArrayView(spaces).first(qMin(n, spaces.size())));
}

void JsonWriter::beforeValue()
{
    if (m_levels.isEmpty())
        return;
    Level& l = m_levels.last();
    if (l.object)
        return; // key() has begun the line
    if (l.count++ > 0)
        m_out.append(",\n");
    indent(m_levels.size());
}

void JsonWriter::key(const QString& name)
{
    Level& l = m_levels.last();
    if (l.count++ > 0)
        m_out.append(",\n");
    indent(m_levels.size());
    string(name);
    m_out.append(": ");
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out.append("{\n");
    m_levels.push_back({true, 0});
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out.append("[\n");
    m_levels.push_back({false, 0});
}

void JsonWriter::endObject()
{
    const Level l = m_levels.takeLast();
    if (l.count > 0)
        m_out.append('\n');
    indent(m_levels.size());
    m_out.append('}');
    if (m_levels.isEmpty()) {
        m_out.append('\n');
        m_out.flush();
    } else {
        m_out.handOnWhenFull();
    }
}

void JsonWriter::endArray()
{
    const Level l = m_levels.takeLast();
    if (l.count > 0)
        m_out.append('\n');
    indent(m_levels.size());
    m_out.append(']');
    if (m_levels.isEmpty()) {
        m_out.append('\n');
        m_out.flush();
    } else {
        m_out.handOnWhenFull();
    }
}

void JsonWriter::string(const QString& s)
{
    m_out.append('"');
    // A surrogate without its other half (which UTF-8 cannot hold) is written as \uXXXX, as
    // QJsonDocument writes it; the text around it as UTF-8.
    const QStringView all(s);
    qsizetype from = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char16_t c = all[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < all.size() &&
            QChar::isLowSurrogate(all[i + 1].unicode())) {
            ++i;
            continue;
        }
        escaped(all.sliced(from, i - from));
        static const char hex[] = "0123456789abcdef";
        const char u[] = {'\\',        'u', hex[c >> 12], hex[(c >> 8) & 0xf], hex[(c >> 4) & 0xf],
                          hex[c & 0xf]};
        m_out.append(QByteArrayView(u, 6));
        from = i + 1;
    }
    escaped(all.sliced(from));
    m_out.append('"');
}

void JsonWriter::escaped(QStringView s)
{
    // As QJsonDocument escapes: the quote, the backslash and the control characters; all else
    // as UTF-8.
    if (const qsizetype room = m_encoder.requiredSpace(s.size()); m_utf8.size() < room)
        m_utf8.resize(room);
    const char* end = m_encoder.appendToBuffer(m_utf8.data(), s);
    const char* p = m_utf8.constData();
    const char* run = p;
    static const char hex[] = "0123456789abcdef";
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_out.append(QByteArrayView(run, p - run));
        run = p + 1;
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        default: {
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            m_out.append(QByteArrayView(u, 6));
            break;
        }
        }
    }
    m_out.append(QByteArrayView(run, end - run));
}

void JsonWriter::value(const Value& v)
{
    beforeValue();
    switch (v.kind()) {
    case Value::Kind::Null:
        m_out.append("null");
        break;
    case Value::Kind::Flag:
        m_out.append(v.integer() ? "true" : "false");
        break;
    case Value::Kind::Integer:
        m_out.appendNumber(v.integer());
        break;
    case Value::Kind::Text:
        string(v.text());
        break;
    }
}

void JsonWriter::value(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        endObject();
        return;
    }
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue& e : v.toArray())
            value(e);
        endArray();
        return;
    }
    case QJsonValue::Double: {
        const double d = v.toDouble();
        const qint64 n = v.toInteger();
        beforeValue();
        if (double(n) == d)
            m_out.appendNumber(n);
        else if (qIsFinite(d))
            m_out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        else
            m_out.append("null");
        return;
    }
    default:
        value(Value(v));
        return;
    }
}

void JsonWriter::object(const QJsonObject& members,
                        const QVector<QPair<QString, std::function<void()>>>& streamed)
{
    beginObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        key(it.key());
        const auto at = std::find_if(streamed.begin(), streamed.end(),
                                     [&](const auto& s) { return s.first == it.key(); });
        if (at != streamed.end())
            at->second();
        else
            value(it.value());
    }
    endObject();
}

QVector<int> JsonWriter::memberOrder(const QVector<Column>& columns)
{
    QJsonObject o;
    for (qsizetype c = 0; c < columns.size(); ++c)
        o.insert(columns[c].key, int(c));
    QVector<int> order;
    for (auto it = o.begin(); it != o.end(); ++it)
        order << it.value().toInt();
    return order;
}

void JsonWriter::row(const QVector<int>& order, const QVector<Column>& columns,
                     std::initializer_list<Value> values)
{
    beginObject();
    for (int c : order) {
        key(columns[c].key);
        value(c < int(values.size()) ? values.begin()[c] : Value());
    }
    endObject();
}

// ---- RowOutput ----

RowOutput::RowOutput(Format format, QTextStream& out, QVector<Column> columns, JsonWriter* json)
    : m_format(format)
    , m_out(out)
    , m_json(json)
{
    m_rows.columns = std::move(columns);
    if (m_format == Format::Json) {
        m_order = JsonWriter::memberOrder(m_rows.columns);
        m_json->beginArray();
    } else if (m_format == Format::Csv) {
        m_csv.emplace(out);
        csvHeader(*m_csv, m_field, m_rows.columns);
    }
}

void RowOutput::add(std::initializer_list<Value> values)
{
    switch (m_format) {
    case Format::Table:
        m_rows.rows.push_back(values);
        return;
    case Format::Json:
        m_json->row(m_order, m_rows.columns, values);
        return;
    case Format::Csv:
        for (qsizetype c = 0; c < m_rows.columns.size(); ++c)
            csvField(*m_csv, m_field, c < qsizetype(values.size()) ? values.begin()[c] : Value(),
                     c == 0);
        csvEnd(*m_csv);
        return;
    }
}

void RowOutput::finish()
{
    switch (m_format) {
    case Format::Table:
        writeTable(m_out, m_rows);
        return;
    case Format::Json:
        m_json->endArray();
        return;
    case Format::Csv:
        m_csv->flush();
        return;
    }
}

} // namespace CommandOutput
