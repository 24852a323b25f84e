#pragma once

#include "data/NamedKey.h"

#include <QHash>

class Db;

// Keyword assignments (tKeywordRel) of processes, cycles and schedules.
namespace KeywordStore {

enum class Owner { Process, Cycle, Schedule };

struct Assigned {
    int relKey = 0;     // iKeywordRelKey of the row
    int keywordKey = 0; // iKeywordKey
    QString name;
};

struct Lists {
    QVector<Assigned> selected; // the record's rows, in row order
    NamedKeys available;        // the application's keywords whose name is not selected
};

// Both lists of one record in one round trip or two; a row whose keyword is gone is an error.
// On an error, `partial` receives the selected rows read before it (the available list empty).
Lists fill(Db& db, Owner owner, int ownerKey, int appKey, Lists* partial = nullptr);

// The moves take every selected entry at once: one statement for the set, whatever its size
// (a statement per 500 entries beyond that, then in one transaction unless one is open).
//
// Process moves write at once, without a transaction of their own. Add returns the new rows'
// iKeywordRelKey in the order of keywordKeys.
QVector<int> addProcessKeywords(Db& db, const QVector<int>& keywordKeys, int processKey);
// Deletes the rows and returns the keyword key of each deleted row by its iKeywordRelKey. A row
// another user removed meanwhile is missing from the result: the caller reports it.
QHash<int, int> removeProcessKeywords(Db& db, const QVector<int>& relKeys);

// Cycle and schedule Remove: for each entry of keywordKeys, the first row of that keyword for
// the record, if any (a keyword listed twice takes its first two rows).
void removeKeywords(Db& db, Owner owner, const QVector<int>& keywordKeys, int ownerKey);

// Cycle and schedule Save, inside its transaction: adds a row for each keyword that has none
// yet; never deletes.
void synchronise(Db& db, Owner owner, int ownerKey, const QVector<int>& keywordKeys);

// Deleting and copying records.
void deleteAll(Db& db, Owner owner, int ownerKey);
void copyAll(Db& db, Owner owner, int fromKey, int toKey);

} // namespace KeywordStore
