#pragma once

#include <QString>
#include <cstdint>

class Db;

// Fills a repository and its test-data file with a large, realistic data set for the
// benchmarks: one application version the size of years of testing. Deterministic for a
// seed: the same seed gives the same rows, keys included, on a new repository.
namespace Generator {

// Fixed names the benchmark looks its rows up by.
inline constexpr const char* kAppName = "Order Entry";
inline constexpr const char* kVersionId = "9.0";      // the large version
inline constexpr const char* kOtherVersionId = "8.5"; // a small one beside it
inline constexpr const char* kUserId = "bench";
inline constexpr int kEnvironment = 1;
inline constexpr const char* kBigProcess = "BIG Process";
inline constexpr const char* kBigCycle = "BIG Cycle";
inline constexpr const char* kBigSchedule = "BIG Schedule";
inline constexpr int kStepsPerWindow = 50;

// The counts a scale asks for. At scale 1: 100,000 processes in the large version (a tenth
// of them state processes), 10,000 cycles, 2,000 schedules, 20,000 requirements, 500
// keywords, 200 users, 100 record layouts of 20 record sets each; the big process has 2,000
// step windows of 50 steps, the big cycle 10,000 positions, the big schedule 5,000; and a
// requirements file of 1,000,000 lines. Every count is at least 1; a version has at least
// five state processes (its five state-process columns name five different ones) and ten
// processes in all.
struct Plan {
    int processes = 0, stateProcesses = 0, cycles = 0, schedules = 0, requirements = 0;
    int keywords = 0, users = 0, layouts = 0;
    int bigProcessWindows = 0, bigCyclePositions = 0, bigSchedulePositions = 0;
    qint64 fileRequirements = 0;
    // The small version beside it.
    int otherProcesses = 0, otherCycles = 0, otherRequirements = 0;
};
Plan plan(double scale);

struct Result {
    Plan plan;
    int appKey = 0, versionKey = 0, otherVersionKey = 0, userKey = 0;
    int bigProcessKey = 0, bigCycleKey = 0, bigScheduleKey = 0;
    // What was written, table by table.
    qint64 users = 0, roles = 0, statuses = 0, keywords = 0, layouts = 0, recordSets = 0;
    qint64 requirements = 0, processes = 0, stateProcesses = 0, stepWindows = 0, steps = 0;
    qint64 keywordRels = 0, cycles = 0, cyclePositions = 0, schedules = 0, schedulePositions = 0;
    qint64 statements = 0; // round trips to the repository
};

// Needs the repository's tables, empty, and tFileInstance in testData. Writes the repository
// in one transaction and the test-data file in another. Throws DbError.
Result fill(Db& repository, Db& testData, double scale, std::uint64_t seed);

// The large version's next release, "10.0" of the same application in the environment: a copy
// of its processes, most under the same name, their starting states and dependencies pointing
// at the copies. Of the ordinary processes (not the state processes, not the big process), by
// key: one in 50 is missing, one in 50 renamed (" II" appended), one in 50 named in upper case,
// and one in 50 bound to another record layout. No cycles: the version is where cycles are
// carried to. Additional to fill(), which it leaves as it was (the other workloads keep their
// data); one transaction, refused when the repository has that version already. Throws DbError.
inline constexpr const char* kSecondVersionId = "10.0";
struct SecondVersion {
    int versionKey = 0;
    qint64 processes = 0, missing = 0, renamed = 0, otherCase = 0, otherLayout = 0;
};
SecondVersion addSecondVersion(Db& repository, int firstVersionKey);
// The second version's key, 0 when the repository has none.
int secondVersionKey(Db& repository);

// The tab-delimited requirements file: one "name TAB description CR LF" line per requirement,
// UTF-8, no header. Written to a new file only (an existing one is refused) and complete or
// not at all. Returns the bytes written.
qint64 writeRequirementsFile(const QString& path, qint64 lines, std::uint64_t seed);

} // namespace Generator
