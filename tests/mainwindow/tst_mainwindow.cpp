#include "MainWindowHarness.h"
#include "cycles/CycleEditor.h"
#include "dialogs/Prompt.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "schedules/ScheduleEditor.h"

class tst_mainwindow : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void loadsWithCaptions();
};

void tst_mainwindow::loadsWithCaptions()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Tarsel - Order Entry - 1.0"));
    QCOMPARE(w->processEditor().ui.grpProcesses->title(), QString("Processes for Order Entry - 1.0"));
    QCOMPARE(w->cycleEditor().ui.grpCycles->title(), QString("Cycles for Order Entry - 1.0"));
    QCOMPARE(w->ui.SSMainTab->currentIndex(), 0);
    QVERIFY(!w->processEditor().ui.SSProcessTab->isTabEnabled(1));
    QCOMPARE(w->processEditor().ui.cbProcessStatus->currentText(), QString("Planning"));
    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT")) {
        w->resize(1000, 700);
        for (int i = 0; i < 4; ++i) {
            w->ui.SSMainTab->setCurrentIndex(i);
            w->grab().save(QStringLiteral("%1/main-%2.png").arg(qEnvironmentVariable("TARSEL_SCREENSHOT")).arg(i));
        }
    }
    QVERIFY(Prompt::unexpected().isEmpty());
}

TARSEL_TEST_MAIN(tst_mainwindow)
#include "tst_mainwindow.moc"
