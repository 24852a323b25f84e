#include "processes/KeywordLists.h"

#include "common/ListFill.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "data/Globals.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <optional>

using KeywordStore::Owner;

namespace {

void removeEntry(QListWidget* list, int row)
{
    ListFill::removeEntry(list, row);
    ListFill::select(list, -1);
}

QString removeErrorPrefix(Owner owner)
{
    switch (owner) {
    case Owner::Process:
        return QStringLiteral("Error while removing Process Keyword: ");
    case Owner::Cycle:
        return QStringLiteral("Error while removing Cycle Keyword: ");
    case Owner::Schedule:
        return QStringLiteral("Error while removing Schedule Keyword: ");
    }
    return {};
}

} // namespace

KeywordLists::KeywordLists(Globals& globals, MainState& state, QListWidget* available,
                           QListWidget* selected, Owner owner, std::function<void()> recordChanged)
    : m_globals(globals)
    , m_state(state)
    , m_available(available)
    , m_selected(selected)
    , m_owner(owner)
    , m_recordChanged(std::move(recordChanged))
{
}

void KeywordLists::fill(int ownerKey)
{
    ListFill::list(m_selected, {});
    const bool byRow = m_owner == Owner::Process;
    auto showSelected = [&](const KeywordStore::Lists& lists) {
        NamedKeys entries;
        entries.reserve(lists.selected.size());
        for (const auto& a : lists.selected)
            entries.push_back({byRow ? a.relKey : a.keywordKey, a.name});
        ListFill::list(m_selected, entries);
    };
    KeywordStore::Lists partial;
    try {
        const KeywordStore::Lists lists = KeywordStore::fill(m_globals.repo(), m_owner, ownerKey,
                                                             m_globals.CurrentAppKey, &partial);
        showSelected(lists);
        ListFill::list(m_available, lists.available);
    } catch (const DbError&) {
        showSelected(partial);
        throw;
    }
}

void KeywordLists::clearSelected()
{
    ListFill::list(m_selected, {});
}

void KeywordLists::add(int ownerKey)
{
    if (m_owner == Owner::Process)
        addProcess(ownerKey);
    else
        addToRecord();
}

void KeywordLists::remove(int ownerKey)
{
    if (m_owner == Owner::Process)
        removeProcess();
    else
        removeFromRecord(ownerKey);
}

void KeywordLists::addProcess(int processKey)
{
    const int row = ListFill::selectedRow(m_available);
    if (row < 0)
        return;
    const QListWidgetItem* entry = m_available->item(row);
    try {
        // The row first: an entry is never shown as assigned without its row.
        const int relKey = KeywordStore::addProcessKeyword(
            m_globals.repo(), entry->data(Qt::UserRole).toInt(), processKey);
        ListFill::insertEntry(m_selected, m_selected->count(), {relKey, entry->text()});
        removeEntry(m_available, row);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while adding process keyword: ") + e.message());
    }
}

void KeywordLists::removeProcess()
{
    const int row = ListFill::selectedRow(m_selected);
    if (m_state.bRefreshing || row < 0)
        return;
    RefreshingGuard guard(m_state);
    const QListWidgetItem* entry = m_selected->item(row);
    try {
        const int keywordKey =
            KeywordStore::removeProcessKeyword(m_globals.repo(), entry->data(Qt::UserRole).toInt());
        ListFill::insertEntry(m_available, m_available->count(), {keywordKey, entry->text()});
        removeEntry(m_selected, row);
    } catch (const DbError& e) {
        Prompt::error(removeErrorPrefix(m_owner) + e.message());
    }
}

void KeywordLists::addToRecord()
{
    const int row = ListFill::selectedRow(m_available);
    if (row < 0)
        return;
    std::optional<RefreshingGuard> guard;
    if (m_owner == Owner::Schedule)
        guard.emplace(m_state);
    const QListWidgetItem* entry = m_available->item(row);
    ListFill::insertEntry(m_selected, m_selected->count(),
                          {entry->data(Qt::UserRole).toInt(), entry->text()});
    removeEntry(m_available, row);
    if (m_recordChanged)
        m_recordChanged();
}

void KeywordLists::removeFromRecord(int ownerKey)
{
    const int row = ListFill::selectedRow(m_selected);
    if (row < 0 || (m_owner == Owner::Cycle && m_state.bRefreshing))
        return;
    RefreshingGuard guard(m_state);
    const QListWidgetItem* entry = m_selected->item(row);
    const int keywordKey = entry->data(Qt::UserRole).toInt();
    try {
        // The delete first: a failed one leaves the entry where it was.
        KeywordStore::removeKeyword(m_globals.repo(), m_owner, keywordKey, ownerKey);
        ListFill::insertEntry(m_available, m_available->count(), {keywordKey, entry->text()});
        removeEntry(m_selected, row);
        if (m_recordChanged)
            m_recordChanged();
    } catch (const DbError& e) {
        Prompt::error(removeErrorPrefix(m_owner) + e.message());
    }
}

QVector<int> KeywordLists::selectedKeywordKeys() const
{
    QVector<int> keys;
    keys.reserve(m_selected->count());
    for (int i = 0; i < m_selected->count(); ++i)
        keys.push_back(ListFill::listKey(m_selected, i));
    return keys;
}

void KeywordLists::synchronise(int ownerKey)
{
    KeywordStore::synchronise(m_globals.repo(), m_owner, ownerKey, selectedKeywordKeys());
}
