#include "ScheduleFixture.h"

#include "common/ListFill.h"

// The schedule's check on the Schedule Cycles page: the rules over the cycles end to end, shown
// at the cycles' positions and following the sequence as the user edits it.
class tst_schedulefindings : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void findingsAcrossCycleBoundaries();
    void findingsFollowInsertAndRemove();
    void clickOnAFindingSelectsItsCycle();
};

namespace {

int addProcess(ScheduleFixture& f, const QString& name, int dependency = 0)
{
    return f.repo.addProcess(f.b.version, f.b.planning, name,
                             {{"iProcessDependencyKey", dependency},
                              {"mProcessDesc", QVariant()},
                              {"bProcessIsAutomated", QVariant()},
                              {"bProcessCompiled", QVariant()}});
}

void addPosition(ScheduleFixture& f, int cycle, int process, int number)
{
    f.repo.addCyclePosition(cycle, process, number);
}

void cycleDependsOn(ScheduleFixture& f, int cycle, int dependency)
{
    f.repo.db().exec("UPDATE tCycle SET iCycleDependencyKey = ? WHERE iCycleKey = ?",
                     {dependency, cycle});
}

// Per row: its tooltip when it carries the warning icon, "-" when it carries no mark.
QStringList marks(const QAbstractItemView* l)
{
    QStringList out;
    const QAbstractItemModel* m = l->model();
    for (int i = 0; i < m->rowCount(); ++i) {
        const QModelIndex entry = m->index(i, 0);
        const QString tip = entry.data(Qt::ToolTipRole).toString();
        out << (entry.data(Qt::DecorationRole).value<QIcon>().isNull()
                    ? (tip.isEmpty() ? QString("-") : "tooltip without icon")
                    : tip);
    }
    return out;
}

// Nightly runs A, B, C. Login (in A) is needed by Order (in C): fine across the boundary.
// Report (in A) needs Archive, which only B runs: later.
void seedProcesses(ScheduleFixture& f)
{
    const int login = addProcess(f, "Login");
    const int archive = addProcess(f, "Archive");
    addPosition(f, f.cycleA, login, 1);
    addPosition(f, f.cycleA, addProcess(f, "Report", archive), 2);
    addPosition(f, f.cycleB, archive, 1);
    addPosition(f, f.cycleC, addProcess(f, "Order", login), 1);
}

const QString ReportLater = "In A: Report depends on Archive, which comes later in the schedule";

} // namespace

void tst_schedulefindings::findingsAcrossCycleBoundaries()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    seedProcesses(f);
    cycleDependsOn(f, f.cycleB, f.cycleC);
    auto& ui = f.ui();
    f.open("Nightly");

    QCOMPARE(marks(ui.lbSelectedCycles),
             QStringList({ReportLater,
                          "B depends on the cycle C, which comes later in the schedule", "-"}));
    QCOMPARE(ui.lbScheduleFindings->count(), 2);
    QVERIFY(ui.lbScheduleFindings->item(0)->text().endsWith(ReportLater));
    QCOMPARE(entries(ui.lbSelectedCycles), QStringList({"A", "B", "C"}));
}

void tst_schedulefindings::findingsFollowInsertAndRemove()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    seedProcesses(f);
    auto& ui = f.ui();
    f.open("Nightly");
    QCOMPARE(marks(ui.lbSelectedCycles), QStringList({ReportLater, "-", "-"}));

    // B before A as well: Archive now runs before Report.
    f.pick(ui.lbAvailableCycles, ListFill::rowOfKey(ui.lbAvailableCycles, f.cycleB));
    f.pick(ui.lbSelectedCycles, 0);
    f.press(ui.cmdInsertCycleBefore);
    QCOMPARE(entries(ui.lbSelectedCycles), QStringList({"B", "A", "B", "C"}));
    QCOMPARE(marks(ui.lbSelectedCycles), QStringList({"-", "-", "-", "-"}));
    QCOMPARE(ui.lbScheduleFindings->count(), 0);

    // Without A, Order's dependency is nowhere in the schedule.
    f.pick(ui.lbSelectedCycles, 1);
    f.press(ui.cmdRemoveCycle);
    QCOMPARE(marks(ui.lbSelectedCycles),
             QStringList({"-", "-", "In C: Order depends on Login, which is not in the schedule"}));
    QVERIFY(Prompt::asked().isEmpty());

    // A change made elsewhere is seen on Check.
    cycleDependsOn(f, f.cycleC, f.cycleX);
    f.press(ui.cmdCheckSchedule);
    QVERIFY2(marks(ui.lbSelectedCycles)[2].contains("C depends on the cycle X, which is not in "
                                                    "the schedule"),
             qPrintable(marks(ui.lbSelectedCycles).join('|')));
}

void tst_schedulefindings::clickOnAFindingSelectsItsCycle()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    cycleDependsOn(f, f.cycleC, f.cycleX);
    auto& ui = f.ui();
    f.open("Nightly");
    ui.SSScheduleTab->setCurrentIndex(1);
    f.pick(ui.lbSelectedCycles, 0);
    QListWidget* findings = ui.lbScheduleFindings;
    QCOMPARE(findings->count(), 1);
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {},
                      findings->visualItemRect(findings->item(0)).center());
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedCycles), 2);
    QCOMPARE(ui.SSScheduleTab->currentIndex(), 1);
    QVERIFY(Prompt::asked().isEmpty());
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
}

TARSEL_TEST_MAIN(tst_schedulefindings)
#include "tst_schedulefindings.moc"
