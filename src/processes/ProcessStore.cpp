#include "processes/ProcessStore.h"

#include "data/Db.h"
#include "data/NameLock.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "keywords/KeywordStore.h"

#include <QSqlQuery>
#include <QStringList>

using namespace Values;

namespace ProcessStore {

namespace {

const StampColumns kStamp{"tProcess", "iProcessKey", "iProcessLastModifierKey",
                          "dProcessLastModifyDate"};

std::optional<int> optionalKey(const QVariant& v)
{
    if (isNull(v))
        return std::nullopt;
    return requireInt(v);
}

QVariantList headerValues(const Header& h, int versionKey)
{
    return {h.name,          h.description, h.roleKey,   h.startStateKey,
            h.dependencyKey, h.ownerKey,    h.statusKey, h.requirementKey,
            h.type,          h.automated,   h.recordKey, h.data,
            versionKey,      false};
}

// The header's columns in the order headerValues gives them (the compiled flag, which every
// save clears, is no change of the user's).
const QStringList kHeaderColumns{
    QStringLiteral("sProcessName"),          QStringLiteral("mProcessDesc"),
    QStringLiteral("iProcessRoleKey"),       QStringLiteral("iProcessStartStateKey"),
    QStringLiteral("iProcessDependencyKey"), QStringLiteral("iProcessOwnerKey"),
    QStringLiteral("iProcessStatusKey"),     QStringLiteral("iProcessRequirementKey"),
    QStringLiteral("iProcessType"),          QStringLiteral("bProcessIsAutomated"),
    QStringLiteral("iProcessRecordKey"),     QStringLiteral("sProcessData"),
    QStringLiteral("iProcessVerKey")};

// One logged change of the header: every column that differs between the two.
ChangeLog::Change headerChange(int processKey, const QString& name, int versionKey,
                               const QString& action, const QVariantList& before,
                               const QVariantList& after)
{
    ChangeLog::Change c{ChangeLog::Kind::Process, processKey, name, versionKey, action, {}};
    ChangeLog::addFields(c, kHeaderColumns, before, after);
    return c;
}

int insertRow(Db& db, const Header& h, int versionKey, int userKey, const QDateTime& now)
{
    return db.insertReturningKey(
        QStringLiteral(
            "INSERT INTO tProcess (iProcessCreatorKey, dProcessCreateDate, "
            "iProcessLastModifierKey, dProcessLastModifyDate, sProcessName, mProcessDesc, "
            "iProcessRoleKey, iProcessStartStateKey, iProcessDependencyKey, iProcessOwnerKey, "
            "iProcessStatusKey, iProcessRequirementKey, iProcessType, bProcessIsAutomated, "
            "iProcessRecordKey, sProcessData, iProcessVerKey, bProcessCompiled) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING iProcessKey"),
        QVariantList{userKey, now, userKey, now} + headerValues(h, versionKey));
}

NamedKeys namedKeys(Db& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = db.exec(sql, values);
    NamedKeys out;
    while (q.next())
        out.push_back({requireInt(q.value(0)), requireText(q.value(1))});
    return out;
}

// Each step window numbered within the group of its process's windows that carry the same
// copied values. A copy is indistinguishable from its source within such a group, so pairing
// the n-th source with the n-th copy of the group gives every source window a copy of its own,
// even where windows share a sequence number.
QString numberedWindows()
{
    return QStringLiteral(
        "(SELECT iStepWindowKey, iStepWindowSequenceNum, iStepWindowWindowKey, "
        "iStepWindowEnvironmentKey, iStepWindowVerKey, iStepWindowUpdateStatusKey, "
        "ROW_NUMBER() OVER (PARTITION BY iStepWindowSequenceNum, iStepWindowWindowKey, "
        "iStepWindowEnvironmentKey, iStepWindowVerKey, iStepWindowUpdateStatusKey "
        "ORDER BY iStepWindowKey) AS iPosition "
        "FROM tStepWindow WHERE iStepWindowProcessKey = ?)");
}

} // namespace

Stored load(Db& db, int processKey)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT sProcessName, mProcessDesc, iProcessRoleKey, iProcessStatusKey, "
                       "iProcessDependencyKey, iProcessStartStateKey, iProcessOwnerKey, "
                       "iProcessRequirementKey, iProcessRecordKey, sProcessData, "
                       "bProcessIsAutomated, iProcessType, ") +
            stampColumns(kStamp) + QStringLiteral(" FROM tProcess WHERE iProcessKey = ?"),
        {processKey});
    if (!q.next())
        throw DbError(noCurrentRecordMessage());
    Stored s;
    s.name = requireText(q.value(0));
    s.description = textOr(q.value(1));
    s.roleKey = optionalKey(q.value(2));
    s.statusKey = optionalKey(q.value(3));
    s.dependencyKey = optionalKey(q.value(4));
    s.startStateKey = optionalKey(q.value(5));
    s.ownerKey = optionalKey(q.value(6));
    s.requirementKey = optionalKey(q.value(7));
    s.recordKey = intOr(q.value(8));
    s.data = textOr(q.value(9));
    s.automated = flag(q.value(10), false);
    s.type = intOr(q.value(11));
    s.modified = stampAt(q.value(12), q.value(13));
    return s;
}

bool nameUsedInVersion(Db& db, const QString& name, int versionKey, int exceptProcessKey)
{
    return db.exists(QStringLiteral("SELECT 1 FROM tProcess WHERE sProcessName = ? "
                                    "AND iProcessVerKey = ? AND iProcessKey <> ?"),
                     {name, versionKey, exceptProcessKey});
}

bool nameUsed(Db& db, const QString& name)
{
    return db.exists(QStringLiteral("SELECT 1 FROM tProcess WHERE sProcessName = ?"), {name});
}

void requireNameFree(Db& db, const QString& name, int versionKey, int exceptProcessKey)
{
    NameLock::version(db, versionKey);
    if (nameUsedInVersion(db, name, versionKey, exceptProcessKey))
        throw NameTaken(name);
}

int insert(Db& db, const Header& h, int versionKey, int userKey, const QDateTime& now)
{
    const int key = insertRow(db, h, versionKey, userKey, now);
    ChangeLog::record(db, userKey, now,
                      headerChange(key, h.name, versionKey, QStringLiteral("Created"), {},
                                   headerValues(h, versionKey)));
    return key;
}

StampedSave update(Db& db, int processKey, const Header& h, int versionKey, int userKey,
                   const QDateTime& now, const EditStamp& opened)
{
    const QVariantList before =
        ChangeLog::storedBefore(db, QStringLiteral("tProcess"), QStringLiteral("iProcessKey"),
                                kHeaderColumns, processKey);
    const StampedSave saved = updateUnchanged(
        db, kStamp,
        QStringLiteral("iProcessLastModifierKey = ?, dProcessLastModifyDate = ?, "
                       "sProcessName = ?, mProcessDesc = ?, iProcessRoleKey = ?, "
                       "iProcessStartStateKey = ?, iProcessDependencyKey = ?, "
                       "iProcessOwnerKey = ?, iProcessStatusKey = ?, iProcessRequirementKey = ?, "
                       "iProcessType = ?, bProcessIsAutomated = ?, iProcessRecordKey = ?, "
                       "sProcessData = ?, iProcessVerKey = ?, bProcessCompiled = ?"),
        QVariantList{userKey, now} + headerValues(h, versionKey), processKey, opened);
    if (saved.outcome == StampedSave::Outcome::Saved)
        ChangeLog::record(db, userKey, now,
                          headerChange(processKey, h.name, versionKey, QStringLiteral("Changed"),
                                       before, headerValues(h, versionKey)));
    else
        ChangeLog::noteAttempt(db, headerChange(processKey, h.name, versionKey, QString(), {},
                                                headerValues(h, versionKey)));
    return saved;
}

std::optional<QString> cycleUsing(Db& db, int processKey)
{
    // Positions whose cycle is gone block nothing; any position in an existing cycle does.
    // Every such cycle is named once, in the order the process was first put in them.
    QSqlQuery q = db.exec(QStringLiteral("SELECT c.sCycleName FROM tCycleProcess cp "
                                         "JOIN tCycle c ON c.iCycleKey = cp.iCycleKey "
                                         "WHERE cp.iProcessKey = ? "
                                         "GROUP BY c.iCycleKey, c.sCycleName "
                                         "ORDER BY MIN(cp.iCycleProcessKey)"),
                          {processKey});
    QStringList names;
    while (q.next())
        names << requireText(q.value(0));
    if (names.isEmpty())
        return std::nullopt;
    return names.join(QStringLiteral(", "));
}

bool isStateProcessOfVersion(Db& db, int processKey, int versionKey)
{
    return db.exists(QStringLiteral("SELECT 1 FROM tVersion WHERE iVersionKey = ? AND "
                                    "(iVersionLoadProcess = ? OR iVersionLoginProcess = ? OR "
                                    "iVersionLogoutProcess = ? OR iVersionTerminateProcess = ? OR "
                                    "iVersionRecoverProcess = ?)"),
                     {versionKey, processKey, processKey, processKey, processKey, processKey});
}

int remove(Db& db, int processKey)
{
    db.exec(QStringLiteral("DELETE FROM tStep WHERE iStepWindowKey IN (SELECT iStepWindowKey "
                           "FROM tStepWindow WHERE iStepWindowProcessKey = ?)"),
            {processKey});
    db.exec(QStringLiteral("DELETE FROM tStepWindow WHERE iStepWindowProcessKey = ?"),
            {processKey});
    KeywordStore::deleteAll(db, KeywordStore::Owner::Process, processKey);
    QSqlQuery q = db.exec(QStringLiteral("DELETE FROM tProcess WHERE iProcessKey = ? "
                                         "RETURNING iProcessRequirementKey"),
                          {processKey});
    if (!q.next())
        throw DbError(
            QStringLiteral("The record no longer exists: another user may have deleted it."));
    return intOr(q.value(0));
}

void copySteps(Db& db, int fromKey, int toKey)
{
    // The values a copy cannot be made of, as reading them into a number would fail.
    if (db.exists(
            QStringLiteral(
                "SELECT 1 FROM tStepWindow WHERE iStepWindowProcessKey = ? AND "
                "(iStepWindowSequenceNum IS NULL OR iStepWindowWindowKey IS NULL OR "
                "iStepWindowEnvironmentKey IS NULL OR iStepWindowVerKey IS NULL OR "
                "iStepWindowUpdateStatusKey IS NULL) "
                "UNION ALL SELECT 1 FROM tStep WHERE iStepWindowKey IN (SELECT iStepWindowKey "
                "FROM tStepWindow WHERE iStepWindowProcessKey = ?) AND "
                "(iStepSequenceNum IS NULL OR iStepObjectKey IS NULL OR iStepActionKey IS NULL "
                "OR iStepRecoveryKey IS NULL OR iStepUpdateStatusKey IS NULL "
                "OR sStepNarrative IS NULL)"),
            {fromKey, fromKey}))
        throw DbError(QStringLiteral("Invalid use of Null"));

    db.exec(QStringLiteral(
                "INSERT INTO tStepWindow (iStepWindowWindowKey, iStepWindowSequenceNum, "
                "iStepWindowProcessKey, iStepWindowEnvironmentKey, iStepWindowVerKey, "
                "iStepWindowUpdateStatusKey) SELECT iStepWindowWindowKey, iStepWindowSequenceNum, "
                "CAST(? AS INTEGER), iStepWindowEnvironmentKey, iStepWindowVerKey, "
                "iStepWindowUpdateStatusKey FROM tStepWindow WHERE iStepWindowProcessKey = ? "
                "ORDER BY iStepWindowSequenceNum, iStepWindowKey"),
            {toKey, fromKey});

    // Source and copy paired first (a few thousand rows), then the steps read through the
    // pairs by their step window's key. The copy's windows are found through the index on
    // process and sequence number, each one's place in its group counted among its few equals:
    // joining two numbered lists instead compares every window with every other (a nested
    // loop on SQLite, 0.1 s for 2,000 windows).
    db.exec(QStringLiteral("INSERT INTO tStep (iStepWindowKey, iStepObjectKey, iStepActionKey, "
                           "sStepNarrative, iStepRecoveryKey, sStepArguments, iStepSequenceNum, "
                           "iStepUpdateStatusKey) SELECT n.iStepWindowKey, s.iStepObjectKey, "
                           "s.iStepActionKey, s.sStepNarrative, s.iStepRecoveryKey, "
                           "COALESCE(s.sStepArguments, ''), s.iStepSequenceNum, "
                           "s.iStepUpdateStatusKey FROM ") +
                numberedWindows() +
                QStringLiteral(" o JOIN tStepWindow n ON n.iStepWindowProcessKey = ? "
                               "AND n.iStepWindowSequenceNum = o.iStepWindowSequenceNum "
                               "AND n.iStepWindowWindowKey = o.iStepWindowWindowKey "
                               "AND n.iStepWindowEnvironmentKey = o.iStepWindowEnvironmentKey "
                               "AND n.iStepWindowVerKey = o.iStepWindowVerKey "
                               "AND n.iStepWindowUpdateStatusKey = o.iStepWindowUpdateStatusKey "
                               "AND o.iPosition = 1 + (SELECT COUNT(*) FROM tStepWindow e "
                               "WHERE e.iStepWindowProcessKey = n.iStepWindowProcessKey "
                               "AND e.iStepWindowSequenceNum = n.iStepWindowSequenceNum "
                               "AND e.iStepWindowWindowKey = n.iStepWindowWindowKey "
                               "AND e.iStepWindowEnvironmentKey = n.iStepWindowEnvironmentKey "
                               "AND e.iStepWindowVerKey = n.iStepWindowVerKey "
                               "AND e.iStepWindowUpdateStatusKey = n.iStepWindowUpdateStatusKey "
                               "AND e.iStepWindowKey < n.iStepWindowKey) "
                               "JOIN tStep s ON s.iStepWindowKey = o.iStepWindowKey"),
            {fromKey, toKey});
}

NamedKeys processes(Db& db, int versionKey, ListOrder order)
{
    QString sql = QStringLiteral("SELECT iProcessKey, sProcessName FROM tProcess "
                                 "WHERE iProcessVerKey = ?");
    if (order == ListOrder::ByName)
        sql += QStringLiteral(" ORDER BY sProcessName");
    return namedKeys(db, sql, {versionKey});
}

NamedKeys processesCreatedBy(Db& db, int versionKey, int userKey)
{
    return namedKeys(db,
                     QStringLiteral("SELECT iProcessKey, sProcessName FROM tProcess WHERE "
                                    "iProcessVerKey = ? AND iProcessCreatorKey = ? "
                                    "ORDER BY sProcessName"),
                     {versionKey, userKey});
}

NamedKeys processesOwnedBy(Db& db, int versionKey, int userKey)
{
    return namedKeys(db,
                     QStringLiteral("SELECT iProcessKey, sProcessName FROM tProcess WHERE "
                                    "iProcessVerKey = ? AND iProcessOwnerKey = ? "
                                    "ORDER BY sProcessName"),
                     {versionKey, userKey});
}

// ---- operations ----

namespace {
QString copyAction(Db& db, int sourceKey)
{
    if (sourceKey == 0 || !ChangeLog::isKept(db))
        return QStringLiteral("Created");
    return QStringLiteral("Created as a copy of ") +
           textOr(
               db.scalar(QStringLiteral("SELECT sProcessName FROM tProcess WHERE iProcessKey = ?"),
                         {sourceKey}));
}
} // namespace

int saveAs(Db& db, int sourceKey, const Header& h, int versionKey, int userKey,
           const QDateTime& now)
{
    SaveAsStep step = SaveAsStep::Header;
    try {
        Transaction t(db);
        // Any process of any version counts; every Save of a process name locks its version.
        NameLock::everyVersion(db);
        if (nameUsed(db, h.name))
            throw NameTaken(h.name);
        const int copy = insertRow(db, h, versionKey, userKey, now);
        ChangeLog::record(db, userKey, now,
                          headerChange(copy, h.name, versionKey, copyAction(db, sourceKey), {},
                                       headerValues(h, versionKey)));
        if (sourceKey != 0) {
            step = SaveAsStep::Contents;
            copySteps(db, sourceKey, copy);
            step = SaveAsStep::Keywords;
            KeywordStore::copyAll(db, KeywordStore::Owner::Process, sourceKey, copy);
        }
        step = SaveAsStep::Commit;
        t.commit();
        return copy;
    } catch (const DbError& e) {
        throw SaveAsError(step, e.message());
    }
}

StampedSave deleteProcess(Db& db, int processKey, const EditStamp* unchangedSince,
                          int* namedRequirement)
{
    Transaction t(db);
    if (unchangedSince) {
        const StampedSave found = checkUnchanged(db, processKey, *unchangedSince);
        if (found.outcome != StampedSave::Outcome::Saved)
            return found;
    }
    ChangeLog::recordAsSignedIn(
        db, {ChangeLog::Kind::Process, processKey, QString(), 0, QStringLiteral("Deleted"), {}});
    const int requirementKey = remove(db, processKey);
    t.commit();
    if (namedRequirement)
        *namedRequirement = requirementKey;
    return {};
}

StampedSave checkUnchanged(Db& db, int processKey, const EditStamp& opened)
{
    return ::checkUnchanged(db, kStamp, processKey, opened);
}

} // namespace ProcessStore
