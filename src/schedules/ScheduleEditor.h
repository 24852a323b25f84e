#pragma once

#include "ui_ScheduleEditor.h"

#include <QWidget>

class frmMainForm;
struct MainState;

// The Schedule tab: the schedule editor with its keywords, and the schedule's cycle sequence.
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleEditor(frmMainForm& main, QWidget* parent = nullptr);

    Ui::ScheduleEditor ui;

    // The save ScheduleExitCancel runs when the user answers Yes.
    void SaveSchedule();

private:
    void connectChangeHandlers();
    void markChanged(bool nameEdited);

    frmMainForm& m_main;
    MainState& m_state;
};
