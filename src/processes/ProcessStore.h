#pragma once

#include "common/SaveAs.h"
#include "data/EditStamp.h"
#include "data/NamedKey.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Db;

// The statements of the process editor: the header row, its deletion with everything that
// belongs only to it, its copy with its recorded steps, and the filtered process list.
//
// Who owns the transaction: the operations at the end (a user's whole command) begin and commit
// their own, so they are never called inside one; every other write runs inside the caller's.
namespace ProcessStore {

// The header as the editor writes it.
struct Header {
    QString name;
    QString description;
    int roleKey = 0;
    int startStateKey = 0;
    int dependencyKey = 0;
    int ownerKey = 0;
    int statusKey = 0;
    int requirementKey = 0;
    int type = 0; // 1: state process
    bool automated = true;
    int recordKey = 0;
    QString data; // recordset name
};

// The header as stored. The six reference keys stay empty when NULL: the editor reports that
// at the point it shows them.
struct Stored {
    QString name;
    QString description; // empty when NULL
    std::optional<int> roleKey, statusKey, dependencyKey, startStateKey, ownerKey, requirementKey;
    int recordKey = 0; // 0 when NULL
    QString data;
    bool automated = false; // NULL counts as manual
    int type = 0;
    EditStamp modified; // read with the rest, so a later Save can tell another user's change
};

// A missing row is an error.
Stored load(Db& db, int processKey);

// Save: the name within the version, other than the process itself. Save As: in any version.
bool nameUsedInVersion(Db& db, const QString& name, int versionKey, int exceptProcessKey);
bool nameUsed(Db& db, const QString& name);
// Save's check as one step with its write: inside the transaction that writes the name, takes
// the version's name lock, then throws NameTaken when another process of the version has it.
void requireNameFree(Db& db, const QString& name, int versionKey, int exceptProcessKey);

// Creator and modifier are both `userKey` at `now`; every write marks the process not compiled.
int insert(Db& db, const Header& h, int versionKey, int userKey, const QDateTime& now);
// Writes only while the row still carries the stamp `opened` (read at Open); otherwise nothing
// is written and the outcome says whether another user changed or deleted it.
StampedSave update(Db& db, int processKey, const Header& h, int versionKey, int userKey,
                   const QDateTime& now, const EditStamp& opened);

// Deletion checks: the names of the cycles that hold the process, joined by ", " (positions
// whose cycle is gone do not count), and whether the version names it as one of its five
// state processes.
std::optional<QString> cycleUsing(Db& db, int processKey);
bool isStateProcessOfVersion(Db& db, int processKey, int versionKey);

// The process with its step windows, their steps and its keyword rows; a few statements
// whatever the number of steps. Run it inside the caller's transaction. Returns the key of the
// requirement it named (0 for none).
int remove(Db& db, int processKey);

// Copies the step windows of `fromKey` to `toKey` and each one's steps under its own copy,
// keeping sequence numbers (gaps included); a NULL argument becomes "". A NULL in another
// copied column is an error. A few statements whatever the number of steps.
void copySteps(Db& db, int fromKey, int toKey);

// The process list of a version.
enum class ListOrder { ByName, AsStored };
NamedKeys processes(Db& db, int versionKey, ListOrder order);
NamedKeys processesCreatedBy(Db& db, int versionKey, int userKey);
NamedKeys processesOwnedBy(Db& db, int versionKey, int userKey);

// ---- operations ----
// The checks before them (the name, the cycles and the version that use a process) are the
// caller's, so it can answer each with its own message.

// Save As: a new process from `h`, with the step windows, steps and keywords of `sourceKey`
// (nothing more when it is 0), in one transaction. Returns the copy's key. On a failure nothing
// is stored and SaveAsError says which step failed (Header, Contents for the steps, Keywords or
// Commit). The name is checked again under the lock of every version's names, in the same
// transaction: NameTaken when a process of any version has it by then.
int saveAs(Db& db, int sourceKey, const Header& h, int versionKey, int userKey,
           const QDateTime& now);
// Delete: the process with everything that is its own, in one transaction. With
// `unchangedSince` only while the process still carries that stamp: otherwise nothing is
// deleted and the outcome says whether another user changed it (and its stamp now) or deleted it.
// `namedRequirement`, when given, gets the key of the requirement the deleted process named (0 for
// none), whose count of processes it lowered.
StampedSave deleteProcess(Db& db, int processKey, const EditStamp* unchangedSince = nullptr,
                          int* namedRequirement = nullptr);
// Whether the process still carries `opened` (Saved), as a save would find it.
StampedSave checkUnchanged(Db& db, int processKey, const EditStamp& opened);

} // namespace ProcessStore
