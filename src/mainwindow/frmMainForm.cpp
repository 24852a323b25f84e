#include "mainwindow/frmMainForm.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "context/frmAppVer.h"
#include "cycles/CycleEditor.h"
#include "data/Globals.h"
#include "dialogs/ReportComponent.h"
#include "mainwindow/ReconnectQuestion.h"
#include "mainwindow/RecordCommands.h"
#include "mainwindow/WindowPlacement.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QCloseEvent>
#include <QPushButton>

namespace {
std::function<void(frmAppVer&)>& versionDriver()
{
    static std::function<void(frmAppVer&)> driver;
    return driver;
}

void showError(const QString& prefix, const DbError& e)
{
    Prompt::error(prefix + e.message());
}
} // namespace

frmMainForm::frmMainForm(Globals& globals, QWidget* parent)
    : QMainWindow(parent)
    , m_globals(globals)
{
    ui.setupUi(this);
    m_reconnect = std::make_unique<ReconnectQuestion>(globals);
    m_requirements = std::make_unique<RequirementsPage>(*this);
    m_process = std::make_unique<ProcessEditor>(*this);
    m_cycle = std::make_unique<CycleEditor>(*this);
    m_schedule = std::make_unique<ScheduleEditor>(*this);
    ui.requirementsLayout->addWidget(m_requirements.get());
    ui.processLayout->addWidget(m_process.get());
    ui.cycleLayout->addWidget(m_cycle.get());
    ui.scheduleLayout->addWidget(m_schedule.get());
    for (QWidget* page : {ui.tabRequirements, ui.tabProcess, ui.tabCycle, ui.tabSchedule})
        page->layout()->setContentsMargins(4, 4, 4, 4);

    // One handler for every Exit button, whichever page it stands on.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->objectName().startsWith(QLatin1String("cmdExit_")))
            connect(b, &QPushButton::clicked, this, &frmMainForm::cmdExit_Click);
    }
    connect(ui.SSMainTab, &QTabWidget::currentChanged, this, &frmMainForm::mainTabChanged);
    connectRecordCommands(*this);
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
        const QString& text = m_globals.CurrentAppVersionText;
        setWindowTitle(QStringLiteral("Tarsel - ") + text);
        m_process->ui.grpProcesses->setTitle(QStringLiteral("Processes for ") + text);
        m_cycle->ui.grpCycles->setTitle(QStringLiteral("Cycles for ") + text);
        setSecondPagesAvailable(false, false, false);
        m_process->ui.SSProcessTab->setCurrentIndex(0);
        m_cycle->ui.SSCycleTab->setCurrentIndex(0);
        m_schedule->ui.SSScheduleTab->setCurrentIndex(0);
        ui.SSMainTab->setCurrentIndex(0);
        WindowPlacement::restore(*this);
        show();
        m_state.bNewProcess = true;
        m_state.bNewCycle = true;
        m_state.bNewSchedule = true;
        m_state.bProcessChanged = false;
        m_state.bCycleChanged = false;
        m_state.bCycleProcessChanged = false;
        m_state.bScheduleChanged = false;
        m_state.bRequirementsChanged = false;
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
    m_process->ui.SSProcessTab->setTabEnabled(1, process);
    m_cycle->ui.SSCycleTab->setTabEnabled(1, cycle);
    m_schedule->ui.SSScheduleTab->setTabEnabled(1, schedule);
}

void frmMainForm::mainTabChanged(int index)
{
    if (m_loading)
        return;
    switch (index) {
    case 1:
        m_process->ui.SSProcessTab->setCurrentIndex(0);
        m_process->ui.txtProcessName->setFocus();
        break;
    case 2:
        m_cycle->ui.SSCycleTab->setCurrentIndex(0);
        m_cycle->ui.txtCycleName->setFocus();
        break;
    case 3:
        m_schedule->ui.SSScheduleTab->setCurrentIndex(0);
        m_schedule->ui.txtScheduleName->setFocus();
        break;
    default:
        break;
    }
}

// ---- reference lists ----

void frmMainForm::InitRecordSets()
{
    RefreshingGuard guard(m_state);
    RefreshRoles();
    RefreshRequirements();
    RefreshStates();
    RefreshStatuses();
    RefreshUsers();
    RefreshProcesses();
    RefreshCycles();
    RefreshSchedules();
    RefreshLayouts();
    RefreshApplications();
}

void frmMainForm::RefreshRoles()
{
    auto& ui = m_process->ui;
    ListFill::combo(ui.cbProcessRole, {}, QStringLiteral("None"));
    try {
        ListFill::combo(ui.cbProcessRole, ReferenceStore::roles(m_globals.repo()),
                        QStringLiteral("None"));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing Roles: "), e);
    }
}

void frmMainForm::RefreshRequirements()
{
    // The requirements store, its grid and cbProcessRequirement are refilled together.
    m_requirements->RefreshRequirements();
}

void frmMainForm::RefreshStates()
{
    auto* process = m_process->ui.cbProcessState;
    auto* cycle = m_cycle->ui.cbCycleState;
    ListFill::combo(process, {}, QStringLiteral("None"));
    ListFill::combo(cycle, {}, QStringLiteral("None"));
    try {
        const NamedKeys states =
            ReferenceStore::stateProcesses(m_globals.repo(), m_globals.CurrentVersionKey);
        ListFill::combo(process, states, QStringLiteral("None"));
        ListFill::combo(cycle, states, QStringLiteral("None"));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing States: "), e);
    }
}

void frmMainForm::RefreshStatuses()
{
    QComboBox* lists[] = {m_cycle->ui.cbCycleStatus, m_process->ui.cbProcessStatus,
                          m_schedule->ui.cbScheduleStatus};
    for (QComboBox* c : lists)
        ListFill::combo(c, {});
    try {
        const NamedKeys statuses = ReferenceStore::statuses(m_globals.repo());
        for (QComboBox* c : lists)
            ListFill::combo(c, statuses);
        for (QComboBox* c : lists)
            ListFill::select(c, ComboIndexByText(c, QStringLiteral("Planning")));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing Statuses: "), e);
    }
}

void frmMainForm::RefreshUsers()
{
    auto* owner = m_process->ui.cbProcessOwner;
    auto* filter = m_process->ui.cbUserFilter;
    ListFill::combo(owner, {}, QStringLiteral("None"));
    ListFill::combo(filter, {}, QStringLiteral("All"));
    try {
        const NamedKeys users = ReferenceStore::users(m_globals.repo());
        ListFill::combo(owner, users, QStringLiteral("None"));
        ListFill::combo(filter, users, QStringLiteral("All"));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error refreshing Users: "), e);
    }
    ListFill::select(filter, 0);
}

void frmMainForm::RefreshProcesses()
{
    auto& p = m_process->ui;
    auto* available = m_cycle->ui.lbAvailableProcesses;
    ListFill::list(p.lbProcessList, {});
    ListFill::list(available, {});
    ListFill::combo(p.cbProcessDependency, {}, QStringLiteral("None"));
    try {
        const auto rows = ReferenceStore::processes(m_globals.repo(), m_globals.CurrentVersionKey);
        NamedKeys all, dependencies;
        all.reserve(rows.size());
        dependencies.reserve(rows.size());
        for (const auto& r : rows) {
            all.push_back({r.key, r.name});
            if (!r.isState)
                dependencies.push_back({r.key, r.name});
        }
        ListFill::list(p.lbProcessList, all);
        ListFill::list(available, all);
        ListFill::combo(p.cbProcessDependency, dependencies, QStringLiteral("None"));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing Processes: "), e);
    }
}

void frmMainForm::RefreshCycles()
{
    auto& c = m_cycle->ui;
    auto* available = m_schedule->ui.lbAvailableCycles;
    ListFill::list(c.lbCycleList, {});
    ListFill::combo(c.cbCycleDependency, {}, QStringLiteral("None"));
    ListFill::list(available, {});
    try {
        const NamedKeys cycles =
            ReferenceStore::cycles(m_globals.repo(), m_globals.CurrentVersionKey);
        ListFill::list(c.lbCycleList, cycles);
        ListFill::combo(c.cbCycleDependency, cycles, QStringLiteral("None"));
        ListFill::list(available, cycles);
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing Cycles: "), e);
        return;
    }
    RefreshCycleKeywords();
}

void frmMainForm::RefreshSchedules()
{
    auto* list = m_schedule->ui.lbScheduleList;
    ListFill::list(list, {});
    try {
        ListFill::list(
            list, ReferenceStore::schedules(m_globals.repo(), m_globals.CurrentEnvironmentKey));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing Schedules: "), e);
        return;
    }
    RefreshScheduleKeywords();
}

void frmMainForm::RefreshLayouts()
{
    QComboBox* recordSets[] = {m_process->ui.cbProcessFileInstance, m_cycle->ui.cbCycleFileInstance,
                               m_cycle->ui.cbCycleProcessFileInstance};
    QComboBox* layouts[] = {m_process->ui.cbProcessFileLayout, m_cycle->ui.cbCycleFileLayout,
                            m_cycle->ui.cbCycleProcessFileLayout};
    for (QComboBox* c : recordSets)
        ListFill::combo(c, {}, QStringLiteral("None"));
    for (QComboBox* c : layouts)
        ListFill::combo(c, {}, QStringLiteral("None"));
    try {
        const NamedKeys rows =
            ReferenceStore::layouts(m_globals.repo(), m_globals.CurrentEnvironmentKey);
        for (QComboBox* c : layouts)
            ListFill::combo(c, rows, QStringLiteral("None"));
    } catch (const DbError& e) {
        showError(QStringLiteral("Error while refreshing layouts: "), e);
    }
}

void frmMainForm::RefreshApplications()
{
    auto* schedule = m_schedule->ui.cbScheduleApp;
    auto* cycle = m_cycle->ui.cbCycleApp;
    ListFill::combo(schedule, {});
    ListFill::combo(cycle, {});
    QVector<ReferenceStore::EnvironmentVersion> filled;
    auto fill = [&](const QVector<ReferenceStore::EnvironmentVersion>& versions) {
        NamedKeys entries;
        for (const auto& v : versions)
            entries.push_back({v.versionKey, v.appName});
        ListFill::combo(schedule, entries);
        ListFill::combo(cycle, entries);
    };
    try {
        fill(ReferenceStore::environmentVersions(m_globals.repo(), m_globals.CurrentEnvironmentKey,
                                                 &filled));
        ListFill::select(schedule, ComboIndexByItemData(schedule, m_globals.CurrentVersionKey));
        ListFill::select(cycle, ComboIndexByItemData(cycle, m_globals.CurrentVersionKey));
    } catch (const DbError& e) {
        fill(filled);
        showError(QStringLiteral("Error while refreshing Applications : "), e);
    }
}

namespace {
void refreshKeywords(Globals& g, QListWidget* list, const QString& prefix)
{
    ListFill::list(list, {});
    try {
        ListFill::list(list, ReferenceStore::keywords(g.repo(), g.CurrentAppKey));
    } catch (const DbError& e) {
        Prompt::error(prefix + e.message());
    }
}
} // namespace

void frmMainForm::RefreshProcessKeywords()
{
    refreshKeywords(m_globals, m_process->ui.lbProcessAvailableKeywords,
                    QStringLiteral("Error refreshing process keywords: "));
}

void frmMainForm::RefreshCycleKeywords()
{
    refreshKeywords(m_globals, m_cycle->ui.lbCycleAvailableKeywords,
                    QStringLiteral("Error refreshing Cycle keywords: "));
}

void frmMainForm::RefreshScheduleKeywords()
{
    refreshKeywords(m_globals, m_schedule->ui.lbScheduleAvailableKeywords,
                    QStringLiteral("Error refreshing Schedule keywords: "));
}

// ---- save prompts ----

namespace {
// Yes: remember the list's selection, save, restore it; the prompt then reports whether the
// save failed. `guard` sets bRefreshing around it, as all prompts but the process one do.
// The entry is found again by its key: a save that renames a record re-sorts the list, and
// the same position would then highlight another record.
bool answerYes(MainState& s, QListWidget* list, const std::function<void()>& save, bool guard)
{
    const int index = list ? list->currentRow() : -1;
    const int key = index >= 0 ? ListFill::listKey(list, index) : 0;
    if (guard)
        s.bRefreshing = true;
    save();
    if (list)
        ListFill::select(list, index >= 0 ? ListFill::rowOfKey(list, key) : -1);
    if (guard)
        s.bRefreshing = false;
    return !s.bSaveSucceeded;
}
} // namespace

bool frmMainForm::ProcessExitCancel()
{
    if (!m_state.bProcessChanged)
        return false;
    switch (Prompt::yesNoCancel(QStringLiteral("Save changes to this Process?"))) {
    case Prompt::Answer::Yes:
        return answerYes(
            m_state, m_process->ui.lbProcessList, [this] { m_process->SaveProcessHeader(); },
            false);
    case Prompt::Answer::No:
        m_state.bProcessChanged = false;
        return false;
    default:
        return true;
    }
}

bool frmMainForm::CycleExitCancel()
{
    if (!m_state.bCycleChanged)
        return false;
    switch (Prompt::yesNoCancel(QStringLiteral("Save changes to this Cycle?"))) {
    case Prompt::Answer::Yes:
        return answerYes(
            m_state, m_cycle->ui.lbCycleList, [this] { m_cycle->SaveCycleHeader(); }, true);
    case Prompt::Answer::No:
        m_state.bCycleChanged = false;
        return false;
    default:
        return true;
    }
}

bool frmMainForm::CycleProcessExitCancel()
{
    if (!m_state.bCycleProcessChanged)
        return false;
    switch (Prompt::yesNoCancel(QStringLiteral("Save changes to this Cycle Process?"))) {
    case Prompt::Answer::Yes:
        return answerYes(
            m_state, m_cycle->ui.lbSelectedProcesses, [this] { m_cycle->SaveCycleProcess(); },
            true);
    case Prompt::Answer::No:
        m_state.bCycleProcessChanged = false;
        return false;
    default:
        return true;
    }
}

bool frmMainForm::ScheduleExitCancel()
{
    if (!m_state.bScheduleChanged)
        return false;
    switch (Prompt::yesNoCancel(QStringLiteral("Save changes to this Schedule?"))) {
    case Prompt::Answer::Yes:
        return answerYes(
            m_state, m_schedule->ui.lbScheduleList, [this] { m_schedule->SaveSchedule(); }, true);
    case Prompt::Answer::No:
        return false; // the flag stays set: the next exit asks again
    default:
        return true;
    }
}

bool frmMainForm::RequirementsExitCancel()
{
    if (!m_state.bRequirementsChanged)
        return false;
    switch (Prompt::yesNoCancel(QStringLiteral("Save changes to Requirements?"))) {
    case Prompt::Answer::Yes:
        return answerYes(
            m_state, nullptr, [this] { m_requirements->SaveRequirements(); }, true);
    case Prompt::Answer::No:
        return false; // the flag stays set: the next exit asks again
    default:
        return true;
    }
}

// ---- exit ----

bool frmMainForm::exitPromptsCancel()
{
    return ProcessExitCancel() || CycleExitCancel() || CycleProcessExitCancel() ||
           RequirementsExitCancel() || ScheduleExitCancel();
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
