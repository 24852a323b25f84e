#pragma once

#include <QString>
#include <QVector>

class Db;

// Where each requirement of a version is tested: the processes that name it, the cycles that
// run those processes, the schedules of the environment that hold those cycles; and the gaps
// the other way round. A few set-based statements for the whole version, and one statement per
// level opened in the tree. A position or a reference whose row is gone counts for nothing
// (a cycle that no longer exists runs no process); the gaps name such rows.
namespace TraceStore {

struct Requirement {
    int key = 0;
    QString name;
    int processes = 0; // processes of the version that name it
    int cycles = 0;    // cycles running one of them
    int schedules = 0; // schedules of the environment holding one of those cycles
    bool covered() const { return processes > 0; }
    bool run() const { return cycles > 0; }
    bool scheduled() const { return schedules > 0; }
};

struct Process {
    int key = 0;
    QString name, status, owner; // "None" for no status or owner
    int cycles = 0;
};

struct Cycle {
    int key = 0;
    QString name;
    int versionKey = 0;
    QString versionText;     // "Application - Version" of the cycle
    QVector<int> positions;  // where the process stands in it, in order
    int schedules = 0;
};

struct Schedule {
    int key = 0;
    QString name;
    int cycleVersionKey = 0;  // the cycle's version as the schedule records it
    QString cycleVersionText;
    QVector<int> positions;   // where the cycle stands in it, in order
};

// The requirements of the version by name, with what covers each: one statement.
QVector<Requirement> requirements(Db& db, int versionKey, int environmentKey);
// One level of the tree: one statement each.
QVector<Process> processesOf(Db& db, int versionKey, int requirementKey);
QVector<Cycle> cyclesOf(Db& db, int environmentKey, int processKey);
QVector<Schedule> schedulesOf(Db& db, int environmentKey, int cycleKey);

// Which requirements a view shows: every one without a filter; with filters, those that any
// of them lets through.
enum Filter {
    Uncovered = 1,   // no process names it
    Unrun = 2,       // named, but none of its processes is in a cycle
    Unscheduled = 4, // run, but in no schedule of the environment
};
bool passes(const Requirement& r, int filters);
// What the filters show, in a sentence; empty without filters.
QString filtersText(int filters);

struct Summary {
    int requirements = 0, covered = 0, run = 0, scheduled = 0;
};
Summary summarize(const QVector<Requirement>& requirements);
// "20,000 requirements: 15,000 covered (75%), 12,000 run in a cycle (60%), 8,000 scheduled (40%)"
QString summaryText(const Summary& s);

// The other way round: what covers no requirement, or is run or scheduled nowhere.
struct Gap {
    enum class Kind {
        NoRequirement,       // a process names no requirement (0 or NULL); state processes
                             // are never a gap
        RequirementGone,     // a process names a requirement that is not in its version
        ProcessInNoCycle,    // a process of the version in no cycle
        CycleInNoSchedule,   // a cycle of the version in no schedule of the environment
        ScheduleCycleGone,   // a schedule of the environment holds a cycle that no longer exists
    };
    Kind kind = Kind::NoRequirement;
    int key = 0;      // the process, cycle or schedule
    QString name;
    int otherKey = 0; // the requirement or cycle that is gone
    QString text() const;
};
// One statement; in the order of the kinds, then by name.
QVector<Gap> gaps(Db& db, int versionKey, int environmentKey);

// Every path from a requirement of the version to a schedule: one row per schedule position of
// each cycle position of each process; a path ends early where nothing follows (0 and empty
// names there). One statement; by requirement, process, cycle, position and schedule.
struct Path {
    int requirementKey = 0;
    QString requirement;
    int processKey = 0;
    QString process, status, owner;
    int cycleKey = 0;
    QString cycle;
    int position = 0;
    int scheduleKey = 0;
    QString schedule;
    int schedulePosition = 0;
};
QVector<Path> paths(Db& db, int versionKey, int environmentKey);
// The paths of the requirements the filters let through, judged by the paths themselves.
QVector<Path> passing(const QVector<Path>& paths, int filters);
// The requirements as their paths show them (what `requirements` reads, without the counts of
// cycles and schedules beyond one).
QVector<Requirement> requirementsOf(const QVector<Path>& paths);

} // namespace TraceStore
