#include "schedules/ScheduleCyclesPage.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "data/Globals.h"
#include "data/Sequence.h"
#include "host/EditorHost.h"
#include "schedules/ScheduleStore.h"
#include "sequence/FindingsPanel.h"
#include "sequence/SequenceKeys.h"
#include "sequence/SequenceList.h"
#include "ui_ScheduleEditor.h"

#include <QListView>
#include <QShortcut>
#include <QSignalBlocker>
#include <optional>

ScheduleCyclesPage::ScheduleCyclesPage(EditorHost& main, Ui::ScheduleEditor& ui,
                                       SequenceOwner owner)
    : m_globals(main.globals())
    , m_state(main.state())
    , ui(ui)
    , m_owner(std::move(owner))
    , m_undo(ScheduleStore::positionStore())
{
    m_available = new KeyedRowsFilter(KeyedRow::Plain, this);
    m_available->setSourceModel(&m_otherVersion);
    m_available->showIn(ui.lbAvailableCycles);
    ui.lbAvailableCycles->setUniformItemSizes(true);
    ui.lbAvailableCycles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sequence = new SequenceList(
        ui.lbSelectedCycles, QStringLiteral("application/x-tarsel-schedule-positions"),
        [this](const QVector<int>& keys, Sequence::Move how) { move(keys, how); });
    connect(ui.cbScheduleApp, &QComboBox::activated, this,
            &ScheduleCyclesPage::chooseSourceVersion);
    connect(ui.cmdInsertCycleBefore, &QPushButton::clicked, this, [this] { insert(false); });
    connect(ui.cmdInsertCycleAfter, &QPushButton::clicked, this, [this] { insert(true); });
    connect(ui.cmdRemoveCycle, &QPushButton::clicked, this, &ScheduleCyclesPage::remove);
    connect(ui.cmdMoveScheduleCycleUp, &QPushButton::clicked, this,
            [this] { moveSelected(Sequence::Move::up()); });
    connect(ui.cmdMoveScheduleCycleDown, &QPushButton::clicked, this,
            [this] { moveSelected(Sequence::Move::down()); });
    connect(ui.cmdUndoScheduleCycle, &QPushButton::clicked, this, &ScheduleCyclesPage::undo);
    auto* undoKey = new QShortcut(QKeySequence::Undo, ui.tabScheduleCycles);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &ScheduleCyclesPage::undo);
    SequenceKeys::install(m_sequence, ui.lbAvailableCycles, ui.cmdInsertCycleAfter,
                          ui.cmdRemoveCycle, [this](Sequence::Move how) { moveSelected(how); });
    // The buttons follow every change, the program's own selections included.
    m_sequence->onChange(this, [this] { updateSequenceButtons(); });
    m_findings = new FindingsPanel(
        ui.lbSelectedCycles, m_sequence->model(), ui.lbScheduleFindings, ui.cmdCheckSchedule,
        [this] {
            return m_shownSchedule == 0
                       ? ChainCheck::Findings()
                       : ChainCheck::checkSchedule(m_globals.repo(), m_shownSchedule);
        },
        [this](int row) {
            QAbstractItemView* list = this->ui.lbSelectedCycles;
            ListFill::select(list, row);
            list->scrollTo(list->currentIndex());
        },
        QStringLiteral("Error while checking schedule: "));
    updateSequenceButtons();
}

void ScheduleCyclesPage::showSequence(int scheduleKey)
{
    NamedKeys read;
    m_shownSchedule = 0;
    m_findings->clear();
    m_undo.open(scheduleKey);
    try {
        m_sequence->model()->setEntries(
            ScheduleStore::sequence(m_globals.repo(), scheduleKey, &read));
    } catch (const DbError&) {
        m_sequence->model()->setEntries(read);
        updateSequenceButtons();
        throw;
    }
    m_shownSchedule = scheduleKey;
    updateSequenceButtons();
    m_findings->refresh();
}

void ScheduleCyclesPage::clear()
{
    m_shownSchedule = 0;
    m_findings->clear();
    m_undo.open(0);
    m_sequence->model()->setEntries({});
    updateSequenceButtons();
}

void ScheduleCyclesPage::showVersionCycles(QAbstractItemModel* rows)
{
    m_versionCycles = rows;
    showVersionCycles();
}

void ScheduleCyclesPage::showVersionCycles()
{
    if (m_versionCycles && m_available->sourceModel() != m_versionCycles)
        m_available->setSourceModel(m_versionCycles);
    m_otherVersion.setRows(KeyedRowList());
}

void ScheduleCyclesPage::showCurrentVersionAsSource()
{
    m_state.iScheduleSourceVerKey = m_globals.CurrentVersionKey;
    ListFill::select(ui.cbScheduleApp,
                     ComboIndexByItemData(ui.cbScheduleApp, m_globals.CurrentVersionKey));
}

void ScheduleCyclesPage::chooseSourceVersion(int index)
{
    if (m_state.bRefreshing)
        return;
    m_state.iScheduleSourceVerKey = ui.cbScheduleApp->itemData(index).toInt();
    m_otherVersion.setRows(KeyedRowList());
    m_available->setSourceModel(&m_otherVersion);
    try {
        m_otherVersion.setRows(
            ReferenceStore::cycles(m_globals.repo(), m_state.iScheduleSourceVerKey));
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing applications for schedule ") +
                      e.message());
    }
}

void ScheduleCyclesPage::insert(bool after)
{
    const QVector<int> available = ListFill::selectedRows(ui.lbAvailableCycles);
    if (available.isEmpty())
        return;
    RefreshingGuard guard(m_state);
    QAbstractItemView* list = ui.lbSelectedCycles;
    SequenceModel* positions = m_sequence->model();
    // Every selected cycle, in the order the list shows them, from the source version.
    QVector<ScheduleStore::CycleAt> cycles;
    NamedKeys entries;
    for (const int row : available) {
        cycles.push_back(
            {ListFill::listKey(ui.lbAvailableCycles, row), m_state.iScheduleSourceVerKey});
        entries.push_back({0, ListFill::listText(ui.lbAvailableCycles, row)});
    }
    const QVector<int> selected = ListFill::selectedRows(list);
    const int position = selected.isEmpty() ? 0 : (after ? selected.last() + 1 : selected.first());
    const int statusIndex = ui.cbScheduleStatus->currentIndex();
    Db& repo = m_globals.repo();
    QVector<int> keys;
    // Another user may have edited the sequence since it was shown: then it is shown as
    // stored, read in the same transaction.
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Transaction t(repo);
        keys = ScheduleStore::insertPositions(repo, m_state.iCurrentScheduleKey, cycles, position);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        QVector<int> expected = positions->keys();
        const qsizetype at = qMin<qsizetype>(position, expected.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            expected.insert(at + i, keys[i]);
        stored =
            Sequence::ifOther(expected, ScheduleStore::sequence(repo, m_state.iCurrentScheduleKey));
        t.commit();
    } catch (const DbError& e) {
        ListFill::select(ui.cbScheduleStatus, statusIndex);
        Prompt::error((after ? QStringLiteral("Error while appending Schedule Cycle: ")
                             : QStringLiteral("Error while inserting Schedule Cycle: ")) +
                      e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordInsert(keys, status);
    // The list follows only what was stored.
    m_sequence->showInserted(position, entries, keys, stored);
    // The user works on at the inserted positions.
    ui.lbSelectedCycles->setFocus();
    m_findings->refresh();
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void ScheduleCyclesPage::remove()
{
    QAbstractItemView* list = ui.lbSelectedCycles;
    SequenceModel* positions = m_sequence->model();
    const QVector<int> rows = ListFill::selectedRows(list);
    if (rows.isEmpty())
        return;
    // One click may take thousands: more than one is asked about first.
    if (rows.size() > 1 &&
        Prompt::confirmDelete(
            QStringLiteral("Remove %1 positions from %2?").arg(rows.size()).arg(m_owner.name())) !=
            Prompt::Answer::Yes)
        return;
    RefreshingGuard guard(m_state);
    QVector<int> keys;
    for (const int row : rows)
        keys << positions->keyAt(row);
    const int statusIndex = ui.cbScheduleStatus->currentIndex();
    Db& repo = m_globals.repo();
    QVector<ScheduleStore::RemovedPosition> removed;
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Transaction t(repo);
        removed = ScheduleStore::removePositions(repo, m_state.iCurrentScheduleKey, keys);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        QVector<int> expected = positions->keys();
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            expected.remove(rows[i]);
        stored =
            Sequence::ifOther(expected, ScheduleStore::sequence(repo, m_state.iCurrentScheduleKey));
        t.commit();
    } catch (const DbError& e) {
        ListFill::select(ui.cbScheduleStatus, statusIndex);
        Prompt::error(QStringLiteral("Error while removing schedule cycle: ") + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordRemove(std::make_unique<ScheduleStore::RemovedPositions>(removed), status);
    m_sequence->showRemoved(rows, stored);
    m_findings->refresh();
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void ScheduleCyclesPage::moveSelected(Sequence::Move how)
{
    move(m_sequence->selectedKeys(), how);
}

void ScheduleCyclesPage::move(const QVector<int>& keys, Sequence::Move how)
{
    if (m_state.bRefreshing || !m_sequence->moves(m_sequence->rowsOfKeys(keys), how))
        return;
    SequenceModel* positions = m_sequence->model();
    RefreshingGuard guard(m_state);
    const int statusIndex = ui.cbScheduleStatus->currentIndex();
    Db& repo = m_globals.repo();
    Sequence::Moved moved;
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Transaction t(repo);
        moved = ScheduleStore::movePositions(repo, m_state.iCurrentScheduleKey, keys, how);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        const QVector<int> expected = placed(positions->keys(), moved.fromRows, moved.toRows);
        stored =
            Sequence::ifOther(expected, ScheduleStore::sequence(repo, m_state.iCurrentScheduleKey));
        t.commit();
    } catch (const DbError& e) {
        ListFill::select(ui.cbScheduleStatus, statusIndex);
        Prompt::error(QStringLiteral("Error while moving Schedule Cycle: ") + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordMove(moved, status);
    m_sequence->showMoved(moved, stored);
    m_findings->refresh();
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void ScheduleCyclesPage::undo()
{
    if (m_state.bRefreshing || !m_undo.canUndo() || m_shownSchedule == 0 ||
        m_undo.ownerKey() != m_shownSchedule)
        return;
    RefreshingGuard guard(m_state);
    const int statusIndex = ui.cbScheduleStatus->currentIndex();
    Db& repo = m_globals.repo();
    QVector<int> keys;
    NamedKeys now;
    try {
        Transaction t(repo);
        const StatusChange undone = m_undo.lastStatus();
        keys = m_undo.undoLast(repo);
        // The record as it was before the edit, its status included; the undo is itself a
        // stored edit, so it stamps the schedule as the user's change.
        m_owner.edited(SequenceOwner::Status::GiveBack, undone);
        now = ScheduleStore::sequence(repo, m_state.iCurrentScheduleKey);
        t.commit();
    } catch (const DbError& e) {
        ListFill::select(ui.cbScheduleStatus, statusIndex);
        // Said once: the edit is given up (with the older ones that need it undone first),
        // and the list shows what is stored, so the other edits can still be undone.
        m_undo.dropLast();
        QString message = QStringLiteral("Error while undoing Schedule Cycle: ") + e.message();
        try {
            showStoredSequence();
        } catch (const DbError& r) {
            message += QStringLiteral("\n") + r.message();
        }
        Prompt::error(message + QStringLiteral("\n\nThe sequence is shown as stored now; that "
                                               "edit can no longer be undone."));
        updateSequenceButtons();
        return;
    }
    m_owner.committed();
    m_undo.undoCommitted();
    // Shown as stored: what came back, and where.
    m_sequence->showStored(now, keys);
    m_findings->refresh();
    updateSequenceButtons();
}

void ScheduleCyclesPage::updateSequenceButtons()
{
    const QVector<int> rows = ListFill::selectedRows(ui.lbSelectedCycles);
    const bool shown = m_shownSchedule != 0;
    ui.cmdMoveScheduleCycleUp->setEnabled(shown && m_sequence->moves(rows, Sequence::Move::up()));
    ui.cmdMoveScheduleCycleDown->setEnabled(shown &&
                                            m_sequence->moves(rows, Sequence::Move::down()));
    ui.cmdUndoScheduleCycle->setEnabled(shown && m_undo.canUndo() &&
                                        m_undo.ownerKey() == m_shownSchedule);
}

void ScheduleCyclesPage::showStoredSequence()
{
    NamedKeys read;
    try {
        m_sequence->showStored(
            ScheduleStore::sequence(m_globals.repo(), m_state.iCurrentScheduleKey, &read), {});
    } catch (const DbError&) {
        m_sequence->showStored(read, {});
        throw;
    }
    m_findings->refresh();
}

void ScheduleCyclesPage::focusFind()
{
    m_sequence->focusFind();
}
