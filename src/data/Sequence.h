#pragma once

#include "data/NamedKey.h"

#include <QString>

class Db;

// An ordered child table: cycle positions, schedule positions.
struct SequenceTable {
    const char* table;  // e.g. "tCycleProcess"
    const char* key;    // the row's own key
    const char* parent; // the owner's key column
    const char* number; // the sequence number column
    const char* owner;  // the owner's table, keyed by `parent`
};

namespace Sequence {

// What a page says when the sequence it showed was not the stored one at an edit.
inline QString changedByAnotherUserMessage()
{
    return QStringLiteral("The sequence was changed by another user; it is shown as stored now.");
}

// "number, key": the list order of a sequence, so that repeated numbers keep a stable order.
// Reading a sequence and renumbering it must agree on it.
QString orderBy(const SequenceTable& t);

// No rank reaches this: renumbering then leaves no number free.
constexpr int kNoFreeNumber = 2147483647;

// Serialises edits of one owner's sequence: called first inside the edit's transaction, it
// waits until another user's edit of the same sequence has committed, so each renumbering
// sees the other's rows. PostgreSQL locks the owner's row; a SQLite write transaction holds
// the file's write lock from its start already. A deleted owner is an error.
void lockOwner(Db& db, const SequenceTable& t, int parentKey);

// The keys a page shows are the stored sequence's, in its order.
bool sameKeys(const QVector<int>& shown, const NamedKeys& stored);

// One statement for the whole sequence: every row gets its rank in list order (1..n), and
// from `freeNumber` on ranks move up by one to make room for a row about to be inserted.
// Rows that already hold their number are not written.
void renumber(Db& db, const SequenceTable& t, int parentKey, int freeNumber = kNoFreeNumber);

} // namespace Sequence
