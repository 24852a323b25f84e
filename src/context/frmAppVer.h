#pragma once

#include "ui_frmAppVer.h"

#include <QDialog>

struct Globals;
struct MainState;

// Chooses, once per run, the application version everything in the main window belongs to.
class frmAppVer : public QDialog {
    Q_OBJECT
public:
    frmAppVer(Globals& globals, MainState& state, QWidget* parent = nullptr);

    Ui::frmAppVer ui;

    void reject() override; // Cancel and the window frame's close

private:
    void load();
    void selectionChanged();
    void okClicked();

    Globals& m_globals;
    MainState& m_state;
    bool m_loading = true;
    int m_lastVerKey = 0;
};
