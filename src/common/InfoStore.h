#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class Db;

// Who created and who last changed a process, cycle or schedule, and when: one joined query.
namespace InfoStore {

enum class Kind { Process, Cycle, Schedule };

struct RecordInfo {
    QString name;        // empty for NULL
    QString description; // empty for NULL
    QString createdBy;   // "Unknown User" when the key is NULL or matches no user
    QDateTime created;   // invalid for NULL
    QString modifiedBy;
    QDateTime modified;
};

// The stored row of the record; a row that is not there (deleted by another user) is an error.
RecordInfo read(Db& db, Kind kind, int key);

// A user as the information dialogs and the reports name them: first name, one space, last
// name (a NULL part as empty text); "Unknown User" when no user row was found.
QString userName(const QVariant& userKey, const QVariant& first, const QVariant& last);

// A stored date in the locale's short date-and-time form; empty for NULL.
QString dateText(const QDateTime& value);

} // namespace InfoStore
