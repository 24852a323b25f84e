#include "trace/TraceStore.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QLocale>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

using namespace Values;

namespace TraceStore {

namespace {

// A cycle position counts only while its cycle exists, a schedule position only while its
// schedule is one of the environment's and its cycle exists.
// Counted for the whole version at once: a query per requirement costs PostgreSQL five times as
// much (and its JIT compiler, which such a plan's cost wakes, a quarter of a second more).
const char* const kRequirements =
    "WITH vp AS (SELECT iProcessKey, iProcessRequirementKey AS rk FROM tProcess "
    "WHERE iProcessVerKey = ? AND iProcessRequirementKey <> 0), "
    "pos AS (SELECT DISTINCT vp.rk, cp.iCycleKey FROM vp "
    "JOIN tCycleProcess cp ON cp.iProcessKey = vp.iProcessKey "
    "JOIN tCycle c ON c.iCycleKey = cp.iCycleKey), "
    "sch AS (SELECT DISTINCT pos.rk, sc.iScheduleKey FROM pos "
    "JOIN tScheduleCycles sc ON sc.iCycleKey = pos.iCycleKey "
    "JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey WHERE s.iScheduleEnvironKey = ?) "
    "SELECT r.iRequirementKey, r.sRequirementName, pc.n, cc.n, sn.n FROM tRequirement r "
    "LEFT JOIN (SELECT rk, COUNT(*) AS n FROM vp GROUP BY rk) pc ON pc.rk = r.iRequirementKey "
    "LEFT JOIN (SELECT rk, COUNT(*) AS n FROM pos GROUP BY rk) cc ON cc.rk = r.iRequirementKey "
    "LEFT JOIN (SELECT rk, COUNT(*) AS n FROM sch GROUP BY rk) sn ON sn.rk = r.iRequirementKey "
    "WHERE r.iRequirementAppVerKey = ? ORDER BY r.sRequirementName, r.iRequirementKey";

const char* const kProcesses =
    "SELECT p.iProcessKey, p.sProcessName, p.iProcessStatusKey, st.iStatusKey, st.sStatusName, "
    "p.iProcessOwnerKey, u.iUserKey, u.sUserFirst, u.sUserLast, "
    "(SELECT COUNT(DISTINCT cp.iCycleKey) FROM tCycleProcess cp "
    "JOIN tCycle c ON c.iCycleKey = cp.iCycleKey WHERE cp.iProcessKey = p.iProcessKey) "
    "FROM tProcess p "
    "LEFT JOIN tStatus st ON st.iStatusKey = p.iProcessStatusKey "
    "LEFT JOIN tUser u ON u.iUserKey = p.iProcessOwnerKey "
    "WHERE p.iProcessVerKey = ? AND p.iProcessRequirementKey = ? "
    "ORDER BY p.sProcessName, p.iProcessKey";

const char* const kCycles =
    "SELECT c.iCycleKey, c.sCycleName, c.iCycleVerKey, a.sAppName, v.sVersionID, "
    "cp.iProcessSequenceNum, "
    "(SELECT COUNT(DISTINCT sc.iScheduleKey) FROM tScheduleCycles sc "
    "JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey "
    "WHERE sc.iCycleKey = c.iCycleKey AND s.iScheduleEnvironKey = ?) "
    "FROM tCycleProcess cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey "
    "LEFT JOIN tVersion v ON v.iVersionKey = c.iCycleVerKey "
    "LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
    "WHERE cp.iProcessKey = ? ORDER BY c.sCycleName, c.iCycleKey, cp.iProcessSequenceNum";

const char* const kSchedules =
    "SELECT s.iScheduleKey, s.sScheduleName, sc.iCycleVerKey, a.sAppName, v.sVersionID, "
    "sc.iCycleSequenceNum "
    "FROM tScheduleCycles sc JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey "
    "LEFT JOIN tVersion v ON v.iVersionKey = sc.iCycleVerKey "
    "LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
    "WHERE sc.iCycleKey = ? AND s.iScheduleEnvironKey = ? "
    "ORDER BY s.sScheduleName, s.iScheduleKey, sc.iCycleSequenceNum";

// Each kind in name order; the kind numbers are those of Gap::Kind. State processes set up what
// others test and are tested by none: they are no gap.
const char* const kGaps =
    "SELECT 0, p.iProcessKey, p.sProcessName, p.iProcessRequirementKey, r.iRequirementKey "
    "FROM tProcess p LEFT JOIN tRequirement r ON r.iRequirementKey = p.iProcessRequirementKey "
    "AND r.iRequirementAppVerKey = p.iProcessVerKey "
    "WHERE p.iProcessVerKey = ? AND r.iRequirementKey IS NULL "
    "AND COALESCE(p.iProcessType, 0) <> 1 "
    "UNION ALL "
    "SELECT 2, p.iProcessKey, p.sProcessName, 0, 0 FROM tProcess p WHERE p.iProcessVerKey = ? "
    "AND COALESCE(p.iProcessType, 0) <> 1 "
    "AND NOT EXISTS (SELECT 1 FROM tCycleProcess cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey "
    "WHERE cp.iProcessKey = p.iProcessKey) "
    "UNION ALL "
    "SELECT 3, c.iCycleKey, c.sCycleName, 0, 0 FROM tCycle c WHERE c.iCycleVerKey = ? "
    "AND NOT EXISTS (SELECT 1 FROM tScheduleCycles sc "
    "JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey "
    "WHERE sc.iCycleKey = c.iCycleKey AND s.iScheduleEnvironKey = ?) "
    "UNION ALL "
    "SELECT DISTINCT 4, s.iScheduleKey, s.sScheduleName, sc.iCycleKey, 0 FROM tSchedule s "
    "JOIN tScheduleCycles sc ON sc.iScheduleKey = s.iScheduleKey "
    "LEFT JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
    "WHERE s.iScheduleEnvironKey = ? AND c.iCycleKey IS NULL "
    "ORDER BY 1, 3, 2, 4";

// Parenthesised inner joins: a position whose cycle (or schedule) is gone ends the path there
// rather than giving a row with half a cycle. The unary plus keeps SQLite's planner on the
// requirement's index: the version's would read every process of the version for each
// requirement.
const char* const kPaths =
    "SELECT r.iRequirementKey, r.sRequirementName, p.iProcessKey, p.sProcessName, "
    "c.iCycleKey, c.sCycleName, cp.iProcessSequenceNum, s.iScheduleKey, s.sScheduleName, "
    "sc.iCycleSequenceNum, p.iProcessStatusKey, st.iStatusKey, st.sStatusName, "
    "p.iProcessOwnerKey, u.iUserKey, u.sUserFirst, u.sUserLast "
    "FROM tRequirement r "
    "LEFT JOIN tProcess p ON p.iProcessRequirementKey = r.iRequirementKey "
    "AND +p.iProcessVerKey = r.iRequirementAppVerKey "
    "LEFT JOIN tStatus st ON st.iStatusKey = p.iProcessStatusKey "
    "LEFT JOIN tUser u ON u.iUserKey = p.iProcessOwnerKey "
    "LEFT JOIN (tCycleProcess cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey) "
    "ON cp.iProcessKey = p.iProcessKey "
    "LEFT JOIN (tScheduleCycles sc JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey "
    "AND s.iScheduleEnvironKey = ?) ON sc.iCycleKey = c.iCycleKey "
    "WHERE r.iRequirementAppVerKey = ? "
    "ORDER BY r.sRequirementName, r.iRequirementKey, p.sProcessName, p.iProcessKey, "
    "c.sCycleName, c.iCycleKey, cp.iProcessSequenceNum, s.sScheduleName, s.iScheduleKey, "
    "sc.iCycleSequenceNum";

// A reference as the reports show it: "None" for 0 or NULL, the key when its row is gone.
QString referenced(const QVariant& key, const QVariant& found, const QString& name)
{
    if (intOr(key) == 0)
        return QStringLiteral("None");
    if (isNull(found))
        return QStringLiteral("(not found: key %1)").arg(intOr(key));
    return name;
}

QString userName(const QVariant& first, const QVariant& last)
{
    return (textOr(first) + QLatin1Char(' ') + textOr(last)).trimmed();
}

QString versionOf(const QVariant& app, const QVariant& version)
{
    if (isNull(app) && isNull(version))
        return QString();
    return textOr(app) + QStringLiteral(" - ") + textOr(version);
}

QString percent(int part, int whole)
{
    return QStringLiteral("%1%").arg(whole > 0 ? qRound(100.0 * part / whole) : 0);
}

} // namespace

QVector<Requirement> requirements(Db& db, int versionKey, int environmentKey)
{
    QSqlQuery q = db.exec(QLatin1String(kRequirements), {versionKey, environmentKey, versionKey});
    QVector<Requirement> out;
    while (q.next())
        out.push_back({requireInt(q.value(0)), textOr(q.value(1)), intOr(q.value(2)),
                       intOr(q.value(3)), intOr(q.value(4))});
    return out;
}

QVector<Process> processesOf(Db& db, int versionKey, int requirementKey)
{
    QSqlQuery q = db.exec(QLatin1String(kProcesses), {versionKey, requirementKey});
    QVector<Process> out;
    while (q.next()) {
        out.push_back({requireInt(q.value(0)), textOr(q.value(1)),
                       referenced(q.value(2), q.value(3), textOr(q.value(4))),
                       referenced(q.value(5), q.value(6), userName(q.value(7), q.value(8))),
                       intOr(q.value(9))});
    }
    return out;
}

QVector<Cycle> cyclesOf(Db& db, int environmentKey, int processKey)
{
    QSqlQuery q = db.exec(QLatin1String(kCycles), {environmentKey, processKey});
    QVector<Cycle> out;
    while (q.next()) {
        const int key = requireInt(q.value(0));
        if (out.isEmpty() || out.back().key != key)
            out.push_back({key, textOr(q.value(1)), intOr(q.value(2)),
                           versionOf(q.value(3), q.value(4)), {}, intOr(q.value(6))});
        out.back().positions.push_back(intOr(q.value(5)));
    }
    return out;
}

QVector<Schedule> schedulesOf(Db& db, int environmentKey, int cycleKey)
{
    QSqlQuery q = db.exec(QLatin1String(kSchedules), {cycleKey, environmentKey});
    QVector<Schedule> out;
    while (q.next()) {
        const int key = requireInt(q.value(0));
        if (out.isEmpty() || out.back().key != key)
            out.push_back(
                {key, textOr(q.value(1)), intOr(q.value(2)), versionOf(q.value(3), q.value(4)), {}});
        out.back().positions.push_back(intOr(q.value(5)));
    }
    return out;
}

bool passes(const Requirement& r, int filters)
{
    if (filters == 0)
        return true;
    return ((filters & Uncovered) && !r.covered()) ||
           ((filters & Unrun) && r.covered() && !r.run()) ||
           ((filters & Unscheduled) && r.run() && !r.scheduled());
}

QString filtersText(int filters)
{
    QStringList parts;
    if (filters & Uncovered)
        parts << QStringLiteral("that no process names");
    if (filters & Unrun)
        parts << QStringLiteral("whose processes are in no cycle");
    if (filters & Unscheduled)
        parts << QStringLiteral("whose cycles are in no schedule");
    if (parts.isEmpty())
        return QString();
    const QString last = parts.takeLast();
    return QStringLiteral("Only the requirements ") +
           (parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last) +
           QLatin1Char('.');
}

Summary summarize(const QVector<Requirement>& requirements)
{
    Summary s;
    for (const Requirement& r : requirements) {
        ++s.requirements;
        s.covered += r.covered();
        s.run += r.run();
        s.scheduled += r.scheduled();
    }
    return s;
}

QString summaryText(const Summary& s)
{
    const QLocale locale;
    if (s.requirements == 0)
        return QStringLiteral("No requirements in this version");
    const auto part = [&](int n, const char* what) {
        return QStringLiteral("%1 %2 (%3)")
            .arg(locale.toString(n), QLatin1String(what), percent(n, s.requirements));
    };
    return QStringLiteral("%1 %2: %3, %4, %5")
        .arg(locale.toString(s.requirements),
             s.requirements == 1 ? QStringLiteral("requirement") : QStringLiteral("requirements"),
             part(s.covered, "covered"), part(s.run, "run in a cycle"),
             part(s.scheduled, "scheduled"));
}

QString Gap::text() const
{
    switch (kind) {
    case Kind::NoRequirement:
        return QStringLiteral("Process %1 names no requirement").arg(name);
    case Kind::RequirementGone:
        return QStringLiteral("Process %1 names requirement %2, which is not in this version")
            .arg(name)
            .arg(otherKey);
    case Kind::ProcessInNoCycle:
        return QStringLiteral("Process %1 is in no cycle").arg(name);
    case Kind::CycleInNoSchedule:
        return QStringLiteral("Cycle %1 is in no schedule").arg(name);
    case Kind::ScheduleCycleGone:
        return QStringLiteral("Schedule %1 holds cycle %2, which no longer exists")
            .arg(name)
            .arg(otherKey);
    }
    return name;
}

QVector<Gap> gaps(Db& db, int versionKey, int environmentKey)
{
    QSqlQuery q = db.exec(QLatin1String(kGaps),
                          {versionKey, versionKey, versionKey, environmentKey, environmentKey});
    QVector<Gap> out;
    while (q.next()) {
        Gap g;
        g.kind = Gap::Kind(intOr(q.value(0)));
        g.key = requireInt(q.value(1));
        g.name = textOr(q.value(2));
        g.otherKey = intOr(q.value(3));
        if (g.kind == Gap::Kind::NoRequirement && g.otherKey != 0)
            g.kind = Gap::Kind::RequirementGone;
        out.push_back(g);
    }
    return out;
}

QVector<Path> paths(Db& db, int versionKey, int environmentKey)
{
    QSqlQuery q = db.exec(QLatin1String(kPaths), {environmentKey, versionKey});
    QVector<Path> out;
    while (q.next()) {
        Path p{requireInt(q.value(0)), textOr(q.value(1)), intOr(q.value(2)), textOr(q.value(3))};
        if (p.processKey != 0) {
            p.status = referenced(q.value(10), q.value(11), textOr(q.value(12)));
            p.owner = referenced(q.value(13), q.value(14), userName(q.value(15), q.value(16)));
        }
        p.cycleKey = intOr(q.value(4));
        p.cycle = textOr(q.value(5));
        p.position = intOr(q.value(6));
        p.scheduleKey = intOr(q.value(7));
        p.schedule = textOr(q.value(8));
        p.schedulePosition = intOr(q.value(9));
        out.push_back(std::move(p));
    }
    return out;
}

QVector<Requirement> requirementsOf(const QVector<Path>& paths)
{
    QVector<Requirement> out;
    for (const Path& p : paths) {
        if (out.isEmpty() || out.back().key != p.requirementKey)
            out.push_back({p.requirementKey, p.requirement});
        Requirement& r = out.back();
        r.processes = std::max(r.processes, p.processKey != 0 ? 1 : 0);
        r.cycles = std::max(r.cycles, p.cycleKey != 0 ? 1 : 0);
        r.schedules = std::max(r.schedules, p.scheduleKey != 0 ? 1 : 0);
    }
    return out;
}

QVector<Path> passing(const QVector<Path>& paths, int filters)
{
    if (filters == 0)
        return paths;
    const QVector<Requirement> requirements = requirementsOf(paths);
    QVector<Path> out;
    qsizetype at = 0;
    for (const Requirement& r : requirements) {
        const bool keep = passes(r, filters);
        for (; at < paths.size() && paths[at].requirementKey == r.key; ++at) {
            if (keep)
                out.push_back(paths[at]);
        }
    }
    return out;
}

} // namespace TraceStore
