#pragma once

#include "sequence/ChainCheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Db;

// The rows behind the reports, fetched for a whole group with a few joined statements (never
// one per record). A reference that is 0 or NULL reads "None"; one whose row is gone reads
// "(not found: key N)", so nothing is dropped silently.
namespace ReportStore {

struct Audit {
    QString createdBy; // "Unknown User" when no user row matches
    QDateTime created; // invalid for NULL
    QString modifiedBy;
    QDateTime modified;
};

struct Step {
    int sequence = 0;
    QString narrative;
    QString arguments;
};
struct StepWindow {
    int key = 0; // iStepWindowKey
    int sequence = 0;
    int windowKey = 0;   // the window definition
    QVector<Step> steps; // in sequence order
};
struct Process {
    int key = 0;
    QString name, description;
    QString status, role, owner, dependency, startState, requirement, layout, recordSet;
    bool isState = false;
    bool isManual = false;
    QStringList keywords;
    Audit audit;
    QVector<StepWindow> windows; // in sequence order
};

struct CyclePosition {
    int sequence = 0;
    QString process, layout, recordSet;
};
struct Cycle {
    int key = 0;
    QString name, description;
    QString status, dependency, startState, layout, recordSet;
    bool isManual = false;
    QStringList keywords;
    Audit audit;
    QVector<CyclePosition> positions; // in sequence order
    ChainCheck::Findings findings;    // the check of its positions
};

struct ScheduleCycle {
    int sequence = 0;
    QString cycle, application, version;
};
struct Schedule {
    int key = 0;
    QString name, description, status;
    QStringList keywords;
    Audit audit;
    QVector<ScheduleCycle> cycles; // in sequence order
    ChainCheck::Findings findings; // the check of its cycles end to end
};

struct Requirement {
    int key = 0;
    QString name, description;
    QStringList processes; // the processes that name it, by name
};

// "Application - Version" of a version; a missing version is an error.
QString versionText(Db& db, int versionKey);

// The key of the record of that exact name, or 0 when none has it.
int processByName(Db& db, int versionKey, const QString& name);
int cycleByName(Db& db, int versionKey, const QString& name);
int scheduleByName(Db& db, int environmentKey, const QString& name);

// The records of the scope, by name; with `keys`, only those of them. Each call runs three
// statements per 500 keys (one set of three for the whole scope); the check of cycles and
// schedules adds its own few (ChainCheck).
QVector<Process> processes(Db& db, int versionKey, const std::optional<QVector<int>>& keys);
QVector<Cycle> cycles(Db& db, int versionKey, const std::optional<QVector<int>>& keys);
QVector<Schedule> schedules(Db& db, int environmentKey, const std::optional<QVector<int>>& keys);
// Every requirement of the version by name, with its processes: two statements.
QVector<Requirement> requirements(Db& db, int versionKey);

} // namespace ReportStore
