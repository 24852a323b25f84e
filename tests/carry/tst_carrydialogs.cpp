#include "CarryFixture.h"
#include "MainWindowHarness.h"
#include "carry/CarryDialogs.h"
#include "common/Prompt.h"
#include "dialogs/ReportChoice.h"
#include "dialogs/ReportPrinter.h"
#include "mainwindow/frmMainForm.h"
#include "schedules/ScheduleEditor.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>

namespace {

template <typename T> T* child(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

void select(QListWidget* list, const QStringList& names)
{
    for (const QString& n : names) {
        const auto found = list->findItems(n, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(n));
        found.first()->setSelected(true);
    }
}

QStringList gridRows(QTableView* grid)
{
    QStringList out;
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

} // namespace

class TestCarryDialogs : public QObject {
    Q_OBJECT

private slots:
    void init() { Prompt::reset(); }
    void previewAndCarry();
    void carryNothingChosen();
    void throughTheWindow();
    void schedule();
    void compare();
    void windowScheduleAndPrint();
    void readableAtDefaultSize();
};

// Working in 2.0: the preview shows every position of the chosen cycles and the cycle's own
// rows, follows the options, and OK carries them with a summary.
void TestCarryDialogs::previewAndCarry()
{
    CarryFixture f;
    Globals& g = f.repo.globals();
    g.CurrentVersionKey = f.b.version2;
    g.CurrentAppKey = f.b.app;
    g.CurrentEnvironmentKey = f.b.environment;
    g.CurrentUserKey = f.b.user;
    g.CurrentAppVersionText = "Order Entry - 2.0";
    frmCarryForward d(g);
    QVERIFY(d.load());
    auto* from = child<QComboBox>(&d, "cbCarryFromVersion");
    QCOMPARE(from->count(), 1); // the other version of the application only
    QCOMPARE(from->currentText(), QString("Order Entry - 1.0"));
    auto* cycles = child<QListWidget>(&d, "lbCarryCycles");
    QCOMPARE(cycles->count(), 3);
    QVERIFY(d.findChild<QLineEdit*>("txtFindCarryCycles"));
    select(cycles, {"Taken", "Main"});
    auto* grid = child<QTableView>(&d, "TDBGridCarryMap");
    const QStringList rows = gridRows(grid);
    QCOMPARE(rows.size(), 8 + 2);
    QVERIFY2(rows.contains("Main|2|Order|Order|matched; binding dropped"),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.contains("Taken||||name taken"));
    child<QCheckBox>(&d, "ckCarryBindings")->setChecked(false);
    QVERIFY(gridRows(grid).contains("Main|2|Order|Order|matched"));
    child<QRadioButton>(&d, "optMissingStop")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&d, "cmdCarryOK"), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const QStringList asked = Prompt::asked();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith("0 of 2 cycles carried."), qPrintable(asked[0]));
    QVERIFY(asked[0].contains("Main: not carried (2 processes missing)."));
    QVERIFY(asked[0].contains("Taken: not carried (name taken)."));
    QCOMPARE(f.cycleIn(f.b.version2, "Main"), 0);
}

void TestCarryDialogs::carryNothingChosen()
{
    CarryFixture f;
    Globals& g = f.repo.globals();
    g.CurrentVersionKey = f.b.version2;
    g.CurrentAppKey = f.b.app;
    g.CurrentEnvironmentKey = f.b.environment;
    frmCarryForward d(g);
    QVERIFY(d.load());
    QTest::mouseClick(child<QPushButton>(&d, "cmdCarryOK"), Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList{"Select the cycles to carry."});
    QVERIFY(d.results().isEmpty());
}

// The Cycle tab's button opens the dialog; what it carried is listed at once.
void TestCarryDialogs::throughTheWindow()
{
    CarryFixture f;
    f.repo.globals().CurrentUserKey = f.b.user;
    MainWindowHarness harness(f.repo);
    frmMainForm* w = harness.open(f.b.version2);
    QVERIFY(w);
    MainWindowForm(w).SSMainTab->setCurrentIndex(2);
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmCarryForward*>(QApplication::activeModalWidget());
        if (!d)
            return;
        select(child<QListWidget>(d, "lbCarryCycles"), {"Main"});
        QTest::mouseClick(child<QPushButton>(d, "cmdCarryOK"), Qt::LeftButton);
        driven = true;
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdCarryForward"), Qt::LeftButton);
    QVERIFY(driven);
    QVERIFY(Prompt::asked().value(0).startsWith("1 of 1 cycles carried."));
    QAbstractItemModel* listed = child<QAbstractItemView>(w, "lbCycleList")->model();
    QCOMPARE(
        listed->match(listed->index(0, 0), Qt::DisplayRole, "Main", 1, Qt::MatchExactly).size(), 1);
    harness.discard();
}

void TestCarryDialogs::schedule()
{
    CarryFixture f;
    Globals& g = f.repo.globals();
    g.CurrentVersionKey = f.b.version2;
    g.CurrentAppKey = f.b.app;
    g.CurrentEnvironmentKey = f.b.environment;
    g.CurrentUserKey = f.b.user;
    const int nightly = f.repo.addCycle(f.b.version, f.b.planning, "Nightly");
    const int nightly2 = f.repo.addCycle(f.b.version2, f.b.planning, "Nightly");
    const int s = f.repo.addSchedule(1, f.b.planning, "Release");
    f.repo.addSchedulePosition(s, nightly, f.b.version, 1);
    f.repo.addSchedulePosition(s, f.small, f.b.version, 2);
    frmCarrySchedule d(g, s);
    QVERIFY(d.load());
    QCOMPARE(child<QComboBox>(&d, "cbCarryToVersion")->currentData().toInt(), f.b.version2);
    auto* name = child<QLineEdit>(&d, "txtCarryScheduleName");
    QCOMPARE(name->text(), QString("Release"));
    QCOMPARE(gridRows(child<QTableView>(&d, "TDBGridCarryMap")),
             (QStringList{"Release||||name taken", "Release|1|Nightly|Nightly|matched",
                          "Release|2|Small|Small|no namesake: cycle kept"}));
    // The source's own name is refused as Save As refuses it; another one is carried.
    QTest::mouseClick(child<QPushButton>(&d, "cmdCarryOK"), Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList{"Release already exists - please choose another name"});
    QCOMPARE(d.result(), int(QDialog::Rejected));
    name->setText("Release 2.0");
    QTest::mouseClick(child<QPushButton>(&d, "cmdCarryOK"), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const int copy = d.outcome().newKey;
    QCOMPARE(
        copy,
        f.repo.value("SELECT iScheduleKey FROM tSchedule WHERE sScheduleName = ?", {"Release 2.0"})
            .toInt());
    QCOMPARE(f.repo
                 .value("SELECT iCycleKey FROM tScheduleCycles WHERE iScheduleKey = ? AND "
                        "iCycleSequenceNum = 1",
                        {copy})
                 .toInt(),
             nightly2);
}

void TestCarryDialogs::compare()
{
    CarryFixture f;
    Globals& g = f.repo.globals();
    g.CurrentVersionKey = f.b.version;
    g.CurrentAppKey = f.b.app;
    g.CurrentEnvironmentKey = f.b.environment;
    g.CurrentAppVersionText = "Order Entry - 1.0";
    int printed = 0;
    frmCompareVersions d(g, [&](int other) { printed = other; });
    QVERIFY(d.load());
    const QString text = child<QTextBrowser>(&d, "txtComparison")->toPlainText();
    QVERIFY2(text.contains("Second: Order Entry - 2.0"), qPrintable(text));
    QVERIFY(text.contains("Refund"));
    QTest::mouseClick(child<QPushButton>(&d, "cmdComparePrint"), Qt::LeftButton);
    QCOMPARE(printed, f.b.version2);
}

// Through the window: Carry to Version on the open schedule lists the copy; Compare Versions'
// Print hands the comparison to the report component, which prints it.
void TestCarryDialogs::windowScheduleAndPrint()
{
    CarryFixture f;
    f.repo.globals().CurrentUserKey = f.b.user;
    const int nightly = f.repo.addCycle(f.b.version, f.b.planning, "Nightly");
    f.repo.addCycle(f.b.version2, f.b.planning, "Nightly");
    const int s = f.repo.addSchedule(1, f.b.planning, "Release");
    f.repo.addSchedulePosition(s, nightly, f.b.version, 1);
    MainWindowHarness harness(f.repo);
    frmMainForm* w = harness.open(f.b.version2);
    QVERIFY(w);
    auto* tabs = MainWindowForm(w).SSMainTab;
    tabs->setCurrentIndex(3);
    // Without a stored schedule open there is nothing to carry.
    QTest::mouseClick(child<QPushButton>(w, "cmdCarrySchedule"), Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList{"Open a stored Schedule to carry it to a version."});
    Prompt::reset();
    QVERIFY(w->scheduleEditor().openSchedule(s));
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmCarrySchedule*>(QApplication::activeModalWidget());
        if (!d)
            return;
        child<QLineEdit>(d, "txtCarryScheduleName")->setText("Release 2.0");
        QTest::mouseClick(child<QPushButton>(d, "cmdCarryOK"), Qt::LeftButton);
        driven = true;
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdCarrySchedule"), Qt::LeftButton);
    QVERIFY(driven);
    QVERIFY2(Prompt::asked().value(0).startsWith("Release carried as Release 2.0: 1 positions"),
             qPrintable(Prompt::asked().join('\n')));
    QAbstractItemModel* listed = child<QAbstractItemView>(w, "lbScheduleList")->model();
    QCOMPARE(listed->match(listed->index(0, 0), Qt::DisplayRole, "Release 2.0", 1, Qt::MatchExactly)
                 .size(),
             1);

    tabs->setCurrentIndex(2);
    Prompt::reset();
    ReportPrinter::reset();
    ReportChoice::Choice preview;
    preview.output = ReportPrinter::Output::Preview;
    ReportChoice::setNextChoice(preview);
    driven = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmCompareVersions*>(QApplication::activeModalWidget());
        if (!d)
            return;
        QTest::mouseClick(child<QPushButton>(d, "cmdComparePrint"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(d, "cmdCompareClose"), Qt::LeftButton);
        driven = true;
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdCompareVersions"), Qt::LeftButton);
    QVERIFY(driven);
    QCOMPARE(ReportPrinter::printed().size(), 1);
    const QString text = ReportPrinter::printed().first().text;
    QVERIFY2(text.contains("Version Comparison") && text.contains("Refund") &&
                 text.contains("Order Entry - 1.0"),
             qPrintable(text));
    harness.discard();
}

// The outcome, what the user reads, is in view without scrolling sideways at the size the
// dialog opens with (one that fits a 1024x768 screen), larger and at its smallest; the cycle
// list stays a narrow column whose Find box is exactly as wide as it is.
void TestCarryDialogs::readableAtDefaultSize()
{
    CarryFixture f;
    Globals& g = f.repo.globals();
    g.CurrentVersionKey = f.b.version2;
    g.CurrentAppKey = f.b.app;
    g.CurrentEnvironmentKey = f.b.environment;
    frmCarryForward d(g);
    QVERIFY(d.load());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY2(d.width() <= 1000 && d.height() <= 700,
             qPrintable(QString("%1x%2").arg(d.width()).arg(d.height())));
    select(child<QListWidget>(&d, "lbCarryCycles"), {"Taken", "Main"});
    auto* grid = child<QTableView>(&d, "TDBGridCarryMap");
    auto* list = child<QListWidget>(&d, "lbCarryCycles");
    QCOMPARE(child<QLineEdit>(&d, "txtFindCarryCycles")->width(), list->width());
    QVERIFY2(list->width() * 2 < grid->width(),
             qPrintable(QString("list %1, grid %2").arg(list->width()).arg(grid->width())));
    const auto outcomeInView = [](QTableView* view) {
        QHeaderView* h = view->horizontalHeader();
        const int last = view->model()->columnCount() - 1;
        const int left = h->sectionViewportPosition(last);
        return view->horizontalScrollBar()->maximum() == 0 && left > 0 &&
               left + h->sectionSize(last) <= view->viewport()->width() &&
               h->sectionSize(last) >= view->fontMetrics().horizontalAdvance("name taken");
    };
    QVERIFY(outcomeInView(grid));
    const int outcomeWidth = grid->horizontalHeader()->sectionSize(4);
    d.resize(d.width() + 300, d.height());
    QTRY_VERIFY(grid->horizontalHeader()->sectionSize(4) > outcomeWidth);
    QVERIFY(outcomeInView(grid));
    d.resize(d.minimumSize());
    QTRY_VERIFY(grid->horizontalHeader()->sectionSize(4) < outcomeWidth);
    QVERIFY(outcomeInView(grid));
    // An elided text is read whole in its tooltip.
    const QModelIndex source = grid->model()->index(1, 2);
    QVERIFY(!source.data().toString().isEmpty());
    QCOMPARE(source.data(Qt::ToolTipRole), source.data());

    const int s = f.repo.addSchedule(1, f.b.planning, "Release");
    f.repo.addSchedulePosition(s, f.small, f.b.version, 1);
    frmCarrySchedule sd(g, s);
    QVERIFY(sd.load());
    sd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sd));
    QVERIFY(sd.width() <= 1000 && sd.height() <= 700);
    QVERIFY(outcomeInView(child<QTableView>(&sd, "TDBGridCarryMap")));
}

TARSEL_TEST_MAIN(TestCarryDialogs)
#include "tst_carrydialogs.moc"
