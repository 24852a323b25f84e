#pragma once

#include <QString>

class Prng;

// Names and texts for generated data that read like a real order-entry application's
// test repository. Where a name must be unique, the caller's running number is part of it.
// Every name stays within the editors' 32 characters, every description within 64.
namespace GeneratorNames {

QString processName(Prng& rng, int number);      // "Allocate Backorder 004211"
QString stateProcessName(Prng& rng, int number); // "Open Order Screen 000017"
QString processDescription(Prng& rng);
QString cycleName(Prng& rng, int number); // "Weekly Regression 00042"
QString cycleDescription(Prng& rng);
QString scheduleName(Prng& rng, int number); // "Nightly Run 0007"
QString scheduleDescription(Prng& rng, int cycles);
QString keywordName(int number);                          // "Regression", ..., "Pricing 3"
QString layoutName(int number);                           // "Customer 01"
QString recordSetName(const QString& layout, int number); // "Export Customer 01"
QString requirementName(const char* prefix, int number);  // "REQ-00042"
QString requirementDescription(Prng& rng);
QString firstName(Prng& rng);
QString lastName(Prng& rng);
// A step of a recorded window: narrative and arguments, and the action it performs.
struct Step {
    int action;
    QString narrative;
    QString arguments;
};
Step step(Prng& rng);

inline constexpr int kRecordSetsPerLayout = 20;

} // namespace GeneratorNames
