#include "mainwindow/RecordCommands.h"

#include "cycles/CycleEditor.h"
#include "dialogs/ReportComponent.h"
#include "dialogs/frmRecordInfo.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

namespace {

// A new dialog for one showing, handed the key of the record its editor shows.
void showInfo(frmMainForm& main, InfoStore::Kind kind)
{
    frmRecordInfo dialog(kind, main.globals(), main.state(), &main);
    if (kind == InfoStore::Kind::Process)
        dialog.iProcessKey = main.state().iCurrentProcessKey;
    else if (kind == InfoStore::Kind::Cycle)
        dialog.iCycleKey = main.state().iCurrentCycleKey;
    dialog.run();
}

// The name as its box shows it, saved or not; no key is passed. The component shows the
// wait cursor and reports its own failures.
void print(frmMainForm& main, int kind, const QString& name)
{
    main.report().PrintRequest(kind, name, 0, 0, 0, 0, 0, 0);
}

} // namespace

void connectRecordCommands(frmMainForm& main, ProcessEditor& process, CycleEditor& cycle,
                           ScheduleEditor& schedule)
{
    frmMainForm* m = &main;
    QObject::connect(&process, &ProcessEditor::infoRequested, m,
                     [m] { showInfo(*m, InfoStore::Kind::Process); });
    QObject::connect(&cycle, &CycleEditor::infoRequested, m,
                     [m] { showInfo(*m, InfoStore::Kind::Cycle); });
    QObject::connect(&schedule, &ScheduleEditor::infoRequested, m,
                     [m] { showInfo(*m, InfoStore::Kind::Schedule); });

    QObject::connect(&process, &ProcessEditor::printRequested, m, [m] {
        print(*m, ReportComponent::ProcessReport, m->processEditor().nameShown());
    });
    QObject::connect(&cycle, &CycleEditor::printRequested, m, [m] {
        print(*m, ReportComponent::CycleReport, m->cycleEditor().nameShown());
    });
    QObject::connect(&schedule, &ScheduleEditor::printRequested, m, [m] {
        print(*m, ReportComponent::ScheduleReport, m->scheduleEditor().nameShown());
    });
}

void connectRequirementsCommands(frmMainForm& main, RequirementsPage& requirements)
{
    frmMainForm* m = &main;
    QObject::connect(&requirements, &RequirementsPage::printRequested, m,
                     [m] { print(*m, ReportComponent::RequirementsReport, QString()); });
}
