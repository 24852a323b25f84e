#pragma once

#include "common/KeyedRows.h"
#include "cycles/CycleStore.h"
#include "sequence/ChainCheck.h"
#include "sequence/SequenceUndo.h"

#include <QObject>
#include <functional>

class FindingsPanel;
class EditorHost;
class SequenceList;
struct Globals;
struct MainState;
namespace Ui {
class CycleEditor;
}

// The "Cycle Processes" page of the cycle tab: the cycle's sequence of processes, stored at
// once on every insert and remove, and the Data frame with the binding of one position.
//
// The list and the table stay in step: for n positions the stored numbers are 1..n and the
// entry at list position i is the row numbered i + 1. Several positions may be selected: an
// insert takes every selected available process, a removal or a move every selected position.
// The Data frame refers to the position last opened or inserted while it alone is selected, or
// to none (after a removal, while several or none are selected, when another cycle is shown).
// The sequence edits of the cycle shown can be undone, the last first; each edit, its undo and
// a binding's save stamp the cycle as the user's change.
class CycleProcessesPage : public QObject {
    Q_OBJECT
public:
    // `owner`: the cycle editor, which stamps the cycle and stores and shows its status inside
    // each edit's transaction.
    CycleProcessesPage(EditorHost& main, Ui::CycleEditor& ui, SequenceOwner owner);

    // Opening a cycle: its sequence, the Data frame referring to no position. Throws DbError.
    // The undo history stays only when the cycle is the one it was kept for.
    void showSequence(int cycleKey);
    // Nothing shown: before a cycle is read (Keep: it may be the one shown), and for a cycle
    // not stored yet (Drop: another record, whose edits are not to be undone here).
    enum class History { Keep, Drop };
    void clear(History history = History::Drop);
    // Ctrl+F: into the find box of the sequence.
    void focusFind();

    // The available processes are the current version's (RefreshProcesses filled them): the
    // source version says so, as when the window opened.
    void showCurrentVersionAsSource();
    // The current version's processes, as the process list shows them (kept up to date by the
    // Process tab); the available processes show them until another version is chosen.
    void showVersionProcesses(QAbstractItemModel* rows);
    void showVersionProcesses();

    // Save of the Data frame (also run by the host's save question).
    void SaveCycleProcess();

private:
    void chooseSourceVersion(int index);
    void pickAvailableProcess();
    void insert(bool after);
    void remove();
    // Moves positions, keeping their keys and bindings.
    void move(const QVector<int>& keys, Sequence::Move how);
    void moveSelected(Sequence::Move how);
    void undo();
    // The user's selection in the sequence: one position opens, none or several close the frame.
    void sequenceSelectionChanged();
    // A cancelled question: the opened position is selected again, and stays so until the
    // user's input that asked it is over.
    void keepOpenedSelected();
    void updateSequenceButtons();
    void openPosition(int row);
    void layoutChanged(int index);
    void markPositionChanged();
    // The Data frame shows "None" and refers to no position.
    void forgetPosition();
    // The position the Data frame refers to (-1: none).
    void referTo(int row);
    void showInsertedBinding(const CycleStore::Binding& binding);
    // The binding of the position at `row` as stored, shown on the Data frame; false when the
    // position is gone. Throws DbError.
    bool showStoredBinding(int row);
    // A failed undo: the sequence as stored, nothing selected. Throws DbError.
    void showStoredSequence();
    // The findings after a stored edit shown: judged again where the edit can change them, or
    // as a whole when the list shows another user's edit too.
    void refreshFindingsAfter(const ChainCheck::Edit& edit, bool storedShown);
    // The sequence shown before the edit just recorded, and its findings: what its undo gives
    // back, unless the edit showed another user's changes.
    void keepShown(NamedKeys entries, const std::optional<ChainCheck::Findings>& findings,
                   bool storedShown);
    // A finding picked in the panel: its position opens as a click on it would open it.
    void selectFinding(int row);

    EditorHost& m_main;
    Globals& m_globals;
    MainState& m_state;
    Ui::CycleEditor& ui;
    SequenceOwner m_owner;
    SequenceList* m_sequence; // owned by lbSelectedProcesses
    SequenceUndo m_undo;
    FindingsPanel* m_findings; // owned by lbCycleFindings
    QAbstractItemModel* m_versionProcesses = nullptr;
    // Another version's processes, while the source version is another.
    KeyedRowsModel m_otherVersion;
    KeyedRowsFilter* m_available;
    int m_shownCycle = 0;
    bool m_keepingOpened = false;
    // The binding of the position the Data frame refers to, as read when it was opened: its Save
    // writes only over that one.
    CycleStore::Binding m_loadedBinding;
};
