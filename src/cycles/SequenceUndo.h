#pragma once

#include "cycles/CycleStore.h"
#include "data/Sequence.h"
#include "schedules/ScheduleStore.h"
#include "sequence/ChainCheck.h"

#include <QVector>
#include <functional>
#include <optional>

class Db;

// The owner's status around a stored sequence edit: the one it held before and the one the edit
// left, so that the edit's undo gives it back.
struct StatusChange {
    int before = 0;
    int after = 0;
};

// What a sequence page asks of the editor of its record (the cycle or schedule shown).
struct SequenceOwner {
    // What an edit does to the record's status: "Development" (inserts, removals, moves), back
    // to what it was before the edit an undo undoes, or nothing (a position's binding).
    enum class Status { Development, GiveBack, Keep };
    // Inside a stored edit's transaction: the record stamped as the user's change, so that a
    // save of the record opened before it asks first, and its status as `status` says
    // (`undone`: the status around the edit being undone). A failed status change is reported
    // and leaves the edit going; a failed stamp throws DbError, and the edit is rolled back.
    // Returns the status around this edit.
    std::function<StatusChange(Status status, StatusChange undone)> edited;
    // The edit's transaction committed: the stamp it wrote is the editor's own from now on
    // (unless another user's change stood between).
    std::function<void()> committed;
    // The record's name as stored, for questions about it.
    std::function<QString()> name;
};

// The stored sequence edits of the open cycle or schedule, newest last, so that the last ones
// can be undone through the stores. Every edit is stored at once, so is its undo. The history
// belongs to one record: opening another drops it.
//
// An undo runs inside the caller's transaction, as every sequence edit does; the history
// forgets the edit only when the caller says the transaction committed (undoCommitted), or
// that the undo failed and the edit is to be given up (dropLast).
class SequenceUndo {
public:
    enum class Owner { Cycle, Schedule };
    explicit SequenceUndo(Owner owner)
        : m_owner(owner)
    {
    }

    // The record whose edits are kept from now on; another than the one kept drops the history.
    void open(int ownerKey);
    int ownerKey() const { return m_ownerKey; }
    void clear();
    bool canUndo() const { return !m_edits.isEmpty(); }

    // After an edit has committed: the new positions of an insert, the positions a removal
    // returned, what a move returned; with the owner's status around it.
    void recordInsert(const QVector<int>& positionKeys, StatusChange status = {});
    void recordRemove(const QVector<CycleStore::RemovedPosition>& removed,
                      StatusChange status = {});
    void recordRemove(const QVector<ScheduleStore::RemovedPosition>& removed,
                      StatusChange status = {});
    void recordMove(const Sequence::Moved& moved, StatusChange status = {});
    // The owner's status around the edit undoLast undoes next.
    StatusChange lastStatus() const;

    // The sequence as the page showed it before the last edit recorded (its entries in list
    // order) and the findings shown with it: its undo gives that sequence back, and with it those
    // findings, so neither needs reading or checking whole again. Positions brought back under
    // new keys are named by their new ones.
    struct Shown {
        NamedKeys entries;
        ChainCheck::Findings findings;
    };
    void keepShown(Shown before);
    // What keepShown kept for the edit undoLast undoes next, if anything.
    std::optional<Shown> shownBefore() const;
    // The findings were checked again (the sequence read anew, the Check button): what was kept
    // no longer is what the page knows.
    void forgetShown();
    // The sequence undone to, as stored (`now`), is the one shown before the edit (`before`), but
    // for the positions the undo brought back (`restored`) under new keys.
    bool givesBack(const Shown& before, const QVector<int>& now,
                   const QVector<int>& restored) const;

    // Undoes the last edit in the caller's transaction: the inserted positions go, the removed
    // ones come back at their rows with their own bindings, the moved ones return to their
    // rows. Returns the keys of the positions it brought back or moved (to select them), none
    // for an undone insert. Throws DbError (the caller rolls back; the edit stays recorded).
    QVector<int> undoLast(Db& db);
    // The undo's transaction committed: the edit is forgotten.
    void undoCommitted();
    // The last edit could not be undone (another user removed one of its positions, say): it
    // is forgotten, with every older edit that names one of the positions it names (and so on
    // from those), since they can no longer be undone as they were recorded. The other edits
    // stay. Returns how many edits were forgotten.
    int dropLast();

private:
    enum class Kind { Insert, Remove, Move };
    struct Edit {
        Kind kind = Kind::Insert;
        QVector<int> keys; // inserted or moved positions
        QVector<int> rows; // where moved positions came from
        QVector<CycleStore::RemovedPosition> cycleRemoved;
        QVector<ScheduleStore::RemovedPosition> scheduleRemoved;
        StatusChange status;
        std::optional<Shown> shown;
    };
    // The positions an edit names: inserted or moved ones, or the removed ones by their old keys.
    static QVector<int> positionsOf(const Edit& e);
    void push(Edit edit);
    // Removed positions come back under new keys: older edits then name the new ones.
    void rekey(const QVector<int>& from, const QVector<int>& to);

    // Enough for a working session; the oldest go first.
    static constexpr int kMaxEdits = 100;

    Owner m_owner;
    int m_ownerKey = 0;
    QVector<Edit> m_edits;
    // What the last undoLast brought back, applied to the history once it committed.
    QVector<int> m_pendingFrom, m_pendingTo;
    bool m_pending = false;
};
