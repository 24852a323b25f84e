#pragma once

#include "data/NamedKey.h"

#include <functional>

class Db;

// The queries behind the main window's reference lists. Each returns the rows in the order
// the list shows them; a NULL name is an error (DbError), as the lists require a name.
namespace ReferenceStore {

// The status a cycle or schedule takes on every edit of its sequence: "Development".
constexpr int kDevelopmentStatusKey = 6;

NamedKeys roles(Db& db);
// The version's requirements with their descriptions, for the command line's list.
struct Requirement {
    int key = 0;
    QString name;
    QString description;
};
QVector<Requirement> requirements(Db& db, int versionKey);
// The same rows handed over one at a time as they are read, for a caller that writes each out
// and keeps none; an exception from `row` stops the read and passes on.
void requirements(Db& db, int versionKey, const std::function<void(const Requirement&)>& row);
NamedKeys stateProcesses(Db& db, int versionKey);
NamedKeys statuses(Db& db);
// "Last, First"; a NULL part shows as empty text.
NamedKeys users(Db& db);
struct Process {
    int key = 0;
    QString name;
    bool isState = false;
};
QVector<Process> processes(Db& db, int versionKey);
// The same rows handed over one by one as read, for a caller that keeps them its own way (a
// million processes are not held twice).
void eachProcess(Db& db, int versionKey, const std::function<void(Process&&)>& row);
NamedKeys cycles(Db& db, int versionKey);
NamedKeys schedules(Db& db, int environmentKey);
NamedKeys layouts(Db& db, int environmentKey);
NamedKeys keywords(Db& db, int appKey);
// The same lists a row at a time, as requirements() above.
using NamedKeyRow = std::function<void(const NamedKey&)>;
void cycles(Db& db, int versionKey, const NamedKeyRow& row);
void schedules(Db& db, int environmentKey, const NamedKeyRow& row);
void keywords(Db& db, int appKey, const NamedKeyRow& row);

// The versions of an environment in the environment's row order, as "App - Version" (or the
// application name alone), each keyed by its version key. A row whose version or application
// is missing is an error; the rows before it are returned through `partial`.
struct EnvironmentVersion {
    int versionKey = 0;
    int appKey = 0;
    QString appName;
    QString versionId;
};
QVector<EnvironmentVersion> environmentVersions(Db& db, int environmentKey,
                                                QVector<EnvironmentVersion>* partial = nullptr);

// The application of a version; a missing version or application is an error.
int appOfVersion(Db& db, int versionKey);

// The order record sets are listed in: as the test-data file holds them, or by name.
enum class RecordSetOrder { Stored, ByName };

// Record-set names of a layout, from the test-data file.
QStringList recordSets(Db& testData, int recordKey, RecordSetOrder order);

} // namespace ReferenceStore
