#include "MainWindowHarness.h"
#include "WindowFixture.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "context/frmAppVer.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"
#include "settings/ModRegistry.h"

#include <QAbstractProxyModel>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
void appendSettings(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    f.write(text);
}
// A process every editor field can show: no NULL in its key columns; `creator` 0 leaves its
// creator NULL.
int insertProcessBy(TestRepo& repo, const TestRepo::Basics& b, const QString& name, int creator)
{
    Columns columns{{"sProcessName", name},       {"iProcessVerKey", b.version},
                    {"iProcessType", 0},          {"iProcessStatusKey", b.planning},
                    {"mProcessDesc", "d"},        {"iProcessRoleKey", 0},
                    {"iProcessDependencyKey", 0}, {"iProcessStartStateKey", 0},
                    {"iProcessOwnerKey", 0},      {"iProcessRequirementKey", 0}};
    if (creator)
        columns.append({"iProcessCreatorKey", creator});
    return repo.insert("tProcess", columns, "iProcessKey");
}
void insertOpenableProcess(TestRepo& repo, const TestRepo::Basics& b, const QString& name)
{
    insertProcessBy(repo, b, name, 0);
}

// The first widget before (or after) `w` that Tab stops at.
QWidget* tabNeighbour(QWidget* w, bool before)
{
    QWidget* n = w;
    do {
        n = before ? n->previousInFocusChain() : n->nextInFocusChain();
    } while (n != w && (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisible() || !n->isEnabled()));
    return n;
}

// A question's window takes the activation and gives it back when it closes, as a real one does.
void questionWindowComesAndGoes(QWidget* main)
{
    QWidget question;
    question.show();
    question.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&question));
    question.close();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QApplication::processEvents();
}

const QString kTarselKey = QStringLiteral("SOFTWARE\\Orvanta\\Quillon\\Tarsel");
} // namespace

class tst_mainwindow : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void loadsWithCaptionsAndPages();
    void loadSetsNoFlagAndEnablesNoSave();
    void versionDialogListsEnvironmentInRowOrder();
    void versionDialogPreselectsLastChoice_data();
    void versionDialogPreselectsLastChoice();
    void okWritesLastVersion();
    void cancelEndsWithoutWriting();
    void frameCloseOfDialogActsAsCancel();
    void environmentWithoutVersions();
    void missingVersionRowShowsWhatWasFilled();
    void referenceLists();
    void statusesWithoutPlanningKeepNoSelection();
    void nullUserNamePartsShowEmpty();
    void errorInOneListDoesNotStopTheNext();
    void stateListFillsWhenTheProcessListCannot();
    void editorTabsFillWhenFirstShown_data();
    void editorTabsFillWhenFirstShown();
    void lateFillReportsErrorsInLoadOrder();
    void pageSwitchingAndFocus();
    void prompts_data();
    void prompts();
    void exitAsksInOrderAndStopsAtCancel();
    void noAnswerToRequirementsKeepsItsFlag();
    void frameCloseRunsThePrompts();
    void yesRestoresTheSavedRecordSelected();
    void mouseClickOpensRecords();
    void cancelAfterAFilterKeepsTheShownProcess();
    void listsOfOneKindShowOneSetOfRows();
    void cancelledOpenOfANewRecordStaysCancelled_data();
    void cancelledOpenOfANewRecordStaysCancelled();
    void yesSavesOrStops_data();
    void yesSavesOrStops();
    void exitClosesTheDatabases();
    void everyExitButtonExits_data();
    void everyExitButtonExits();
};

void tst_mainwindow::loadsWithCaptionsAndPages()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QString("Tarsel - Order Entry - 1.0"));
    QCOMPARE(ProcessEditorForm(&w->processEditor()).grpProcesses->title(),
             QString("Processes for Order Entry - 1.0"));
    QCOMPARE(CycleEditorForm(&w->cycleEditor()).grpCycles->title(),
             QString("Cycles for Order Entry - 1.0"));
    QCOMPARE(MainWindowForm(w).SSMainTab->currentIndex(), 0);
    QCOMPARE(MainWindowForm(w).SSMainTab->tabText(0), QString("Requirements"));
    QCOMPARE(MainWindowForm(w).SSMainTab->tabText(3), QString("Schedule"));
    for (QTabWidget* t : {ProcessEditorForm(&w->processEditor()).SSProcessTab,
                          CycleEditorForm(&w->cycleEditor()).SSCycleTab,
                          ScheduleEditorForm(&w->scheduleEditor()).SSScheduleTab}) {
        QCOMPARE(t->currentIndex(), 0);
        QVERIFY(!t->isTabEnabled(1));
        QVERIFY(t->isTabVisible(1)); // greyed, not hidden
    }
    QCOMPARE(w->globals().CurrentVersionKey, f.b.version);
    QCOMPARE(w->globals().CurrentAppKey, f.b.app);
    QCOMPARE(w->globals().CurrentAppVersionText, QString("Order Entry - 1.0"));
    QCOMPARE(w->state().iCycleSourceVerKey, f.b.version);
    QCOMPARE(w->state().iScheduleSourceVerKey, f.b.version);
    const auto exits = w->findChildren<QPushButton*>(QRegularExpression("^cmdExit_"));
    QCOMPARE(exits.size(), 7);
    for (QPushButton* e : exits)
        QCOMPARE(e->toolTip(), QString("Exit the Tarsel module"));
    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT")) {
        w->resize(1000, 700);
        for (int i = 0; i < 4; ++i) {
            MainWindowForm(w).SSMainTab->setCurrentIndex(i);
            w->grab().save(QStringLiteral("%1/main-%2.png")
                               .arg(qEnvironmentVariable("TARSEL_SCREENSHOT"))
                               .arg(i));
        }
    }
}

void tst_mainwindow::loadSetsNoFlagAndEnablesNoSave()
{
    WindowFixture f;
    f.repo.insert("tRole", {{"sRoleName", "Clerk"}});
    f.repo.insert(
        "tProcess",
        {{"sProcessName", "Login"}, {"iProcessVerKey", f.b.version}, {"iProcessType", 1}});
    frmMainForm* w = f.open(f.b.version);
    const MainState& s = w->state();
    // The editor tabs fill their lists when first shown: that sets no flag either.
    for (int tab : {1, 2, 3, 0}) {
        MainWindowForm(w).SSMainTab->setCurrentIndex(tab);
        QVERIFY(s.bNewProcess && s.bNewCycle && s.bNewSchedule);
        QVERIFY(!modified(w, PendingEdit::Process) && !modified(w, PendingEdit::Cycle) &&
                !modified(w, PendingEdit::CyclePosition));
        QVERIFY(!modified(w, PendingEdit::Schedule) && !modified(w, PendingEdit::Requirements) &&
                !s.bRefreshing);
    }
    QCOMPARE(entries(ProcessEditorForm(&w->processEditor()).cbProcessRole),
             QStringList({"None", "Clerk"}));
    for (const char* name : {"cmdSaveProcessHeader", "cmdSaveProcessAs", "cmdSaveCycleHeader",
                             "cmdSaveCycleAs", "cmdSaveSchedule", "cmdSaveScheduleAs"}) {
        auto* b = child<QPushButton>(w, name);
        QVERIFY2(b && !b->isEnabled(), name);
    }
}

void tst_mainwindow::versionDialogListsEnvironmentInRowOrder()
{
    WindowFixture f;
    Globals& g = f.repo.globals();
    MainState s;
    frmAppVer d(g, s);
    QCOMPARE(entries(AppVerForm(&d).cbApps),
             QStringList({"Order Entry - 1.0", "Order Entry - 2.0", "Banking - 5.1"}));
    QCOMPARE(AppVerForm(&d).cbApps->currentIndex(), 0);
    QCOMPARE(AppVerForm(&d).cbApps->itemData(2).toInt(), f.b.otherAppVersion);
    QCOMPARE(d.windowTitle(), QString("Tarsel"));
    // A selection change fixes the context but writes no setting and keeps the dialog open.
    d.show();
    AppVerForm(&d).cbApps->setCurrentIndex(2);
    emit AppVerForm(&d).cbApps->activated(2);
    QCOMPARE(g.CurrentVersionKey, f.b.otherAppVersion);
    QCOMPARE(g.CurrentAppKey, f.b.otherApp);
    QCOMPARE(g.CurrentAppVersionText, QString("Banking - 5.1"));
    QVERIFY(!ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kTarselKey, "LastVerKey"));
}

void tst_mainwindow::versionDialogPreselectsLastChoice_data()
{
    QTest::addColumn<int>(
        "which"); // 0: none stored, 1: version2, 2: a version not in the environment
    QTest::addColumn<int>("expectedIndex");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("stored") << 1 << 1;
    QTest::newRow("stale") << 2 << 0;
}

void tst_mainwindow::versionDialogPreselectsLastChoice()
{
    QFETCH(int, which);
    QFETCH(int, expectedIndex);
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    if (which != 0) {
        const int key = which == 1 ? b.version2 : b.otherAppVersion + 100;
        appendSettings(h.settingsPath(),
                       QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\r\n"
                                      "\"LastVerKey\"=dword:%1\r\n")
                           .arg(key, 8, 16, QLatin1Char('0'))
                           .toUtf8());
    }
    MainState s;
    frmAppVer d(repo.globals(), s);
    QCOMPARE(AppVerForm(&d).cbApps->currentIndex(), expectedIndex);
}

void tst_mainwindow::okWritesLastVersion()
{
    WindowFixture f;
    QVERIFY(f.open(f.b.version2));
    QCOMPARE(ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kTarselKey, "LastVerKey")
                 .value_or(0),
             f.b.version2);
    QCOMPARE(f.h.window()->windowTitle(), QString("Tarsel - Order Entry - 2.0"));
}

void tst_mainwindow::cancelEndsWithoutWriting()
{
    WindowFixture f;
    frmMainForm::setVersionDialogDriver(
        [](frmAppVer& d) { AppVerForm(&d).cmdAppVerCancel->click(); });
    frmMainForm w(f.repo.globals());
    QVERIFY(!w.Load());
    QVERIFY(w.state().bCancel);
    QVERIFY(!w.isVisible());
    QVERIFY(!ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kTarselKey, "LastVerKey"));
}

void tst_mainwindow::frameCloseOfDialogActsAsCancel()
{
    WindowFixture f;
    frmMainForm::setVersionDialogDriver([](frmAppVer& d) { d.close(); });
    frmMainForm w(f.repo.globals());
    QVERIFY(!w.Load());
    QVERIFY(w.state().bCancel);
}

void tst_mainwindow::environmentWithoutVersions()
{
    TestRepo repo;
    repo.seedBasics();
    MainWindowHarness h(repo, 77);
    bool stillOpen = false;
    frmMainForm::setVersionDialogDriver([&](frmAppVer& d) {
        AppVerForm(&d).cmdAppVerOK->click();
        stillOpen = d.isVisible();
        AppVerForm(&d).cmdAppVerCancel->click();
    });
    frmMainForm w(repo.globals());
    QVERIFY(!w.Load());
    QVERIFY(stillOpen);
    const QStringList asked = Prompt::asked();
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked[0].startsWith("Error while refreshing Application list : "));
    QVERIFY(asked[1].startsWith("There is no application version"));
}

void tst_mainwindow::missingVersionRowShowsWhatWasFilled()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.insert("tEnvironmentDetail",
                {{"iEnvironKey", b.otherEnvironment}, {"iEnvironVerKey", 9999}});
    repo.insert("tEnvironmentDetail",
                {{"iEnvironKey", b.otherEnvironment}, {"iEnvironVerKey", b.version2}});
    MainWindowHarness h(repo, b.otherEnvironment);
    MainState s;
    frmAppVer d(repo.globals(), s);
    QCOMPARE(entries(AppVerForm(&d).cbApps), QStringList({"Order Entry - 1.0"}));
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY(Prompt::asked()[0].startsWith("Error while refreshing Application list : "));
    // Selection changes are ignored now; OK still works on the chosen entry.
    d.show();
    AppVerForm(&d).cbApps->setCurrentIndex(0);
    emit AppVerForm(&d).cbApps->activated(0);
    QCOMPARE(repo.globals().CurrentVersionKey, 0);
    AppVerForm(&d).cmdAppVerOK->click();
    QCOMPARE(repo.globals().CurrentVersionKey, b.version);
    QVERIFY(!s.bCancel);
}

void tst_mainwindow::referenceLists()
{
    WindowFixture f;
    f.repo.insert("tRole", {{"sRoleName", "Teller"}});
    f.repo.insert("tRole", {{"sRoleName", "Clerk"}});
    const int login = f.repo.insert(
        "tProcess",
        {{"sProcessName", "Login"}, {"iProcessVerKey", f.b.version}, {"iProcessType", 1}},
        "iProcessKey");
    const int order = f.repo.insert(
        "tProcess",
        {{"sProcessName", "Enter order"}, {"iProcessVerKey", f.b.version}, {"iProcessType", 0}},
        "iProcessKey");
    f.repo.insert("tProcess", {{"sProcessName", "Cancel order"},
                               {"iProcessVerKey", f.b.version},
                               {"iProcessType", QVariant()}});
    f.repo.insert(
        "tProcess",
        {{"sProcessName", "Other version"}, {"iProcessVerKey", f.b.version2}, {"iProcessType", 0}});
    f.repo.insert("tCycle", {{"sCycleName", "Nightly"}, {"iCycleVerKey", f.b.version}});
    f.repo.insert("tCycle", {{"sCycleName", "Smoke"}, {"iCycleVerKey", f.b.version}});
    f.repo.insert("tCycle", {{"sCycleName", "Release 2"}, {"iCycleVerKey", f.b.version2}});
    f.repo.insert("tSchedule",
                  {{"sScheduleName", "Weekend"}, {"iScheduleEnvironKey", f.b.environment}});
    f.repo.insert("tSchedule",
                  {{"sScheduleName", "Elsewhere"}, {"iScheduleEnvironKey", f.b.otherEnvironment}});
    const int layout = f.repo.insert(
        "tRecord", {{"sRecordName", "Customer"}, {"iRecordEnvironmentKey", f.b.environment}},
        "iRecordKey");
    f.repo.insert("tRecord", {{"sRecordName", "Elsewhere layout"},
                              {"iRecordEnvironmentKey", f.b.otherEnvironment}});
    f.repo.insert("tKeyword", {{"sKeywordName", "smoke"}, {"iKeywordAppKey", f.b.app}});
    f.repo.insert("tKeyword", {{"sKeywordName", "banking only"}, {"iKeywordAppKey", f.b.otherApp}});
    f.repo.insert("tRequirement", {{"sRequirementName", "R2"},
                                   {"sRequirementDesc", "d"},
                                   {"iRequirementAppVerKey", f.b.version}});

    frmMainForm* w = f.open(f.b.version2); // keywords follow the application, not the version
    QVERIFY(w);
    const ProcessEditorForm p(&w->processEditor());
    const CycleEditorForm c(&w->cycleEditor());
    const ScheduleEditorForm s(&w->scheduleEditor());
    QCOMPARE(entries(p.cbProcessRole), QStringList({"None", "Clerk", "Teller"}));
    QCOMPARE(entries(p.lbProcessList), QStringList({"Other version"}));
    QCOMPARE(entries(c.lbCycleList), QStringList({"Release 2"}));
    QCOMPARE(entries(p.lbProcessAvailableKeywords), QStringList()); // filled by New, not at load
    QCOMPARE(entries(c.lbCycleAvailableKeywords), QStringList({"smoke"}));
    QCOMPARE(entries(s.lbScheduleAvailableKeywords), QStringList({"smoke"}));
    QCOMPARE(entries(s.lbScheduleList), QStringList({"Weekend"}));
    QCOMPARE(entries(p.cbProcessFileLayout), QStringList({"None", "Customer"}));
    QCOMPARE(p.cbProcessFileLayout->itemData(1).toInt(), layout);
    QCOMPARE(entries(c.cbCycleProcessFileLayout), QStringList({"None", "Customer"}));
    QCOMPARE(entries(p.cbProcessFileInstance), QStringList({"None"}));
    QCOMPARE(entries(c.cbCycleApp), QStringList({"Order Entry", "Order Entry", "Banking"}));
    QCOMPARE(c.cbCycleApp->currentIndex(), 1);
    QCOMPARE(s.cbScheduleApp->currentData().toInt(), f.b.version2);
    QCOMPARE(entries(p.cbUserFilter), QStringList({"All", "Doe, Jane", "Roe, Rick"}));
    QCOMPARE(p.cbUserFilter->currentIndex(), 0);
    QCOMPARE(p.cbProcessOwner->currentIndex(), -1);
    QCOMPARE(entries(p.cbProcessOwner).first(), QString("None"));
    QCOMPARE(entries(p.cbProcessStatus),
             QStringList({"Planning", "In Review", "Ready", "Approved", "Development", "Retired"}));
    for (QComboBox* st : {p.cbProcessStatus, c.cbCycleStatus, s.cbScheduleStatus})
        QCOMPARE(st->currentText(), QString("Planning"));
    f.h.discard();

    // The current version's states and dependencies.
    frmMainForm* w1 = f.open(f.b.version);
    const ProcessEditorForm p1(&w1->processEditor());
    const CycleEditorForm c1(&w1->cycleEditor());
    QCOMPARE(entries(p1.lbProcessList), QStringList({"Cancel order", "Enter order", "Login"}));
    QCOMPARE(entries(c1.lbAvailableProcesses),
             QStringList({"Cancel order", "Enter order", "Login"}));
    QCOMPARE(entries(p1.cbProcessState), QStringList({"None", "Login"}));
    QCOMPARE(p1.cbProcessState->itemData(1).toInt(), login);
    QCOMPARE(entries(c1.cbCycleState), QStringList({"None", "Login"}));
    QCOMPARE(entries(p1.cbProcessDependency), QStringList({"None", "Cancel order", "Enter order"}));
    QCOMPARE(p1.cbProcessDependency->itemData(2).toInt(), order);
    QCOMPARE(entries(c1.cbCycleDependency), QStringList({"None", "Nightly", "Smoke"}));
    QCOMPARE(entries(ScheduleEditorForm(&w1->scheduleEditor()).lbAvailableCycles),
             QStringList({"Nightly", "Smoke"}));
    QCOMPARE(p1.cbProcessDependency->currentIndex(), -1);
    QCOMPARE(currentRow(p1.lbProcessList), -1);
}

void tst_mainwindow::statusesWithoutPlanningKeepNoSelection()
{
    WindowFixture f;
    f.repo.db().exec("UPDATE tStatus SET sStatusName = ? WHERE iStatusKey = ?",
                     {"planning", f.b.planning});
    frmMainForm* w = f.open(f.b.version);
    for (QComboBox* st : {ProcessEditorForm(&w->processEditor()).cbProcessStatus,
                          CycleEditorForm(&w->cycleEditor()).cbCycleStatus,
                          ScheduleEditorForm(&w->scheduleEditor()).cbScheduleStatus}) {
        QCOMPARE(st->count(), 6);
        QCOMPARE(st->currentIndex(), -1);
    }
}

void tst_mainwindow::nullUserNamePartsShowEmpty()
{
    WindowFixture f;
    f.repo.insert("tUser", {{"sUserID", "x"}, {"sUserFirst", "Solo"}, {"sUserLast", QVariant()}});
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(entries(ProcessEditorForm(&w->processEditor()).cbProcessOwner).contains(", Solo"));
}

void tst_mainwindow::errorInOneListDoesNotStopTheNext()
{
    WindowFixture f;
    f.repo.insert("tRole", {{"sRoleName", QVariant()}});
    f.repo.insert("tCycle", {{"sCycleName", "Nightly"}, {"iCycleVerKey", f.b.version}});
    frmMainForm* w = f.open(f.b.version);
    // The roles are the Process tab's: reported when it is first shown.
    ProcessEditorForm p(&w->processEditor());
    QCOMPARE(Prompt::asked().size(), 1);
    QCOMPARE(Prompt::asked()[0], QString("Error refreshing Roles: Invalid use of Null"));
    QCOMPARE(entries(p.cbProcessRole), QStringList({"None"}));
    QCOMPARE(entries(CycleEditorForm(&w->cycleEditor()).lbCycleList), QStringList({"Nightly"}));
    QVERIFY(!w->state().bRefreshing);
}

// The start reads the processes once for both lists; a row only the process list shows (a
// process without a name) still leaves the starting states shown, and is reported once.
void tst_mainwindow::stateListFillsWhenTheProcessListCannot()
{
    WindowFixture f;
    f.repo.insert(
        "tProcess",
        {{"sProcessName", "Login"}, {"iProcessVerKey", f.b.version}, {"iProcessType", 1}});
    f.repo.insert(
        "tProcess",
        {{"sProcessName", QVariant()}, {"iProcessVerKey", f.b.version}, {"iProcessType", 0}});
    frmMainForm* w = f.open(f.b.version);
    ProcessEditorForm p(&w->processEditor());
    QCOMPARE(Prompt::asked(),
             QStringList({"Error while refreshing Processes: Invalid use of Null"}));
    QCOMPARE(entries(p.cbProcessState), QStringList({"None", "Login"}));
    QVERIFY(entries(p.lbProcessList).isEmpty());
    QVERIFY(!w->state().bRefreshing);
}

// The editor tabs are built and filled when first shown, in any order: each shows the rows the
// repository holds then (rows added after the load included), with the entries and selections
// the load gives, and a list two tabs share is right on the one shown later.
void tst_mainwindow::editorTabsFillWhenFirstShown_data()
{
    QTest::addColumn<QVector<int>>("order");
    QTest::newRow("process, cycle, schedule") << QVector<int>{1, 2, 3};
    QTest::newRow("schedule, cycle, process") << QVector<int>{3, 2, 1};
    QTest::newRow("cycle, schedule, process") << QVector<int>{2, 3, 1};
}

void tst_mainwindow::editorTabsFillWhenFirstShown()
{
    QFETCH(QVector<int>, order);
    WindowFixture f;
    f.repo.insert("tRole", {{"sRoleName", "Clerk"}});
    f.repo.insert(
        "tProcess",
        {{"sProcessName", "Login"}, {"iProcessVerKey", f.b.version}, {"iProcessType", 1}});
    f.repo.insert("tCycle", {{"sCycleName", "Nightly"}, {"iCycleVerKey", f.b.version}});
    f.repo.insert("tKeyword", {{"iKeywordAppKey", f.b.app}, {"sKeywordName", "Smoke"}});
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(!w->findChild<QWidget*>("lbProcessList"));
    QVERIFY(!w->findChild<QWidget*>("lbScheduleList"));
    // Rows stored after the load: a list filled late shows them, as a refill would.
    f.repo.insert(
        "tProcess",
        {{"sProcessName", "Enter order"}, {"iProcessVerKey", f.b.version}, {"iProcessType", 0}});
    f.repo.insert("tCycle", {{"sCycleName", "Daily"}, {"iCycleVerKey", f.b.version}});
    f.repo.insert("tSchedule",
                  {{"sScheduleName", "Weekend"}, {"iScheduleEnvironKey", f.b.environment}});

    QTabWidget* tabs = MainWindowForm(w).SSMainTab;
    for (int tab : order) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        QCOMPARE(tabs->currentIndex(), tab);
        if (tab == 1) {
            ProcessEditorForm p(&w->processEditor());
            QCOMPARE(p.grpProcesses->title(), QString("Processes for Order Entry - 1.0"));
            QCOMPARE(entries(p.lbProcessList), QStringList({"Enter order", "Login"}));
            QCOMPARE(entries(p.cbProcessState), QStringList({"None", "Login"}));
            QCOMPARE(entries(p.cbProcessDependency), QStringList({"None", "Enter order"}));
            QCOMPARE(entries(p.cbProcessRole), QStringList({"None", "Clerk"}));
            QCOMPARE(p.cbProcessRole->currentIndex(), -1);
            QCOMPARE(p.cbProcessStatus->currentText(), QString("Planning"));
            QCOMPARE(p.cbUserFilter->currentText(), QString("All"));
            QCOMPARE(p.SSProcessTab->currentIndex(), 0);
            QVERIFY(!p.SSProcessTab->isTabEnabled(1));
        } else if (tab == 2) {
            CycleEditorForm c(&w->cycleEditor());
            QCOMPARE(entries(c.lbCycleList), QStringList({"Daily", "Nightly"}));
            QCOMPARE(entries(c.lbAvailableProcesses), QStringList({"Enter order", "Login"}));
            QCOMPARE(entries(c.cbCycleState), QStringList({"None", "Login"}));
            QCOMPARE(entries(c.lbCycleAvailableKeywords), QStringList({"Smoke"}));
            QCOMPARE(c.cbCycleStatus->currentText(), QString("Planning"));
            QVERIFY(!c.SSCycleTab->isTabEnabled(1));
        } else {
            ScheduleEditorForm sc(&w->scheduleEditor());
            QCOMPARE(entries(sc.lbScheduleList), QStringList({"Weekend"}));
            QCOMPARE(entries(sc.lbAvailableCycles), QStringList({"Daily", "Nightly"}));
            QCOMPARE(entries(sc.lbScheduleAvailableKeywords), QStringList({"Smoke"}));
            QCOMPARE(sc.cbScheduleStatus->currentText(), QString("Planning"));
        }
    }
    const MainState& s = w->state();
    QVERIFY(!modified(w, PendingEdit::Process) && !modified(w, PendingEdit::Cycle) &&
            !modified(w, PendingEdit::Schedule) && !s.bRefreshing);
    QVERIFY(s.bNewProcess && s.bNewCycle && s.bNewSchedule);
    QVERIFY(Prompt::asked().isEmpty());
}

// A list filled late reports its error as the load would, with its message, when the first tab
// showing it is shown; the lists filled together report in the load's order, each once.
void tst_mainwindow::lateFillReportsErrorsInLoadOrder()
{
    WindowFixture f;
    f.repo.insert("tRole", {{"sRoleName", QVariant()}});
    f.repo.insert("tCycle", {{"sCycleName", QVariant()}, {"iCycleVerKey", f.b.version}});
    f.repo.insert("tSchedule",
                  {{"sScheduleName", QVariant()}, {"iScheduleEnvironKey", f.b.environment}});
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(Prompt::asked().isEmpty());
    QTabWidget* tabs = MainWindowForm(w).SSMainTab;
    tabs->setCurrentIndex(3);
    QCOMPARE(Prompt::asked(),
             QStringList({"Error while refreshing Cycles: Invalid use of Null",
                          "Error while refreshing Schedules: Invalid use of Null"}));
    QVERIFY(!w->state().bRefreshing);
    Prompt::reset();
    tabs->setCurrentIndex(2);
    QVERIFY(Prompt::asked().isEmpty());
    tabs->setCurrentIndex(1);
    QCOMPARE(Prompt::asked(), QStringList({"Error refreshing Roles: Invalid use of Null"}));
    QVERIFY(!w->state().bRefreshing);
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    QCOMPARE(Prompt::asked().size(), 1);
}

void tst_mainwindow::pageSwitchingAndFocus()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const ProcessEditorForm p(&w->processEditor());
    p.SSProcessTab->setTabEnabled(1, true);
    MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    p.SSProcessTab->setCurrentIndex(1);
    MainWindowForm(w).SSMainTab->setCurrentIndex(0);
    QWidget* before = QApplication::focusWidget();
    MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    QCOMPARE(p.SSProcessTab->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), p.txtProcessName);
    MainWindowForm(w).SSMainTab->setCurrentIndex(2);
    QCOMPARE(QApplication::focusWidget(), CycleEditorForm(&w->cycleEditor()).txtCycleName);
    MainWindowForm(w).SSMainTab->setCurrentIndex(3);
    QCOMPARE(QApplication::focusWidget(), ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName);
    setModified(w, PendingEdit::Process, true);
    MainWindowForm(w).SSMainTab->setCurrentIndex(0);
    QVERIFY(Prompt::asked().isEmpty()); // switching never prompts
    QVERIFY(modified(w, PendingEdit::Process));
    Q_UNUSED(before);
}

void tst_mainwindow::prompts_data()
{
    QTest::addColumn<int>(
        "which"); // 0 process, 1 cycle, 2 cycle process, 3 schedule, 4 requirements
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("noClears");
    QTest::newRow("process") << 0 << "Save changes to this Process?" << true;
    QTest::newRow("cycle") << 1 << "Save changes to this Cycle?" << true;
    QTest::newRow("cycle process") << 2 << "Save changes to this Cycle Process?" << true;
    QTest::newRow("schedule") << 3 << "Save changes to this Schedule?" << false;
    QTest::newRow("requirements") << 4 << "Save changes to Requirements?" << false;
}

void tst_mainwindow::prompts()
{
    QFETCH(int, which);
    QFETCH(QString, question);
    QFETCH(bool, noClears);
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    MainState& s = w->state();
    const PendingEdit edits[] = {PendingEdit::Process, PendingEdit::Cycle,
                                 PendingEdit::CyclePosition, PendingEdit::Schedule,
                                 PendingEdit::Requirements};
    const PendingEdit edit = edits[which];
    auto prompt = [&] { return w->saveOrCancel(edit); };
    // Nothing pending: nothing asked, nothing stopped.
    QVERIFY(!prompt());
    QVERIFY(Prompt::asked().isEmpty());
    // Cancel stops.
    setModified(w, edit);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    QVERIFY(prompt());
    QCOMPARE(Prompt::asked(), QStringList{question});
    QVERIFY(modified(w, edit));
    // No goes on, clearing the flag only for the first three.
    Prompt::setNextAnswer(Prompt::Answer::No);
    QVERIFY(!prompt());
    QCOMPARE(modified(w, edit), !noClears);
    QVERIFY(!s.bRefreshing);
}

void tst_mainwindow::exitAsksInOrderAndStopsAtCancel()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    MainState& s = w->state();
    for (PendingEdit edit : {PendingEdit::Process, PendingEdit::Cycle, PendingEdit::CyclePosition,
                             PendingEdit::Requirements, PendingEdit::Schedule})
        setModified(w, edit);
    Prompt::setNextAnswer(Prompt::Answer::No);
    Prompt::setNextAnswer(Prompt::Answer::No);
    Prompt::setNextAnswer(Prompt::Answer::No);
    Prompt::setNextAnswer(Prompt::Answer::No);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    child<QPushButton>(w, "cmdExit_1")->click();
    QCOMPARE(Prompt::asked(),
             QStringList({"Save changes to this Process?", "Save changes to this Cycle?",
                          "Save changes to this Cycle Process?", "Save changes to Requirements?",
                          "Save changes to this Schedule?"}));
    QVERIFY(w->isVisible());
    QVERIFY(f.repo.globals().RepositoryConnection);
    // The first three were cleared by No; the next Exit asks the last two again.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::No);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    child<QPushButton>(&w->processEditor(), "cmdExit_2")->click();
    QCOMPARE(Prompt::asked(),
             QStringList({"Save changes to Requirements?", "Save changes to this Schedule?"}));
    QVERIFY(w->isVisible());
}

void tst_mainwindow::noAnswerToRequirementsKeepsItsFlag()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    setModified(w, PendingEdit::Requirements, true);
    Prompt::setNextAnswer(Prompt::Answer::No);
    QVERIFY(!w->saveOrCancel(PendingEdit::Requirements));
    QVERIFY(modified(w, PendingEdit::Requirements));
}

void tst_mainwindow::yesSavesOrStops_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("name"); // what the user typed; empty: the save is refused
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("table");
    QTest::newRow("process saved") << "process"
                                   << "Ship order"
                                   << "Save changes to this Process?"
                                   << "tProcess";
    QTest::newRow("process refused") << "process"
                                     << ""
                                     << "Save changes to this Process?"
                                     << "tProcess";
    QTest::newRow("cycle saved") << "cycle"
                                 << "Nightly"
                                 << "Save changes to this Cycle?"
                                 << "tCycle";
    QTest::newRow("cycle refused") << "cycle"
                                   << ""
                                   << "Save changes to this Cycle?"
                                   << "tCycle";
    QTest::newRow("schedule saved") << "schedule"
                                    << "Weekend"
                                    << "Save changes to this Schedule?"
                                    << "tSchedule";
    QTest::newRow("schedule refused") << "schedule"
                                      << ""
                                      << "Save changes to this Schedule?"
                                      << "tSchedule";
}

void tst_mainwindow::yesSavesOrStops()
{
    QFETCH(QString, editor);
    QFETCH(QString, name);
    QFETCH(QString, question);
    QFETCH(QString, table);
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QLineEdit* box = editor == "process" ? ProcessEditorForm(&w->processEditor()).txtProcessName
                     : editor == "cycle" ? CycleEditorForm(&w->cycleEditor()).txtCycleName
                                         : ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName;
    // An edit that marks the record changed, then the name the test wants.
    QTest::keyClicks(box, "x");
    box->clear();
    QTest::keyClicks(box, name);
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    child<QPushButton>(w, "cmdExit_1")->click();
    QCOMPARE(Prompt::asked().value(0), question);
    if (name.isEmpty()) {
        QCOMPARE(Prompt::asked().size(), 2); // the refusal, then nothing more: Exit stopped
        QVERIFY(Prompt::asked()[1].endsWith("name cannot be blank"));
        QVERIFY(w->isVisible());
        QCOMPARE(repo.count(table), 0);
        h.discard();
    } else {
        QVERIFY(!w->isVisible());
        QVERIFY(!repo.globals().RepositoryConnection); // Exit went on and closed the databases
    }
}

// A mouse press makes the item current before it selects it: opening must work from the
// click itself, not only from a selection the program sets.
void tst_mainwindow::mouseClickOpensRecords()
{
    WindowFixture f;
    insertOpenableProcess(f.repo, f.b, "Ship order");
    f.repo.insert("tCycle", {{"sCycleName", "Nightly"},
                             {"iCycleVerKey", f.b.version},
                             {"iCycleStatusKey", f.b.planning},
                             {"iCycleDependencyKey", 0},
                             {"iCycleStartStateKey", 0},
                             {"mCycleDesc", "d"}});
    f.repo.insert("tSchedule", {{"sScheduleName", "Weekend"},
                                {"iScheduleEnvironKey", f.b.environment},
                                {"iScheduleStatus", f.b.planning}});
    frmMainForm* w = f.open(f.b.version);
    w->resize(1000, 700);
    struct Case {
        int tab;
        QAbstractItemView* list;
        QLineEdit* name;
        QString expected;
    } cases[] = {
        {1, ProcessEditorForm(&w->processEditor()).lbProcessList,
         ProcessEditorForm(&w->processEditor()).txtProcessName, "Ship order"},
        {2, CycleEditorForm(&w->cycleEditor()).lbCycleList,
         CycleEditorForm(&w->cycleEditor()).txtCycleName, "Nightly"},
        {3, ScheduleEditorForm(&w->scheduleEditor()).lbScheduleList,
         ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName, "Weekend"},
    };
    for (const Case& c : cases) {
        MainWindowForm(w).SSMainTab->setCurrentIndex(c.tab);
        QApplication::processEvents();
        const QRect r = c.list->visualRect(c.list->model()->index(0, 0));
        QTest::mouseClick(c.list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(c.name->text(), c.expected);
    }
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
}

// The process lists of both tabs show one set of rows (and the cycle lists another): a save
// refills them all, the state lists and the dependency list keep their subsets and no
// selection, and the process list shows every process again after a filter had narrowed it.
void tst_mainwindow::listsOfOneKindShowOneSetOfRows()
{
    WindowFixture f;
    insertProcessBy(f.repo, f.b, "Accept", f.b.user2);
    insertProcessBy(f.repo, f.b, "Bill", f.b.user);
    frmMainForm* w = f.open(f.b.version);
    const ProcessEditorForm p(&w->processEditor());
    const CycleEditorForm c(&w->cycleEditor());
    const auto rowsOf = [](const QAbstractItemModel* m) {
        const auto* filter = qobject_cast<const QAbstractProxyModel*>(m);
        return filter ? filter->sourceModel() : m;
    };
    QCOMPARE(rowsOf(p.lbProcessList->model()), rowsOf(c.lbAvailableProcesses->model()));
    QCOMPARE(rowsOf(p.cbProcessDependency->model()), rowsOf(p.lbProcessList->model()));
    QCOMPARE(p.cbProcessState->model(), c.cbCycleState->model());
    // The cycles likewise: the cycle list, the dependencies a cycle may name, the available
    // cycles of the Schedule tab.
    const ScheduleEditorForm s(&w->scheduleEditor());
    QCOMPARE(rowsOf(c.lbCycleList->model()), rowsOf(s.lbAvailableCycles->model()));
    QCOMPARE(rowsOf(c.cbCycleDependency->model()), rowsOf(c.lbCycleList->model()));
    QCOMPARE(entries(c.cbCycleDependency), QStringList({"None"}) + entries(c.lbCycleList));
    QCOMPARE(c.cbCycleDependency->currentIndex(), -1);

    MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    QTest::mouseClick(p.optCreatorFilter, Qt::LeftButton, {},
                      QPoint(6, p.optCreatorFilter->height() / 2));
    const int user2 = p.cbUserFilter->findData(f.b.user2);
    QVERIFY(user2 >= 0);
    p.cbUserFilter->setCurrentIndex(user2);
    emit p.cbUserFilter->activated(user2);
    QCOMPARE(entries(p.lbProcessList), QStringList({"Accept"}));
    QCOMPARE(entries(c.lbAvailableProcesses), QStringList({"Accept", "Bill"}));

    pickEntry(p.lbProcessList, 0, Pick::Mouse);
    QCOMPARE(p.txtProcessName->text(), QString("Accept"));
    QTest::mouseClick(p.ckProcessState, Qt::LeftButton, {},
                      QPoint(6, p.ckProcessState->height() / 2));
    QTest::mouseClick(p.cmdSaveProcessHeader, Qt::LeftButton);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));

    QCOMPARE(entries(p.lbProcessList), QStringList({"Accept", "Bill"}));
    QCOMPARE(entries(c.lbAvailableProcesses), QStringList({"Accept", "Bill"}));
    QCOMPARE(entries(p.cbProcessDependency), QStringList({"None", "Bill"}));
    QCOMPARE(entries(p.cbProcessState), QStringList({"None", "Accept"}));
    QCOMPARE(entries(c.cbCycleState), QStringList({"None", "Accept"}));
    QCOMPARE(c.cbCycleState->currentIndex(), -1);
    QCOMPARE(ListFill::listKey(c.lbAvailableProcesses, 0), ListFill::listKey(p.lbProcessList, 0));
    QCOMPARE(p.cbProcessState->itemData(1).toInt(), ListFill::listKey(p.lbProcessList, 0));
}

// A filter refills the list under the process shown: a cancelled open puts back that process,
// found by its key, or nothing when the filter left it out; Delete acts on it either way.
void tst_mainwindow::cancelAfterAFilterKeepsTheShownProcess()
{
    WindowFixture f;
    insertProcessBy(f.repo, f.b, "Accept", f.b.user2);
    insertProcessBy(f.repo, f.b, "Bill", f.b.user2);
    const int logout = insertProcessBy(f.repo, f.b, "Logout", f.b.user);
    insertProcessBy(f.repo, f.b, "Mail", f.b.user2);
    insertProcessBy(f.repo, f.b, "Zed", f.b.user);
    frmMainForm* w = f.open(f.b.version);
    const ProcessEditorForm p(&w->processEditor());
    MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    pickEntry(p.lbProcessList, 2, Pick::Mouse);
    QCOMPARE(p.txtProcessName->text(), QString("Logout"));
    QTest::keyClicks(p.txtProcessDesc, " edited");

    auto filterBy = [&](int user) {
        QTest::mouseClick(p.optCreatorFilter, Qt::LeftButton, {},
                          QPoint(6, p.optCreatorFilter->height() / 2));
        const int i = p.cbUserFilter->findData(user);
        QVERIFY(i >= 0);
        p.cbUserFilter->setCurrentIndex(i);
        emit p.cbUserFilter->activated(i);
    };
    // Logout is not in the filtered list: nothing is selected, and Delete asks about Logout.
    filterBy(f.b.user2);
    QCOMPARE(entries(p.lbProcessList), QStringList({"Accept", "Bill", "Mail"}));
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    pickEntry(p.lbProcessList, 0, Pick::Mouse);
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Process?"});
    QCOMPARE(ListFill::selectedRow(p.lbProcessList), -1);
    QCOMPARE(p.txtProcessName->text(), QString("Logout"));
    Prompt::setNextAnswer(Prompt::Answer::No);
    QTest::mouseClick(p.cmdDeleteProcessHeader, Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList({"Save changes to this Process?",
                                           "Are you sure you want to delete Logout and all its "
                                           "steps?"}));
    QCOMPARE(f.repo.count("tProcess"), 5);

    // Logout listed at another place: it is the one selected again.
    filterBy(f.b.user);
    QCOMPARE(entries(p.lbProcessList), QStringList({"Logout", "Zed"}));
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    pickEntry(p.lbProcessList, 1, Pick::Mouse);
    QCOMPARE(Prompt::asked().size(), 3);
    QCOMPARE(ListFill::selectedRow(p.lbProcessList), 0);
    QCOMPARE(ListFill::listKey(p.lbProcessList, 0), logout);
    Prompt::setNextAnswer(Prompt::Answer::No);
    QTest::mouseClick(p.cmdDeleteProcessHeader, Qt::LeftButton);
    QCOMPARE(Prompt::asked().last(),
             QString("Are you sure you want to delete Logout and all its steps?"));
    QCOMPARE(f.repo.count("tProcess"), 5);
}

void tst_mainwindow::cancelledOpenOfANewRecordStaysCancelled_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("process") << 1;
    QTest::newRow("cycle") << 2;
    QTest::newRow("schedule") << 3;
}

// A new record with edits, a click on a listed one, Cancel: the new record stays shown with
// nothing selected, whatever the toolkit does when the question's window goes or the list gets
// the focus; only a user's own click asks again, and No opens the entry clicked.
void tst_mainwindow::cancelledOpenOfANewRecordStaysCancelled()
{
    QFETCH(int, tab);
    TestRepo repo;
    const auto b = repo.seedBasics();
    for (const char* name : {"Alpha", "Beta"}) {
        insertOpenableProcess(repo, b, name);
        repo.insert("tCycle", {{"sCycleName", name},
                               {"iCycleVerKey", b.version},
                               {"iCycleStatusKey", b.planning},
                               {"iCycleDependencyKey", 0},
                               {"iCycleStartStateKey", 0},
                               {"mCycleDesc", "d"}});
        repo.insert("tSchedule", {{"sScheduleName", name},
                                  {"iScheduleEnvironKey", b.environment},
                                  {"iScheduleStatus", b.planning}});
    }
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    w->resize(1000, 700);
    MainWindowForm(w).SSMainTab->setCurrentIndex(tab);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QAbstractItemView* list =
        tab == 1
            ? static_cast<QAbstractItemView*>(ProcessEditorForm(&w->processEditor()).lbProcessList)
        : tab == 2 ? CycleEditorForm(&w->cycleEditor()).lbCycleList
                   : ScheduleEditorForm(&w->scheduleEditor()).lbScheduleList;
    QLineEdit* name = tab == 1   ? ProcessEditorForm(&w->processEditor()).txtProcessName
                      : tab == 2 ? CycleEditorForm(&w->cycleEditor()).txtCycleName
                                 : ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName;
    QPushButton* newButton = tab == 1   ? ProcessEditorForm(&w->processEditor()).cmdNewProcessHeader
                             : tab == 2 ? CycleEditorForm(&w->cycleEditor()).cmdNewCycleHeader
                                        : ScheduleEditorForm(&w->scheduleEditor()).cmdNewSchedule;
    const QString question = tab == 1   ? "Save changes to this Process?"
                             : tab == 2 ? "Save changes to this Cycle?"
                                        : "Save changes to this Schedule?";

    QTest::mouseClick(newButton, Qt::LeftButton);
    name->setFocus();
    QTest::keyClicks(name, "Fresh");
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    pickEntry(list, 1, Pick::Mouse);
    QCOMPARE(Prompt::asked(), QStringList{question});
    QCOMPARE(ListFill::selectedRow(list), -1);
    QCOMPARE(name->text(), QString("Fresh"));

    questionWindowComesAndGoes(w);
    QCOMPARE(Prompt::asked().size(), 1);
    QCOMPARE(name->text(), QString("Fresh"));
    QCOMPARE(ListFill::selectedRow(list), -1);

    // Tab into the list from the box before it: the focus alone chooses nothing.
    QWidget* before = tabNeighbour(list, true);
    if (qobject_cast<QPlainTextEdit*>(before)) {
        QWidget* after = tabNeighbour(list, false);
        after->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(after, Qt::Key_Backtab);
    } else {
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), list);
    QApplication::processEvents();
    QCOMPARE(Prompt::asked().size(), 1);
    QCOMPARE(name->text(), QString("Fresh"));

    Prompt::setNextAnswer(Prompt::Answer::No);
    pickEntry(list, 1, Pick::Mouse);
    QCOMPARE(Prompt::asked(), (QStringList{question, question}));
    QCOMPARE(name->text(), QString("Beta"));
    QCOMPARE(ListFill::selectedRow(list), 1);
}

void tst_mainwindow::yesRestoresTheSavedRecordSelected()
{
    WindowFixture f;
    for (const char* name : {"Alpha", "Beta"})
        insertOpenableProcess(f.repo, f.b, name);
    frmMainForm* w = f.open(f.b.version);
    const ProcessEditorForm p(&w->processEditor());
    setCurrentRow(p.lbProcessList, 1); // Beta
    QCOMPARE(p.txtProcessName->text(), QString("Beta"));
    p.txtProcessName->clear();
    QTest::keyClicks(p.txtProcessName, "Aardvark"); // now sorts first
    setModified(w, PendingEdit::Cycle, true);       // a later question to stop the exit
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    child<QPushButton>(w, "cmdExit_2")->click();
    QVERIFY(w->isVisible());
    QCOMPARE(f.repo.count("tProcess", "sProcessName = ?", {"Aardvark"}), 1);
    QCOMPARE(Prompt::asked(),
             QStringList({"Save changes to this Process?", "Save changes to this Cycle?"}));
    QCOMPARE(entries(p.lbProcessList), QStringList({"Aardvark", "Alpha"}));
    QVERIFY(p.lbProcessList->currentIndex().isValid());
    QCOMPARE(currentText(p.lbProcessList), QString("Aardvark"));
    f.h.discard();
}

void tst_mainwindow::frameCloseRunsThePrompts()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    setModified(w, PendingEdit::Process, true);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Process?"});
    QVERIFY(f.repo.globals().RepositoryConnection);
}

void tst_mainwindow::exitClosesTheDatabases()
{
    // Its own globals: Exit closes the databases it was given.
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QSignalSpy destroyed(w, &QObject::destroyed);
    child<QPushButton>(&w->cycleEditor(), "cmdExit_0")->click();
    QVERIFY(!w->isVisible());
    QVERIFY(!repo.globals().RepositoryConnection);
    QVERIFY(!repo.globals().TestDataDatabase);
    QVERIFY(!repo.globals().UserDataDatabase);
}

void tst_mainwindow::everyExitButtonExits_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");
    QTest::newRow("requirements") << 0 << "cmdExit_1";
    QTest::newRow("process") << 1 << "cmdExit_2";
    QTest::newRow("process keywords") << 1 << "cmdExit_3";
    QTest::newRow("cycle") << 2 << "cmdExit_0";
    QTest::newRow("cycle processes") << 2 << "cmdExit_4";
    QTest::newRow("schedule") << 3 << "cmdExit_6";
    QTest::newRow("schedule cycles") << 3 << "cmdExit_7";
}

// Each tab's Exit, on either of its pages, runs the one exit: its questions, stopped by Cancel.
void tst_mainwindow::everyExitButtonExits()
{
    QFETCH(int, tab);
    QFETCH(QString, button);
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    // The second pages are available as with a stored record shown.
    w->processEditor().setSecondPageAvailable(true);
    w->cycleEditor().setSecondPageAvailable(true);
    w->scheduleEditor().setSecondPageAvailable(true);
    QWidget* const pages[] = {&w->requirementsPage(), &w->processEditor(), &w->cycleEditor(),
                              &w->scheduleEditor()};
    QPushButton* exit = child<QPushButton>(pages[tab], qPrintable(button));
    QVERIFY(exit && exit->isEnabled());
    setModified(w, PendingEdit::Process, true);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    exit->click();
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Process?"});
    QVERIFY(w->isVisible());
    QVERIFY(f.repo.globals().RepositoryConnection);
}

TARSEL_TEST_MAIN(tst_mainwindow)
#include "tst_mainwindow.moc"
