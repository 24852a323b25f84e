#pragma once

#include <QString>
#include <functional>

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

// The status an edit leaves, alike for every owner; `before` is the status read with the edit's
// stamp. Development: `toDevelopment` sets it (reporting its own failure, and false then).
// GiveBack: the status before the undone edit comes back where the record still holds the one
// that edit left; `restore(to, from)` writes it where the record holds `from` (true when it did;
// a DbError is reported after `errorPrefix`), and `show` selects what came back.
StatusChange statusAfterEdit(SequenceOwner::Status status, StatusChange undone, int before,
                             const std::function<bool()>& toDevelopment,
                             const std::function<bool(int to, int from)>& restore,
                             const std::function<void(int statusKey)>& show,
                             const QString& errorPrefix);
