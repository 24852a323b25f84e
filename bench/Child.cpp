#include "Child.h"

#include "Context.h"
#include "Generator.h"
#include "Operations.h"
#include "Spawn.h"
#include "SqlTrace.h"
#include "Workloads.h"
#include "carry/CarryDialogs.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "context/frmAppVer.h"
#include "cycles/CycleStore.h"
#include "data/Globals.h"
#include "data/Values.h"
#include "dialogs/ReportChoice.h"
#include "dialogs/ReportPrinter.h"
#include "mainwindow/frmMainForm.h"
#include "requirements/RequirementsPage.h"
#include "sequence/ChainCheck.h"
#include "startup/Initialize.h"
#include "trace/frmTrace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Child {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// The window's widgets by object name, as a user's script finds them.
template <typename T> T* widget(QObject* root, const char* name)
{
    T* w = root->findChild<T*>(QLatin1String(name));
    if (!w)
        fail(QStringLiteral("No widget named ") + QLatin1String(name));
    return w;
}

// The time a measured step takes, and the repository round trips it made.
class Clock {
public:
    explicit Clock(Db& db)
        : m_db(db)
        , m_statements(db.statementCount())
        , m_start(Spawn::now())
    {
        SqlTrace::setRecording(true);
    }
    Result stop()
    {
        Result r;
        r.seconds = Spawn::now() - m_start;
        r.statements = m_db.statementCount() - m_statements;
        SqlTrace::setRecording(false);
        return r;
    }

private:
    Db& m_db;
    qint64 m_statements;
    double m_start;
};

// The row of a list whose entry carries `value` in `role` (the key in Qt::UserRole, the text in
// Qt::DisplayRole), or -1.
int rowOf(const QAbstractItemView* list, const QVariant& value, int role = Qt::UserRole)
{
    const QAbstractItemModel* m = list->model();
    const bool byKey = role == Qt::UserRole;
    for (int row = 0, n = m->rowCount(); row < n; ++row) {
        const QVariant v = m->index(row, 0).data(role);
        if (byKey ? v.toInt() == value.toInt() : v.toString() == value.toString())
            return row;
    }
    return -1;
}

// The tab page holding the editor brought to the front, as the user's click on its tab does.
void showTab(frmMainForm& form, const char* page)
{
    widget<QTabWidget>(&form, "SSMainTab")->setCurrentWidget(widget<QWidget>(&form, page));
    QApplication::processEvents();
}

// The record carrying `key` opened from its list, as a click on the entry opens it.
void openFromList(QAbstractItemView* list, int key)
{
    const int row = rowOf(list, key);
    if (row < 0)
        fail(QStringLiteral("Key %1 is not in %2").arg(key).arg(list->objectName()));
    list->setCurrentIndex(list->model()->index(row, 0));
    QApplication::processEvents();
}

// A new name typed over the one shown, which is what enables Save As.
void typeName(QLineEdit* box, const QString& name)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, name);
    if (box->text() != name)
        fail(QStringLiteral("%1 holds \"%2\", not the name typed")
                 .arg(box->objectName(), box->text()));
}

void answerVersionDialog(int versionKey)
{
    frmMainForm::setVersionDialogDriver([versionKey](frmAppVer& dialog) {
        auto* apps = widget<QComboBox>(&dialog, "cbApps");
        apps->setCurrentIndex(ComboIndexByItemData(apps, versionKey));
        widget<QPushButton>(&dialog, "cmdAppVerOK")->click();
    });
}

// Whatever the program told the user is, here, a failure of the workload.
void requireNothingSaid(const QString& when)
{
    if (!Prompt::asked().isEmpty())
        fail(when + QStringLiteral(": the program said: ") +
             Prompt::asked().join(QStringLiteral(" | ")));
}

// The main window loaded on the large version, as start-up leaves it.
struct Window {
    Globals globals;
    std::unique_ptr<frmMainForm> form;
};

std::unique_ptr<Window> openWindow(const Context& c)
{
    auto w = std::make_unique<Window>();
    if (!Initialize::OpenDatabases(w->globals))
        fail(QStringLiteral("Start-up failed: ") + Prompt::asked().join(QStringLiteral(" | ")));
    answerVersionDialog(c.version);
    w->form = std::make_unique<frmMainForm>(w->globals);
    if (!w->form->Load())
        fail(QStringLiteral("The version dialog was cancelled"));
    QApplication::processEvents();
    requireNothingSaid(QStringLiteral("Loading the main window"));
    return w;
}

// W1: from the process's start (the parent's clock) to the main window shown and painted.
Result startToWindow(const Context& c)
{
    answerVersionDialog(c.version);
    Result r;
    SqlTrace::setRecording(true);
    Initialize::Options o;
    o.onShown = [&r](frmMainForm& w) {
        QApplication::processEvents(); // the first paint
        r.ready = Spawn::now();
        r.statements = w.globals().repo().statementCount();
        SqlTrace::setRecording(false);
        QTimer::singleShot(0, &w, [&w] { w.cmdExit_Click(); });
    };
    const int status = Initialize::run(o);
    if (status != 0 || r.ready == 0)
        fail(QStringLiteral("The program did not start (status %1): %2")
                 .arg(status)
                 .arg(Prompt::asked().join(QStringLiteral(" | "))));
    requireNothingSaid(QStringLiteral("Start-up"));
    return r;
}

// W2: the Import button with the file chosen, through the reload of the grid that follows.
Result importFile(const Context& c)
{
    auto w = openWindow(c);
    RequirementsPage& page = w->form->requirementsPage();
    const int before = page.store().Count();
    Prompt::reset();
    Prompt::setNextFileName(c.requirementsFile);
    Clock clock(w->globals.repo());
    page.ImportRequirements();
    QApplication::processEvents();
    Result r = clock.stop();
    for (const QString& said : Prompt::asked()) {
        if (said.startsWith(QLatin1String("Error")) || said.startsWith(QLatin1String("The import")))
            fail(QStringLiteral("Import: ") + said);
    }
    if (page.store().Count() != before + c.fileLines)
        fail(QStringLiteral("The grid shows %1 requirements after the import, not %2")
                 .arg(page.store().Count())
                 .arg(before + c.fileLines));
    return r;
}

// W3: the Export button with the file chosen.
Result exportFile(const Context& c)
{
    auto w = openWindow(c);
    Prompt::reset();
    Prompt::setNextFileName(c.vars.value(QStringLiteral("exportFile")).toString());
    Clock clock(w->globals.repo());
    w->form->requirementsPage().ExportRequirements();
    Result r = clock.stop();
    if (!Prompt::asked().join(QLatin1Char(' ')).contains(QLatin1String("have been exported")))
        fail(QStringLiteral("Export: ") + Prompt::asked().join(QStringLiteral(" | ")));
    return r;
}

// W10: the Print button of the Requirements tab, the whole version chosen, as a PDF file.
Result printRequirements(const Context& c)
{
    auto w = openWindow(c);
    const QString path = c.scratch + QStringLiteral("/requirements.pdf");
    QFile::remove(path);
    Prompt::reset();
    Prompt::setNextFileName(path);
    ReportChoice::Choice choice;
    choice.scope = ReportChoice::Scope::All;
    choice.output = ReportPrinter::Output::Pdf;
    ReportChoice::setNextChoice(choice);
    Clock clock(w->globals.repo());
    widget<QPushButton>(w->form.get(), "cmdPrintRequirement")->click();
    Result r = clock.stop();
    // The file choice is all that is asked.
    if (Prompt::asked() != QStringList{QStringLiteral("Save Report as PDF")})
        fail(QStringLiteral("Print: the program said: ") +
             Prompt::asked().join(QStringLiteral(" | ")));
    if (ReportPrinter::printed().size() != 1 || QFileInfo(path).size() == 0)
        fail(QStringLiteral("Print: no PDF was written"));
    return r;
}

// W7: a click on the cycle in the list of the Cycle tab, through the paint that shows it.
Result openCycle(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabCycle");
    auto* list = widget<QAbstractItemView>(&form, "lbCycleList");
    const int row = rowOf(list, c.bigCycle);
    if (row < 0)
        fail(QStringLiteral("The big cycle is not in the cycle list"));
    Prompt::reset();
    Clock clock(w->globals.repo());
    list->setCurrentIndex(list->model()->index(row, 0));
    QApplication::processEvents();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Opening the cycle"));
    const int shown = widget<QAbstractItemView>(&form, "lbSelectedProcesses")->model()->rowCount();
    if (shown != c.bigCyclePositions)
        fail(QStringLiteral("The cycle shows %1 positions, not %2")
                 .arg(shown)
                 .arg(c.bigCyclePositions));
    return r;
}

// W24: the Process, Cycle and Schedule tabs shown one after the other after the start, each
// through its first paint: the lists the start left to them are read and shown then.
Result showEditorTabs(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    Prompt::reset();
    Clock clock(w->globals.repo());
    for (const char* tab : {"tabProcess", "tabCycle", "tabSchedule"}) {
        showTab(form, tab);
        QApplication::processEvents();
    }
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Showing the tabs"));
    if (rowOf(widget<QAbstractItemView>(&form, "lbProcessList"), c.bigProcess) < 0 ||
        rowOf(widget<QAbstractItemView>(&form, "lbAvailableCycles"), c.bigCycle) < 0)
        fail(QStringLiteral("The tabs do not list the big process and cycle"));
    return r;
}

// W4: Save As of the big process as it stands open under a new name, from the click until the
// process lists show the copy.
Result saveProcessAs(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabProcess");
    auto* list = widget<QAbstractItemView>(&form, "lbProcessList");
    openFromList(list, c.bigProcess);
    typeName(widget<QLineEdit>(&form, "txtProcessName"), Operations::kProcessCopy);
    auto* saveAs = widget<QPushButton>(&form, "cmdSaveProcessAs");
    Prompt::reset();
    Clock clock(w->globals.repo());
    saveAs->click();
    QApplication::processEvents();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Save As of the process"));
    if (rowOf(list, Operations::kProcessCopy, Qt::DisplayRole) < 0)
        fail(QStringLiteral("The process list does not show the copy"));
    return r;
}

// W5: Delete of the copy opened from the list, the question answered Yes, until the lists no
// longer show it.
Result deleteProcess(const Context& c)
{
    const int copy = c.vars.value(QStringLiteral("copy")).toInt();
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabProcess");
    auto* list = widget<QAbstractItemView>(&form, "lbProcessList");
    openFromList(list, copy);
    auto* del = widget<QPushButton>(&form, "cmdDeleteProcessHeader");
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    Clock clock(w->globals.repo());
    del->click();
    QApplication::processEvents();
    Result r = clock.stop();
    // The question is all that is asked.
    if (Prompt::asked().size() != 1 ||
        !Prompt::asked().first().startsWith(QLatin1String("Are you sure you want to delete")))
        fail(QStringLiteral("Delete: the program said: ") +
             Prompt::asked().join(QStringLiteral(" | ")));
    if (rowOf(list, copy) >= 0)
        fail(QStringLiteral("The process list still shows the deleted copy"));
    return r;
}

// W14: the version's first 10,000 processes selected in the list (as a click on the first and a
// Shift-click on the 10,000th select them), then Set Fields with the status and the owner chosen
// and Apply, until the lists, refilled, have painted.
Result setFields(const Context& c)
{
    const int selected = c.vars.value(QStringLiteral("selected")).toInt();
    const int status = c.vars.value(QStringLiteral("status")).toInt();
    const int owner = c.vars.value(QStringLiteral("owner")).toInt();
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabProcess");
    auto* list = widget<QAbstractItemView>(&form, "lbProcessList");
    const QAbstractItemModel* rows = list->model();
    if (rows->rowCount() < selected)
        fail(QStringLiteral("The process list shows %1 processes").arg(rows->rowCount()));
    list->selectionModel()->select(QItemSelection(rows->index(0, 0), rows->index(selected - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    auto* button = widget<QPushButton>(&form, "cmdSetProcessFields");
    if (!button->isEnabled())
        fail(QStringLiteral("Set Fields is not enabled with the processes selected"));
    QString answered;
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->objectName() != QLatin1String("frmSetFields")) {
            answered = QStringLiteral("no dialog");
            return;
        }
        answered = widget<QLabel>(d, "lblSetCount")->text();
        for (const auto& [name, key] :
             {std::pair{"cbSetStatus", status}, std::pair{"cbSetOwner", owner}}) {
            auto* combo = widget<QComboBox>(d, name);
            const int index = ComboIndexByItemData(combo, key);
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        }
        widget<QPushButton>(d, "cmdSetApply")->click();
        if (d->isVisible()) {
            answered = QStringLiteral("still open");
            static_cast<QDialog*>(d)->reject();
        }
    });
    Prompt::reset();
    Clock clock(w->globals.repo());
    button->click();
    QApplication::processEvents();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Set Fields"));
    // "10,000 processes selected", the digits grouped as the user's locale groups them.
    if (!answered.endsWith(QLatin1String(" processes selected")) ||
        QString(answered).remove(QRegularExpression(QStringLiteral("\\D"))) !=
            QString::number(selected))
        fail(QStringLiteral("Set Fields: ") + answered);
    return r;
}

// W9: Save As of the big cycle as it stands open, until the cycle list shows the copy.
Result saveCycleAs(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabCycle");
    auto* list = widget<QAbstractItemView>(&form, "lbCycleList");
    openFromList(list, c.bigCycle);
    typeName(widget<QLineEdit>(&form, "txtCycleName"), Operations::kCycleCopy);
    auto* saveAs = widget<QPushButton>(&form, "cmdSaveCycleAs");
    Prompt::reset();
    Clock clock(w->globals.repo());
    saveAs->click();
    QApplication::processEvents();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Save As of the cycle"));
    if (rowOf(list, Operations::kCycleCopy, Qt::DisplayRole) < 0)
        fail(QStringLiteral("The cycle list does not show the copy"));
    return r;
}

// W13: Carry Forward on the Cycle tab of the second version, the large cycle of the first chosen
// (its preview shown, untimed); from OK until the cycle list shows the carried cycle.
Result carryForward(const Context& c)
{
    Context second = c;
    second.version = c.secondVersion;
    auto w = openWindow(second);
    frmMainForm& form = *w->form;
    showTab(form, "tabCycle");
    auto* list = widget<QAbstractItemView>(&form, "lbCycleList");
    Prompt::reset();
    std::optional<Clock> clock;
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmCarryForward*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* cycles = widget<QListWidget>(dialog, "lbCarryCycles");
        const auto found =
            cycles->findItems(QString::fromUtf8(Generator::kBigCycle), Qt::MatchExactly);
        if (found.size() != 1) {
            dialog->reject();
            return;
        }
        found.first()->setSelected(true); // the preview, untimed
        QApplication::processEvents();
        chosen = true;
        clock.emplace(w->globals.repo());
        widget<QPushButton>(dialog, "cmdCarryOK")->click();
    });
    widget<QPushButton>(&form, "cmdCarryForward")->click();
    QApplication::processEvents();
    if (!chosen || !clock)
        fail(QStringLiteral("The Carry Forward dialog did not offer the large cycle"));
    Result r = clock->stop();
    const QStringList said = Prompt::asked();
    if (said.size() != 1 || !said.first().startsWith(QLatin1String("1 of 1 cycles carried.")))
        fail(QStringLiteral("Carry Forward: ") + said.join(QStringLiteral(" | ")).left(500));
    if (rowOf(list, QString::fromUtf8(Generator::kBigCycle), Qt::DisplayRole) < 0)
        fail(QStringLiteral("The cycle list does not show the carried cycle"));
    return r;
}

// W15: the Trace button of the Requirements tab, until the view shows the version's requirements
// with their summary.
Result openTrace(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabRequirements");
    auto* trace = widget<QPushButton>(&form, "cmdTraceRequirements");
    const int requirements = Values::intOr(w->globals.repo().scalar(
        QStringLiteral("SELECT COUNT(*) FROM tRequirement WHERE iRequirementAppVerKey = ?"),
        {c.version}));
    Prompt::reset();
    std::optional<Result> r;
    std::optional<Clock> clock;
    frmTrace::setTestDriver([&](frmTrace& dialog) {
        QApplication::processEvents(); // painted
        r = clock->stop();
        if (widget<QAbstractItemView>(&dialog, "tvTrace")->model()->rowCount() != requirements)
            fail(QStringLiteral("The trace does not show every requirement"));
        if (widget<QLabel>(&dialog, "lblTraceSummary")->text().isEmpty())
            fail(QStringLiteral("The trace shows no summary"));
    });
    clock.emplace(w->globals.repo());
    trace->click();
    frmTrace::setTestDriver({});
    requireNothingSaid(QStringLiteral("The trace"));
    if (!r)
        fail(QStringLiteral("The trace did not open"));
    return *r;
}

// The big cycle opened from the Cycle tab's list, its Cycle Processes page shown and painted:
// the list of its positions.
QAbstractItemView* showBigCycle(frmMainForm& form, const Context& c)
{
    showTab(form, "tabCycle");
    openFromList(widget<QAbstractItemView>(&form, "lbCycleList"), c.bigCycle);
    auto* pages = widget<QTabWidget>(&form, "SSCycleTab");
    pages->setCurrentWidget(widget<QWidget>(&form, "tabCycleProcesses"));
    QApplication::processEvents();
    auto* list = widget<QAbstractItemView>(&form, "lbSelectedProcesses");
    if (list->model()->rowCount() != c.bigCyclePositions)
        fail(QStringLiteral("The cycle shows %1 positions, not %2")
                 .arg(list->model()->rowCount())
                 .arg(c.bigCyclePositions));
    return list;
}

int keyAt(const QAbstractItemView* list, int row)
{
    return list->model()->index(row, 0).data(Qt::UserRole).toInt();
}

// W18: the first half of the big cycle's positions selected (a click on the first, a
// Shift+click on the last) and removed, the question answered Yes; then the Undo button, from
// its click until the list, painted, shows them all again.
Result undoRemoval(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    QAbstractItemView* list = showBigCycle(form, c);
    const int removed = c.bigCyclePositions / 2;
    QAbstractItemModel* m = list->model();
    list->setCurrentIndex(m->index(0, 0));
    list->selectionModel()->setCurrentIndex(m->index(removed - 1, 0),
                                            QItemSelectionModel::NoUpdate);
    list->selectionModel()->select(QItemSelection(m->index(0, 0), m->index(removed - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    widget<QPushButton>(&form, "cmdRemoveCycleProcess")->click();
    QApplication::processEvents();
    if (Prompt::asked().size() != 1 || m->rowCount() != c.bigCyclePositions - removed)
        fail(QStringLiteral("The removal left %1 positions; the program said: %2")
                 .arg(m->rowCount())
                 .arg(Prompt::asked().join(QStringLiteral(" | "))));
    auto* undo = widget<QPushButton>(&form, "cmdUndoCycleProcess");
    if (!undo->isEnabled())
        fail(QStringLiteral("Undo is not enabled after the removal"));
    Prompt::reset();
    Clock clock(w->globals.repo());
    undo->click();
    QApplication::processEvents();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("The undo"));
    if (m->rowCount() != c.bigCyclePositions ||
        list->selectionModel()->selectedRows().size() != removed)
        fail(QStringLiteral("The undo shows %1 positions, %2 selected")
                 .arg(m->rowCount())
                 .arg(list->selectionModel()->selectedRows().size()));
    return r;
}

// W19: the process W6 inserts chosen among the available ones and the first position selected
// (each opened, untimed); then Insert Before, and Remove of the new position, from the first
// click until the list, painted, shows the cycle as it was.
Result insertAndRemove(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    QAbstractItemView* list = showBigCycle(form, c);
    auto* available = widget<QAbstractItemView>(&form, "lbAvailableProcesses");
    const int process = rowOf(available, c.cycleInsertProcess);
    if (process < 0)
        fail(QStringLiteral("The process to insert is not among the available ones"));
    available->setCurrentIndex(available->model()->index(process, 0));
    list->setCurrentIndex(list->model()->index(0, 0));
    QApplication::processEvents();
    const int first = keyAt(list, 0);
    auto* insert = widget<QPushButton>(&form, "cmdInsertCycleProcessBefore");
    auto* remove = widget<QPushButton>(&form, "cmdRemoveCycleProcess");
    Prompt::reset();
    Clock clock(w->globals.repo());
    insert->click();
    QApplication::processEvents();
    const int inserted = keyAt(list, 0);
    remove->click();
    QApplication::processEvents();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Insert and remove"));
    if (inserted == first || keyAt(list, 0) != first ||
        list->model()->rowCount() != c.bigCyclePositions)
        fail(QStringLiteral("Insert and remove did not leave the cycle as it was"));
    return r;
}

// A drag of the entry at `row` dropped where the drop indicator shows the place before entry
// `insertAt` (the count: after the last), as the window system delivers it; then the move the
// drop asked for runs. The list is scrolled there first, untimed; returns the seconds the drop
// took until the list is painted.
double drag(QAbstractItemView* list, Db& db, int row, int insertAt, Result& total)
{
    QAbstractItemModel* m = list->model();
    const int n = m->rowCount();
    const std::unique_ptr<QMimeData> data(m->mimeData({m->index(row, 0)}));
    const QModelIndex target = m->index(qMin(insertAt, n - 1), 0);
    list->scrollTo(target);
    QApplication::processEvents();
    const QRect rect = list->visualRect(target);
    const QPoint at(rect.center().x(), insertAt < n ? rect.top() + 1 : rect.bottom() - 1);
    if (!list->viewport()->rect().contains(at))
        fail(QStringLiteral("The drop place is out of sight"));
    QWindow* window = list->window()->windowHandle();
    const QPointF inWindow = list->viewport()->mapTo(list->window(), at);
    Clock clock(db);
    QDragEnterEvent enter(inWindow.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(inWindow, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QApplication::processEvents();
    const Result r = clock.stop();
    total.statements = qMax<qint64>(total.statements, 0) + r.statements;
    total.seconds += r.seconds;
    return r.seconds;
}

// W20: the first position of the big cycle dragged below the last, then dragged back above the
// first; each drop until the list, painted, shows the move.
Result dragPosition(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    QAbstractItemView* list = showBigCycle(form, c);
    const int n = list->model()->rowCount();
    const int first = keyAt(list, 0);
    Prompt::reset();
    Result r;
    drag(list, w->globals.repo(), 0, n, r);
    if (keyAt(list, n - 1) != first)
        fail(QStringLiteral("The drag did not take the first position to the end"));
    drag(list, w->globals.repo(), n - 1, 0, r);
    requireNothingSaid(QStringLiteral("The drags"));
    if (keyAt(list, 0) != first)
        fail(QStringLiteral("The drag did not bring the position back to the top"));
    return r;
}

// The grid's rows, the line for a new requirement left out.
int gridRequirements(QTableView* grid)
{
    return grid->model()->rowCount() - 1;
}

// W21: a click on the grid's "Processes" header, then another, each until the grid has painted
// its rows in the new order: ascending, then descending.
Result sortGrid(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabRequirements");
    auto* grid = widget<QTableView>(&form, "TDBGridRequirements");
    QHeaderView* header = grid->horizontalHeader();
    int section = 0;
    while (section < header->count() &&
           grid->model()->headerData(section, Qt::Horizontal).toString() !=
               QLatin1String("Processes"))
        ++section;
    if (section == header->count())
        fail(QStringLiteral("The grid has no column \"Processes\""));
    const int rows = gridRequirements(grid);
    if (rows < c.fileLines)
        fail(QStringLiteral("The grid shows %1 requirements, not the imported ones").arg(rows));
    const auto count = [&](int row) { return grid->model()->index(row, section).data().toInt(); };
    const auto click = [&] {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                   header->height() / 2));
        QApplication::processEvents();
    };
    Prompt::reset();
    Clock clock(w->globals.repo());
    click();
    const bool ascending = count(0) <= count(rows - 1);
    click();
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Sorting the grid"));
    if (!ascending || count(0) < count(rows - 1) || count(0) == count(rows - 1))
        fail(QStringLiteral("The grid is not sorted by its counts, up and then down"));
    return r;
}

// W22: the Requirements tab brought to the front again (the Process tab shown before), until
// it has painted.
Result showRequirements(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabRequirements");
    showTab(form, "tabProcess");
    Prompt::reset();
    Clock clock(w->globals.repo());
    showTab(form, "tabRequirements");
    Result r = clock.stop();
    requireNothingSaid(QStringLiteral("Showing the Requirements tab"));
    if (gridRequirements(widget<QTableView>(&form, "TDBGridRequirements")) < c.fileLines)
        fail(QStringLiteral("The grid does not show the imported requirements"));
    return r;
}

// W23: three keys typed into the Find box of the process's requirement choice, each until the
// drop-down has painted its matches; the time is per key.
Result findRequirement(const Context& c)
{
    auto w = openWindow(c);
    frmMainForm& form = *w->form;
    showTab(form, "tabProcess");
    openFromList(widget<QAbstractItemView>(&form, "lbProcessList"), c.bigProcess);
    auto* find = widget<QLineEdit>(&form, "txtFindProcessRequirement");
    if (!find->isEnabled())
        fail(QStringLiteral("The requirement choice's Find box is disabled"));
    find->setFocus();
    QApplication::processEvents();
    const QStringList texts = typedTexts();
    Prompt::reset();
    Clock clock(w->globals.repo());
    for (const QString& text : texts) {
        QTest::keyClick(find, text.back().toLatin1());
        QApplication::processEvents();
    }
    Result r = clock.stop();
    r.seconds /= texts.size();
    requireNothingSaid(QStringLiteral("Typing into the requirement's Find box"));
    if (find->text() != texts.back())
        fail(QStringLiteral("The Find box holds \"%1\"").arg(find->text()));
    auto* completer = find->findChild<QCompleter*>();
    QAbstractItemView* popup = completer ? completer->popup() : nullptr;
    if (!popup || !popup->isVisible())
        fail(QStringLiteral("The drop-down of the matches is not shown"));
    const QAbstractItemModel* shown = popup->model();
    if (shown->rowCount() < 2 ||
        !shown->index(shown->rowCount() - 1, 0).data().toString().startsWith(QLatin1String("and ")))
        fail(QStringLiteral("The drop-down shows %1 entries and no count of the others")
                 .arg(shown->rowCount()));
    return r;
}

Result storeWorkload(Workloads::Id id, const Context& c)
{
    std::unique_ptr<Db> db = c.openRepository(QStringLiteral("Repository"));
    switch (id) {
    case Workloads::Id::W6: {
        Clock clock(*db);
        Operations::insertAndRemoveCyclePosition(*db, c);
        return clock.stop();
    }
    case Workloads::Id::W12: {
        // What the open page holds: its positions and the cycle's stamp.
        const QVector<int> keys = Operations::cyclePositionKeys(*db, c);
        EditStamp opened = Operations::cycleStamp(*db, c);
        Clock clock(*db);
        Operations::moveFirstCyclePositionToTheEndAndBack(*db, c, opened);
        Operations::removeAllCyclePositionsAndUndo(*db, c, keys, opened);
        return clock.stop();
    }
    case Workloads::Id::W8: {
        Clock clock(*db);
        Operations::insertAndRemoveSchedulePosition(*db, c);
        return clock.stop();
    }
    case Workloads::Id::W11: {
        // The check runs on the open cycle: opening it read the positions already.
        CycleStore::sequence(*db, c.bigCycle);
        Clock clock(*db);
        const ChainCheck::Findings findings = ChainCheck::checkCycle(*db, c.bigCycle);
        Result r = clock.stop();
        // Each finding stands at one of the cycle's positions.
        for (const ChainCheck::Finding& f : findings) {
            if (f.row < 0 || f.row >= c.bigCyclePositions || f.text.isEmpty())
                fail(QStringLiteral("A finding of the check stands nowhere: ") + f.text);
        }
        return r;
    }
    default:
        fail(QStringLiteral("Not a store workload"));
    }
}

Result measure(Workloads::Id id, const Context& c)
{
    switch (id) {
    case Workloads::Id::W1:
        return startToWindow(c);
    case Workloads::Id::W2:
        return importFile(c);
    case Workloads::Id::W3:
        return exportFile(c);
    case Workloads::Id::W4:
        return saveProcessAs(c);
    case Workloads::Id::W5:
        return deleteProcess(c);
    case Workloads::Id::W7:
        return openCycle(c);
    case Workloads::Id::W9:
        return saveCycleAs(c);
    case Workloads::Id::W13:
        return carryForward(c);
    case Workloads::Id::W10:
        return printRequirements(c);
    case Workloads::Id::W24:
        return showEditorTabs(c);
    case Workloads::Id::W15:
        return openTrace(c);
    case Workloads::Id::W18:
        return undoRemoval(c);
    case Workloads::Id::W19:
        return insertAndRemove(c);
    case Workloads::Id::W14:
        return setFields(c);
    case Workloads::Id::W20:
        return dragPosition(c);
    case Workloads::Id::W21:
        return sortGrid(c);
    case Workloads::Id::W22:
        return showRequirements(c);
    case Workloads::Id::W23:
        return findRequirement(c);
    default:
        return storeWorkload(id, c);
    }
}

// The peak resident memory of this process's own address space (VmHWM). The parent's
// ru_maxrss of the child would not do: a child started by posix_spawn (vfork) runs on the
// parent's memory until its exec, and Linux counts the parent's resident size at that moment
// into the child's ru_maxrss.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void writeResult(const QString& path, const Result& r)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString text = QStringLiteral("seconds=%1\nready=%2\nstatements=%3\npeak=%4\n")
                       .arg(r.seconds, 0, 'f', 9)
                       .arg(r.ready, 0, 'f', 9)
                       .arg(r.statements)
                       .arg(peakMb(), 0, 'f', 1);
    if (!r.error.isEmpty())
        text += QStringLiteral("error=") +
                QString(r.error).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    f.write(text.toUtf8());
}

QString argument(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

} // namespace

bool isChild(int argc, char** argv)
{
    return argc > 1 && qstrcmp(argv[1], "--child") == 0;
}

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString resultFile = argument(args, QStringLiteral("--result"));
    const QString capture = argument(args, QStringLiteral("--capture"));
    const auto id = Workloads::byName(argument(args, QStringLiteral("--child")));
    if (!capture.isEmpty())
        SqlTrace::install(); // before any connection opens

    QApplication app(argc, argv); // the window's workloads need widgets; it costs the others little
    QApplication::setApplicationName(QStringLiteral("Tarsel"));
    Prompt::setScripted(true);
    Result r;
    try {
        if (!id)
            fail(QStringLiteral("Unknown workload ") + argument(args, QStringLiteral("--child")));
        const Context c = Context::load(argument(args, QStringLiteral("--context")));
        qputenv("QUILLON_REGISTRY", c.settingsFile().toLocal8Bit());
        r = measure(*id, c);
    } catch (const DbError& e) {
        r.error = e.message();
    } catch (const std::exception& e) {
        r.error = QString::fromLocal8Bit(e.what());
    }
    if (!capture.isEmpty())
        SqlTrace::save(capture, SqlTrace::recorded());
    writeResult(resultFile, r);
    return r.error.isEmpty() ? 0 : 1;
}

Result readResult(const QString& path)
{
    Result r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("The workload wrote no result");
        return r;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (name == "seconds")
            r.seconds = value.toDouble();
        else if (name == "ready")
            r.ready = value.toDouble();
        else if (name == "statements")
            r.statements = value.toLongLong();
        else if (name == "peak")
            r.peakMb = value.toDouble();
        else if (name == "error")
            r.error = value;
    }
    return r;
}

QStringList typedTexts()
{
    // Each of the imported names holds seven digits: "1" most of them, "123" some thousands.
    return {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123")};
}

} // namespace Child
