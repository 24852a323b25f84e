#pragma once

#include "keywords/KeywordStore.h"

#include <QVector>
#include <functional>

class QListWidget;
struct Globals;
struct MainState;

// The "Available Keywords" and "Selected Keywords" lists of one editor and the moves between
// them. One object per editor, made in its constructor:
//
//     m_keywords(main.globals(), main.state(), ui.lbCycleAvailableKeywords,
//                ui.lbCycleKeywords, KeywordStore::Owner::Cycle,
//                [this] { setModified(true); ui.cmdSaveCycleHeader->setEnabled(true); })
//
// and the buttons connected to add() and remove() with the editor's current record key.
// Both lists take several entries at once; each move takes every selected one, writes them in
// one statement, and appends them at the end of the other list in the order they stood.
//
// Processes write every move at once (the selected entries carry iKeywordRelKey) and never
// call recordChanged. Cycles and schedules: Add only moves the entry (it carries iKeywordKey)
// and calls recordChanged; Remove deletes the row at once, moves the entry and calls
// recordChanged; the record's Save calls synchronise() inside its transaction.
//
// recordChanged runs while bRefreshing is set: mark the edit and enable Save directly,
// not through a change handler that ignores calls while bRefreshing.
// Every move shows its own error message; fill() and synchronise() throw DbError for the
// caller to report with its own prefix (and roll back, for synchronise).
class KeywordLists {
public:
    KeywordLists(Globals& globals, MainState& state, QListWidget* available, QListWidget* selected,
                 KeywordStore::Owner owner, std::function<void()> recordChanged = {});

    // Opening a stored record: both lists from its rows and the application's keywords.
    // On an error the selected list holds the rows read before it; the error is rethrown.
    void fill(int ownerKey);
    // New record: empties the selected list (the caller refills the available one with its
    // Refresh...Keywords routine).
    void clearSelected();

    // "Add >>" and "<< Remove" of the selected entries for the record with key ownerKey.
    // Nothing selected: nothing.
    void add(int ownerKey);
    void remove(int ownerKey);

    // Cycle and schedule Save: rows for the selected keywords that have none yet.
    void synchronise(int ownerKey);
    // iKeywordKey of each selected entry, top to bottom (cycles and schedules).
    QVector<int> selectedKeywordKeys() const;

private:
    void addProcess(int processKey);
    void removeProcess();
    void addToRecord();
    void removeFromRecord(int ownerKey);

    Globals& m_globals;
    MainState& m_state;
    QListWidget* m_available;
    QListWidget* m_selected;
    KeywordStore::Owner m_owner;
    std::function<void()> m_recordChanged;
};
