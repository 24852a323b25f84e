#pragma once

#include "TestRepo.h"

#include <QTemporaryDir>
#include <memory>

class frmMainForm;

// The real main window, loaded offscreen on a TestRepo: a settings file of its own for the
// environment, and the version dialog answered with the chosen version.
class MainWindowHarness {
public:
    // Writes the settings file and points QUILLON_REGISTRY at it.
    explicit MainWindowHarness(TestRepo& repo, int environmentKey = 1);
    ~MainWindowHarness();

    // Builds and loads the window on `versionKey` (0: the dialog's preselection). Returns the
    // window, shown, or nullptr when the load was cancelled.
    frmMainForm* open(int versionKey = 0);
    frmMainForm* window() { return m_window.get(); }
    QString settingsPath() const { return m_settings; }

    // Closes the window without any question (the test decides what happens to edits).
    void discard();

private:
    TestRepo& m_repo;
    QTemporaryDir m_dir;
    QString m_settings;
    QByteArray m_oldRegistry;
    std::unique_ptr<frmMainForm> m_window;
};

// Finds a child widget by object name, failing the test readably when it is missing.
template <typename T> T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w)
        qWarning("No child widget named %s", name);
    return w;
}
