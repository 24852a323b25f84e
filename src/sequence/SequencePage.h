#pragma once

#include "common/KeyedRows.h"
#include "data/NamedKey.h"
#include "data/Sequence.h"
#include "sequence/ChainCheck.h"
#include "sequence/PositionStore.h"
#include "sequence/SequenceOwner.h"
#include "sequence/SequenceUndo.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

class Db;
class EditorHost;
class FindingsPanel;
class QAbstractItemModel;
class QComboBox;
class QListView;
class SequenceList;
struct Globals;
struct MainState;

namespace Ui {
class SequencePage;
}

// How a sequence names the controls of its page, and what they say where sequences differ: each
// control of the page's form (by its name there) takes the object name the window, its tests and
// its scripts know it by, and a caption, a tool tip and an accessible name where it has one.
struct SequenceCaption {
    const char* formName;
    const char* objectName;
    QString text = {}; // a button's text, a box's title
    QString toolTip = {};
    QString accessibleName = {};
};
using SequenceCaptions = QVector<SequenceCaption>;

// How a page names its edits in its messages, and what its drags carry.
struct SequenceTexts {
    QString dragFormat;
    QString insertError;
    QString appendError;
    QString removeError;
    QString moveError;
    QString undoError;
    QString sourceVersionError;
    QString checkError;
};

// A record's sequence on its page (a cycle's processes, a schedule's cycles), each edit stored at
// once: inserts of the available entries selected, removals and moves of the selected positions
// (by the buttons, the keys or a drag), and their undo, the last first. Each edit, and its undo,
// runs in one transaction with the owner's stamp and status; the list follows only what was
// stored, and shows the sequence as stored when another user edited it too.
//
// The list and the table stay in step: for n positions the stored numbers are 1..n and the
// entry at list position i is the row numbered i + 1. A failed edit changes neither.
//
// What differs between sequences is the subclass's: the store's insert and removal, the check,
// and what a position holds beyond its entry (a cycle position's binding frame).
//
// The page is a widget with its own form (the source version, the available list with its Find
// box, the edit buttons, the sequence with its Find box and the findings), which puts itself at
// the top of the record's tab, before the tab's own controls in the Tab order.
class SequencePage : public QWidget {
    Q_OBJECT
public:
    // Opening a record: its sequence. Throws DbError. The undo history stays only when the
    // record is the one it was kept for.
    void showSequence(int ownerKey);
    // Nothing shown: before a record is read (Keep: it may be the one shown), and for a record
    // not stored yet (Drop: another record, whose edits are not to be undone here).
    enum class History { Keep, Drop };
    void clear(History history = History::Drop);
    // Ctrl+F: into the find box of the sequence.
    void focusFind();
    // Into the available entries, to choose what goes in.
    void focusAvailable();
    // The versions the entries can come from, `versionKey` chosen when given.
    void showVersions(const NamedKeys& versions, std::optional<int> versionKey);
    // The available entries are the current version's: the source version says so, as when the
    // window opened.
    void showCurrentVersionAsSource();
    // The current version's entries, as the editor's list shows them (kept up to date by their
    // tab); the available list shows them until another version is chosen.
    void showVersionEntries(QAbstractItemModel* rows);
    void showVersionEntries();

protected:
    // `tab`: the record's tab the page goes into. `currentKey` and `sourceVersion`: the record's
    // key and the source version as the form's state holds them. `status`: the record's status
    // box, which an edit sets inside its transaction, shown as before when the edit fails.
    SequencePage(EditorHost& host, QWidget* tab, const SequenceCaptions& captions,
                 SequenceTexts texts, SequenceOwner owner, const PositionStore& store,
                 unsigned availableKinds, const int& currentKey, int& sourceVersion,
                 QComboBox* status);
    ~SequencePage() override;

    // ---- what a sequence does its own way ----
    // The entries of another version that can go in.
    virtual KeyedRowList availableIn(Db& db, int versionKey) const = 0;
    // Stores new positions for the available entries `itemKeys` (in list order) at list position
    // `row`, in the caller's transaction; returns their keys in list order. `before`: the
    // positions as they stood before, when the store reads them anyway.
    virtual QVector<int> insertPositions(Db& db, int ownerKey, const QVector<int>& itemKeys,
                                         int row, std::optional<QVector<int>>& before) = 0;
    // Removes positions, returning what they held; `before` as for an insert; `itemKeys`
    // receives the entries they held.
    virtual std::unique_ptr<PositionStore::Removed>
    removePositions(Db& db, int ownerKey, const QVector<int>& keys,
                    std::optional<QVector<int>>& before, QVector<int>& itemKeys) = 0;
    // The stored sequence when its keys are not `expected`, read in the edit's transaction.
    virtual std::optional<NamedKeys> storedIfOther(Db& db, int ownerKey,
                                                   const QVector<int>& expected) = 0;
    // The stored sequence. With readsPartially, `partial` receives the positions read before an
    // error, which the list then shows.
    virtual NamedKeys readSequence(Db& db, int ownerKey, NamedKeys* partial);
    virtual bool readsPartially() const { return false; }
    virtual QVector<int> readSequenceKeys(Db& db, int ownerKey);
    virtual ChainCheck::Findings check(Db& db, int ownerKey) = 0;
    // Whether the check judges the findings again after an edit from those shown (recheck), and
    // an undo gives back the findings shown before the edit; otherwise it runs whole each time.
    virtual bool rechecks() const { return false; }
    virtual ChainCheck::Findings recheck(Db& db, int ownerKey, const ChainCheck::Findings& shown,
                                         const QVector<int>& order, const ChainCheck::Edit& edit);

    // ---- what a position holds beyond its entry (the cycle's Data frame) ----
    // Before an undo, which may take a position away: true when the user cancelled.
    virtual bool undoCancelled() { return false; }
    // The sequence shown anew, or a record read: no position is open.
    virtual void forgetPosition() {}
    // The key of the position open before a move (0: none).
    virtual int openedKey() const { return 0; }
    virtual void positionsInserted(const QVector<int>& /*rows*/, const QString& /*errorPrefix*/) {}
    virtual void positionsRemoved() { forgetPosition(); }
    virtual void positionsMoved(const QVector<int>& /*rows*/, int /*openedKey*/) {}
    // After an undo was shown, outside the edit's guard: the rows it brought back or moved.
    virtual void undoShown(const QVector<int>& /*rows*/) {}
    // A finding picked in the panel: its position is selected.
    virtual void findingPicked(int row);

    // The sequence and the available entries, for what a subclass does on their selection.
    QListView* sequenceView() const;
    QListView* availableView() const;
    // What a position holds beyond its entry, below the findings, and next to them in the Tab
    // order.
    void addBelowFindings(QWidget* frame);

    void updateSequenceButtons();
    // The sequence as stored, nothing selected (after a failed undo, say). Throws DbError.
    void showStoredSequence();

    EditorHost& m_host;
    Globals& m_globals;
    MainState& m_state;
    std::unique_ptr<Ui::SequencePage> m_form;
    QComboBox* m_status;
    SequenceTexts m_texts;
    SequenceOwner m_owner;
    const PositionStore& m_store;
    SequenceList* m_sequence; // owned by the sequence view
    SequenceUndo m_undo;
    FindingsPanel* m_findings = nullptr; // owned by the findings list
    int m_shownKey = 0;

private:
    void chooseSourceVersion(int index);
    void insert(bool after);
    void remove();
    // Moves positions, keeping their keys and what they hold.
    void move(const QVector<int>& keys, Sequence::Move how);
    void moveSelected(Sequence::Move how);
    void undo();
    // The findings after a stored edit shown: judged again where the edit can change them, or
    // as a whole when the list shows another user's edit too.
    void refreshFindingsAfter(const ChainCheck::Edit& edit, bool storedShown);
    // The sequence shown before the edit just recorded, and its findings: what its undo gives
    // back, unless the edit showed another user's changes.
    void keepShown(NamedKeys entries, const std::optional<ChainCheck::Findings>& findings,
                   bool storedShown);
    // A failed edit: the status box as it was before it.
    void showStatus(int index);

    const int& m_currentKey;
    int& m_sourceVersion;
    QAbstractItemModel* m_versionEntries = nullptr;
    // Another version's entries, while the source version is another.
    KeyedRowsModel m_otherVersion;
    KeyedRowsFilter* m_available;
};
