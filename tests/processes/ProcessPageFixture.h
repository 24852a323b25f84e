#pragma once

#include "MainWindowHarness.h"
#include "common/ListLookup.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"

#include <QSqlQuery>
#include <QSqlRecord>

// The real main window on the Process tab, and the few moves a user makes there.
class ProcessPage {
public:
    // Signed in as the basics' first user, on their first version unless another is given.
    ProcessPage(TestRepo& repo, const TestRepo::Basics& b, int versionKey = 0)
        : m_harness(repo)
    {
        repo.globals().CurrentUserKey = b.user;
        w = m_harness.open(versionKey ? versionKey : b.version);
        if (w)
            MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    }

    // The tab's widgets, found again when the window is another.
    const ProcessEditorForm& ui()
    {
        if (!m_ui || m_ui->root != &w->processEditor())
            m_ui.emplace(&w->processEditor());
        return *m_ui;
    }
    MainState& state() { return w->state(); }

    // A click on the entry of that name (the list raises what a user's click raises).
    void open(const QString& name)
    {
        const int row = ListIndexByText(ui().lbProcessList, name);
        QVERIFY2(row >= 0, qPrintable("not listed: " + name));
        setCurrentRow(ui().lbProcessList, row);
    }
    // A click on the box or circle of a check box or option button.
    void tick(QAbstractButton* b)
    {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // Where the focus went (the offscreen window is never active, so ask the window).
    QWidget* focus() { return w->focusWidget(); }
    void typeName(const QString& text)
    {
        ui().txtProcessName->clear();
        QTest::keyClicks(ui().txtProcessName, text);
    }

    frmMainForm* w = nullptr;

private:
    std::optional<ProcessEditorForm> m_ui;
    MainWindowHarness m_harness;
};

// Every row of the tables a process write touches, in key order: equal snapshots mean the
// repository is exactly as it was.
inline QStringList snapshot(TestRepo& repo)
{
    const QVector<std::pair<QString, QString>> tables{{"tProcess", "iProcessKey"},
                                                      {"tStepWindow", "iStepWindowKey"},
                                                      {"tStep", "iStepKey"},
                                                      {"tKeywordRel", "iKeywordRelKey"},
                                                      {"tCycleProcess", "iCycleProcessKey"},
                                                      {"tCycle", "iCycleKey"}};
    return repo.snapshot(tables);
}
