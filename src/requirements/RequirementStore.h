#pragma once

#include <QString>
#include <QVector>
#include <functional>

class Db;
class clsNameDescPair;

// The statements of the requirements grid, import and export.
namespace RequirementStore {

// Appends the version's requirements in name order to `store`, clean. A NULL name is an
// error; the rows read before it stay in the store. A NULL description reads as empty.
void load(Db& db, int versionKey, clsNameDescPair& store);

// Writes the new and the dirty entries in one transaction. The marks are left alone: the
// caller reloads after the commit, so a failed save keeps every edit marked.
void save(Db& db, int versionKey, const clsNameDescPair& store);

// Deletes one stored requirement by its key; a row another user removed is an error.
void remove(Db& db, int requirementKey);

struct NameDesc {
    QString name;
    QString description;
};
// Rows one multi-row INSERT carries, 3 bound values each. PostgreSQL's client library drops
// the connection when a statement's parameter description exceeds 30,000 bytes (about 7,490
// values), well below SQLite's 32,766.
constexpr int RowsPerInsert = 2000;
// Adds rows to the version, RowsPerInsert a statement. Each statement stores all its rows or
// none; the caller owns the transaction.
void insert(Db& db, int versionKey, const NameDesc* rows, int count);

// Every requirement of the version in name order; NULL texts as empty.
void forEach(Db& db, int versionKey,
             const std::function<void(const QString& name, const QString& description)>& row);

} // namespace RequirementStore
