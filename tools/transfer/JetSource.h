#pragma once

#include "TableData.h"

#include <QString>
#include <memory>

namespace Transfer {

// The tables of a Jet database file (.mdb, Jet 3 and Jet 4) read through libmdb: user tables
// only (system tables, queries, forms, reports, macros, modules and relationships are not
// tables of data). Text comes in the file's code page (Jet 3: Windows-1252 unless `charset`
// names another) or UTF-16 and compressed Unicode (Jet 4), as UTF-8; deleted rows are
// skipped and rows on overflow pages read.
class JetSource : public Source {
public:
    // Throws DbError "... is not a Jet database, or damaged: <libmdb's reason>".
    JetSource(const QString& path, const QString& charset = QString());
    ~JetSource() override;
    JetSource(const JetSource&) = delete;
    JetSource& operator=(const JetSource&) = delete;

    QString describe() const override;
    QVector<Table> tables() override;
    void read(const Table& table, const std::function<void(const Row&)>& onRow) override;

    // 3 or 4 (Jet 5 and later files, which libmdb also opens, say 5 and above).
    int jetVersion() const;

private:
    struct Handle; // libmdb's, kept out of this header
    QString m_path;
    std::unique_ptr<Handle> m_handle;
};

} // namespace Transfer
