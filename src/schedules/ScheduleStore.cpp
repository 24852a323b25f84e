#include "schedules/ScheduleStore.h"

#include "common/ReferenceStore.h"
#include "data/Db.h"
#include "data/NameLock.h"
#include "data/Sequence.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "keywords/KeywordStore.h"

#include <QHash>
#include <QSqlQuery>

using namespace Values;

namespace ScheduleStore {

namespace {

const StampColumns kStamp{"tSchedule", "iScheduleKey", "iScheduleLastModifierKey",
                          "dScheduleLastModifiedDate"};

const SequenceTable kPositions{"tScheduleCycles", "iScheduleCycleKey", "iScheduleKey",
                               "iCycleSequenceNum", "tSchedule"};

const QStringList kHeaderColumns{QStringLiteral("sScheduleName"), QStringLiteral("sScheduleDesc"),
                                 QStringLiteral("iScheduleStatus")};

QVariantList headerValues(const Schedule& s)
{
    return {s.name, s.description.value_or(QString()), s.statusKey};
}

ChangeLog::Change headerChange(int scheduleKey, const Schedule& schedule, const QString& action,
                               const QVariantList& before)
{
    ChangeLog::Change c{ChangeLog::Kind::Schedule, scheduleKey, schedule.name, 0, action, {}};
    ChangeLog::addFields(c, kHeaderColumns, before, headerValues(schedule));
    return c;
}

void logHeader(Db& db, int scheduleKey, const Schedule& schedule, int userKey, const QDateTime& now,
               const QString& action, const QVariantList& before)
{
    ChangeLog::record(db, userKey, now, headerChange(scheduleKey, schedule, action, before));
}

QVector<int> cyclesOf(const QVector<CycleAt>& cycles)
{
    QVector<int> out;
    out.reserve(cycles.size());
    for (const CycleAt& c : cycles)
        out << c.cycleKey;
    return out;
}

int insertRow(Db& db, const Schedule& schedule, int environmentKey, int userKey,
              const QDateTime& now, EditStamp* stamp);

} // namespace

Schedule read(Db& db, int scheduleKey, EditStamp* stamp)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT sScheduleName, sScheduleDesc, iScheduleStatus, ") +
                    stampColumns(kStamp) + QStringLiteral(" FROM tSchedule WHERE iScheduleKey = ?"),
                {scheduleKey});
    if (!q.next())
        throw DbError(noCurrentRecordMessage());
    if (stamp)
        *stamp = stampAt(q.value(3), q.value(4));
    Schedule s;
    s.name = requireText(q.value(0));
    if (!isNull(q.value(1)))
        s.description = q.value(1).toString();
    s.statusKey = requireInt(q.value(2));
    return s;
}

bool nameTaken(Db& db, const QString& name, int environmentKey, int exceptKey)
{
    return db.exists(QStringLiteral("SELECT iScheduleKey FROM tSchedule WHERE sScheduleName = ? "
                                    "AND iScheduleEnvironKey = ? AND iScheduleKey <> ?"),
                     {name, environmentKey, exceptKey});
}

void requireNameFree(Db& db, const QString& name, int environmentKey, int exceptKey)
{
    NameLock::environment(db, environmentKey);
    if (nameTaken(db, name, environmentKey, exceptKey))
        throw NameTaken(name);
}

int insert(Db& db, const Schedule& schedule, int environmentKey, int userKey, const QDateTime& now,
           EditStamp* stamp)
{
    const int key = insertRow(db, schedule, environmentKey, userKey, now, stamp);
    logHeader(db, key, schedule, userKey, now, QStringLiteral("Created"), {});
    return key;
}

int insert(Db& db, const Schedule& schedule, int environmentKey, int userKey, const QDateTime& now,
           const QString& action, const QVector<ChangeLog::Field>& fields)
{
    const int key = insertRow(db, schedule, environmentKey, userKey, now, nullptr);
    ChangeLog::Change c = headerChange(key, schedule, action, {});
    c.fields += fields;
    ChangeLog::record(db, userKey, now, c);
    return key;
}

namespace {
int insertRow(Db& db, const Schedule& schedule, int environmentKey, int userKey,
              const QDateTime& now, EditStamp* stamp)
{
    QSqlQuery q = db.exec(
        QStringLiteral("INSERT INTO tSchedule (sScheduleName, sScheduleDesc, iScheduleStatus, "
                       "iScheduleEnvironKey, iScheduleCreatorKey, dScheduleCreateDate, "
                       "iScheduleLastModifierKey, dScheduleLastModifiedDate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING iScheduleKey, ") +
            stampColumns(kStamp),
        {schedule.name, schedule.description.value_or(QString()), schedule.statusKey,
         environmentKey, userKey, now, userKey, now});
    if (!q.next() || q.value(0).isNull())
        throw DbError(QStringLiteral("The database did not return the key of the new row."));
    if (stamp)
        *stamp = stampAt(q.value(1), q.value(2));
    return q.value(0).toInt();
}
} // namespace

StampedSave update(Db& db, int scheduleKey, const Schedule& schedule, int userKey,
                   const QDateTime& now, const EditStamp& opened)
{
    const QVariantList before = ChangeLog::storedBefore(
        db, QStringLiteral("tSchedule"), QStringLiteral("iScheduleKey"), kHeaderColumns, scheduleKey);
    const StampedSave saved = updateUnchanged(
        db, kStamp,
        QStringLiteral("sScheduleName = ?, sScheduleDesc = ?, "
                       "iScheduleStatus = ?, iScheduleLastModifierKey = ?, "
                       "dScheduleLastModifiedDate = ?"),
        {schedule.name, schedule.description.value_or(QString()), schedule.statusKey, userKey, now},
        scheduleKey, opened);
    if (saved.outcome == StampedSave::Outcome::Saved)
        logHeader(db, scheduleKey, schedule, userKey, now, QStringLiteral("Changed"), before);
    else
        ChangeLog::noteAttempt(db, headerChange(scheduleKey, schedule, QString(), {}));
    return saved;
}

void setStatus(Db& db, int scheduleKey, int statusKey)
{
    db.execOneRow(QStringLiteral("UPDATE tSchedule SET iScheduleStatus = ? WHERE iScheduleKey = ?"),
                  {statusKey, scheduleKey});
}

void remove(Db& db, int scheduleKey)
{
    KeywordStore::deleteAll(db, KeywordStore::Owner::Schedule, scheduleKey);
    db.exec(QStringLiteral("DELETE FROM tScheduleCycles WHERE iScheduleKey = ?"), {scheduleKey});
    db.execOneRow(QStringLiteral("DELETE FROM tSchedule WHERE iScheduleKey = ?"), {scheduleKey});
}

QString goneCycleName(int cycleKey)
{
    return QStringLiteral("(cycle %1 no longer exists)").arg(cycleKey);
}

NamedKeys sequence(Db& db, int scheduleKey, NamedKeys* partial)
{
    // One query for the whole list; a position whose cycle is gone stays in the result
    // (LEFT JOIN), named by its key, and the check reports it.
    QSqlQuery q = db.exec(QStringLiteral("SELECT sc.iScheduleCycleKey, sc.iCycleKey, c.iCycleKey, "
                                         "c.sCycleName FROM tScheduleCycles sc "
                                         "LEFT JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
                                         "WHERE sc.iScheduleKey = ? ORDER BY %1")
                              .arg(Sequence::orderBy(kPositions)),
                          {scheduleKey});
    NamedKeys out;
    NamedKeys& rows = partial ? *partial : out;
    rows.clear();
    bool first = true;
    while (q.next()) {
        if (first && intOr(q.value(1)) == 0)
            return {};
        first = false;
        rows.push_back({requireInt(q.value(0)), isNull(q.value(2))
                                                    ? goneCycleName(intOr(q.value(1)))
                                                    : requireText(q.value(3))});
    }
    return rows;
}

int insertPosition(Db& db, int scheduleKey, int cycleKey, int cycleVersionKey, int listPosition)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    // A list shown before another user's removal may ask for a place past the end: the
    // position then goes last, leaving no gap.
    const int number = listPosition + 1;
    ChangeLog::notePositions(db, ChangeLog::Kind::Schedule, scheduleKey,
                             QStringLiteral("Inserted 1 cycle at position %1").arg(number),
                             QStringLiteral("iCycleKey"), {}, {cycleKey});
    Sequence::renumber(db, kPositions, scheduleKey, number);
    // Only a cycle that still exists: a position naming a deleted one would make the schedule
    // fail to open from then on.
    QSqlQuery& q = db.execCached(
        QStringLiteral("INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, iCycleVerKey, "
                       "iCycleSequenceNum) SELECT CAST(? AS INTEGER), iCycleKey, "
                       "CAST(? AS INTEGER), (SELECT CASE WHEN count(*) < CAST(? AS INTEGER) "
                       "THEN count(*) + 1 ELSE CAST(? AS INTEGER) END FROM tScheduleCycles "
                       "WHERE iScheduleKey = ?) FROM tCycle WHERE iCycleKey = ? "
                       "RETURNING iScheduleCycleKey"),
        {scheduleKey, cycleVersionKey, number, number, scheduleKey, cycleKey});
    if (!q.next())
        throw DbError(noCurrentRecordMessage()); // another user deleted the cycle
    const int key = requireInt(q.value(0));
    q.finish();
    return key;
}

void removePosition(Db& db, int scheduleKey, int positionKey)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    ChangeLog::notePositions(db, ChangeLog::Kind::Schedule, scheduleKey,
                             QStringLiteral("Removed 1 position"),
                             QStringLiteral("iScheduleCycleKey"), {positionKey}, {});
    db.execCached(QStringLiteral("DELETE FROM tScheduleCycles WHERE iScheduleCycleKey = ?"),
                  {positionKey});
    Sequence::renumber(db, kPositions, scheduleKey);
}

namespace {

// Rows per INSERT: tens of thousands are a few statements (Sequence::IntArgs binds only a few
// values and writes the rest out).
constexpr int kRowsPerInsert = 10000;

// Inserts positions with the numbers given (distinct); returns their keys in the order given.
// New positions only for cycles that still exist (a cycle that is gone is an error); positions
// put back (`asTheyWere`) come back as they were, their cycle gone or not.
QVector<int> insertRows(Db& db, int scheduleKey, const QVector<CycleAt>& cycles,
                        const QVector<int>& numbers, bool asTheyWere = false)
{
    QVector<int> out(cycles.size());
    for (qsizetype from = 0; from < cycles.size(); from += kRowsPerInsert) {
        const qsizetype to = qMin<qsizetype>(from + kRowsPerInsert, cycles.size());
        QVariantList bound;
        Sequence::IntArgs arg(bound, (to - from) * 3);
        const auto value = [&arg](int v) {
            const QString s = arg(v);
            return s == QLatin1String("?") ? QStringLiteral("CAST(? AS INTEGER)") : s;
        };
        QString values;
        values.reserve(int(to - from) * 24);
        QHash<int, qsizetype> indexOfNumber;
        indexOfNumber.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            // One value at a time: they are bound in the order they are written.
            values += QLatin1String(i == from ? "(" : ", (");
            values += value(cycles[i].cycleKey);
            values += QLatin1String(", ");
            values += value(cycles[i].cycleVersionKey);
            values += QLatin1String(", ");
            values += value(numbers[i]);
            values += QLatin1Char(')');
            indexOfNumber.insert(numbers[i], i);
        }
        QSqlQuery q = db.exec(
            QStringLiteral("WITH v(ck, vk, num) AS (VALUES %1) "
                           "INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, iCycleVerKey, "
                           "iCycleSequenceNum) SELECT CAST(? AS INTEGER), %2 "
                           "RETURNING iScheduleCycleKey, iCycleSequenceNum")
                .arg(values, asTheyWere ? QStringLiteral("v.ck, v.vk, v.num FROM v")
                                        : QStringLiteral("c.iCycleKey, v.vk, v.num FROM v, "
                                                         "tCycle c WHERE c.iCycleKey = v.ck")),
            bound + QVariantList{scheduleKey});
        qsizetype returned = 0;
        while (q.next()) {
            const qsizetype i = indexOfNumber.value(requireInt(q.value(1)), -1);
            if (i < 0)
                continue;
            out[i] = requireInt(q.value(0));
            ++returned;
        }
        q.finish();
        if (returned != to - from)
            throw DbError(noCurrentRecordMessage()); // another user deleted a cycle
    }
    return out;
}

} // namespace

QVector<int> insertPositions(Db& db, int scheduleKey, const QVector<CycleAt>& cycles,
                             int listPosition)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    if (cycles.isEmpty())
        return {};
    const QVector<int> numbers =
        Sequence::makeRoom(db, kPositions, scheduleKey, listPosition, int(cycles.size()));
    ChangeLog::notePositions(db, ChangeLog::Kind::Schedule, scheduleKey,
                             QStringLiteral("Inserted %1 at position %2")
                                 .arg(ChangeLog::counted(cycles.size(), "cycle", "cycles"))
                                 .arg(numbers.value(0)),
                             QStringLiteral("iCycleKey"), {}, cyclesOf(cycles));
    return insertRows(db, scheduleKey, cycles, numbers);
}

QVector<RemovedPosition> removePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    const QVector<int> keys = Sequence::distinct(positionKeys);
    if (keys.isEmpty())
        return {};
    // Both statements take the owner's key, then the same list.
    QVariantList bound{scheduleKey};
    const QString keyList = Sequence::IntArgs(bound, keys.size()).list(keys);
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT k, rn, ck, vk FROM (SELECT iScheduleCycleKey AS k, "
                               "row_number() OVER (ORDER BY %1) - 1 AS rn, "
                               "iCycleKey AS ck, iCycleVerKey AS vk FROM tScheduleCycles "
                               "WHERE iScheduleKey = ?) ranked WHERE k IN (%2) "
                               "ORDER BY rn")
                    .arg(Sequence::orderBy(kPositions), keyList),
                bound);
    QVector<RemovedPosition> removed;
    while (q.next())
        removed.push_back({requireInt(q.value(0)),
                           requireInt(q.value(1)),
                           {intOr(q.value(2)), intOr(q.value(3))}});
    q.finish();
    db.exec(QStringLiteral("DELETE FROM tScheduleCycles WHERE iScheduleKey = ? AND "
                           "iScheduleCycleKey IN (%1)")
                .arg(keyList),
            bound);
    Sequence::renumber(db, kPositions, scheduleKey);
    QVector<CycleAt> cycles;
    for (const RemovedPosition& r : std::as_const(removed))
        cycles << r.cycle;
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Schedule, scheduleKey,
        QStringLiteral("Removed %1").arg(ChangeLog::counted(removed.size(), "cycle", "cycles")),
        QStringLiteral("iCycleKey"), cyclesOf(cycles), {});
    return removed;
}

QVector<int> restorePositions(Db& db, int scheduleKey, const QVector<RemovedPosition>& positions)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    if (positions.isEmpty())
        return {};
    QVector<CycleAt> cycles;
    QVector<int> rows;
    for (const RemovedPosition& p : positions) {
        cycles << p.cycle;
        rows << p.row;
    }
    ChangeLog::notePositions(db, ChangeLog::Kind::Schedule, scheduleKey,
                             QStringLiteral("Undid the removal of %1")
                                 .arg(ChangeLog::counted(cycles.size(), "cycle", "cycles")),
                             QStringLiteral("iCycleKey"), {}, cyclesOf(cycles));
    // The others make room first, so the rows go in at their own numbers, all in one statement,
    // each as it was, its cycle gone or not.
    return insertRows(db, scheduleKey, cycles,
                      Sequence::makeRoomAt(db, kPositions, scheduleKey, rows), true);
}

Sequence::Moved movePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys,
                              Sequence::Move move)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    const Sequence::Moved moved = Sequence::move(db, kPositions, scheduleKey, positionKeys, move);
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Schedule, scheduleKey,
        ChangeLog::movedAction(db, moved.keys,
                               QStringLiteral("SELECT c.sCycleName FROM tScheduleCycles sc JOIN "
                                              "tCycle c ON c.iCycleKey = sc.iCycleKey "
                                              "WHERE sc.iScheduleCycleKey = ?")),
        QStringLiteral("iCycleSequenceNum"), ChangeLog::positionsOf(moved.fromRows),
        ChangeLog::positionsOf(moved.toRows));
    return moved;
}

void placePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys,
                    const QVector<int>& rows)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    Sequence::place(db, kPositions, scheduleKey, positionKeys, rows);
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Schedule, scheduleKey,
        QStringLiteral("Undid the move of %1")
            .arg(ChangeLog::counted(positionKeys.size(), "position", "positions")),
        QStringLiteral("iCycleSequenceNum"), {}, ChangeLog::positionsOf(rows));
}

namespace {

class Positions final : public PositionStore {
public:
    NamedKeys sequence(Db& db, int ownerKey) const override
    {
        return ScheduleStore::sequence(db, ownerKey);
    }
    void removePositions(Db& db, int ownerKey, const QVector<int>& positionKeys) const override
    {
        ScheduleStore::removePositions(db, ownerKey, positionKeys);
    }
    Sequence::Moved movePositions(Db& db, int ownerKey, const QVector<int>& positionKeys,
                                  Sequence::Move move) const override
    {
        return ScheduleStore::movePositions(db, ownerKey, positionKeys, move);
    }
    void placePositions(Db& db, int ownerKey, const QVector<int>& positionKeys,
                        const QVector<int>& rows) const override
    {
        ScheduleStore::placePositions(db, ownerKey, positionKeys, rows);
    }
};

} // namespace

const PositionStore& positionStore()
{
    static const Positions store;
    return store;
}

void copySequence(Db& db, int fromScheduleKey, int toScheduleKey)
{
    db.exec(QStringLiteral("INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, iCycleVerKey, "
                           "iCycleSequenceNum) SELECT CAST(? AS INTEGER), iCycleKey, "
                           "iCycleVerKey, iCycleSequenceNum FROM tScheduleCycles "
                           "WHERE iScheduleKey = ? ORDER BY %1")
                .arg(Sequence::orderBy(kPositions)),
            {toScheduleKey, fromScheduleKey});
}

// ---- operations ----

namespace {
QString copyAction(Db& db, int sourceKey)
{
    if (sourceKey == 0 || !ChangeLog::isKept(db))
        return QStringLiteral("Created");
    return QStringLiteral("Created as a copy of ") +
           textOr(db.scalar(
               QStringLiteral("SELECT sScheduleName FROM tSchedule WHERE iScheduleKey = ?"),
               {sourceKey}));
}
} // namespace

int saveAs(Db& db, int sourceKey, const Schedule& schedule, const QVector<int>& keywordKeys,
           int environmentKey, int userKey, const QDateTime& now)
{
    SaveAsStep step = SaveAsStep::Header;
    try {
        Transaction t(db);
        requireNameFree(db, schedule.name, environmentKey);
        const int copy = insertRow(db, schedule, environmentKey, userKey, now, nullptr);
        logHeader(db, copy, schedule, userKey, now, copyAction(db, sourceKey), {});
        step = SaveAsStep::Keywords;
        KeywordStore::synchronise(db, KeywordStore::Owner::Schedule, copy, keywordKeys);
        step = SaveAsStep::Contents;
        copySequence(db, sourceKey, copy);
        step = SaveAsStep::Commit;
        t.commit();
        return copy;
    } catch (const DbError& e) {
        throw SaveAsError(step, e.message());
    }
}

StampedSave deleteSchedule(Db& db, int scheduleKey, const EditStamp* unchangedSince)
{
    Transaction t(db);
    if (unchangedSince) {
        const StampedSave found = checkUnchanged(db, scheduleKey, *unchangedSince);
        if (found.outcome != StampedSave::Outcome::Saved)
            return found;
    }
    ChangeLog::recordAsSignedIn(
        db, {ChangeLog::Kind::Schedule, scheduleKey, QString(), 0, QStringLiteral("Deleted"), {}});
    remove(db, scheduleKey);
    t.commit();
    return {};
}

StampedSave checkUnchanged(Db& db, int scheduleKey, const EditStamp& opened)
{
    return ::checkUnchanged(db, kStamp, scheduleKey, opened);
}

void markInDevelopment(Db& db, int scheduleKey)
{
    // The status before, for the edit's entry in the history.
    const QVariant before =
        ChangeLog::recordedFor(db, ChangeLog::Kind::Schedule, scheduleKey)
            ? db.scalar(
                  QStringLiteral("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?"),
                  {scheduleKey})
            : QVariant();
    Savepoint sp(db, QStringLiteral("schedule_status"));
    setStatus(db, scheduleKey, ReferenceStore::kDevelopmentStatusKey);
    sp.release();
    ChangeLog::Change status;
    ChangeLog::addField(status, QStringLiteral("iScheduleStatus"), before,
                        ReferenceStore::kDevelopmentStatusKey);
    if (!status.fields.isEmpty())
        ChangeLog::addToRecorded(db, ChangeLog::Kind::Schedule, scheduleKey, status.fields.first());
}

StampedEdit stampEdit(Db& db, int scheduleKey, int userKey, const QDateTime& now,
                      const EditStamp& opened)
{
    const StampedEdit stamped =
        ::stampEdit(db, kStamp, scheduleKey, userKey, now, opened, "iScheduleStatus");
    ChangeLog::recordNoted(db, ChangeLog::Kind::Schedule, scheduleKey, userKey, now);
    return stamped;
}

bool restoreStatus(Db& db, int scheduleKey, int before, int after)
{
    if (before == after)
        return false;
    Savepoint sp(db, QStringLiteral("schedule_status"));
    const bool restored = db.execAffected(QStringLiteral("UPDATE tSchedule SET iScheduleStatus = ? "
                                                         "WHERE iScheduleKey = ? AND "
                                                         "iScheduleStatus = ?"),
                                          {before, scheduleKey, after}) > 0;
    sp.release();
    if (restored)
        ChangeLog::addToRecorded(
            db, ChangeLog::Kind::Schedule, scheduleKey,
            {QStringLiteral("iScheduleStatus"), after, before, QString(), QString()});
    return restored;
}

} // namespace ScheduleStore
