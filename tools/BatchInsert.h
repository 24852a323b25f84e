#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class Db;

// Inserts many rows into one table as multi-row INSERT ... VALUES statements: one round trip
// per statement rather than per row (the drivers' execBatch is only a loop). The statement of
// a full batch is prepared once and reused. With a RETURNING list, every inserted row's
// returned columns are handed to onRow, so callers learn the keys the database assigned.
class BatchInsert {
public:
    using RowHandler = std::function<void(const QSqlQuery&)>;

    BatchInsert(Db& db, QString table, QStringList columns, QString returning = QString(),
                RowHandler onRow = {});
    ~BatchInsert();
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row, its values in column order; sends a statement when the batch is full.
    void add(const QVariantList& row);
    // Sends the rows collected so far. Callers must flush before the transaction commits;
    // after a flush every row added so far has been handed to onRow.
    void flush();

    qint64 rowCount() const { return m_total; }

    // After the commit: the table holds `expected` rows, else DbError. A commit that reports
    // success is no proof through psqlODBC, which may have skipped a failed statement.
    static void verifyStored(Db& db, const QString& table, qint64 expected);
    int rowsPerStatement() const { return m_rowsPerStatement; }

private:
    QString statement(int rows) const;

    Db& m_db;
    QString m_table;
    QStringList m_columns;
    QString m_returning;
    RowHandler m_onRow;
    int m_rowsPerStatement;
    QVariantList m_pending;
    int m_pendingRows = 0;
    qint64 m_total = 0;
    QString m_fullStatement;
};
