#include "cycles/CycleProcessesPage.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/RecordSets.h"
#include "common/ReferenceStore.h"
#include "cycles/BindingCombos.h"
#include "cycles/FindingsPanel.h"
#include "data/Globals.h"
#include "data/Sequence.h"
#include "mainwindow/EditorHost.h"
#include "ui_CycleEditor.h"

#include <QSignalBlocker>
#include <optional>

CycleProcessesPage::CycleProcessesPage(EditorHost& main, Ui::CycleEditor& ui,
                                       std::function<void()> markDevelopment)
    : m_main(main)
    , m_globals(main.globals())
    , m_state(main.state())
    , ui(ui)
    , m_markDevelopment(std::move(markDevelopment))
{
    m_available = new KeyedRowsFilter(KeyedRow::Plain | KeyedRow::State, this);
    m_available->setSourceModel(&m_otherVersion);
    ui.lbAvailableProcesses->setModel(m_available);
    ui.lbAvailableProcesses->setUniformItemSizes(true);
    connect(ui.cbCycleApp, &QComboBox::activated, this, &CycleProcessesPage::chooseSourceVersion);
    ListFill::onCurrentRowChanged(ui.lbAvailableProcesses, this,
                                  [this](int) { pickAvailableProcess(); });
    connect(ui.cmdInsertCycleProcessBefore, &QPushButton::clicked, this, [this] { insert(false); });
    connect(ui.cmdInsertCycleProcessAfter, &QPushButton::clicked, this, [this] { insert(true); });
    connect(ui.cmdRemoveCycleProcess, &QPushButton::clicked, this, &CycleProcessesPage::remove);
    connect(ui.lbSelectedProcesses, &QListWidget::currentRowChanged, this,
            &CycleProcessesPage::openPosition);
    // After a removal the entry before it is selected but not opened: a click on it, which
    // changes no current row, opens it.
    connect(ui.lbSelectedProcesses, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_state.iCycleProcessListIndex < 0)
            openPosition(this->ui.lbSelectedProcesses->row(item));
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
        ui.lbSelectedProcesses, ui.lbCycleFindings, ui.cmdCheckCycle,
        [this] {
            return m_shownCycle == 0 ? ChainCheck::Findings()
                                     : ChainCheck::checkCycle(m_globals.repo(), m_shownCycle);
        },
        [this](int row) { selectFinding(row); }, QStringLiteral("Error while checking cycle: "));
    referTo(-1);
}

void CycleProcessesPage::showSequence(int cycleKey)
{
    forgetPosition();
    m_shownCycle = 0;
    m_findings->clear();
    ListFill::list(ui.lbSelectedProcesses, CycleStore::sequence(m_globals.repo(), cycleKey));
    m_shownCycle = cycleKey;
    m_findings->refresh();
}

void CycleProcessesPage::clear()
{
    forgetPosition();
    m_shownCycle = 0;
    m_findings->clear();
    ListFill::list(ui.lbSelectedProcesses, {});
}

void CycleProcessesPage::selectFinding(int row)
{
    QListWidget* list = ui.lbSelectedProcesses;
    list->scrollToItem(list->item(row));
    if (ListFill::selectedRow(list) == row) {
        // Selected but not opened (after a removal): opened as a click on it would.
        if (m_state.iCycleProcessListIndex < 0)
            openPosition(row);
        return;
    }
    list->setCurrentRow(row); // opens it through currentRowChanged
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
    const int available = ListFill::selectedRow(ui.lbAvailableProcesses);
    if (available < 0)
        return;
    RefreshingGuard guard(m_state);
    QListWidget* list = ui.lbSelectedProcesses;
    const int selected = ListFill::selectedRow(list);
    const int p = selected < 0 ? 0 : (after ? selected + 1 : selected);
    const QString prefix = after ? QStringLiteral("Error while appending Cycle Process: ")
                                 : QStringLiteral("Error while inserting Cycle Process: ");
    CycleStore::Position position;
    // Another user may have edited the sequence since it was shown: then it is shown as
    // stored, read in the same transaction.
    std::optional<NamedKeys> stored;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        position =
            CycleStore::insertPosition(repo, m_state.iCurrentCycleKey,
                                       ListFill::listKey(ui.lbAvailableProcesses, available), p);
        m_markDevelopment();
        QVector<int> expected = ListFill::listKeys(list);
        expected.insert(qMin<qsizetype>(p, expected.size()), position.key);
        NamedKeys now = CycleStore::sequence(repo, m_state.iCurrentCycleKey);
        if (!Sequence::sameKeys(expected, now))
            stored = std::move(now);
        t.commit();
    } catch (const DbError& e) {
        Prompt::error(prefix + e.message());
        return;
    }
    // The list follows the table only once the table holds the change.
    int row = p;
    if (stored) {
        ListFill::list(list, *stored);
        row = ListFill::rowOfKey(list, position.key);
    } else {
        ListFill::insertEntry(
            list, p, {position.key, ListFill::listText(ui.lbAvailableProcesses, available)});
    }
    ListFill::select(list, row);
    referTo(row);
    m_state.bCycleProcessChanged = false;
    m_findings->refresh();
    try {
        showInsertedBinding(position.binding);
    } catch (const DbError& e) {
        Prompt::error(prefix + e.message());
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
    QListWidget* list = ui.lbSelectedProcesses;
    const int r = ListFill::selectedRow(list);
    if (m_state.bRefreshing || r < 0)
        return;
    RefreshingGuard guard(m_state);
    std::optional<NamedKeys> stored;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        CycleStore::removePosition(repo, m_state.iCurrentCycleKey, ListFill::listKey(list, r));
        m_markDevelopment();
        QVector<int> expected = ListFill::listKeys(list);
        expected.remove(r);
        NamedKeys now = CycleStore::sequence(repo, m_state.iCurrentCycleKey);
        if (!Sequence::sameKeys(expected, now))
            stored = std::move(now);
        t.commit();
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while removing cycle process: ") + e.message());
        return;
    }
    if (stored) {
        // The entry that stood before the removed one, where it stands now.
        const int before = r > 0 ? ListFill::listKey(list, r - 1) : 0;
        ListFill::list(list, *stored);
        ListFill::select(list, before ? ListFill::rowOfKey(list, before) : -1);
    } else {
        ListFill::removeEntry(list, r);
        ListFill::select(list, r > 0 ? r - 1 : -1);
    }
    // The removed position took its binding with it; the one now selected is not opened.
    forgetPosition();
    m_findings->refresh();
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void CycleProcessesPage::openPosition(int row)
{
    if (m_state.bRefreshing || row < 0)
        return;
    QListWidget* list = ui.lbSelectedProcesses;
    if (m_main.saveOrCancel(PendingEdit::CyclePosition)) {
        RefreshingGuard guard(m_state);
        ListFill::selectAfterUserInput(list, m_state.iCycleProcessListIndex);
        return;
    }
    RefreshingGuard guard(m_state);
    ListFill::selectAfterUserInput(list, row);
    referTo(row);
    try {
        const auto binding =
            CycleStore::positionBinding(m_globals.repo(), ListFill::listKey(list, row));
        if (binding)
            RecordSets::showBinding(ui.cbCycleProcessFileLayout, ui.cbCycleProcessFileInstance,
                                    m_globals.testData(), binding->recordKey, binding->recordSet,
                                    ReferenceStore::RecordSetOrder::Stored,
                                    RecordSets::Unlisted::ShowNone);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening cycle process: ") + e.message());
        return;
    }
    m_state.bCycleProcessChanged = false;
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
    QListWidget* list = ui.lbSelectedProcesses;
    m_state.bSaveSucceeded = false;
    // The position the frame refers to, not the list's selection: a mouse press on another
    // position makes it current and asks about this binding before it selects it. After a
    // removal the frame refers to no position and nothing is written anywhere.
    const int row = m_state.iCycleProcessListIndex;
    if (row >= 0 && row < list->count()) {
        try {
            CycleStore::setPositionBinding(
                m_globals.repo(), ListFill::listKey(list, row),
                BindingCombos::shown(ui.cbCycleProcessFileLayout, ui.cbCycleProcessFileInstance));
        } catch (const DbError& e) {
            Prompt::error(QStringLiteral("Error while saving Cycle Process: ") + e.message());
            return;
        }
    }
    m_state.bCycleProcessChanged = false;
    m_state.bSaveSucceeded = true;
}
