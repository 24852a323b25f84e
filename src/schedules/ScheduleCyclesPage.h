#pragma once

#include "common/KeyedRows.h"
#include "sequence/SequenceUndo.h"

#include <QObject>
#include <functional>

class FindingsPanel;
class EditorHost;
class SequenceList;
struct Globals;
struct MainState;
namespace Ui {
class ScheduleEditor;
}

// The "Schedule Cycles" page of the schedule tab: the schedule's sequence of cycles, taken from
// any version of the environment and stored at once on every insert and remove.
//
// The list and the table stay in step: for n positions the stored numbers are 1..n and the
// entry at list position i is the row numbered i + 1. A failed edit changes neither. Several
// positions may be selected: an insert takes every selected available cycle, a removal or a
// move every selected position. The sequence edits of the schedule shown can be undone, the
// last first; each edit and its undo stamp the schedule as the user's change.
class ScheduleCyclesPage : public QObject {
    Q_OBJECT
public:
    // `owner`: the schedule editor, which stamps the schedule and stores and shows its status
    // inside each edit's transaction.
    ScheduleCyclesPage(EditorHost& main, Ui::ScheduleEditor& ui, SequenceOwner owner);

    // Opening a schedule: its sequence. Throws DbError, the list holding the positions read.
    // The undo history stays only when the schedule is the one it was kept for.
    void showSequence(int scheduleKey);
    // A schedule not stored yet: an empty sequence, and no edits to undo.
    void clear();
    // Ctrl+F: into the find box of the sequence.
    void focusFind();
    // The available cycles are the current version's (RefreshCycles filled them): the source
    // version says so, as when the window opened.
    void showCurrentVersionAsSource();
    // The current version's cycles, as the cycle list shows them (kept up to date by the Cycle
    // tab); the available cycles show them until another version is chosen.
    void showVersionCycles(QAbstractItemModel* rows);
    void showVersionCycles();

private:
    void chooseSourceVersion(int index);
    void insert(bool after);
    void remove();
    // Moves positions, keeping their keys and versions.
    void move(const QVector<int>& keys, Sequence::Move how);
    void moveSelected(Sequence::Move how);
    void undo();
    void updateSequenceButtons();
    // A failed undo: the sequence as stored, nothing selected. Throws DbError.
    void showStoredSequence();

    Globals& m_globals;
    MainState& m_state;
    Ui::ScheduleEditor& ui;
    SequenceOwner m_owner;
    SequenceList* m_sequence; // owned by lbSelectedCycles
    SequenceUndo m_undo;
    FindingsPanel* m_findings; // owned by lbScheduleFindings
    int m_shownSchedule = 0;
    QAbstractItemModel* m_versionCycles = nullptr;
    // Another version's cycles, while the source version is another.
    KeyedRowsModel m_otherVersion;
    KeyedRowsFilter* m_available;
};
