#pragma once

#include "TableData.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Copies every table of a source into a new repository: a new SQLite file, or an ODBC data
// source that holds none of the tables. All or nothing, and verified value by value before it
// counts as done.
namespace Transfer {

struct Target {
    QString sqlite; // a new file
    QString dsn;
    QString describe() const;
};

struct CopyOptions {
    bool dryRun = false;
    // Lines for standard error while long tables go.
    std::function<void(const QString&)> progress;
    // Polled between rows; true stops the copy and writes nothing.
    std::function<bool()> stopRequested;
};

struct TableReport {
    QString table;
    qint64 rows = 0;
    QString checksum;
    bool ok = false;
};

struct CopyReport {
    QVector<TableReport> tables;
    QStringList statements; // what creates the target's tables and indexes
    QStringList indexes;    // the indexes added
    QStringList mapping;    // each column's type in the source and in the target
};

// Throws DbError naming what failed (for a difference: the table, the row's key and the
// column); the target is then left as it was: no file, no table. `stopped` in the message
// when stopRequested said so.
CopyReport copyRepository(Source& source, const Target& target, const CopyOptions& options);

} // namespace Transfer
