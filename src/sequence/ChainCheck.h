#pragma once

#include "data/NamedKey.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class Db;

// The checks of what runs before what: in a cycle, each position's process needs its
// dependency at an earlier position, no dependency chain may loop, and the dependency and the
// starting state must still exist (the starting state as a state process). A schedule checks
// the same over its cycles' positions end to end, and each cycle's own dependency against the
// earlier cycles. Nothing is changed: other modules wrote the keys, so they stay as they are.
// Also where a process is used, and how many processes name each requirement.
namespace ChainCheck {

enum class Kind {
    ProcessGone,           // the position's process row is gone
    DependencyLater,       // the dependency stands only at later positions
    DependencyAbsent,      // the dependency is nowhere in the cycle (schedule)
    DependencyGone,        // the dependency names a process that no longer exists
    DependencyLoop,        // following the dependencies comes back to the process
    StartStateGone,        // the starting state names a process that no longer exists
    StartStateNotState,    // the starting state is no longer a state process
    CycleGone,             // schedule only: the position's cycle row is gone
    CycleDependencyLater,  // schedule only: the cycle's dependency runs only later
    CycleDependencyAbsent, // schedule only: the cycle's dependency is not in the schedule
    CycleDependencyGone,   // schedule only: the cycle's dependency no longer exists
};

struct Finding {
    // The position the finding is shown at: a tCycleProcess key in a cycle's check, a
    // tScheduleCycles key in a schedule's.
    int positionKey = 0;
    int row = 0;      // 0-based, in list order: the row of lbSelectedProcesses / lbSelectedCycles
    int sequence = 0; // the position's stored sequence number
    // Schedule check, process findings: the position inside that cycle (0 for the cycle's own).
    int cyclePositionKey = 0;
    int cycleSequence = 0;
    Kind kind = Kind::ProcessGone;
    // The names involved, the position's own first: the process (or cycle), then its
    // dependency or starting state; for a loop, the whole loop back to the process. A row
    // that is gone appears as "key N".
    QStringList names;
    QString text; // one line for a tooltip, the panel and the printed report
};
using Findings = QVector<Finding>;

// In list order, several findings of one position together. One statement reads the
// positions with their processes (on PostgreSQL only those that may have a finding, ranked and
// with their starting states judged by the server); then one statement per link of the
// dependency chains reads the processes those name beyond the cycle (10,000 to a statement on
// SQLite and PostgreSQL, 500 on other engines; none when the cycle holds all it names). The
// order and the loops are then judged in one pass in memory.
Findings checkCycle(Db& db, int cycleKey);
// A position of a cycle as its caller holds it (list order is the order given), and what the
// check reads of a process.
struct HeldPosition {
    int positionKey = 0;
    int sequence = 0;
    int processKey = 0; // 0: a placeholder, not a process
};
struct HeldProcess {
    int key = 0;
    int dependencyKey = 0;
    int startStateKey = 0;
    int type = 0;
    QString name;
};
// What checkCycle finds, for a cycle whose positions and their processes the caller has just
// read or written itself (a cycle made from another): only what those processes name beyond
// them is read, a statement per link of the chains; a position's process missing from
// `processes` is read by its key (none found: gone). The findings carry the given keys.
Findings checkHeldCycle(Db& db, const QVector<HeldPosition>& positions,
                        const QHash<int, HeldProcess>& processes);

// Cycles up to this many positions are checked whole after every edit: one statement reads
// them all, fewer than finding what an edit can change takes.
constexpr int kWholeCheckUpTo = 500;

// What a stored edit of a cycle's sequence changed: the positions it inserted or moved, and the
// processes it inserted or removed.
struct Edit {
    QVector<int> positions;
    QVector<int> processes;
};
// The findings of a cycle after an edit of its sequence, from those found before it: only what
// the edit can change is judged again (the positions of the processes it names and those whose
// process depends on one of them); the other positions keep their findings at the rows they
// stand at now. `order`: the cycle's positions in list order, as stored after the edit (numbered
// 1..n, as every edit leaves them). The result is what checkCycle would find, but for changes
// other users made meanwhile to processes the edit does not name. A few statements; a short
// cycle (up to kWholeCheckUpTo positions) or a large edit is checked as a whole.
Findings recheckCycle(Db& db, int cycleKey, const Findings& before, const QVector<int>& order,
                      const Edit& edit);
// The same for many cycles at once (the printed reports), per 500 cycles. Cycles without
// findings are not in the result.
QHash<int, Findings> checkCycles(Db& db, const QVector<int>& cycleKeys);
// In list order of the schedule's positions: one statement more than a cycle's, for the cycles.
Findings checkSchedule(Db& db, int scheduleKey);
QHash<int, Findings> checkSchedules(Db& db, const QVector<int>& scheduleKeys);

// The cycles that hold the process at a position (each once, by name); positions whose cycle
// is gone do not count.
NamedKeys cyclesUsing(Db& db, int processKey);

// The processes that need this one: as their dependency, as their starting state, or both.
struct Dependent {
    int key = 0;
    QString name;
    bool asDependency = false;
    bool asStartState = false;
};
QVector<Dependent> dependents(Db& db, int processKey);

// For every requirement of the version, how many processes name it (0 included). One statement.
QHash<int, int> coverage(Db& db, int versionKey);
// The same for the requirements of these keys only (0 and repeats left out), each with its
// count, 0 included: one statement.
QHash<int, int> coverageOf(Db& db, const QList<int>& requirementKeys);

} // namespace ChainCheck
