#pragma once

#include "data/NamedKey.h"
#include "data/Sequence.h"

#include <QHash>
#include <QVector>
#include <memory>

class Db;

// What the sequence component asks of the store of a record's positions (a cycle's processes,
// a schedule's cycles): the writes an undo needs, each inside the caller's transaction. A store
// keeps what else a position holds (a binding, a version) to itself.
class PositionStore {
public:
    virtual ~PositionStore() = default;

    // Positions a removal took, all they held: what putting them back needs. Each store keeps
    // them in its own form.
    class Removed {
    public:
        virtual ~Removed() = default;
        // The removed positions' keys, in list order.
        virtual QVector<int> keys() const = 0;
        // Positions brought back meanwhile under new keys: these name the new ones.
        virtual void rekey(const QHash<int, int>& newKeys) = 0;
        // Puts them back at their rows, each with what it held (under a new key, returned in
        // the order of keys()). Throws DbError.
        virtual QVector<int> restore(Db& db, int ownerKey) const = 0;
    };

    // The sequence in position order, keyed by the positions' own keys. Throws DbError.
    virtual NamedKeys sequence(Db& db, int ownerKey) const = 0;
    // Removes positions (undoing their insert); the later ones close the gap. Throws DbError.
    virtual void removePositions(Db& db, int ownerKey, const QVector<int>& positionKeys) const = 0;
    // Moves positions, keeping their keys and order (see Sequence::Move). Throws DbError.
    virtual Sequence::Moved movePositions(Db& db, int ownerKey, const QVector<int>& positionKeys,
                                          Sequence::Move move) const = 0;
    // Puts positions back at the rows given (undoing a move). Throws DbError.
    virtual void placePositions(Db& db, int ownerKey, const QVector<int>& positionKeys,
                                const QVector<int>& rows) const = 0;
};

// A store's removed positions (`Position` with its `key`), put back by `restore`.
template <class Position, QVector<int> (*restoreFn)(Db&, int, const QVector<Position>&)>
class RemovedPositionsOf final : public PositionStore::Removed {
public:
    explicit RemovedPositionsOf(QVector<Position> positions)
        : m_positions(std::move(positions))
    {
    }
    const QVector<Position>& positions() const { return m_positions; }
    QVector<int> keys() const override
    {
        QVector<int> out;
        out.reserve(m_positions.size());
        for (const Position& p : m_positions)
            out << p.key;
        return out;
    }
    void rekey(const QHash<int, int>& newKeys) override
    {
        for (Position& p : m_positions)
            p.key = newKeys.value(p.key, p.key);
    }
    QVector<int> restore(Db& db, int ownerKey) const override
    {
        return restoreFn(db, ownerKey, m_positions);
    }

private:
    QVector<Position> m_positions;
};
