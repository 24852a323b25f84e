#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class Db;

// The change history: who changed which record, when, and each column from what to what. The
// tables are the suite's and optional (tarsel-admin add-history adds them); where they are
// missing nothing is logged and nothing fails.
//
// A write path logs through one call, inside its own transaction and before it commits:
//
//     ChangeLog::Change c{ChangeLog::Kind::Process, key, name, versionKey, "Changed"};
//     ChangeLog::addField(c, "sProcessName", oldName, newName);
//     ChangeLog::record(db, userKey, now, c);
//
// A failed log write throws DbError like any statement, so the caller's transaction rolls the
// whole save back and reports the first error.
//
// A write of many records at once (a bulk edit) is one change of record key 0, named for what
// it did, whose fields each name their own record:
//
//     ChangeLog::Change c{ChangeLog::Kind::Process, 0, "Set Fields", versionKey,
//                         "Set the status of 120 processes", {}};
//     for (const auto& p : changed)
//         ChangeLog::addField(c, "iProcessStatusKey", p.oldStatus, newStatus, {}, {}, p.key);
//     ChangeLog::record(db, userKey, now, c);
//
// For thousands of records, recordStored() has the database write those fields from the rows
// as stored, before the write and in one statement (Set Fields does).
namespace ChangeLog {

enum class Kind { Process, Cycle, Schedule, Requirement };
// "Process", "Cycle", "Schedule", "Requirement": what the kind column holds.
QString kindName(Kind kind);
// The kind a name (any case) stands for; false when it is none of them.
bool kindFromName(const QString& name, Kind* kind);

// One column's change: the values as stored, and as a person reads them (a status's name for
// its key); an empty shown text means the stored value is the readable one.
struct Field {
    QString column;
    QVariant oldValue;
    QVariant newValue;
    QString oldShown;
    QString newShown;
    // The values are lists of keys ("12,15"), shown as the names they stand for ("Login, Pay").
    bool keyList = false;
    // The record the field is of, in a change of many records (a bulk edit): 0 for the
    // change's own record.
    int recordKey = 0;
    std::optional<Kind> recordKind; // nullopt: the change's kind
};

struct Change {
    Kind kind = Kind::Process;
    int recordKey = 0;  // 0 for a change of many records, each field naming its own
    QString recordName; // the record's name at the time
    int versionKey = 0; // the version of a process, cycle or requirement; 0 for a schedule
    QString action;     // "Created", "Changed", "Deleted", "Created as a copy of X", ...
    QVector<Field> fields;
};

// Adds a field change when the two values differ (NULL and a value differ; 1 and "1" do not).
// `recordKey` (and `recordKind`) name the field's own record in a change of many records.
void addField(Change& change, const QString& column, const QVariant& oldValue,
              const QVariant& newValue, const QString& oldShown = QString(),
              const QString& newShown = QString(), int recordKey = 0,
              std::optional<Kind> recordKind = std::nullopt);
// The same for every column of two rows read alike (`columns[i]` names old[i] and new[i]).
void addFields(Change& change, const QStringList& columns, const QVariantList& oldValues,
               const QVariantList& newValues);

// Whether this repository keeps a history (both tables there); the catalogue is read once
// per connection.
bool isKept(Db& db);
// A record's `columns` as stored in `table`, the old values of a change about to be written;
// empty where no history is kept, so the read costs nothing there. Throws DbError.
QVariantList storedBefore(Db& db, const QString& table, const QString& keyColumn,
                          const QStringList& columns, int key);

// Writes one change with its field changes: one statement for the change and one for all its
// fields (a few for thousands). Reference columns the change names get their names as shown
// text, read in one statement. Nothing happens where the history is not kept.
// Returns the change's key (0 where the history is not kept).
int record(Db& db, int userKey, const QDateTime& when, const Change& change);

// A change of many records that sets one value on each (a bulk edit of thousands): the field
// changes are written by the database from the rows as they are stored, in one statement, so
// that nothing goes to and fro per record. `rows` is a SELECT, with its bound `rowValues`, of
// the records to be written, before the write: their key as k and, for each column, its stored
// value under the name `source` (the column's own name when empty). Every record whose stored
// value differs from `newValue` gets that column's field change, with the shown texts record()
// gives. Records the change (its own fields as record() does) and returns its key; nothing
// happens where the history is not kept.
struct StoredColumn {
    QString column;
    QVariant newValue;
    QString source;
};
int recordStored(Db& db, int userKey, const QDateTime& when, const Change& change,
                 const QString& rows, const QVariantList& rowValues,
                 const QVector<StoredColumn>& columns);

// The user signed in on this connection, for the writes that are not told who makes them (a
// deletion, a keyword moved): recordAsSignedIn() logs them as that user, at the local time.
void setSignedInUser(Db& db, int userKey);
int signedInUser(Db& db);
void recordAsSignedIn(Db& db, const Change& change);

// Sequence edits: the position operations do not know who edits, so each one notes what it
// did, and the stamp the editor writes in the same transaction records the note with the
// user and time of that stamp. A note from a transaction that did not get that far is never
// recorded. Each note replaces the one before within the transaction, unless `append`.
void note(Db& db, const Change& change, bool append = false);
// The note of a sequence edit, one line in each position operation: `column`'s values before
// and after as one field change of two key lists (an empty list is NULL), e.g. the processes
// removed as the old value of "iProcessKey": one row however many positions the edit took. A
// record key of 0 is the record the editor stamps.
void notePositions(Db& db, Kind kind, int recordKey, const QString& action, const QString& column,
                   const QVector<int>& oldValues, const QVector<int>& newValues);
// "1 process", "3 processes": for the actions' texts.
QString counted(qsizetype n, const char* one, const char* many);
// The action of a move: one position moved is named by what it holds (`nameOfPosition`, a
// SELECT of that name by the position's key), since its numbers alone do not say what moved;
// several are counted. Reads only where the history is kept. Throws DbError.
QString movedAction(Db& db, const QVector<int>& positionKeys, const QString& nameOfPosition);
// 0-based rows as the 1-based positions a person reads.
QVector<int> positionsOf(QVector<int> rows);
// Records the note of this transaction for the record given (if any), then forgets it.
void recordNoted(Db& db, Kind kind, int recordKey, int userKey, const QDateTime& when);
// A field the edit changed after its note was recorded (the status a sequence edit sets):
// added to that change, when this transaction recorded one for the record.
void addToRecorded(Db& db, Kind kind, int recordKey, const Field& field);
// Whether this transaction recorded a note for the record: what addToRecorded adds to.
bool recordedFor(Db& db, Kind kind, int recordKey);

// A save that found the record changed by another user keeps what it meant to write, so the
// question that follows can set the user's values beside theirs (the newest attempt for the
// record; new values only).
void noteAttempt(Db& db, const Change& attempt);
std::optional<Change> attempt(Db& db, Kind kind, int recordKey);
// The fields with their shown texts filled in as record() fills them (one statement).
QVector<Field> described(Db& db, const QVector<Field>& fields);

// A value as the history keeps it: NULL stays NULL, a date as "yyyy-MM-dd hh:mm:ss", a flag
// as "1" or "0".
QVariant storedText(const QVariant& value);

} // namespace ChangeLog
