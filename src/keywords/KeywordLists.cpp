#include "keywords/KeywordLists.h"

#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "data/Globals.h"

#include <QListWidget>
#include <optional>

using KeywordStore::Owner;

namespace {

QVector<int> keysOf(const QListWidget* list, const QVector<int>& rows)
{
    QVector<int> keys;
    keys.reserve(rows.size());
    for (int row : rows)
        keys.push_back(ListFill::listKey(list, row));
    return keys;
}

NamedKeys entriesOf(const QListWidget* list, const QVector<int>& rows)
{
    NamedKeys entries;
    entries.reserve(rows.size());
    for (int row : rows)
        entries.push_back({ListFill::listKey(list, row), ListFill::listText(list, row)});
    return entries;
}

// The entries at `rows` of `from` leave it, and `from` keeps no selection; `entries` join the
// end of `to`, in that order.
void move(QListWidget* from, const QVector<int>& rows, QListWidget* to, const NamedKeys& entries)
{
    for (const NamedKey& e : entries)
        ListFill::insertEntry(to, to->count(), e);
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        ListFill::removeEntry(from, *row);
    ListFill::select(from, -1);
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
    // Each move takes every selected entry, as the lists' tooltips promise.
    for (QListWidget* list : {available, selected}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        FindBox::attach(list);
    }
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
    const QVector<int> rows = ListFill::selectedRows(m_available);
    if (rows.isEmpty())
        return;
    try {
        // The rows first: an entry is never shown as assigned without its row.
        const QVector<int> relKeys = KeywordStore::addProcessKeywords(
            m_globals.repo(), keysOf(m_available, rows), processKey);
        NamedKeys moved;
        for (qsizetype i = 0; i < rows.size(); ++i)
            moved.push_back({relKeys[i], m_available->item(rows[i])->text()});
        move(m_available, rows, m_selected, moved);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while adding process keyword: ") + e.message());
    }
}

void KeywordLists::removeProcess()
{
    const QVector<int> rows = ListFill::selectedRows(m_selected);
    if (m_state.bRefreshing || rows.isEmpty())
        return;
    RefreshingGuard guard(m_state);
    try {
        const QHash<int, int> removed =
            KeywordStore::removeProcessKeywords(m_globals.repo(), keysOf(m_selected, rows));
        // A row another user removed meanwhile keeps its entry, and is reported.
        QVector<int> gone;
        NamedKeys moved;
        for (int row : rows) {
            const QListWidgetItem* entry = m_selected->item(row);
            const auto it = removed.constFind(entry->data(Qt::UserRole).toInt());
            if (it == removed.cend())
                continue;
            gone.push_back(row);
            moved.push_back({*it, entry->text()});
        }
        move(m_selected, gone, m_available, moved);
        if (gone.size() < rows.size())
            Prompt::error(removeErrorPrefix(m_owner) + noCurrentRecordMessage());
    } catch (const DbError& e) {
        Prompt::error(removeErrorPrefix(m_owner) + e.message());
    }
}

void KeywordLists::addToRecord()
{
    const QVector<int> rows = ListFill::selectedRows(m_available);
    if (rows.isEmpty())
        return;
    std::optional<RefreshingGuard> guard;
    if (m_owner == Owner::Schedule)
        guard.emplace(m_state);
    move(m_available, rows, m_selected, entriesOf(m_available, rows));
    if (m_recordChanged)
        m_recordChanged();
}

void KeywordLists::removeFromRecord(int ownerKey)
{
    const QVector<int> rows = ListFill::selectedRows(m_selected);
    if (rows.isEmpty() || (m_owner == Owner::Cycle && m_state.bRefreshing))
        return;
    RefreshingGuard guard(m_state);
    try {
        // The delete first: a failed one leaves the entries where they were.
        KeywordStore::removeKeywords(m_globals.repo(), m_owner, keysOf(m_selected, rows), ownerKey);
        move(m_selected, rows, m_available, entriesOf(m_selected, rows));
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
