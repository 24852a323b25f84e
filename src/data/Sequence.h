#pragma once

#include <QString>

class Db;

// An ordered child table: cycle positions, schedule positions.
struct SequenceTable {
    const char* table;  // e.g. "tCycleProcess"
    const char* key;    // the row's own key
    const char* parent; // the owner's key column
    const char* number; // the sequence number column
};

namespace Sequence {

// "number, key": the list order of a sequence, so that repeated numbers keep a stable order.
// Reading a sequence and renumbering it must agree on it.
QString orderBy(const SequenceTable& t);

// No rank reaches this: renumbering then leaves no number free.
constexpr int kNoFreeNumber = 2147483647;

// One statement for the whole sequence: every row gets its rank in list order (1..n), and
// from `freeNumber` on ranks move up by one to make room for a row about to be inserted.
// Rows that already hold their number are not written.
void renumber(Db& db, const SequenceTable& t, int parentKey, int freeNumber = kNoFreeNumber);

} // namespace Sequence
