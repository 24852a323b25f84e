#pragma once

#include "ui_CycleEditor.h"

#include <QWidget>

class frmMainForm;
struct MainState;

// The Cycle tab: the cycle header editor with its keywords, and the cycle's process sequence.
class CycleEditor : public QWidget {
    Q_OBJECT
public:
    explicit CycleEditor(frmMainForm& main, QWidget* parent = nullptr);

    Ui::CycleEditor ui;

    // The saves CycleExitCancel and CycleProcessExitCancel run when the user answers Yes.
    void SaveCycleHeader();
    void SaveCycleProcess();

private:
    void connectChangeHandlers();
    void markChanged(bool nameEdited);

    frmMainForm& m_main;
    MainState& m_state;
};
