#include "mainwindow/CarryCommands.h"

#include "carry/CarryDialogs.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "dialogs/ReportComponent.h"
#include "mainwindow/frmMainForm.h"
#include "schedules/ScheduleEditor.h"

void connectCarryCommands(frmMainForm& main, CycleEditor& cycle, ScheduleEditor& schedule)
{
    frmMainForm* m = &main;
    QObject::connect(&cycle, &CycleEditor::carryForwardRequested, m, [m] {
        frmCarryForward dialog(m->globals(), m);
        if (!dialog.load() || dialog.exec() != QDialog::Accepted)
            return;
        for (const CarryStore::CycleResult& r : dialog.results())
            if (r.status == CarryStore::CycleResult::Status::Carried) {
                m->RefreshCycles();
                break;
            }
    });
    QObject::connect(&cycle, &CycleEditor::compareVersionsRequested, m, [m] {
        frmCompareVersions dialog(
            m->globals(),
            [m](int otherVersion) {
                m->report().PrintRequest(ReportComponent::VersionsReport, QString(), otherVersion,
                                         0, 0, 0, 0, 0);
            },
            m);
        if (dialog.load())
            dialog.exec();
    });
    QObject::connect(&schedule, &ScheduleEditor::carryScheduleRequested, m, [m] {
        const int key = m->state().iCurrentScheduleKey;
        if (key == 0) {
            Prompt::warning(QStringLiteral("Open a stored Schedule to carry it to a version."));
            return;
        }
        frmCarrySchedule dialog(m->globals(), key, m);
        if (dialog.load() && dialog.exec() == QDialog::Accepted)
            m->RefreshSchedules();
    });
}
