#include "cycles/ChainCheck.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QSqlQuery>
#include <algorithm>
#include <functional>

using namespace Values;

namespace ChainCheck {

namespace {

// Owners per statement: well inside every engine's limit on bound values.
constexpr int kChunk = 500;

// The positions of the owners in list order, one shape for both checks: owner, shown
// position key, its 0-based row, its sequence number, the position inside the cycle (0 in a
// cycle's check), its number, the cycle's name (schedule only), the process, and the rank in
// the sequence end to end (rn, from 1).
QString cyclePositions(const QString& owners)
{
    return QStringLiteral(
               "pos AS (SELECT cp.iCycleKey AS owner, cp.iCycleProcessKey AS pk, "
               "ROW_NUMBER() OVER (PARTITION BY cp.iCycleKey ORDER BY cp.iProcessSequenceNum, "
               "cp.iCycleProcessKey) - 1 AS prow, cp.iProcessSequenceNum AS seq, 0 AS cpk, "
               "0 AS cseq, CAST(NULL AS VARCHAR(255)) AS cname, cp.iProcessKey AS proc, "
               "ROW_NUMBER() OVER (PARTITION BY cp.iCycleKey ORDER BY cp.iProcessSequenceNum, "
               "cp.iCycleProcessKey) AS rn FROM tCycleProcess cp WHERE cp.iCycleKey IN (%1))")
        .arg(owners);
}

// The schedules' positions in list order, as `spos`.
QString scheduleCycles(const QString& owners)
{
    return QStringLiteral(
               "spos AS (SELECT sc.iScheduleKey AS owner, sc.iScheduleCycleKey AS pk, "
               "ROW_NUMBER() OVER (PARTITION BY sc.iScheduleKey ORDER BY sc.iCycleSequenceNum, "
               "sc.iScheduleCycleKey) - 1 AS prow, sc.iCycleSequenceNum AS seq, "
               "sc.iCycleKey AS cyc FROM tScheduleCycles sc WHERE sc.iScheduleKey IN (%1))")
        .arg(owners);
}

QString schedulePositions(const QString& owners)
{
    // A schedule position whose cycle is gone runs nothing: its leftover positions do not count.
    return scheduleCycles(owners) +
           QStringLiteral(
               ", pos AS (SELECT s.owner, s.pk, s.prow, s.seq, cp.iCycleProcessKey AS cpk, "
               "cp.iProcessSequenceNum AS cseq, c.sCycleName AS cname, cp.iProcessKey AS proc, "
               "ROW_NUMBER() OVER (PARTITION BY s.owner ORDER BY s.prow, cp.iProcessSequenceNum, "
               "cp.iCycleProcessKey) AS rn FROM spos s JOIN tCycle c ON c.iCycleKey = s.cyc "
               "JOIN tCycleProcess cp ON cp.iCycleKey = s.cyc)");
}

QString inList(qsizetype n)
{
    return QStringLiteral("?, ").repeated(n - 1) + QStringLiteral("?");
}

// Every position whose process is gone or names a dependency or a starting state, with what
// the check needs to judge it: the dependency's row and its first rank in the same sequence,
// the starting state's row and type. The loop members are among these rows.
QString positionsStatement(const QString& positions)
{
    return QStringLiteral(
               "WITH %1, firsts AS (SELECT owner, proc, MIN(rn) AS rn FROM pos "
               "GROUP BY owner, proc) "
               "SELECT pos.owner, pos.pk, pos.prow, pos.seq, pos.cpk, pos.cseq, pos.cname, "
               "pos.proc, pos.rn, p.iProcessKey, p.sProcessName, "
               "p.iProcessDependencyKey, d.iProcessKey, d.sProcessName, f.rn, "
               "p.iProcessStartStateKey, s.iProcessKey, s.sProcessName, s.iProcessType "
               "FROM pos LEFT JOIN tProcess p ON p.iProcessKey = pos.proc "
               "LEFT JOIN tProcess d ON d.iProcessKey = p.iProcessDependencyKey "
               "LEFT JOIN firsts f ON f.owner = pos.owner AND f.proc = p.iProcessDependencyKey "
               "LEFT JOIN tProcess s ON s.iProcessKey = p.iProcessStartStateKey "
               "WHERE COALESCE(pos.proc, 0) <> 0 AND (p.iProcessKey IS NULL "
               "OR COALESCE(p.iProcessDependencyKey, 0) <> 0 "
               "OR COALESCE(p.iProcessStartStateKey, 0) <> 0) "
               "ORDER BY pos.owner, pos.rn")
        .arg(positions);
}

// The dependency chains reachable from the positions' processes, each process once.
QString chainsStatement(const QString& scope)
{
    return QStringLiteral("WITH RECURSIVE reach(k) AS (%1 UNION SELECT p.iProcessDependencyKey "
                          "FROM reach r JOIN tProcess p ON p.iProcessKey = r.k "
                          "WHERE COALESCE(p.iProcessDependencyKey, 0) <> 0) "
                          "SELECT p.iProcessKey, p.iProcessDependencyKey, p.sProcessName "
                          "FROM reach r JOIN tProcess p ON p.iProcessKey = r.k")
        .arg(scope);
}

QString keyName(int key)
{
    return QStringLiteral("key %1").arg(key);
}

// Dependency loops among the chains, found in memory in one pass: each process has at most one
// dependency, so a walk that meets its own path has closed a loop. Walking it in SQL instead
// costs the chain length per process, which a long chain makes quadratic.
class Loops {
public:
    void add(int key, int dependency, const QString& name)
    {
        m_next.insert(key, dependency);
        m_name.insert(key, name);
    }
    void find()
    {
        QHash<int, int> state; // 1: on the walk under way, 2: done
        for (auto it = m_next.cbegin(); it != m_next.cend(); ++it) {
            QVector<int> path;
            int k = it.key();
            while (m_next.contains(k) && state.value(k) == 0) {
                state.insert(k, 1);
                path.push_back(k);
                k = m_next.value(k);
            }
            if (state.value(k) == 1) {
                const QVector<int> loop = path.mid(path.indexOf(k));
                for (qsizetype i = 0; i < loop.size(); ++i) {
                    QStringList names;
                    for (qsizetype j = 0; j <= loop.size(); ++j)
                        names << m_name.value(loop[(i + j) % loop.size()]);
                    m_loops.insert(loop[i], names);
                }
            }
            for (int p : path)
                state.insert(p, 2);
        }
    }
    // The loop from the process back to it, or empty when it is on none.
    QStringList loopOf(int key) const { return m_loops.value(key); }

private:
    QHash<int, int> m_next;
    QHash<int, QString> m_name;
    QHash<int, QStringList> m_loops;
};

struct Scope {
    QString where; // "the cycle" or "the schedule"
    bool schedule = false;
};

QString processText(Kind kind, const QStringList& names, const Scope& scope)
{
    const QString& own = names.value(0);
    const QString other = names.value(1);
    switch (kind) {
    case Kind::ProcessGone:
        return QStringLiteral("The process at this position no longer exists (%1)").arg(own);
    case Kind::DependencyLater:
        return QStringLiteral("%1 depends on %2, which comes later in %3")
            .arg(own, other, scope.where);
    case Kind::DependencyAbsent:
        return QStringLiteral("%1 depends on %2, which is not in %3").arg(own, other, scope.where);
    case Kind::DependencyGone:
        return QStringLiteral("%1 depends on a process that no longer exists (%2)").arg(own, other);
    case Kind::DependencyLoop:
        if (names.size() <= 2)
            return QStringLiteral("%1 depends on itself").arg(own);
        return QStringLiteral("%1 depends on itself: %2")
            .arg(own, names.join(QStringLiteral(" \u2192 ")));
    case Kind::StartStateGone:
        return QStringLiteral("%1 starts from a state process that no longer exists (%2)")
            .arg(own, other);
    case Kind::StartStateNotState:
        return QStringLiteral("%1 starts from %2, which is no longer a state process")
            .arg(own, other);
    case Kind::CycleGone:
        return QStringLiteral("The cycle at this position no longer exists (%1)").arg(own);
    case Kind::CycleDependencyLater:
        return QStringLiteral("%1 depends on the cycle %2, which comes later in the schedule")
            .arg(own, other);
    case Kind::CycleDependencyAbsent:
        return QStringLiteral("%1 depends on the cycle %2, which is not in the schedule")
            .arg(own, other);
    case Kind::CycleDependencyGone:
        return QStringLiteral("%1 depends on a cycle that no longer exists (%2)").arg(own, other);
    }
    return {};
}

// Runs the statements per chunk of owners and hands each row to `row`.
void forEachChunk(Db& db, const QVector<int>& owners, const std::function<QString(qsizetype)>& sql,
                  const std::function<void(const QSqlQuery&)>& row)
{
    for (qsizetype i = 0; i < owners.size(); i += kChunk) {
        const QVector<int> chunk = owners.mid(i, kChunk);
        QVariantList values;
        for (int k : chunk)
            values << k;
        // One owner is the editors' case, after every edit: prepared once and reused.
        if (chunk.size() == 1) {
            QSqlQuery& q = db.execCached(sql(1), values);
            while (q.next())
                row(q);
            q.finish();
        } else {
            QSqlQuery q = db.exec(sql(chunk.size()), values);
            while (q.next())
                row(q);
        }
    }
}

struct Ordered {
    int owner;
    int rank; // within the owner: the shown row first, then the order inside the cycle
    qint64 inner;
    Finding finding;
};

// The process rules over the owners' positions, and the loops among their chains.
void processFindings(Db& db, const QVector<int>& owners, const Scope& scope,
                     const std::function<QString(const QString&)>& positions,
                     const std::function<QString(const QString&)>& processScope,
                     QVector<Ordered>& out)
{
    Loops loops;
    forEachChunk(
        db, owners, [&](qsizetype n) { return chainsStatement(processScope(inList(n))); },
        [&](const QSqlQuery& q) {
            loops.add(requireInt(q.value(0)), intOr(q.value(1)), textOr(q.value(2)));
        });
    loops.find();

    forEachChunk(
        db, owners, [&](qsizetype n) { return positionsStatement(positions(inList(n))); },
        [&](const QSqlQuery& q) {
            Finding base;
            const int owner = requireInt(q.value(0));
            base.positionKey = requireInt(q.value(1));
            base.row = intOr(q.value(2));
            base.sequence = intOr(q.value(3));
            base.cyclePositionKey = intOr(q.value(4));
            base.cycleSequence = intOr(q.value(5));
            const QString cycleName = textOr(q.value(6));
            const int process = intOr(q.value(7));
            const qint64 rank = q.value(8).toLongLong();
            const bool found = !isNull(q.value(9));
            const QString name = found ? textOr(q.value(10)) : keyName(process);
            const int dependency = intOr(q.value(11));
            const bool dependencyFound = !isNull(q.value(12));
            const QVariant dependencyRank = q.value(14);
            const int start = intOr(q.value(15));
            const bool startFound = !isNull(q.value(16));
            const bool startIsState = intOr(q.value(18)) == 1;

            auto add = [&](Kind kind, const QStringList& names) {
                Finding f = base;
                f.kind = kind;
                f.names = names;
                f.text = processText(kind, names, scope);
                if (scope.schedule)
                    f.text = QStringLiteral("In %1: ").arg(cycleName) + f.text;
                out.push_back({owner, base.row, rank, f});
            };
            if (!found) {
                add(Kind::ProcessGone, {name});
                return;
            }
            if (dependency != 0) {
                if (!dependencyFound)
                    add(Kind::DependencyGone, {name, keyName(dependency)});
                else if (isNull(dependencyRank))
                    add(Kind::DependencyAbsent, {name, textOr(q.value(13))});
                else if (dependencyRank.toLongLong() > rank)
                    add(Kind::DependencyLater, {name, textOr(q.value(13))});
                const QStringList loop = loops.loopOf(process);
                if (!loop.isEmpty())
                    add(Kind::DependencyLoop, loop);
            }
            if (start != 0) {
                if (!startFound)
                    add(Kind::StartStateGone, {name, keyName(start)});
                else if (!startIsState)
                    add(Kind::StartStateNotState, {name, textOr(q.value(17))});
            }
        });
}

QHash<int, Findings> collect(QVector<Ordered>& found)
{
    std::stable_sort(found.begin(), found.end(), [](const Ordered& a, const Ordered& b) {
        return std::tie(a.owner, a.rank, a.inner) < std::tie(b.owner, b.rank, b.inner);
    });
    QHash<int, Findings> out;
    for (Ordered& o : found)
        out[o.owner].push_back(std::move(o.finding));
    return out;
}

} // namespace

QHash<int, Findings> checkCycles(Db& db, const QVector<int>& cycleKeys)
{
    const Scope scope{QStringLiteral("the cycle"), false};
    QVector<Ordered> found;
    processFindings(
        db, cycleKeys, scope, [](const QString& in) { return cyclePositions(in); },
        [](const QString& in) {
            return QStringLiteral("SELECT iProcessKey FROM tCycleProcess WHERE iCycleKey IN (%1)")
                .arg(in);
        },
        found);
    return collect(found);
}

Findings checkCycle(Db& db, int cycleKey)
{
    return checkCycles(db, {cycleKey}).value(cycleKey);
}

QHash<int, Findings> checkSchedules(Db& db, const QVector<int>& scheduleKeys)
{
    const Scope scope{QStringLiteral("the schedule"), true};
    QVector<Ordered> found;
    // The cycles' own rules first: they are shown before their processes' at a position.
    forEachChunk(
        db, scheduleKeys,
        [](qsizetype n) {
            return QStringLiteral(
                       "WITH %1, firsts AS (SELECT owner, cyc, MIN(prow) AS prow FROM spos "
                       "GROUP BY owner, cyc) "
                       "SELECT s.owner, s.pk, s.prow, s.seq, s.cyc, c.iCycleKey, c.sCycleName, "
                       "c.iCycleDependencyKey, d.iCycleKey, d.sCycleName, f.prow FROM spos s "
                       "LEFT JOIN tCycle c ON c.iCycleKey = s.cyc "
                       "LEFT JOIN tCycle d ON d.iCycleKey = c.iCycleDependencyKey "
                       "LEFT JOIN firsts f ON f.owner = s.owner AND f.cyc = c.iCycleDependencyKey "
                       "WHERE COALESCE(s.cyc, 0) <> 0 AND (c.iCycleKey IS NULL "
                       "OR COALESCE(c.iCycleDependencyKey, 0) <> 0) ORDER BY s.owner, s.prow")
                .arg(scheduleCycles(inList(n)));
        },
        [&](const QSqlQuery& q) {
            Finding f;
            const int owner = requireInt(q.value(0));
            f.positionKey = requireInt(q.value(1));
            f.row = intOr(q.value(2));
            f.sequence = intOr(q.value(3));
            const int cycle = intOr(q.value(4));
            const int dependency = intOr(q.value(7));
            const QVariant dependencyRow = q.value(10);
            if (isNull(q.value(5))) {
                f.kind = Kind::CycleGone;
                f.names = {keyName(cycle)};
            } else if (isNull(q.value(8))) {
                f.kind = Kind::CycleDependencyGone;
                f.names = {textOr(q.value(6)), keyName(dependency)};
            } else if (isNull(dependencyRow)) {
                f.kind = Kind::CycleDependencyAbsent;
                f.names = {textOr(q.value(6)), textOr(q.value(9))};
            } else if (intOr(dependencyRow) >= f.row) {
                // A cycle that depends on itself is first at its own position.
                f.kind = Kind::CycleDependencyLater;
                f.names = {textOr(q.value(6)), textOr(q.value(9))};
            } else {
                return;
            }
            f.text = dependency == cycle && f.kind == Kind::CycleDependencyLater
                         ? QStringLiteral("%1 depends on itself").arg(f.names.value(0))
                         : processText(f.kind, f.names, scope);
            found.push_back({owner, f.row, 0, f});
        });
    processFindings(
        db, scheduleKeys, scope, [](const QString& in) { return schedulePositions(in); },
        [](const QString& in) {
            return QStringLiteral("SELECT cp.iProcessKey FROM tScheduleCycles sc "
                                  "JOIN tCycleProcess cp ON cp.iCycleKey = sc.iCycleKey "
                                  "WHERE sc.iScheduleKey IN (%1)")
                .arg(in);
        },
        found);
    return collect(found);
}

Findings checkSchedule(Db& db, int scheduleKey)
{
    return checkSchedules(db, {scheduleKey}).value(scheduleKey);
}

NamedKeys cyclesUsing(Db& db, int processKey)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT c.iCycleKey, c.sCycleName FROM tCycle c "
                                         "WHERE c.iCycleKey IN (SELECT iCycleKey FROM "
                                         "tCycleProcess WHERE iProcessKey = ?) "
                                         "ORDER BY c.sCycleName, c.iCycleKey"),
                          {processKey});
    NamedKeys out;
    while (q.next())
        out.push_back({requireInt(q.value(0)), textOr(q.value(1))});
    return out;
}

QVector<Dependent> dependents(Db& db, int processKey)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT iProcessKey, sProcessName, "
                                         "iProcessDependencyKey, iProcessStartStateKey "
                                         "FROM tProcess WHERE iProcessDependencyKey = ? "
                                         "OR iProcessStartStateKey = ? "
                                         "ORDER BY sProcessName, iProcessKey"),
                          {processKey, processKey});
    QVector<Dependent> out;
    while (q.next())
        out.push_back({requireInt(q.value(0)), textOr(q.value(1)), intOr(q.value(2)) == processKey,
                       intOr(q.value(3)) == processKey});
    return out;
}

QHash<int, int> coverage(Db& db, int versionKey)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT r.iRequirementKey, COUNT(p.iProcessKey) "
                                         "FROM tRequirement r LEFT JOIN tProcess p "
                                         "ON p.iProcessRequirementKey = r.iRequirementKey "
                                         "WHERE r.iRequirementAppVerKey = ? "
                                         "GROUP BY r.iRequirementKey"),
                          {versionKey});
    QHash<int, int> out;
    while (q.next())
        out.insert(requireInt(q.value(0)), intOr(q.value(1)));
    return out;
}

} // namespace ChainCheck
