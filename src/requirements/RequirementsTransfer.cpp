#include "requirements/RequirementsTransfer.h"

#include "data/Db.h"
#include "requirements/RequirementStore.h"

#include <utility>

namespace RequirementsTransfer {

namespace {

using RequirementStore::NameDesc;
using RequirementStore::RowsPerInsert;

// A commit now and then bounds what a crash could take, without a commit per statement.
constexpr qint64 RowsPerTransaction = 32 * RowsPerInsert;

// Collects rows into multi-row statements inside a transaction of many rows.
class Batches {
public:
    Batches(Db& db, int versionKey)
        : m_db(db)
        , m_versionKey(versionKey)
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
            store();
        } catch (const DbError&) {
            // The rows before the failing one stay stored; those after it are not.
            m_pending.clear();
            commit();
            throw;
        }
        if (m_uncommitted >= RowsPerTransaction)
            commit();
    }

    void store()
    {
        {
            Savepoint all(m_db, QStringLiteral("import_rows"));
            try {
                RequirementStore::insert(m_db, m_versionKey, m_pending.constData(),
                                         int(m_pending.size()));
                all.release();
                m_uncommitted += m_pending.size();
                m_pending.clear();
                return;
            } catch (const DbError&) {
                // One of them failed; find it below.
            }
        }
        // Store the rows before the failing one, one by one, and report that one's error.
        const QVector<NameDesc> rows = std::exchange(m_pending, {});
        for (const NameDesc& row : rows) {
            Savepoint one(m_db, QStringLiteral("import_row"));
            RequirementStore::insert(m_db, m_versionKey, &row, 1);
            one.release();
            ++m_uncommitted;
        }
    }

    void commit()
    {
        if (!m_transaction)
            return;
        const auto transaction = std::move(m_transaction);
        const qint64 rows = std::exchange(m_uncommitted, 0);
        transaction->commit(); // when it fails, these rows are rolled back
        m_committed += rows;
    }

    Db& m_db;
    const int m_versionKey;
    QVector<NameDesc> m_pending;
    std::unique_ptr<Transaction> m_transaction;
    qint64 m_uncommitted = 0;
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
