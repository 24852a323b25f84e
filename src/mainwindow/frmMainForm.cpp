#include "mainwindow/frmMainForm.h"

#include "common/KeyedRows.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "context/frmAppVer.h"
#include "cycles/CycleEditor.h"
#include "data/Globals.h"
#include "dialogs/ReportComponent.h"
#include "host/EditState.h"
#include "mainwindow/CarryCommands.h"
#include "mainwindow/PageKeys.h"
#include "mainwindow/ReconnectQuestion.h"
#include "mainwindow/RecordCommands.h"
#include "mainwindow/WindowPlacement.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"
#include "ui_frmMainForm.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QShortcut>
#include <optional>

namespace {
std::function<void(frmAppVer&)>& versionDriver()
{
    static std::function<void(frmAppVer&)> driver;
    return driver;
}

// The order in which the exit asks about the pending edits (and the load forgets them).
constexpr PendingEdit kExitOrder[] = {PendingEdit::Process, PendingEdit::Cycle,
                                      PendingEdit::CyclePosition, PendingEdit::Requirements,
                                      PendingEdit::Schedule};

void showError(const QString& prefix, const DbError& e)
{
    Prompt::error(prefix + e.message());
}

// An editor's page scrolls once the window is smaller than the page's fields need (a small
// screen, a large scale) instead of holding the window larger than the screen; at any larger
// size the page fills it and no scroll bar shows.
QScrollArea* scrolling(QWidget* editor)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(editor);
    return area;
}
} // namespace

frmMainForm::frmMainForm(Globals& globals, QWidget* parent)
    : QMainWindow(parent)
    , m_form(std::make_unique<Ui::frmMainForm>())
    , ui(*m_form)
    , m_globals(globals)
{
    ui.setupUi(this);
    m_reconnect = std::make_unique<ReconnectQuestion>(globals);
    m_requirements = std::make_unique<RequirementsPage>(*this);
    ui.requirementsLayout->addWidget(m_requirements.get());
    for (QWidget* page : {ui.tabRequirements, ui.tabProcess, ui.tabCycle, ui.tabSchedule})
        page->layout()->setContentsMargins(4, 4, 4, 4);

    // One handler for every tab's Exit (the editor tabs' are connected when those tabs are
    // built).
    connect(m_requirements.get(), &RequirementsPage::exitRequested, this,
            &frmMainForm::cmdExit_Click);
    connect(ui.SSMainTab, &QTabWidget::currentChanged, this, &frmMainForm::mainTabChanged);
    PageKeys::install(ui.SSMainTab);
    // Ctrl+F: the find box of the tab's list of records (the Requirements tab has a grid).
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        switch (ui.SSMainTab->currentIndex()) {
        case 1:
            processEditor().focusFind();
            break;
        case 2:
            cycleEditor().focusFind();
            break;
        case 3:
            scheduleEditor().focusFind();
            break;
        default:
            break;
        }
    });
    connectRequirementsCommands(*this, *m_requirements);
    connect(m_requirements.get(), &RequirementsPage::traceRequested, this, &frmMainForm::openTrace);
}

void frmMainForm::buildEditors()
{
    if (m_process)
        return;
    m_process = std::make_unique<ProcessEditor>(*this);
    m_cycle = std::make_unique<CycleEditor>(*this);
    m_schedule = std::make_unique<ScheduleEditor>(*this);
    // The process editor offers the requirements the Requirements tab keeps.
    m_process->showRequirementChoices(m_requirements->requirementChoices());
    m_cycle->showProcessRows(m_process->processRows(), m_process->stateRows());
    m_schedule->showCycleRows(m_cycle->cycleRows());
    connect(m_requirements.get(), &RequirementsPage::requirementChoicesAboutToChange,
            m_process.get(), &ProcessEditor::holdRequirement);
    connect(m_requirements.get(), &RequirementsPage::requirementChoicesChanged, m_process.get(),
            &ProcessEditor::restoreRequirement);
    // The grid's counts follow the processes saved and deleted here.
    connect(m_process.get(), &ProcessEditor::requirementsCoverageChanged, m_requirements.get(),
            &RequirementsPage::recountCoverage);
    connect(m_process.get(), &ProcessEditor::cycleToOpen, this,
            [this](int cycleKey, const QString& name) {
                m_cycle->openCycle(cycleKey, name,
                                   [this] { ui.SSMainTab->setCurrentWidget(ui.tabCycle); });
            });
    // The editors stay owned here; a scroll area forgets a widget deleted before it. Shown at
    // once: a layout shows a widget added to a shown page only later, and the tab being shown
    // puts the focus into its editor right away.
    for (auto [layout, editor] : {std::pair<QLayout*, QWidget*>{ui.processLayout, m_process.get()},
                                  {ui.cycleLayout, m_cycle.get()},
                                  {ui.scheduleLayout, m_schedule.get()}}) {
        QScrollArea* area = scrolling(editor);
        layout->addWidget(area);
        area->show();
    }
    connect(m_process.get(), &ProcessEditor::exitRequested, this, &frmMainForm::cmdExit_Click);
    connect(m_cycle.get(), &CycleEditor::exitRequested, this, &frmMainForm::cmdExit_Click);
    connect(m_schedule.get(), &ScheduleEditor::exitRequested, this, &frmMainForm::cmdExit_Click);
    connectRecordCommands(*this, *m_process, *m_cycle, *m_schedule);
    connectCarryCommands(*this, *m_cycle, *m_schedule);
    if (m_loaded)
        showLoadedEditors();
}

void frmMainForm::showLoadedEditors()
{
    const QString& text = m_globals.CurrentAppVersionText;
    m_process->showVersion(text);
    m_cycle->showVersion(text);
    setSecondPagesAvailable(false, false, false);
    m_process->showFirstPage(false);
    m_cycle->showFirstPage(false);
    m_schedule->showFirstPage(false);
}

ProcessEditor& frmMainForm::processEditor()
{
    tabShown(1);
    return *m_process;
}

CycleEditor& frmMainForm::cycleEditor()
{
    tabShown(2);
    return *m_cycle;
}

ScheduleEditor& frmMainForm::scheduleEditor()
{
    tabShown(3);
    return *m_schedule;
}

void frmMainForm::tabShown(int index)
{
    buildEditors();
    const unsigned tab = 1u << index;
    if (m_shownTabs & tab)
        return;
    m_shownTabs |= tab;
    if (!(m_pending & ~Requirements))
        return;
    // Filled as the load fills them: handlers stay quiet, each list reports its own error.
    const QScopedValueRollback<bool> quiet(m_state.bRefreshing, true);
    try {
        fillPending();
    } catch (const DbError& e) {
        showError(QStringLiteral("Error initializing record sets: "), e);
    }
}

unsigned frmMainForm::tabsOf(List list)
{
    constexpr unsigned process = 1u << 1, cycle = 1u << 2, schedule = 1u << 3;
    switch (list) {
    case Roles:
    case Users:
    case ProcessKeywords:
        return process;
    case Requirements:
        return 1u;
    case States:
    case Processes:
    case Layouts:
        return process | cycle;
    case Statuses:
        return process | cycle | schedule;
    case Cycles:
    case Applications:
        return cycle | schedule;
    case CycleKeywords:
        return cycle;
    case Schedules:
    case ScheduleKeywords:
        return schedule;
    }
    return 0;
}

bool frmMainForm::deferred(List list)
{
    if (!(m_shownTabs & tabsOf(list))) {
        m_pending |= list;
        return true;
    }
    m_pending &= ~list;
    return false;
}

void frmMainForm::openTrace()
{
    frmTrace trace(
        m_globals, [this](TraceModel::Level level, int key) { return openFromTrace(level, key); },
        [this](int filters) {
            m_report->PrintRequest(ReportComponent::TraceReport, QString(), filters, 0, 0, 0, 0, 0);
        },
        this);
    if (trace.load())
        trace.run();
}

frmTrace::Opened frmMainForm::openFromTrace(TraceModel::Level level, int key)
{
    using Opened = frmTrace::Opened;
    const auto open = [&](QWidget* tab, auto&& listed, auto&& opened) {
        if (!listed())
            return Opened::NotListed;
        if (!opened())
            return Opened::Cancelled;
        ui.SSMainTab->setCurrentWidget(tab);
        return Opened::Yes;
    };
    switch (level) {
    case TraceModel::Level::Process:
        return open(
            ui.tabProcess, [&] { return processEditor().lists(key); },
            [&] { return m_process->openProcess(key); });
    case TraceModel::Level::Cycle:
        return open(
            ui.tabCycle, [&] { return cycleEditor().lists(key); },
            [&] { return m_cycle->openCycle(key); });
    case TraceModel::Level::Schedule:
        return open(
            ui.tabSchedule, [&] { return scheduleEditor().lists(key); },
            [&] { return m_schedule->openSchedule(key); });
    default:
        return Opened::Cancelled;
    }
}

frmMainForm::~frmMainForm() = default;

void frmMainForm::setVersionDialogDriver(std::function<void(frmAppVer&)> driver)
{
    versionDriver() = std::move(driver);
}

bool frmMainForm::Load()
{
    m_loading = true;
    {
        frmAppVer dialog(m_globals, m_state, this);
        if (versionDriver()) {
            dialog.show();
            versionDriver()(dialog);
            if (dialog.isVisible())
                dialog.reject();
        } else {
            dialog.exec();
        }
    }
    if (m_state.bCancel) {
        m_loading = false;
        return false;
    }
    try {
        m_state.iScheduleSourceVerKey = m_globals.CurrentVersionKey;
        m_state.iCycleSourceVerKey = m_globals.CurrentVersionKey;
        InitRecordSets();
        setWindowTitle(QStringLiteral("Tarsel - ") + m_globals.CurrentAppVersionText);
        // The editor tabs not built yet take their captions and pages when they are.
        m_loaded = true;
        if (m_process)
            showLoadedEditors();
        ui.SSMainTab->setCurrentIndex(0);
        WindowPlacement::restore(*this);
        show();
        m_state.bNewProcess = true;
        m_state.bNewCycle = true;
        m_state.bNewSchedule = true;
        for (PendingEdit edit : kExitOrder) {
            if (EditState* editor = pendingEdit(edit))
                editor->discard();
        }
        m_report = std::make_unique<ReportComponent>(m_globals);
        m_report->Initialize(m_globals.CurrentVersionKey);
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while loading main form: "), e);
        if (!isVisible())
            show();
    }
    m_loading = false;
    return true;
}

void frmMainForm::setSecondPagesAvailable(bool process, bool cycle, bool schedule)
{
    m_process->setSecondPageAvailable(process);
    m_cycle->setSecondPageAvailable(cycle);
    m_schedule->setSecondPageAvailable(schedule);
}

void frmMainForm::mainTabChanged(int index)
{
    if (m_loading)
        return;
    switch (index) {
    case 1:
        processEditor().showFirstPage(true);
        break;
    case 2:
        cycleEditor().showFirstPage(true);
        break;
    case 3:
        scheduleEditor().showFirstPage(true);
        break;
    default:
        break;
    }
}

// ---- reference lists ----

void frmMainForm::InitRecordSets()
{
    RefreshingGuard guard(m_state);
    // Every list is due; those of the tabs not shown yet are filled when one is (in this same
    // order), so the start reads the rows of the Requirements tab only.
    m_pending = Roles | Requirements | States | Statuses | Users | Processes | Cycles | Schedules |
                Layouts | Applications;
    fillPending();
}

void frmMainForm::fillPending()
{
    const auto due = [this](List list) {
        return (m_pending & list) && (m_shownTabs & tabsOf(list));
    };
    if (due(Roles))
        RefreshRoles();
    if (due(Requirements))
        RefreshRequirements();
    // The version's processes read once for the starting-state lists (their type-1 rows, in
    // the same order) and the process lists. Should the read fail, each list reads and reports
    // on its own, as a refresh does.
    std::optional<KeyedRowList> processes;
    if (due(States)) {
        if (due(Processes)) {
            try {
                processes = readProcessRows();
            } catch (const DbError&) {
            }
        }
        if (processes) {
            NamedKeys states;
            for (const KeyedRow& p : *processes) {
                if (p.kind == KeyedRow::State)
                    states.push_back({p.key, p.name});
            }
            m_pending &= ~States;
            m_process->showStates({});
            m_process->showStates(states);
        } else {
            RefreshStates();
        }
    }
    if (due(Statuses))
        RefreshStatuses();
    if (due(Users))
        RefreshUsers();
    if (due(Processes))
        refreshProcesses(std::move(processes));
    if (due(Cycles))
        RefreshCycles();
    if (due(CycleKeywords))
        RefreshCycleKeywords();
    if (due(Schedules))
        RefreshSchedules();
    if (due(ScheduleKeywords))
        RefreshScheduleKeywords();
    if (due(Layouts))
        RefreshLayouts();
    if (due(Applications))
        RefreshApplications();
    if (due(ProcessKeywords))
        RefreshProcessKeywords();
}

void frmMainForm::RefreshRoles()
{
    if (deferred(Roles))
        return;
    m_process->showRoles({});
    try {
        m_process->showRoles(ReferenceStore::roles(m_globals.repo()));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing Roles: "), e);
    }
}

void frmMainForm::RefreshRequirements()
{
    if (deferred(Requirements))
        return;
    // The requirements store, its grid and the process editor's choices are refilled together.
    m_requirements->RefreshRequirements();
}

void frmMainForm::RefreshStates()
{
    if (deferred(States))
        return;
    // One model shows the states on both tabs.
    m_process->showStates({});
    try {
        m_process->showStates(
            ReferenceStore::stateProcesses(m_globals.repo(), m_globals.CurrentVersionKey));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing States: "), e);
    }
}

void frmMainForm::RefreshStatuses()
{
    if (deferred(Statuses))
        return;
    const auto show = [this](const NamedKeys& statuses) {
        m_cycle->showStatuses(statuses);
        m_process->showStatuses(statuses);
        m_schedule->showStatuses(statuses);
    };
    show({});
    try {
        show(ReferenceStore::statuses(m_globals.repo()));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing Statuses: "), e);
    }
}

void frmMainForm::RefreshUsers()
{
    if (deferred(Users))
        return;
    m_process->showUsers({});
    try {
        m_process->showUsers(ReferenceStore::users(m_globals.repo()));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing Users: "), e);
    }
}

void frmMainForm::RefreshProcesses()
{
    refreshProcesses(std::nullopt);
}

KeyedRowList frmMainForm::readProcessRows()
{
    // Taken over as read, the fixed entry already first: a million names are neither copied nor
    // moved again on their way into the model.
    KeyedRowList rows{{QStringLiteral("None"), 0, KeyedRow::Fixed}};
    ReferenceStore::eachProcess(m_globals.repo(), m_globals.CurrentVersionKey,
                                [&rows](ReferenceStore::Process&& p) {
                                    rows.push_back({std::move(p.name), p.key,
                                                    p.isState ? KeyedRow::State : KeyedRow::Plain});
                                });
    return rows;
}

void frmMainForm::refreshProcesses(std::optional<KeyedRowList> read)
{
    if (deferred(Processes))
        return;
    // One model shows the processes on both tabs; the Cycle tab's available processes are the
    // current version's again.
    m_process->showProcesses({});
    m_cycle->showVersionProcesses();
    try {
        m_process->showProcesses(read ? std::move(*read) : readProcessRows());
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing Processes: "), e);
    }
}

void frmMainForm::RefreshCycles()
{
    if (deferred(Cycles))
        return;
    // One model shows the cycles on both tabs; the Schedule tab's available cycles are the
    // current version's again.
    m_cycle->showCycles({});
    m_schedule->showVersionCycles();
    try {
        m_cycle->showCycles(ReferenceStore::cycles(m_globals.repo(), m_globals.CurrentVersionKey));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing Cycles: "), e);
        return;
    }
    RefreshCycleKeywords();
}

void frmMainForm::RefreshSchedules()
{
    if (deferred(Schedules))
        return;
    m_schedule->showSchedules({});
    try {
        m_schedule->showSchedules(
            ReferenceStore::schedules(m_globals.repo(), m_globals.CurrentEnvironmentKey));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing Schedules: "), e);
        return;
    }
    RefreshScheduleKeywords();
}

void frmMainForm::RefreshLayouts()
{
    if (deferred(Layouts))
        return;
    m_process->showLayouts({});
    m_cycle->showLayouts({});
    try {
        const NamedKeys rows =
            ReferenceStore::layouts(m_globals.repo(), m_globals.CurrentEnvironmentKey);
        m_process->showLayouts(rows);
        m_cycle->showLayouts(rows);
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing layouts: "), e);
    }
}

void frmMainForm::RefreshApplications()
{
    if (deferred(Applications))
        return;
    const auto show = [this](const QVector<ReferenceStore::EnvironmentVersion>& versions,
                             std::optional<int> selected) {
        NamedKeys entries;
        for (const auto& v : versions)
            entries.push_back({v.versionKey, v.appName});
        m_schedule->showApplications(entries, selected);
        m_cycle->showApplications(entries, selected);
    };
    show({}, std::nullopt);
    QVector<ReferenceStore::EnvironmentVersion> filled;
    try {
        show(ReferenceStore::environmentVersions(m_globals.repo(), m_globals.CurrentEnvironmentKey,
                                                 &filled),
             m_globals.CurrentVersionKey);
    } catch (const DbError& e) {
        show(filled, std::nullopt);
        showError(QStringLiteral("Error while refreshing Applications : "), e);
    }
}

namespace {
void refreshKeywords(Globals& g, const std::function<void(const NamedKeys&)>& show,
                     const QString& prefix)
{
    show({});
    try {
        show(ReferenceStore::keywords(g.repo(), g.CurrentAppKey));
    } catch (const DbError& e) {
        Prompt::error(prefix + e.message());
    }
}
} // namespace

void frmMainForm::RefreshProcessKeywords()
{
    if (deferred(ProcessKeywords))
        return;
    refreshKeywords(
        m_globals, [this](const NamedKeys& rows) { m_process->showKeywords(rows); },
        QStringLiteral("Error refreshing process keywords: "));
}

void frmMainForm::RefreshCycleKeywords()
{
    if (deferred(CycleKeywords))
        return;
    refreshKeywords(
        m_globals, [this](const NamedKeys& rows) { m_cycle->showKeywords(rows); },
        QStringLiteral("Error refreshing Cycle keywords: "));
}

void frmMainForm::RefreshScheduleKeywords()
{
    if (deferred(ScheduleKeywords))
        return;
    refreshKeywords(
        m_globals, [this](const NamedKeys& rows) { m_schedule->showKeywords(rows); },
        QStringLiteral("Error refreshing Schedule keywords: "));
}

void frmMainForm::refresh(ReferenceList list)
{
    switch (list) {
    case ReferenceList::Processes:
        RefreshProcesses();
        // The Cycle tab's available processes are the current version's again (a refill passed
        // by leaves them to the fill at the tab's first show).
        if (!(m_pending & Processes))
            m_cycle->availableProcessesRefilled();
        break;
    case ReferenceList::States:
        // The refill also empties the starting state of the cycle shown on the Cycle tab, whose
        // next Save would then store none.
        if (deferred(States))
            break;
        m_cycle->holdState();
        RefreshStates();
        m_cycle->restoreState();
        break;
    case ReferenceList::Cycles:
        RefreshCycles();
        // The Schedule tab's available cycles are the current version's again.
        if (!(m_pending & Cycles))
            m_schedule->availableCyclesRefilled();
        break;
    case ReferenceList::Schedules:
        RefreshSchedules();
        break;
    case ReferenceList::Requirements:
        RefreshRequirements();
        break;
    case ReferenceList::ProcessKeywords:
        RefreshProcessKeywords();
        break;
    case ReferenceList::CycleKeywords:
        RefreshCycleKeywords();
        break;
    case ReferenceList::ScheduleKeywords:
        RefreshScheduleKeywords();
        break;
    }
}

// ---- save prompts ----

EditState* frmMainForm::pendingEdit(PendingEdit edit)
{
    switch (edit) {
    case PendingEdit::Process:
        return m_process.get();
    case PendingEdit::Cycle:
        return m_cycle.get();
    case PendingEdit::CyclePosition:
        return m_cycle ? &m_cycle->positionEdit() : nullptr;
    case PendingEdit::Schedule:
        return m_schedule.get();
    case PendingEdit::Requirements:
        return m_requirements.get();
    }
    return nullptr;
}

bool frmMainForm::saveOrCancel(PendingEdit edit)
{
    EditState* editor = pendingEdit(edit);
    return editor && askToSave(*editor, m_state);
}

// ---- exit ----

bool frmMainForm::exitPromptsCancel()
{
    for (PendingEdit edit : kExitOrder) {
        if (saveOrCancel(edit))
            return true;
    }
    return false;
}

void frmMainForm::cmdExit_Click()
{
    if (exitPromptsCancel())
        return;
    m_globals.closeDatabases();
    m_closing = true;
    close();
}

void frmMainForm::closeEvent(QCloseEvent* event)
{
    // The window frame asks the same questions as Exit, so no edit is lost unasked.
    if (!m_closing) {
        if (exitPromptsCancel()) {
            event->ignore();
            return;
        }
        m_globals.closeDatabases();
        m_closing = true;
    }
    WindowPlacement::save(*this);
    event->accept();
}
