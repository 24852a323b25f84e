#pragma once

#include "common/SaveAs.h"
#include "data/EditStamp.h"
#include "data/NamedKey.h"
#include "data/Sequence.h"
#include "history/ChangeLog.h"
#include "sequence/PositionStore.h"

#include <QDateTime>
#include <optional>

class Db;

// Schedules (tSchedule) and their cycle sequences (tScheduleCycles). The writes run inside the
// caller's transaction, but for the operations at the end (a user's whole command), which begin
// and commit their own; a row another user removed meanwhile is an error (DbError).
namespace ScheduleStore {

struct Schedule {
    QString name;
    std::optional<QString> description; // nullopt: NULL in the row
    int statusKey = 0;
};

// A NULL name or status is an error; a schedule that is gone is the missing-record error.
// `stamp` receives who saved it last and when.
Schedule read(Db& db, int scheduleKey, EditStamp* stamp = nullptr);
// Whether a schedule of the environment other than exceptKey has this name (0: any).
bool nameTaken(Db& db, const QString& name, int environmentKey, int exceptKey = 0);
// The same check as one step with the write of the name: inside the transaction that writes,
// takes the environment's name lock, then throws NameTaken when another schedule has the name.
void requireNameFree(Db& db, const QString& name, int environmentKey, int exceptKey = 0);
// Creator and modifier are the user, both dates `now`; returns the new key. `stamp` receives
// the new row's stamp as stored.
int insert(Db& db, const Schedule& schedule, int environmentKey, int userKey, const QDateTime& now,
           EditStamp* stamp = nullptr);
// The same, logged as one change of `action` holding the header's fields and `fields` (what the
// caller writes with it in the same transaction) instead of "Created".
int insert(Db& db, const Schedule& schedule, int environmentKey, int userKey, const QDateTime& now,
           const QString& action, const QVector<ChangeLog::Field>& fields);
// Name, description and status; the modifier and its date change, the creator does not.
// Writes only while the row still carries the stamp `opened`; otherwise nothing is written.
StampedSave update(Db& db, int scheduleKey, const Schedule& schedule, int userKey,
                   const QDateTime& now, const EditStamp& opened);
// The status alone: neither the modifier nor its date.
void setStatus(Db& db, int scheduleKey, int statusKey);
// The schedule with its keyword rows and its sequence rows.
void remove(Db& db, int scheduleKey);

// The sequence in position order: cycle name, keyed by the position's own key. Empty when the
// first position holds cycle 0; a position whose cycle is gone shows goneCycleName. A row that
// cannot be read is an error, and `partial` then holds the positions read before it.
NamedKeys sequence(Db& db, int scheduleKey, NamedKeys* partial = nullptr);
// What a position whose cycle no longer exists shows in place of the cycle's name.
QString goneCycleName(int cycleKey);
// A position for the cycle of version cycleVersionKey at list position `listPosition`
// (0-based): later positions move down by one. Returns the position's key.
int insertPosition(Db& db, int scheduleKey, int cycleKey, int cycleVersionKey, int listPosition);
// Removes a position (one already gone is no error); the later ones close the gap.
void removePosition(Db& db, int scheduleKey, int positionKey);
// A cycle to insert: the cycle and the version it is taken from.
struct CycleAt {
    int cycleKey = 0;
    int cycleVersionKey = 0;
};
// Several cycles at one list position, in the order given: one renumbering and few statements
// for them all. Returns the new positions' keys in list order. A cycle that is gone is an error
// (the caller rolls back).
QVector<int> insertPositions(Db& db, int scheduleKey, const QVector<CycleAt>& cycles,
                             int listPosition);
// A removed position, all it held: what putting it back needs.
struct RemovedPosition {
    int key = 0;
    int row = 0; // 0-based, in the list before the removal
    CycleAt cycle;
};
// Removes several positions with one renumbering; returns those removed, in list order. One
// already gone is no error, as for a single removal.
QVector<RemovedPosition> removePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys);
// Puts removed positions back at their rows, each with its cycle and version (under a new key,
// returned in the order given), also a position whose cycle is gone.
QVector<int> restorePositions(Db& db, int scheduleKey, const QVector<RemovedPosition>& positions);
// A removal kept for its undo, which puts the positions back through restorePositions.
using RemovedPositions = RemovedPositionsOf<RemovedPosition, &restorePositions>;
// Moves positions up, down or to a row, keeping their keys, versions and order (see
// Sequence::Move); one renumbering. A position not in the schedule is an error.
Sequence::Moved movePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys,
                              Sequence::Move move);
// Puts positions back at the rows given (undoing a move): the others keep their order.
void placePositions(Db& db, int scheduleKey, const QVector<int>& positionKeys,
                    const QVector<int>& rows);
// The position operations above, as the sequence component's undo calls them.
const PositionStore& positionStore();
// The whole stored sequence of one schedule, numbers and versions included, for another.
void copySequence(Db& db, int fromScheduleKey, int toScheduleKey);

// ---- operations ----
// The name check before Save As is the caller's, so it can answer it with its own message.

// Save As: a new schedule of the environment from `schedule` with the keywords given, and the
// sequence of `sourceKey`, in one transaction. Returns the copy's key. On a failure nothing is
// stored and SaveAsError says which step failed (Header, Keywords, Contents for the sequence,
// or Commit); NameTaken when, under the lock, a schedule of the environment has the name by
// then.
int saveAs(Db& db, int sourceKey, const Schedule& schedule, const QVector<int>& keywordKeys,
           int environmentKey, int userKey, const QDateTime& now);
// Delete: the schedule with its keyword and sequence rows, in one transaction. With
// `unchangedSince` only while the schedule still carries that stamp: otherwise nothing is deleted
// and the outcome says whether another user changed it (and its stamp now) or deleted it.
StampedSave deleteSchedule(Db& db, int scheduleKey, const EditStamp* unchangedSince = nullptr);
// Whether the schedule still carries `opened` (Saved), as a save would find it.
StampedSave checkUnchanged(Db& db, int scheduleKey, const EditStamp& opened);
// After a sequence edit, inside its transaction: the schedule's status becomes "Development".
// The step has a savepoint of its own, so when it fails (DbError) the edit can still be
// committed.
void markInDevelopment(Db& db, int scheduleKey);
// A stored edit of the schedule's sequence, inside its transaction: the schedule stamped as the
// user's change (see stampEdit; `returned` holds the status before).
StampedEdit stampEdit(Db& db, int scheduleKey, int userKey, const QDateTime& now,
                      const EditStamp& opened);
// Undoing a sequence edit: the status goes back to `before` while it is still `after`, the one
// the edit left. In a savepoint of its own. Returns whether it changed.
bool restoreStatus(Db& db, int scheduleKey, int before, int after);

} // namespace ScheduleStore
