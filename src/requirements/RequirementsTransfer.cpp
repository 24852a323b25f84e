#include "requirements/RequirementsTransfer.h"

#include "history/ChangeLog.h"

#include "data/Db.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsCsv.h"

#include <QSet>
#include <QStringList>

#include <cstring>
#include <optional>
#include <utility>

namespace RequirementsTransfer {

namespace {

using RequirementStore::NameDesc;
using RequirementStore::RowsPerInsert;

// UTF-8 bytes of a record: at most 4 a character.
constexpr qsizetype NameBytes = RequirementsFile::NameLength * 4;
constexpr qsizetype DescBytes = RequirementsFile::DescLength * 4;
constexpr qsizetype RowBytes = NameBytes + DescBytes;

// Rows waiting for their statement, each with a slot of its own that holds any record the
// reader gives: the reader's texts are gone at its next record.
class PendingRows {
public:
    PendingRows()
        : m_texts(RowsPerInsert * RowBytes, Qt::Uninitialized)
    {
        m_rows.reserve(RowsPerInsert);
    }
    // True when the rows fill a statement.
    bool add(QByteArrayView name, QByteArrayView description)
    {
        Q_ASSERT(name.size() <= NameBytes && description.size() <= DescBytes);
        char* slot = m_texts.data() + m_rows.size() * RowBytes;
        const qsizetype nameSize = qMin<qsizetype>(name.size(), NameBytes);
        const qsizetype descSize = qMin<qsizetype>(description.size(), DescBytes);
        if (nameSize > 0)
            std::memcpy(slot, name.data(), size_t(nameSize));
        if (descSize > 0)
            std::memcpy(slot + NameBytes, description.data(), size_t(descSize));
        m_rows.push_back(
            {QByteArrayView(slot, nameSize), QByteArrayView(slot + NameBytes, descSize)});
        return m_rows.size() >= RowsPerInsert;
    }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The rows, emptied for the next ones; their texts stay until the next add().
    QVector<NameDesc> take() { return std::exchange(m_rows, {}); }

private:
    QByteArray m_texts;
    QVector<NameDesc> m_rows;
};

// Collects rows into multi-row statements, all in one transaction that is committed at the
// end, when the caller stops, or after an error with the rows before the failing one.
class Batches {
public:
    Batches(Db& db, int versionKey)
        : m_db(db)
        , m_inserter(db, versionKey)
        , m_updater(db, versionKey)
        // PostgreSQL aborts the whole transaction at a failed statement, so each statement
        // gets a savepoint there. SQLite undoes just the failed statement, and a savepoint
        // would copy every page a statement touches to a sub-journal.
        , m_savepoints(db.engine() != Db::Engine::Sqlite)
    {
    }

    // True when the row completed a statement, which then ran. The texts are copied.
    bool add(QByteArrayView name, QByteArrayView description)
    {
        if (!m_inserts.add(name, description))
            return false;
        flushInserts();
        return true;
    }
    // The same for a row whose description replaces the stored ones of its name.
    bool update(QByteArrayView name, QByteArrayView description)
    {
        if (!m_updates.add(name, description))
            return false;
        flushUpdates();
        return true;
    }
    void finish()
    {
        flushInserts();
        flushUpdates();
        commit();
    }
    qint64 committed() const { return m_committed; }
    // Run inside the transaction just before it commits: the import's entry in the history.
    void setBeforeCommit(std::function<void(qint64 rows)> f) { m_beforeCommit = std::move(f); }

private:
    void begin()
    {
        if (!m_transaction)
            m_transaction = std::make_unique<Transaction>(m_db);
    }

    void flushInserts()
    {
        if (m_inserts.isEmpty())
            return;
        begin();
        const QVector<NameDesc> rows = m_inserts.take();
        try {
            insert(rows.constData(), int(rows.size()));
            m_stored += rows.size();
            return;
        } catch (const DbError&) {
            // One of them failed; find it below.
        }
        // Store the rows before the failing one one by one, commit them, and report its
        // error. The rows after it are not stored.
        try {
            for (const NameDesc& row : rows) {
                insert(&row, 1);
                ++m_stored;
            }
        } catch (const DbError& e) {
            commitAfter(e);
        }
    }

    void flushUpdates()
    {
        if (m_updates.isEmpty())
            return;
        begin();
        const QVector<NameDesc> rows = m_updates.take();
        try {
            std::optional<Savepoint> savepoint;
            if (m_savepoints)
                savepoint.emplace(m_db, QStringLiteral("import_rows"));
            m_updater.update(rows.constData(), int(rows.size()));
            if (savepoint)
                savepoint->release();
        } catch (const DbError& e) {
            commitAfter(e);
        }
    }

    // What was written before a failing statement stays; its error is the one to report, and
    // a commit failing after it (a full disk, a lost server) is added to it.
    [[noreturn]] void commitAfter(const DbError& e)
    {
        try {
            commit();
        } catch (const DbError& later) {
            throw e.followedBy(QStringLiteral("commit"), later.message());
        }
        throw e;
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
        if (m_beforeCommit)
            m_beforeCommit(m_committed + rows);
        transaction->commit(); // when it fails, these rows are rolled back
        m_committed += rows;
    }

    Db& m_db;
    RequirementStore::Inserter m_inserter;
    RequirementStore::Updater m_updater;
    const bool m_savepoints;
    PendingRows m_inserts;
    PendingRows m_updates;
    std::unique_ptr<Transaction> m_transaction;
    std::function<void(qint64)> m_beforeCommit;
    qint64 m_stored = 0; // in the open transaction
    qint64 m_committed = 0;
};

// The version's requirement names, read with one query, for the records to be looked up in.
class StoredNames {
public:
    StoredNames(Db& db, int versionKey)
    {
        RequirementStore::forEachName(
            db, versionKey, [this](QByteArrayView name) { m_names.insert(name.toByteArray()); });
    }
    bool isEmpty() const { return m_names.isEmpty(); }
    bool contains(QByteArrayView name) const
    {
        return !m_names.isEmpty() &&
               m_names.contains(QByteArray::fromRawData(name.data(), name.size()));
    }

private:
    QSet<QByteArray> m_names;
};

QString plural(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The tab-delimited format cannot carry a line break: each one (CR LF, CR or LF) in `line`
// becomes one blank in `out`. Tells whether the name (before the first TAB) or the description
// held any; false when the line held none and `out` was left alone.
bool blankLineBreaks(QByteArrayView line, QByteArray& out, bool& inName, bool& inDesc)
{
    const auto* data = line.data();
    const auto size = size_t(line.size());
    if (size == 0 || (!std::memchr(data, '\n', size) && !std::memchr(data, '\r', size)))
        return false;
    out.clear();
    inName = inDesc = false;
    bool pastName = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t')
            pastName = true;
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
            ++i;
        out += ' ';
        (pastName ? inDesc : inName) = true;
    }
    return true;
}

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

QString exportedText(Format format, const ExportResult& result)
{
    QString text = format == Format::Csv
                       ? QStringLiteral("The Requirements have been exported to CSV format in the "
                                        "file you selected")
                       : QStringLiteral("The Requirements have been exported to tab delimited "
                                        "text format in the file you selected");
    if (result.descriptionsWithBreaks > 0)
        text += QLatin1Char('\n') +
                plural(result.descriptionsWithBreaks, "description", "descriptions") +
                QStringLiteral(" held line breaks, written as blanks; CSV keeps them");
    if (result.namesWithBreaks > 0)
        text += QLatin1Char('\n') + plural(result.namesWithBreaks, "name", "names") +
                QStringLiteral(" held line breaks, written as blanks; CSV keeps them");
    return text;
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
    if (s.unclosed > 0)
        parts << QStringLiteral("%1 record(s) with a quote that is never closed were not "
                                "imported, the first at line %2, where its quote opens; the "
                                "lines after it were read as records.")
                     .arg(s.unclosed)
                     .arg(s.firstUnclosed);
    return parts.join(QLatin1Char(' '));
}

QString separatorText(const RequirementsSource::Summary& s)
{
    if (s.separator == 0)
        return QString();
    return QStringLiteral("The fields were read as separated by %1.")
        .arg(s.separator == ';'    ? QStringLiteral("semicolons")
             : s.separator == '\t' ? QStringLiteral("TABs")
                                   : QStringLiteral("commas"));
}

ExistingCheck checkExisting(Db& db, int versionKey, RequirementsSource& reader)
{
    ExistingCheck check;
    const StoredNames names(db, versionKey);
    if (names.isEmpty())
        return check; // nothing to find: the file need not be read
    RequirementsSource::Record record;
    while (reader.next(record)) {
        ++check.records;
        if (names.contains(record.name))
            ++check.existing;
    }
    return check;
}

QString existingQuestion(const ExistingCheck& check)
{
    return QStringLiteral("%1 of the %2 requirements in the file already exist:")
        .arg(check.existing)
        .arg(check.records);
}

QStringList existingChoices()
{
    return {QStringLiteral("Update their descriptions"), QStringLiteral("Add them again"),
            QStringLiteral("Skip them")};
}

QString importedText(const ImportResult& r, const QString& version)
{
    QString text = QStringLiteral("Imported %1 Requirements").arg(r.added + r.addedAgain);
    if (!version.isEmpty())
        text += QStringLiteral(" into ") + version;
    if (r.addedAgain > 0)
        text += QStringLiteral(", %1 of them again: they already existed").arg(r.addedAgain);
    if (r.updated > 0)
        text += QStringLiteral("; %1 that already existed got their descriptions from the file")
                    .arg(r.updated);
    if (r.skipped > 0)
        text += QStringLiteral("; %1 that already existed were skipped").arg(r.skipped);
    return text + QLatin1Char('.');
}

ImportResult importFrom(Db& db, int versionKey, RequirementsSource& reader,
                        const Progress& progress, Existing existing, const QString& fileName)
{
    ImportResult result;
    Batches batches(db, versionKey);
    // One entry for the whole file, written with its last rows.
    batches.setBeforeCommit([&](qint64 rows) {
        ChangeLog::recordAsSignedIn(
            db, {ChangeLog::Kind::Requirement,
                 0,
                 fileName,
                 versionKey,
                 QStringLiteral("Imported %1 from %2: %3 added, %4 added again, %5 updated, "
                                "%6 skipped")
                     .arg(ChangeLog::counted(rows, "requirement", "requirements"),
                          fileName.isEmpty() ? QStringLiteral("a file") : fileName)
                     .arg(result.added)
                     .arg(result.addedAgain)
                     .arg(result.updated)
                     .arg(result.skipped),
                 {}});
    });
    try {
        const StoredNames names(db, versionKey);
        RequirementsSource::Record record;
        int sinceProgress = 0;
        while (reader.next(record)) {
            bool ran = false;
            if (!names.contains(record.name)) {
                ran = batches.add(record.name, record.description);
                ++result.added;
            } else if (existing == Existing::Add) {
                ran = batches.add(record.name, record.description);
                ++result.addedAgain;
            } else if (existing == Existing::Update) {
                ran = batches.update(record.name, record.description);
                ++result.updated;
            } else {
                ++result.skipped;
            }
            // Records left out run no statement: the progress is told as often all the same.
            if (!ran && ++sinceProgress < RowsPerInsert)
                continue;
            sinceProgress = 0;
            if (progress && !progress(reader.bytesRead(), reader.size())) {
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

ExportResult exportTo(Db& db, int versionKey, const QString& path, Format format)
{
    ExportResult result;
    if (format == Format::Csv) {
        RequirementsCsvWriter writer(path);
        RequirementStore::forEachRequirement(
            db, versionKey, [&writer](QByteArrayView name, QByteArrayView description) {
                writer.writeRecord(name, description);
            });
        writer.commit();
        return result;
    }
    RequirementsFileWriter writer(path);
    QByteArray blanked;
    RequirementStore::forEachLine(db, versionKey, [&](QByteArrayView line) {
        bool inName = false, inDesc = false;
        if (!blankLineBreaks(line, blanked, inName, inDesc)) {
            writer.writeLine(line);
            return;
        }
        result.namesWithBreaks += inName ? 1 : 0;
        result.descriptionsWithBreaks += inDesc ? 1 : 0;
        writer.writeLine(blanked);
    });
    writer.commit();
    return result;
}

} // namespace RequirementsTransfer
