#pragma once

#include "sequence/SequencePage.h"

class EditorHost;
class QComboBox;

// The "Schedule Cycles" page of the schedule tab: the schedule's sequence of cycles (a
// SequencePage), taken from any version of the environment; each position keeps the version its
// cycle was taken from.
//
// Several positions may be selected: an insert takes every selected available cycle, a removal
// or a move every selected position. Each edit and its undo stamp the schedule as the user's
// change.
class ScheduleCyclesPage : public SequencePage {
    Q_OBJECT
public:
    // `owner`: the schedule editor, which stamps the schedule and stores and shows its status (in
    // `status`) inside each edit's transaction. The page goes into the schedule's `tab`.
    ScheduleCyclesPage(EditorHost& main, QWidget* tab, QComboBox* status, SequenceOwner owner);

    // A schedule not stored yet: an empty sequence, and no edits to undo.
    void clear() { SequencePage::clear(History::Drop); }
    void showVersionCycles(QAbstractItemModel* rows) { showVersionEntries(rows); }
    void showVersionCycles() { showVersionEntries(); }

protected:
    KeyedRowList availableIn(Db& db, int versionKey) const override;
    // The cycles are taken from the source version.
    QVector<int> insertPositions(Db& db, int scheduleKey, const QVector<int>& cycleKeys, int row,
                                 std::optional<QVector<int>>& before) override;
    std::unique_ptr<PositionStore::Removed> removePositions(Db& db, int scheduleKey,
                                                            const QVector<int>& keys,
                                                            std::optional<QVector<int>>& before,
                                                            QVector<int>& cycleKeys) override;
    std::optional<NamedKeys> storedIfOther(Db& db, int scheduleKey,
                                           const QVector<int>& expected) override;
    NamedKeys readSequence(Db& db, int scheduleKey, NamedKeys* partial) override;
    bool readsPartially() const override { return true; }
    ChainCheck::Findings check(Db& db, int scheduleKey) override;
};
