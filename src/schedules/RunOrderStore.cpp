#include "schedules/RunOrderStore.h"

#include "data/Db.h"
#include "data/Values.h"

namespace RunOrderStore {

namespace {

using Values::flag;
using Values::intOr;
using Values::isNull;
using Values::textOr;

std::optional<QString> optionalText(const QVariant& v)
{
    return isNull(v) ? std::nullopt : std::optional(v.toString());
}

// Columns: record key, the tRecord row's key (NULL when gone), its name, the record set.
Binding binding(const QSqlQuery& q, int first)
{
    Binding b;
    b.recordKey = intOr(q.value(first));
    if (b.recordKey != 0 && !isNull(q.value(first + 1)))
        b.recordLayout = textOr(q.value(first + 2));
    b.recordSet = textOr(q.value(first + 3));
    return b;
}

const QString PositionColumns = QStringLiteral(
    "cp.iCycleKey, cp.iProcessSequenceNum, cp.iCycleProcessKey, cp.iProcessKey, p.iProcessKey, "
    "p.sProcessName, p.iProcessVerKey, p.bProcessIsAutomated, p.iProcessType, "
    "cp.iCycleProcessRecordKey, r.iRecordKey, r.sRecordName, cp.sCycleProcessData "
    "FROM tCycleProcess cp LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
    "LEFT JOIN tRecord r ON r.iRecordKey = cp.iCycleProcessRecordKey ");

ProcessPosition processPosition(const QSqlQuery& q)
{
    ProcessPosition p;
    p.sequence = intOr(q.value(1));
    p.positionKey = intOr(q.value(2));
    p.processKey = intOr(q.value(3));
    if (!isNull(q.value(4))) {
        p.processName = textOr(q.value(5));
        p.processVersionKey = intOr(q.value(6));
        p.automated = flag(q.value(7));
        p.stateProcess = intOr(q.value(8)) == 1;
    }
    p.binding = binding(q, 9);
    return p;
}

} // namespace

std::optional<Cycle> cycle(Db& db, int cycleKey)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT c.iCycleKey, c.sCycleName, c.mCycleDesc, c.iCycleVerKey, "
                       "s.sStatusName, c.bCycleIsAutomated, c.iCycleRecordKey, r.iRecordKey, "
                       "r.sRecordName, c.sCycleData FROM tCycle c "
                       "LEFT JOIN tStatus s ON s.iStatusKey = c.iCycleStatusKey "
                       "LEFT JOIN tRecord r ON r.iRecordKey = c.iCycleRecordKey "
                       "WHERE c.iCycleKey = ?"),
        {cycleKey});
    if (!q.next())
        return std::nullopt;
    Cycle c;
    c.key = intOr(q.value(0));
    c.name = textOr(q.value(1));
    c.description = textOr(q.value(2));
    c.versionKey = intOr(q.value(3));
    c.status = optionalText(q.value(4));
    c.automated = flag(q.value(5));
    c.binding = binding(q, 6);
    return c;
}

std::optional<Schedule> schedule(Db& db, int scheduleKey)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT sc.iScheduleKey, sc.sScheduleName, sc.sScheduleDesc, "
                               "sc.iScheduleEnvironKey, s.sStatusName FROM tSchedule sc "
                               "LEFT JOIN tStatus s ON s.iStatusKey = sc.iScheduleStatus "
                               "WHERE sc.iScheduleKey = ?"),
                {scheduleKey});
    if (!q.next())
        return std::nullopt;
    Schedule s;
    s.key = intOr(q.value(0));
    s.name = textOr(q.value(1));
    s.description = textOr(q.value(2));
    s.environmentKey = intOr(q.value(3));
    s.status = optionalText(q.value(4));
    return s;
}

QVector<ProcessPosition> processes(Db& db, int cycleKey)
{
    QVector<ProcessPosition> out;
    processes(db, cycleKey, [&out](const ProcessPosition& p) { out.push_back(p); });
    return out;
}

void processes(Db& db, int cycleKey, const std::function<void(const ProcessPosition&)>& position)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT ") + PositionColumns +
                    QStringLiteral("WHERE cp.iCycleKey = ? "
                                   "ORDER BY cp.iProcessSequenceNum, cp.iCycleProcessKey"),
                {cycleKey});
    while (q.next())
        position(processPosition(q));
}

QVector<CyclePosition> cycles(Db& db, int scheduleKey)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT sc.iCycleSequenceNum, sc.iScheduleCycleKey, sc.iCycleKey, "
                       "c.iCycleKey, c.sCycleName, sc.iCycleVerKey, v.iVersionKey, v.sVersionID, "
                       "a.iAppKey, a.sAppName FROM tScheduleCycles sc "
                       "LEFT JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
                       "LEFT JOIN tVersion v ON v.iVersionKey = sc.iCycleVerKey "
                       "LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
                       "WHERE sc.iScheduleKey = ? "
                       "ORDER BY sc.iCycleSequenceNum, sc.iScheduleCycleKey"),
        {scheduleKey});
    QVector<CyclePosition> out;
    while (q.next()) {
        CyclePosition p;
        p.sequence = intOr(q.value(0));
        p.positionKey = intOr(q.value(1));
        p.cycleKey = intOr(q.value(2));
        if (!isNull(q.value(3)))
            p.cycleName = textOr(q.value(4));
        p.versionKey = intOr(q.value(5));
        if (!isNull(q.value(6)))
            p.version = textOr(q.value(7));
        if (!isNull(q.value(8)))
            p.application = textOr(q.value(9));
        out.push_back(std::move(p));
    }
    return out;
}

QHash<int, QVector<ProcessPosition>> processesOfCycles(Db& db, int scheduleKey)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT ") + PositionColumns +
            QStringLiteral("WHERE cp.iCycleKey IN (SELECT iCycleKey FROM tScheduleCycles "
                           "WHERE iScheduleKey = ?) "
                           "ORDER BY cp.iCycleKey, cp.iProcessSequenceNum, cp.iCycleProcessKey"),
        {scheduleKey});
    QHash<int, QVector<ProcessPosition>> out;
    while (q.next())
        out[intOr(q.value(0))].push_back(processPosition(q));
    return out;
}

} // namespace RunOrderStore
