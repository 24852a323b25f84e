#include "requirements/RequirementsPage.h"

#include "mainwindow/frmMainForm.h"

RequirementsPage::RequirementsPage(frmMainForm& main, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_state(main.state())
{
    ui.setupUi(this);
}

void RequirementsPage::RefreshRequirements() {}

void RequirementsPage::SaveRequirements() { m_state.bSaveSucceeded = false; }
