#include "processes/ProcessEditor.h"

#include "mainwindow/frmMainForm.h"

#include <QCheckBox>
#include <QComboBox>

ProcessEditor::ProcessEditor(frmMainForm& main, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_state(main.state())
{
    ui.setupUi(this);
    connectChangeHandlers();
}

void ProcessEditor::connectChangeHandlers()
{
    connect(ui.txtProcessName, &QLineEdit::textEdited, this, [this] { markChanged(true); });
    connect(ui.txtProcessDesc, &QPlainTextEdit::textChanged, this, [this] { markChanged(false); });
    for (QComboBox* c : {ui.cbProcessRole, ui.cbProcessState, ui.cbProcessRequirement,
                         ui.cbProcessStatus, ui.cbProcessOwner, ui.cbProcessFileInstance})
        connect(c, &QComboBox::activated, this, [this] { markChanged(false); });
    for (QCheckBox* c : {ui.ckProcessManual, ui.ckProcessState})
        connect(c, &QCheckBox::clicked, this, [this] { markChanged(false); });
}

void ProcessEditor::markChanged(bool nameEdited)
{
    if (m_state.bRefreshing)
        return;
    m_state.bProcessChanged = true;
    ui.cmdSaveProcessHeader->setEnabled(true);
    if (nameEdited)
        ui.cmdSaveProcessAs->setEnabled(true);
}

void ProcessEditor::SaveProcessHeader()
{
    // The process editor's own work lands here.
    m_state.bSaveSucceeded = false;
}
