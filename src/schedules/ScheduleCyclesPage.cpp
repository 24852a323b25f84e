#include "schedules/ScheduleCyclesPage.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "cycles/FindingsPanel.h"
#include "data/Globals.h"
#include "data/Sequence.h"
#include "mainwindow/EditorHost.h"
#include "schedules/ScheduleStore.h"
#include "ui_ScheduleEditor.h"

#include <QSignalBlocker>
#include <optional>

using ListFill::selectedRow;

ScheduleCyclesPage::ScheduleCyclesPage(EditorHost& main, Ui::ScheduleEditor& ui,
                                       std::function<void()> updateStatus)
    : m_globals(main.globals())
    , m_state(main.state())
    , ui(ui)
    , m_updateStatus(std::move(updateStatus))
{
    m_available = new KeyedRowsFilter(KeyedRow::Plain, this);
    m_available->setSourceModel(&m_otherVersion);
    ui.lbAvailableCycles->setModel(m_available);
    ui.lbAvailableCycles->setUniformItemSizes(true);
    connect(ui.cbScheduleApp, &QComboBox::activated, this,
            &ScheduleCyclesPage::chooseSourceVersion);
    connect(ui.cmdInsertCycleBefore, &QPushButton::clicked, this, [this] { insert(false); });
    connect(ui.cmdInsertCycleAfter, &QPushButton::clicked, this, [this] { insert(true); });
    connect(ui.cmdRemoveCycle, &QPushButton::clicked, this, &ScheduleCyclesPage::remove);
    m_findings = new FindingsPanel(
        ui.lbSelectedCycles, ui.lbScheduleFindings, ui.cmdCheckSchedule,
        [this] {
            return m_shownSchedule == 0
                       ? ChainCheck::Findings()
                       : ChainCheck::checkSchedule(m_globals.repo(), m_shownSchedule);
        },
        [this](int row) {
            this->ui.lbSelectedCycles->scrollToItem(this->ui.lbSelectedCycles->item(row));
            this->ui.lbSelectedCycles->setCurrentRow(row);
        },
        QStringLiteral("Error while checking schedule: "));
}

void ScheduleCyclesPage::showSequence(int scheduleKey)
{
    NamedKeys read;
    m_shownSchedule = 0;
    m_findings->clear();
    try {
        ListFill::list(ui.lbSelectedCycles,
                       ScheduleStore::sequence(m_globals.repo(), scheduleKey, &read));
    } catch (const DbError&) {
        ListFill::list(ui.lbSelectedCycles, read);
        throw;
    }
    m_shownSchedule = scheduleKey;
    m_findings->refresh();
}

void ScheduleCyclesPage::clear()
{
    m_shownSchedule = 0;
    m_findings->clear();
    ListFill::list(ui.lbSelectedCycles, {});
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
    const int available = selectedRow(ui.lbAvailableCycles);
    if (available < 0)
        return;
    RefreshingGuard guard(m_state);
    const int cycleKey = ListFill::listKey(ui.lbAvailableCycles, available);
    const QString cycleName = ListFill::listText(ui.lbAvailableCycles, available);
    const int selected = selectedRow(ui.lbSelectedCycles);
    const int position = selected < 0 ? 0 : selected + (after ? 1 : 0);
    const int statusIndex = ui.cbScheduleStatus->currentIndex();
    Db& repo = m_globals.repo();
    try {
        // Another user may have edited the sequence since it was shown: then it is shown as
        // stored, read in the same transaction.
        std::optional<NamedKeys> stored;
        Transaction t(repo);
        const int key = ScheduleStore::insertPosition(repo, m_state.iCurrentScheduleKey, cycleKey,
                                                      m_state.iScheduleSourceVerKey, position);
        m_updateStatus();
        QVector<int> expected = ListFill::listKeys(ui.lbSelectedCycles);
        expected.insert(qMin<qsizetype>(position, expected.size()), key);
        NamedKeys now = ScheduleStore::sequence(repo, m_state.iCurrentScheduleKey);
        if (!Sequence::sameKeys(expected, now))
            stored = std::move(now);
        t.commit();
        // The list follows only what was stored.
        if (stored) {
            ListFill::list(ui.lbSelectedCycles, *stored);
            ListFill::select(ui.lbSelectedCycles, ListFill::rowOfKey(ui.lbSelectedCycles, key));
            m_findings->refresh();
            Prompt::message(Sequence::changedByAnotherUserMessage());
            return;
        }
        ListFill::insertEntry(ui.lbSelectedCycles, position, {key, cycleName});
        ListFill::select(ui.lbSelectedCycles, position);
    } catch (const DbError& e) {
        ListFill::select(ui.cbScheduleStatus, statusIndex);
        Prompt::error((after ? QStringLiteral("Error while appending Schedule Cycle: ")
                             : QStringLiteral("Error while inserting Schedule Cycle: ")) +
                      e.message());
        return;
    }
    m_findings->refresh();
}

void ScheduleCyclesPage::remove()
{
    const int row = selectedRow(ui.lbSelectedCycles);
    if (row < 0)
        return;
    RefreshingGuard guard(m_state);
    const int statusIndex = ui.cbScheduleStatus->currentIndex();
    Db& repo = m_globals.repo();
    try {
        std::optional<NamedKeys> stored;
        Transaction t(repo);
        ScheduleStore::removePosition(repo, m_state.iCurrentScheduleKey,
                                      ListFill::listKey(ui.lbSelectedCycles, row));
        m_updateStatus();
        QVector<int> expected = ListFill::listKeys(ui.lbSelectedCycles);
        expected.remove(row);
        NamedKeys now = ScheduleStore::sequence(repo, m_state.iCurrentScheduleKey);
        if (!Sequence::sameKeys(expected, now))
            stored = std::move(now);
        t.commit();
        if (stored) {
            // The entry that stood before the removed one, where it stands now.
            const int before = row > 0 ? ListFill::listKey(ui.lbSelectedCycles, row - 1) : 0;
            ListFill::list(ui.lbSelectedCycles, *stored);
            ListFill::select(ui.lbSelectedCycles,
                             before ? ListFill::rowOfKey(ui.lbSelectedCycles, before) : -1);
            m_findings->refresh();
            Prompt::message(Sequence::changedByAnotherUserMessage());
            return;
        }
        ListFill::removeEntry(ui.lbSelectedCycles, row);
        // The position before the removed one, or none when the first was removed.
        ListFill::select(ui.lbSelectedCycles, row - 1);
    } catch (const DbError& e) {
        ListFill::select(ui.cbScheduleStatus, statusIndex);
        Prompt::error(QStringLiteral("Error while removing schedule cycle: ") + e.message());
        return;
    }
    m_findings->refresh();
}
