#pragma once

#include "data/EditStamp.h"
#include "dialogs/InfoStore.h"

#include <QString>

class Db;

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

} // namespace EditConflict
