#include "mainwindow/RecordCommands.h"

#include "cycles/CycleEditor.h"
#include "dialogs/ReportComponent.h"
#include "dialogs/frmRecordInfo.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QPushButton>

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

void connectRecordCommands(frmMainForm& main)
{
    frmMainForm* m = &main;
    auto& process = main.processEditor().ui;
    auto& cycle = main.cycleEditor().ui;
    auto& schedule = main.scheduleEditor().ui;
    QObject::connect(process.cmdProcessInfo, &QPushButton::clicked, m,
                     [m] { showInfo(*m, InfoStore::Kind::Process); });
    QObject::connect(cycle.cmdCycleInfo, &QPushButton::clicked, m,
                     [m] { showInfo(*m, InfoStore::Kind::Cycle); });
    QObject::connect(schedule.cmdScheduleInfo, &QPushButton::clicked, m,
                     [m] { showInfo(*m, InfoStore::Kind::Schedule); });

    QObject::connect(process.cmdPrintProcess, &QPushButton::clicked, m, [m] {
        print(*m, ReportComponent::ProcessReport, m->processEditor().ui.txtProcessName->text());
    });
    QObject::connect(cycle.cmdPrintCycle, &QPushButton::clicked, m, [m] {
        print(*m, ReportComponent::CycleReport, m->cycleEditor().ui.txtCycleName->text());
    });
    QObject::connect(schedule.cmdPrintSchedule, &QPushButton::clicked, m, [m] {
        print(*m, ReportComponent::ScheduleReport, m->scheduleEditor().ui.txtScheduleName->text());
    });
    QObject::connect(main.requirementsPage().ui.cmdPrintRequirement, &QPushButton::clicked, m,
                     [m] { print(*m, ReportComponent::RequirementsReport, QString()); });
}
