#pragma once

#include "data/TextRows.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Db;
class clsNameDescPair;

// The statements of the requirements grid, import and export.
namespace RequirementStore {

// Appends the version's requirements in name order to `store`, clean. A NULL name is an
// error; the rows read before it stay in the store. A NULL description reads as empty.
void load(Db& db, int versionKey, clsNameDescPair& store);

// A stored requirement as the grid loaded it, by its key: what a save compares the row with,
// as the table records no change of its own.
struct Loaded {
    QString name;
    QString description;
};
using LoadedRows = QHash<int, Loaded>;

// A dirty row another user changed or deleted since it was loaded.
struct Conflict {
    int key = 0;
    QString name; // as loaded
    bool deleted = false;
};
// What to do with a row named in a conflict: write the user's values over the other user's
// (a deleted row is stored again), or leave the other user's as stored.
enum class Resolution { Overwrite, KeepTheirs };

// Writes the new and the dirty entries in one transaction. A dirty row found in `loaded` is
// written only while it is still stored as loaded, unless `resolved` decides it; when any such
// row is not, nothing is written and every one of them is returned, so the user can be asked
// once. A dirty row not in `loaded` is written whatever it holds (a vanished row is an error).
// The marks are left alone: the caller reloads after the commit, so a failed save keeps every
// edit marked. The names the save gives (new rows, renamed rows) are checked against the
// stored rows under the version's name lock: when another user stored one of them since the
// grid loaded, nothing is written and NameTaken names the first in the store's order.
QList<Conflict> save(Db& db, int versionKey, const clsNameDescPair& store,
                     const LoadedRows& loaded = {}, const QHash<int, Resolution>& resolved = {});

// Deletes one stored requirement by its key; a row another user removed is an error.
void remove(Db& db, int requirementKey);

// One row to add, as UTF-8 text.
struct NameDesc {
    QByteArrayView name;
    QByteArrayView description;
};
// Rows one multi-row INSERT carries, 3 bound values each. PostgreSQL's client library drops
// the connection when a statement's parameter description exceeds 30,000 bytes (about 7,490
// values), well below SQLite's 32,766.
constexpr int RowsPerInsert = 2000;

// Adds rows to a version, RowsPerInsert a statement. Each statement stores all its rows or
// none; the caller owns the transaction. Kept for a whole import: each statement is prepared
// once and keeps the version bound.
class Inserter {
public:
    Inserter(Db& db, int versionKey);
    ~Inserter();
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    // The texts need to stay valid only until this returns.
    void insert(const NameDesc* rows, int count);

private:
    std::unique_ptr<TextStatement> prepare(int rows, TextStatement::Runs runs);

    Db& m_db;
    const int m_versionKey;
    std::unique_ptr<TextStatement> m_full;
    std::unique_ptr<TextStatement> m_one;
};

// Gives the version's stored requirements named as each row the row's description, every
// stored requirement of that name; RowsPerInsert rows a statement, each statement one set-based
// UPDATE. A name given twice in one call keeps the last description. The caller owns the
// transaction.
class Updater {
public:
    Updater(Db& db, int versionKey);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void update(const NameDesc* rows, int count);

private:
    Db& m_db;
    const int m_versionKey;
    std::unique_ptr<TextStatement> m_full;
};

// Each name the version's requirements have, once, as UTF-8 (NULL names are left out).
void forEachName(Db& db, int versionKey, const std::function<void(QByteArrayView name)>& name);

// Every requirement of the version in name order, as the file's line: name TAB description,
// NULL texts as empty, UTF-8.
void forEachLine(Db& db, int versionKey, const std::function<void(QByteArrayView line)>& line);
// The same rows as name and description apart, for formats that quote each.
void forEachRequirement(Db& db, int versionKey,
                        const std::function<void(QByteArrayView name, QByteArrayView desc)>& row);

} // namespace RequirementStore
