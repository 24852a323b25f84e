#pragma once

#include "TableData.h"

class Db;

namespace Transfer {

// The tables of a repository on SQLite or PostgreSQL (the data source's current schema).
// Reads inside one read transaction, so the copy sees one state of a repository that others
// may be using.
class SqlSource : public Source {
public:
    SqlSource(Db& db, QString description);
    ~SqlSource() override;
    QString describe() const override { return m_description; }
    QVector<Table> tables() override;
    void read(const Table& table, const std::function<void(const Row&)>& onRow) override;
    // The rows' count and checksum, the work spread over the cores where the rows come in
    // groups (PostgreSQL). Throws DbError.
    Checksum checksum(const Table& table);

    // A name in double quotes, exactly as it is spelt.
    static QString quoted(const QString& name);
    // SELECT of the table's columns in column order, ordered by the key when it has one.
    static QString selectAll(const Table& table);
    // PostgreSQL: the rows in groups, each column of a group as the text of an array.
    static QString chunkedSelect(const Table& table);

private:
    Db& m_db;
    QString m_description;
    bool m_snapshot = false;
};

} // namespace Transfer
