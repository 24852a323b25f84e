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

// Cycles (tCycle) and their process sequences (tCycleProcess). The writes run inside the
// caller's transaction, but for the operations at the end (a user's whole command), which begin
// and commit their own; a row another user removed meanwhile is an error (DbError).
namespace CycleStore {

// A record layout and one of its recordsets; 0 and the empty text for none.
struct Binding {
    int recordKey = 0;
    QString recordSet;
};

struct Cycle {
    QString name;
    QString description;
    int statusKey = 0;
    int dependencyKey = 0;
    int startStateKey = 0;
    bool automated = false;
    Binding binding;
};

// Reading a cycle: a NULL name, status or dependency is an error, a NULL description is empty,
// a NULL starting state or layout is none, a NULL automation flag means manual. On an error
// `partial` holds the values read before it. `stamp` receives who saved it last and when.
Cycle read(Db& db, int cycleKey, Cycle* partial = nullptr, EditStamp* stamp = nullptr);
// Whether another cycle of the version (any but exceptKey) has this name.
bool nameTaken(Db& db, const QString& name, int versionKey, int exceptKey = 0);
// The same check as one step with the write of the name: inside the transaction that writes,
// takes the version's name lock, then throws NameTaken when another cycle of it has the name.
void requireNameFree(Db& db, const QString& name, int versionKey, int exceptKey = 0);
// Every column as given; creator and modifier are the user, both dates `now`. `stamp`
// receives the new row's stamp as stored.
int insert(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
           EditStamp* stamp = nullptr);
// The same, logged as one change of `action` holding the header's fields and `fields` (what the
// caller writes with it in the same transaction) instead of "Created".
int insert(Db& db, const Cycle& cycle, int versionKey, int userKey, const QDateTime& now,
           const QString& action, const QVector<ChangeLog::Field>& fields);
// Every column but the creator's; the modifier and its date change. Writes only while the row
// still carries the stamp `opened`; otherwise nothing is written.
StampedSave update(Db& db, int cycleKey, const Cycle& cycle, int versionKey, int userKey,
                   const QDateTime& now, const EditStamp& opened);
// The status alone: neither the modifier nor its date.
void setStatus(Db& db, int cycleKey, int statusKey);

// The name of the first schedule (in position order) that holds the cycle; positions whose
// schedule is gone do not count.
std::optional<QString> scheduleUsing(Db& db, int cycleKey);
// The cycle with its keyword rows and its sequence rows.
void remove(Db& db, int cycleKey);

// The sequence in position order: process name, keyed by the position's own key. Empty when
// the first position holds process 0; a position whose process is gone shows goneProcessName.
NamedKeys sequence(Db& db, int cycleKey);
// The keys of sequence(), read without the processes: what tells whether the stored sequence
// is the one a page shows.
QVector<int> sequenceKeys(Db& db, int cycleKey);
// The stored sequence when its keys are not `shown` (another user edited it too), read only then.
std::optional<NamedKeys> sequenceIfOther(Db& db, int cycleKey, const QVector<int>& shown);
// What a position whose process no longer exists shows in place of the process's name.
QString goneProcessName(int processKey);

struct Position {
    int key = 0;
    Binding binding;
};
// A position for the process at list position `listPosition` (0-based): later positions move
// down by one. The position starts with the process's own binding.
Position insertPosition(Db& db, int cycleKey, int processKey, int listPosition);
// Removes a position; the later ones close the gap.
void removePosition(Db& db, int cycleKey, int positionKey);
// Several processes at one list position, in the order given: one renumbering and few
// statements for them all. Returns the new positions in list order. A process that is gone is
// an error (nothing is to be kept of the edit: the caller rolls back). `before` receives the
// cycle's positions in list order as they stood before the insert.
QVector<Position> insertPositions(Db& db, int cycleKey, const QVector<int>& processKeys,
                                  int listPosition, QVector<int>* before = nullptr);

// A removed position, all it held: what putting it back needs.
struct RemovedPosition {
    int key = 0;
    int row = 0; // 0-based, in the list before the removal
    int processKey = 0;
    Binding binding;
};
// Removes several positions with one renumbering; returns them in list order. A position
// another user removed meanwhile is an error. `before` receives the cycle's positions in list
// order as they stood before the removal.
QVector<RemovedPosition> removePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                                         QVector<int>* before = nullptr);
// Puts removed positions back at their rows, each with its process and binding (under a new
// key, returned in the order given), also a position whose process is gone.
QVector<int> restorePositions(Db& db, int cycleKey, const QVector<RemovedPosition>& positions);
// A removal kept for its undo, which puts the positions back through restorePositions.
using RemovedPositions = RemovedPositionsOf<RemovedPosition, &restorePositions>;

// Moves positions up, down or to a row, keeping their keys, bindings and order (see
// Sequence::Move); one renumbering. A position not in the cycle is an error.
Sequence::Moved movePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                              Sequence::Move move);
// Puts positions back at the rows given (undoing a move): the others keep their order.
void placePositions(Db& db, int cycleKey, const QVector<int>& positionKeys,
                    const QVector<int>& rows);

// A position's binding, or nullopt when the position is gone.
std::optional<Binding> positionBinding(Db& db, int positionKey);
void setPositionBinding(Db& db, int positionKey, const Binding& binding);
// The binding written only while the position still holds `loaded` (the binding as the user's
// Data frame read it): Saved, Changed (another user stored another binding since; nothing is
// written) or Deleted (the position is gone).
enum class BindingSave { Saved, Changed, Deleted };
BindingSave setPositionBindingOver(Db& db, int positionKey, const Binding& binding,
                                   const Binding& loaded);
// The position operations above, as the sequence component's undo calls them.
const PositionStore& positionStore();
// The whole stored sequence of one cycle, numbers and bindings included, for another.
void copySequence(Db& db, int fromCycleKey, int toCycleKey);

// ---- operations ----
// The checks before them (the name, the schedules that use a cycle) are the caller's, so it can
// answer each with its own message.

// Save As: a new cycle from `cycle` with the keywords given, and the sequence of `sourceKey`
// (none when it is 0), in one transaction. Returns the copy's key. On a failure nothing is
// stored and SaveAsError says which step failed (Header, Keywords, Contents for the sequence,
// or Commit); NameTaken when, under the lock, a cycle of the version has the name by then.
int saveAs(Db& db, int sourceKey, const Cycle& cycle, const QVector<int>& keywordKeys,
           int versionKey, int userKey, const QDateTime& now);
// Delete: the cycle with its keyword and sequence rows, in one transaction. With `unchangedSince`
// only while the cycle still carries that stamp: otherwise nothing is deleted and the outcome
// says whether another user changed the cycle (and the stamp it has now) or deleted it.
StampedSave deleteCycle(Db& db, int cycleKey, const EditStamp* unchangedSince = nullptr);
// Whether the cycle still carries `opened` (Saved), as a save would find it.
StampedSave checkUnchanged(Db& db, int cycleKey, const EditStamp& opened);
// After a sequence edit, inside its transaction: the cycle's status becomes "Development". The
// step has a savepoint of its own, so when it fails (DbError) the edit can still be committed.
void markInDevelopment(Db& db, int cycleKey);
// A stored edit of the cycle's sequence or of a position's binding, inside its transaction: the
// cycle stamped as the user's change (see stampEdit; `returned` holds the status before).
StampedEdit stampEdit(Db& db, int cycleKey, int userKey, const QDateTime& now,
                      const EditStamp& opened);
// Undoing a sequence edit: the status goes back to `before` while it is still `after`, the one
// the edit left (another user's status since stays). In a savepoint of its own, as
// markInDevelopment. Returns whether it changed.
bool restoreStatus(Db& db, int cycleKey, int before, int after);

} // namespace CycleStore
