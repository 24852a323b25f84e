#include "sequence/SequenceUndo.h"

#include "data/Db.h"
#include "data/DbError.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

// One stored edit. It is stored when it is recorded, so pushing it does nothing; its undo calls
// the store in the transaction the caller opened (the stack does not know of transactions, so
// a failure is kept for the caller rather than thrown through the stack).
class SequenceUndo::Command : public QUndoCommand {
public:
    Command(const PositionStore& store, int ownerKey, StatusChange status)
        : status(status)
        , m_store(store)
        , m_ownerKey(ownerKey)
    {
    }

    // The positions it names: inserted or moved ones, or the removed ones by their old keys.
    virtual QVector<int> positions() const = 0;
    virtual bool isRemoval() const { return false; }
    // Removed positions came back under new keys: this edit names the new ones.
    void rekey(const QHash<int, int>& newKeys)
    {
        rekeyPositions(newKeys);
        if (shown) {
            for (NamedKey& k : shown->entries)
                k.key = newKeys.value(k.key, k.key);
            for (ChainCheck::Finding& f : shown->findings)
                f.positionKey = newKeys.value(f.positionKey, f.positionKey);
        }
    }
    // The same edit, for a history rebuilt without some of its edits.
    virtual std::unique_ptr<Command> clone() const = 0;

    void redo() final {}
    void undo() final
    {
        error.reset();
        result.clear();
        try {
            result = undoIn(*db);
        } catch (const DbError& e) {
            error = e;
        }
    }

    StatusChange status;
    std::optional<Shown> shown;
    // Set around the stack's undo: the caller's database, and what the undo gave or threw.
    Db* db = nullptr;
    QVector<int> result;
    std::optional<DbError> error;

protected:
    virtual QVector<int> undoIn(Db& db) = 0;
    virtual void rekeyPositions(const QHash<int, int>& newKeys) = 0;
    template <class C> std::unique_ptr<Command> copied(const C& c) const
    {
        auto copy = std::make_unique<C>(c.m_store, c.m_ownerKey, c);
        copy->status = status;
        copy->shown = shown;
        return copy;
    }

    const PositionStore& m_store;
    int m_ownerKey;
};

namespace {

// Undone, the inserted positions go.
class InsertCommand final : public SequenceUndo::Command {
public:
    InsertCommand(const PositionStore& store, int ownerKey, StatusChange status, QVector<int> keys)
        : Command(store, ownerKey, status)
        , m_keys(std::move(keys))
    {
    }
    InsertCommand(const PositionStore& store, int ownerKey, const InsertCommand& other)
        : InsertCommand(store, ownerKey, other.status, other.m_keys)
    {
    }
    QVector<int> positions() const override { return m_keys; }
    std::unique_ptr<Command> clone() const override { return copied(*this); }

protected:
    QVector<int> undoIn(Db& db) override
    {
        m_store.removePositions(db, m_ownerKey, m_keys);
        return {};
    }
    void rekeyPositions(const QHash<int, int>& newKeys) override
    {
        for (int& k : m_keys)
            k = newKeys.value(k, k);
    }

private:
    QVector<int> m_keys;
};

// Undone, the removed positions come back at their rows, each with what it held.
class RemoveCommand final : public SequenceUndo::Command {
public:
    RemoveCommand(const PositionStore& store, int ownerKey, StatusChange status,
                  std::shared_ptr<PositionStore::Removed> removed)
        : Command(store, ownerKey, status)
        , m_removed(std::move(removed))
    {
    }
    RemoveCommand(const PositionStore& store, int ownerKey, const RemoveCommand& other)
        : RemoveCommand(store, ownerKey, other.status, other.m_removed)
    {
    }
    QVector<int> positions() const override { return m_removed->keys(); }
    bool isRemoval() const override { return true; }
    std::unique_ptr<Command> clone() const override { return copied(*this); }

protected:
    QVector<int> undoIn(Db& db) override { return m_removed->restore(db, m_ownerKey); }
    void rekeyPositions(const QHash<int, int>& newKeys) override { m_removed->rekey(newKeys); }

private:
    std::shared_ptr<PositionStore::Removed> m_removed;
};

// Undone, the moved positions return to the rows they came from.
class MoveCommand final : public SequenceUndo::Command {
public:
    MoveCommand(const PositionStore& store, int ownerKey, StatusChange status, QVector<int> keys,
                QVector<int> rows)
        : Command(store, ownerKey, status)
        , m_keys(std::move(keys))
        , m_rows(std::move(rows))
    {
    }
    MoveCommand(const PositionStore& store, int ownerKey, const MoveCommand& other)
        : MoveCommand(store, ownerKey, other.status, other.m_keys, other.m_rows)
    {
    }
    QVector<int> positions() const override { return m_keys; }
    std::unique_ptr<Command> clone() const override { return copied(*this); }

protected:
    QVector<int> undoIn(Db& db) override
    {
        m_store.placePositions(db, m_ownerKey, m_keys, m_rows);
        return m_keys;
    }
    void rekeyPositions(const QHash<int, int>& newKeys) override
    {
        for (int& k : m_keys)
            k = newKeys.value(k, k);
    }

private:
    QVector<int> m_keys;
    QVector<int> m_rows; // where the moved positions came from
};

} // namespace

SequenceUndo::SequenceUndo(const PositionStore& store)
    : m_store(&store)
    , m_stack(std::make_unique<QUndoStack>())
{
    m_stack->setUndoLimit(kMaxEdits);
}

SequenceUndo::~SequenceUndo() = default;
SequenceUndo::SequenceUndo(SequenceUndo&&) noexcept = default;
SequenceUndo& SequenceUndo::operator=(SequenceUndo&&) noexcept = default;

void SequenceUndo::open(int ownerKey)
{
    if (ownerKey != m_ownerKey)
        clear();
    m_ownerKey = ownerKey;
}

void SequenceUndo::clear()
{
    m_stack->clear();
    m_pending = false;
}

QVector<SequenceUndo::Command*> SequenceUndo::edits() const
{
    // An undo not committed yet still counts its edit.
    const int n = m_stack->index() + (m_pending ? 1 : 0);
    QVector<Command*> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << static_cast<Command*>(const_cast<QUndoCommand*>(m_stack->command(i)));
    return out;
}

SequenceUndo::Command* SequenceUndo::last() const
{
    const int i = m_stack->index() + (m_pending ? 1 : 0) - 1;
    return i < 0 ? nullptr : static_cast<Command*>(const_cast<QUndoCommand*>(m_stack->command(i)));
}

bool SequenceUndo::canUndo() const
{
    return last() != nullptr;
}

void SequenceUndo::voidPending()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_stack->redo();
}

void SequenceUndo::push(std::unique_ptr<Command> edit)
{
    // A new edit after an undo that never committed: that undo is void.
    voidPending();
    m_stack->push(edit.release());
}

void SequenceUndo::recordInsert(const QVector<int>& positionKeys, StatusChange status)
{
    if (!positionKeys.isEmpty())
        push(std::make_unique<InsertCommand>(*m_store, m_ownerKey, status, positionKeys));
}

void SequenceUndo::recordRemove(std::unique_ptr<PositionStore::Removed> removed,
                                StatusChange status)
{
    if (removed && !removed->keys().isEmpty())
        push(std::make_unique<RemoveCommand>(
            *m_store, m_ownerKey, status,
            std::shared_ptr<PositionStore::Removed>(std::move(removed))));
}

void SequenceUndo::recordMove(const Sequence::Moved& moved, StatusChange status)
{
    if (moved.keys.isEmpty() || moved.fromRows == moved.toRows)
        return;
    push(std::make_unique<MoveCommand>(*m_store, m_ownerKey, status, moved.keys, moved.fromRows));
}

StatusChange SequenceUndo::lastStatus() const
{
    const Command* c = last();
    return c ? c->status : StatusChange();
}

void SequenceUndo::keepShown(Shown before)
{
    if (Command* c = last())
        c->shown = std::move(before);
}

std::optional<SequenceUndo::Shown> SequenceUndo::shownBefore() const
{
    const Command* c = last();
    return c ? c->shown : std::nullopt;
}

void SequenceUndo::forgetShown()
{
    for (Command* c : edits())
        c->shown.reset();
}

bool SequenceUndo::givesBack(const Shown& before, const QVector<int>& now,
                             const QVector<int>& restored) const
{
    const Command* c = last();
    if (!c || now.size() != before.entries.size())
        return false;
    QSet<int> removed, back;
    if (c->isRemoval()) {
        for (const int k : c->positions())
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
    voidPending();
    Command* c = last();
    if (!c)
        return {};
    c->db = &db;
    m_stack->undo();
    c->db = nullptr;
    if (c->error) {
        // Not undone: the edit is the last one again.
        m_stack->redo();
        const DbError error = *c->error;
        c->error.reset();
        throw error;
    }
    m_pending = true;
    return c->result;
}

void SequenceUndo::undoCommitted()
{
    Command* undone = m_pending ? last() : nullptr;
    if (!undone)
        return;
    m_pending = false;
    if (!undone->isRemoval())
        return;
    // The removed positions came back under new keys: older edits name the new ones.
    const QVector<int> from = undone->positions();
    const QVector<int>& to = undone->result;
    if (from.isEmpty())
        return;
    QHash<int, int> map;
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
        map.insert(from[i], to[i]);
    for (Command* c : edits())
        c->rekey(map);
}

int SequenceUndo::dropLast()
{
    QVector<Command*> kept = edits();
    m_pending = false;
    if (kept.isEmpty())
        return 0;
    QSet<int> gone;
    for (const int k : kept.takeLast()->positions())
        gone.insert(k);
    int dropped = 1;
    // From the newest down: an older edit naming a position of a dropped one goes too, and what
    // it names counts from then on.
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const QVector<int> keys = kept[i]->positions();
        const bool shares =
            std::any_of(keys.begin(), keys.end(), [&gone](int k) { return gone.contains(k); });
        if (!shares)
            continue;
        for (const int k : keys)
            gone.insert(k);
        kept.remove(i);
        ++dropped;
    }
    // The stack takes commands from its top only: it is rebuilt from the edits that stay.
    std::vector<std::unique_ptr<Command>> copies;
    copies.reserve(kept.size());
    for (const Command* c : std::as_const(kept))
        copies.push_back(c->clone());
    m_stack->clear();
    for (auto& c : copies)
        m_stack->push(c.release());
    return dropped;
}
