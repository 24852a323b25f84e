#include "requirements/RequirementsTransfer.h"

#include "data/Db.h"
#include "requirements/RequirementStore.h"

#include <optional>
#include <utility>

namespace RequirementsTransfer {

namespace {

using RequirementStore::NameDesc;
using RequirementStore::RowsPerInsert;

// Collects rows into multi-row statements, all in one transaction that is committed at the
// end, when the caller stops, or after an error with the rows before the failing one.
class Batches {
public:
    Batches(Db& db, int versionKey)
        : m_db(db)
        , m_versionKey(versionKey)
        // PostgreSQL aborts the whole transaction at a failed statement, so each statement
        // gets a savepoint there. SQLite undoes just the failed statement, and a savepoint
        // would copy every page a statement touches to a sub-journal.
        , m_savepoints(db.engine() != Db::Engine::Sqlite)
    {
        m_pending.reserve(RowsPerInsert);
    }

    // True when the row completed a statement, which then ran.
    bool add(QString name, QString description)
    {
        m_pending.push_back({std::move(name), std::move(description)});
        if (m_pending.size() < RowsPerInsert)
            return false;
        flush();
        return true;
    }
    void finish()
    {
        flush();
        commit();
    }
    qint64 committed() const { return m_committed; }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        if (!m_transaction)
            m_transaction = std::make_unique<Transaction>(m_db);
        try {
            insert(m_pending.constData(), int(m_pending.size()));
            m_stored += m_pending.size();
            m_pending.clear();
            return;
        } catch (const DbError&) {
            // One of them failed; find it below.
        }
        // Store the rows before the failing one one by one, commit them, and report its
        // error. The rows after it are not stored.
        const QVector<NameDesc> rows = std::exchange(m_pending, {});
        try {
            for (const NameDesc& row : rows) {
                insert(&row, 1);
                ++m_stored;
            }
        } catch (const DbError&) {
            commit();
            throw;
        }
    }

    // A failed statement leaves the transaction usable.
    void insert(const NameDesc* rows, int count)
    {
        std::optional<Savepoint> savepoint;
        if (m_savepoints)
            savepoint.emplace(m_db, QStringLiteral("import_rows"));
        RequirementStore::insert(m_db, m_versionKey, rows, count);
        if (savepoint)
            savepoint->release();
    }

    void commit()
    {
        if (!m_transaction)
            return;
        const auto transaction = std::move(m_transaction);
        const qint64 rows = std::exchange(m_stored, 0);
        transaction->commit(); // when it fails, these rows are rolled back
        m_committed += rows;
    }

    Db& m_db;
    const int m_versionKey;
    const bool m_savepoints;
    QVector<NameDesc> m_pending;
    std::unique_ptr<Transaction> m_transaction;
    qint64 m_stored = 0; // in the open transaction
    qint64 m_committed = 0;
};

} // namespace

ImportResult importFrom(Db& db, int versionKey, RequirementsFileReader& reader,
                        const Progress& progress)
{
    ImportResult result;
    Batches batches(db, versionKey);
    try {
        RequirementsFileReader::Record record;
        while (reader.next(record)) {
            const bool ran = batches.add(std::move(record.name), std::move(record.description));
            if (ran && progress && !progress(reader.bytesRead(), reader.size())) {
                result.cancelled = true;
                break;
            }
        }
    } catch (const FileError& e) {
        result.error = e.message();
    } catch (const DbError& e) {
        result.error = e.message();
    }
    try {
        batches.finish();
    } catch (const DbError& e) {
        if (result.error.isEmpty())
            result.error = e.message();
    }
    result.stored = batches.committed();
    result.summary = reader.summary();
    return result;
}

void exportTo(Db& db, int versionKey, const QString& path)
{
    RequirementsFileWriter writer(path);
    RequirementStore::forEach(db, versionKey,
                              [&writer](const QString& name, const QString& description) {
                                  writer.write(name, description);
                              });
    writer.commit();
}

} // namespace RequirementsTransfer
