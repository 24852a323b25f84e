#pragma once

#include "data/Sequence.h"
#include "sequence/ChainCheck.h"
#include "sequence/PositionStore.h"
#include "sequence/SequenceOwner.h"

#include <QVector>
#include <memory>
#include <optional>

class Db;
class QUndoStack;

// The stored sequence edits of the open record (a cycle, a schedule), newest last, so that the
// last ones can be undone through its position store: one command per edit on a QUndoStack, its
// undo calling the store. Every edit is stored at once, so is its undo; nothing is redone. The
// history belongs to one record: opening another drops it.
//
// An undo runs inside the caller's transaction, as every sequence edit does; the history
// forgets the edit only when the caller says the transaction committed (undoCommitted), or
// that the undo failed and the edit is to be given up (dropLast).
class SequenceUndo {
public:
    explicit SequenceUndo(const PositionStore& store);
    ~SequenceUndo();
    SequenceUndo(SequenceUndo&&) noexcept;
    SequenceUndo& operator=(SequenceUndo&&) noexcept;

    // The record whose edits are kept from now on; another than the one kept drops the history.
    void open(int ownerKey);
    int ownerKey() const { return m_ownerKey; }
    void clear();
    bool canUndo() const;

    // After an edit has committed: the new positions of an insert, the positions a removal
    // took, what a move returned; with the owner's status around it.
    void recordInsert(const QVector<int>& positionKeys, StatusChange status = {});
    void recordRemove(std::unique_ptr<PositionStore::Removed> removed, StatusChange status = {});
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
    // ones come back at their rows with what they held, the moved ones return to their rows.
    // Returns the keys of the positions it brought back or moved (to select them), none for an
    // undone insert. Throws DbError (the caller rolls back; the edit stays recorded).
    QVector<int> undoLast(Db& db);
    // The undo's transaction committed: the edit is forgotten.
    void undoCommitted();
    // The last edit could not be undone (another user removed one of its positions, say): it
    // is forgotten, with every older edit that names one of the positions it names (and so on
    // from those), since they can no longer be undone as they were recorded. The other edits
    // stay. Returns how many edits were forgotten.
    int dropLast();

    class Command;

private:
    // The edits that can be undone, oldest first.
    QVector<Command*> edits() const;
    Command* last() const;
    void push(std::unique_ptr<Command> edit);
    // An undo that never committed: its edit is the last again.
    void voidPending();

    // Enough for a working session; the oldest go first.
    static constexpr int kMaxEdits = 100;

    const PositionStore* m_store;
    std::unique_ptr<QUndoStack> m_stack;
    int m_ownerKey = 0;
    // The last undoLast undid its edit, whose transaction has not committed yet.
    bool m_pending = false;
};
