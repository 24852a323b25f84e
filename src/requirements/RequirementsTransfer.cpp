#include "requirements/RequirementsTransfer.h"

#include "data/Db.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsCsv.h"

#include <QStringList>

#include <cstring>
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
        , m_inserter(db, versionKey)
        // PostgreSQL aborts the whole transaction at a failed statement, so each statement
        // gets a savepoint there. SQLite undoes just the failed statement, and a savepoint
        // would copy every page a statement touches to a sub-journal.
        , m_savepoints(db.engine() != Db::Engine::Sqlite)
        , m_texts(RowsPerInsert * RowBytes, Qt::Uninitialized)
    {
        m_pending.reserve(RowsPerInsert);
    }

    // True when the row completed a statement, which then ran. The texts are copied.
    bool add(QByteArrayView name, QByteArrayView description)
    {
        // Each pending row has a slot of its own that holds any record the reader gives.
        Q_ASSERT(name.size() <= NameBytes && description.size() <= DescBytes);
        char* slot = m_texts.data() + m_pending.size() * RowBytes;
        const qsizetype nameSize = qMin<qsizetype>(name.size(), NameBytes);
        const qsizetype descSize = qMin<qsizetype>(description.size(), DescBytes);
        if (nameSize > 0)
            std::memcpy(slot, name.data(), size_t(nameSize));
        if (descSize > 0)
            std::memcpy(slot + NameBytes, description.data(), size_t(descSize));
        m_pending.push_back(
            {QByteArrayView(slot, nameSize), QByteArrayView(slot + NameBytes, descSize)});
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
    // UTF-8 bytes of a record: at most 4 a character.
    static constexpr qsizetype NameBytes = RequirementsFile::NameLength * 4;
    static constexpr qsizetype DescBytes = RequirementsFile::DescLength * 4;
    static constexpr qsizetype RowBytes = NameBytes + DescBytes;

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
        } catch (const DbError& e) {
            // The failing row's error is the one to report; a commit failing after it (a
            // full disk, a lost server) is added to it.
            try {
                commit();
            } catch (const DbError& later) {
                throw e.followedBy(QStringLiteral("commit"), later.message());
            }
            throw;
        }
    }

    // A failed statement leaves the transaction usable.
    void insert(const NameDesc* rows, int count)
    {
        std::optional<Savepoint> savepoint;
        if (m_savepoints)
            savepoint.emplace(m_db, QStringLiteral("import_rows"));
        m_inserter.insert(rows, count);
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
    RequirementStore::Inserter m_inserter;
    const bool m_savepoints;
    QByteArray m_texts; // the pending rows' texts, a slot each
    QVector<NameDesc> m_pending;
    std::unique_ptr<Transaction> m_transaction;
    qint64 m_stored = 0; // in the open transaction
    qint64 m_committed = 0;
};

} // namespace

QString filterOf(Format format)
{
    return format == Format::Csv ? QStringLiteral("CSV (*.csv)")
                                 : QStringLiteral("Tab-delimited text (*.txt)");
}

QString filters()
{
    return filterOf(Format::TabDelimited) + QStringLiteral(";;") + filterOf(Format::Csv);
}

QString importFilters()
{
    return QStringLiteral("All supported (*.txt *.csv);;") + filters();
}

Format formatOf(const QString& path, const QString& chosenFilter)
{
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return Format::Csv;
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return Format::TabDelimited;
    return chosenFilter == filterOf(Format::Csv) ? Format::Csv : Format::TabDelimited;
}

std::unique_ptr<RequirementsSource> openReader(const QString& path, Format format)
{
    if (format == Format::Csv)
        return RequirementsCsvReader::open(path);
    return RequirementsFileReader::open(path);
}

QString exportedText(Format format)
{
    return format == Format::Csv
               ? QStringLiteral("The Requirements have been exported to CSV format in the file "
                                "you selected")
               : QStringLiteral("The Requirements have been exported to tab delimited text "
                                "format in the file you selected");
}

QString summaryText(const RequirementsSource::Summary& s)
{
    QStringList parts;
    if (s.skipped > 0)
        parts << QStringLiteral("%1 line(s) without a Requirement name were skipped, the first "
                                "at line %2.")
                     .arg(s.skipped)
                     .arg(s.firstSkipped);
    if (s.shortened > 0)
        parts << QStringLiteral("%1 line(s) were shortened to fit (names to 32 characters, "
                                "descriptions to 64, NUL characters removed), the first at "
                                "line %2.")
                     .arg(s.shortened)
                     .arg(s.firstShortened);
    return parts.join(QLatin1Char(' '));
}

ImportResult importFrom(Db& db, int versionKey, RequirementsSource& reader,
                        const Progress& progress)
{
    ImportResult result;
    Batches batches(db, versionKey);
    try {
        RequirementsSource::Record record;
        while (reader.next(record)) {
            const bool ran = batches.add(record.name, record.description);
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
        else if (!result.error.contains(e.message()))
            result.error =
                DbError(result.error).followedBy(QStringLiteral("commit"), e.message()).message();
    }
    result.stored = batches.committed();
    result.summary = reader.summary();
    return result;
}

void exportTo(Db& db, int versionKey, const QString& path, Format format)
{
    if (format == Format::Csv) {
        RequirementsCsvWriter writer(path);
        RequirementStore::forEachRequirement(
            db, versionKey, [&writer](QByteArrayView name, QByteArrayView description) {
                writer.writeRecord(name, description);
            });
        writer.commit();
        return;
    }
    RequirementsFileWriter writer(path);
    RequirementStore::forEachLine(db, versionKey,
                                  [&writer](QByteArrayView line) { writer.writeLine(line); });
    writer.commit();
}

} // namespace RequirementsTransfer
