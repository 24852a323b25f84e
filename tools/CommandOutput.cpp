#include "CommandOutput.h"

#include "AdminArguments.h"
#include "requirements/RequirementsCsv.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace CommandOutput {

namespace {

QString text(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toInteger());
    case QJsonValue::String:
        return v.toString();
    default:
        return QString();
    }
}

// A table cell stays on one line.
QString cell(const QJsonValue& v)
{
    QString s = text(v);
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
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

QJsonArray Rows::toJson() const
{
    QJsonArray array;
    for (const auto& row : rows) {
        QJsonObject o;
        for (qsizetype c = 0; c < columns.size(); ++c)
            o.insert(columns[c].key, row.value(c));
        array.append(o);
    }
    return array;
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

void writeCsv(QTextStream& out, const Rows& rows)
{
    QByteArray bytes;
    const auto record = [&](const QStringList& fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                bytes += ',';
            Csv::appendField(bytes, fields[i].toUtf8());
        }
        bytes += "\r\n";
    };
    QStringList keys;
    for (const Column& c : rows.columns)
        keys << c.key;
    record(keys);
    for (const auto& row : rows.rows) {
        QStringList fields;
        for (qsizetype c = 0; c < rows.columns.size(); ++c)
            fields << text(row.value(c));
        record(fields);
    }
    out << QString::fromUtf8(bytes);
}

void writeJson(QTextStream& out, const QJsonObject& document)
{
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

} // namespace CommandOutput
