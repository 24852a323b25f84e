#include "ReportFixture.h"

ReportFixture::ReportFixture(TestRepo& repo)
    : b(repo.seedBasics())
    , created(QDate(2026, 3, 14), QTime(9, 26, 53))
    , modified(QDate(2026, 11, 2), QTime(17, 5, 0))
{
    solo = repo.insert("tUser", {{"sUserID", "solo"}, {"sUserFirst", "Solo"}, {"sUserLast", ""}},
                       "iUserKey");
    clerk = repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
    req1 = repo.insert("tRequirement",
                       {{"iRequirementAppVerKey", b.version},
                        {"sRequirementName", "REQ-1"},
                        {"sRequirementDesc", "Orders are saved"}},
                       "iRequirementKey");
    req2 = repo.insert("tRequirement",
                       {{"iRequirementAppVerKey", b.version},
                        {"sRequirementName", "REQ-2"},
                        {"sRequirementDesc", "Stock is checked"}},
                       "iRequirementKey");
    repo.insert("tRequirement", {{"iRequirementAppVerKey", b.version2},
                                 {"sRequirementName", "REQ-OTHER"},
                                 {"sRequirementDesc", "Another version"}});
    customers = repo.insert(
        "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", b.environment}},
        "iRecordKey");

    auto process = [&](const QString& name, const Columns& extra) {
        Columns cols{{"sProcessName", name},
                     {"mProcessDesc", name + " description"},
                     {"iProcessVerKey", b.version},
                     {"iProcessType", 0},
                     {"iProcessStatusKey", b.planning},
                     {"iProcessRoleKey", 0},
                     {"iProcessStartStateKey", 0},
                     {"iProcessDependencyKey", 0},
                     {"iProcessOwnerKey", 0},
                     {"iProcessRequirementKey", 0},
                     {"iProcessCreatorKey", b.user},
                     {"dProcessCreateDate", created},
                     {"iProcessLastModifierKey", b.user2},
                     {"dProcessLastModifyDate", modified},
                     {"bProcessIsAutomated", true},
                     {"bProcessCompiled", false},
                     {"iProcessRecordKey", 0},
                     {"sProcessData", ""}};
        for (const auto& [column, value] : extra) {
            for (auto& c : cols) {
                if (c.first == column)
                    c.second = value;
            }
        }
        return repo.insert("tProcess", cols, "iProcessKey");
    };
    login = process("Login", {{"iProcessType", 1}});
    checkStock = process("Check Stock", {{"iProcessRoleKey", 999}});
    enterOrder = process("Enter Order", {{"iProcessStatusKey", b.development},
                                         {"iProcessRoleKey", clerk},
                                         {"iProcessOwnerKey", b.user2},
                                         {"iProcessDependencyKey", checkStock},
                                         {"iProcessStartStateKey", login},
                                         {"iProcessRequirementKey", req1},
                                         {"iProcessRecordKey", customers},
                                         {"sProcessData", "Big customers"},
                                         {"bProcessIsAutomated", false},
                                         {"iProcessCreatorKey", solo}});

    smoke = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "smoke"}},
                        "iKeywordKey");
    orders = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "orders"}},
                         "iKeywordKey");
    nightlyKeyword = repo.insert(
        "tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "nightly"}}, "iKeywordKey");
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", smoke}, {"iKeywordRelProcessKey", enterOrder}});
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", orders}, {"iKeywordRelProcessKey", enterOrder}});

    // Step windows stored out of order: the report shows them by sequence number.
    const int second = repo.insert("tStepWindow",
                                   {{"iStepWindowProcessKey", enterOrder},
                                    {"iStepWindowSequenceNum", 2},
                                    {"iStepWindowWindowKey", 31}},
                                   "iStepWindowKey");
    repo.insert("tStepWindow", {{"iStepWindowProcessKey", enterOrder},
                                {"iStepWindowSequenceNum", 1},
                                {"iStepWindowWindowKey", 30}});
    repo.insert("tStep", {{"iStepWindowKey", second},
                          {"iStepSequenceNum", 2},
                          {"sStepNarrative", "Click Save"},
                          {"sStepArguments", "button=Save"}});
    repo.insert("tStep", {{"iStepWindowKey", second},
                          {"iStepSequenceNum", 1},
                          {"sStepNarrative", "Type customer"},
                          {"sStepArguments", "text=ACME"}});

    auto cycle = [&](const QString& name, int version, int startState) {
        return repo.insert("tCycle",
                           {{"sCycleName", name},
                            {"mCycleDesc", name + " description"},
                            {"iCycleVerKey", version},
                            {"iCycleStatusKey", b.development},
                            {"iCycleDependencyKey", 0},
                            {"iCycleStartStateKey", startState},
                            {"bCycleIsAutomated", true},
                            {"iCycleRecordKey", customers},
                            {"sCycleData", "Small customers"},
                            {"iCycleCreatorKey", b.user},
                            {"dCycleCreateDate", created},
                            {"iCycleLastModifierKey", b.user},
                            {"dCycleLastModifiedDate", modified}},
                           "iCycleKey");
    };
    nightly = cycle("Nightly", b.version, login);
    regression = cycle("Regression", b.version2, 0);
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", nightlyKeyword}, {"iKeywordRelCycleKey", nightly}});
    repo.insert("tCycleProcess", {{"iCycleKey", nightly},
                                  {"iProcessKey", checkStock},
                                  {"iProcessSequenceNum", 2},
                                  {"iCycleProcessRecordKey", 0},
                                  {"sCycleProcessData", ""}});
    repo.insert("tCycleProcess", {{"iCycleKey", nightly},
                                  {"iProcessKey", enterOrder},
                                  {"iProcessSequenceNum", 1},
                                  {"iCycleProcessRecordKey", customers},
                                  {"sCycleProcessData", "Big customers"}});

    weekend = repo.insert("tSchedule",
                          {{"sScheduleName", "Weekend"},
                           {"sScheduleDesc", "Weekend run"},
                           {"iScheduleStatus", b.planning},
                           {"iScheduleEnvironKey", b.environment},
                           {"iScheduleCreatorKey", b.user2},
                           {"dScheduleCreateDate", created},
                           {"iScheduleLastModifierKey", b.user2},
                           {"dScheduleLastModifiedDate", modified}},
                          "iScheduleKey");
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", nightlyKeyword}, {"iKeywordRelScheduleKey", weekend}});
    repo.insert("tScheduleCycles", {{"iScheduleKey", weekend},
                                    {"iCycleKey", regression},
                                    {"iCycleVerKey", b.version2},
                                    {"iCycleSequenceNum", 2}});
    repo.insert("tScheduleCycles", {{"iScheduleKey", weekend},
                                    {"iCycleKey", nightly},
                                    {"iCycleVerKey", b.version},
                                    {"iCycleSequenceNum", 1}});
}
