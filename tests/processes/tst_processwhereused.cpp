#include "ProcessPageFixture.h"
#include "common/Prompt.h"

// Where the open process is used, and the warning before a rename or a delete would leave
// other processes naming it.
class tst_processwhereused : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void listsFollowTheOpenProcess();
    void renameWarns_data();
    void renameWarns();
    void deleteAnsweredNoKeepsTheProcess();
};

namespace {

struct Seeded {
    int login, logout;
};

// Login is needed by Logout (dependency), Report (starting state) and Both (both); Smoke and
// Full run it (Full twice), and a position of a cycle that is gone names it too.
Seeded seed(TestRepo& repo, const TestRepo::Basics& b)
{
    const int login = addProcess(repo, b.version, b.planning, "Login", {{"iProcessType", 1}});
    const int logout =
        addProcess(repo, b.version, b.planning, "Logout", {{"iProcessDependencyKey", login}});
    addProcess(repo, b.version, b.planning, "Report", {{"iProcessStartStateKey", login}});
    addProcess(repo, b.version, b.planning, "Both",
               {{"iProcessDependencyKey", login}, {"iProcessStartStateKey", login}});
    auto cycle = [&](const char* name) {
        return repo.insert(
            "tCycle",
            {{"sCycleName", name}, {"iCycleVerKey", b.version}, {"iCycleStatusKey", b.planning}},
            "iCycleKey");
    };
    auto position = [&](int cycleKey, int process, int number) {
        repo.insert("tCycleProcess", {{"iCycleKey", cycleKey},
                                      {"iProcessKey", process},
                                      {"iProcessSequenceNum", number},
                                      {"iCycleProcessRecordKey", 0},
                                      {"sCycleProcessData", ""}});
    };
    const int smoke = cycle("Smoke");
    const int full = cycle("Full");
    position(smoke, login, 1);
    position(full, login, 1);
    position(full, logout, 2);
    position(full, login, 3);
    position(9999, login, 1);
    return {login, logout};
}

const QString Warning =
    "Login is the dependency or starting state of: Both, Logout, Report. %1 it anyway?";

} // namespace

void tst_processwhereused::listsFollowTheOpenProcess()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    seed(repo, b);
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    const int whereUsed = ui.SSProcessTab->indexOf(ui.tabProcessWhereUsed);
    QVERIFY(!ui.SSProcessTab->isTabEnabled(whereUsed));

    page.open("Login");
    QVERIFY(ui.SSProcessTab->isTabEnabled(whereUsed));
    QCOMPARE(entries(ui.lbProcessUsedInCycles), QStringList({"Full", "Smoke"}));
    QCOMPARE(entries(ui.lbProcessDependents),
             QStringList({"Both (dependency and starting state)", "Logout (dependency)",
                          "Report (starting state)"}));

    page.open("Logout");
    QCOMPARE(entries(ui.lbProcessUsedInCycles), QStringList{"Full"});
    QVERIFY(entries(ui.lbProcessDependents).isEmpty());

    page.open("Login");
    click(ui.cmdNewProcessHeader);
    QVERIFY(entries(ui.lbProcessUsedInCycles).isEmpty());
    QVERIFY(entries(ui.lbProcessDependents).isEmpty());
    QVERIFY(!ui.SSProcessTab->isTabEnabled(whereUsed));
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_processwhereused::renameWarns_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<QString>("stored");

    QTest::newRow("renamed anyway") << "Login"
                                    << "Sign in" << int(Prompt::Answer::Yes) << "Sign in";
    QTest::newRow("answered No") << "Login"
                                 << "Sign in" << int(Prompt::Answer::No) << "Login";
    QTest::newRow("same name") << "Login"
                               << "Login" << -1 << "Login";
    QTest::newRow("nobody depends on it") << "Logout"
                                          << "Sign out" << -1 << "Sign out";
}

void tst_processwhereused::renameWarns()
{
    QFETCH(QString, process);
    QFETCH(QString, newName);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Seeded s = seed(repo, b);
    const int key = process == "Login" ? s.login : s.logout;
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open(process);
    page.typeName(newName);
    choose(ui.cbProcessStatus, "Development"); // an edit either way
    if (answer >= 0)
        Prompt::setNextAnswer(Prompt::Answer(answer));
    click(ui.cmdSaveProcessHeader);

    QCOMPARE(Prompt::asked(), answer < 0 ? QStringList() : QStringList{Warning.arg("Rename")});
    // Enter renames nothing.
    if (answer >= 0)
        QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::No});
    QCOMPARE(
        repo.value("SELECT sProcessName FROM tProcess WHERE iProcessKey = ?", {key}).toString(),
        stored);
    const bool written = answer != int(Prompt::Answer::No);
    QCOMPARE(
        repo.value("SELECT iProcessStatusKey FROM tProcess WHERE iProcessKey = ?", {key}).toInt(),
        written ? b.development : b.planning);
    // Stopped: the user's edits stay in the editor, still to be saved.
    QCOMPARE(page.state().bProcessChanged, !written);
    if (!written)
        QCOMPARE(ui.txtProcessName->text(), newName);
}

void tst_processwhereused::deleteAnsweredNoKeepsTheProcess()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    seed(repo, b);
    const int report =
        repo.value("SELECT iProcessKey FROM tProcess WHERE sProcessName = ?", {"Report"}).toInt();
    // Report is in no cycle, and needed by one process.
    addProcess(repo, b.version, b.planning, "Archive", {{"iProcessDependencyKey", report}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Report");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(ui.cmdDeleteProcessHeader);
    QCOMPARE(Prompt::asked(),
             QStringList({"Are you sure you want to delete Report and all its steps?",
                          "Report is the dependency or starting state of: Archive. Delete it "
                          "anyway?"}));
    // Enter deletes nothing, at either question.
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>({Prompt::Answer::No, Prompt::Answer::No}));
    QCOMPARE(repo.count("tProcess", "iProcessKey = ?", {report}), 1);
    QCOMPARE(ui.txtProcessName->text(), QString("Report"));

    // A process a cycle runs is refused before anyone is asked about its dependents.
    Prompt::reset();
    page.open("Login");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdDeleteProcessHeader);
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY2(Prompt::asked()[1].startsWith("This process is used in atleast one cycle (Smoke, "
                                           "Full)"),
             qPrintable(Prompt::asked().join('|')));
}

TARSEL_TEST_MAIN(tst_processwhereused)
#include "tst_processwhereused.moc"
