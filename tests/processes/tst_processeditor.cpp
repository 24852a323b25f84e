#include "ProcessPageFixture.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "data/Values.h"

#include <QScrollBar>

namespace {
const QString kAlreadyExists = QStringLiteral(" already exists - please choose another name");

// The record buttons the state table enables, as one readable text.
QString recordButtons(const ProcessEditorForm& ui)
{
    QStringList on;
    for (QPushButton* b : {ui.cmdNewProcessHeader, ui.cmdSaveProcessHeader,
                           ui.cmdDeleteProcessHeader, ui.cmdSaveProcessAs, ui.cmdProcessInfo})
        if (b->isEnabled())
            on << b->text().remove('&').remove("...");
    if (ui.SSProcessTab->isTabEnabled(1))
        on << "Keywords";
    return on.join(',');
}
} // namespace

class tst_processeditor : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void saveNewStoresTheControls();
    void noRecordSetIsStoredAsEmpty_data();
    void noRecordSetIsStoredAsEmpty();
    void messagesCarryTheirIcon();
    void saveChecks_data();
    void saveChecks();
    void updateKeepsOwnNameAndStoresEdits();
    void saveOfAProcessDeletedMeanwhileSaysSo();
    void failedSaveLeavesEverythingAsBefore();
    void openShowsTheBinding_data();
    void openShowsTheBinding();
    void openWithANullReferenceReportsIt();
    void layoutChangeOffersItsRecordSets();
    void processCannotDependOnItself();
    void unsavedChangesOnOpen_data();
    void unsavedChangesOnOpen();
    void descriptionTakesAtMost255();
    void longStoredNameIsShownWhole();
    void keywordMovesWriteAtOnce();
    void filter_data();
    void filter();
    void deleteWhileTheFilterHidesTheProcess();
    void saveKeepsTheListsPlace_data();
    void saveKeepsTheListsPlace();
};

void tst_processeditor::saveNewStoresTheControls()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int role = repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
    const int layout = repo.insert(
        "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
    repo.insertTestData(layout, "Zeta");
    repo.insertTestData(layout, "Alpha");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    QVERIFY(ui.optOwnerFilter->isChecked());
    QCOMPARE(recordButtons(ui), QString("New"));
    QCOMPARE(ui.cbProcessStatus->currentText(), QString("Planning"));

    page.typeName("Order entry");
    QCOMPARE(recordButtons(ui), QString("New,Save,Save As"));
    choose(ui.cbProcessRole, "Clerk");
    choose(ui.cbProcessOwner, "None");
    choose(ui.cbProcessFileLayout, "Customers");
    choose(ui.cbProcessFileInstance, "Zeta");
    page.tick(ui.ckProcessManual);
    page.tick(ui.ckProcessState);
    click(ui.cmdSaveProcessHeader);

    QVERIFY(Prompt::asked().isEmpty());
    QVERIFY(!modified(page.w, PendingEdit::Process));
    QCOMPARE(repo.count("tProcess"), 1);
    QSqlQuery q = repo.db().exec("SELECT * FROM tProcess");
    QVERIFY(q.next());
    auto col = [&](const char* name) { return q.value(Values::column(q, name)); };
    QCOMPARE(col("sProcessName").toString(), QString("Order entry"));
    QCOMPARE(col("mProcessDesc").toString(), QString(" "));
    QCOMPARE(col("iProcessRoleKey").toInt(), role);
    QCOMPARE(col("iProcessStatusKey").toInt(), b.planning);
    for (const char* c : {"iProcessStartStateKey", "iProcessDependencyKey", "iProcessOwnerKey",
                          "iProcessRequirementKey"}) {
        QVERIFY2(!col(c).isNull(), c);
        QCOMPARE(col(c).toInt(), 0);
    }
    QCOMPARE(col("iProcessType").toInt(), 1);
    QCOMPARE(Values::flag(col("bProcessIsAutomated")), false);
    QCOMPARE(Values::flag(col("bProcessCompiled"), true), false);
    QCOMPARE(col("iProcessRecordKey").toInt(), layout);
    QCOMPARE(col("sProcessData").toString(), QString("Zeta"));
    QCOMPARE(col("iProcessVerKey").toInt(), b.version);
    QCOMPARE(col("iProcessCreatorKey").toInt(), b.user);
    QCOMPARE(col("iProcessLastModifierKey").toInt(), b.user);
    const QDateTime created = Values::dateTime(col("dProcessCreateDate"));
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(Values::dateTime(col("dProcessLastModifyDate")), created);
    q.finish();

    // The editor is empty again, the process listed but not selected, and a state process
    // is offered as a starting state at once.
    QCOMPARE(ui.txtProcessName->text(), QString());
    QCOMPARE(entries(ui.lbProcessList), QStringList({"Order entry"}));
    QCOMPARE(currentRow(ui.lbProcessList), -1);
    QCOMPARE(entries(ui.cbProcessState), QStringList({"None", "Order entry"}));
    QCOMPARE(recordButtons(ui), QString("New,Save")); // Save keeps its state after New
    QVERIFY(page.state().bNewProcess);
    QCOMPARE(page.state().iCurrentProcessKey, 0);

    // Opened again: every control shows what was stored, "None" where 0 was stored.
    page.open("Order entry");
    QCOMPARE(ui.txtProcessDesc->toPlainText(), QString(" "));
    QCOMPARE(ui.cbProcessRole->currentText(), QString("Clerk"));
    QCOMPARE(ui.cbProcessOwner->currentText(), QString("None"));
    QCOMPARE(ui.cbProcessRequirement->currentText(), QString("None"));
    QCOMPARE(ui.cbProcessDependency->currentText(), QString("None"));
    QCOMPARE(ui.cbProcessFileInstance->currentText(), QString("Zeta"));
    QCOMPARE(entries(ui.cbProcessFileInstance),
             QStringList({"None", "Zeta", "Alpha"})); // stored order
    QVERIFY(ui.ckProcessManual->isChecked());
    QVERIFY(ui.ckProcessState->isChecked());
    QCOMPARE(recordButtons(ui), QString("New,Delete,Info,Keywords"));
    QVERIFY(!modified(page.w, PendingEdit::Process));
    QVERIFY(!page.state().bNewProcess);
}

void tst_processeditor::noRecordSetIsStoredAsEmpty_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QString>("layout");
    QTest::newRow("Save, layout None") << false << "None";
    QTest::newRow("Save, layout without a record set") << false << "Customers";
    QTest::newRow("Save As, layout None") << true << "None";
    QTest::newRow("Save As, layout without a record set") << true << "Customers";
}

// "No record set" is empty text, never NULL, in the process and in the cycle positions made
// from it.
void tst_processeditor::noRecordSetIsStoredAsEmpty()
{
    QFETCH(bool, saveAs);
    QFETCH(QString, layout);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int record = repo.insert(
        "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
    repo.insertTestData(record, "Zeta");
    repo.addProcess(b.version, b.planning, "Source");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    if (saveAs)
        page.open("Source");
    page.typeName("Order entry");
    choose(ui.cbProcessFileLayout, layout);
    click(saveAs ? ui.cmdSaveProcessAs : ui.cmdSaveProcessHeader);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    const QVariant data =
        repo.value("SELECT sProcessData FROM tProcess WHERE sProcessName = ?", {"Order entry"});
    QVERIFY(!data.isNull());
    QCOMPARE(data.toString(), QString(""));
}

// A refusal shows the warning icon, a failure the critical one, a question the question icon;
// a delete confirmation has No as its default.
void tst_processeditor::messagesCarryTheirIcon()
{
    using Prompt::Answer;
    using Prompt::Icon;
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.addProcess(b.version, b.planning, "Old");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    QTest::keyClicks(ui.txtProcessDesc, "no name");
    click(ui.cmdSaveProcessHeader);
    page.typeName("New one");
    repo.failInsertsInto("tProcess");
    click(ui.cmdSaveProcessHeader);
    repo.clearFailures();
    Prompt::setNextAnswer(Answer::No);
    page.open("Old");
    Prompt::setNextAnswer(Answer::No);
    click(ui.cmdDeleteProcessHeader);
    const QStringList asked = Prompt::asked();
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked[0], QString("Process name cannot be blank"));
    QVERIFY2(asked[1].startsWith("Error while saving Process : "), qPrintable(asked[1]));
    QCOMPARE(asked[2], QString("Save changes to this Process?"));
    QCOMPARE(asked[3], QString("Are you sure you want to delete Old and all its steps?"));
    QCOMPARE(Prompt::icons(),
             QList<Icon>({Icon::Warning, Icon::Critical, Icon::Question, Icon::Question}));
    QCOMPARE(Prompt::defaults(), QList<Answer>({Answer::Ok, Answer::Ok, Answer::Yes, Answer::No}));
    QCOMPARE(repo.count("tProcess"), 1);
}

void tst_processeditor::saveChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inThisVersion"); // a process already stored in the version
    QTest::addColumn<QString>("inOtherVersion");
    QTest::addColumn<bool>("clearStatus");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("blank") << ""
                           << ""
                           << "" << false << "Process name cannot be blank";
    QTest::newRow("blanks") << "   "
                            << ""
                            << "" << false << "Process name cannot be blank";
    QTest::newRow("no status") << "Login"
                               << ""
                               << "" << true << "Status field is required";
    QTest::newRow("duplicate") << "Login"
                               << "Login"
                               << "" << false << "Login" + kAlreadyExists;
    QTest::newRow("other version") << "Login"
                                   << ""
                                   << "Login" << false << "";
    QTest::newRow("apostrophe duplicate") << "Bob's list"
                                          << "Bob's list"
                                          << "" << false << "Bob's list" + kAlreadyExists;
    QTest::newRow("apostrophe") << "Bob's list"
                                << "Bobs list"
                                << "" << false << "";
    QTest::newRow("case differs") << "login"
                                  << "Login"
                                  << "" << false << "";
}

void tst_processeditor::saveChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, inThisVersion);
    QFETCH(QString, inOtherVersion);
    QFETCH(bool, clearStatus);
    QFETCH(QString, message);
    TestRepo repo;
    const auto b = repo.seedBasics();
    if (!inThisVersion.isEmpty())
        repo.addProcess(b.version, b.planning, inThisVersion);
    if (!inOtherVersion.isEmpty())
        repo.addProcess(b.version2, b.planning, inOtherVersion);
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    const QStringList before = snapshot(repo);
    page.typeName(name);
    QTest::keyClicks(ui.txtProcessDesc, "x");
    if (clearStatus)
        ui.cbProcessStatus->setCurrentIndex(-1);
    click(ui.cmdSaveProcessHeader);

    if (message.isEmpty()) {
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QVERIFY(!modified(page.w, PendingEdit::Process));
        QCOMPARE(
            repo.count("tProcess", "sProcessName = ? AND iProcessVerKey = ?", {name, b.version}),
            1);
        QVERIFY(entries(ui.lbProcessList).contains(name));
    } else {
        QCOMPARE(Prompt::asked(), QStringList({message}));
        QVERIFY(modified(page.w, PendingEdit::Process));
        QCOMPARE(snapshot(repo), before);
        QCOMPARE(ui.txtProcessName->text(), name); // the input stays
        QVERIFY(modified(page.w, PendingEdit::Process));
        QWidget* focus =
            clearStatus ? static_cast<QWidget*>(ui.cbProcessStatus) : ui.txtProcessName;
        QCOMPARE(page.focus(), focus);
    }
}

void tst_processeditor::updateKeepsOwnNameAndStoresEdits()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int key =
        repo.addProcess(b.version, b.planning, "Login",
                        {{"iProcessCreatorKey", b.user2},
                         {"dProcessCreateDate", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))}});
    repo.addProcess(b.version, b.planning, "Logout");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    choose(ui.cbProcessStatus, "Development");
    QCOMPARE(recordButtons(ui), QString("New,Save,Delete,Info,Keywords"));
    ui.txtProcessDesc->setPlainText(QString()); // emptied
    click(ui.cmdSaveProcessHeader);
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(repo.count("tProcess"), 2);
    QCOMPARE(
        repo.value("SELECT iProcessStatusKey FROM tProcess WHERE iProcessKey = ?", {key}).toInt(),
        b.development);
    QCOMPARE(
        repo.value("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = ?", {key}).toString(),
        QString(" "));
    QCOMPARE(
        repo.value("SELECT iProcessCreatorKey FROM tProcess WHERE iProcessKey = ?", {key}).toInt(),
        b.user2);
    QCOMPARE(Values::dateTime(repo.value(
                 "SELECT dProcessCreateDate FROM tProcess WHERE iProcessKey = ?", {key})),
             QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(repo.value("SELECT iProcessLastModifierKey FROM tProcess WHERE iProcessKey = ?", {key})
                 .toInt(),
             b.user);
    QVERIFY(!Values::flag(
        repo.value("SELECT bProcessCompiled FROM tProcess WHERE iProcessKey = ?", {key})));

    // Renaming onto another process of the version is refused.
    page.open("Login");
    page.typeName("Logout");
    click(ui.cmdSaveProcessHeader);
    QCOMPARE(Prompt::asked(), QStringList({"Logout" + kAlreadyExists}));
}

void tst_processeditor::saveOfAProcessDeletedMeanwhileSaysSo()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int key = repo.addProcess(b.version, b.planning, "Login");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    page.typeName("Login 2");
    repo.db().exec("DELETE FROM tProcess WHERE iProcessKey = ?", {key}); // another user
    click(ui.cmdSaveProcessHeader);
    QCOMPARE(Prompt::asked(), QStringList{"Login was deleted by another user."});
    QCOMPARE(repo.count("tProcess"), 0);
    QVERIFY(modified(page.w, PendingEdit::Process));
    QCOMPARE(ui.txtProcessName->text(), QString("Login 2"));
    QVERIFY(ui.cmdSaveProcessAs->isEnabled()); // the edits can still be stored under a name
}

void tst_processeditor::failedSaveLeavesEverythingAsBefore()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.addProcess(b.version, b.planning, "Login");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    repo.failInsertsInto("tProcess");
    const QStringList before = snapshot(repo);
    page.typeName("Checkout");
    // Leaving the record with Yes runs the save; its failure stops the navigation.
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    page.open("Login");
    QCOMPARE(Prompt::asked().size(), 2);
    QCOMPARE(Prompt::asked()[0], QString("Save changes to this Process?"));
    QVERIFY2(Prompt::asked()[1].startsWith("Error while saving Process : "),
             qPrintable(Prompt::asked()[1]));
    QVERIFY(Prompt::asked()[1].contains("Injected failure"));
    QCOMPARE(snapshot(repo), before);
    QCOMPARE(ui.txtProcessName->text(), QString("Checkout"));
    QCOMPARE(currentRow(ui.lbProcessList), -1);
    QVERIFY(page.state().bNewProcess);
    QVERIFY(modified(page.w, PendingEdit::Process));
}

void tst_processeditor::openShowsTheBinding_data()
{
    QTest::addColumn<int>("layoutCase"); // 0: listed layout, 1: layout no longer listed
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("layoutShown");
    QTest::addColumn<QStringList>("recordSets");
    QTest::addColumn<QString>("recordSetShown");
    QTest::addColumn<QString>("savedData");
    QTest::newRow("bound") << 0 << "Gold"
                           << "Customers" << QStringList{"None", "Silver", "Gold"} << "Gold"
                           << "Gold";
    QTest::newRow("stale record set") << 0 << "Bronze"
                                      << "Customers" << QStringList{"None", "Silver", "Gold"} << ""
                                      << "";
    QTest::newRow("stale layout") << 1 << "Gold"
                                  << "" << QStringList{"None"} << ""
                                  << "";
}

void tst_processeditor::openShowsTheBinding()
{
    QFETCH(int, layoutCase);
    QFETCH(QString, stored);
    QFETCH(QString, layoutShown);
    QFETCH(QStringList, recordSets);
    QFETCH(QString, recordSetShown);
    QFETCH(QString, savedData);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int layout = repo.insert(
        "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
    const int elsewhere = repo.insert(
        "tRecord", {{"sRecordName", "Far"}, {"iRecordEnvironmentKey", 2}}, "iRecordKey");
    repo.insertTestData(layout, "Silver");
    repo.insertTestData(layout, "Gold");
    repo.insertTestData(elsewhere, "Gold");
    const int record = layoutCase == 0 ? layout : elsewhere;
    const int key = repo.addProcess(b.version, b.planning, "Login",
                                    {{"iProcessRecordKey", record}, {"sProcessData", stored}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(ui.cbProcessFileLayout->currentText(), layoutShown);
    QCOMPARE(entries(ui.cbProcessFileInstance), recordSets);
    QCOMPARE(ui.cbProcessFileInstance->currentText(), recordSetShown);
    QVERIFY(!modified(page.w, PendingEdit::Process));

    QTest::keyClicks(ui.txtProcessName, "!");
    click(ui.cmdSaveProcessHeader);
    QCOMPARE(
        repo.value("SELECT sProcessData FROM tProcess WHERE iProcessKey = ?", {key}).toString(),
        savedData);
    QCOMPARE(
        repo.value("SELECT iProcessRecordKey FROM tProcess WHERE iProcessKey = ?", {key}).toInt(),
        layoutCase == 0 ? layout : 0);
}

void tst_processeditor::openWithANullReferenceReportsIt()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.addProcess(b.version, b.planning, "Before");
    const int key =
        repo.addProcess(b.version, b.planning, "Login", {{"iProcessOwnerKey", QVariant()}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Before");
    page.open("Login");
    QCOMPARE(Prompt::asked(), QStringList({"Error while opening Process : Invalid use of Null"}));
    QVERIFY(!page.state().bRefreshing);
    QVERIFY(!modified(page.w, PendingEdit::Process));
    QCOMPARE(page.state().iCurrentProcessKey, key);
    QCOMPARE(page.state().iProcessListIndex, 1);
    QCOMPARE(ui.txtProcessName->text(), QString("Login")); // filled as far as it got
}

void tst_processeditor::layoutChangeOffersItsRecordSets()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int layout = repo.insert(
        "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
    repo.insertTestData(layout, "Silver");
    repo.insertTestData(layout, "Gold");
    repo.addProcess(b.version, b.planning, "Login");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Login");
    choose(ui.cbProcessFileLayout, "Customers");
    QCOMPARE(entries(ui.cbProcessFileInstance), QStringList({"None", "Gold", "Silver"})); // by name
    QCOMPARE(ui.cbProcessFileInstance->currentIndex(), -1);
    QVERIFY(modified(page.w, PendingEdit::Process));
    QVERIFY(ui.cmdSaveProcessHeader->isEnabled());
    choose(ui.cbProcessFileInstance, "Gold");
    // Choosing the layout shown again (closing its list on it) keeps the recordset chosen.
    choose(ui.cbProcessFileLayout, "Customers");
    QCOMPARE(ui.cbProcessFileInstance->currentText(), QString("Gold"));
    choose(ui.cbProcessFileLayout, "None");
    QCOMPARE(ui.cbProcessFileInstance->currentText(), QString("None"));
}

// The open process is no choice of its own dependency; the other lists of the version's
// processes still show it, and a process stored depending on itself shows no dependency.
void tst_processeditor::processCannotDependOnItself()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int other = repo.addProcess(b.version, b.planning, "Alpha");
    const int key =
        repo.addProcess(b.version, b.planning, "Login", {{"iProcessDependencyKey", other}});
    const int self = repo.addProcess(b.version, b.planning, "Loop");
    repo.db().exec("UPDATE tProcess SET iProcessDependencyKey = ? WHERE iProcessKey = ?",
                   {self, self});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    const QStringList all{"None", "Alpha", "Login", "Loop"};
    QCOMPARE(entries(ui.cbProcessDependency), all);
    page.open("Login");
    QCOMPARE(ui.cbProcessDependency->currentText(), QString("Alpha"));
    QCOMPARE(entries(ui.cbProcessDependency), QStringList({"None", "Alpha", "Loop"}));
    QCOMPARE(entries(ui.lbProcessList), QStringList({"Alpha", "Login", "Loop"}));
    QCOMPARE(entries(CycleEditorForm(&page.w->cycleEditor()).lbAvailableProcesses),
             QStringList({"Alpha", "Login", "Loop"}));
    QVERIFY(!modified(page.w, PendingEdit::Process));

    page.open("Alpha");
    QCOMPARE(entries(ui.cbProcessDependency), QStringList({"None", "Login", "Loop"}));
    QCOMPARE(ui.cbProcessDependency->currentText(), QString("None"));

    page.open("Loop");
    QCOMPARE(entries(ui.cbProcessDependency), QStringList({"None", "Alpha", "Login"}));
    QCOMPARE(ui.cbProcessDependency->currentIndex(), -1);
    choose(ui.cbProcessStatus, "Development");
    click(ui.cmdSaveProcessHeader);
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(repo.value("SELECT iProcessDependencyKey FROM tProcess WHERE iProcessKey = ?", {self})
                 .toInt(),
             0);
    // New: every process is a choice again.
    QCOMPARE(entries(ui.cbProcessDependency), all);
    QCOMPARE(repo.value("SELECT iProcessDependencyKey FROM tProcess WHERE iProcessKey = ?", {key})
                 .toInt(),
             other);
}

void tst_processeditor::unsavedChangesOnOpen_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("rename");
    QTest::addColumn<QString>("shown");
    for (Pick how : {Pick::Program, Pick::Mouse, Pick::Key}) {
        QTest::addRow("cancel keeps the process, %s", pickName(how))
            << int(how) << int(Prompt::Answer::Cancel) << QString() << "Alpha";
        QTest::addRow("no opens the other, %s", pickName(how))
            << int(how) << int(Prompt::Answer::No) << QString() << "Bravo";
        // The save moves the renamed process behind the clicked one in the refilled list.
        QTest::addRow("yes saves and opens the clicked one, %s", pickName(how))
            << int(how) << int(Prompt::Answer::Yes) << "Zulu"
            << "Bravo";
    }
}

void tst_processeditor::unsavedChangesOnOpen()
{
    QFETCH(int, how);
    QFETCH(int, answer);
    QFETCH(QString, rename);
    QFETCH(QString, shown);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int alpha = repo.addProcess(b.version, b.planning, "Alpha");
    repo.addProcess(b.version, b.planning, "Bravo");
    repo.addProcess(b.version, b.planning, "Charlie");
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.w->resize(1000, 700);
    page.open("Alpha");
    QTest::keyClicks(ui.txtProcessDesc, " edited");
    if (!rename.isNull())
        page.typeName(rename);
    Prompt::setNextAnswer(Prompt::Answer(answer));
    pickEntry(ui.lbProcessList, ListIndexByText(ui.lbProcessList, "Bravo"), Pick(how));
    QCOMPARE(Prompt::asked(), QStringList({"Save changes to this Process?"}));
    QCOMPARE(ui.txtProcessName->text(), shown);
    // The list marks the process shown, and only that one.
    QCOMPARE(currentText(ui.lbProcessList), shown);
    QCOMPARE(selectedTexts(ui.lbProcessList).size(), 1);
    QCOMPARE(selectedTexts(ui.lbProcessList).first(), shown);
    const bool saved = answer == int(Prompt::Answer::Yes);
    QCOMPARE(repo.count("tProcess", "mProcessDesc = 'recorded'"), saved ? 2 : 3);
    if (saved)
        QCOMPARE(repo.value("SELECT sProcessName FROM tProcess WHERE iProcessKey = ?", {alpha})
                     .toString(),
                 rename);
}

void tst_processeditor::descriptionTakesAtMost255()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const QString stored(300, 'l');
    repo.addProcess(b.version, b.planning, "Long", {{"mProcessDesc", stored}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    QTest::keyClicks(ui.txtProcessDesc, QString(250, 'a'));
    ui.txtProcessDesc->moveCursor(QTextCursor::Start);
    QTest::keyClicks(ui.txtProcessDesc, "bcdefghij");
    QCOMPARE(ui.txtProcessDesc->toPlainText(), "bcdef" + QString(250, 'a'));
    // What another module stored is shown whole.
    Prompt::setNextAnswer(Prompt::Answer::No);
    page.open("Long");
    QCOMPARE(ui.txtProcessDesc->toPlainText(), stored);
    QVERIFY(!modified(page.w, PendingEdit::Process));
}

void tst_processeditor::keywordMovesWriteAtOnce()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    auto kw = [&](int app, const char* name) {
        return repo.insert("tKeyword", {{"iKeywordAppKey", app}, {"sKeywordName", name}},
                           "iKeywordKey");
    };
    const int smoke = kw(b.app, "Smoke");
    kw(b.app, "Nightly");
    kw(b.app, "Smoke"); // same name, other key
    kw(b.otherApp, "Foreign");
    const int key = repo.addProcess(b.version, b.planning, "Login");
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", smoke}, {"iKeywordRelProcessKey", key}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    QCOMPARE(entries(ui.lbProcessAvailableKeywords), QStringList()); // filled by New and Open only
    page.open("Login");
    ui.SSProcessTab->setCurrentIndex(1);
    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT")) {
        const QString folder = qEnvironmentVariable("TARSEL_SCREENSHOT");
        page.w->resize(1000, 700);
        page.w->grab().save(folder + "/process-keywords.png");
        ui.SSProcessTab->setCurrentIndex(0);
        page.w->grab().save(folder + "/process-definition.png");
        ui.SSProcessTab->setCurrentIndex(1);
    }
    QCOMPARE(entries(ui.lbProcessKeywords), QStringList({"Smoke"}));
    QCOMPARE(entries(ui.lbProcessAvailableKeywords), QStringList({"Nightly"}));

    // Nothing selected: nothing happens.
    click(ui.cmdAddProcessKeyword);
    click(ui.cmdRemoveProcessKeyword);
    QCOMPARE(repo.count("tKeywordRel"), 1);

    ui.lbProcessAvailableKeywords->setCurrentRow(0);
    click(ui.cmdAddProcessKeyword);
    QCOMPARE(entries(ui.lbProcessKeywords), QStringList({"Smoke", "Nightly"}));
    QCOMPARE(ui.lbProcessAvailableKeywords->count(), 0);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {key}), 2);

    ui.lbProcessKeywords->setCurrentRow(0);
    click(ui.cmdRemoveProcessKeyword);
    ui.lbProcessKeywords->setCurrentRow(0);
    click(ui.cmdRemoveProcessKeyword);
    QCOMPARE(ui.lbProcessKeywords->count(), 0);
    QCOMPARE(entries(ui.lbProcessAvailableKeywords), QStringList({"Smoke", "Nightly"}));
    QCOMPARE(repo.count("tKeywordRel"), 0); // no stray rows
    // Moves never mark the process changed.
    QVERIFY(!modified(page.w, PendingEdit::Process));
    QVERIFY(!ui.cmdSaveProcessHeader->isEnabled());
    QVERIFY(Prompt::asked().isEmpty());

    // New: the page is unavailable, nothing selected, every keyword of the application offered.
    click(ui.cmdNewProcessHeader);
    QVERIFY(!ui.SSProcessTab->isTabEnabled(1));
    QCOMPARE(entries(ui.lbProcessAvailableKeywords), QStringList({"Smoke", "Nightly", "Smoke"}));
}

void tst_processeditor::filter_data()
{
    // Steps: "user:X" chooses X in the user list, "set:X" only shows X there (no handler runs),
    // "creator" and "owner" click the option buttons.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("anyOrder");
    const QString jane = "Doe, Jane", rick = "Roe, Rick";
    QTest::newRow("owner chosen in list")
        << QStringList{"user:" + jane} << QStringList{"Alpha"} << false;
    QTest::newRow("creator chosen in list") << QStringList{"set:" + jane, "creator", "user:" + jane}
                                            << QStringList{"Bravo", "Charlie"} << false;
    QTest::newRow("creator click")
        << QStringList{"set:" + rick, "creator"} << QStringList{"Alpha"} << false;
    QTest::newRow("owner click") << QStringList{"set:" + rick, "owner"} << QStringList{"Charlie"}
                                 << false;
    QTest::newRow("all chosen: unsorted") << QStringList{"user:" + jane, "user:All"}
                                          << QStringList{"Alpha", "Bravo", "Charlie"} << true;
    QTest::newRow("all and owner: sorted") << QStringList{"user:" + jane, "set:All", "owner"}
                                           << QStringList{"Alpha", "Bravo", "Charlie"} << false;
    QTest::newRow("all and creator: unchanged")
        << QStringList{"user:" + rick, "set:All", "creator"} << QStringList{"Charlie"} << false;
    QTest::newRow("user without processes")
        << QStringList{"user:Nobody, Ned"} << QStringList{} << false;
}

void tst_processeditor::filter()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(bool, anyOrder);
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.insert("tUser", {{"sUserID", "nn"}, {"sUserFirst", "Ned"}, {"sUserLast", "Nobody"}});
    repo.addProcess(b.version, b.planning, "Charlie",
                    {{"iProcessCreatorKey", b.user}, {"iProcessOwnerKey", b.user2}});
    repo.addProcess(b.version, b.planning, "Alpha",
                    {{"iProcessCreatorKey", b.user2}, {"iProcessOwnerKey", b.user}});
    repo.addProcess(b.version, b.planning, "Bravo",
                    {{"iProcessCreatorKey", b.user}, {"iProcessOwnerKey", 0}});
    repo.addProcess(b.version2, b.planning, "Other",
                    {{"iProcessCreatorKey", b.user}, {"iProcessOwnerKey", b.user}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Bravo");
    for (const QString& step : steps) {
        if (step.startsWith("user:"))
            choose(ui.cbUserFilter, step.mid(5));
        else if (step.startsWith("set:"))
            ui.cbUserFilter->setCurrentIndex(ui.cbUserFilter->findText(step.mid(4)));
        else
            page.tick(step == "creator" ? ui.optCreatorFilter : ui.optOwnerFilter);
    }
    QStringList shown = entries(ui.lbProcessList);
    if (anyOrder)
        shown.sort();
    QCOMPARE(shown, expected);
    QCOMPARE(currentRow(ui.lbProcessList), -1);
    QVERIFY(Prompt::asked().isEmpty());
    // The editor still shows the process opened before, and Delete acts on it, listed or not.
    QCOMPARE(ui.txtProcessName->text(), QString("Bravo"));
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(ui.cmdDeleteProcessHeader);
    QCOMPARE(Prompt::asked(),
             QStringList({"Are you sure you want to delete Bravo and all its steps?"}));
    QCOMPARE(repo.count("tProcess"), 4);
}

// The user filter leaves the process shown out of the list: Delete still deletes it, as it
// would with the process listed.
void tst_processeditor::deleteWhileTheFilterHidesTheProcess()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.addProcess(b.version, b.planning, "Alpha", {{"iProcessOwnerKey", b.user}});
    const int bravo = repo.addProcess(b.version, b.planning, "Bravo", {{"iProcessOwnerKey", 0}});
    repo.addProcess(b.version, b.planning, "Charlie", {{"iProcessOwnerKey", b.user2}});
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open("Bravo");
    choose(ui.cbUserFilter, "Doe, Jane");
    QCOMPARE(entries(ui.lbProcessList), QStringList({"Alpha"}));
    QVERIFY(ui.cmdDeleteProcessHeader->isEnabled());

    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdDeleteProcessHeader);
    QCOMPARE(Prompt::asked(),
             QStringList({"Are you sure you want to delete Bravo and all its steps?"}));
    QCOMPARE(repo.count("tProcess", "iProcessKey = ?", {bravo}), 0);
    QCOMPARE(repo.count("tProcess"), 2);
    // As after any delete: every process listed again, the editor empty.
    QCOMPARE(entries(ui.lbProcessList), QStringList({"Alpha", "Charlie"}));
    QCOMPARE(ui.txtProcessName->text(), QString());
    QVERIFY(!ui.cmdDeleteProcessHeader->isEnabled());
}

void tst_processeditor::saveKeepsTheListsPlace_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("description edited") << "description";
    QTest::newRow("renamed to the end of the list") << "rename";
    QTest::newRow("new process, at the top") << "new";
}

// Save empties the editor and refills the list: the list stays where the tester had scrolled
// it, with the process just saved in sight, and nothing selected.
void tst_processeditor::saveKeepsTheListsPlace()
{
    QFETCH(QString, edit);
    TestRepo repo;
    const auto b = repo.seedBasics();
    {
        Transaction t(repo.db());
        for (int i = 1; i <= 300; ++i)
            repo.addProcess(b.version, b.planning, QStringLiteral("P%1").arg(i, 3, 10, QChar('0')));
        t.commit();
    }
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    QListView* list = ui.lbProcessList;
    QApplication::processEvents();
    list->scrollTo(list->model()->index(ListIndexByText(list, "P150"), 0),
                   QAbstractItemView::PositionAtCenter);
    pickEntry(list, ListIndexByText(list, "P150"), Pick::Mouse);
    QCOMPARE(ui.txtProcessName->text(), QString("P150"));
    const int scrolled = list->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    QString saved = "P150";
    if (edit == "new") {
        click(ui.cmdNewProcessHeader);
        saved = "A new one";
        page.typeName(saved);
    } else if (edit == "rename") {
        saved = "Renamed";
        page.typeName(saved);
    }
    QTest::keyClicks(ui.txtProcessDesc, " edited");
    click(ui.cmdSaveProcessHeader);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QVERIFY(!modified(page.w, PendingEdit::Process));
    // The list lays itself out again once the events queued by the refill have run.
    QTest::qWait(50);

    QCOMPARE(ui.txtProcessName->text(), QString());
    QCOMPARE(ListFill::selectedRow(list), -1);
    const int row = ListIndexByText(list, saved);
    QVERIFY(row >= 0);
    const QRect where = list->visualRect(list->model()->index(row, 0));
    QVERIFY2(list->viewport()->rect().contains(where),
             qPrintable(QStringLiteral("%1 at %2, viewport %3 high")
                            .arg(saved)
                            .arg(where.top())
                            .arg(list->viewport()->height())));
    // Where it still was in sight, the list did not move at all.
    if (edit == "description")
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
}

void tst_processeditor::longStoredNameIsShownWhole()
{
    // Another module may store a name beyond the 32 characters the box takes from the user: it
    // is shown whole, and saving another edit keeps it. A name typed takes 32 at most.
    TestRepo repo;
    const auto b = repo.seedBasics();
    const QString name = QStringLiteral("A name another module stored, beyond 32");
    const int key = repo.addProcess(b.version, b.planning, name);
    ProcessPage page(repo, b);
    auto& ui = page.ui();
    page.open(name);
    QCOMPARE(ui.txtProcessName->text(), name);
    QTest::keyClicks(ui.txtProcessName, "x"); // no longer than it is
    QCOMPARE(ui.txtProcessName->text(), name);
    QTest::keyClicks(ui.txtProcessDesc, " edited");
    click(ui.cmdSaveProcessHeader);
    QCOMPARE(
        repo.value("SELECT sProcessName FROM tProcess WHERE iProcessKey = ?", {key}).toString(),
        name);
    QTest::keyClicks(ui.txtProcessName, QString(40, 'n'));
    QCOMPARE(ui.txtProcessName->text(), QString(32, 'n'));
}

TARSEL_TEST_MAIN(tst_processeditor)
#include "tst_processeditor.moc"
