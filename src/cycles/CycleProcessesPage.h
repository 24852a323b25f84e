#pragma once

#include "common/KeyedRows.h"
#include "cycles/CycleStore.h"

#include <QObject>
#include <functional>

class FindingsPanel;
class EditorHost;
struct Globals;
struct MainState;
namespace Ui {
class CycleEditor;
}

// The "Cycle Processes" page of the cycle tab: the cycle's sequence of processes, stored at
// once on every insert and remove, and the Data frame with the binding of one position.
//
// The list and the table stay in step: for n positions the stored numbers are 1..n and the
// entry at list position i is the row numbered i + 1. The Data frame refers to the position
// last opened or inserted, or to none (after a removal, and when another cycle is shown).
class CycleProcessesPage : public QObject {
    Q_OBJECT
public:
    // markDevelopment stores and shows the "Development" status of the cycle (inside the
    // caller's transaction).
    CycleProcessesPage(EditorHost& main, Ui::CycleEditor& ui,
                       std::function<void()> markDevelopment);

    // Opening a cycle: its sequence, the Data frame referring to no position. Throws DbError.
    void showSequence(int cycleKey);
    // A cycle not stored yet: an empty sequence.
    void clear();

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
    void openPosition(int row);
    void layoutChanged(int index);
    void markPositionChanged();
    // The Data frame shows "None" and refers to no position.
    void forgetPosition();
    // The position the Data frame refers to (-1: none).
    void referTo(int row);
    void showInsertedBinding(const CycleStore::Binding& binding);
    // A finding picked in the panel: its position opens as a click on it would open it.
    void selectFinding(int row);

    EditorHost& m_main;
    Globals& m_globals;
    MainState& m_state;
    Ui::CycleEditor& ui;
    std::function<void()> m_markDevelopment;
    FindingsPanel* m_findings; // owned by lbCycleFindings
    QAbstractItemModel* m_versionProcesses = nullptr;
    // Another version's processes, while the source version is another.
    KeyedRowsModel m_otherVersion;
    KeyedRowsFilter* m_available;
    int m_shownCycle = 0;
};
