#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Writes small Jet 4 database files (Access 2000 format) for tests, from the file format's
// public description: a header page, the catalog (MSysObjects), and per table its definition,
// its data pages and the long-value pages of memos longer than a row holds. No indexes, no
// properties: what a reader needs to list the tables and read every row.
namespace JetWriter {

enum class Type { Long, Text, Memo, DateTime, Boolean };

struct Column {
    QString name;
    Type type = Type::Text;
    bool autoNumber = false; // a Long counted up by the engine
};

struct Table {
    QString name;
    QVector<Column> columns;
    // Values in column order: int for Long, QString for Text and Memo, QDateTime for
    // DateTime, bool for Boolean; an invalid QVariant is NULL (a Boolean is never NULL).
    QVector<QVariantList> rows;
};

// False, with the reason, when a value does not fit (a row longer than a page, say) or the
// file cannot be written.
bool write(const QString& path, const QVector<Table>& tables, QString* error);

} // namespace JetWriter
