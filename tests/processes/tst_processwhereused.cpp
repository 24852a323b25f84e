#include "ProcessPageFixture.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"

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
    void entriesOpenWhatTheyName_data();
    void entriesOpenWhatTheyName();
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
    const int login = repo.addProcess(b.version, b.planning, "Login", {{"iProcessType", 1}});
    const int logout =
        repo.addProcess(b.version, b.planning, "Logout", {{"iProcessDependencyKey", login}});
    repo.addProcess(b.version, b.planning, "Report", {{"iProcessStartStateKey", login}});
    repo.addProcess(b.version, b.planning, "Both",
                    {{"iProcessDependencyKey", login}, {"iProcessStartStateKey", login}});
    auto cycle = [&](const char* name) {
        return repo.addCycle(b.version, b.planning, name,
                             {{"mCycleDesc", "runs"}, {"iCycleCreatorKey", b.user}});
    };
    auto position = [&](int cycleKey, int process, int number) {
        repo.addCyclePosition(cycleKey, process, number);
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

// A double-click as the window system delivers it: press, release, press, double-click,
// release (QTest's own leaves out the second press, which the views wait for).
void doubleClick(QWidget* w, const QPoint& at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &twice);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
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
    QCOMPARE(ui.lblProcessWhereUsed->text(), QString("Where Login is used"));
    QCOMPARE(entries(ui.lbProcessUsedInCycles), QStringList({"Full", "Smoke"}));
    QCOMPARE(entries(ui.lbProcessDependents),
             QStringList({"Both (dependency and starting state)", "Logout (dependency)",
                          "Report (starting state)"}));

    // An empty list says so, in an entry nobody can choose.
    page.open("Logout");
    QCOMPARE(ui.lblProcessWhereUsed->text(), QString("Where Logout is used"));
    QCOMPARE(entries(ui.lbProcessUsedInCycles), QStringList{"Full"});
    QCOMPARE(entries(ui.lbProcessDependents), QStringList{"No process depends on it"});
    QCOMPARE(ui.lbProcessDependents->item(0)->flags(), Qt::NoItemFlags);
    page.open("Report");
    QCOMPARE(entries(ui.lbProcessUsedInCycles), QStringList{"Not used in any cycle"});
    QCOMPARE(ui.lbProcessUsedInCycles->item(0)->flags(), Qt::NoItemFlags);

    page.open("Login");
    click(ui.cmdNewProcessHeader);
    QVERIFY(entries(ui.lbProcessUsedInCycles).isEmpty());
    QVERIFY(entries(ui.lbProcessDependents).isEmpty());
    QVERIFY(ui.lblProcessWhereUsed->text().isEmpty());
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
    QCOMPARE(modified(page.w, PendingEdit::Process), !written);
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
    repo.addProcess(b.version, b.planning, "Archive", {{"iProcessDependencyKey", report}});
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

void tst_processwhereused::entriesOpenWhatTheyName_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("byKey");   // Enter on the entry, else a double-click
    // First: an unsaved edit of the cycle Smoke or of the process, or a user filter.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("answer");   // to the save question, if one is asked
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("shown"); // the name the editor in front shows then
    const QString cycles = "lbProcessUsedInCycles", dependents = "lbProcessDependents";
    const int none = -1;
    QTest::newRow("cycle") << cycles << "Full" << false << "" << none << QStringList() << "Full";
    QTest::newRow("cycle, Enter") << cycles << "Smoke" << true << "" << none << QStringList()
                                  << "Smoke";
    QTest::newRow("cycle, its edits saved")
        << cycles << "Full" << false << "cycle" << int(Prompt::Answer::Yes)
        << QStringList{"Save changes to this Cycle?"} << "Full";
    QTest::newRow("cycle, cancelled")
        << cycles << "Full" << false << "cycle" << int(Prompt::Answer::Cancel)
        << QStringList{"Save changes to this Cycle?"} << "Smoke";
    // The process's own edits stay where they are: the cycle opens on another tab.
    QTest::newRow("cycle, the process edited")
        << cycles << "Full" << false << "process" << none << QStringList() << "Full";
    QTest::newRow("cycle of another version")
        << cycles << "Elsewhere" << false << "" << none
        << QStringList{"Elsewhere is not in this version's cycle list"} << "Login";
    QTest::newRow("dependent") << dependents << "Logout (dependency)" << false << "" << none
                               << QStringList() << "Logout";
    QTest::newRow("dependent, Enter") << dependents << "Report (starting state)" << true << ""
                                      << none << QStringList() << "Report";
    QTest::newRow("dependent, edits dropped")
        << dependents << "Logout (dependency)" << false << "process" << int(Prompt::Answer::No)
        << QStringList{"Save changes to this Process?"} << "Logout";
    // The user filter shows only Rick Roe's processes, none of these.
    QTest::newRow("dependent the filter hides")
        << dependents << "Logout (dependency)" << false << "filter" << none
        << QStringList{"Logout is not among the processes the filter shows"} << "Login";
    QTest::newRow("dependent, cancelled")
        << dependents << "Logout (dependency)" << false << "process" << int(Prompt::Answer::Cancel)
        << QStringList{"Save changes to this Process?"} << "Login 2";
}

// A Where Used entry opens the cycle or process it names, as a click on it in its own list
// does: through the save question of the edit it would replace.
void tst_processwhereused::entriesOpenWhatTheyName()
{
    QFETCH(QString, list);
    QFETCH(QString, entry);
    QFETCH(bool, byKey);
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(QStringList, asked);
    QFETCH(QString, shown);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Seeded s = seed(repo, b);
    const int elsewhere = repo.insert("tCycle",
                                      {{"sCycleName", "Elsewhere"},
                                       {"iCycleVerKey", b.version2},
                                       {"iCycleStatusKey", b.planning}},
                                      "iCycleKey");
    repo.addCyclePosition(elsewhere, s.login, 1);
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    const CycleEditorForm cycle(&page.w->cycleEditor());
    auto* tabs = MainWindowForm(page.w).SSMainTab;
    if (edit == "cycle") {
        tabs->setCurrentIndex(2);
        pick(cycle.lbCycleList, "Smoke");
        QTest::keyClicks(cycle.txtCycleDesc, " edited");
        QVERIFY(modified(page.w, PendingEdit::Cycle));
        tabs->setCurrentIndex(1);
    }
    page.open("Login");
    if (edit == "process")
        QTest::keyClicks(ui.txtProcessName, " 2");
    if (edit == "filter")
        choose(ui.cbUserFilter, "Roe, Rick");
    ui.SSProcessTab->setCurrentWidget(ui.tabProcessWhereUsed);
    auto* where = child<QListWidget>(page.w, qPrintable(list));
    QApplication::processEvents();
    const QList<QListWidgetItem*> found = where->findItems(entry, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    if (answer >= 0)
        Prompt::setNextAnswer(Prompt::Answer(answer));
    if (byKey) {
        where->setCurrentItem(found[0]);
        QTest::keyClick(where, Qt::Key_Return);
    } else {
        QVERIFY(QTest::qWaitForWindowExposed(page.w));
        where->scrollToItem(found[0]);
        const QPoint at = where->visualItemRect(found[0]).center();
        QVERIFY2(where->viewport()->rect().contains(at), qPrintable(entry));
        doubleClick(where->viewport(), at);
    }
    QCOMPARE(Prompt::asked(), asked);
    const bool isCycle = list == "lbProcessUsedInCycles" && entry != "Elsewhere";
    QCOMPARE(tabs->currentWidget(),
             isCycle ? MainWindowForm(page.w).tabCycle : child<QWidget>(page.w, "tabProcess"));
    if (isCycle) {
        QCOMPARE(cycle.txtCycleName->text(), shown);
        QCOMPARE(cycle.SSCycleTab->currentIndex(), 0);
        QCOMPARE(ListFill::listText(cycle.lbCycleList, ListFill::selectedRow(cycle.lbCycleList)),
                 shown);
        if (edit == "cycle" && answer == int(Prompt::Answer::Yes))
            QCOMPARE(repo.value("SELECT mCycleDesc FROM tCycle WHERE sCycleName = ?", {"Smoke"})
                         .toString()
                         .contains("edited"),
                     true);
        // The process tab keeps its own edits, unasked.
        QCOMPARE(ui.txtProcessName->text(), edit == "process" ? QString("Login 2") : "Login");
    } else {
        QCOMPARE(ui.txtProcessName->text(), shown);
        const bool opened = shown != "Login" && shown != "Login 2";
        QCOMPARE(ui.SSProcessTab->currentWidget(),
                 opened ? ui.SSProcessTab->widget(0) : ui.tabProcessWhereUsed);
    }
}

TARSEL_TEST_MAIN(tst_processwhereused)
#include "tst_processwhereused.moc"
