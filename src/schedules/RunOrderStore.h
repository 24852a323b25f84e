#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Db;

// A cycle or a schedule as a runner takes it: the positions in order, each with what runs
// there and with which data. One joined statement each; a position whose process, cycle or
// record layout is gone keeps its key with no name, so nothing is dropped silently.
namespace RunOrderStore {

// A record layout (0: none) and a record set (empty: none).
struct Binding {
    int recordKey = 0;
    std::optional<QString> recordLayout; // nullopt when no tRecord row has the key
    QString recordSet;
};

struct Cycle {
    int key = 0;
    QString name, description;
    int versionKey = 0;
    std::optional<QString> status;
    bool automated = false;
    Binding binding;
};

struct ProcessPosition {
    int sequence = 0;
    int positionKey = 0;
    int processKey = 0;
    std::optional<QString> processName; // nullopt when the process is gone
    int processVersionKey = 0;
    bool automated = false;
    bool stateProcess = false;
    Binding binding; // the position's own
};

struct Schedule {
    int key = 0;
    QString name, description;
    int environmentKey = 0;
    std::optional<QString> status;
};

struct CyclePosition {
    int sequence = 0;
    int positionKey = 0;
    int cycleKey = 0;
    std::optional<QString> cycleName; // nullopt when the cycle is gone
    int versionKey = 0;
    std::optional<QString> application, version;
};

// nullopt when no row has the key.
std::optional<Cycle> cycle(Db& db, int cycleKey);
std::optional<Schedule> schedule(Db& db, int scheduleKey);
QVector<ProcessPosition> processes(Db& db, int cycleKey);
// The same positions handed over one at a time as they are read, for a caller that writes each
// out and keeps none; an exception from `position` stops the read and passes on.
void processes(Db& db, int cycleKey, const std::function<void(const ProcessPosition&)>& position);
QVector<CyclePosition> cycles(Db& db, int scheduleKey);
// The process positions of every cycle the schedule holds, by cycle key.
QHash<int, QVector<ProcessPosition>> processesOfCycles(Db& db, int scheduleKey);

} // namespace RunOrderStore
