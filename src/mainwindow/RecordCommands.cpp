#include "mainwindow/RecordCommands.h"

#include "cycles/CycleEditor.h"
#include "dialogs/ReportComponent.h"
#include "dialogs/frmRecordInfo.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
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
    // The buttons stand on the editors' pages; the window finds them by name.
    const auto button = [m](const char* name) {
        return m->findChild<QPushButton*>(QLatin1String(name));
    };
    QObject::connect(button("cmdProcessInfo"), &QPushButton::clicked, m,
                     [m] { showInfo(*m, InfoStore::Kind::Process); });
    QObject::connect(button("cmdCycleInfo"), &QPushButton::clicked, m,
                     [m] { showInfo(*m, InfoStore::Kind::Cycle); });
    QObject::connect(button("cmdScheduleInfo"), &QPushButton::clicked, m,
                     [m] { showInfo(*m, InfoStore::Kind::Schedule); });

    QObject::connect(button("cmdPrintProcess"), &QPushButton::clicked, m, [m] {
        print(*m, ReportComponent::ProcessReport, m->processEditor().nameShown());
    });
    QObject::connect(button("cmdPrintCycle"), &QPushButton::clicked, m, [m] {
        print(*m, ReportComponent::CycleReport, m->cycleEditor().nameShown());
    });
    QObject::connect(button("cmdPrintSchedule"), &QPushButton::clicked, m, [m] {
        print(*m, ReportComponent::ScheduleReport, m->scheduleEditor().nameShown());
    });
}

void connectRequirementsCommands(frmMainForm& main)
{
    frmMainForm* m = &main;
    QObject::connect(m->findChild<QPushButton*>(QStringLiteral("cmdPrintRequirement")),
                     &QPushButton::clicked, m,
                     [m] { print(*m, ReportComponent::RequirementsReport, QString()); });
}
