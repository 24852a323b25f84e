#pragma once

#include "ui_ProcessEditor.h"

#include <QWidget>

class frmMainForm;
struct MainState;

// The Process tab: the process header editor, its keyword page and the list filter.
class ProcessEditor : public QWidget {
    Q_OBJECT
public:
    explicit ProcessEditor(frmMainForm& main, QWidget* parent = nullptr);

    Ui::ProcessEditor ui;

    // The header save; ProcessExitCancel runs it when the user answers Yes.
    void SaveProcessHeader();

private:
    void connectChangeHandlers();
    void markChanged(bool nameEdited);

    frmMainForm& m_main;
    MainState& m_state;
};
