#pragma once

#include "cycles/CycleStore.h"
#include "data/Sequence.h"
#include "schedules/ScheduleStore.h"

#include <QVector>

class Db;

// The stored sequence edits of the open cycle or schedule, newest last, so that the last ones
// can be undone through the stores. Every edit is stored at once, so is its undo. The history
// belongs to one record: opening another drops it.
//
// An undo runs inside the caller's transaction, as every sequence edit does; the history
// forgets the edit only when the caller says the transaction committed (undoCommitted), so a
// failed undo can be tried again.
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
    // returned, what a move returned.
    void recordInsert(const QVector<int>& positionKeys);
    void recordRemove(const QVector<CycleStore::RemovedPosition>& removed);
    void recordRemove(const QVector<ScheduleStore::RemovedPosition>& removed);
    void recordMove(const Sequence::Moved& moved);

    // Undoes the last edit in the caller's transaction: the inserted positions go, the removed
    // ones come back at their rows with their own bindings, the moved ones return to their
    // rows. Returns the keys of the positions it brought back or moved (to select them), none
    // for an undone insert. Throws DbError (the caller rolls back; the edit stays recorded).
    QVector<int> undoLast(Db& db);
    // The undo's transaction committed: the edit is forgotten.
    void undoCommitted();

private:
    enum class Kind { Insert, Remove, Move };
    struct Edit {
        Kind kind = Kind::Insert;
        QVector<int> keys; // inserted or moved positions
        QVector<int> rows; // where moved positions came from
        QVector<CycleStore::RemovedPosition> cycleRemoved;
        QVector<ScheduleStore::RemovedPosition> scheduleRemoved;
    };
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
