#pragma once

#include "TutorialData.h"

#include <QString>

// A complete tutorial in a folder: the settings file quillon.reg, and beneath Tutorial/ the
// repository (Database/Tutorial.mdb), the test-data file (TestData.mdb) and the user-data file
// (database/UserData.mdb). "Database" and "database" are two folders, as start-up composes the
// paths.
namespace TutorialLayout {

struct Result {
    QString folder;       // absolute
    QString settingsFile; // absolute path of quillon.reg
    TutorialData::Summary summary;
};

// The folder is created when missing; one that exists must be empty. Throws DbError, and
// then leaves nothing behind of what it had made.
Result layOut(const QString& folder);

// The relative paths, as start-up composes them below ExePath.
inline constexpr const char* kSettingsFile = "quillon.reg";
inline constexpr const char* kRepository = "Tutorial/Database/Tutorial.mdb";
inline constexpr const char* kTestData = "Tutorial/TestData.mdb";
inline constexpr const char* kUserData = "Tutorial/database/UserData.mdb";

} // namespace TutorialLayout
