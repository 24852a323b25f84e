#pragma once

#include "data/Schema.h"

#include <QVector>

class Db;

// Brings an existing repository's indexes up to what Tarsel's queries need. It only ever adds
// indexes: tables, columns, rows and the indexes already there stay as they are.
namespace AddIndexes {

// Adds each index of the schema files that the repository lacks and returns them in the
// order added. An index counts as there when its table has any index, whatever its name,
// whose leading columns are the same columns in the same order, so a second run adds nothing.
// A failure throws DbError naming the index and what was added before it (that stays).
QVector<Schema::Index> addMissing(Db& db);

// "tProcess (iProcessVerKey, sProcessName)"
QString describe(const Schema::Index& index);

} // namespace AddIndexes
