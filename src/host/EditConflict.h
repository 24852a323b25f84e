#pragma once

#include "common/InfoStore.h"
#include "data/EditStamp.h"

#include <QString>
#include <functional>
#include <optional>

class Db;
class QWidget;

// What the user wants done with a save that found the record changed or deleted by another
// user since it was opened.
namespace EditConflict {

enum class Choice {
    Overwrite,  // save again over the other user's version
    Reload,     // show the stored record, dropping the edits
    KeepEditing // nothing written; the edits stay on screen
};

// A change asks who made it and when; a deletion is told, and the edits stay for Save As.
// `name` is the record's name as the user opened it.
Choice ask(Db& db, InfoStore::Kind kind, int key, const QString& name, const StampedSave& save);

// A position's binding found changed by another user since it was opened: the question with the
// name of the position's process.
Choice askPosition(const QString& processName);

// What a delete of the record the user opened does next.
enum class BeforeDelete {
    Delete, // nobody changed it, or the user chose to delete it all the same
    Stop,   // the user chose otherwise
    Gone    // another user deleted it already: told, and nothing is left to delete
};

// Before deleting the record the user opened, given what a check of it `found` against
// `opened`. Deleting it all the same makes `opened` the stamp found, for the delete to check
// again; No shows the stored record through `reload`.
BeforeDelete deleteAnyway(Db& db, InfoStore::Kind kind, int key, const QString& name,
                          EditStamp& opened, const StampedSave& found,
                          const std::function<void()>& reload);

// Saves through `write`, which is given the stamp the row must still carry and commits only a
// save that went through, asking at each conflict until the save goes through or the user
// stops. Reload runs `reload`; keeping the edits of a deleted record enables `saveAs`. `key`
// is read only when asking, so an insert inside `write` may still set it. Gives the stamp
// written, or nothing when the user stopped.
std::optional<EditStamp> saveAsking(Db& db, InfoStore::Kind kind, const int& key,
                                    const QString& name, const EditStamp& opened,
                                    const std::function<StampedSave(const EditStamp&)>& write,
                                    const std::function<void()>& reload, QWidget* saveAs);

} // namespace EditConflict
