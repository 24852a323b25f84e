#pragma once

#include "cycles/CycleStore.h"
#include "host/EditState.h"
#include "sequence/SequencePage.h"

class EditorHost;
class QComboBox;
class QGroupBox;
namespace Ui {
class CyclePositionData;
}

// The "Cycle Processes" page of the cycle tab: the cycle's sequence of processes (a
// SequencePage), and the Data frame with the binding of one position.
//
// Several positions may be selected: an insert takes every selected available process, a removal
// or a move every selected position. The Data frame refers to the position last opened or
// inserted while it alone is selected, or to none (after a removal, while several or none are
// selected, when another cycle is shown). Each edit, its undo and a binding's save stamp the
// cycle as the user's change.
class CycleProcessesPage : public SequencePage, public EditState {
    Q_OBJECT
public:
    // `owner`: the cycle editor, which stamps the cycle and stores and shows its status (in
    // `status`) inside each edit's transaction. The page goes into the cycle's `tab`.
    CycleProcessesPage(EditorHost& main, QWidget* tab, QComboBox* status, SequenceOwner owner);
    ~CycleProcessesPage() override;

    // The record layouts a position's data can take ("None" first), no record set chosen.
    void showLayouts(const NamedKeys& rows);

    void showVersionProcesses(QAbstractItemModel* rows) { showVersionEntries(rows); }
    void showVersionProcesses() { showVersionEntries(); }

    // Save of the Data frame (also run by the host's save question, as save()); true when it
    // stored the binding, or there was no position to store it in. Its pending edit is the
    // binding shown there (isModified()).
    bool SaveCycleProcess();
    bool save() override { return SaveCycleProcess(); }

protected:
    KeyedRowList availableIn(Db& db, int versionKey) const override;
    QVector<int> insertPositions(Db& db, int cycleKey, const QVector<int>& processKeys, int row,
                                 std::optional<QVector<int>>& before) override;
    std::unique_ptr<PositionStore::Removed> removePositions(Db& db, int cycleKey,
                                                            const QVector<int>& keys,
                                                            std::optional<QVector<int>>& before,
                                                            QVector<int>& processKeys) override;
    std::optional<NamedKeys> storedIfOther(Db& db, int cycleKey,
                                           const QVector<int>& expected) override;
    QVector<int> readSequenceKeys(Db& db, int cycleKey) override;
    ChainCheck::Findings check(Db& db, int cycleKey) override;
    bool rechecks() const override { return true; }
    ChainCheck::Findings recheck(Db& db, int cycleKey, const ChainCheck::Findings& shown,
                                 const QVector<int>& order, const ChainCheck::Edit& edit) override;

    // The undo may take the opened position away: its pending binding is offered first.
    bool undoCancelled() override;
    // The Data frame shows "None" and refers to no position.
    void forgetPosition() override;
    int openedKey() const override;
    void positionsInserted(const QVector<int>& rows, const QString& errorPrefix) override;
    // One position back or moved back: the frame shows its own binding.
    void undoShown(const QVector<int>& rows) override;
    // The position the Data frame refers to keeps its binding, pending or not: the frame
    // follows it to its new row.
    void positionsMoved(const QVector<int>& rows, int openedKey) override;
    // A finding picked in the panel: its position opens as a click on it would open it.
    void findingPicked(int row) override;

private:
    void pickAvailableProcess();
    // The user's selection in the sequence: one position opens, none or several close the frame.
    void sequenceSelectionChanged();
    // A cancelled question: the opened position is selected again, and stays so until the
    // user's input that asked it is over.
    void keepOpenedSelected();
    void openPosition(int row);
    void layoutChanged(int index);
    void markPositionChanged();
    // The position the Data frame refers to (-1: none).
    void referTo(int row);
    void showInsertedBinding(const CycleStore::Binding& binding);
    // The binding of the position at `row` as stored, shown on the Data frame; false when the
    // position is gone. Throws DbError.
    bool showStoredBinding(int row);

    // The Data frame.
    std::unique_ptr<Ui::CyclePositionData> m_data;
    QGroupBox* m_frame;
    bool m_keepingOpened = false;
    // The positions the last insert stored, with the bindings they took.
    QVector<CycleStore::Position> m_inserted;
    // The binding of the position the Data frame refers to, as read when it was opened: its Save
    // writes only over that one.
    CycleStore::Binding m_loadedBinding;
};
