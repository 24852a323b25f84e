#include "MainWindowHarness.h"

#include "StartupFixture.h"
#include "common/ListLookup.h"
#include "context/frmAppVer.h"
#include "host/EditState.h"
#include "mainwindow/frmMainForm.h"

MainWindowHarness::MainWindowHarness(TestRepo& repo, int environmentKey)
    : MainWindowHarness(repo, repo.globals(), environmentKey)
{
}

MainWindowHarness::MainWindowHarness(TestRepo& repo, Globals& globals, int environmentKey)
    : m_repo(repo)
    , m_globals(globals)
{
    m_settings = m_dir.filePath(QStringLiteral("quillon.reg"));
    if (!StartupFixture::writeSettings(m_settings,
                                       {{QStringLiteral("EnvironmentKey"), environmentKey}}))
        qFatal("Cannot write the settings file %s", qPrintable(m_settings));
    m_oldRegistry = qgetenv("QUILLON_REGISTRY");
    qputenv("QUILLON_REGISTRY", m_settings.toUtf8());
    globals.CurrentEnvironmentKey = environmentKey;
}

MainWindowHarness::~MainWindowHarness()
{
    discard();
    frmMainForm::setVersionDialogDriver({});
    qputenv("QUILLON_REGISTRY", m_oldRegistry);
}

frmMainForm* MainWindowHarness::open(int versionKey)
{
    frmMainForm::setVersionDialogDriver([versionKey](frmAppVer& dialog) {
        if (versionKey != 0) {
            const int index = ComboIndexByItemData(AppVerForm(&dialog).cbApps, versionKey);
            AppVerForm(&dialog).cbApps->setCurrentIndex(index);
        }
        AppVerForm(&dialog).cmdAppVerOK->click();
    });
    m_window = std::make_unique<frmMainForm>(m_globals);
    if (!m_window->Load()) {
        m_window.reset();
        return nullptr;
    }
    return m_window.get();
}

void MainWindowHarness::discard()
{
    if (!m_window)
        return;
    for (PendingEdit edit : {PendingEdit::Process, PendingEdit::Cycle, PendingEdit::CyclePosition,
                             PendingEdit::Schedule, PendingEdit::Requirements}) {
        if (EditState* editor = m_window->pendingEdit(edit))
            editor->discard();
    }
    // Keep the test's databases open: the window must not close them on the fixture.
    m_window->hide();
    m_window.reset();
}

bool modified(frmMainForm* w, PendingEdit edit)
{
    const EditState* editor = w->pendingEdit(edit);
    return editor && editor->isModified();
}

void setModified(frmMainForm* w, PendingEdit edit, bool modified)
{
    if (edit != PendingEdit::Requirements)
        w->processEditor();
    w->pendingEdit(edit)->setModified(modified);
}
