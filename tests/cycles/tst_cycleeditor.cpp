#include "CyclePageFixture.h"
#include "data/Values.h"
#include "processes/ProcessEditor.h"

#include <QPushButton>

// The "Definition" page: Open, New, Save, Delete, the dependency and layout lists, Save As.
class tst_cycleeditor : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void openShowsTheStoredCycle();
    void openShowsTheBindingThatStillExists_data();
    void openShowsTheBindingThatStillExists();
    void openErrors_data();
    void openErrors();
    void newClearsTheEditor();
    void saveRefusesBadInput_data();
    void saveRefusesBadInput();
    void saveNewThenSaveAgain();
    void saveAcceptsItsOwnNameAndOtherVersions();
    void failedSaveLeavesRepositoryAsBefore_data();
    void failedSaveLeavesRepositoryAsBefore();
    void saveFromThePromptOpensTheClickedCycle_data();
    void saveFromThePromptOpensTheClickedCycle();
    void dependencyOnItselfIsRefused();
    void layoutChangeOffersItsRecordSets();
    void deleteRefusedByScheduleAllowedWhenItIsGone();
    void deleteIsOneTransaction();
    void saveAsCopiesWhatIsShown();
    void saveAsRefusesBadInput_data();
    void saveAsRefusesBadInput();
    void failedSaveAsLeavesRepositoryAsBefore_data();
    void failedSaveAsLeavesRepositoryAsBefore();
    void saveAsOfANewCycle();
    void processSaveKeepsTheShownStartingState();
    void saveAsAsksAboutAPendingBindingFirst_data();
    void saveAsAsksAboutAPendingBindingFirst();
    void descriptionTakesAtMost255();
    void deleteFollowsTheSelection();
    void longStoredNameIsShownWhole();
};

namespace {
QStringList comboEntries(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
QString cycleColumn(CyclePage& p, const char* column, int key)
{
    const QVariant v =
        p.repo.value(QString("SELECT %1 FROM tCycle WHERE iCycleKey = ?").arg(column), {key});
    return v.isNull() ? QString("NULL") : v.toString();
}
int keywordRel(CyclePage& p, int keyword, int cycle)
{
    return p.repo.insert("tKeywordRel",
                         {{"iKeywordRelKeywordKey", keyword}, {"iKeywordRelCycleKey", cycle}},
                         "iKeywordRelKey");
}
QVector<int> cycleKeywords(CyclePage& p, int cycle)
{
    QSqlQuery q = p.repo.db().exec("SELECT iKeywordRelKeywordKey FROM tKeywordRel "
                                   "WHERE iKeywordRelCycleKey = ? ORDER BY iKeywordRelKey",
                                   {cycle});
    QVector<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}
} // namespace

void tst_cycleeditor::openShowsTheStoredCycle()
{
    CyclePage p;
    const int a = p.process("A");
    const int state = p.process("Login", 0, 0, "", 1);
    const int other = p.cycle("Earlier");
    const int kw1 = p.keyword("Smoke");
    p.keyword("Nightly");
    const int ready =
        p.repo.value("SELECT iStatusKey FROM tStatus WHERE sStatusName = 'Ready'").toInt();
    const int cycle = p.cycle("Main", {a, a},
                              {{"mCycleDesc", QVariant()},
                               {"iCycleStatusKey", ready},
                               {"iCycleDependencyKey", other},
                               {"iCycleStartStateKey", state},
                               {"bCycleIsAutomated", false},
                               {"iCycleRecordKey", p.layout},
                               {"sCycleData", "Set A"}});
    keywordRel(p, kw1, cycle);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");

    QCOMPARE(ui.txtCycleName->text(), QString("Main"));
    QCOMPARE(ui.txtCycleDesc->toPlainText(), QString(""));
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Ready"));
    QCOMPARE(ui.cbCycleDependency->currentText(), QString("Earlier"));
    QCOMPARE(ui.cbCycleState->currentText(), QString("Login"));
    QVERIFY(ui.ckCycleManual->isChecked());
    QCOMPARE(ui.cbCycleFileLayout->currentText(), QString("Customers"));
    QCOMPARE(comboEntries(ui.cbCycleFileInstance), (QStringList{"None", "Set A", "Set B"}));
    QCOMPARE(ui.cbCycleFileInstance->currentText(), QString("Set A"));
    QCOMPARE(entries(ui.lbCycleKeywords), QStringList{"Smoke"});
    QCOMPARE(entries(ui.lbCycleAvailableKeywords), QStringList{"Nightly"});
    QCOMPARE(entries(ui.lbSelectedProcesses), (QStringList{"A", "A"}));
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedProcesses), -1);
    p.checkInStep(cycle);

    const MainState& s = p.state();
    QCOMPARE(s.iCurrentCycleKey, cycle);
    QCOMPARE(s.iCycleListIndex, 1);
    QVERIFY(!s.bNewCycle && !modified(p.w, PendingEdit::Cycle) && !s.bRefreshing);
    QVERIFY(ui.cmdCycleInfo->isEnabled() && ui.cmdDeleteCycleHeader->isEnabled());
    QVERIFY(!ui.cmdSaveCycleAs->isEnabled() && !ui.cmdSaveCycleHeader->isEnabled());
    QVERIFY(ui.SSCycleTab->isTabEnabled(1));

    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT")) {
        p.w->resize(1000, 700);
        const QString dir = qEnvironmentVariable("TARSEL_SCREENSHOT");
        p.w->grab().save(dir + "/cycle-definition.png");
        ui.SSCycleTab->setCurrentIndex(1);
        setCurrentRow(ui.lbSelectedProcesses, 1);
        p.w->grab().save(dir + "/cycle-processes.png");
    }
}

void tst_cycleeditor::openShowsTheBindingThatStillExists_data()
{
    QTest::addColumn<bool>("layoutGone");
    QTest::addColumn<QString>("recordSet");
    QTest::addColumn<int>("layoutIndex");
    QTest::addColumn<int>("recordSetIndex");
    QTest::newRow("layout gone") << true << "Set A" << -1 << -1;
    QTest::newRow("recordset gone") << false << "Set Z" << 1 << -1;
    QTest::newRow("no layout") << false << "" << 0 << 0;
}

void tst_cycleeditor::openShowsTheBindingThatStillExists()
{
    QFETCH(bool, layoutGone);
    QFETCH(QString, recordSet);
    QFETCH(int, layoutIndex);
    QFETCH(int, recordSetIndex);
    CyclePage p;
    const int layout = recordSet.isEmpty() ? 0 : (layoutGone ? 999 : p.layout);
    p.cycle("Main", {}, {{"iCycleRecordKey", layout}, {"sCycleData", recordSet}});
    QVERIFY(p.start());
    p.open("Main");
    QCOMPARE(p.ui().cbCycleFileLayout->currentIndex(), layoutIndex);
    QCOMPARE(p.ui().cbCycleFileInstance->currentIndex(), recordSetIndex);
}

void tst_cycleeditor::openErrors_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    const QString null = "Error while opening Cycle : Invalid use of Null";
    QTest::newRow("null name") << "sCycleName" << null;
    QTest::newRow("null status") << "iCycleStatusKey" << null;
    QTest::newRow("null dependency") << "iCycleDependencyKey" << null;
}

void tst_cycleeditor::openErrors()
{
    QFETCH(QString, column);
    QFETCH(QString, message);
    CyclePage p;
    const int a = p.process("A");
    p.cycle("Good", {a});
    const int bad = p.cycle("Bad", {a});
    QVERIFY(p.start());
    p.repo.db().exec(QString("UPDATE tCycle SET %1 = NULL WHERE iCycleKey = ?").arg(column), {bad});
    p.open("Good");
    setCurrentRow(p.ui().lbCycleList, 0); // "Bad" sorts first; its name may be NULL now
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(p.state().iCurrentCycleKey, bad);
    QVERIFY(!p.state().bRefreshing && !modified(p.w, PendingEdit::Cycle));
    // Never another cycle's sequence on show for this key.
    QCOMPARE(ListFill::count(p.ui().lbSelectedProcesses), 0);
}

void tst_cycleeditor::newClearsTheEditor()
{
    CyclePage p;
    const int a = p.process("A");
    const int kw = p.keyword("Smoke");
    p.keyword("Nightly");
    const int cycle = p.cycle(
        "Main", {a},
        {{"iCycleRecordKey", p.layout}, {"sCycleData", "Set A"}, {"bCycleIsAutomated", false}});
    keywordRel(p, kw, cycle);
    // A cycle whose first position holds process 0 shows no sequence at all.
    p.position(p.cycle("Zero"), 0, 1);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Zero");
    QCOMPARE(ListFill::count(ui.lbSelectedProcesses), 0);
    QVERIFY(Prompt::asked().isEmpty());
    p.open("Main");
    QVERIFY(ui.ckCycleManual->isChecked());
    click(ui.cmdNewCycleHeader);
    QCOMPARE(ui.txtCycleName->text(), QString());
    // Every field is cleared, the manual flag too: a new cycle does not take it silently
    // from the cycle shown before.
    QVERIFY(!ui.ckCycleManual->isChecked());
    QCOMPARE(ui.txtCycleDesc->toPlainText(), QString());
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Planning"));
    QCOMPARE(ui.cbCycleDependency->currentIndex(), -1);
    QCOMPARE(ui.cbCycleState->currentIndex(), -1);
    QCOMPARE(ui.cbCycleFileLayout->currentText(), QString("None"));
    QCOMPARE(ui.cbCycleFileInstance->currentText(), QString("None"));
    QCOMPARE(ui.lbCycleKeywords->count(), 0);
    QCOMPARE(ui.lbCycleAvailableKeywords->count(), 2);
    QCOMPARE(ListFill::count(ui.lbSelectedProcesses), 0);
    QCOMPARE(ListFill::selectedRow(ui.lbCycleList), -1);
    const MainState& s = p.state();
    QVERIFY(s.bNewCycle && !modified(p.w, PendingEdit::Cycle));
    QCOMPARE(s.iCurrentCycleKey, 0);
    QCOMPARE(s.iCycleListIndex, -1);
    QVERIFY(!ui.cmdSaveCycleAs->isEnabled() && !ui.cmdCycleInfo->isEnabled());
    QVERIFY(!ui.cmdDeleteCycleHeader->isEnabled());
    QVERIFY(!ui.SSCycleTab->isTabEnabled(1));
}

void tst_cycleeditor::saveRefusesBadInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name, no status") << "" << false << "Cycle name cannot be blank";
    QTest::newRow("no status") << "Fresh" << false << "Status field is required";
    QTest::newRow("taken") << "Main" << true << "Main already exists - please choose another name";
    QTest::newRow("taken, with a quote")
        << "O'Hara" << true << "O'Hara already exists - please choose another name";
}

void tst_cycleeditor::saveRefusesBadInput()
{
    QFETCH(QString, name);
    QFETCH(bool, status);
    QFETCH(QString, message);
    CyclePage p;
    p.cycle("Main");
    p.cycle("O'Hara");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.typeName(name.isEmpty() ? "x" : name);
    if (name.isEmpty())
        QTest::keyClick(ui.txtCycleName, Qt::Key_Backspace);
    if (!status)
        ListFill::select(ui.cbCycleStatus, -1);
    const QStringList before = p.snapshot();
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(p.snapshot(), before);
    QVERIFY(modified(p.w, PendingEdit::Cycle));
    QVERIFY(p.state().bNewCycle);
}

void tst_cycleeditor::saveNewThenSaveAgain()
{
    CyclePage p;
    p.process("Login", 0, 0, "", 1);
    const int earlier = p.cycle("Earlier");
    const int kw = p.keyword("Smoke");
    p.keyword("Nightly");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.typeName("O'Brien's run");
    choose(ui.cbCycleStatus, "Ready");
    choose(ui.cbCycleDependency, "Earlier");
    choose(ui.cbCycleState, "Login");
    choose(ui.cbCycleFileLayout, "Customers");
    choose(ui.cbCycleFileInstance, "Set B");
    ui.ckCycleManual->click();
    pick(ui.lbCycleAvailableKeywords, "Smoke");
    click(ui.cmdAddCycleKeyword);
    QVERIFY(modified(p.w, PendingEdit::Cycle));
    click(ui.cmdSaveCycleHeader);
    QVERIFY(Prompt::asked().isEmpty());

    const int key = p.state().iCurrentCycleKey;
    QVERIFY(key > 0);
    QCOMPARE(p.repo.count("tCycle", "sCycleName = ?", {"O'Brien's run"}), 1);
    QCOMPARE(cycleColumn(p, "iCycleKey", key), QString::number(key));
    QCOMPARE(cycleColumn(p, "mCycleDesc", key), QString(" "));
    QCOMPARE(cycleColumn(p, "iCycleVerKey", key).toInt(), p.b.version);
    QCOMPARE(cycleColumn(p, "iCycleDependencyKey", key).toInt(), earlier);
    QCOMPARE(cycleColumn(p, "iCycleRecordKey", key).toInt(), p.layout);
    QCOMPARE(cycleColumn(p, "sCycleData", key), QString("Set B"));
    QCOMPARE(Values::flag(
                 p.repo.value("SELECT bCycleIsAutomated FROM tCycle WHERE iCycleKey = ?", {key})),
             false);
    QVERIFY(cycleColumn(p, "iCycleStartStateKey", key).toInt() > 0);
    QCOMPARE(cycleColumn(p, "iCycleCreatorKey", key).toInt(), p.b.user);
    QCOMPARE(cycleColumn(p, "iCycleLastModifierKey", key).toInt(), p.b.user);
    const QString created = cycleColumn(p, "dCycleCreateDate", key);
    QCOMPARE(cycleColumn(p, "dCycleLastModifiedDate", key), created);
    QCOMPARE(cycleKeywords(p, key), QVector<int>{kw});

    const MainState& s = p.state();
    QVERIFY(!s.bNewCycle && !modified(p.w, PendingEdit::Cycle));
    QCOMPARE(ui.lbCycleKeywords->count(), 0);
    QCOMPARE(ui.lbCycleAvailableKeywords->count(), 2);
    QVERIFY(ui.SSCycleTab->isTabEnabled(1));
    QCOMPARE(ui.SSCycleTab->currentIndex(), 1);
    QCOMPARE(p.w->focusWidget(), ui.lbAvailableProcesses);
    QVERIFY(!ui.cmdSaveCycleHeader->isEnabled());
    QCOMPARE(entries(ui.lbCycleList), (QStringList{"Earlier", "O'Brien's run"}));
    QCOMPARE(ListFill::selectedRow(ui.lbCycleList), -1);
    QVERIFY(!ui.cmdDeleteCycleHeader->isEnabled()); // nothing selected to delete
    QCOMPARE(ui.cbCycleDependency->currentText(), QString("Earlier"));

    // A second Save keeps the dependency and changes only the modification data. Both dates
    // are set back first, so the new one differs without waiting for the clock; the row no
    // longer being as saved, the save asks before it writes over it.
    const QDateTime back(QDate(2020, 1, 2), QTime(3, 4, 5));
    p.repo.db().exec("UPDATE tCycle SET dCycleCreateDate = ?, dCycleLastModifiedDate = ? "
                     "WHERE iCycleKey = ?",
                     {back, back, key});
    const QString setBack = cycleColumn(p, "dCycleCreateDate", key);
    ui.txtCycleDesc->setPlainText("changed");
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(Prompt::asked(), QStringList{"O'Brien's run was changed by Jane Doe at " +
                                          QLocale().toString(back, QLocale::ShortFormat) +
                                          " since you opened it. Save your changes over theirs?"});
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
    QCOMPARE(p.repo.count("tCycle"), 2);
    QCOMPARE(cycleColumn(p, "mCycleDesc", key), QString("changed"));
    QCOMPARE(cycleColumn(p, "iCycleDependencyKey", key).toInt(), earlier);
    QCOMPARE(cycleColumn(p, "dCycleCreateDate", key), setBack);
    QVERIFY(cycleColumn(p, "dCycleLastModifiedDate", key) != setBack);
    QCOMPARE(cycleKeywords(p, key), QVector<int>{kw});
}

void tst_cycleeditor::saveAcceptsItsOwnNameAndOtherVersions()
{
    CyclePage p;
    p.cycle("Main");
    p.cycle("Elsewhere", {}, {{"iCycleVerKey", p.b.version2}});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    ui.txtCycleDesc->setPlainText("own name");
    click(ui.cmdSaveCycleHeader);
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
    click(ui.cmdNewCycleHeader);
    p.typeName("Elsewhere");
    click(ui.cmdSaveCycleHeader);
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(p.repo.count("tCycle", "sCycleName = ?", {"Elsewhere"}), 2);
}

void tst_cycleeditor::failedSaveLeavesRepositoryAsBefore_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("new cycle") << false;
    QTest::newRow("stored cycle") << true;
}

void tst_cycleeditor::failedSaveLeavesRepositoryAsBefore()
{
    QFETCH(bool, stored);
    CyclePage p;
    const int cycle = p.cycle("Main");
    p.keyword("Smoke");
    QVERIFY(p.start());
    auto& ui = p.ui();
    if (stored)
        p.open("Main");
    p.typeName("Renamed");
    pick(ui.lbCycleAvailableKeywords, "Smoke");
    click(ui.cmdAddCycleKeyword);
    const QStringList before = p.snapshot();
    // The cycle row is written, then the keyword row fails.
    p.repo.failInsertsInto("tKeywordRel");
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while saving Cycle : ") &&
                 Prompt::asked()[0].contains("Injected failure"),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(p.snapshot(), before);
    QVERIFY(modified(p.w, PendingEdit::Cycle));
    QCOMPARE(p.state().iCurrentCycleKey, stored ? cycle : 0);
    QCOMPARE(p.state().bNewCycle, !stored);
    QCOMPARE(entries(ui.lbCycleKeywords), QStringList{"Smoke"});
    QCOMPARE(ui.txtCycleName->text(), QString("Renamed"));
}

void tst_cycleeditor::saveFromThePromptOpensTheClickedCycle_data()
{
    QTest::addColumn<int>("how");
    for (Pick how : {Pick::Program, Pick::Mouse, Pick::Key})
        QTest::newRow(pickName(how)) << int(how);
}

void tst_cycleeditor::saveFromThePromptOpensTheClickedCycle()
{
    // Renaming "A" to "Z" moves it in the refilled list; the click on "B" still opens "B".
    QFETCH(int, how);
    CyclePage p;
    const int a = p.cycle("A");
    const int b = p.cycle("B");
    p.cycle("C");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.w->resize(1000, 700);
    p.open("A");
    p.typeName("Z");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    p.open("B", Pick(how));
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle?"});
    QCOMPARE(cycleColumn(p, "sCycleName", a), QString("Z"));
    QCOMPARE(p.state().iCurrentCycleKey, b);
    QCOMPARE(ui.txtCycleName->text(), QString("B"));
    // The list marks the cycle shown, and only that one.
    QCOMPARE(currentText(ui.lbCycleList), QString("B"));
    QCOMPARE(selectedTexts(ui.lbCycleList), QStringList{"B"});
    QVERIFY(ui.cmdDeleteCycleHeader->isEnabled());

    // Cancel keeps the cycle shown and its list entry.
    p.typeName("B2");
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    p.open("C", Pick(how));
    QCOMPARE(p.state().iCurrentCycleKey, b);
    QCOMPARE(currentText(ui.lbCycleList), QString("B"));
    QCOMPARE(selectedTexts(ui.lbCycleList), QStringList{"B"});
    QCOMPARE(ui.txtCycleName->text(), QString("B2"));
}

void tst_cycleeditor::dependencyOnItselfIsRefused()
{
    CyclePage p;
    p.cycle("Main");
    p.cycle("Other");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    choose(ui.cbCycleDependency, "Main");
    QCOMPARE(Prompt::asked(), QStringList{"A Cycle cannot be dependent on itself"});
    QCOMPARE(ui.cbCycleDependency->currentIndex(), -1);
    QVERIFY(modified(p.w, PendingEdit::Cycle) && ui.cmdSaveCycleHeader->isEnabled());
    choose(ui.cbCycleDependency, "None");
    choose(ui.cbCycleDependency, "Other");
    QCOMPARE(Prompt::asked().size(), 1);
    QCOMPARE(ui.cbCycleDependency->currentText(), QString("Other"));
}

void tst_cycleeditor::layoutChangeOffersItsRecordSets()
{
    CyclePage p;
    p.cycle("Main");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    choose(ui.cbCycleFileLayout, "Customers");
    QStringList offered = comboEntries(ui.cbCycleFileInstance);
    QCOMPARE(offered.takeFirst(), QString("None"));
    offered.sort();
    QCOMPARE(offered, (QStringList{"Set A", "Set B"}));
    QCOMPARE(ui.cbCycleFileInstance->currentIndex(), -1);
    QVERIFY(modified(p.w, PendingEdit::Cycle) && ui.cmdSaveCycleHeader->isEnabled());
    choose(ui.cbCycleFileInstance, "Set A");
    // Choosing the layout shown again (closing its list on it) keeps the recordset chosen.
    choose(ui.cbCycleFileLayout, "Customers");
    QCOMPARE(ui.cbCycleFileInstance->currentText(), QString("Set A"));
    choose(ui.cbCycleFileLayout, "None");
    QCOMPARE(ui.cbCycleFileInstance->currentText(), QString("None"));
    QCOMPARE(ui.cbCycleFileInstance->count(), 3);
}

void tst_cycleeditor::deleteRefusedByScheduleAllowedWhenItIsGone()
{
    CyclePage p;
    const int a = p.process("A");
    const int kw = p.keyword("Smoke");
    const int cycle = p.cycle("Main", {a, a});
    const int other = p.cycle("Other", {a});
    keywordRel(p, kw, cycle);
    keywordRel(p, kw, other);
    const int gone = p.repo.insert(
        "tSchedule", {{"sScheduleName", "Gone"}, {"iScheduleEnvironKey", 1}}, "iScheduleKey");
    const int nightly = p.repo.insert(
        "tSchedule", {{"sScheduleName", "Nightly"}, {"iScheduleEnvironKey", 1}}, "iScheduleKey");
    for (int s : {gone, nightly})
        p.repo.insert("tScheduleCycles",
                      {{"iScheduleKey", s}, {"iCycleKey", cycle}, {"iCycleSequenceNum", 1}});
    p.repo.db().exec("DELETE FROM tSchedule WHERE iScheduleKey = ?", {gone});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    const QStringList before = p.snapshot();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdDeleteCycleHeader);
    QCOMPARE(Prompt::asked(),
             (QStringList{"Are you sure you want to delete Main?",
                          "This Cycle is used in at least one Schedule (Nightly) - you "
                          "must remove it or delete the Schedule(s) first"}));
    QCOMPARE(p.snapshot(), before);

    // No answer: nothing happens.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(ui.cmdDeleteCycleHeader);
    QCOMPARE(p.snapshot(), before);

    // Once the schedule is gone, its position rows no longer hold the cycle back. An edit of
    // the deleted cycle is not offered for saving.
    p.repo.db().exec("DELETE FROM tSchedule WHERE iScheduleKey = ?", {nightly});
    p.typeName("Edited");
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdDeleteCycleHeader);
    QCOMPARE(Prompt::asked(), QStringList{"Are you sure you want to delete Main?"});
    QCOMPARE(p.repo.count("tCycle", "iCycleKey = ?", {cycle}), 0);
    QCOMPARE(p.repo.count("tCycleProcess", "iCycleKey = ?", {cycle}), 0);
    QCOMPARE(p.repo.count("tKeywordRel", "iKeywordRelCycleKey = ?", {cycle}), 0);
    QCOMPARE(p.repo.count("tScheduleCycles", "iCycleKey = ?", {cycle}), 2);
    QCOMPARE(p.repo.count("tCycleProcess", "iCycleKey = ?", {other}), 1);
    QCOMPARE(p.repo.count("tKeywordRel", "iKeywordRelCycleKey = ?", {other}), 1);
    QCOMPARE(entries(ui.lbCycleList), QStringList{"Other"});
    QCOMPARE(ui.txtCycleName->text(), QString());
    QVERIFY(p.state().bNewCycle && !modified(p.w, PendingEdit::Cycle));
    QVERIFY(!ui.cmdDeleteCycleHeader->isEnabled());
}

void tst_cycleeditor::deleteIsOneTransaction()
{
    CyclePage p;
    const int a = p.process("A");
    const int cycle = p.cycle("Main", {a});
    keywordRel(p, p.keyword("Smoke"), cycle);
    QVERIFY(p.start());
    p.open("Main");
    const QStringList before = p.snapshot();
    // The cycle row goes last: its failure must bring back the keyword and sequence rows.
    p.repo.failDeletesFrom("tCycle");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(p.ui().cmdDeleteCycleHeader);
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY2(Prompt::asked()[1].startsWith("Error while deleting cycle: "),
             qPrintable(Prompt::asked()[1]));
    QCOMPARE(p.snapshot(), before);
    QCOMPARE(entries(p.ui().lbSelectedProcesses), QStringList{"A"});
}

void tst_cycleeditor::saveAsCopiesWhatIsShown()
{
    CyclePage p;
    const int a = p.process("A");
    const int b = p.process("B");
    p.process("Login", 0, 0, "", 1);
    const int earlier = p.cycle("Earlier");
    const int kept = p.keyword("Kept");
    const int dropped = p.keyword("Dropped");
    const int added = p.keyword("Added");
    const int ready =
        p.repo.value("SELECT iStatusKey FROM tStatus WHERE sStatusName = 'Ready'").toInt();
    const int source = p.cycle("Main", {},
                               {{"iCycleStatusKey", ready},
                                {"iCycleDependencyKey", earlier},
                                {"bCycleIsAutomated", false},
                                {"iCycleRecordKey", p.layout},
                                {"sCycleData", "Set B"}});
    p.position(source, a, 1, p.layout, "Set A");
    p.position(source, b, 2);
    p.position(source, a, 3, p.layout2, "Big orders");
    keywordRel(p, kept, source);
    keywordRel(p, dropped, source);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    // Removing a keyword deletes its row at once; adding one only shows it.
    pick(ui.lbCycleKeywords, "Dropped");
    click(ui.cmdRemoveCycleKeyword);
    pick(ui.lbCycleAvailableKeywords, "Added");
    click(ui.cmdAddCycleKeyword);
    choose(ui.cbCycleState, "Login");
    ui.txtCycleDesc->clear();
    p.typeName("Copy");
    QVERIFY(ui.cmdSaveCycleAs->isEnabled());
    const QStringList sourceRows = p.snapshot();
    click(ui.cmdSaveCycleAs);
    QVERIFY(Prompt::asked().isEmpty());

    const int copy = p.repo.value("SELECT iCycleKey FROM tCycle WHERE sCycleName = 'Copy'").toInt();
    QVERIFY(copy > 0);
    QCOMPARE(cycleColumn(p, "iCycleStatusKey", copy).toInt(), ready);
    QCOMPARE(cycleColumn(p, "iCycleDependencyKey", copy).toInt(), earlier);
    QCOMPARE(
        cycleColumn(p, "iCycleStartStateKey", copy),
        p.repo.value("SELECT iProcessKey FROM tProcess WHERE sProcessName = 'Login'").toString());
    QCOMPARE(cycleColumn(p, "iCycleRecordKey", copy).toInt(), p.layout);
    QCOMPARE(cycleColumn(p, "sCycleData", copy), QString("Set B"));
    QCOMPARE(cycleColumn(p, "mCycleDesc", copy), QString(""));
    QCOMPARE(Values::flag(
                 p.repo.value("SELECT bCycleIsAutomated FROM tCycle WHERE iCycleKey = ?", {copy})),
             false);
    QCOMPARE(cycleColumn(p, "iCycleCreatorKey", copy).toInt(), p.b.user);
    QCOMPARE(cycleColumn(p, "iCycleLastModifierKey", copy).toInt(), p.b.user);
    QCOMPARE(cycleColumn(p, "dCycleLastModifiedDate", copy),
             cycleColumn(p, "dCycleCreateDate", copy));
    QCOMPARE(cycleKeywords(p, copy), (QVector<int>{kept, added}));
    QCOMPARE(cycleKeywords(p, source), QVector<int>{kept});

    // The stored sequence, position for position, with each position's own binding.
    auto positions = [&](int cycle) {
        QSqlQuery q =
            p.repo.db().exec("SELECT iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey, "
                             "sCycleProcessData FROM tCycleProcess WHERE iCycleKey = ? "
                             "ORDER BY iProcessSequenceNum",
                             {cycle});
        QStringList out;
        while (q.next())
            out << QString("%1/%2/%3/%4")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toString());
        return out;
    };
    QCOMPARE(positions(copy), positions(source));
    QCOMPARE(positions(copy).size(), 3);
    QCOMPARE(p.snapshot().filter(QRegularExpression(QString("^tCycle\\|%1\\|").arg(source))),
             sourceRows.filter(QRegularExpression(QString("^tCycle\\|%1\\|").arg(source))));

    // The editor is cleared and asks nothing; the copy is listed, not selected.
    QCOMPARE(ui.txtCycleName->text(), QString());
    QCOMPARE(p.state().iCurrentCycleKey, 0);
    QVERIFY(p.state().bNewCycle && !modified(p.w, PendingEdit::Cycle));
    QCOMPARE(entries(ui.lbCycleList), (QStringList{"Copy", "Earlier", "Main"}));
    QCOMPARE(ListFill::selectedRow(ui.lbCycleList), -1);
}

void tst_cycleeditor::saveAsRefusesBadInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank") << "" << true << "Cycle name cannot be blank";
    QTest::newRow("its own name") << "Main" << true
                                  << "Main already exists - please choose another name";
    QTest::newRow("another's name")
        << "Other" << false << "Other already exists - please choose another name";
    QTest::newRow("no status") << "Fresh" << false << "Status field is required";
}

void tst_cycleeditor::saveAsRefusesBadInput()
{
    QFETCH(QString, name);
    QFETCH(bool, status);
    QFETCH(QString, message);
    CyclePage p;
    const int main = p.cycle("Main");
    p.cycle("Other");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    p.typeName(name + "x");
    QTest::keyClick(ui.txtCycleName, Qt::Key_Backspace);
    if (!status)
        ListFill::select(ui.cbCycleStatus, -1);
    const QStringList before = p.snapshot();
    click(ui.cmdSaveCycleAs);
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(p.snapshot(), before);
    QVERIFY(modified(p.w, PendingEdit::Cycle));
    QCOMPARE(p.state().iCurrentCycleKey, main);
}

void tst_cycleeditor::failedSaveAsLeavesRepositoryAsBefore_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("keywords") << "tKeywordRel"
                              << "Error while saving Cycle As: ";
    QTest::newRow("sequence") << "tCycleProcess"
                              << "Error while copying Cycle Processes: ";
}

void tst_cycleeditor::failedSaveAsLeavesRepositoryAsBefore()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    CyclePage p;
    const int a = p.process("A");
    const int source = p.cycle("Main", {a, a});
    keywordRel(p, p.keyword("Smoke"), source);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    p.typeName("Copy");
    const QStringList before = p.snapshot();
    p.repo.failInsertsInto(table);
    click(ui.cmdSaveCycleAs);
    QCOMPARE(Prompt::asked().size(), 1);
    const QString shown = Prompt::asked()[0];
    QVERIFY2(shown.startsWith(message) && shown.contains("Injected failure"), qPrintable(shown));
    QCOMPARE(p.snapshot(), before);
    QCOMPARE(p.state().iCurrentCycleKey, source);
    QVERIFY(modified(p.w, PendingEdit::Cycle));
    QCOMPARE(ui.txtCycleName->text(), QString("Copy"));
    QCOMPARE(entries(ui.lbCycleKeywords), QStringList{"Smoke"});
    // The editor still edits the source: Save stores the new name on it.
    p.repo.clearFailures();
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(cycleColumn(p, "sCycleName", source), QString("Copy"));
}

void tst_cycleeditor::saveAsOfANewCycle()
{
    CyclePage p;
    const int kw = p.keyword("Smoke");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.typeName("Fresh");
    pick(ui.lbCycleAvailableKeywords, "Smoke");
    click(ui.cmdAddCycleKeyword);
    click(ui.cmdSaveCycleAs);
    QVERIFY(Prompt::asked().isEmpty());
    const int copy =
        p.repo.value("SELECT iCycleKey FROM tCycle WHERE sCycleName = 'Fresh'").toInt();
    QVERIFY(copy > 0);
    QCOMPARE(cycleKeywords(p, copy), QVector<int>{kw});
    QCOMPARE(p.repo.count("tCycleProcess"), 0);
    QCOMPARE(cycleColumn(p, "iCycleStatusKey", copy).toInt(), p.b.planning);
}

void tst_cycleeditor::processSaveKeepsTheShownStartingState()
{
    // A process saved on the Process tab refills the starting-state lists of both tabs: the
    // cycle shown keeps its starting state, and its next Save stores it.
    CyclePage p;
    const int login = p.process("Login", 0, 0, "", 1);
    const int cycle = p.cycle("Main", {}, {{"iCycleStartStateKey", login}});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    QCOMPARE(ui.cbCycleState->currentText(), QString("Login"));

    const ProcessEditorForm process(&p.w->processEditor());
    MainWindowForm(p.w).SSMainTab->setCurrentIndex(1);
    QTest::keyClicks(process.txtProcessName, "Logout");
    QTest::mouseClick(process.ckProcessState, Qt::LeftButton, {},
                      QPoint(6, process.ckProcessState->height() / 2));
    click(process.cmdSaveProcessHeader);
    QCOMPARE(Prompt::asked(), QStringList());
    QStringList offered;
    for (int i = 0; i < ui.cbCycleState->count(); ++i)
        offered << ui.cbCycleState->itemText(i);
    QCOMPARE(offered, (QStringList{"None", "Login", "Logout"}));
    QCOMPARE(ui.cbCycleState->currentText(), QString("Login"));

    MainWindowForm(p.w).SSMainTab->setCurrentIndex(2);
    QTest::keyClicks(ui.txtCycleDesc, " edited");
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(cycleColumn(p, "iCycleStartStateKey", cycle), QString::number(login));
}

void tst_cycleeditor::saveAsAsksAboutAPendingBindingFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("copyStores");
    QTest::newRow("yes: the copy has it") << int(Prompt::Answer::Yes) << "Set A";
    QTest::newRow("no: the stored one") << int(Prompt::Answer::No) << "Set B";
    QTest::newRow("cancel: no copy") << int(Prompt::Answer::Cancel) << QString();
}

void tst_cycleeditor::saveAsAsksAboutAPendingBindingFirst()
{
    QFETCH(int, answer);
    QFETCH(QString, copyStores);
    CyclePage p;
    const int source = p.cycle("Main");
    const int position = p.position(source, p.process("A"), 1, p.layout, "Set B");
    p.keyword("Kept");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    pick(ui.lbCycleAvailableKeywords, "Kept");
    click(ui.cmdAddCycleKeyword);
    pick(ui.lbSelectedProcesses, "A");
    choose(ui.cbCycleProcessFileInstance, "Set A");
    p.typeName("Copy");
    const QStringList before = p.snapshot();

    Prompt::setNextAnswer(Prompt::Answer(answer));
    click(ui.cmdSaveCycleAs);
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle Process?"});
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {position})
                 .toString(),
             answer == int(Prompt::Answer::Yes) ? QString("Set A") : QString("Set B"));
    if (copyStores.isNull()) {
        // Nothing copied, and the editor still shows the cycle as it was.
        QCOMPARE(p.snapshot(), before);
        QCOMPARE(ui.txtCycleName->text(), QString("Copy"));
        QCOMPARE(p.state().iCurrentCycleKey, source);
        QCOMPARE(entries(ui.lbCycleKeywords), QStringList{"Kept"});
        QCOMPARE(entries(ui.lbCycleAvailableKeywords), QStringList());
        QVERIFY(modified(p.w, PendingEdit::CyclePosition));
        return;
    }
    QCOMPARE(p.repo
                 .value("SELECT cp.sCycleProcessData FROM tCycleProcess cp JOIN tCycle c "
                        "ON c.iCycleKey = cp.iCycleKey WHERE c.sCycleName = 'Copy'")
                 .toString(),
             copyStores);
    QCOMPARE(ui.txtCycleName->text(), QString());
    QCOMPARE(p.state().iCurrentCycleKey, 0);
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
}

void tst_cycleeditor::descriptionTakesAtMost255()
{
    CyclePage p;
    const QString stored(300, 'l');
    p.cycle("Long", {}, {{"mCycleDesc", stored}});
    QVERIFY(p.start());
    auto& ui = p.ui();
    // Typed or pasted, the box keeps 255 characters and drops what went in beyond them.
    QTest::keyClicks(ui.txtCycleDesc, QString(250, 'a'));
    ui.txtCycleDesc->moveCursor(QTextCursor::Start);
    QTest::keyClicks(ui.txtCycleDesc, "bcdefghij");
    QCOMPARE(ui.txtCycleDesc->toPlainText(), "bcdef" + QString(250, 'a'));
    ui.txtCycleDesc->moveCursor(QTextCursor::End);
    ui.txtCycleDesc->insertPlainText("pasted");
    QCOMPARE(ui.txtCycleDesc->toPlainText(), "bcdef" + QString(250, 'a'));
    p.typeName("Short");
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(p.repo.value("SELECT mCycleDesc FROM tCycle WHERE sCycleName = 'Short'").toString(),
             "bcdef" + QString(250, 'a'));
    // What another module stored is shown whole, and opening it changes nothing.
    p.open("Long");
    QCOMPARE(ui.txtCycleDesc->toPlainText(), stored);
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
}

void tst_cycleeditor::deleteFollowsTheSelection()
{
    // Delete acts on the selected entry: it is available exactly while there is one.
    CyclePage p;
    p.cycle("Main");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.w->resize(1000, 700);
    QVERIFY(!ui.cmdDeleteCycleHeader->isEnabled());
    p.open("Main", Pick::Mouse);
    QVERIFY(ui.cmdDeleteCycleHeader->isEnabled());
    // A click with Ctrl takes the selection away; the cycle stays shown.
    QAbstractItemView* list = ui.lbCycleList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(ListFill::selectedRow(list), -1);
    QCOMPARE(ui.txtCycleName->text(), QString("Main"));
    QVERIFY(!ui.cmdDeleteCycleHeader->isEnabled());
    p.open("Main", Pick::Mouse);
    QVERIFY(ui.cmdDeleteCycleHeader->isEnabled());
    click(ui.cmdNewCycleHeader);
    QVERIFY(!ui.cmdDeleteCycleHeader->isEnabled());
}

void tst_cycleeditor::longStoredNameIsShownWhole()
{
    // Another module may store a name beyond the 32 characters the box takes from the user: it
    // is shown whole, and saving another edit keeps it. A name typed takes 32 at most.
    CyclePage p;
    const QString name = QStringLiteral("A name another module stored, beyond 32");
    const int key = p.cycle(name);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open(name);
    QCOMPARE(ui.txtCycleName->text(), name);
    QTest::keyClicks(ui.txtCycleDesc, " edited");
    click(ui.cmdSaveCycleHeader);
    QCOMPARE(cycleColumn(p, "sCycleName", key), name);
    click(ui.cmdNewCycleHeader);
    QTest::keyClicks(ui.txtCycleName, QString(40, 'n'));
    QCOMPARE(ui.txtCycleName->text(), QString(32, 'n'));
}

TARSEL_TEST_MAIN(tst_cycleeditor)
#include "tst_cycleeditor.moc"
