#pragma once

#include "ui_RequirementsPage.h"

#include <QWidget>

class frmMainForm;
struct MainState;

// The Requirements tab: the grid over the requirements store, its Save, import and export.
class RequirementsPage : public QWidget {
    Q_OBJECT
public:
    explicit RequirementsPage(frmMainForm& main, QWidget* parent = nullptr);

    Ui::RequirementsPage ui;

    // Refills the requirements store from the repository, the grid and cbProcessRequirement.
    void RefreshRequirements();
    // The save RequirementsExitCancel runs when the user answers Yes.
    void SaveRequirements();

private:
    frmMainForm& m_main;
    MainState& m_state;
};
