#pragma once

#include <QString>

class Db;

// The tutorial's sample data (TutorialCatalog) written into a repository and its test-data
// file. The same every time: no clock, no random seed from outside.
namespace TutorialData {

struct Summary {
    QString userId; // the user the settings sign in as
    int userKey = 0;
    int environment = 0;
    int apps = 0, versions = 0, users = 0, keywords = 0, layouts = 0, recordSets = 0;
    int requirements = 0, processes = 0, stateProcesses = 0, stepWindows = 0, steps = 0;
    int cycles = 0, cyclePositions = 0, schedules = 0, schedulePositions = 0;
};

// Needs the repository's tables, empty (a repository with data is refused, since the status
// keys must come out as the program expects: key 6 is "Development"), and tFileInstance in
// testData. Either engine; writes each database in one transaction.
Summary write(Db& repository, Db& testData);

} // namespace TutorialData
