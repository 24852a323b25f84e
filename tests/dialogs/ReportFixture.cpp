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
        Columns cols{{"mProcessDesc", name + " description"}, {"iProcessCreatorKey", b.user},
                     {"dProcessCreateDate", created},         {"iProcessLastModifierKey", b.user2},
                     {"dProcessLastModifyDate", modified},    {"bProcessCompiled", false}};
        cols += extra;
        return repo.addProcess(b.version, b.planning, name, cols);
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
        return repo.addCycle(version, b.development, name,
                             {{"mCycleDesc", name + " description"},
                              {"iCycleStartStateKey", startState},
                              {"iCycleRecordKey", customers},
                              {"sCycleData", "Small customers"},
                              {"iCycleCreatorKey", b.user},
                              {"dCycleCreateDate", created},
                              {"iCycleLastModifierKey", b.user},
                              {"dCycleLastModifiedDate", modified}});
    };
    nightly = cycle("Nightly", b.version, login);
    regression = cycle("Regression", b.version2, 0);
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", nightlyKeyword}, {"iKeywordRelCycleKey", nightly}});
    repo.addCyclePosition(nightly, checkStock, 2);
    repo.addCyclePosition(
        nightly, enterOrder, 1,
        {{"iCycleProcessRecordKey", customers}, {"sCycleProcessData", "Big customers"}});

    weekend = repo.addSchedule(b.environment, b.planning, "Weekend",
                               {{"sScheduleDesc", "Weekend run"},
                                {"iScheduleCreatorKey", b.user2},
                                {"dScheduleCreateDate", created},
                                {"iScheduleLastModifierKey", b.user2},
                                {"dScheduleLastModifiedDate", modified}});
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", nightlyKeyword}, {"iKeywordRelScheduleKey", weekend}});
    repo.addSchedulePosition(weekend, regression, b.version2, 2);
    repo.addSchedulePosition(weekend, nightly, b.version, 1);
}
