#include "CyclePageFixture.h"
#include "sequence/ChainCheck.h"

#include <QPushButton>

// The check as the Cycle Processes page shows it: marks at the positions, the panel's list,
// and both following the sequence as the user edits it.
class tst_cyclefindings : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void openingACycleShowsItsFindings();
    void findingsFollowInsertAndRemove();
    void findingsOfALongCycleFollowItsEdits();
    void checkButtonSeesChangesMadeElsewhere();
    void clickOnAFindingOpensItsPosition();
    void newCycleShowsNoFindings();
    void positionWhoseProcessIsGone();
};

namespace {

struct Abc {
    int a, b, c;
};

// B needs A; C starts from A, which is no state process.
Abc seed(CyclePage& p)
{
    Abc k{p.process("A"), p.process("B"), p.process("C")};
    p.repo.db().exec("UPDATE tProcess SET iProcessDependencyKey = ? WHERE iProcessKey = ?",
                     {k.a, k.b});
    p.repo.db().exec("UPDATE tProcess SET iProcessStartStateKey = ? WHERE iProcessKey = ?",
                     {k.a, k.c});
    return k;
}

QStringList panel(const QListWidget* l)
{
    return entries(l);
}

// Per row of the sequence: its tooltip, or "-" for a row without a mark (and then no icon).
QStringList marks(const QAbstractItemView* l)
{
    QStringList out;
    const QAbstractItemModel* m = l->model();
    for (int i = 0; i < m->rowCount(); ++i) {
        const QModelIndex entry = m->index(i, 0);
        const QString tip = entry.data(Qt::ToolTipRole).toString();
        const bool icon = !entry.data(Qt::DecorationRole).value<QIcon>().isNull();
        out << (tip.isEmpty() && !icon ? QString("-") : icon ? tip : "tooltip without icon");
    }
    return out;
}

const QString BLater = "B depends on A, which comes later in the cycle";
const QString BAbsent = "B depends on A, which is not in the cycle";
const QString CNotState = "C starts from A, which is no longer a state process";

} // namespace

void tst_cyclefindings::openingACycleShowsItsFindings()
{
    CyclePage p;
    const Abc k = seed(p);
    p.cycle("Main", {k.b, k.c, k.a});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");

    QCOMPARE(marks(ui.lbSelectedProcesses), QStringList({BLater, CNotState, "-"}));
    QCOMPARE(panel(ui.lbCycleFindings), QStringList({"1. " + BLater, "2. " + CNotState}));
    // Handlers and scripts read the entries' texts: they stay the names.
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"B", "C", "A"}));
    QVERIFY(ui.lbSelectedProcesses->toolTip().startsWith("All the processes"));
}

void tst_cyclefindings::findingsFollowInsertAndRemove()
{
    CyclePage p;
    const Abc k = seed(p);
    const int cycle = p.cycle("Main", {k.b});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    QCOMPARE(marks(ui.lbSelectedProcesses), QStringList{BAbsent});

    // A inserted after B: B's dependency now stands, but later.
    pick(ui.lbAvailableProcesses, "A");
    setCurrentRow(ui.lbSelectedProcesses, 0);
    click(ui.cmdInsertCycleProcessAfter);
    QCOMPARE(marks(ui.lbSelectedProcesses), QStringList({BLater, "-"}));

    // And another A before B: all in order.
    setCurrentRow(ui.lbSelectedProcesses, 0);
    pick(ui.lbAvailableProcesses, "A");
    click(ui.cmdInsertCycleProcessBefore);
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"A", "B", "A"}));
    QCOMPARE(marks(ui.lbSelectedProcesses), QStringList({"-", "-", "-"}));
    QVERIFY(panel(ui.lbCycleFindings).isEmpty());

    // Removing the first A brings the finding back at B's new row.
    setCurrentRow(ui.lbSelectedProcesses, 0);
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(marks(ui.lbSelectedProcesses), QStringList({BLater, "-"}));
    QCOMPARE(panel(ui.lbCycleFindings), QStringList{"1. " + BLater});
    p.checkInStep(cycle);
}

// A long cycle's findings after each edit are judged where the edit changes them: the panel and
// the marks show what the whole check finds, at the rows the positions stand at now.
void tst_cyclefindings::findingsOfALongCycleFollowItsEdits()
{
    CyclePage p;
    const Abc k = seed(p);
    QVector<int> members(600, p.process("Filler"));
    members[10] = k.b;
    members[20] = k.c;
    const int cycle = p.cycle("Main", members);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    const auto wholeCheck = [&] {
        QStringList out;
        for (const auto& f : ChainCheck::checkCycle(p.repo.db(), cycle))
            out << QString("%1. %2").arg(f.row + 1).arg(f.text);
        return out;
    };
    const auto markedRows = [&] {
        QStringList out;
        const QStringList shown = marks(list);
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i] != "-")
                out << QString("%1. %2").arg(i + 1).arg(shown[i]);
        }
        return out;
    };
    QCOMPARE(panel(ui.lbCycleFindings), QStringList({"11. " + BAbsent, "21. " + CNotState}));

    // A at the top: B's dependency stands before it; C's finding moves down a row.
    pick(ui.lbAvailableProcesses, "A");
    setCurrentRow(list, 0);
    click(ui.cmdInsertCycleProcessBefore);
    QCOMPARE(panel(ui.lbCycleFindings), QStringList{"22. " + CNotState});
    QCOMPARE(markedRows(), wholeCheck());

    // B moved up to the top, before A.
    setCurrentRow(list, 11);
    QCOMPARE(ListFill::listText(list, 11), QString("B"));
    for (int i = 0; i < 11; ++i)
        click(ui.cmdMoveCycleProcessUp);
    QCOMPARE(ListFill::listText(list, 0), QString("B"));
    QCOMPARE(panel(ui.lbCycleFindings), QStringList({"1. " + BLater, "22. " + CNotState}));
    QCOMPARE(markedRows(), wholeCheck());

    // A removed: B's dependency is nowhere.
    setCurrentRow(list, 1);
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(panel(ui.lbCycleFindings), QStringList({"1. " + BAbsent, "21. " + CNotState}));
    QCOMPARE(markedRows(), wholeCheck());

    // And back: the findings shown before the removal.
    click(ui.cmdUndoCycleProcess);
    QCOMPARE(panel(ui.lbCycleFindings), QStringList({"1. " + BLater, "22. " + CNotState}));
    QCOMPARE(markedRows(), wholeCheck());

    // C removed; another user then puts an A at the top: the undo gives back another sequence
    // than the one shown before the removal, and its findings are those of the whole check.
    setCurrentRow(list, ListIndexByText(list, "C"));
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(panel(ui.lbCycleFindings), QStringList{"1. " + BLater});
    p.repo.db().exec("UPDATE tCycleProcess SET iProcessSequenceNum = iProcessSequenceNum + 1 "
                     "WHERE iCycleKey = ?",
                     {cycle});
    p.position(cycle, k.a, 1);
    click(ui.cmdUndoCycleProcess);
    QCOMPARE(ListFill::listText(list, 0), QString("A"));
    QCOMPARE(panel(ui.lbCycleFindings), QStringList{"22. " + CNotState});
    QCOMPARE(markedRows(), wholeCheck());

    // C removed again; A becomes a state process, which the Check button sees: the undo then
    // shows what the whole check finds, not the findings from before the removal.
    setCurrentRow(list, ListIndexByText(list, "C"));
    click(ui.cmdRemoveCycleProcess);
    p.repo.db().exec("UPDATE tProcess SET iProcessType = 1 WHERE iProcessKey = ?", {k.a});
    click(ui.cmdCheckCycle);
    click(ui.cmdUndoCycleProcess);
    QCOMPARE(ListFill::listText(list, 21), QString("C"));
    QVERIFY(panel(ui.lbCycleFindings).isEmpty());
    QCOMPARE(markedRows(), wholeCheck());
    p.checkInStep(cycle);
}

void tst_cyclefindings::checkButtonSeesChangesMadeElsewhere()
{
    CyclePage p;
    const Abc k = seed(p);
    p.cycle("Main", {k.a, k.b});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    QVERIFY(panel(ui.lbCycleFindings).isEmpty());

    // Another user deletes A: B's dependency and A's position now name nothing.
    p.repo.db().exec("DELETE FROM tProcess WHERE iProcessKey = ?", {k.a});
    click(ui.cmdCheckCycle);
    const QStringList shown = marks(ui.lbSelectedProcesses);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].contains("no longer exists"), qPrintable(shown.join('|')));
    QVERIFY2(shown[1].contains("B depends on a process that no longer exists"),
             qPrintable(shown.join('|')));
    QCOMPARE(panel(ui.lbCycleFindings).size(), 2);
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"A", "B"}));
}

void tst_cyclefindings::clickOnAFindingOpensItsPosition()
{
    CyclePage p;
    const Abc k = seed(p);
    const int cycle = p.cycle("Main", {k.a, k.a, k.c});
    p.repo.db().exec("UPDATE tCycleProcess SET iCycleProcessRecordKey = ?, sCycleProcessData = ? "
                     "WHERE iCycleKey = ? AND iProcessSequenceNum = 3",
                     {p.layout, "Set A", cycle});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    QCOMPARE(ui.lbCycleFindings->count(), 1);

    QListWidget* findings = ui.lbCycleFindings;
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {},
                      findings->visualItemRect(findings->item(0)).center());
    QCOMPARE(currentRow(ui.lbSelectedProcesses), 2);
    QVERIFY(ui.lbSelectedProcesses->selectionModel()->isRowSelected(2));
    // Opened as a click on it opens it: the Data frame shows its binding.
    QCOMPARE(p.state().iCycleProcessListIndex, 2);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("Customers"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set A"));
    QCOMPARE(ui.SSCycleTab->currentIndex(), 1);
    QVERIFY(Prompt::asked().isEmpty());

    // From another position with an unsaved binding, the normal question comes first, and
    // Cancel stays there.
    setCurrentRow(ui.lbSelectedProcesses, 0);
    choose(ui.cbCycleProcessFileLayout, "Orders");
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {},
                      findings->visualItemRect(findings->item(0)).center());
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle Process?"});
    QCOMPARE(p.state().iCycleProcessListIndex, 0);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("Orders"));
}

void tst_cyclefindings::newCycleShowsNoFindings()
{
    CyclePage p;
    const Abc k = seed(p);
    p.cycle("Main", {k.b});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    QCOMPARE(ui.lbCycleFindings->count(), 1);
    click(ui.cmdNewCycleHeader);
    QCOMPARE(ui.lbCycleFindings->count(), 0);
    QCOMPARE(ListFill::count(ui.lbSelectedProcesses), 0);
}

// A position whose process another module deleted: the cycle opens, the position shows by the
// process's key with its finding, opens on its own binding, and Remove and Undo work on it.
void tst_cyclefindings::positionWhoseProcessIsGone()
{
    CyclePage p;
    const int a = p.process("A");
    const int c = p.process("C");
    const int cycle = p.cycle("Main", {a});
    p.position(cycle, 9999, 2, p.layout, "Set A");
    p.position(cycle, c, 3);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(p.state().iCurrentCycleKey, cycle);
    QVERIFY(ui.SSCycleTab->isTabEnabled(1));
    const QString name = "(process 9999 no longer exists)";
    const QString finding = "The process at this position no longer exists (key 9999)";
    QAbstractItemView* list = ui.lbSelectedProcesses;
    QCOMPARE(entries(list), (QStringList{"A", name, "C"}));
    QCOMPARE(marks(list), (QStringList{"-", finding, "-"}));
    QCOMPARE(panel(ui.lbCycleFindings), QStringList{"2. " + finding});

    ui.SSCycleTab->setCurrentIndex(1);
    pickEntry(list, 1, Pick::Mouse);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("Customers"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set A"));
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(entries(list), (QStringList{"A", "C"}));
    QCOMPARE(p.repo.count("tCycleProcess", "iProcessKey = 9999"), 0);
    QVERIFY(panel(ui.lbCycleFindings).isEmpty());

    click(ui.cmdUndoCycleProcess);
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(entries(list), (QStringList{"A", name, "C"}));
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{1});
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set A"));
    QSqlQuery q = p.repo.db().exec(
        "SELECT iProcessSequenceNum, iCycleProcessRecordKey, sCycleProcessData FROM tCycleProcess "
        "WHERE iCycleKey = ? AND iProcessKey = 9999",
        {cycle});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toInt(), p.layout);
    QCOMPARE(q.value(2).toString(), QString("Set A"));
    QCOMPARE(marks(list), (QStringList{"-", finding, "-"}));
    QCOMPARE(panel(ui.lbCycleFindings), QStringList{"2. " + finding});
}

TARSEL_TEST_MAIN(tst_cyclefindings)
#include "tst_cyclefindings.moc"
