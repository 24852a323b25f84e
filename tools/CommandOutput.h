#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

// What the automation commands print: rows of named columns, as an aligned table for people,
// CSV for spreadsheets, or one JSON document for programs.
namespace CommandOutput {

enum class Format { Table, Json, Csv };
// "table", "json" or "csv"; UsageError otherwise.
Format parseFormat(const QString& text);

struct Column {
    QString key;   // JSON member and CSV header
    QString title; // table header
};

struct Rows {
    QVector<Column> columns;
    QVector<QVector<QJsonValue>> rows; // a value per column: text, number, flag or null
    QJsonArray toJson() const;
};

// Table: the columns aligned under their titles; CSV: a header of the keys, then the rows.
void writeTable(QTextStream& out, const Rows& rows);
void writeCsv(QTextStream& out, const Rows& rows);
// One document, UTF-8, indented.
void writeJson(QTextStream& out, const QJsonObject& document);

} // namespace CommandOutput
