#include "Forms.h"
#include "TraceFixture.h"
#include "WindowFixture.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "dialogs/ReportChoice.h"
#include "dialogs/ReportPrinter.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "trace/TraceStore.h"
#include "trace/frmTrace.h"

#include <QSet>
#include <QTreeView>

using namespace TraceStore;

// Where each requirement is tested, and what covers nothing, on both engines: the store against
// plain per-row queries, and the view through the real window.
class tst_trace : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Prompt::reset();
        ReportChoice::reset();
        ReportPrinter::reset();
    }
    void cleanup()
    {
        frmTrace::setTestDriver({});
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void requirementsAndSummary();
    void levels();
    void gaps();
    void pathsAgreeWithPlainQueries();
    void filters_data();
    void filters();
    void viewThroughTheWindow();
    void opensWhatIsDoubleClicked();
    void printsAndExportsWhatTheFiltersShow();
};

namespace {

QStringList requirementRows(const QVector<Requirement>& rs)
{
    QStringList out;
    for (const Requirement& r : rs)
        out << QString("%1|%2|%3|%4").arg(r.name).arg(r.processes).arg(r.cycles).arg(r.schedules);
    return out;
}

QString pathText(const Path& p)
{
    return QStringList{p.requirement, p.process, p.cycle, QString::number(p.position), p.schedule,
                       QString::number(p.schedulePosition)}
        .join('|');
}

// The paths found one row at a time, each partner row looked up by its key: slow and plain.
QStringList plainPaths(TestRepo& repo, int version, int environment)
{
    Db& db = repo.db();
    QStringList out;
    QSqlQuery rq = db.exec("SELECT iRequirementKey, sRequirementName FROM tRequirement "
                           "WHERE iRequirementAppVerKey = ?",
                           {version});
    while (rq.next()) {
        const QString r = rq.value(1).toString();
        QSqlQuery pq = db.exec("SELECT iProcessKey, sProcessName FROM tProcess "
                               "WHERE iProcessRequirementKey = ? AND iProcessVerKey = ?",
                               {rq.value(0), version});
        bool anyProcess = false;
        while (pq.next()) {
            anyProcess = true;
            const QString p = pq.value(1).toString();
            QSqlQuery cq = db.exec("SELECT iCycleKey, iProcessSequenceNum FROM tCycleProcess "
                                   "WHERE iProcessKey = ?",
                                   {pq.value(0)});
            bool anyCycle = false;
            while (cq.next()) {
                const QVariant name =
                    db.scalar("SELECT sCycleName FROM tCycle WHERE iCycleKey = ?", {cq.value(0)});
                if (!name.isValid())
                    continue;
                anyCycle = true;
                const QString c = name.toString() + "|" + cq.value(1).toString();
                QSqlQuery sq = db.exec("SELECT iScheduleKey, iCycleSequenceNum FROM "
                                       "tScheduleCycles WHERE iCycleKey = ?",
                                       {cq.value(0)});
                bool anySchedule = false;
                while (sq.next()) {
                    const QVariant s = db.scalar("SELECT sScheduleName FROM tSchedule WHERE "
                                                 "iScheduleKey = ? AND iScheduleEnvironKey = ?",
                                                 {sq.value(0), environment});
                    if (!s.isValid())
                        continue;
                    anySchedule = true;
                    out << QStringList{r, p, c, s.toString(), sq.value(1).toString()}.join('|');
                }
                if (!anySchedule)
                    out << QStringList{r, p, c, "", "0"}.join('|');
            }
            if (!anyCycle)
                out << QStringList{r, p, "", "0", "", "0"}.join('|');
        }
        if (!anyProcess)
            out << QStringList{r, "", "", "0", "", "0"}.join('|');
    }
    out.sort();
    return out;
}

void openTrace(frmMainForm* w)
{
    showPagesOf(&w->requirementsPage());
    QTest::mouseClick(child<QPushButton>(&w->requirementsPage(), "cmdTraceRequirements"),
                      Qt::LeftButton);
}

QStringList topRows(QTreeView* tree)
{
    QStringList out;
    for (int r = 0; r < tree->model()->rowCount(); ++r)
        out << tree->model()->index(r, 0).data().toString();
    return out;
}

// Opened as a click on its arrow opens it, once the view has laid out what it shows.
QStringList childRows(QTreeView* tree, const QModelIndex& parent)
{
    tree->doItemsLayout();
    tree->expand(parent);
    QStringList out;
    for (int r = 0; r < tree->model()->rowCount(parent); ++r)
        out << tree->model()->index(r, 0, parent).data().toString() + " - " +
                   tree->model()->index(r, 1, parent).data().toString();
    return out;
}

QModelIndex rowNamed(QAbstractItemModel* m, const QString& name, const QModelIndex& parent = {})
{
    for (int r = 0; r < m->rowCount(parent); ++r) {
        if (m->index(r, 0, parent).data().toString() == name)
            return m->index(r, 0, parent);
    }
    return {};
}

} // namespace

void tst_trace::requirementsAndSummary()
{
    TestRepo repo;
    TraceFixture f(repo);
    const QVector<Requirement> rs = requirements(repo.db(), f.b.version, f.b.environment);
    QCOMPARE(requirementRows(rs), QStringList({"Alpha|1|2|1", "Beta|1|1|0", "Delta|0|0|0",
                                               "Eps|1|0|0", "Gamma|1|0|0"}));
    QCOMPARE(summaryText(summarize(rs)),
             QString("5 requirements: 4 covered (80%), 2 run in a cycle (40%), 1 scheduled (20%)"));
    // The paths tell the same.
    QCOMPARE(summaryText(summarize(requirementsOf(paths(repo.db(), f.b.version,
                                                        f.b.environment)))),
             summaryText(summarize(rs)));
    QCOMPARE(summaryText(Summary{}), QString("No requirements in this version"));
}

void tst_trace::levels()
{
    TestRepo repo;
    TraceFixture f(repo);
    Db& db = repo.db();
    const QVector<Process> ps = processesOf(db, f.b.version, f.alpha);
    QCOMPARE(ps.size(), 1);
    QCOMPARE(ps[0].name, QString("Login"));
    QCOMPARE(ps[0].status, QString("Planning"));
    QCOMPARE(ps[0].owner, QString("Jane Doe"));
    QCOMPARE(ps[0].cycles, 2);
    QCOMPARE(processesOf(db, f.b.version, f.beta)[0].owner, QString("None"));

    const QVector<Cycle> cs = cyclesOf(db, f.b.environment, f.login);
    QCOMPARE(cs.size(), 2);
    QCOMPARE(cs[0].name, QString("Nightly"));
    QCOMPARE(cs[0].positions, QVector<int>({1, 3}));
    QCOMPARE(cs[0].schedules, 1); // Weekend; Far is of another environment
    QCOMPARE(cs[1].name, QString("Old"));
    QCOMPARE(cs[1].versionKey, f.b.version2);
    QCOMPARE(cs[1].versionText, QString("Order Entry - 2.0"));
    QVERIFY(cyclesOf(db, f.b.environment, f.audit).isEmpty()); // its cycle is gone

    const QVector<Schedule> ss = schedulesOf(db, f.b.environment, f.nightly);
    QCOMPARE(ss.size(), 1);
    QCOMPARE(ss[0].name, QString("Weekend"));
    QCOMPARE(ss[0].positions, QVector<int>({2}));
    QCOMPARE(ss[0].cycleVersionText, QString("Order Entry - 1.0"));
    QVERIFY(schedulesOf(db, f.b.environment, f.smoke).isEmpty());
}

void tst_trace::gaps()
{
    TestRepo repo;
    TraceFixture f(repo);
    QStringList texts;
    for (const Gap& g : TraceStore::gaps(repo.db(), f.b.version, f.b.environment))
        texts << g.text();
    QCOMPARE(texts, QStringList({"Process Pay names no requirement",
                                 "Process Refund names requirement 9999, which is not in this "
                                 "version",
                                 "Process Ship names no requirement",
                                 "Process Audit is in no cycle", "Process Invoice is in no cycle",
                                 "Process Pay is in no cycle", "Cycle Empty is in no schedule",
                                 "Cycle Smoke is in no schedule",
                                 "Schedule Broken holds cycle 7777, which no longer exists"}));
}

void tst_trace::pathsAgreeWithPlainQueries()
{
    TestRepo repo;
    TraceFixture f(repo);
    QStringList found;
    for (const Path& p : paths(repo.db(), f.b.version, f.b.environment))
        found << pathText(p);
    QStringList sorted = found;
    sorted.sort();
    QCOMPARE(sorted, plainPaths(repo, f.b.version, f.b.environment));
    // In the order the report reads them.
    QCOMPARE(found.mid(0, 3), QStringList({"Alpha|Login|Nightly|1|Weekend|2",
                                           "Alpha|Login|Nightly|3|Weekend|2",
                                           "Alpha|Login|Old|1|Weekend|1"}));
}

void tst_trace::filters_data()
{
    QTest::addColumn<int>("filters");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("none") << 0 << QStringList{"Alpha", "Beta", "Delta", "Eps", "Gamma"};
    QTest::newRow("uncovered") << int(Uncovered) << QStringList{"Delta"};
    QTest::newRow("unrun") << int(Unrun) << QStringList{"Eps", "Gamma"};
    QTest::newRow("unscheduled") << int(Unscheduled) << QStringList{"Beta"};
    QTest::newRow("uncovered or unscheduled")
        << int(Uncovered | Unscheduled) << QStringList{"Beta", "Delta"};
    QTest::newRow("all three") << int(Uncovered | Unrun | Unscheduled)
                               << QStringList{"Beta", "Delta", "Eps", "Gamma"};
}

void tst_trace::filters()
{
    QFETCH(int, filters);
    QFETCH(QStringList, shown);
    TestRepo repo;
    TraceFixture f(repo);
    QStringList byRequirement, byPaths;
    for (const Requirement& r : requirements(repo.db(), f.b.version, f.b.environment)) {
        if (passes(r, filters))
            byRequirement << r.name;
    }
    for (const Requirement& r :
         requirementsOf(passing(paths(repo.db(), f.b.version, f.b.environment), filters)))
        byPaths << r.name;
    QCOMPARE(byRequirement, shown);
    QCOMPARE(byPaths, shown);
}

void tst_trace::viewThroughTheWindow()
{
    WindowFixture w;
    TraceFixture f(w.repo);
    frmMainForm* main = w.open(f.b.version);
    bool ran = false;
    frmTrace::setTestDriver([&](frmTrace& d) {
        ran = true;
        auto* tree = child<QTreeView>(&d, "tvTrace");
        QCOMPARE(child<QLabel>(&d, "lblTraceSummary")->text(),
                 QString("5 requirements: 4 covered (80%), 2 run in a cycle (40%), 1 scheduled "
                         "(20%)"));
        QCOMPARE(topRows(tree), QStringList({"Alpha", "Beta", "Delta", "Eps", "Gamma"}));
        QVERIFY(!tree->model()->hasChildren(rowNamed(tree->model(), "Delta")));

        const QModelIndex alpha = rowNamed(tree->model(), "Alpha");
        QCOMPARE(alpha.siblingAtColumn(1).data().toString(),
                 QString("1 process, 2 cycles, 1 schedule"));
        QCOMPARE(childRows(tree, alpha),
                 QStringList({"Login - Status Planning, owner Jane Doe"}));
        const QModelIndex login = tree->model()->index(0, 0, alpha);
        QCOMPARE(childRows(tree, login),
                 QStringList({"Nightly - positions 1, 3", "Old - position 1, of Order Entry - 2.0"}));
        QCOMPARE(childRows(tree, tree->model()->index(0, 0, login)),
                 QStringList({"Weekend - position 2"}));
        QCOMPARE(rowNamed(tree->model(), "Beta").siblingAtColumn(1).data().toString(),
                 QString("1 process, 1 cycle, in no schedule"));

        // The filters, then the find box on what they leave.
        child<QCheckBox>(&d, "ckUnrunOnly")->click();
        QCOMPARE(topRows(tree), QStringList({"Eps", "Gamma"}));
        child<QCheckBox>(&d, "ckUncoveredOnly")->click();
        QCOMPARE(topRows(tree), QStringList({"Delta", "Eps", "Gamma"}));
        auto* find = child<QLineEdit>(&d, "txtFindTrace");
        QTest::keyClicks(find, "ga");
        QCOMPARE(topRows(tree), QStringList({"Gamma"}));
        QCOMPARE(childRows(tree, tree->model()->index(0, 0)),
                 QStringList({"Invoice - Status Planning, owner None, in no cycle"}));
        find->clear();
        QCOMPARE(topRows(tree), QStringList({"Delta", "Eps", "Gamma"}));

        // The gaps are read when their page first shows.
        auto* tabs = child<QTabWidget>(&d, "tabTrace");
        tabs->setCurrentWidget(child<QWidget>(&d, "pgTraceGaps"));
        auto* gaps = child<QListView>(&d, "lbTraceGaps");
        QCOMPARE(gaps->model()->rowCount(), 9);
        QCOMPARE(tabs->tabText(1), QString("Gaps (9)"));
        QTest::keyClicks(child<QLineEdit>(&d, "txtFindTraceGaps"), "no schedule");
        QCOMPARE(gaps->model()->rowCount(), 2);
    });
    openTrace(main);
    QVERIFY(ran);
    w.h.discard();
}

void tst_trace::opensWhatIsDoubleClicked()
{
    WindowFixture w;
    TraceFixture f(w.repo);
    frmMainForm* main = w.open(f.b.version);
    QWidget* editor = &main->processEditor();
    auto* list = child<QListView>(editor, "lbProcessList");
    auto* name = child<QLineEdit>(editor, "txtProcessName");
    // A pending edit of another process: the save question comes first, and Cancel keeps the
    // trace open.
    showPagesOf(&main->processEditor());
    pickEntry(list, ListFill::rowOfKey(list, f.ship), Pick::Mouse);
    QTest::keyClicks(child<QWidget>(editor, "txtProcessDesc"), " more");
    QVERIFY(modified(main, PendingEdit::Process));

    const auto doubleClick = [](QTreeView* tree, const QModelIndex& index) {
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };
    int shown = 0;
    frmTrace::setTestDriver([&](frmTrace& d) {
        ++shown;
        auto* tree = child<QTreeView>(&d, "tvTrace");
        const QModelIndex alpha = rowNamed(tree->model(), "Alpha");
        childRows(tree, alpha);
        const QModelIndex login = tree->model()->index(0, 0, alpha);
        Prompt::setNextAnswer(Prompt::Answer::Cancel);
        doubleClick(tree, login);
        QVERIFY(d.isVisible());
        QCOMPARE(main->state().iCurrentProcessKey, f.ship);
        Prompt::setNextAnswer(Prompt::Answer::No);
        doubleClick(tree, login);
        QVERIFY(!d.isVisible());
    });
    openTrace(main);
    QCOMPARE(shown, 1);
    QCOMPARE(Prompt::asked().size(), 2);
    QCOMPARE(main->state().iCurrentProcessKey, f.login);
    QCOMPARE(name->text(), QString("Login"));
    QVERIFY(name->isVisible());

    // A cycle of another version is not in the cycle list: said, and the trace stays.
    frmTrace::setTestDriver([&](frmTrace& d) {
        auto* tree = child<QTreeView>(&d, "tvTrace");
        const QModelIndex alpha = rowNamed(tree->model(), "Alpha");
        childRows(tree, alpha);
        const QModelIndex login = tree->model()->index(0, 0, alpha);
        childRows(tree, login);
        doubleClick(tree, rowNamed(tree->model(), "Old", login));
        QVERIFY(d.isVisible());
        // The schedule opens in its tab.
        const QModelIndex nightly = rowNamed(tree->model(), "Nightly", login);
        childRows(tree, nightly);
        doubleClick(tree, tree->model()->index(0, 0, nightly));
        QVERIFY(!d.isVisible());
    });
    Prompt::reset();
    openTrace(main);
    QCOMPARE(Prompt::asked().join("|"),
             QStringList({"The Cycle \"Old\" is not in the list of its page, so it cannot be "
                          "opened from here."}).join("|"));
    QCOMPARE(main->state().iCurrentScheduleKey, f.weekend);
    QCOMPARE(MainWindowForm(main).SSMainTab->currentWidget(), child<QWidget>(main, "tabSchedule"));
    w.h.discard();
}

void tst_trace::printsAndExportsWhatTheFiltersShow()
{
    WindowFixture w;
    TraceFixture f(w.repo);
    frmMainForm* main = w.open(f.b.version);
    const QString csv = w.repo.folder() + "/trace.csv";
    frmTrace::setTestDriver([&](frmTrace& d) {
        child<QCheckBox>(&d, "ckUnscheduledOnly")->click();
        ReportChoice::Choice c;
        c.scope = ReportChoice::Scope::All;
        c.output = ReportPrinter::Output::Preview;
        ReportChoice::setNextChoice(c);
        QTest::mouseClick(child<QPushButton>(&d, "cmdPrintTrace"), Qt::LeftButton);
        Prompt::setNextFileName(csv);
        QTest::mouseClick(child<QPushButton>(&d, "cmdExportTrace"), Qt::LeftButton);
        QVERIFY(d.isVisible());
    });
    openTrace(main);
    QCOMPARE(ReportPrinter::printed().size(), 1);
    const ReportPrinter::Printed p = ReportPrinter::printed().constFirst();
    QCOMPARE(p.title, QString("Trace Report"));
    QVERIFY2(p.text.contains("5 requirements: 4 covered (80%), 2 run in a cycle (40%), 1 scheduled "
                             "(20%)\nOnly the requirements whose cycles are in no schedule.\n"
                             "Requirement\tProcess\tCycle\tSchedule\n"
                             "Beta\t\t\t\n"
                             "\tOrder (Planning, None)\t\t\n"
                             "\t\tSmoke (position 1)\tNone\n"),
             qPrintable(p.text));
    QVERIFY(!p.text.contains("Alpha"));

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                        "Requirement,Process,Cycle,Position,Schedule\r\n"
                                        "Beta,Order,Smoke,1,\r\n"));
    QCOMPARE(Prompt::asked().constLast(),
             QString("Exported 1 path to %1.").arg(QDir::toNativeSeparators(csv)));
    w.h.discard();
}

TARSEL_TEST_MAIN(tst_trace)
#include "tst_trace.moc"
