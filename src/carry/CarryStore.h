#pragma once

#include "sequence/ChainCheck.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class Db;

// Carrying cycles and schedules into another version of the application: each position is
// mapped to the process (or cycle) of the same name in the target version, in one statement per
// cycle or schedule; then each cycle (or the schedule) is written in a transaction of its own.
// Planning reads only, so a preview and a dry run write nothing.
namespace CarryStore {

// How a position's process (a schedule's: cycle) was found in the target version.
enum class Match {
    Exact,        // a process of exactly that name
    IgnoringCase, // no exact name, but exactly one that differs only in case
    Ambiguous,    // no exact name, and several that differ only in case: treated as missing
    Missing,      // none of that name
    Kept,         // the process belongs to neither version (or already to the target): kept
    Gone,         // the position's process row no longer exists: treated as missing
};

enum class StateChange { None, NowState, NoLongerState };

struct Binding {
    int recordKey = 0;
    QString recordSet;
};

struct PositionRow {
    int positionKey = 0;
    int sequence = 0; // the source position's stored number
    int number = 0;   // its number in the carried cycle; 0 when it is left out
    int sourceKey = 0;
    QString sourceName;
    int targetKey = 0; // 0 when missing
    QString targetName;
    QStringList candidates; // Ambiguous: the names that differ only in case
    Match match = Match::Missing;
    StateChange state = StateChange::None;
    bool bindingDropped = false;
    Binding binding; // what the carried position holds

    bool missing() const
    {
        return match == Match::Missing || match == Match::Ambiguous || match == Match::Gone;
    }
};

// The preview's text for a row: "matched", "matched ignoring case", "missing", ... joined by
// "; " when a row has several (say "matched ignoring case; binding dropped").
QString outcomeText(const PositionRow& row);

struct Options {
    bool bindings = true;       // ckCarryBindings
    bool keywords = true;       // ckCarryKeywords
    bool stopOnMissing = false; // optMissingStop: a missing process carries nothing of the cycle
};

// What carrying one cycle would do (or did).
struct CyclePlan {
    int sourceKey = 0;
    QString name;
    bool nameTaken = false; // the target version already has a cycle of that name
    QVector<PositionRow> rows;
    int missing = 0; // rows whose process has no namesake
    int kept = 0;    // rows of a process of neither version, kept as they are
    // The cycle's own dependency and starting state, mapped by name; the notes say what could
    // not be mapped.
    int dependencyKey = 0;
    int startStateKey = 0;
    QStringList notes;
    // What the check of the carried cycle needs of the processes its positions point at, as
    // the mapping read them, by key.
    QHash<int, ChainCheck::HeldProcess> targets;

    // Why it is refused ("name taken", ...), empty when it can be carried.
    QString refusal(const Options& options) const;
};

// One statement for the positions (the join by name), a few for the header.
CyclePlan planCycle(Db& db, int cycleKey, int fromVersionKey, int toVersionKey,
                    const Options& options);

struct CycleResult {
    enum class Status { Carried, Refused, Failed };
    Status status = Status::Failed;
    CyclePlan plan;
    QString reason; // Refused, Failed: why
    int newKey = 0;
    int carried = 0, skipped = 0;
    ChainCheck::Findings findings; // Carried: the chain check of the new cycle
};

// Carries one cycle in one transaction (planning again inside it): a refusal or a failure
// stores nothing of it. The new cycle is checked after the commit.
CycleResult carryCycle(Db& db, int cycleKey, int fromVersionKey, int toVersionKey,
                       const Options& options, int userKey, const QDateTime& now);
// Each cycle on its own: one that is refused or fails leaves nothing and the others go on.
QVector<CycleResult> carryCycles(Db& db, const QVector<int>& cycleKeys, int fromVersionKey,
                                 int toVersionKey, const Options& options, int userKey,
                                 const QDateTime& now);
// The summary the window shows and the command line prints: what was carried, skipped and
// why, with the chain check's findings.
QString summaryText(const QVector<CycleResult>& results);

// ---- schedules ----

struct SchedulePositionRow {
    int positionKey = 0;
    int sequence = 0;
    int number = 0;
    int sourceKey = 0; // the cycle
    QString sourceName;
    int sourceVersionKey = 0;
    int targetKey = 0; // the cycle the copy holds (the source's own when it is kept)
    QString targetName;
    int targetVersionKey = 0;
    QStringList candidates;
    Match match = Match::Missing; // Missing, Ambiguous, Gone: the source's cycle is kept
};
QString outcomeText(const SchedulePositionRow& row);

struct SchedulePlan {
    int sourceKey = 0;
    QString sourceName;
    QString newName;
    bool nameTaken = false; // another schedule of the environment has the new name
    QVector<SchedulePositionRow> rows;
    int unmapped = 0; // positions that keep their cycle because it has no namesake
};

// One statement for the positions.
SchedulePlan planSchedule(Db& db, int scheduleKey, int toVersionKey, const QString& newName,
                          int environmentKey);

struct ScheduleResult {
    bool carried = false;
    SchedulePlan plan;
    QString reason;
    int newKey = 0;
    ChainCheck::Findings findings;
};
// A copy of the schedule under `newName` (the header as Save As makes it, its keywords), each
// position pointing at the namesake cycle of the target version, in one transaction.
ScheduleResult carrySchedule(Db& db, int scheduleKey, int toVersionKey, const QString& newName,
                             int environmentKey, int userKey, const QDateTime& now);
QString summaryText(const ScheduleResult& result);

// The key of the status named "Planning", 0 when none is.
int planningStatus(Db& db);

} // namespace CarryStore
