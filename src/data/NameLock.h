#pragma once

#include <QString>

class Db;

// Names unique within a scope (a version's processes, cycles and requirements, an environment's
// schedules) have no constraint in the schema to keep them so: other modules' rows may already
// break the rule. A writer therefore checks a name and writes it as one step: inside the
// transaction that writes, it first takes the lock every writer of the scope takes, then checks.
// SQLite's write transactions begin IMMEDIATE and so hold the file's write lock already; the
// other engines lock the scope's rows until the transaction ends.
namespace NameLock {

// The version's row: its processes', cycles' and requirements' names.
void version(Db& db, int versionKey);
// Every version's row: process names that must differ from those of every version.
void everyVersion(Db& db);
// The environment's rows of tEnvironmentDetail: its schedules' names.
void environment(Db& db, int environmentKey);

} // namespace NameLock

// A name another record of the scope holds, found under the lock: the write stops, and the
// transaction is rolled back, before anything of it is stored. Not a DbError: the caller shows
// its own refusal, not an error.
class NameTaken {
public:
    explicit NameTaken(QString name)
        : m_name(std::move(name))
    {
    }
    const QString& name() const { return m_name; }

private:
    QString m_name;
};
