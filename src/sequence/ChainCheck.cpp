#include "sequence/ChainCheck.h"

#include "data/Db.h"
#include "data/TextRows.h"
#include "data/Values.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

using namespace Values;

namespace ChainCheck {

namespace {

// Owners per statement: well inside every engine's limit on bound values.
constexpr int kChunk = 500;

// Processes per statement when the chains are read. Each statement is a round trip over ODBC,
// and a large cycle's processes name thousands beyond it (their starting states, mostly):
// SQLite and PostgreSQL take many more bound values than other engines may (SQLite at least
// 32766, PostgreSQL 65535).
int chainChunk(const Db& db)
{
    return db.engine() == Db::Engine::OtherOdbc ? kChunk : 10000;
}

QString inList(qsizetype n)
{
    return QStringLiteral("?, ").repeated(n - 1) + QStringLiteral("?");
}

// The processes of some keys. A key not among them is gone.
QString processesStatement(qsizetype keys)
{
    return QStringLiteral("SELECT p.iProcessKey, p.iProcessDependencyKey, p.sProcessName, "
                          "p.iProcessType, p.iProcessStartStateKey FROM tProcess p "
                          "WHERE p.iProcessKey IN (%1)")
        .arg(inList(keys));
}

// The columns a statement reads of each process, after the position's own process key.
const char* const kProcessColumns = "p.iProcessKey, p.iProcessDependencyKey, p.sProcessName, "
                                    "p.iProcessType, p.iProcessStartStateKey";

// A column's integer, 0 for NULL: an unset key.
int keyOr(const TextRow& row, int column)
{
    return row.isNull(column) ? 0 : row.requireInt(column);
}

QString keyName(int key)
{
    return QStringLiteral("key %1").arg(key);
}

struct Process {
    int dependency = 0;
    int start = 0;
    int type = 0;
    QString name;
};

// The processes of the chains, and the dependency loops among them, found in memory in one
// pass: each process has at most one dependency, so a walk that meets its own path has closed
// a loop. Walking it in SQL instead costs the chain length per process, which a long chain
// makes quadratic.
class Chains {
public:
    // followStarts: unread() names the starting states too, for a caller that judges them from
    // here rather than from its positions' rows.
    explicit Chains(bool followStarts = true)
        : m_followStarts(followStarts)
    {
    }
    // The process columns from `first` on; none when the row found no process.
    void read(const TextRow& row, int first)
    {
        if (row.isNull(first))
            return;
        Process p;
        p.dependency = keyOr(row, first + 1);
        p.name = row.string(first + 2);
        p.type = keyOr(row, first + 3);
        p.start = keyOr(row, first + 4);
        hold(row.requireInt(first), std::move(p));
    }
    // A process the caller read itself.
    void hold(int key, Process p)
    {
        m_named.push_back({p.dependency, m_followStarts ? p.start : 0});
        m_processes.insert(key, std::move(p));
    }
    bool holds(int key) const { return m_processes.contains(key); }
    // The dependencies and starting states named but not read yet. Positions read their own
    // processes, so this is usually a handful: what lies outside the sequence.
    // Each key is asked for once: one that is gone stays unread.
    QVector<int> unread()
    {
        // Only what was read since the last call can name a key not yet read or asked for.
        QSet<int> keys;
        for (const auto& [dependency, start] : std::as_const(m_named)) {
            for (int k : {dependency, start}) {
                if (k != 0 && !m_processes.contains(k) && !m_asked.contains(k))
                    keys.insert(k);
            }
        }
        m_named.clear();
        m_asked.unite(keys);
        return QVector<int>(keys.cbegin(), keys.cend());
    }
    const Process* find(int key) const
    {
        const auto it = m_processes.constFind(key);
        return it == m_processes.cend() ? nullptr : &*it;
    }
    void findLoops()
    {
        QHash<int, int> state; // 1: on the walk under way, 2: done
        state.reserve(m_processes.size());
        for (auto it = m_processes.cbegin(); it != m_processes.cend(); ++it) {
            QVector<int> path;
            int k = it.key();
            for (const Process* p = find(k); p && state.value(k) == 0; p = find(k)) {
                state.insert(k, 1);
                path.push_back(k);
                k = p->dependency;
            }
            if (state.value(k) == 1) {
                const QVector<int> loop = path.mid(path.indexOf(k));
                for (qsizetype i = 0; i < loop.size(); ++i) {
                    QStringList names;
                    for (qsizetype j = 0; j <= loop.size(); ++j)
                        names << m_processes.value(loop[(i + j) % loop.size()]).name;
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
    QHash<int, Process> m_processes;
    QHash<int, QStringList> m_loops;
    QSet<int> m_asked;
    QVector<std::pair<int, int>> m_named; // dependency and starting state of each row read
    bool m_followStarts;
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

// Runs one statement for a chunk of owners and hands each row to `row`. The rows come as 8-bit
// text where the engine allows: over ODBC, Qt's driver would fetch every value as UTF-16
// through the driver manager's conversion, which costs more than the server's work here.
void run(Db& db, const QString& sql, const QVariantList& values,
         const TextStatement::RowHandler& row)
{
    // One owner is the editors' case, after every edit: kept prepared where Qt runs it.
    TextStatement statement(
        db, sql, values.size() == 1 ? TextStatement::Runs::Many : TextStatement::Runs::Once);
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i, values.at(i));
    statement.run(row);
}

void forEachChunk(const QVector<int>& owners,
                  const std::function<void(const QString& in, const QVariantList&)>& body,
                  int chunk = kChunk)
{
    for (qsizetype i = 0; i < owners.size(); i += chunk) {
        QVariantList values;
        for (int k : owners.mid(i, chunk))
            values << k;
        body(inList(values.size()), values);
    }
}

// Reads what the positions' processes name beyond them, and what those name in turn, a link
// of the chains at a time: each link is found through the key's index, in one statement for
// all the keys of that link. (A recursive statement did the same in one go, but PostgreSQL
// joins its every step by scanning the whole table.) Then finds the loops.
void complete(Db& db, Chains& chains)
{
    for (QVector<int> keys = chains.unread(); !keys.isEmpty(); keys = chains.unread()) {
        forEachChunk(
            keys,
            [&](const QString&, const QVariantList& values) {
                run(db, processesStatement(values.size()), values,
                    [&](const TextRow& row) { chains.read(row, 0); });
            },
            chainChunk(db));
    }
    chains.findLoops();
}

struct Ordered {
    int owner;
    int rank; // within the owner: the shown row first, then the order inside the cycle
    qint64 inner;
    Finding finding;
};

// One position of a sequence end to end, in list order.
// A rank not read with the position: processFindings finds it among the positions.
constexpr qsizetype kUnranked = -2;

struct Position {
    int owner = 0;
    Finding base;
    QString cycleName; // schedule only
    int process = 0;
    // Read with the position (a cycle's check, which reads only the positions that may have
    // findings): the first rank of its process's dependency in the sequence (-1: none) and
    // the starting state as found.
    qsizetype dependencyRank = kUnranked;
    bool startRead = false;
    bool startFound = false;
    int startType = 0;
    QString startName;
};

// The process rules over the owners' positions (in owner and list order), and the loops among
// their chains.
void processFindings(const QVector<Position>& positions, const Chains& chains, const Scope& scope,
                     QVector<Ordered>& out)
{
    for (qsizetype from = 0; from < positions.size();) {
        const int owner = positions[from].owner;
        qsizetype to = from;
        QHash<int, qsizetype> first; // each process's first rank in this sequence
        for (; to < positions.size() && positions[to].owner == owner; ++to)
            first.insert(positions[to].process, first.value(positions[to].process, to));
        for (qsizetype i = from; i < to; ++i) {
            const Position& at = positions[i];
            // Ranks compare within the owner's sequence: list rows when read with the
            // positions, indexes of `positions` otherwise.
            const bool ranked = at.dependencyRank != kUnranked;
            const qsizetype rank = ranked ? at.base.row : i;
            if (at.process == 0)
                continue; // a placeholder, not a process
            auto add = [&](Kind kind, const QStringList& names) {
                Finding f = at.base;
                f.kind = kind;
                f.names = names;
                f.text = processText(kind, names, scope);
                if (scope.schedule)
                    f.text = QStringLiteral("In %1: ").arg(at.cycleName) + f.text;
                out.push_back({owner, f.row, i, f});
            };
            const Process* p = chains.find(at.process);
            if (!p) {
                add(Kind::ProcessGone, {keyName(at.process)});
                continue;
            }
            if (p->dependency != 0) {
                const Process* d = chains.find(p->dependency);
                // Depending on itself is a loop, and only that.
                const qsizetype dependencyRank =
                    ranked ? at.dependencyRank : first.value(p->dependency, -1);
                if (!d)
                    add(Kind::DependencyGone, {p->name, keyName(p->dependency)});
                else if (p->dependency != at.process && dependencyRank < 0)
                    add(Kind::DependencyAbsent, {p->name, d->name});
                else if (p->dependency != at.process && dependencyRank > rank)
                    add(Kind::DependencyLater, {p->name, d->name});
                const QStringList loop = chains.loopOf(at.process);
                if (!loop.isEmpty())
                    add(Kind::DependencyLoop, loop);
            }
            if (p->start != 0) {
                const Process* s = at.startRead ? nullptr : chains.find(p->start);
                const bool found = at.startRead ? at.startFound : s != nullptr;
                if (!found)
                    add(Kind::StartStateGone, {p->name, keyName(p->start)});
                else if ((at.startRead ? at.startType : s->type) != 1)
                    add(Kind::StartStateNotState, {p->name, at.startRead ? at.startName : s->name});
            }
        }
        from = to;
    }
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

namespace {

// Every position with its process, in list order. The chains, starting states included, are
// read afterwards.
void readAllPositions(Db& db, const QString& in, const QVariantList& owners, Chains& chains,
                      QVector<Position>& positions)
{
    run(db,
        QStringLiteral("SELECT cp.iCycleKey, cp.iCycleProcessKey, cp.iProcessSequenceNum, "
                       "cp.iProcessKey, %1 FROM tCycleProcess cp "
                       "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
                       "WHERE cp.iCycleKey IN (%2) "
                       "ORDER BY cp.iCycleKey, cp.iProcessSequenceNum, cp.iCycleProcessKey")
            .arg(QLatin1String(kProcessColumns), in),
        owners, [&](const TextRow& q) {
            Position p;
            p.owner = q.requireInt(0);
            p.base.positionKey = q.requireInt(1);
            p.base.row = positions.isEmpty() || positions.constLast().owner != p.owner
                             ? 0
                             : positions.constLast().base.row + 1;
            p.base.sequence = keyOr(q, 2);
            p.process = keyOr(q, 3);
            positions.push_back(p);
            chains.read(q, 4);
        });
}

// Only the positions that may have a finding, in list order: a process that is gone, or that
// names a dependency, or whose starting state is gone or no state process. The engine ranks
// the positions, finds where each dependency first stands and judges the starting states, so a
// large cycle sends a few hundred rows rather than all of its positions, and its starting
// states need no lookup of their own. The chains beyond the cycle are read afterwards
// (`chains` leaves the starting states alone).
void readPositionsToJudge(Db& db, const QString& in, const QVariantList& owners, Chains& chains,
                          QVector<Position>& positions)
{
    run(db,
        QStringLiteral(
            "WITH pos AS (SELECT cp.iCycleKey AS owner, cp.iCycleProcessKey AS position, "
            "cp.iProcessSequenceNum AS sequence, cp.iProcessKey AS process, "
            "row_number() OVER (PARTITION BY cp.iCycleKey "
            "ORDER BY cp.iProcessSequenceNum, cp.iCycleProcessKey) - 1 AS rn "
            "FROM tCycleProcess cp WHERE cp.iCycleKey IN (%2)), "
            "firsts AS (SELECT owner, process, MIN(rn) AS rn FROM pos GROUP BY owner, process) "
            "SELECT pos.owner, pos.position, pos.sequence, pos.process, pos.rn, f.rn, %1, "
            "s.iProcessKey, s.iProcessType, s.sProcessName FROM pos "
            "LEFT JOIN tProcess p ON p.iProcessKey = pos.process "
            "LEFT JOIN firsts f ON f.owner = pos.owner AND f.process = p.iProcessDependencyKey "
            "LEFT JOIN tProcess s ON s.iProcessKey = p.iProcessStartStateKey "
            "WHERE COALESCE(pos.process, 0) <> 0 AND (p.iProcessKey IS NULL "
            "OR COALESCE(p.iProcessDependencyKey, 0) <> 0 "
            "OR (COALESCE(p.iProcessStartStateKey, 0) <> 0 AND (s.iProcessKey IS NULL "
            "OR COALESCE(s.iProcessType, 0) <> 1))) "
            "ORDER BY pos.owner, pos.rn")
            .arg(QLatin1String(kProcessColumns), in),
        owners, [&](const TextRow& q) {
            Position p;
            p.owner = q.requireInt(0);
            p.base.positionKey = q.requireInt(1);
            p.base.sequence = keyOr(q, 2);
            p.process = keyOr(q, 3);
            p.base.row = q.requireInt(4);
            p.dependencyRank = q.isNull(5) ? -1 : q.requireInt(5);
            p.startRead = true;
            p.startFound = !q.isNull(11);
            p.startType = keyOr(q, 12);
            p.startName = q.string(13);
            positions.push_back(p);
            chains.read(q, 6);
        });
}

} // namespace

QHash<int, Findings> checkCycles(Db& db, const QVector<int>& cycleKeys)
{
    const Scope scope{QStringLiteral("the cycle"), false};
    // Over ODBC every row and every statement crosses the network, so PostgreSQL judges what
    // it can itself. SQLite reads in-process, where the plain join and the lookups by key are
    // quicker (and it could not index the ranking's join); other engines may lack window
    // functions.
    const bool judgedByEngine = db.isPostgres();
    QVector<Ordered> found;
    forEachChunk(cycleKeys, [&](const QString& in, const QVariantList& owners) {
        Chains chains(!judgedByEngine);
        QVector<Position> positions;
        if (judgedByEngine)
            readPositionsToJudge(db, in, owners, chains, positions);
        else
            readAllPositions(db, in, owners, chains, positions);
        complete(db, chains);
        processFindings(positions, chains, scope, found);
    });
    return collect(found);
}

Findings checkCycle(Db& db, int cycleKey)
{
    return checkCycles(db, {cycleKey}).value(cycleKey);
}

namespace {

// Beyond this many keys an edit is judged again as a whole: a handful of statements over all
// positions then costs less than lists of thousands of keys.
constexpr int kFewEdited = 500;

// Runs `sql` (holding "%1" for the list) for keys as bound values, in chunks.
void forKeys(Db& db, const QString& sql, const QVariantList& first, const QVector<int>& keys,
             const TextStatement::RowHandler& row)
{
    forEachChunk(keys, [&](const QString& in, const QVariantList& values) {
        run(db, sql.arg(in), first + values, row);
    });
}

QVector<int> keysOf(const QSet<int>& set)
{
    QVector<int> out(set.cbegin(), set.cend());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

Findings checkHeldCycle(Db& db, const QVector<HeldPosition>& positions,
                        const QHash<int, HeldProcess>& processes)
{
    const Scope scope{QStringLiteral("the cycle"), false};
    // On PostgreSQL the server judges the starting states and sends only those that are gone
    // or no state process (a large cycle's processes start from thousands beyond it), and the
    // chains follow the dependencies alone; elsewhere the starting states are read with them.
    const bool startsByEngine = db.isPostgres();
    Chains chains(!startsByEngine);
    for (const HeldProcess& p : processes)
        chains.hold(p.key, {p.dependencyKey, p.startStateKey, p.type, p.name});
    QVector<Position> held;
    held.reserve(positions.size());
    QSet<int> unheld;
    for (const HeldPosition& at : positions) {
        Position p;
        p.base.positionKey = at.positionKey;
        p.base.row = int(held.size());
        p.base.sequence = at.sequence;
        p.process = at.processKey;
        held.push_back(p);
        if (at.processKey != 0 && !chains.holds(at.processKey))
            unheld.insert(at.processKey);
    }
    // PostgreSQL takes the keys as one array: psqlODBC would send each of thousands of bound
    // values on its own.
    const auto array = [](const QSet<int>& keys) {
        QByteArray out = "{";
        for (int k : keys)
            out += (out.size() > 1 ? "," : "") + QByteArray::number(k);
        return out + '}';
    };
    const auto read = [&](const QVector<int>& keys) {
        if (!db.isPostgres()) {
            forEachChunk(
                keys,
                [&](const QString&, const QVariantList& values) {
                    run(db, processesStatement(values.size()), values,
                        [&](const TextRow& row) { chains.read(row, 0); });
                },
                chainChunk(db));
            return;
        }
        const QByteArray keyArray = array(QSet<int>(keys.cbegin(), keys.cend()));
        TextStatement statement(db, QStringLiteral("SELECT %1 FROM tProcess p WHERE "
                                                   "p.iProcessKey = ANY(CAST(? AS INTEGER[]))")
                                        .arg(QLatin1String(kProcessColumns)));
        statement.bindText(0, keyArray);
        statement.run([&](const TextRow& row) { chains.read(row, 0); });
    };
    if (!unheld.isEmpty())
        read(keysOf(unheld));
    for (QVector<int> keys = chains.unread(); !keys.isEmpty(); keys = chains.unread())
        read(keys);
    chains.findLoops();

    if (startsByEngine) {
        QSet<int> starts;
        for (const Position& p : std::as_const(held))
            if (const Process* own = chains.find(p.process); own && own->start != 0)
                starts.insert(own->start);
        QSet<int> gone;
        QHash<int, std::pair<int, QString>> notState; // type and name
        if (!starts.isEmpty()) {
            const QByteArray keyArray = array(starts);
            TextStatement statement(
                db,
                QStringLiteral("SELECT k.k, p.iProcessKey, p.iProcessType, p.sProcessName "
                               "FROM unnest(CAST(? AS INTEGER[])) k(k) "
                               "LEFT JOIN tProcess p ON p.iProcessKey = k.k "
                               "WHERE p.iProcessKey IS NULL OR COALESCE(p.iProcessType, 0) <> 1"));
            statement.bindText(0, keyArray);
            statement.run([&](const TextRow& row) {
                if (row.isNull(1))
                    gone.insert(row.requireInt(0));
                else
                    notState.insert(row.requireInt(0), {keyOr(row, 2), row.string(3)});
            });
        }
        for (Position& p : held) {
            p.startRead = true;
            const Process* own = chains.find(p.process);
            if (!own || own->start == 0)
                continue;
            p.startFound = !gone.contains(own->start);
            const auto it = notState.constFind(own->start);
            p.startType = it == notState.cend() ? 1 : it->first;
            if (it != notState.cend())
                p.startName = it->second;
        }
    }
    QVector<Ordered> found;
    processFindings(held, chains, scope, found);
    return collect(found).value(0);
}

Findings recheckCycle(Db& db, int cycleKey, const Findings& before, const QVector<int>& order,
                      const Edit& edit)
{
    // A short cycle is checked whole in fewer statements; so is a large edit.
    if (order.size() <= kWholeCheckUpTo ||
        edit.positions.size() + edit.processes.size() > kFewEdited)
        return checkCycle(db, cycleKey);
    QHash<int, int> rowOf;
    rowOf.reserve(order.size());
    for (int i = 0; i < order.size(); ++i)
        rowOf.insert(order[i], i);
    // The processes the edit names: those it inserted or removed, and those of the positions it
    // inserted or moved.
    QSet<int> named(edit.processes.cbegin(), edit.processes.cend());
    if (!edit.positions.isEmpty())
        forKeys(db,
                QStringLiteral("SELECT iProcessKey FROM tCycleProcess WHERE iCycleKey = ? AND "
                               "iCycleProcessKey IN (%1)"),
                {cycleKey}, edit.positions, [&](const TextRow& r) { named.insert(keyOr(r, 0)); });
    named.remove(0);
    // A position's findings change only when it holds one of them or depends on one.
    QSet<int> judged = named;
    if (!named.isEmpty())
        forKeys(db,
                QStringLiteral("SELECT iProcessKey FROM tProcess WHERE iProcessDependencyKey "
                               "IN (%1)"),
                {}, keysOf(named), [&](const TextRow& r) { judged.insert(r.requireInt(0)); });
    if (judged.size() > kFewEdited)
        return checkCycle(db, cycleKey);

    const Scope scope{QStringLiteral("the cycle"), false};
    Chains chains;
    QVector<Position> positions;
    QSet<int> rejudged; // positions judged again
    if (!judged.isEmpty())
        forKeys(db,
                QStringLiteral("SELECT cp.iCycleProcessKey, cp.iProcessKey, %2 FROM tCycleProcess "
                               "cp LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
                               "WHERE cp.iCycleKey = ? AND cp.iProcessKey IN (%1)")
                    .arg(QStringLiteral("%1"), QLatin1String(kProcessColumns)),
                {cycleKey}, keysOf(judged), [&](const TextRow& q) {
                    const int key = q.requireInt(0);
                    const int row = rowOf.value(key, -1);
                    if (row < 0)
                        return; // not shown: the page checks the whole cycle then
                    Position p;
                    p.owner = cycleKey;
                    p.base.positionKey = key;
                    p.base.row = row;
                    p.base.sequence = row + 1;
                    p.process = keyOr(q, 1);
                    positions.push_back(p);
                    rejudged.insert(key);
                    chains.read(q, 2);
                });
    // Where each dependency of those first stands in the list.
    QSet<int> dependencies;
    for (const Position& p : std::as_const(positions)) {
        if (const Process* own = chains.find(p.process); own && own->dependency != 0)
            dependencies.insert(own->dependency);
    }
    QHash<int, int> firstRow;
    if (!dependencies.isEmpty())
        forKeys(db,
                QStringLiteral("SELECT iCycleProcessKey, iProcessKey FROM tCycleProcess WHERE "
                               "iCycleKey = ? AND iProcessKey IN (%1)"),
                {cycleKey}, keysOf(dependencies), [&](const TextRow& r) {
                    const int row = rowOf.value(r.requireInt(0), -1);
                    const int process = keyOr(r, 1);
                    if (row >= 0 && (!firstRow.contains(process) || row < firstRow[process]))
                        firstRow.insert(process, row);
                });
    for (Position& p : positions) {
        const Process* own = chains.find(p.process);
        p.dependencyRank = own ? firstRow.value(own->dependency, -1) : -1;
    }
    complete(db, chains);
    std::sort(positions.begin(), positions.end(),
              [](const Position& a, const Position& b) { return a.base.row < b.base.row; });
    QVector<Ordered> found;
    processFindings(positions, chains, scope, found);
    // The others keep what they had, at the rows they stand at now.
    for (const Finding& f : before) {
        const int row = rowOf.value(f.positionKey, -1);
        if (row < 0 || rejudged.contains(f.positionKey))
            continue;
        Finding moved = f;
        moved.row = row;
        moved.sequence = row + 1;
        found.push_back({cycleKey, row, -1, moved});
    }
    return collect(found).value(cycleKey);
}

QHash<int, Findings> checkSchedules(Db& db, const QVector<int>& scheduleKeys)
{
    const Scope scope{QStringLiteral("the schedule"), true};
    QVector<Ordered> found;
    forEachChunk(scheduleKeys, [&](const QString& in, const QVariantList& owners) {
        // The cycles' own rules: every position with its cycle and that cycle's dependency.
        struct CyclePosition {
            int owner;
            Finding base;
            int cycle;
            bool found;
            QString name;
            int dependency;
            bool dependencyFound;
            QString dependencyName;
        };
        QVector<CyclePosition> cycles;
        QHash<int, int> rowOf; // schedule position key to its row
        run(db,
            QStringLiteral("SELECT sc.iScheduleKey, sc.iScheduleCycleKey, sc.iCycleSequenceNum, "
                           "sc.iCycleKey, c.iCycleKey, c.sCycleName, c.iCycleDependencyKey, "
                           "d.iCycleKey, d.sCycleName FROM tScheduleCycles sc "
                           "LEFT JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
                           "LEFT JOIN tCycle d ON d.iCycleKey = c.iCycleDependencyKey "
                           "WHERE sc.iScheduleKey IN (%1) "
                           "ORDER BY sc.iScheduleKey, sc.iCycleSequenceNum, sc.iScheduleCycleKey")
                .arg(in),
            owners, [&](const TextRow& q) {
                CyclePosition c;
                c.owner = q.requireInt(0);
                c.base.positionKey = q.requireInt(1);
                c.base.row = cycles.isEmpty() || cycles.constLast().owner != c.owner
                                 ? 0
                                 : cycles.constLast().base.row + 1;
                c.base.sequence = keyOr(q, 2);
                c.cycle = keyOr(q, 3);
                c.found = !q.isNull(4);
                c.name = q.string(5);
                c.dependency = keyOr(q, 6);
                c.dependencyFound = !q.isNull(7);
                c.dependencyName = q.string(8);
                rowOf.insert(c.base.positionKey, c.base.row);
                cycles.push_back(c);
            });
        for (qsizetype from = 0; from < cycles.size();) {
            qsizetype to = from;
            QHash<int, int> first; // each cycle's first row in this schedule
            for (; to < cycles.size() && cycles[to].owner == cycles[from].owner; ++to)
                first.insert(cycles[to].cycle, first.value(cycles[to].cycle, cycles[to].base.row));
            for (qsizetype i = from; i < to; ++i) {
                const CyclePosition& c = cycles[i];
                Finding f = c.base;
                if (c.cycle == 0)
                    continue;
                if (!c.found) {
                    f.kind = Kind::CycleGone;
                    f.names = {keyName(c.cycle)};
                } else if (c.dependency == 0) {
                    continue;
                } else if (!c.dependencyFound) {
                    f.kind = Kind::CycleDependencyGone;
                    f.names = {c.name, keyName(c.dependency)};
                } else if (!first.contains(c.dependency)) {
                    f.kind = Kind::CycleDependencyAbsent;
                    f.names = {c.name, c.dependencyName};
                } else if (first.value(c.dependency) >= f.row) {
                    // A cycle that depends on itself never has itself earlier.
                    f.kind = Kind::CycleDependencyLater;
                    f.names = {c.name, c.dependencyName};
                } else {
                    continue;
                }
                f.text = c.dependency == c.cycle && f.kind == Kind::CycleDependencyLater
                             ? QStringLiteral("%1 depends on itself").arg(c.name)
                             : processText(f.kind, f.names, scope);
                found.push_back({c.owner, f.row, -1, f});
            }
            from = to;
        }

        // The processes' rules over the cycles' positions end to end. A schedule position whose
        // cycle is gone runs nothing: its leftover positions do not count.
        Chains chains;
        QVector<Position> positions;
        run(db,
            QStringLiteral("SELECT sc.iScheduleKey, sc.iScheduleCycleKey, sc.iCycleSequenceNum, "
                           "cp.iCycleProcessKey, cp.iProcessSequenceNum, c.sCycleName, "
                           "cp.iProcessKey, %1 FROM tScheduleCycles sc "
                           "JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
                           "JOIN tCycleProcess cp ON cp.iCycleKey = sc.iCycleKey "
                           "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
                           "WHERE sc.iScheduleKey IN (%2) "
                           "ORDER BY sc.iScheduleKey, sc.iCycleSequenceNum, sc.iScheduleCycleKey, "
                           "cp.iProcessSequenceNum, cp.iCycleProcessKey")
                .arg(QLatin1String(kProcessColumns), in),
            owners, [&](const TextRow& q) {
                Position p;
                p.owner = q.requireInt(0);
                p.base.positionKey = q.requireInt(1);
                p.base.row = rowOf.value(p.base.positionKey);
                p.base.sequence = keyOr(q, 2);
                p.base.cyclePositionKey = q.requireInt(3);
                p.base.cycleSequence = keyOr(q, 4);
                p.cycleName = q.string(5);
                p.process = keyOr(q, 6);
                positions.push_back(p);
                chains.read(q, 7);
            });
        complete(db, chains);
        processFindings(positions, chains, scope, found);
    });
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
    // A count for every requirement of the version, read straight from the engine: the start
    // waits for it, and a grid of a million requirements after an import too.
    QHash<int, int> out;
    TextRows::select(db,
                     QStringLiteral("SELECT r.iRequirementKey, COUNT(p.iProcessKey) "
                                    "FROM tRequirement r LEFT JOIN tProcess p "
                                    "ON p.iProcessRequirementKey = r.iRequirementKey "
                                    "WHERE r.iRequirementAppVerKey = ? "
                                    "GROUP BY r.iRequirementKey"),
                     {versionKey}, [&out](const TextRow& row) {
                         out.insert(row.requireInt(0), row.requireInt(1));
                     });
    return out;
}

QHash<int, int> coverageOf(Db& db, const QList<int>& requirementKeys)
{
    QHash<int, int> out;
    QVariantList keys;
    for (int key : requirementKeys) {
        if (key != 0 && !out.contains(key)) {
            out.insert(key, 0);
            keys << key;
        }
    }
    if (keys.isEmpty())
        return out;
    QStringList marks;
    for (qsizetype i = 0; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q = db.exec(QStringLiteral("SELECT iProcessRequirementKey, COUNT(*) FROM tProcess "
                                         "WHERE iProcessRequirementKey IN (") +
                              marks.join(QLatin1Char(',')) +
                              QStringLiteral(") GROUP BY iProcessRequirementKey"),
                          keys);
    while (q.next())
        out.insert(requireInt(q.value(0)), intOr(q.value(1)));
    return out;
}

} // namespace ChainCheck
