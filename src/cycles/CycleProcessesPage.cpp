#include "cycles/CycleProcessesPage.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/RecordSets.h"
#include "common/ReferenceStore.h"
#include "cycles/BindingCombos.h"
#include "data/Globals.h"
#include "data/Sequence.h"
#include "host/EditConflict.h"
#include "host/EditorHost.h"
#include "sequence/FindingsPanel.h"
#include "sequence/SequenceKeys.h"
#include "sequence/SequenceList.h"
#include "ui_CycleEditor.h"

#include <QListView>
#include <QMetaObject>
#include <QShortcut>
#include <QSignalBlocker>
#include <optional>

CycleProcessesPage::CycleProcessesPage(EditorHost& main, Ui::CycleEditor& ui, SequenceOwner owner)
    : m_main(main)
    , m_globals(main.globals())
    , m_state(main.state())
    , ui(ui)
    , m_owner(std::move(owner))
    , m_undo(CycleStore::positionStore())
{
    m_available = new KeyedRowsFilter(KeyedRow::Plain | KeyedRow::State, this);
    m_available->setSourceModel(&m_otherVersion);
    m_available->showIn(ui.lbAvailableProcesses);
    ui.lbAvailableProcesses->setUniformItemSizes(true);
    ui.lbAvailableProcesses->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sequence = new SequenceList(
        ui.lbSelectedProcesses, QStringLiteral("application/x-tarsel-cycle-positions"),
        [this](const QVector<int>& keys, Sequence::Move how) { move(keys, how); });
    connect(ui.cbCycleApp, &QComboBox::activated, this, &CycleProcessesPage::chooseSourceVersion);
    ListFill::onCurrentRowChanged(ui.lbAvailableProcesses, this,
                                  [this](int) { pickAvailableProcess(); });
    connect(ui.cmdInsertCycleProcessBefore, &QPushButton::clicked, this, [this] { insert(false); });
    connect(ui.cmdInsertCycleProcessAfter, &QPushButton::clicked, this, [this] { insert(true); });
    connect(ui.cmdRemoveCycleProcess, &QPushButton::clicked, this, &CycleProcessesPage::remove);
    connect(ui.cmdMoveCycleProcessUp, &QPushButton::clicked, this,
            [this] { moveSelected(Sequence::Move::up()); });
    connect(ui.cmdMoveCycleProcessDown, &QPushButton::clicked, this,
            [this] { moveSelected(Sequence::Move::down()); });
    connect(ui.cmdUndoCycleProcess, &QPushButton::clicked, this, &CycleProcessesPage::undo);
    auto* undoKey = new QShortcut(QKeySequence::Undo, ui.tabCycleProcesses);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &CycleProcessesPage::undo);
    SequenceKeys::install(m_sequence, ui.lbAvailableProcesses, ui.cmdInsertCycleProcessAfter,
                          ui.cmdRemoveCycleProcess,
                          [this](Sequence::Move how) { moveSelected(how); });
    ListFill::onSelectionChanged(ui.lbSelectedProcesses, this,
                                 [this] { sequenceSelectionChanged(); });
    // The buttons follow every change, the program's own selections included.
    m_sequence->onChange(this, [this] { updateSequenceButtons(); });
    // After a removal the entry before it is selected but not opened: a click on it, which
    // changes no selection, opens it.
    connect(ui.lbSelectedProcesses, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) {
                const int row = ListFill::rowOfIndex(this->ui.lbSelectedProcesses, index);
                if (m_state.iCycleProcessListIndex < 0 && !m_state.bRefreshing &&
                    ListFill::selectedRows(this->ui.lbSelectedProcesses) == QVector<int>{row})
                    openPosition(row);
            });
    // A real change only: choosing the layout shown again must not rebuild its recordsets and
    // lose the one chosen (the program's own selections are made with signals blocked).
    connect(ui.cbCycleProcessFileLayout, &QComboBox::currentIndexChanged, this,
            &CycleProcessesPage::layoutChanged);
    connect(ui.cbCycleProcessFileInstance, &QComboBox::activated, this, [this] {
        if (!m_state.bRefreshing)
            markPositionChanged();
    });
    connect(ui.cmdSaveCycleProcess, &QPushButton::clicked, this,
            &CycleProcessesPage::SaveCycleProcess);
    m_findings = new FindingsPanel(
        ui.lbSelectedProcesses, m_sequence->model(), ui.lbCycleFindings, ui.cmdCheckCycle,
        [this] {
            return m_shownCycle == 0 ? ChainCheck::Findings()
                                     : ChainCheck::checkCycle(m_globals.repo(), m_shownCycle);
        },
        [this](int row) { selectFinding(row); }, QStringLiteral("Error while checking cycle: "));
    // A check on the user's request may know more than the findings an undo would give back.
    connect(ui.cmdCheckCycle, &QPushButton::clicked, this, [this] { m_undo.forgetShown(); });
    updateSequenceButtons();
    referTo(-1);
}

void CycleProcessesPage::showSequence(int cycleKey)
{
    forgetPosition();
    m_shownCycle = 0;
    m_findings->clear();
    m_undo.open(cycleKey);
    m_undo.forgetShown();
    m_sequence->model()->setEntries(CycleStore::sequence(m_globals.repo(), cycleKey));
    m_shownCycle = cycleKey;
    updateSequenceButtons();
    m_findings->refresh();
}

void CycleProcessesPage::clear(History history)
{
    forgetPosition();
    m_shownCycle = 0;
    m_findings->clear();
    if (history == History::Drop)
        m_undo.open(0);
    m_sequence->model()->setEntries({});
    updateSequenceButtons();
}

void CycleProcessesPage::selectFinding(int row)
{
    QAbstractItemView* list = ui.lbSelectedProcesses;
    if (ListFill::selectedRows(list) != QVector<int>{row}) {
        // As a click on it: a pending binding is offered first, and Cancel stays where it is.
        if (m_main.saveOrCancel(PendingEdit::CyclePosition))
            return;
        ListFill::select(list, row);
        forgetPosition();
    }
    list->scrollTo(list->currentIndex());
    if (m_state.iCycleProcessListIndex < 0)
        openPosition(row);
}

void CycleProcessesPage::forgetPosition()
{
    ListFill::select(ui.cbCycleProcessFileInstance, 0);
    ListFill::select(ui.cbCycleProcessFileLayout, 0);
    referTo(-1);
    m_state.bCycleProcessChanged = false;
}

void CycleProcessesPage::referTo(int row)
{
    m_state.iCycleProcessListIndex = row;
    // A frame that refers to no position has nothing to edit or save: it shows so, rather than
    // taking a binding its Save would store nowhere.
    ui.grpCycleProcessData->setEnabled(row >= 0);
}

void CycleProcessesPage::markPositionChanged()
{
    // A binding with no position to belong to is nothing to save.
    if (m_state.iCycleProcessListIndex >= 0)
        m_state.bCycleProcessChanged = true;
}

void CycleProcessesPage::showVersionProcesses(QAbstractItemModel* rows)
{
    m_versionProcesses = rows;
    showVersionProcesses();
}

void CycleProcessesPage::showVersionProcesses()
{
    if (m_versionProcesses && m_available->sourceModel() != m_versionProcesses)
        m_available->setSourceModel(m_versionProcesses);
    m_otherVersion.setRows(KeyedRowList());
}

void CycleProcessesPage::showCurrentVersionAsSource()
{
    m_state.iCycleSourceVerKey = m_globals.CurrentVersionKey;
    ListFill::select(ui.cbCycleApp,
                     ComboIndexByItemData(ui.cbCycleApp, m_globals.CurrentVersionKey));
}

void CycleProcessesPage::chooseSourceVersion(int index)
{
    if (m_state.bRefreshing)
        return;
    m_state.iCycleSourceVerKey = ui.cbCycleApp->itemData(index).toInt();
    try {
        const auto rows = ReferenceStore::processes(m_globals.repo(), m_state.iCycleSourceVerKey);
        KeyedRowList entries;
        entries.reserve(rows.size());
        for (const auto& r : rows)
            entries.push_back({r.name, r.key, r.isState ? KeyedRow::State : KeyedRow::Plain});
        m_otherVersion.setRows(std::move(entries));
        m_available->setSourceModel(&m_otherVersion);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing applications for Cycle Processes: ") +
                      e.message());
    }
}

void CycleProcessesPage::pickAvailableProcess()
{
    // An insert discards a pending binding, so it is offered for saving first. It belongs to
    // the position last opened, which stays the one the Data frame refers to.
    if (m_state.bRefreshing)
        return;
    if (m_main.saveOrCancel(PendingEdit::CyclePosition)) {
        RefreshingGuard guard(m_state);
        ListFill::select(ui.lbSelectedProcesses, m_state.iCycleProcessListIndex);
    }
}

void CycleProcessesPage::insert(bool after)
{
    const QVector<int> available = ListFill::selectedRows(ui.lbAvailableProcesses);
    if (available.isEmpty())
        return;
    RefreshingGuard guard(m_state);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    SequenceModel* positions = m_sequence->model();
    const QVector<int> selected = ListFill::selectedRows(list);
    const int p = selected.isEmpty() ? 0 : (after ? selected.last() + 1 : selected.first());
    const QString prefix = after ? QStringLiteral("Error while appending Cycle Process: ")
                                 : QStringLiteral("Error while inserting Cycle Process: ");
    // Every selected process, in the order the list shows them.
    QVector<int> processKeys;
    NamedKeys entries;
    for (const int row : available) {
        processKeys << ListFill::listKey(ui.lbAvailableProcesses, row);
        entries.push_back({0, ListFill::listText(ui.lbAvailableProcesses, row)});
    }
    const std::optional<ChainCheck::Findings> findingsBefore = m_findings->shown();
    const NamedKeys shownBefore = findingsBefore ? positions->entries() : NamedKeys();
    QVector<CycleStore::Position> inserted;
    QVector<int> newKeys;
    StatusChange status;
    // Another user may have edited the sequence since it was shown: then it is shown as
    // stored, read in the same transaction.
    std::optional<NamedKeys> stored;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        QVector<int> before;
        inserted =
            CycleStore::insertPositions(repo, m_state.iCurrentCycleKey, processKeys, p, &before);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        for (const CycleStore::Position& position : std::as_const(inserted))
            newKeys << position.key;
        // The sequence as shown, read under the edit's lock: with the new positions it is as
        // shown too.
        QVector<int> expected = positions->keys();
        const bool asShown = before == expected;
        const qsizetype at = qMin<qsizetype>(p, expected.size());
        for (qsizetype i = 0; i < newKeys.size(); ++i)
            expected.insert(at + i, newKeys[i]);
        if (!asShown)
            stored = CycleStore::sequenceIfOther(repo, m_state.iCurrentCycleKey, expected);
        t.commit();
    } catch (const DbError& e) {
        Prompt::error(prefix + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordInsert(newKeys, status);
    keepShown(shownBefore, findingsBefore, stored.has_value());
    // The list follows the table only once the table holds the change.
    const QVector<int> rows = m_sequence->showInserted(p, entries, newKeys, stored);
    // The user works on at the inserted positions.
    list->setFocus();
    const ChainCheck::Edit edit{newKeys, processKeys};
    if (rows.size() != 1) {
        // Several new positions: the frame shows none of them.
        forgetPosition();
        refreshFindingsAfter(edit, stored.has_value());
    } else {
        referTo(rows.first());
        m_loadedBinding = inserted.first().binding;
        m_state.bCycleProcessChanged = false;
        refreshFindingsAfter(edit, stored.has_value());
        try {
            showInsertedBinding(inserted.first().binding);
        } catch (const DbError& e) {
            Prompt::error(prefix + e.message());
        }
    }
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void CycleProcessesPage::showInsertedBinding(const CycleStore::Binding& binding)
{
    RecordSets::showBinding(ui.cbCycleProcessFileLayout, ui.cbCycleProcessFileInstance,
                            m_globals.testData(), binding.recordKey, binding.recordSet,
                            ReferenceStore::RecordSetOrder::Stored);
}

void CycleProcessesPage::remove()
{
    QAbstractItemView* list = ui.lbSelectedProcesses;
    SequenceModel* positions = m_sequence->model();
    const QVector<int> rows = ListFill::selectedRows(list);
    if (m_state.bRefreshing || rows.isEmpty())
        return;
    // One click may take thousands: more than one is asked about first.
    if (rows.size() > 1 &&
        Prompt::confirmDelete(
            QStringLiteral("Remove %1 positions from %2?").arg(rows.size()).arg(m_owner.name())) !=
            Prompt::Answer::Yes)
        return;
    RefreshingGuard guard(m_state);
    const std::optional<ChainCheck::Findings> findingsBefore = m_findings->shown();
    QVector<int> keys;
    for (const int row : rows)
        keys << positions->keyAt(row);
    QVector<CycleStore::RemovedPosition> removed;
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        QVector<int> before;
        removed = CycleStore::removePositions(repo, m_state.iCurrentCycleKey, keys, &before);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        // The sequence as shown, read under the edit's lock: what is left is as shown too.
        QVector<int> expected = positions->keys();
        const bool asShown = before == expected;
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            expected.remove(rows[i]);
        if (!asShown)
            stored = CycleStore::sequenceIfOther(repo, m_state.iCurrentCycleKey, expected);
        t.commit();
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while removing cycle process: ") + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordRemove(std::make_unique<CycleStore::RemovedPositions>(removed), status);
    keepShown(findingsBefore ? positions->entries() : NamedKeys(), findingsBefore,
              stored.has_value());
    m_sequence->showRemoved(rows, stored);
    // The removed positions took their bindings with them; the one now selected is not opened.
    forgetPosition();
    ChainCheck::Edit edit;
    for (const CycleStore::RemovedPosition& r : std::as_const(removed))
        edit.processes << r.processKey;
    refreshFindingsAfter(edit, stored.has_value());
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void CycleProcessesPage::moveSelected(Sequence::Move how)
{
    move(m_sequence->selectedKeys(), how);
}

void CycleProcessesPage::move(const QVector<int>& keys, Sequence::Move how)
{
    if (m_state.bRefreshing || !m_sequence->moves(m_sequence->rowsOfKeys(keys), how))
        return;
    QAbstractItemView* list = ui.lbSelectedProcesses;
    SequenceModel* positions = m_sequence->model();
    // The position the Data frame refers to keeps its binding, pending or not: the frame
    // follows it to its new row.
    const int opened = positions->keyAt(m_state.iCycleProcessListIndex);
    RefreshingGuard guard(m_state);
    const std::optional<ChainCheck::Findings> findingsBefore = m_findings->shown();
    const NamedKeys shownBefore = findingsBefore ? positions->entries() : NamedKeys();
    Sequence::Moved moved;
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        moved = CycleStore::movePositions(repo, m_state.iCurrentCycleKey, keys, how);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        const QVector<int> expected = placed(positions->keys(), moved.fromRows, moved.toRows);
        stored = CycleStore::sequenceIfOther(repo, m_state.iCurrentCycleKey, expected);
        t.commit();
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while moving Cycle Process: ") + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordMove(moved, status);
    keepShown(shownBefore, findingsBefore, stored.has_value());
    const QVector<int> rows = m_sequence->showMoved(moved, stored);
    const int openedRow = opened ? ListFill::rowOfKey(list, opened) : -1;
    if (openedRow >= 0 && rows == QVector<int>{openedRow})
        referTo(openedRow);
    else
        forgetPosition();
    refreshFindingsAfter({moved.keys, {}}, stored.has_value());
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void CycleProcessesPage::undo()
{
    if (m_state.bRefreshing || !m_undo.canUndo() || m_shownCycle == 0 ||
        m_undo.ownerKey() != m_shownCycle)
        return;
    // The undo may take the opened position away: its pending binding is offered first.
    if (m_main.saveOrCancel(PendingEdit::CyclePosition))
        return;
    QVector<int> rows;
    // The sequence the undo gives back, with the findings shown with it before the edit.
    const std::optional<SequenceUndo::Shown> before = m_undo.shownBefore();
    QVector<int> nowKeys;
    bool givenBack = false;
    {
        RefreshingGuard guard(m_state);
        QVector<int> keys;
        NamedKeys now;
        try {
            Db& repo = m_globals.repo();
            Transaction t(repo);
            const StatusChange undone = m_undo.lastStatus();
            keys = m_undo.undoLast(repo);
            // The record as it was before the edit, its status included; the undo is itself
            // a stored edit, so it stamps the cycle as the user's change.
            m_owner.edited(SequenceOwner::Status::GiveBack, undone);
            // The sequence given back is read with its names only when it is not the one shown
            // before the edit.
            nowKeys = CycleStore::sequenceKeys(repo, m_state.iCurrentCycleKey);
            givenBack = before && m_undo.givesBack(*before, nowKeys, keys);
            if (givenBack) {
                now = before->entries;
                for (qsizetype i = 0; i < now.size(); ++i)
                    now[i].key = nowKeys[i];
            } else {
                now = CycleStore::sequence(repo, m_state.iCurrentCycleKey);
                nowKeys.clear();
                for (const NamedKey& e : std::as_const(now))
                    nowKeys << e.key;
            }
            t.commit();
        } catch (const DbError& e) {
            // Said once: the edit is given up (with the older ones that need it undone first),
            // and the list shows what is stored, so the other edits can still be undone.
            m_undo.dropLast();
            QString message = QStringLiteral("Error while undoing Cycle Process: ") + e.message();
            try {
                showStoredSequence();
            } catch (const DbError& r) {
                message += QStringLiteral("\n") + r.message();
            }
            Prompt::error(message + QStringLiteral("\n\nThe sequence is shown as stored now; "
                                                   "that edit can no longer be undone."));
            updateSequenceButtons();
            return;
        }
        m_owner.committed();
        m_undo.undoCommitted();
        forgetPosition();
        // Shown as stored: what came back, and where.
        rows = m_sequence->showStored(now, keys);
    }
    // One position back or moved back: the frame shows its own binding.
    if (rows.size() == 1)
        openPosition(rows.first());
    if (givenBack) {
        ChainCheck::Findings findings = before->findings;
        for (ChainCheck::Finding& f : findings) {
            f.positionKey = nowKeys.value(f.row);
            f.sequence = f.row + 1;
        }
        m_findings->show(findings);
    } else {
        m_findings->refresh();
    }
    updateSequenceButtons();
}

void CycleProcessesPage::keepShown(NamedKeys entries,
                                   const std::optional<ChainCheck::Findings>& findings,
                                   bool storedShown)
{
    // The list showed another sequence than the stored one: its undo gives back neither. A short
    // cycle is checked whole again.
    if (findings && !storedShown && entries.size() > ChainCheck::kWholeCheckUpTo)
        m_undo.keepShown({std::move(entries), *findings});
}

void CycleProcessesPage::keepOpenedSelected()
{
    QAbstractItemView* list = ui.lbSelectedProcesses;
    {
        RefreshingGuard guard(m_state);
        ListFill::select(list, m_state.iCycleProcessListIndex);
    }
    // The toolkit may select again what the user's click or key chose once its handlers are
    // done (a key selects its entry twice): until that input is over, the opened position
    // stays the one selected, without asking again.
    m_keepingOpened = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_keepingOpened = false;
            RefreshingGuard guard(m_state);
            ListFill::select(ui.lbSelectedProcesses, m_state.iCycleProcessListIndex);
        },
        Qt::QueuedConnection);
}

void CycleProcessesPage::sequenceSelectionChanged()
{
    if (m_state.bRefreshing)
        return;
    QAbstractItemView* list = ui.lbSelectedProcesses;
    if (m_keepingOpened) {
        RefreshingGuard guard(m_state);
        ListFill::select(list, m_state.iCycleProcessListIndex);
        return;
    }
    const QVector<int> rows = ListFill::selectedRows(list);
    if (rows.size() == 1) {
        if (rows.first() != m_state.iCycleProcessListIndex)
            openPosition(rows.first());
        return;
    }
    // None or several: the frame refers to no position, once its pending binding is saved or
    // dropped.
    if (m_state.iCycleProcessListIndex < 0)
        return;
    if (m_main.saveOrCancel(PendingEdit::CyclePosition))
        return keepOpenedSelected();
    RefreshingGuard guard(m_state);
    forgetPosition();
}

void CycleProcessesPage::updateSequenceButtons()
{
    const QVector<int> rows = ListFill::selectedRows(ui.lbSelectedProcesses);
    const bool shown = m_shownCycle != 0;
    ui.cmdMoveCycleProcessUp->setEnabled(shown && m_sequence->moves(rows, Sequence::Move::up()));
    ui.cmdMoveCycleProcessDown->setEnabled(shown &&
                                           m_sequence->moves(rows, Sequence::Move::down()));
    ui.cmdUndoCycleProcess->setEnabled(shown && m_undo.canUndo() &&
                                       m_undo.ownerKey() == m_shownCycle);
}

void CycleProcessesPage::openPosition(int row)
{
    if (m_state.bRefreshing || row < 0)
        return;
    QAbstractItemView* list = ui.lbSelectedProcesses;
    if (m_main.saveOrCancel(PendingEdit::CyclePosition))
        return keepOpenedSelected();
    // The user's selection opened it: the toolkit has selected it already.
    RefreshingGuard guard(m_state);
    referTo(row);
    try {
        showStoredBinding(row);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening cycle process: ") + e.message());
        return;
    }
    m_state.bCycleProcessChanged = false;
}

bool CycleProcessesPage::showStoredBinding(int row)
{
    const auto binding = CycleStore::positionBinding(
        m_globals.repo(), ListFill::listKey(ui.lbSelectedProcesses, row));
    m_loadedBinding = binding.value_or(CycleStore::Binding());
    if (binding)
        RecordSets::showBinding(ui.cbCycleProcessFileLayout, ui.cbCycleProcessFileInstance,
                                m_globals.testData(), binding->recordKey, binding->recordSet,
                                ReferenceStore::RecordSetOrder::Stored,
                                RecordSets::Unlisted::ShowNone);
    return binding.has_value();
}

void CycleProcessesPage::showStoredSequence()
{
    const NamedKeys now = CycleStore::sequence(m_globals.repo(), m_state.iCurrentCycleKey);
    m_undo.forgetShown();
    forgetPosition();
    m_sequence->showStored(now, {});
    m_findings->refresh();
}

void CycleProcessesPage::refreshFindingsAfter(const ChainCheck::Edit& edit, bool storedShown)
{
    // Another user's edit shown as well: all of it is new to the findings.
    if (storedShown || m_shownCycle == 0)
        return m_findings->refresh();
    const int cycle = m_shownCycle;
    const QVector<int> order = m_sequence->model()->keys();
    m_findings->refreshAfter([this, cycle, &order, &edit](const ChainCheck::Findings& shown) {
        return ChainCheck::recheckCycle(m_globals.repo(), cycle, shown, order, edit);
    });
}

void CycleProcessesPage::layoutChanged(int index)
{
    if (m_state.bRefreshing)
        return;
    QComboBox* recordSet = ui.cbCycleProcessFileInstance;
    try {
        if (index == 0)
            ListFill::select(recordSet, 0);
        else
            RecordSets::fill(recordSet, m_globals.testData(),
                             ui.cbCycleProcessFileLayout->itemData(index).toInt(),
                             ReferenceStore::RecordSetOrder::Stored);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing CycleProcess file layout: ") +
                      e.message());
        return;
    }
    markPositionChanged();
}

void CycleProcessesPage::SaveCycleProcess()
{
    QAbstractItemView* list = ui.lbSelectedProcesses;
    m_state.bSaveSucceeded = false;
    // The position the frame refers to, not the list's selection: a mouse press on another
    // position makes it current and asks about this binding before it selects it. After a
    // removal the frame refers to no position and nothing is written anywhere.
    const int row = m_state.iCycleProcessListIndex;
    if (row >= 0 && row < ListFill::count(list)) {
        const int key = ListFill::listKey(list, row);
        const QString process = ListFill::listText(list, row);
        const CycleStore::Binding shown =
            BindingCombos::shown(ui.cbCycleProcessFileLayout, ui.cbCycleProcessFileInstance);
        try {
            Db& repo = m_globals.repo();
            // Written over the binding as it was opened only; another user's since is asked about.
            for (bool overwrite = false;;) {
                CycleStore::BindingSave saved = CycleStore::BindingSave::Saved;
                {
                    // No transaction stays open while a question is asked.
                    Transaction t(repo);
                    if (overwrite)
                        CycleStore::setPositionBinding(repo, key, shown);
                    else
                        saved =
                            CycleStore::setPositionBindingOver(repo, key, shown, m_loadedBinding);
                    if (saved == CycleStore::BindingSave::Saved) {
                        m_owner.edited(SequenceOwner::Status::Keep, {});
                        t.commit();
                    }
                }
                if (saved == CycleStore::BindingSave::Saved) {
                    m_owner.committed();
                    m_loadedBinding = shown;
                    break;
                }
                if (saved == CycleStore::BindingSave::Deleted) {
                    // Nothing left to save it into: the list shows the cycle as stored.
                    {
                        RefreshingGuard guard(m_state);
                        showStoredSequence();
                    }
                    Prompt::warning(process +
                                    QStringLiteral(" was removed from the cycle by another user."));
                    return;
                }
                switch (EditConflict::askPosition(process)) {
                case EditConflict::Choice::Overwrite:
                    overwrite = true;
                    continue;
                case EditConflict::Choice::Reload: {
                    RefreshingGuard guard(m_state);
                    showStoredBinding(row);
                    m_state.bCycleProcessChanged = false;
                    return;
                }
                case EditConflict::Choice::KeepEditing:
                    return;
                }
            }
        } catch (const DbError& e) {
            Prompt::error(QStringLiteral("Error while saving Cycle Process: ") + e.message());
            return;
        }
    }
    m_state.bCycleProcessChanged = false;
    m_state.bSaveSucceeded = true;
}

void CycleProcessesPage::focusFind()
{
    m_sequence->focusFind();
}
