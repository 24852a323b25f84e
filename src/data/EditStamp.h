#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

class Db;

// Who saved a record last and when, as read with the record. The date is kept as the
// database's own text of it, so comparing it again is exact whatever the engine keeps (text on
// SQLite, microseconds on PostgreSQL) and no time zone shift through a driver can touch it.
struct EditStamp {
    std::optional<int> userKey;  // nullopt: NULL
    std::optional<QString> date; // nullopt: NULL
    bool operator==(const EditStamp&) const = default;
};

// The columns of a table that record its last change.
struct StampColumns {
    const char* table;
    const char* key;
    const char* user;
    const char* date;
};

// "<user>, CAST(<date> AS TEXT)": the stamp in a select list, read back by stampAt.
QString stampColumns(const StampColumns& c);
EditStamp stampAt(const QVariant& user, const QVariant& date);

// A save checked against the stamp read at Open: Saved carries the stamp just written (so the
// user's next save is checked against their own), Changed the other user's.
struct StampedSave {
    enum class Outcome { Saved, Changed, Deleted } outcome = Outcome::Saved;
    EditStamp stamp;
};

// Whether the row still carries `opened`, read inside the caller's transaction with the row
// locked for it (a SQLite write transaction holds the whole file already), so a change or a
// delete that follows acts on the row as checked: Saved when it does, else Changed with the stamp
// it carries, or Deleted.
StampedSave checkUnchanged(Db& db, const StampColumns& c, int key, const EditStamp& opened);

// "UPDATE <table> SET <assignments> WHERE <key> = ?" that writes only while the row still
// carries `opened`: one statement when nothing changed; only when it wrote nothing is the row
// read again, to tell a change from a deletion. `values` are the assignments' values.
StampedSave updateUnchanged(Db& db, const StampColumns& c, const QString& assignments,
                            const QVariantList& values, int key, const EditStamp& opened);

// An edit of a record's parts (a cycle's or schedule's sequence, a position's binding) stored:
// the record's modifier and date become the user's and `now`, as a save of the record sets them,
// so that a save of it opened before the edit sees the change. `followed`: the row still carried
// `opened` (the stamp the user's editor holds), so the editor may hold the new one once the edit
// commits; otherwise another user's change stands between, and the editor's next save must still
// ask. `returned` is the value of the column `alsoReturn` as it was before the edit. A record
// that is gone is an error.
struct StampedEdit {
    EditStamp stamp;
    bool followed = false;
    QVariant returned;
};
StampedEdit stampEdit(Db& db, const StampColumns& c, int key, int userKey, const QDateTime& now,
                      const EditStamp& opened, const char* alsoReturn);
