#pragma once

#include "Context.h"

#include <QString>
#include <cstdint>

class Db;

// The generated data sets the workloads run on, one folder per engine below the work folder.
// A folder already holding the data set of this scale and seed is used again; otherwise the
// companion command generates it (tarsel-admin generate).
namespace Dataset {

struct Settings {
    double scale = 1;
    std::uint64_t seed = 1;
    QString work;         // the work folder
    QString adminProgram; // tarsel-admin
    QString log;          // the generator's output goes here
};

Context sqlite(const Settings& s);
// The data source must be empty or hold the data set an earlier run generated here.
Context postgres(const Settings& s, const QString& dsn);

// Removes what an interrupted run may have left behind: the benchmark's copies, imported
// requirements, a position a sequence workload had inserted.
void restore(Db& db, const Context& c);
// W12's floor puts the big cycle's removed positions back from a copy laid aside before the
// run, under the cycle's key negated (no cycle has it); the copy goes again after the run.
void saveCyclePositions(Db& db, const Context& c);
// W13's version (the generator's second), removed with all it holds; nothing when there is none.
void removeSecondVersion(Db& db);
// The large cycle as W13 carried it into the second version; 0 when it is not there.
int carriedCycle(Db& db, const Context& c);
void dropSavedCyclePositions(Db& db, const Context& c);

} // namespace Dataset
