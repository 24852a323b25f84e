#include "schedules/ScheduleEditor.h"

#include "mainwindow/frmMainForm.h"

ScheduleEditor::ScheduleEditor(frmMainForm& main, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_state(main.state())
{
    ui.setupUi(this);
    connectChangeHandlers();
}

void ScheduleEditor::connectChangeHandlers()
{
    connect(ui.txtScheduleName, &QLineEdit::textEdited, this, [this] { markChanged(true); });
    connect(ui.txtScheduleDesc, &QLineEdit::textEdited, this, [this] { markChanged(false); });
    connect(ui.cbScheduleStatus, &QComboBox::activated, this, [this] { markChanged(false); });
}

void ScheduleEditor::markChanged(bool nameEdited)
{
    if (m_state.bRefreshing)
        return;
    m_state.bScheduleChanged = true;
    ui.cmdSaveSchedule->setEnabled(true);
    if (nameEdited)
        ui.cmdSaveScheduleAs->setEnabled(true);
}

void ScheduleEditor::SaveSchedule() { m_state.bSaveSucceeded = false; }
