#include "cycles/CycleStore.h"

#include "common/ReferenceStore.h"
#include "data/Db.h"
#include "data/Sequence.h"
#include "data/Values.h"
#include "processes/KeywordStore.h"

#include <QHash>
#include <QSqlQuery>

using namespace Values;

namespace CycleStore {

namespace {

// Empty text is stored as empty text: the drivers bind a null QString as NULL.
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

QVariantList headerValues(const Cycle& c, int versionKey)
{
    return {text(c.name), text(c.description), versionKey,
            c.statusKey,  c.dependencyKey,     c.startStateKey,
            c.automated,  c.binding.recordKey, text(c.binding.recordSet)};
}

const StampColumns kStamp{"tCycle", "iCycleKey", "iCycleLastModifierKey", "dCycleLastModifiedDate"};

const SequenceTable kPositions{"tCycleProcess", "iCycleProcessKey", "iCycleKey",
                               "iProcessSequenceNum", "tCycle"};

Binding bindingOf(const QVariant& recordKey, const QVariant& recordSet)
{
    return {intOr(recordKey), textOr(recordSet)};
}

} // namespace

Cycle read(Db& db, int cycleKey, Cycle* partial, EditStamp* stamp)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT sCycleName, mCycleDesc, iCycleStatusKey, "
                               "iCycleDependencyKey, iCycleStartStateKey, "
                               "bCycleIsAutomated, iCycleRecordKey, sCycleData, ") +
                    stampColumns(kStamp) + QStringLiteral(" FROM tCycle WHERE iCycleKey = ?"),
                {cycleKey});
    Cycle c;
    Cycle& out = partial ? *partial : c;
    out = Cycle();
    if (!q.next())
        throw DbError(noCurrentRecordMessage());
    if (stamp)
        *stamp = stampAt(q.value(8), q.value(9));
    // In column order, so a NULL leaves the earlier values read.
    out.name = requireText(q.value(0));
    out.description = textOr(q.value(1));
    out.statusKey = requireInt(q.value(2));
    out.dependencyKey = requireInt(q.value(3));
    out.startStateKey = intOr(q.value(4));
    out.automated = flag(q.value(5));
    out.binding = bindingOf(q.value(6), q.value(7));
    return out;
}

bool nameTaken(Db& db, const QString& name, int versionKey, int exceptKey)
{
    return db.exists(QStringLiteral("SELECT iCycleKey FROM tCycle WHERE sCycleName = ? "
                                    "AND iCycleVerKey = ? AND iCycleKey <> ?"),
                     {name, versionKey, exceptKey});
}

int insert(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
           EditStamp* stamp)
{
    QSqlQuery q = db.exec(
        QStringLiteral("INSERT INTO tCycle (sCycleName, mCycleDesc, iCycleVerKey, "
                       "iCycleStatusKey, iCycleDependencyKey, iCycleStartStateKey, "
                       "bCycleIsAutomated, iCycleRecordKey, sCycleData, iCycleCreatorKey, "
                       "dCycleCreateDate, iCycleLastModifierKey, dCycleLastModifiedDate) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING iCycleKey, ") +
            stampColumns(kStamp),
        headerValues(cycle, versionKey) + QVariantList{userKey, now, userKey, now});
    if (!q.next() || q.value(0).isNull())
        throw DbError(QStringLiteral("The database did not return the key of the new row."));
    if (stamp)
        *stamp = stampAt(q.value(1), q.value(2));
    return q.value(0).toInt();
}

StampedSave update(Db& db, int cycleKey, const Cycle& cycle, int versionKey, int userKey,
                   const QDateTime& now, const EditStamp& opened)
{
    return updateUnchanged(db, kStamp,
                           QStringLiteral("sCycleName = ?, mCycleDesc = ?, iCycleVerKey = ?, "
                                          "iCycleStatusKey = ?, iCycleDependencyKey = ?, "
                                          "iCycleStartStateKey = ?, bCycleIsAutomated = ?, "
                                          "iCycleRecordKey = ?, sCycleData = ?, "
                                          "iCycleLastModifierKey = ?, dCycleLastModifiedDate = ?"),
                           headerValues(cycle, versionKey) + QVariantList{userKey, now}, cycleKey,
                           opened);
}

void setStatus(Db& db, int cycleKey, int statusKey)
{
    db.execOneRow(QStringLiteral("UPDATE tCycle SET iCycleStatusKey = ? WHERE iCycleKey = ?"),
                  {statusKey, cycleKey});
}

std::optional<QString> scheduleUsing(Db& db, int cycleKey)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT s.sScheduleName FROM tScheduleCycles sc "
                                         "JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey "
                                         "WHERE sc.iCycleKey = ? ORDER BY sc.iScheduleCycleKey"),
                          {cycleKey});
    if (!q.next())
        return std::nullopt;
    return textOr(q.value(0));
}

void remove(Db& db, int cycleKey)
{
    KeywordStore::deleteAll(db, KeywordStore::Owner::Cycle, cycleKey);
    db.exec(QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleKey = ?"), {cycleKey});
    db.execOneRow(QStringLiteral("DELETE FROM tCycle WHERE iCycleKey = ?"), {cycleKey});
}

NamedKeys sequence(Db& db, int cycleKey)
{
    // One query for the whole list; a position whose process is gone stays in the result
    // (LEFT JOIN) and is reported.
    QSqlQuery q = db.exec(QStringLiteral("SELECT cp.iCycleProcessKey, cp.iProcessKey, "
                                         "p.iProcessKey, p.sProcessName FROM tCycleProcess cp "
                                         "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
                                         "WHERE cp.iCycleKey = ? ORDER BY %1")
                              .arg(Sequence::orderBy(kPositions)),
                          {cycleKey});
    NamedKeys out;
    bool first = true;
    while (q.next()) {
        if (first && intOr(q.value(1)) == 0)
            return {};
        first = false;
        if (isNull(q.value(2)))
            throw DbError(noCurrentRecordMessage());
        out.push_back({requireInt(q.value(0)), requireText(q.value(3))});
    }
    return out;
}

Position insertPosition(Db& db, int cycleKey, int processKey, int listPosition)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    // A list shown before another user's removal may ask for a place past the end: the
    // position then goes last, leaving no gap.
    const int number = listPosition + 1;
    Sequence::renumber(db, kPositions, cycleKey, number);
    QSqlQuery& q = db.execCached(
        QStringLiteral("INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, "
                       "iCycleProcessRecordKey, sCycleProcessData) "
                       "SELECT CAST(? AS INTEGER), iProcessKey, (SELECT CASE WHEN count(*) < "
                       "CAST(? AS INTEGER) THEN count(*) + 1 ELSE CAST(? AS INTEGER) END "
                       "FROM tCycleProcess WHERE iCycleKey = ?), "
                       "iProcessRecordKey, sProcessData FROM tProcess WHERE iProcessKey = ? "
                       "RETURNING iCycleProcessKey, iCycleProcessRecordKey, sCycleProcessData"),
        {cycleKey, number, number, cycleKey, processKey});
    if (!q.next())
        throw DbError(noCurrentRecordMessage()); // the process is gone
    Position p{requireInt(q.value(0)), bindingOf(q.value(1), q.value(2))};
    q.finish();
    return p;
}

void removePosition(Db& db, int cycleKey, int positionKey)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    db.execOneRow(QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleProcessKey = ?"),
                  {positionKey});
    Sequence::renumber(db, kPositions, cycleKey);
}

namespace {

// Rows per multi-row INSERT: few round trips, well inside every engine's limit of values.
constexpr int kRowsPerInsert = 250;

// Inserts positions from (process, number, binding) rows, the binding taken from the row or,
// when `ownBinding` is false, from the process. Returns (key, number, binding) per row in the
// order given: the numbers given must be distinct. A process that is gone is an error.
QVector<Position> insertRows(Db& db, int cycleKey, const QVector<int>& processKeys,
                             const QVector<int>& numbers, const QVector<Binding>* bindings)
{
    QVector<Position> out(processKeys.size());
    for (qsizetype from = 0; from < processKeys.size(); from += kRowsPerInsert) {
        const qsizetype to = qMin<qsizetype>(from + kRowsPerInsert, processKeys.size());
        QString values;
        QVariantList bound;
        QHash<int, qsizetype> indexOfNumber;
        for (qsizetype i = from; i < to; ++i) {
            values += QLatin1String(i == from ? "" : ", ") +
                      QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER), "
                                     "CAST(? AS INTEGER), CAST(? AS VARCHAR(255)))");
            const Binding b = bindings ? (*bindings)[i] : Binding();
            bound << processKeys[i] << numbers[i] << b.recordKey << text(b.recordSet);
            indexOfNumber.insert(numbers[i], i);
        }
        const QString bindingColumns = bindings
                                           ? QStringLiteral("v.rk, v.rs")
                                           : QStringLiteral("p.iProcessRecordKey, p.sProcessData");
        QSqlQuery q =
            db.exec(QStringLiteral(
                        "WITH v(pk, num, rk, rs) AS (VALUES %1) "
                        "INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, "
                        "iCycleProcessRecordKey, sCycleProcessData) "
                        "SELECT CAST(? AS INTEGER), p.iProcessKey, v.num, %2 "
                        "FROM v, tProcess p WHERE p.iProcessKey = v.pk "
                        "RETURNING iCycleProcessKey, iProcessSequenceNum, "
                        "iCycleProcessRecordKey, sCycleProcessData")
                        .arg(values, bindingColumns),
                    bound + QVariantList{cycleKey});
        qsizetype returned = 0;
        while (q.next()) {
            const qsizetype i = indexOfNumber.value(requireInt(q.value(1)), -1);
            if (i < 0)
                continue;
            out[i] = {requireInt(q.value(0)), bindingOf(q.value(2), q.value(3))};
            ++returned;
        }
        q.finish();
        if (returned != to - from)
            throw DbError(noCurrentRecordMessage()); // a process is gone
    }
    return out;
}

} // namespace

QVector<Position> insertPositions(Db& db, int cycleKey, const QVector<int>& processKeys,
                                  int listPosition)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    if (processKeys.isEmpty())
        return {};
    const QVector<int> numbers =
        Sequence::makeRoom(db, kPositions, cycleKey, listPosition, int(processKeys.size()));
    return insertRows(db, cycleKey, processKeys, numbers, nullptr);
}

QVector<RemovedPosition> removePositions(Db& db, int cycleKey, const QVector<int>& positionKeys)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    const QVector<int> keys = Sequence::distinct(positionKeys);
    if (keys.isEmpty())
        return {};
    // Both statements take the owner's key, then the same list.
    QVariantList bound{cycleKey};
    const QString keyList = Sequence::IntArgs(bound, keys.size()).list(keys);
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT k, rn, pk, rk, rs FROM (SELECT iCycleProcessKey AS k, "
                       "row_number() OVER (ORDER BY iProcessSequenceNum, iCycleProcessKey) - 1 "
                       "AS rn, iProcessKey AS pk, iCycleProcessRecordKey AS rk, "
                       "sCycleProcessData AS rs FROM tCycleProcess WHERE iCycleKey = ?) ranked "
                       "WHERE k IN (%1) ORDER BY rn")
            .arg(keyList),
        bound);
    QVector<RemovedPosition> removed;
    while (q.next())
        removed.push_back({requireInt(q.value(0)), requireInt(q.value(1)), intOr(q.value(2)),
                           bindingOf(q.value(3), q.value(4))});
    q.finish();
    const int deleted = db.execAffected(
        QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleKey = ? AND iCycleProcessKey IN (%1)")
            .arg(keyList),
        bound);
    if (removed.size() != keys.size() || deleted != keys.size())
        throw DbError(
            QStringLiteral("The record no longer exists: another user may have deleted it."));
    Sequence::renumber(db, kPositions, cycleKey);
    return removed;
}

QVector<int> restorePositions(Db& db, int cycleKey, const QVector<RemovedPosition>& positions)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    if (positions.isEmpty())
        return {};
    QVector<int> processKeys, numbers, rows;
    QVector<Binding> bindings;
    // Numbers only to tell the new rows apart: placing them renumbers the whole sequence.
    for (qsizetype i = 0; i < positions.size(); ++i) {
        processKeys << positions[i].processKey;
        numbers << int(i) + 1;
        bindings << positions[i].binding;
        rows << positions[i].row;
    }
    const QVector<Position> inserted = insertRows(db, cycleKey, processKeys, numbers, &bindings);
    QVector<int> keys;
    for (const Position& p : inserted)
        keys << p.key;
    Sequence::place(db, kPositions, cycleKey, keys, rows);
    return keys;
}

Sequence::Moved movePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                              Sequence::Move move)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    return Sequence::move(db, kPositions, cycleKey, positionKeys, move);
}

void placePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                    const QVector<int>& rows)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    Sequence::place(db, kPositions, cycleKey, positionKeys, rows);
}

std::optional<Binding> positionBinding(Db& db, int positionKey)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT iCycleProcessRecordKey, sCycleProcessData "
                                         "FROM tCycleProcess WHERE iCycleProcessKey = ?"),
                          {positionKey});
    if (!q.next())
        return std::nullopt;
    return bindingOf(q.value(0), q.value(1));
}

void setPositionBinding(Db& db, int positionKey, const Binding& binding)
{
    db.execOneRow(QStringLiteral("UPDATE tCycleProcess SET iCycleProcessRecordKey = ?, "
                                 "sCycleProcessData = ? WHERE iCycleProcessKey = ?"),
                  {binding.recordKey, text(binding.recordSet), positionKey});
}

void copySequence(Db& db, int fromCycleKey, int toCycleKey)
{
    db.exec(QStringLiteral("INSERT INTO tCycleProcess (iCycleKey, iProcessKey, "
                           "iProcessSequenceNum, iCycleProcessRecordKey, sCycleProcessData) "
                           "SELECT CAST(? AS INTEGER), iProcessKey, iProcessSequenceNum, "
                           "iCycleProcessRecordKey, sCycleProcessData FROM tCycleProcess "
                           "WHERE iCycleKey = ? ORDER BY %1")
                .arg(Sequence::orderBy(kPositions)),
            {toCycleKey, fromCycleKey});
}

// ---- operations ----

int saveAs(Db& db, int sourceKey, const Cycle& cycle, const QVector<int>& keywordKeys,
           int versionKey, int userKey, const QDateTime& now)
{
    SaveAsStep step = SaveAsStep::Header;
    try {
        Transaction t(db);
        const int copy = insert(db, cycle, versionKey, userKey, now);
        step = SaveAsStep::Keywords;
        KeywordStore::synchronise(db, KeywordStore::Owner::Cycle, copy, keywordKeys);
        step = SaveAsStep::Contents;
        if (sourceKey != 0)
            copySequence(db, sourceKey, copy);
        step = SaveAsStep::Commit;
        t.commit();
        return copy;
    } catch (const DbError& e) {
        throw SaveAsError(step, e.message());
    }
}

StampedSave deleteCycle(Db& db, int cycleKey, const EditStamp* unchangedSince)
{
    Transaction t(db);
    if (unchangedSince) {
        const StampedSave found = checkUnchanged(db, cycleKey, *unchangedSince);
        if (found.outcome != StampedSave::Outcome::Saved)
            return found;
    }
    remove(db, cycleKey);
    t.commit();
    return {};
}

StampedSave checkUnchanged(Db& db, int cycleKey, const EditStamp& opened)
{
    return ::checkUnchanged(db, kStamp, cycleKey, opened);
}

void markInDevelopment(Db& db, int cycleKey)
{
    Savepoint sp(db, QStringLiteral("cycle_status"));
    setStatus(db, cycleKey, ReferenceStore::kDevelopmentStatusKey);
    sp.release();
}

} // namespace CycleStore
