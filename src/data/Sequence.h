#pragma once

#include "data/NamedKey.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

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

// The stored sequence, when its keys are not the ones a page shows (in its order): another user
// edited it too, and the page shows it as stored.
std::optional<NamedKeys> ifOther(const QVector<int>& shown, NamedKeys stored);

// One statement for the whole sequence: every row gets its rank in list order (1..n), and
// from `freeNumber` on ranks move up by one to make room for a row about to be inserted.
// `gap` is how many numbers are left free there (several rows inserted at one place).
// Rows that already hold their number are not written.
void renumber(Db& db, const SequenceTable& t, int parentKey, int freeNumber = kNoFreeNumber,
              int gap = 1);

// The numbers from `from` on moved by `by` (negative: down), the others left alone: the
// renumbering of a sequence numbered 1..n in list order after rows went in or out at one place.
void shiftFrom(Db& db, const SequenceTable& t, int parentKey, int from, int by);

// Makes room for `count` rows inserted together at row `listPosition` (0-based; past the end
// means last, as a list shown before another user's removal may ask) and returns the numbers
// they take, in order. Call lockOwner first.
// `before` receives the owner's rows in list order as they stood.
QVector<int> makeRoom(Db& db, const SequenceTable& t, int parentKey, int listPosition, int count,
                      QVector<int>* before = nullptr);

// Makes room for rows to be put back at the rows given (0-based, in the list they were taken
// from; past the end means last, and rows that collide take the next free one, keeping their
// order): the rows now stored keep their order around them. Reads the sequence once and writes
// the numbers that change in one statement; returns the numbers the new rows take, in the order
// given. Call lockOwner first.
QVector<int> makeRoomAt(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& rows);

// Where a move takes the given rows. Up and Down move each row past the nearest row not moved
// (rows already at that end stay); ToRow gathers them as one block starting at `row` of the
// result (clamped to the list). Either way the moved rows keep their order in the list.
struct Move {
    enum class Kind { Up, Down, ToRow };
    Kind kind = Kind::Up;
    int row = 0;
    static Move up() { return {Kind::Up, 0}; }
    static Move down() { return {Kind::Down, 0}; }
    static Move toRow(int row) { return {Kind::ToRow, row}; }
};

// The rows (0-based) a move took the keys from and to, in list order: what undoing it needs,
// and what a list selects afterwards.
struct Moved {
    QVector<int> keys;
    QVector<int> fromRows;
    QVector<int> toRows;
};

// Moves the owner's rows with these keys; every row keeps its key and its other columns, and
// the whole sequence is renumbered 1..n in one statement. A key not in the owner's sequence
// (another user removed it) is an error and nothing is changed. Call lockOwner first.
Moved move(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys, Move how);

// Puts each key at its row (0-based) of the result, the other rows filling the rows left in
// their order, all numbered 1..n in one statement. Rows past the end are taken as the last
// ones, keeping their order. Keys not in the sequence are an error. Call lockOwner first.
void place(Db& db, const SequenceTable& t, int parentKey, QVector<int> keys, QVector<int> rows);

// The program's own integers (keys, rows, numbers) in one statement: bound while few, written out
// as numbers beyond that, because the engines bind only so many values in a statement (SQLite
// 32,766, PostgreSQL 65,535) and an edit of tens of thousands of positions is still one
// statement. Only integers go this way: no text ever reaches a statement unbound.
class IntArgs {
public:
    // `count`: how many values the statement will take through this object.
    IntArgs(QVariantList& bound, qsizetype count);
    // "?" with the value bound, or the number itself.
    QString operator()(int value);
    // "a, b, c" for an IN list.
    QString list(const QVector<int>& values);

    static constexpr qsizetype kMaxBound = 2000;

private:
    QVariantList& m_bound;
    bool m_bind;
};
// The keys without repeats, each where it first stands.
QVector<int> distinct(const QVector<int>& keys);

} // namespace Sequence
