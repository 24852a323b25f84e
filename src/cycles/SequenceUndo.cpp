#include "cycles/SequenceUndo.h"

#include "data/Db.h"

#include <QHash>
#include <QSet>
#include <algorithm>

void SequenceUndo::open(int ownerKey)
{
    if (ownerKey != m_ownerKey)
        clear();
    m_ownerKey = ownerKey;
}

void SequenceUndo::clear()
{
    m_edits.clear();
    m_pending = false;
    m_pendingFrom.clear();
    m_pendingTo.clear();
}

void SequenceUndo::push(Edit edit)
{
    // A new edit after an undo that never committed: that undo is void.
    m_pending = false;
    if (m_edits.size() >= kMaxEdits)
        m_edits.removeFirst();
    m_edits.push_back(std::move(edit));
}

void SequenceUndo::recordInsert(const QVector<int>& positionKeys, StatusChange status)
{
    if (!positionKeys.isEmpty())
        push({Kind::Insert, positionKeys, {}, {}, {}, status});
}

void SequenceUndo::recordRemove(const QVector<CycleStore::RemovedPosition>& removed,
                                StatusChange status)
{
    if (!removed.isEmpty())
        push({Kind::Remove, {}, {}, removed, {}, status});
}

void SequenceUndo::recordRemove(const QVector<ScheduleStore::RemovedPosition>& removed,
                                StatusChange status)
{
    if (!removed.isEmpty())
        push({Kind::Remove, {}, {}, {}, removed, status});
}

void SequenceUndo::recordMove(const Sequence::Moved& moved, StatusChange status)
{
    if (moved.keys.isEmpty() || moved.fromRows == moved.toRows)
        return;
    push({Kind::Move, moved.keys, moved.fromRows, {}, {}, status});
}

StatusChange SequenceUndo::lastStatus() const
{
    return m_edits.isEmpty() ? StatusChange() : m_edits.last().status;
}

void SequenceUndo::keepShown(Shown before)
{
    if (!m_edits.isEmpty())
        m_edits.last().shown = std::move(before);
}

std::optional<SequenceUndo::Shown> SequenceUndo::shownBefore() const
{
    return m_edits.isEmpty() ? std::nullopt : m_edits.last().shown;
}

void SequenceUndo::forgetShown()
{
    for (Edit& e : m_edits)
        e.shown.reset();
}

bool SequenceUndo::givesBack(const Shown& before, const QVector<int>& now,
                             const QVector<int>& restored) const
{
    if (m_edits.isEmpty() || now.size() != before.entries.size())
        return false;
    QSet<int> removed, back;
    if (m_edits.last().kind == Kind::Remove) {
        for (const int k : positionsOf(m_edits.last()))
            removed.insert(k);
        back = QSet<int>(restored.cbegin(), restored.cend());
    }
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (now[i] != before.entries[i].key &&
            !(removed.contains(before.entries[i].key) && back.contains(now[i])))
            return false;
    }
    return true;
}

QVector<int> SequenceUndo::undoLast(Db& db)
{
    m_pending = false;
    if (m_edits.isEmpty())
        return {};
    const Edit& e = m_edits.last();
    const bool cycle = m_owner == Owner::Cycle;
    QVector<int> result;
    QVector<int> oldKeys;
    switch (e.kind) {
    case Kind::Insert:
        if (cycle)
            CycleStore::removePositions(db, m_ownerKey, e.keys);
        else
            ScheduleStore::removePositions(db, m_ownerKey, e.keys);
        break;
    case Kind::Remove:
        if (cycle) {
            result = CycleStore::restorePositions(db, m_ownerKey, e.cycleRemoved);
            for (const auto& p : e.cycleRemoved)
                oldKeys << p.key;
        } else {
            result = ScheduleStore::restorePositions(db, m_ownerKey, e.scheduleRemoved);
            for (const auto& p : e.scheduleRemoved)
                oldKeys << p.key;
        }
        break;
    case Kind::Move:
        if (cycle)
            CycleStore::placePositions(db, m_ownerKey, e.keys, e.rows);
        else
            ScheduleStore::placePositions(db, m_ownerKey, e.keys, e.rows);
        result = e.keys;
        break;
    }
    m_pendingFrom = oldKeys;
    m_pendingTo = e.kind == Kind::Remove ? result : QVector<int>();
    m_pending = true;
    return result;
}

void SequenceUndo::undoCommitted()
{
    if (!m_pending || m_edits.isEmpty())
        return;
    m_pending = false;
    m_edits.removeLast();
    rekey(m_pendingFrom, m_pendingTo);
}

void SequenceUndo::rekey(const QVector<int>& from, const QVector<int>& to)
{
    if (from.isEmpty())
        return;
    QHash<int, int> map;
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
        map.insert(from[i], to[i]);
    for (Edit& e : m_edits) {
        for (int& k : e.keys)
            k = map.value(k, k);
        if (e.shown) {
            for (NamedKey& k : e.shown->entries)
                k.key = map.value(k.key, k.key);
            for (ChainCheck::Finding& f : e.shown->findings)
                f.positionKey = map.value(f.positionKey, f.positionKey);
        }
        for (auto& p : e.cycleRemoved)
            p.key = map.value(p.key, p.key);
        for (auto& p : e.scheduleRemoved)
            p.key = map.value(p.key, p.key);
    }
}

QVector<int> SequenceUndo::positionsOf(const Edit& e)
{
    QVector<int> keys = e.keys;
    for (const auto& p : e.cycleRemoved)
        keys << p.key;
    for (const auto& p : e.scheduleRemoved)
        keys << p.key;
    return keys;
}

int SequenceUndo::dropLast()
{
    m_pending = false;
    if (m_edits.isEmpty())
        return 0;
    QSet<int> gone;
    for (const int k : positionsOf(m_edits.last()))
        gone.insert(k);
    m_edits.removeLast();
    int dropped = 1;
    // From the newest down: an older edit naming a position of a dropped one goes too, and what
    // it names counts from then on.
    for (qsizetype i = m_edits.size() - 1; i >= 0; --i) {
        const QVector<int> keys = positionsOf(m_edits[i]);
        const bool shares =
            std::any_of(keys.begin(), keys.end(), [&gone](int k) { return gone.contains(k); });
        if (!shares)
            continue;
        for (const int k : keys)
            gone.insert(k);
        m_edits.remove(i);
        ++dropped;
    }
    return dropped;
}
