#include "CyclePageFixture.h"
#include "ScheduleFixture.h"
#include "WindowFixture.h"
#include "context/frmAppVer.h"
#include "dialogs/frmPrintChoice.h"
#include "dialogs/frmRecordInfo.h"
#include "mainwindow/frmMainForm.h"
#include "sequence/SequenceList.h"
#include "trace/frmTrace.h"

#include <QAccessible>
#include <QMap>
#include <QShortcut>
#include <QSignalSpy>
#include <QTimer>

// The pages as a screen reader reads them (Qt's accessibility interface, the one AT-SPI is
// served from) and as the keyboard reaches them.
class tst_accessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void everyControlOfEveryPageIsNamed();
    void dialogsAreNamed();
    void listsReadTheirHeadings();
    void eachPageHasOneOfEachMnemonic();
    void pagesTabInReadingOrder();
    void sequenceTabsTabThroughEveryControl_data();
    void sequenceTabsTabThroughEveryControl();
    void sequencePositionsReadTheirNumberAndFindings();
    void findingsChangeIsAnnounced();
    void sequenceKeys_data();
    void sequenceKeys();
    void sequenceKeysLeaveTextBoxesAlone();
    void insertLeavesTheFocusAtTheInsertedPosition();
    void scheduleSequenceKeys();
    void focusComesBackAfterADialog();
    void pageKeys();
};

namespace {

bool interactiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface* a)
{
    QObject* o = a->object();
    QString name = o ? o->objectName() : QString();
    if (name.isEmpty() && o)
        name = o->metaObject()->className();
    return QStringLiteral("%1 (role %2)")
        .arg(name.isEmpty() ? QStringLiteral("?") : name)
        .arg(int(a->role()));
}

// Every shown interactive control under `a` without an accessible name. The entries of lists
// and grids are read by the tests of their texts, not walked here.
void unnamedUnder(QAccessibleInterface* a, QStringList& out)
{
    if (!a || a->state().invisible)
        return;
    const QAccessible::Role role = a->role();
    if (interactiveRole(role) && a->text(QAccessible::Name).trimmed().isEmpty())
        out << describe(a);
    if (role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree)
        return;
    for (int i = 0; i < a->childCount(); ++i)
        unnamedUnder(a->child(i), out);
}

QStringList unnamed(QWidget* root)
{
    QStringList out;
    unnamedUnder(QAccessible::queryAccessibleInterface(root), out);
    return out;
}

// The controls Tab reaches from the first one of the window, in order, by object name.
QStringList tabOrder(QWidget* window)
{
    QStringList out;
    QWidget* w = window;
    for (int guard = 0; guard < 2000; ++guard) {
        w = w->nextInFocusChain();
        if (w == window)
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
            !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            out << w->objectName();
    }
    return out;
}

// Each page of the window in front in turn: the main tabs and, inside them, each editor's pages.
template <typename F> void forEachPage(frmMainForm* w, F&& visit)
{
    QTabWidget* main = MainWindowForm(w).SSMainTab;
    for (int i = 0; i < main->count(); ++i) {
        main->setCurrentIndex(i);
        QApplication::processEvents();
        QTabWidget* inner = nullptr;
        for (QTabWidget* t : main->widget(i)->findChildren<QTabWidget*>()) {
            inner = t;
            break;
        }
        if (!inner) {
            visit(main->tabText(i));
            continue;
        }
        for (int j = 0; j < inner->count(); ++j) {
            const bool enabled = inner->isTabEnabled(j);
            inner->setTabEnabled(j, true);
            inner->setCurrentIndex(j);
            QApplication::processEvents();
            visit(main->tabText(i) + QLatin1Char('/') + inner->tabText(j));
            inner->setTabEnabled(j, enabled);
        }
        inner->setCurrentIndex(0);
    }
}

QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] != QLatin1Char('&'))
                return text[i + 1].toLower();
            ++i;
        }
    }
    return {};
}

// The shown buttons of `root` whose mnemonic another one has, or that have none.
QStringList mnemonicFaults(QWidget* root, const QString& where, const QStringList& noLetterLeft)
{
    QStringList out;
    QMap<QChar, QString> taken;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(root) || b->text().isEmpty())
            continue;
        const QChar letter = mnemonicOf(b->text());
        if (letter.isNull()) {
            if (qobject_cast<QPushButton*>(b) && !noLetterLeft.contains(b->objectName()))
                out << where + QStringLiteral(": no mnemonic on ") + b->objectName();
            continue;
        }
        if (taken.contains(letter))
            out << where + QStringLiteral(": %1 on %2 and %3")
                               .arg(letter)
                               .arg(taken[letter], b->objectName());
        taken[letter] = b->objectName();
    }
    return out;
}

QStringList accessibleRows(QAbstractItemView* view)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QStringList out;
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    if (!table)
        return {QStringLiteral("no table interface")};
    for (int r = 0; r < table->rowCount(); ++r) {
        QAccessibleInterface* cell = table->cellAt(r, 0);
        out << (cell ? cell->text(QAccessible::Name) : QStringLiteral("no cell"));
    }
    return out;
}

// B needs A, C starts from A, which is no state process.
struct Abc {
    int a, b, c;
};
Abc seed(CyclePage& p)
{
    Abc k{p.process("A"), p.process("B"), p.process("C")};
    p.repo.db().exec("UPDATE tProcess SET iProcessDependencyKey = ? WHERE iProcessKey = ?",
                     {k.a, k.b});
    p.repo.db().exec("UPDATE tProcess SET iProcessStartStateKey = ? WHERE iProcessKey = ?",
                     {k.a, k.c});
    return k;
}

} // namespace

void tst_accessibility::everyControlOfEveryPageIsNamed()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    QStringList failures;
    forEachPage(w, [&](const QString& page) {
        const QStringList missing = unnamed(w);
        if (!missing.isEmpty())
            failures << page + QStringLiteral(": ") + missing.join(QStringLiteral(", "));
        // Each page's Tab order, for the log; every shown push button is in it.
        const QStringList order = tabOrder(w);
        qInfo().noquote() << page << "Tab order:" << order.join(QLatin1Char(' '));
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->isVisibleTo(w) && !order.contains(b->objectName()) && b->isEnabled())
                failures << page + QStringLiteral(": Tab does not reach ") + b->objectName();
        }
        // A caption stands for the control beside it.
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->isVisibleTo(w) && label->text().endsWith(QLatin1Char(':')) &&
                !label->buddy())
                failures << page + QStringLiteral(": no control for ") + label->objectName();
        }
    });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void tst_accessibility::dialogsAreNamed()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    QStringList failures;
    const auto check = [&](QDialog& d, const QString& what) {
        d.show();
        QApplication::processEvents();
        const QStringList missing = unnamed(&d);
        if (!missing.isEmpty())
            failures << what + QStringLiteral(": ") + missing.join(QStringLiteral(", "));
        qInfo().noquote() << what << "Tab order:" << tabOrder(&d).join(QLatin1Char(' '));
        failures << mnemonicFaults(&d, what, {});
        d.hide();
    };
    {
        frmAppVer d(f.repo.globals(), w->state());
        check(d, QStringLiteral("application version"));
    }
    {
        ReportChoice::Offer offer{"Print Processes", "Process", "Processes", "of this version",
                                  "Login",           0,         true,        {{1, "Login"}}};
        frmPrintChoice d(offer);
        check(d, QStringLiteral("print choice"));
    }
    {
        frmRecordInfo d(InfoStore::Kind::Process, f.repo.globals(), w->state());
        check(d, QStringLiteral("record information"));
    }
    {
        frmTrace d(
            f.repo.globals(), [](TraceModel::Level, int) { return frmTrace::Opened::Yes; },
            [](int) {});
        QVERIFY(d.load());
        check(d, QStringLiteral("trace"));
        auto* tabs = child<QTabWidget>(&d, "tabTrace");
        tabs->setCurrentIndex(1);
        check(d, QStringLiteral("trace gaps"));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void tst_accessibility::listsReadTheirHeadings()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    const QMap<QString, QString> expected{
        {"lbProcessList", "Processes of this version"},
        {"lbCycleList", "Cycles of this version"},
        {"lbScheduleList", "Schedules of this environment"},
        {"lbSelectedProcesses", "Cycle sequence"},
        {"lbSelectedCycles", "Schedule sequence"},
        {"lbAvailableProcesses", "Available Processes"},
        {"lbAvailableCycles", "Available Cycles"},
        {"lbCycleFindings", "Findings of the cycle sequence"},
        {"TDBGridRequirements", "Requirements of this version"},
        {"lbProcessKeywords", "Selected Keywords"},
        {"txtFindSelectedProcesses", "Find in Cycle sequence"},
        {"txtFindProcessList", "Find in Processes of this version"},
        {"txtFindRequirements", "Find in Requirements of this version"},
        {"txtFindCycleDependency", "Find in Dependency"},
        {"txtFindProcessOwner", "Find in Assigned to"},
    };
    w->scheduleEditor(); // the editor tabs are built when first wanted
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        auto* widget = w->findChild<QWidget*>(it.key());
        QVERIFY2(widget, qPrintable(it.key()));
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                 it.value());
    }
    // A caption label is the control's label, both ways.
    const CycleEditorForm c(&w->cycleEditor());
    QAccessibleInterface* name = QAccessible::queryAccessibleInterface(c.txtCycleName);
    const auto labels = name->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Name:"));
    // A choice box reads its choice as its name on Linux; its caption comes by the relation.
    const auto status =
        QAccessible::queryAccessibleInterface(c.cbCycleStatus)->relations(QAccessible::Label);
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first->text(QAccessible::Name), QString("Status:"));
}

void tst_accessibility::eachPageHasOneOfEachMnemonic()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    // Their letters all stand on other buttons of the page: Save As, Delete.
    const QStringList noLetterLeft{"cmdAddCycleKeyword", "cmdAddScheduleKeyword"};
    QStringList failures;
    forEachPage(w, [&](const QString& page) { failures << mnemonicFaults(w, page, noLetterLeft); });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void tst_accessibility::pagesTabInReadingOrder()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    // The Find box before its grid; on the sequence pages the buttons between the lists, top
    // to bottom, then the sequence and what is beside it.
    const QVector<std::pair<int, QStringList>> pages{
        {0,
         {"txtFindRequirements", "TDBGridRequirements", "cmdSaveRequirements",
          "cmdImportRequirements", "cmdExportRequirements", "cmdPrintRequirement",
          "cmdTraceRequirements", "cmdExit_1"}},
        {2,
         {"cmdInsertCycleProcessBefore", "cmdInsertCycleProcessAfter", "cmdRemoveCycleProcess",
          "cmdMoveCycleProcessUp", "cmdMoveCycleProcessDown", "cmdUndoCycleProcess",
          "lbSelectedProcesses", "cmdCheckCycle"}},
        {3,
         {"cmdInsertCycleBefore", "cmdInsertCycleAfter", "cmdRemoveCycle", "cmdMoveScheduleCycleUp",
          "cmdMoveScheduleCycleDown", "cmdUndoScheduleCycle", "lbSelectedCycles",
          "cmdCheckSchedule"}},
    };
    for (const auto& [tab, expected] : pages) {
        MainWindowForm(w).SSMainTab->setCurrentIndex(tab);
        if (auto* inner = MainWindowForm(w).SSMainTab->widget(tab)->findChild<QTabWidget*>())
            inner->setCurrentIndex(1);
        QApplication::processEvents();
        // Every control counts here, the disabled ones too: they come on as the user works.
        QStringList order;
        QWidget* x = w;
        for (int guard = 0; guard < 2000; ++guard) {
            x = x->nextInFocusChain();
            if (x == w)
                break;
            if (expected.contains(x->objectName()) && x->isVisibleTo(w))
                order << x->objectName();
        }
        QCOMPARE(order, expected);
    }
}

void tst_accessibility::sequenceTabsTabThroughEveryControl_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("cycle") << 2
                           << QStringList{"cbCycleApp",
                                          "txtFindAvailableProcesses",
                                          "lbAvailableProcesses",
                                          "cmdInsertCycleProcessBefore",
                                          "cmdInsertCycleProcessAfter",
                                          "cmdRemoveCycleProcess",
                                          "cmdMoveCycleProcessUp",
                                          "cmdMoveCycleProcessDown",
                                          "cmdUndoCycleProcess",
                                          "txtFindSelectedProcesses",
                                          "lbSelectedProcesses",
                                          "lbCycleFindings",
                                          "cmdCheckCycle",
                                          "cbCycleProcessFileLayout",
                                          "cbCycleProcessFileInstance",
                                          "cmdSaveCycleProcess",
                                          "cmdExit_4"};
    QTest::newRow("schedule") << 3
                              << QStringList{"cbScheduleApp",          "txtFindAvailableCycles",
                                             "lbAvailableCycles",      "cmdInsertCycleBefore",
                                             "cmdInsertCycleAfter",    "cmdRemoveCycle",
                                             "cmdMoveScheduleCycleUp", "cmdMoveScheduleCycleDown",
                                             "cmdUndoScheduleCycle",   "txtFindSelectedCycles",
                                             "lbSelectedCycles",       "lbScheduleFindings",
                                             "cmdCheckSchedule",       "cmdExit_7"};
}

// The sequence tab as a whole, in one run from the source version to the tab's Exit button:
// the sequence's own controls, what a position holds beyond its entry, then the tab's own. The
// disabled controls count too: they come on as the user works.
void tst_accessibility::sequenceTabsTabThroughEveryControl()
{
    QFETCH(int, tab);
    QFETCH(QStringList, expected);
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    MainWindowForm(w).SSMainTab->setCurrentIndex(tab);
    QWidget* page = MainWindowForm(w).SSMainTab->widget(tab);
    auto* inner = page->findChild<QTabWidget*>();
    QVERIFY(inner);
    inner->setCurrentIndex(1);
    QApplication::processEvents();
    QStringList order;
    bool inRun = false;
    QWidget* x = w;
    for (int guard = 0; guard < 3000; ++guard) {
        x = x->nextInFocusChain();
        if (x == w)
            break;
        if (!(x->focusPolicy() & Qt::TabFocus) || !x->isVisibleTo(w) ||
            x->objectName().startsWith(QLatin1String("qt_")))
            continue;
        inRun = inRun || x->objectName() == expected.first();
        if (inRun)
            order << x->objectName();
        if (x->objectName() == expected.last())
            break;
    }
    QCOMPARE(order, expected);
}

void tst_accessibility::sequencePositionsReadTheirNumberAndFindings()
{
    CyclePage p;
    const Abc k = seed(p);
    p.cycle("Main", {k.b, k.c, k.a});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    const QString b = "1. B, warning: depends on A, which comes later in the cycle";
    const QString c = "2. C, warning: starts from A, which is no longer a state process";
    QCOMPARE(accessibleRows(ui.lbSelectedProcesses), QStringList({b, c, "3. A"}));
    QCOMPARE(accessibleRows(ui.lbCycleFindings), QStringList({b, c}));
    // The texts the handlers read stay the names.
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"B", "C", "A"}));
    // A position with more than one finding reads them all.
    QCOMPARE(SequenceModel::spokenText(7, "B",
                                       "B depends on A, which is not in the cycle\n"
                                       "The process at this position no longer exists"),
             QString("7. B, warning: depends on A, which is not in the cycle, warning: the "
                     "process at this position no longer exists"));
}

void tst_accessibility::findingsChangeIsAnnounced()
{
    CyclePage p;
    const Abc k = seed(p);
    p.cycle("Main", {k.b, k.a});
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Main");
    QCOMPARE(
        QAccessible::queryAccessibleInterface(ui.lbCycleFindings)->text(QAccessible::Description),
        QString("1 finding"));
    // Offscreen no screen reader listens for the event itself (Qt sends events only while one
    // does); what it is told of, the list's description, changes with the findings.
    ListFill::select(ui.lbSelectedProcesses, 0);
    ui.cmdMoveCycleProcessDown->click();
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"A", "B"}));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(ui.lbCycleFindings)->text(QAccessible::Description),
        QString("No findings"));
    ListFill::select(ui.lbSelectedProcesses, 1);
    ui.cmdMoveCycleProcessUp->click();
    QCOMPARE(
        QAccessible::queryAccessibleInterface(ui.lbCycleFindings)->text(QAccessible::Description),
        QString("1 finding"));
    ui.cmdUndoCycleProcess->click();
    QCOMPARE(accessibleRows(ui.lbSelectedProcesses), QStringList({"1. A", "2. B"}));
}

void tst_accessibility::sequenceKeys_data()
{
    QTest::addColumn<QString>("focus"); // the list that has the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QVector<int>>("selected"); // rows of the sequence
    QTest::addColumn<QStringList>("after");

    const QStringList start{"P1", "P2", "P3", "P4"};
    const auto alt = int(Qt::AltModifier);
    QTest::newRow("Alt+Down") << "sequence" << int(Qt::Key_Down) << alt << QVector<int>{1}
                              << QStringList({"P1", "P3", "P2", "P4"});
    QTest::newRow("Alt+Up, two") << "sequence" << int(Qt::Key_Up) << alt << QVector<int>{1, 3}
                                 << QStringList({"P2", "P1", "P4", "P3"});
    QTest::newRow("Alt+Home") << "sequence" << int(Qt::Key_Home) << alt << QVector<int>{2, 3}
                              << QStringList({"P3", "P4", "P1", "P2"});
    QTest::newRow("Alt+End") << "sequence" << int(Qt::Key_End) << alt << QVector<int>{0}
                             << QStringList({"P2", "P3", "P4", "P1"});
    QTest::newRow("Alt+Up at the top")
        << "sequence" << int(Qt::Key_Up) << alt << QVector<int>{0} << start;
    QTest::newRow("Delete") << "sequence" << int(Qt::Key_Delete) << 0 << QVector<int>{1}
                            << QStringList({"P1", "P3", "P4"});
    QTest::newRow("Insert on the sequence")
        << "sequence" << int(Qt::Key_Insert) << 0 << QVector<int>{1}
        << QStringList({"P1", "P2", "New", "P3", "P4"});
    QTest::newRow("Insert on the available list")
        << "available" << int(Qt::Key_Insert) << 0 << QVector<int>{3}
        << QStringList({"P1", "P2", "P3", "P4", "New"});
    QTest::newRow("Delete on the available list")
        << "available" << int(Qt::Key_Delete) << 0 << QVector<int>{1} << start;
    QTest::newRow("Ctrl+Z after a move")
        << "sequence" << int(Qt::Key_Z) << int(Qt::ControlModifier) << QVector<int>{1} << start;
}

void tst_accessibility::sequenceKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QVector<int>, selected);
    QFETCH(QStringList, after);

    CyclePage p;
    const int cycle =
        p.cycle("Main", {p.process("P1"), p.process("P2"), p.process("P3"), p.process("P4")});
    p.process("New");
    QVERIFY(p.start());
    p.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.w));
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    QApplication::processEvents();
    const int newRow = ListIndexByText(ui.lbAvailableProcesses, "New");
    QVERIFY(newRow >= 0);
    ListFill::select(ui.lbAvailableProcesses, newRow);
    if (key == Qt::Key_Z) // something to undo
        ui.cmdMoveCycleProcessDown->click();
    QItemSelectionModel* sm = ui.lbSelectedProcesses->selectionModel();
    sm->clear();
    for (const int row : selected)
        sm->select(ui.lbSelectedProcesses->model()->index(row, 0), QItemSelectionModel::Select);
    QAbstractItemView* target =
        focus == "sequence" ? ui.lbSelectedProcesses : ui.lbAvailableProcesses;
    target->setFocus();
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QApplication::processEvents();
    QCOMPARE(entries(ui.lbSelectedProcesses), after);
    p.checkInStep(cycle);
}

void tst_accessibility::sequenceKeysLeaveTextBoxesAlone()
{
    CyclePage p;
    p.cycle("Main", {p.process("P1"), p.process("P2")});
    QVERIFY(p.start());
    p.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.w));
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    ListFill::select(ui.lbSelectedProcesses, 0);
    auto* find = child<QLineEdit>(ui.root, "txtFindSelectedProcesses");
    find->setFocus();
    QTest::keyClicks(find, "P");
    for (const auto& [key, modifiers] :
         QVector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_Delete, {}},
                                                            {Qt::Key_Insert, {}},
                                                            {Qt::Key_Down, Qt::AltModifier},
                                                            {Qt::Key_End, Qt::AltModifier}})
        QTest::keyClick(find, key, modifiers);
    QApplication::processEvents();
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"P1", "P2"}));
}

void tst_accessibility::insertLeavesTheFocusAtTheInsertedPosition()
{
    CyclePage p;
    p.cycle("Main", {p.process("P1"), p.process("P2")});
    p.process("New");
    QVERIFY(p.start());
    p.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.w));
    auto& ui = p.ui();
    p.open("Main");
    ui.SSCycleTab->setCurrentIndex(1);
    ListFill::select(ui.lbAvailableProcesses, ListIndexByText(ui.lbAvailableProcesses, "New"));
    ListFill::select(ui.lbSelectedProcesses, 0);
    ui.cmdInsertCycleProcessAfter->setFocus();
    QTest::keyClick(ui.cmdInsertCycleProcessAfter, Qt::Key_Space);
    QApplication::processEvents();
    QCOMPARE(entries(ui.lbSelectedProcesses), QStringList({"P1", "New", "P2"}));
    QCOMPARE(QApplication::focusWidget(), ui.lbSelectedProcesses);
    QCOMPARE(ui.lbSelectedProcesses->currentIndex().row(), 1);
}

void tst_accessibility::scheduleSequenceKeys()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w));
    f.open("Nightly");
    f.ui().SSScheduleTab->setCurrentIndex(1);
    QApplication::processEvents();
    QAbstractItemView* list = f.ui().lbSelectedCycles;
    const auto key = [&](QAbstractItemView* on, Qt::Key k, Qt::KeyboardModifiers m = {}) {
        on->setFocus();
        QTest::keyClick(on, k, m);
        QApplication::processEvents();
        return entries(list);
    };
    ListFill::select(list, 1);
    QCOMPARE(key(list, Qt::Key_Up, Qt::AltModifier), QStringList({"B", "A", "C"}));
    QCOMPARE(key(list, Qt::Key_End, Qt::AltModifier), QStringList({"A", "C", "B"}));
    QCOMPARE(accessibleRows(list), QStringList({"1. A", "2. C", "3. B"}));
    QCOMPARE(key(list, Qt::Key_Delete), QStringList({"A", "C"}));
    ListFill::select(list, 0);
    ListFill::select(f.ui().lbAvailableCycles, ListIndexByText(f.ui().lbAvailableCycles, "X"));
    QCOMPARE(key(f.ui().lbAvailableCycles, Qt::Key_Insert), QStringList({"A", "X", "C"}));
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentIndex().row(), 1);
    QCOMPARE(key(list, Qt::Key_Z, Qt::ControlModifier), QStringList({"A", "C"}));
}

void tst_accessibility::focusComesBackAfterADialog()
{
    CyclePage p;
    p.cycle("Main", {p.process("P1")});
    QVERIFY(p.start());
    p.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.w));
    auto& ui = p.ui();
    p.open("Main");
    QApplication::processEvents();
    bool shown = false;
    // The real dialog, modal, closed with Escape as a user would.
    QTimer::singleShot(200, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        shown = dialog != nullptr;
        if (dialog)
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ui.cmdCycleInfo->setFocus();
    QTest::keyClick(ui.cmdCycleInfo, Qt::Key_Space);
    QApplication::processEvents();
    QVERIFY(shown);
    // Offscreen nothing activates the window again, as a desktop does: what it gives the focus
    // back to then is the window's own focus widget.
    QCOMPARE(p.w->focusWidget(), ui.cmdCycleInfo);
}

void tst_accessibility::pageKeys()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTabWidget* tabs = MainWindowForm(w).SSMainTab;
    for (const int page : {3, 0, 2, 1}) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key(Qt::Key_1 + page), Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), page);
        // The focus never stays on a control the page change hid.
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
    }
}

TARSEL_TEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
