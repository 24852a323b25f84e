#include "schedules/ScheduleStore.h"

#include "common/ReferenceStore.h"
#include "data/Db.h"
#include "data/Sequence.h"
#include "data/Values.h"
#include "processes/KeywordStore.h"

#include <QHash>
#include <QSqlQuery>

using namespace Values;

namespace ScheduleStore {

namespace {

const StampColumns kStamp{"tSchedule", "iScheduleKey", "iScheduleLastModifierKey",
                          "dScheduleLastModifiedDate"};

const SequenceTable kPositions{"tScheduleCycles", "iScheduleCycleKey", "iScheduleKey",
                               "iCycleSequenceNum", "tSchedule"};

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

int insert(Db& db, const Schedule& schedule, int environmentKey, int userKey, const QDateTime& now,
           EditStamp* stamp)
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

StampedSave update(Db& db, int scheduleKey, const Schedule& schedule, int userKey,
                   const QDateTime& now, const EditStamp& opened)
{
    return updateUnchanged(
        db, kStamp,
        QStringLiteral("sScheduleName = ?, sScheduleDesc = ?, "
                       "iScheduleStatus = ?, iScheduleLastModifierKey = ?, "
                       "dScheduleLastModifiedDate = ?"),
        {schedule.name, schedule.description.value_or(QString()), schedule.statusKey, userKey, now},
        scheduleKey, opened);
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

NamedKeys sequence(Db& db, int scheduleKey, NamedKeys* partial)
{
    // One query for the whole list; a position whose cycle is gone stays in the result
    // (LEFT JOIN) and is reported.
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
        if (isNull(q.value(2)))
            throw DbError(noCurrentRecordMessage());
        rows.push_back({requireInt(q.value(0)), requireText(q.value(3))});
    }
    return rows;
}

int insertPosition(Db& db, int scheduleKey, int cycleKey, int cycleVersionKey, int listPosition)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    // A list shown before another user's removal may ask for a place past the end: the
    // position then goes last, leaving no gap.
    const int number = listPosition + 1;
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
    db.execCached(QStringLiteral("DELETE FROM tScheduleCycles WHERE iScheduleCycleKey = ?"),
                  {positionKey});
    Sequence::renumber(db, kPositions, scheduleKey);
}

namespace {

// Rows per multi-row INSERT: few round trips, well inside every engine's limit of values.
constexpr int kRowsPerInsert = 250;

// Inserts positions with the numbers given (distinct); returns their keys in the order given.
// Only cycles that still exist: a cycle that is gone is an error.
QVector<int> insertRows(Db& db, int scheduleKey, const QVector<CycleAt>& cycles,
                        const QVector<int>& numbers)
{
    QVector<int> out(cycles.size());
    for (qsizetype from = 0; from < cycles.size(); from += kRowsPerInsert) {
        const qsizetype to = qMin<qsizetype>(from + kRowsPerInsert, cycles.size());
        QString values;
        QVariantList bound;
        QHash<int, qsizetype> indexOfNumber;
        for (qsizetype i = from; i < to; ++i) {
            values += QLatin1String(i == from ? "" : ", ") +
                      QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER), "
                                     "CAST(? AS INTEGER))");
            bound << cycles[i].cycleKey << cycles[i].cycleVersionKey << numbers[i];
            indexOfNumber.insert(numbers[i], i);
        }
        QSqlQuery q = db.exec(
            QStringLiteral("WITH v(ck, vk, num) AS (VALUES %1) "
                           "INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, iCycleVerKey, "
                           "iCycleSequenceNum) SELECT CAST(? AS INTEGER), c.iCycleKey, v.vk, v.num "
                           "FROM v, tCycle c WHERE c.iCycleKey = v.ck "
                           "RETURNING iScheduleCycleKey, iCycleSequenceNum")
                .arg(values),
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
    return removed;
}

QVector<int> restorePositions(Db& db, int scheduleKey, const QVector<RemovedPosition>& positions)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    if (positions.isEmpty())
        return {};
    QVector<CycleAt> cycles;
    QVector<int> numbers, rows;
    // Numbers only to tell the new rows apart: placing them renumbers the whole sequence.
    for (qsizetype i = 0; i < positions.size(); ++i) {
        cycles << positions[i].cycle;
        numbers << int(i) + 1;
        rows << positions[i].row;
    }
    const QVector<int> keys = insertRows(db, scheduleKey, cycles, numbers);
    Sequence::place(db, kPositions, scheduleKey, keys, rows);
    return keys;
}

Sequence::Moved movePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys,
                              Sequence::Move move)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    return Sequence::move(db, kPositions, scheduleKey, positionKeys, move);
}

void placePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys,
                    const QVector<int>& rows)
{
    Sequence::lockOwner(db, kPositions, scheduleKey);
    Sequence::place(db, kPositions, scheduleKey, positionKeys, rows);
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

int saveAs(Db& db, int sourceKey, const Schedule& schedule, const QVector<int>& keywordKeys,
           int environmentKey, int userKey, const QDateTime& now)
{
    SaveAsStep step = SaveAsStep::Header;
    try {
        Transaction t(db);
        const int copy = insert(db, schedule, environmentKey, userKey, now);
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
    Savepoint sp(db, QStringLiteral("schedule_status"));
    setStatus(db, scheduleKey, ReferenceStore::kDevelopmentStatusKey);
    sp.release();
}

} // namespace ScheduleStore
