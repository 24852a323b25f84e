#include "CyclePageFixture.h"
#include "SequenceCases.h"
#include "processes/ProcessEditor.h"

#include "data/Sequence.h"
#include <QPushButton>

// The "Cycle Processes" page: inserts, removals, the Data frame, the source version.
class tst_cyclesequence : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void insertNumbersAsTheListShows_data();
    void insertNumbersAsTheListShows();
    void insertWithoutAvailableProcessDoesNothing();
    void removeSelectsThePreviousAndCloses_data();
    void removeSelectsThePreviousAndCloses();
    void sameProcessTwiceGivesTwoPositions();
    void storedNumbersWithGapsAndRepeatsAreMadeWhole();
    void positionHasItsOwnBinding();
    void pendingBindingStaysWithItsCycle_data();
    void pendingBindingStaysWithItsCycle();
    void openingAnotherPositionAsksAboutTheBinding_data();
    void openingAnotherPositionAsksAboutTheBinding();
    void afterRemoveDataFrameRefersToNoPosition();
    void sourceVersionOfAnotherApplication();
    void sourceVersionFollowsTheRefilledList();
    void failedEditLeavesRepositoryAsBefore_data();
    void failedEditLeavesRepositoryAsBefore();
    void failedStatusUpdateKeepsTheEdit();
    void anotherUsersEditIsShownAsStored_data();
    void anotherUsersEditIsShownAsStored();
};

namespace {
struct Abc {
    int a, b, c, x;
};
Abc seedAbc(CyclePage& p)
{
    return {p.process("A"), p.process("B"), p.process("C"), p.process("X")};
}
} // namespace

void tst_cyclesequence::insertNumbersAsTheListShows_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("newRow");
    const QStringList xFirst{"X(1)", "A(2)", "B(3)", "C(4)"};
    QTest::newRow("before B") << false << 1 << false << QStringList{"A(1)", "X(2)", "B(3)", "C(4)"}
                              << 1;
    QTest::newRow("after B") << false << 1 << true << QStringList{"A(1)", "B(2)", "X(3)", "C(4)"}
                             << 2;
    QTest::newRow("before, nothing selected") << false << -1 << false << xFirst << 0;
    QTest::newRow("after, nothing selected") << false << -1 << true << xFirst << 0;
    QTest::newRow("before the first") << false << 0 << false << xFirst << 0;
    QTest::newRow("after the first")
        << false << 0 << true << QStringList{"A(1)", "X(2)", "B(3)", "C(4)"} << 1;
    QTest::newRow("before the last")
        << false << 2 << false << QStringList{"A(1)", "B(2)", "X(3)", "C(4)"} << 2;
    QTest::newRow("after the last")
        << false << 2 << true << QStringList{"A(1)", "B(2)", "C(3)", "X(4)"} << 3;
    QTest::newRow("empty cycle, before") << true << -1 << false << QStringList{"X(1)"} << 0;
    QTest::newRow("empty cycle, after") << true << -1 << true << QStringList{"X(1)"} << 0;
}

void tst_cyclesequence::insertNumbersAsTheListShows()
{
    QFETCH(bool, empty);
    QFETCH(int, selected);
    QFETCH(bool, after);
    QFETCH(QStringList, expected);
    QFETCH(int, newRow);
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main", empty ? QVector<int>{} : QVector<int>{k.a, k.b, k.c});
    const QVector<int> before = p.storedKeys(cycle);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    QVERIFY(ui.SSCycleTab->isTabEnabled(1));
    ui.SSCycleTab->setCurrentIndex(1);
    pick(ui.lbAvailableProcesses, "X");
    if (selected >= 0)
        setCurrentRow(ui.lbSelectedProcesses, selected);
    click(after ? ui.cmdInsertCycleProcessAfter : ui.cmdInsertCycleProcessBefore);

    QCOMPARE(p.stored(cycle), expected);
    p.checkInStep(cycle);
    QCOMPARE(currentRow(ui.lbSelectedProcesses), newRow);
    QVERIFY(ui.lbSelectedProcesses->selectionModel()->isRowSelected(newRow));
    QCOMPARE(p.state().iCycleProcessListIndex, newRow);
    // The existing positions keep their rows; only their numbers move.
    QVector<int> keys = p.storedKeys(cycle);
    keys.remove(newRow);
    QCOMPARE(keys, before);
    // Status "Development" (key 6), stored and shown, without marking the cycle changed.
    QCOMPARE(
        p.repo.value("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?", {cycle}).toInt(), 6);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Development"));
    QVERIFY(!ui.cmdSaveCycleHeader->isEnabled());
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
    QVERIFY(!p.state().bRefreshing);
    // Reopening shows what the list showed.
    p.open("Main");
    QStringList names;
    for (const QString& e : expected)
        names << e.section('(', 0, 0);
    QCOMPARE(entries(ui.lbSelectedProcesses), names);
}

void tst_cyclesequence::insertWithoutAvailableProcessDoesNothing()
{
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main", {k.a});
    QVERIFY(p.start());
    p.open("Main");
    const qint64 statements = p.repo.db().statementCount();
    click(p.ui().cmdInsertCycleProcessAfter);
    click(p.ui().cmdInsertCycleProcessBefore);
    QCOMPARE(p.repo.db().statementCount(), statements);
    QCOMPARE(p.stored(cycle), QStringList{"A(1)"});
}

void tst_cyclesequence::removeSelectsThePreviousAndCloses_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("first") << 0 << QStringList{"B(1)", "C(2)", "X(3)"} << -1;
    QTest::newRow("middle") << 2 << QStringList{"A(1)", "B(2)", "X(3)"} << 1;
    QTest::newRow("last") << 3 << QStringList{"A(1)", "B(2)", "C(3)"} << 2;
}

void tst_cyclesequence::removeSelectsThePreviousAndCloses()
{
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main");
    for (int proc : {k.a, k.b, k.c, k.x})
        p.position(cycle, proc, p.storedKeys(cycle).size() + 1, p.layout, "Set A");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    setCurrentRow(ui.lbSelectedProcesses, row);
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set A"));
    click(ui.cmdRemoveCycleProcess);

    QCOMPARE(p.stored(cycle), expected);
    p.checkInStep(cycle);
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedProcesses), selectedAfter);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("None"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("None"));
    QCOMPARE(
        p.repo.value("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?", {cycle}).toInt(), 6);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Development"));
    QVERIFY(!ui.cmdSaveCycleHeader->isEnabled());

    // Down to nothing, the numbers and the list stay in step.
    while (ListFill::count(ui.lbSelectedProcesses) > 0) {
        setCurrentRow(ui.lbSelectedProcesses, ListFill::count(ui.lbSelectedProcesses) - 1);
        click(ui.cmdRemoveCycleProcess);
        p.checkInStep(cycle);
    }
    QCOMPARE(p.repo.count("tCycleProcess"), 0);
}

void tst_cyclesequence::sameProcessTwiceGivesTwoPositions()
{
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main", {k.a});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    pick(ui.lbAvailableProcesses, "X");
    click(ui.cmdInsertCycleProcessAfter);
    click(ui.cmdInsertCycleProcessAfter);
    QCOMPARE(p.stored(cycle), (QStringList{"X(1)", "X(2)", "A(3)"}));
    const QVector<int> keys = p.storedKeys(cycle);
    QVERIFY(keys[0] != keys[1]);
    QCOMPARE(p.repo.count("tCycleProcess", "iProcessKey = ?", {k.x}), 2);
    p.checkInStep(cycle);
}

void tst_cyclesequence::storedNumbersWithGapsAndRepeatsAreMadeWhole()
{
    // Another module's data: numbers 3, 3, 7, 10. The list shows them in number order (ties by
    // key); the first edit gives each row its list position.
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main");
    p.position(cycle, k.a, 3);
    p.position(cycle, k.b, 3);
    p.position(cycle, k.c, 10);
    p.position(cycle, k.x, 7);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    QCOMPARE(entries(ui.lbSelectedProcesses), (QStringList{"A", "B", "X", "C"}));
    pick(ui.lbAvailableProcesses, "C");
    setCurrentRow(ui.lbSelectedProcesses, 1);
    click(ui.cmdInsertCycleProcessAfter);
    QCOMPARE(p.stored(cycle), (QStringList{"A(1)", "B(2)", "C(3)", "X(4)", "C(5)"}));
    p.checkInStep(cycle);
}

void tst_cyclesequence::positionHasItsOwnBinding()
{
    CyclePage p;
    p.process("Bound", 0, 0, "");
    const int bound = p.process("Pay", 0, p.layout, "Set B");
    const int cycle = p.cycle("Main");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    // Nothing opened yet: the Data frame has no position to edit.
    QVERIFY(!ui.grpCycleProcessData->isEnabled());
    pick(ui.lbAvailableProcesses, "Pay");
    click(ui.cmdInsertCycleProcessAfter);
    // The new position starts with the process's binding, and the Data frame shows it.
    QVERIFY(ui.grpCycleProcessData->isEnabled());
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("Customers"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set B"));
    const int position = p.storedKeys(cycle).value(0);
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {position})
                 .toString(),
             QString("Set B"));

    // Another layout and recordset on the Data frame, then Save: the position changes, the
    // process does not; neither does the cycle's status or modification data.
    p.repo.db().exec("UPDATE tCycle SET iCycleStatusKey = ? WHERE iCycleKey = ?",
                     {p.b.planning, cycle});
    choose(ui.cbCycleProcessFileLayout, "Orders");
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList{"Pay"});
    choose(ui.cbCycleProcessFileInstance, "Big orders");
    // Choosing the layout shown again (closing its list on it) keeps the recordset chosen.
    choose(ui.cbCycleProcessFileLayout, "Orders");
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Big orders"));
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));
    click(ui.cmdSaveCycleProcess);
    QVERIFY(!modified(p.w, PendingEdit::CyclePosition));
    QCOMPARE(
        p.repo
            .value("SELECT iCycleProcessRecordKey FROM tCycleProcess WHERE iCycleProcessKey = ?",
                   {position})
            .toInt(),
        p.layout2);
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {position})
                 .toString(),
             QString("Big orders"));
    QCOMPARE(p.repo.value("SELECT iProcessRecordKey FROM tProcess WHERE iProcessKey = ?", {bound})
                 .toInt(),
             p.layout);
    QCOMPARE(
        p.repo.value("SELECT sProcessData FROM tProcess WHERE iProcessKey = ?", {bound}).toString(),
        QString("Set B"));
    QCOMPARE(
        p.repo.value("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?", {cycle}).toInt(),
        p.b.planning);
    // A stored edit of the cycle: stamped as the user's, so a header opened before it asks at
    // its Save.
    QCOMPARE(p.repo.value("SELECT iCycleLastModifierKey FROM tCycle WHERE iCycleKey = ?", {cycle})
                 .toInt(),
             p.b.user);
    QVERIFY(!p.repo.value("SELECT dCycleLastModifiedDate FROM tCycle WHERE iCycleKey = ?", {cycle})
                 .isNull());

    // "None" on both stores no binding; opening the position again shows what is stored.
    choose(ui.cbCycleProcessFileLayout, "None");
    click(ui.cmdSaveCycleProcess);
    QCOMPARE(
        p.repo
            .value("SELECT iCycleProcessRecordKey FROM tCycleProcess WHERE iCycleProcessKey = ?",
                   {position})
            .toInt(),
        0);
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {position})
                 .toString(),
             QString(""));
    p.open("Main");
    setCurrentRow(ui.lbSelectedProcesses, 0);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("None"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("None"));
}

void tst_cyclesequence::pendingBindingStaysWithItsCycle_data()
{
    QTest::addColumn<bool>("byNew");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("firstCycleStores");
    QTest::newRow("open another, yes") << false << true << "Set A";
    QTest::newRow("open another, no") << false << false << "Set B";
    QTest::newRow("new, yes") << true << true << "Set A";
}

void tst_cyclesequence::pendingBindingStaysWithItsCycle()
{
    QFETCH(bool, byNew);
    QFETCH(bool, save);
    QFETCH(QString, firstCycleStores);
    CyclePage p;
    const Abc k = seedAbc(p);
    const int first = p.cycle("First");
    const int firstPos = p.position(first, k.a, 1, p.layout, "Set B");
    const int second = p.cycle("Second");
    p.position(second, k.b, 1, p.layout, "Set B");
    const QStringList secondBefore = p.snapshot().filter(
        QRegularExpression(QString("^tCycleProcess\\|\\d+\\|%1\\|").arg(second)));
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("First");
    setCurrentRow(ui.lbSelectedProcesses, 0);
    choose(ui.cbCycleProcessFileInstance, "Set A");
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));

    Prompt::setNextAnswer(save ? Prompt::Answer::Yes : Prompt::Answer::No);
    if (byNew)
        click(ui.cmdNewCycleHeader);
    else
        p.open("Second");
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle Process?"});
    QCOMPARE(p.state().iCurrentCycleKey, byNew ? 0 : second);
    QVERIFY(!modified(p.w, PendingEdit::CyclePosition));
    QCOMPARE(p.state().iCycleProcessListIndex, -1);
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {firstPos})
                 .toString(),
             firstCycleStores);
    QCOMPARE(p.snapshot().filter(
                 QRegularExpression(QString("^tCycleProcess\\|\\d+\\|%1\\|").arg(second))),
             secondBefore);
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("None"));
}

void tst_cyclesequence::openingAnotherPositionAsksAboutTheBinding_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("answer");
    for (Pick how : {Pick::Program, Pick::Mouse, Pick::Key}) {
        for (Prompt::Answer answer :
             {Prompt::Answer::Yes, Prompt::Answer::No, Prompt::Answer::Cancel}) {
            const char* name = answer == Prompt::Answer::Yes  ? "yes"
                               : answer == Prompt::Answer::No ? "no"
                                                              : "cancel";
            QTest::addRow("%s, %s", pickName(how), name) << int(how) << int(answer);
        }
    }
}

void tst_cyclesequence::openingAnotherPositionAsksAboutTheBinding()
{
    QFETCH(int, how);
    QFETCH(int, answer);
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main");
    const int first = p.position(cycle, k.a, 1, p.layout, "Set B");
    p.position(cycle, k.b, 2, p.layout2, "Big orders");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.w->resize(1000, 700);
    p.open("Main");
    pickEntry(ui.lbSelectedProcesses, 0, Pick::Program);
    choose(ui.cbCycleProcessFileInstance, "Set A");
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));

    Prompt::setNextAnswer(Prompt::Answer(answer));
    pickEntry(ui.lbSelectedProcesses, 1, Pick(how));
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle Process?"});
    const bool cancelled = answer == int(Prompt::Answer::Cancel);
    // Yes stores the binding in the position it was edited for.
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {first})
                 .toString(),
             answer == int(Prompt::Answer::Yes) ? QString("Set A") : QString("Set B"));
    // The Data frame and the list agree on the position shown.
    const int shown = cancelled ? 0 : 1;
    QCOMPARE(p.state().iCycleProcessListIndex, shown);
    QCOMPARE(currentRow(ui.lbSelectedProcesses), shown);
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedProcesses), shown);
    QCOMPARE(ui.lbSelectedProcesses->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(),
             cancelled ? QString("Customers") : QString("Orders"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(),
             cancelled ? QString("Set A") : QString("Big orders"));
    QCOMPARE(modified(p.w, PendingEdit::CyclePosition), cancelled);
}

void tst_cyclesequence::afterRemoveDataFrameRefersToNoPosition()
{
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main");
    for (int proc : {k.a, k.b, k.c})
        p.position(cycle, proc, p.storedKeys(cycle).size() + 1, p.layout, "Set B");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    setCurrentRow(ui.lbSelectedProcesses, 2);
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedProcesses), 1);
    const QStringList before = p.snapshot();

    // The frame refers to no position: it takes no edit, and its save writes nothing.
    QVERIFY(!ui.grpCycleProcessData->isEnabled());
    QVERIFY(!modified(p.w, PendingEdit::CyclePosition));
    QVERIFY(p.w->cycleEditor().SaveCycleProcess());
    QCOMPARE(p.snapshot(), before);

    // A click on the entry selected after the removal opens it.
    p.w->resize(1000, 700);
    pickEntry(ui.lbSelectedProcesses, 1, Pick::Mouse);
    QCOMPARE(p.state().iCycleProcessListIndex, 1);
    QVERIFY(ui.grpCycleProcessData->isEnabled());
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set B"));

    // Once a position is opened, Save writes to it.
    setCurrentRow(ui.lbSelectedProcesses, 0);
    QVERIFY(ui.grpCycleProcessData->isEnabled());
    choose(ui.cbCycleProcessFileInstance, "Set A");
    click(ui.cmdSaveCycleProcess);
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {p.storedKeys(cycle)[0]})
                 .toString(),
             QString("Set A"));
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {p.storedKeys(cycle)[1]})
                 .toString(),
             QString("Set B"));
}

void tst_cyclesequence::sourceVersionOfAnotherApplication()
{
    CyclePage p;
    const Abc k = seedAbc(p);
    const int foreign = p.process("Transfer", p.b.otherAppVersion);
    p.process("Login", p.b.otherAppVersion, 0, "", 1); // state processes are offered too
    const int cycle = p.cycle("Main", {k.a});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    const int index = ComboIndexByItemData(ui.cbCycleApp, p.b.otherAppVersion);
    QVERIFY(index >= 0);
    ui.cbCycleApp->setCurrentIndex(index);
    emit ui.cbCycleApp->activated(index);
    QCOMPARE(p.state().iCycleSourceVerKey, p.b.otherAppVersion);
    QStringList offered = entries(ui.lbAvailableProcesses);
    offered.sort();
    QCOMPARE(offered, (QStringList{"Login", "Transfer"}));

    pick(ui.lbAvailableProcesses, "Transfer");
    click(ui.cmdInsertCycleProcessAfter);
    QCOMPARE(p.stored(cycle), (QStringList{"Transfer(1)", "A(2)"}));
    QCOMPARE(
        p.repo.value("SELECT iProcessKey FROM tCycleProcess WHERE iProcessSequenceNum = 1").toInt(),
        foreign);
    p.open("Main");
    QCOMPARE(entries(ui.lbSelectedProcesses), (QStringList{"Transfer", "A"}));
}

void tst_cyclesequence::sourceVersionFollowsTheRefilledList()
{
    // A process saved on the Process tab refills the available processes with the current
    // version's: the source version shown is that version again, not the one chosen before.
    CyclePage p;
    seedAbc(p);
    p.process("Transfer", p.b.otherAppVersion);
    p.cycle("Main");
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    choose(ui.cbCycleApp, "Banking");
    QCOMPARE(entries(ui.lbAvailableProcesses), QStringList{"Transfer"});

    const ProcessEditorForm process(&p.w->processEditor());
    MainWindowForm(p.w).SSMainTab->setCurrentIndex(1);
    QTest::keyClicks(process.txtProcessName, "Refund");
    click(process.cmdSaveProcessHeader);
    QCOMPARE(entries(ui.lbAvailableProcesses), (QStringList{"A", "B", "C", "Refund", "X"}));
    QCOMPARE(ui.cbCycleApp->currentData().toInt(), p.b.version);
    QCOMPARE(p.state().iCycleSourceVerKey, p.b.version);
}

void tst_cyclesequence::failedEditLeavesRepositoryAsBefore_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("message");
    QTest::newRow("insert") << false << "Error while inserting Cycle Process: ";
    QTest::newRow("remove") << true << "Error while removing cycle process: ";
}

void tst_cyclesequence::failedEditLeavesRepositoryAsBefore()
{
    QFETCH(bool, remove);
    QFETCH(QString, message);
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main", {k.a, k.b, k.c});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    pick(ui.lbAvailableProcesses, "X");
    setCurrentRow(ui.lbSelectedProcesses, 0);
    const QStringList before = p.snapshot();
    // Half way: the insert fails after the renumbering, the renumbering after the delete.
    if (remove)
        p.repo.failUpdatesOf("tCycleProcess");
    else
        p.repo.failInsertsInto("tCycleProcess");
    click(remove ? ui.cmdRemoveCycleProcess : ui.cmdInsertCycleProcessBefore);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith(message) &&
                 Prompt::asked()[0].contains("Injected failure"),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(p.snapshot(), before);
    p.checkInStep(cycle);
    QVERIFY(!p.state().bRefreshing);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Planning"));
}

void tst_cyclesequence::failedStatusUpdateKeepsTheEdit()
{
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main", {k.a});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    // The status change alone fails: the stamp of the same row leaves the status as it is.
    p.repo.failUpdatesOf("tCycle", "iCycleStatusKey", 6);
    pick(ui.lbAvailableProcesses, "X");
    click(ui.cmdInsertCycleProcessAfter);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while updating cycle status: "),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(p.stored(cycle), (QStringList{"X(1)", "A(2)"}));
    p.checkInStep(cycle);
    QCOMPARE(
        p.repo.value("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?", {cycle}).toInt(),
        p.b.planning);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Planning"));
    QVERIFY(!p.state().bRefreshing);
}

void tst_cyclesequence::anotherUsersEditIsShownAsStored_data()
{
    SequenceCases::anotherUsersEdit();
}

void tst_cyclesequence::anotherUsersEditIsShownAsStored()
{
    QFETCH(bool, remove);
    QFETCH(bool, otherRemoves);
    CyclePage p;
    const Abc k = seedAbc(p);
    const int cycle = p.cycle("Main", {k.a, k.b, k.c});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    // Another user edits the sequence after this one was shown.
    {
        Transaction t(p.repo.db());
        if (otherRemoves)
            CycleStore::removePosition(p.repo.db(), cycle, p.storedKeys(cycle).last());
        else
            CycleStore::insertPosition(p.repo.db(), cycle, k.x, 0);
        t.commit();
    }
    setCurrentRow(ui.lbSelectedProcesses, 1);
    if (remove) {
        click(ui.cmdRemoveCycleProcess);
    } else {
        pick(ui.lbAvailableProcesses, "X");
        click(ui.cmdInsertCycleProcessAfter);
    }
    p.checkInStep(cycle);
    QCOMPARE(Prompt::asked(), QStringList{Sequence::changedByAnotherUserMessage()});
    QCOMPARE(Sequence::changedByAnotherUserMessage(),
             QString("The sequence was changed by another user; it is shown as stored now."));
    // Shown as stored, the next edit says nothing.
    Prompt::reset();
    setCurrentRow(ui.lbSelectedProcesses, 0);
    click(ui.cmdRemoveCycleProcess);
    p.checkInStep(cycle);
    QVERIFY(Prompt::asked().isEmpty());
}

TARSEL_TEST_MAIN(tst_cyclesequence)
#include "tst_cyclesequence.moc"
