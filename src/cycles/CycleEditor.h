#pragma once

#include "cycles/CycleStore.h"
#include "ui_CycleEditor.h"

#include <QWidget>
#include <memory>

class frmMainForm;
class CycleProcessesPage;
class KeywordLists;
struct Globals;
struct MainState;

// The Cycle tab: the cycle header editor with its keywords and Save As on the "Definition"
// page; the cycle's process sequence on the "Cycle Processes" page (CycleProcessesPage).
class CycleEditor : public QWidget {
    Q_OBJECT
public:
    explicit CycleEditor(frmMainForm& main, QWidget* parent = nullptr);
    ~CycleEditor() override;

    Ui::CycleEditor ui;

    // The saves CycleExitCancel and CycleProcessExitCancel run when the user answers Yes.
    void SaveCycleHeader();
    void SaveCycleProcess();

    // Stores status key 6 in the shown cycle and shows "Development"; run by the sequence
    // edits inside their transaction. A failure is reported and leaves that transaction going.
    void UpdateCycleStatus();

    // RefreshProcesses gave lbAvailableProcesses the current version's processes: the source
    // version shows that version again.
    void availableProcessesRefilled();

private:
    void connectHandlers();
    void markChanged(bool nameEdited);

    void openCycle(int row);
    void newCycle();
    void deleteCycle();
    void saveCycleAs();
    void dependencyChanged(int index);
    void layoutChanged(int index);
    // RefreshCycles, keeping the Schedule tab's source version in step with its list.
    void refreshCycles();

    void showFields(const CycleStore::Cycle& c);
    void showBinding(const CycleStore::Binding& b);
    // After a save found another user's change: the stored cycle, the user's edits dropped.
    void reloadCycle();
    // The fields as Save stores them; Save As keeps an empty description empty.
    CycleStore::Cycle fieldsShown(bool emptyDescriptionAsBlank) const;

    frmMainForm& m_main;
    Globals& m_globals;
    MainState& m_state;
    std::unique_ptr<KeywordLists> m_keywords;
    std::unique_ptr<CycleProcessesPage> m_processes;
    // The cycle as opened or last saved here: Save writes only over this version of it.
    EditStamp m_opened;
    QString m_openedName;
};
