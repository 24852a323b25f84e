#pragma once

#include "data/NamedKey.h"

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

// Process moves write at once, one row each, without a transaction.
int addProcessKeyword(Db& db, int keywordKey, int processKey); // the new iKeywordRelKey
// Deletes the row and returns its keyword's key; a row another user removed is an error.
int removeProcessKeyword(Db& db, int relKey);

// Cycle and schedule Remove: deletes the first row of that keyword for the record, if any.
void removeKeyword(Db& db, Owner owner, int keywordKey, int ownerKey);

// Cycle and schedule Save, inside its transaction: adds a row for each keyword that has none
// yet; never deletes.
void synchronise(Db& db, Owner owner, int ownerKey, const QVector<int>& keywordKeys);

// Deleting and copying records.
void deleteAll(Db& db, Owner owner, int ownerKey);
void copyAll(Db& db, Owner owner, int fromKey, int toKey);

} // namespace KeywordStore
