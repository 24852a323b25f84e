#include "cycles/CycleEditor.h"

#include "mainwindow/frmMainForm.h"

CycleEditor::CycleEditor(frmMainForm& main, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_state(main.state())
{
    ui.setupUi(this);
    connectChangeHandlers();
}

void CycleEditor::connectChangeHandlers()
{
    connect(ui.txtCycleName, &QLineEdit::textEdited, this, [this] { markChanged(true); });
    connect(ui.txtCycleDesc, &QPlainTextEdit::textChanged, this, [this] { markChanged(false); });
    for (QComboBox* c : {ui.cbCycleState, ui.cbCycleStatus, ui.cbCycleFileInstance})
        connect(c, &QComboBox::activated, this, [this] { markChanged(false); });
    connect(ui.ckCycleManual, &QCheckBox::clicked, this, [this] { markChanged(false); });
    connect(ui.cbCycleProcessFileInstance, &QComboBox::activated, this, [this] {
        if (!m_state.bRefreshing)
            m_state.bCycleProcessChanged = true;
    });
}

void CycleEditor::markChanged(bool nameEdited)
{
    if (m_state.bRefreshing)
        return;
    m_state.bCycleChanged = true;
    ui.cmdSaveCycleHeader->setEnabled(true);
    if (nameEdited)
        ui.cmdSaveCycleAs->setEnabled(true);
}

void CycleEditor::SaveCycleHeader() { m_state.bSaveSucceeded = false; }

void CycleEditor::SaveCycleProcess() { m_state.bSaveSucceeded = false; }
