#include "cycles/CycleStore.h"

#include "common/ReferenceStore.h"
#include "data/Db.h"
#include "data/NameLock.h"
#include "data/Sequence.h"
#include "data/TextRows.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "keywords/KeywordStore.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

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

// The header's columns in headerValues' order.
const QStringList kHeaderColumns{
    QStringLiteral("sCycleName"),          QStringLiteral("mCycleDesc"),
    QStringLiteral("iCycleVerKey"),        QStringLiteral("iCycleStatusKey"),
    QStringLiteral("iCycleDependencyKey"), QStringLiteral("iCycleStartStateKey"),
    QStringLiteral("bCycleIsAutomated"),   QStringLiteral("iCycleRecordKey"),
    QStringLiteral("sCycleData")};

ChangeLog::Change headerChange(int cycleKey, const Cycle& cycle, int versionKey,
                               const QString& action, const QVariantList& before)
{
    ChangeLog::Change c{ChangeLog::Kind::Cycle, cycleKey, cycle.name, versionKey, action, {}};
    ChangeLog::addFields(c, kHeaderColumns, before, headerValues(cycle, versionKey));
    return c;
}

void logHeader(Db& db, int cycleKey, const Cycle& cycle, int versionKey, int userKey,
               const QDateTime& now, const QString& action, const QVariantList& before)
{
    ChangeLog::record(db, userKey, now, headerChange(cycleKey, cycle, versionKey, action, before));
}

QVector<int> processesOf(const QVector<RemovedPosition>& positions)
{
    QVector<int> out;
    out.reserve(positions.size());
    for (const RemovedPosition& p : positions)
        out << p.processKey;
    return out;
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

void requireNameFree(Db& db, const QString& name, int versionKey, int exceptKey)
{
    NameLock::version(db, versionKey);
    if (nameTaken(db, name, versionKey, exceptKey))
        throw NameTaken(name);
}

namespace {
QString copyAction(Db& db, int sourceKey)
{
    if (sourceKey == 0 || !ChangeLog::isKept(db))
        return QStringLiteral("Created");
    return QStringLiteral("Created as a copy of ") +
           textOr(db.scalar(QStringLiteral("SELECT sCycleName FROM tCycle WHERE iCycleKey = ?"),
                            {sourceKey}));
}

int insertRow(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
              EditStamp* stamp = nullptr);
} // namespace

int insert(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
           EditStamp* stamp)
{
    const int key = insertRow(db, cycle, versionKey, userKey, now, stamp);
    logHeader(db, key, cycle, versionKey, userKey, now, QStringLiteral("Created"), {});
    return key;
}

int insert(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
           const QString& action, const QVector<ChangeLog::Field>& fields)
{
    const int key = insertRow(db, cycle, versionKey, userKey, now);
    ChangeLog::Change c = headerChange(key, cycle, versionKey, action, {});
    c.fields += fields;
    ChangeLog::record(db, userKey, now, c);
    return key;
}

namespace {
int insertRow(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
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
} // namespace

StampedSave update(Db& db, int cycleKey, const Cycle& cycle, int versionKey, int userKey,
                   const QDateTime& now, const EditStamp& opened)
{
    const QVariantList before = ChangeLog::storedBefore(db, QStringLiteral("tCycle"),
                                                        QStringLiteral("iCycleKey"), kHeaderColumns,
                                                        cycleKey);
    const StampedSave saved = updateUnchanged(
        db, kStamp,
        QStringLiteral("sCycleName = ?, mCycleDesc = ?, iCycleVerKey = ?, "
                       "iCycleStatusKey = ?, iCycleDependencyKey = ?, "
                       "iCycleStartStateKey = ?, bCycleIsAutomated = ?, "
                       "iCycleRecordKey = ?, sCycleData = ?, "
                       "iCycleLastModifierKey = ?, dCycleLastModifiedDate = ?"),
        headerValues(cycle, versionKey) + QVariantList{userKey, now}, cycleKey, opened);
    if (saved.outcome == StampedSave::Outcome::Saved)
        logHeader(db, cycleKey, cycle, versionKey, userKey, now, QStringLiteral("Changed"), before);
    else
        ChangeLog::noteAttempt(db, headerChange(cycleKey, cycle, versionKey, QString(), {}));
    return saved;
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

QString goneProcessName(int processKey)
{
    return QStringLiteral("(process %1 no longer exists)").arg(processKey);
}

NamedKeys sequence(Db& db, int cycleKey)
{
    // One query for the whole list; a position whose process is gone stays in the result
    // (LEFT JOIN), named by its key, and the check reports it. Read straight from the engine, as
    // every edit of a long sequence may read it again.
    NamedKeys out;
    bool empty = false;
    TextRows::select(db,
                     QStringLiteral("SELECT cp.iCycleProcessKey, cp.iProcessKey, p.iProcessKey, "
                                    "p.sProcessName FROM tCycleProcess cp LEFT JOIN tProcess p "
                                    "ON p.iProcessKey = cp.iProcessKey WHERE cp.iCycleKey = ? "
                                    "ORDER BY %1")
                         .arg(Sequence::orderBy(kPositions)),
                     {cycleKey}, [&](const TextRow& r) {
                         const int process = r.isNull(1) ? 0 : r.requireInt(1);
                         if (empty || (out.isEmpty() && process == 0)) {
                             empty = true;
                             return;
                         }
                         out.push_back({r.requireInt(0), r.isNull(2) ? goneProcessName(process)
                                                                     : r.requireString(3)});
                     });
    return empty ? NamedKeys() : out;
}

QVector<int> sequenceKeys(Db& db, int cycleKey)
{
    QVector<int> out;
    bool empty = false;
    TextRows::select(db,
                     QStringLiteral("SELECT iCycleProcessKey, iProcessKey FROM tCycleProcess "
                                    "WHERE iCycleKey = ? ORDER BY %1")
                         .arg(Sequence::orderBy(kPositions)),
                     {cycleKey}, [&](const TextRow& r) {
                         if (out.isEmpty() && (r.isNull(1) || r.requireInt(1) == 0))
                             empty = true;
                         out.push_back(r.requireInt(0));
                     });
    return empty ? QVector<int>() : out;
}

std::optional<NamedKeys> sequenceIfOther(Db& db, int cycleKey, const QVector<int>& shown)
{
    if (sequenceKeys(db, cycleKey) == shown)
        return std::nullopt;
    return Sequence::ifOther(shown, sequence(db, cycleKey));
}

Position insertPosition(Db& db, int cycleKey, int processKey, int listPosition)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    // A list shown before another user's removal may ask for a place past the end: the
    // position then goes last, leaving no gap.
    const int number = listPosition + 1;
    ChangeLog::notePositions(db, ChangeLog::Kind::Cycle, cycleKey,
                             QStringLiteral("Inserted 1 process at position %1").arg(number),
                             QStringLiteral("iProcessKey"), {}, {processKey});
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
    ChangeLog::notePositions(db, ChangeLog::Kind::Cycle, cycleKey,
                             QStringLiteral("Removed 1 position"),
                             QStringLiteral("iCycleProcessKey"), {positionKey}, {});
    db.execOneRow(QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleProcessKey = ?"),
                  {positionKey});
    Sequence::renumber(db, kPositions, cycleKey);
}

namespace {

// Rows per INSERT of new positions: few round trips, their values bound through Db (Qt's SQLite
// driver asks for the name of every bound value, and SQLite finds each by walking the list of
// them: thousands in one statement would cost more than the insert).
constexpr int kRowsPerInsert = 250;
// Rows per INSERT of positions brought back: five values each, bound by position straight to
// the engine, well inside every engine's limit of values a statement (SQLite 32,766).
constexpr int kRowsPerRestore = 500;

// Inserts positions for the processes given at the numbers given (distinct), each with its
// process's binding. Returns them in the order given. A process that is gone is an error.
QVector<Position> insertRows(Db& db, int cycleKey, const QVector<int>& processKeys,
                             const QVector<int>& numbers)
{
    QVector<Position> out(processKeys.size());
    for (qsizetype from = 0; from < processKeys.size(); from += kRowsPerInsert) {
        const qsizetype to = qMin<qsizetype>(from + kRowsPerInsert, processKeys.size());
        QString values;
        QVariantList bound;
        QHash<int, qsizetype> indexOfNumber;
        for (qsizetype i = from; i < to; ++i) {
            values += QLatin1String(i == from ? "" : ", ") +
                      QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER))");
            bound << processKeys[i] << numbers[i];
            indexOfNumber.insert(numbers[i], i);
        }
        QSqlQuery q =
            db.exec(QStringLiteral(
                        "WITH v(pk, num) AS (VALUES %1) "
                        "INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, "
                        "iCycleProcessRecordKey, sCycleProcessData) "
                        "SELECT CAST(? AS INTEGER), p.iProcessKey, v.num, p.iProcessRecordKey, "
                        "p.sProcessData FROM v, tProcess p WHERE p.iProcessKey = v.pk "
                        "RETURNING iCycleProcessKey, iProcessSequenceNum, "
                        "iCycleProcessRecordKey, sCycleProcessData")
                        .arg(values),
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

// Positions brought back with the processes, numbers (distinct) and bindings given: multi-row
// INSERTs of kRowsPerRestore rows, prepared once and run again for each block (the last block
// has one of its own size), every value bound by position straight to the engine. Returns their
// keys in the order given. Each comes back as it was, its process gone or not.
QVector<int> restoreRows(Db& db, int cycleKey, const QVector<int>& processKeys,
                         const QVector<int>& numbers, const QVector<Binding>& bindings)
{
    QVector<int> out(processKeys.size());
    QHash<int, qsizetype> indexOfNumber;
    indexOfNumber.reserve(processKeys.size());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        indexOfNumber.insert(numbers[i], i);
    const auto statement = [&db](qsizetype rows) {
        QString values;
        for (qsizetype i = 0; i < rows; ++i)
            values += QLatin1String(i == 0 ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)");
        return std::make_unique<TextStatement>(
            db,
            QStringLiteral("INSERT INTO tCycleProcess (iCycleKey, iProcessKey, "
                           "iProcessSequenceNum, iCycleProcessRecordKey, sCycleProcessData) "
                           "VALUES %1 RETURNING iCycleProcessKey, iProcessSequenceNum")
                .arg(values),
            TextStatement::Runs::Many);
    };
    std::unique_ptr<TextStatement> block;
    qsizetype returned = 0;
    for (qsizetype from = 0; from < processKeys.size(); from += kRowsPerRestore) {
        const qsizetype to = qMin<qsizetype>(from + kRowsPerRestore, processKeys.size());
        std::unique_ptr<TextStatement> last;
        if (to - from < kRowsPerRestore)
            last = statement(to - from);
        else if (!block)
            block = statement(kRowsPerRestore);
        TextStatement& insert = last ? *last : *block;
        QList<QByteArray> texts;
        texts.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            const int at = int(i - from) * 5;
            insert.bindInt(at, cycleKey);
            insert.bindInt(at + 1, processKeys[i]);
            insert.bindInt(at + 2, numbers[i]);
            insert.bindInt(at + 3, bindings[i].recordKey);
            texts << bindings[i].recordSet.toUtf8();
            insert.bindText(at + 4, texts.last());
        }
        insert.run([&](const TextRow& row) {
            const qsizetype i = indexOfNumber.value(row.requireInt(1), -1);
            if (i < 0)
                return;
            out[i] = row.requireInt(0);
            ++returned;
        });
    }
    if (returned != processKeys.size())
        throw DbError(QStringLiteral("The database did not return the keys of the new rows."));
    return out;
}

} // namespace

QVector<Position> insertPositions(Db& db, int cycleKey, const QVector<int>& processKeys,
                                  int listPosition, QVector<int>* before)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    if (processKeys.isEmpty())
        return {};
    const QVector<int> numbers =
        Sequence::makeRoom(db, kPositions, cycleKey, listPosition, int(processKeys.size()), before);
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Cycle, cycleKey,
        QStringLiteral("Inserted %1 at position %2")
            .arg(ChangeLog::counted(processKeys.size(), "process", "processes"))
            .arg(numbers.value(0)),
        QStringLiteral("iProcessKey"), {}, processKeys);
    return insertRows(db, cycleKey, processKeys, numbers);
}

QVector<RemovedPosition> removePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                                         QVector<int>* before)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    const QVector<int> keys = Sequence::distinct(positionKeys);
    if (keys.isEmpty())
        return {};
    // Where each row stands, for its undo to put it back there. Read straight from the engine:
    // a long sequence would otherwise cost a QVariant a value.
    QHash<int, int> rowOf;
    int row = 0;
    // Numbered 1..n in list order, the rows after those removed only move down.
    bool dense = true;
    TextRows::select(db,
                     QStringLiteral("SELECT iCycleProcessKey, iProcessSequenceNum FROM "
                                    "tCycleProcess WHERE iCycleKey = ? ORDER BY %1")
                         .arg(Sequence::orderBy(kPositions)),
                     {cycleKey}, [&](const TextRow& r) {
                         dense = dense && !r.isNull(1) && r.requireInt(1) == row + 1;
                         rowOf.insert(r.requireInt(0), row++);
                         if (before)
                             before->push_back(r.requireInt(0));
                     });
    bool all = keys.size() == rowOf.size();
    for (qsizetype i = 0; all && i < keys.size(); ++i)
        all = rowOf.contains(keys[i]);
    // One statement deletes them and gives back what they held; taking them all needs no list.
    QVariantList bound{cycleKey};
    const QString which = all ? QString()
                              : QStringLiteral(" AND iCycleProcessKey IN (%1)")
                                    .arg(Sequence::IntArgs(bound, keys.size()).list(keys));
    QVector<RemovedPosition> removed;
    removed.reserve(keys.size());
    TextRows::select(db,
                     QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleKey = ?%1 RETURNING "
                                    "iCycleProcessKey, iProcessKey, iCycleProcessRecordKey, "
                                    "sCycleProcessData")
                         .arg(which),
                     bound, [&](const TextRow& r) {
                         const int key = r.requireInt(0);
                         removed.push_back({key,
                                            rowOf.value(key, -1),
                                            r.isNull(1) ? 0 : r.requireInt(1),
                                            {r.isNull(2) ? 0 : r.requireInt(2), r.string(3)}});
                     });
    if (removed.size() != keys.size())
        throw DbError(
            QStringLiteral("The record no longer exists: another user may have deleted it."));
    std::sort(removed.begin(), removed.end(),
              [](const RemovedPosition& a, const RemovedPosition& b) { return a.row < b.row; });
    const int first = removed.first().row, last = removed.last().row;
    if (dense && last - first + 1 == removed.size())
        Sequence::shiftFrom(db, kPositions, cycleKey, last + 2, -int(removed.size()));
    else
        Sequence::renumber(db, kPositions, cycleKey);
    ChangeLog::notePositions(db, ChangeLog::Kind::Cycle, cycleKey,
                             QStringLiteral("Removed %1 from position %2")
                                 .arg(ChangeLog::counted(removed.size(), "process", "processes"))
                                 .arg(first + 1),
                             QStringLiteral("iProcessKey"), processesOf(removed), {});
    return removed;
}

QVector<int> restorePositions(Db& db, int cycleKey, const QVector<RemovedPosition>& positions)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    if (positions.isEmpty())
        return {};
    QVector<int> processKeys, rows;
    QVector<Binding> bindings;
    for (const RemovedPosition& p : positions) {
        processKeys << p.processKey;
        bindings << p.binding;
        rows << p.row;
    }
    // The others make room first, so the rows go in at their own numbers, all in one statement.
    const QVector<int> numbers = Sequence::makeRoomAt(db, kPositions, cycleKey, rows);
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Cycle, cycleKey,
        QStringLiteral("Undid the removal of %1")
            .arg(ChangeLog::counted(processKeys.size(), "process", "processes")),
        QStringLiteral("iProcessKey"), {}, processKeys);
    return restoreRows(db, cycleKey, processKeys, numbers, bindings);
}

Sequence::Moved movePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                              Sequence::Move move)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    const Sequence::Moved moved = Sequence::move(db, kPositions, cycleKey, positionKeys, move);
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Cycle, cycleKey,
        ChangeLog::movedAction(db, moved.keys,
                               QStringLiteral("SELECT p.sProcessName FROM tCycleProcess cp JOIN "
                                              "tProcess p ON p.iProcessKey = cp.iProcessKey "
                                              "WHERE cp.iCycleProcessKey = ?")),
        QStringLiteral("iProcessSequenceNum"), ChangeLog::positionsOf(moved.fromRows),
        ChangeLog::positionsOf(moved.toRows));
    return moved;
}

void placePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                    const QVector<int>& rows)
{
    Sequence::lockOwner(db, kPositions, cycleKey);
    Sequence::place(db, kPositions, cycleKey, positionKeys, rows);
    ChangeLog::notePositions(
        db, ChangeLog::Kind::Cycle, cycleKey,
        QStringLiteral("Undid the move of %1")
            .arg(ChangeLog::counted(positionKeys.size(), "position", "positions")),
        QStringLiteral("iProcessSequenceNum"), {}, ChangeLog::positionsOf(rows));
}

namespace {

class Positions final : public PositionStore {
public:
    NamedKeys sequence(Db& db, int ownerKey) const override
    {
        return CycleStore::sequence(db, ownerKey);
    }
    void removePositions(Db& db, int ownerKey, const QVector<int>& positionKeys) const override
    {
        CycleStore::removePositions(db, ownerKey, positionKeys);
    }
    Sequence::Moved movePositions(Db& db, int ownerKey, const QVector<int>& positionKeys,
                                  Sequence::Move move) const override
    {
        return CycleStore::movePositions(db, ownerKey, positionKeys, move);
    }
    void placePositions(Db& db, int ownerKey, const QVector<int>& positionKeys,
                        const QVector<int>& rows) const override
    {
        CycleStore::placePositions(db, ownerKey, positionKeys, rows);
    }
};

} // namespace

const PositionStore& positionStore()
{
    static const Positions store;
    return store;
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
    ChangeLog::notePositions(db, ChangeLog::Kind::Cycle, 0,
                             QStringLiteral("Changed the binding of a position"),
                             QStringLiteral("iCycleProcessRecordKey"), {}, {binding.recordKey});
}

BindingSave setPositionBindingOver(Db& db, int positionKey, const Binding& binding,
                                   const Binding& loaded)
{
    // As read: NULLs count as none, as the Data frame shows them.
    if (db.execAffected(QStringLiteral("UPDATE tCycleProcess SET iCycleProcessRecordKey = ?, "
                                       "sCycleProcessData = ? WHERE iCycleProcessKey = ? AND "
                                       "COALESCE(iCycleProcessRecordKey, 0) = ? AND "
                                       "COALESCE(sCycleProcessData, '') = ?"),
                        {binding.recordKey, text(binding.recordSet), positionKey, loaded.recordKey,
                         text(loaded.recordSet)}) > 0) {
        ChangeLog::Change c{ChangeLog::Kind::Cycle,
                            0,
                            QString(),
                            0,
                            QStringLiteral("Changed the binding of a position"),
                            {}};
        ChangeLog::addField(c, QStringLiteral("iCycleProcessRecordKey"), loaded.recordKey,
                            binding.recordKey);
        ChangeLog::addField(c, QStringLiteral("sCycleProcessData"), text(loaded.recordSet),
                            text(binding.recordSet));
        ChangeLog::note(db, c);
        return BindingSave::Saved;
    }
    return positionBinding(db, positionKey) ? BindingSave::Changed : BindingSave::Deleted;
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
        requireNameFree(db, cycle.name, versionKey);
        const int copy = insertRow(db, cycle, versionKey, userKey, now);
        logHeader(db, copy, cycle, versionKey, userKey, now, copyAction(db, sourceKey), {});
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
    ChangeLog::recordAsSignedIn(
        db, {ChangeLog::Kind::Cycle, cycleKey, QString(), 0, QStringLiteral("Deleted"), {}});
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
    // The status before, for the edit's entry in the history.
    const QVariant before =
        ChangeLog::recordedFor(db, ChangeLog::Kind::Cycle, cycleKey)
            ? db.scalar(QStringLiteral("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?"),
                        {cycleKey})
            : QVariant();
    Savepoint sp(db, QStringLiteral("cycle_status"));
    setStatus(db, cycleKey, ReferenceStore::kDevelopmentStatusKey);
    sp.release();
    ChangeLog::Change status;
    ChangeLog::addField(status, QStringLiteral("iCycleStatusKey"), before,
                        ReferenceStore::kDevelopmentStatusKey);
    if (!status.fields.isEmpty())
        ChangeLog::addToRecorded(db, ChangeLog::Kind::Cycle, cycleKey, status.fields.first());
}

StampedEdit stampEdit(Db& db, int cycleKey, int userKey, const QDateTime& now,
                      const EditStamp& opened)
{
    const StampedEdit stamped =
        ::stampEdit(db, kStamp, cycleKey, userKey, now, opened, "iCycleStatusKey");
    ChangeLog::recordNoted(db, ChangeLog::Kind::Cycle, cycleKey, userKey, now);
    return stamped;
}

bool restoreStatus(Db& db, int cycleKey, int before, int after)
{
    if (before == after)
        return false;
    Savepoint sp(db, QStringLiteral("cycle_status"));
    const bool restored =
        db.execAffected(QStringLiteral("UPDATE tCycle SET iCycleStatusKey = ? WHERE iCycleKey = ? "
                                       "AND iCycleStatusKey = ?"),
                        {before, cycleKey, after}) > 0;
    sp.release();
    if (restored)
        ChangeLog::addToRecorded(
            db, ChangeLog::Kind::Cycle, cycleKey,
            {QStringLiteral("iCycleStatusKey"), after, before, QString(), QString()});
    return restored;
}

} // namespace CycleStore
