#pragma once

#include "common/KeyedRows.h"
#include "common/MainState.h"
#include "common/ReferenceStore.h"
#include "host/EditorHost.h"
#include "trace/frmTrace.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

struct Globals;
class EditState;
class frmAppVer;
class ProcessEditor;
class CycleEditor;
class ScheduleEditor;
class RequirementsPage;
class ReportComponent;
class ReconnectQuestion;
namespace Ui {
class frmMainForm;
}

// The main window: four tabs of editors, the form-wide state, the save prompts, the exit and
// the reference lists every editor chooses from.
class frmMainForm : public QMainWindow, public EditorHost {
    Q_OBJECT
public:
    explicit frmMainForm(Globals& globals, QWidget* parent = nullptr);
    ~frmMainForm() override;

    // The window load: the version dialog, the lists, the captions; then the window shows.
    // False when the version dialog was cancelled (the window is not shown).
    bool Load();

    Globals& globals() override { return m_globals; }
    MainState& state() override { return m_state; }
    bool saveOrCancel(PendingEdit edit) override;
    void refresh(ReferenceList list) override;
    // The editor tabs are built and their lists filled when first shown; asking for one here
    // counts as showing it (it is built and filled if it was not yet).
    ProcessEditor& processEditor();
    CycleEditor& cycleEditor();
    ScheduleEditor& scheduleEditor();
    RequirementsPage& requirementsPage() { return *m_requirements; }
    ReportComponent& report() { return *m_report; }

    // Reference lists.
    void InitRecordSets();
    void RefreshRoles();
    void RefreshRequirements();
    void RefreshStates();
    void RefreshStatuses();
    void RefreshUsers();
    void RefreshProcesses();
    void RefreshCycles();
    void RefreshSchedules();
    void RefreshLayouts();
    void RefreshApplications();
    void RefreshProcessKeywords();
    void RefreshCycleKeywords();
    void RefreshScheduleKeywords();

    // The editor holding `edit`, which the save question asks about; nullptr while its tab is
    // not built (it holds no edits then).
    EditState* pendingEdit(PendingEdit edit);

    // Any Exit button.
    void cmdExit_Click();

    // Tests answer the version dialog through this instead of a modal run.
    static void setVersionDialogDriver(std::function<void(frmAppVer&)> driver);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::frmMainForm> m_form;
    Ui::frmMainForm& ui; // the form, by the name the handlers use

    bool exitPromptsCancel();
    // The lists the window fills, in the order the load fills them, as bits of a set.
    enum List : unsigned {
        Roles = 1u << 0,
        Requirements = 1u << 1,
        States = 1u << 2,
        Statuses = 1u << 3,
        Users = 1u << 4,
        Processes = 1u << 5,
        Cycles = 1u << 6,
        CycleKeywords = 1u << 7,
        Schedules = 1u << 8,
        ScheduleKeywords = 1u << 9,
        Layouts = 1u << 10,
        Applications = 1u << 11,
        ProcessKeywords = 1u << 12,
    };
    // The tabs (as bits of their page index) that show `list`.
    static unsigned tabsOf(List list);
    // True when no shown tab shows `list`: it is marked to be filled when one is shown, and the
    // caller fills nothing now. Otherwise the caller fills it and it is up to date.
    bool deferred(List list);
    // The three editor tabs built (together: they show each other's rows), without their lists.
    void buildEditors();
    // The tab at `index` counted as shown: built, and every list it shows that a refill passed
    // by filled now, in the load's order.
    void tabShown(int index);
    // The lists marked to be filled that a shown tab shows, in the load's order.
    void fillPending();
    // The frame's part of the load for the editor tabs: captions, first pages, second pages off.
    void showLoadedEditors();
    // The process lists refilled, with the rows given when the caller read them already.
    void refreshProcesses(std::optional<KeyedRowList> read);
    // The version's processes as the process lists hold them, the fixed "None" entry first.
    KeyedRowList readProcessRows();
    void mainTabChanged(int index);
    // The trace of the requirements, and the records it opens in their tabs.
    void openTrace();
    frmTrace::Opened openFromTrace(TraceModel::Level level, int key);
    // The three editors' second pages: available only while a stored record is shown.
    void setSecondPagesAvailable(bool process, bool cycle, bool schedule);

    Globals& m_globals;
    MainState m_state;
    std::unique_ptr<ProcessEditor> m_process;
    std::unique_ptr<CycleEditor> m_cycle;
    std::unique_ptr<ScheduleEditor> m_schedule;
    std::unique_ptr<RequirementsPage> m_requirements;
    std::unique_ptr<ReportComponent> m_report;
    std::unique_ptr<ReconnectQuestion> m_reconnect;
    bool m_loading = false;
    // Past the load's captions: a tab built later takes them at once.
    bool m_loaded = false;
    // Page indexes of SSMainTab that were shown (the Requirements tab is shown at load).
    unsigned m_shownTabs = 1u;
    // Lists a refill passed by because no shown tab showed them.
    unsigned m_pending = 0;
    bool m_closing = false;
};
