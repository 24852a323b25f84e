#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The requirements store the grid answers from: an ordered list of name/description/key
// entries, each marked dirty when changed and new when added in the grid and not yet stored.
// Positions run from 0 to Count() - 1. Copies share the entries until one side changes them.
//
// A version may hold a million requirements, so the texts are kept as UTF-8 in large shared
// blocks, and an entry is a few numbers pointing into them: a QString per text would take
// three times the room.
class clsNameDescPair {
public:
    enum Field { FieldID = 0, FieldDesc = 1, FieldKey = 2 };

    clsNameDescPair();

    int Count() const { return int(m_order.isEmpty() ? m_entries.size() : m_order.size()); }
    void Add(const QString& ID, const QString& Desc, int Key, bool bNew);
    // The same from UTF-8 text as the repository hands it; a null view is a NULL text.
    void AddUtf8(QByteArrayView ID, QByteArrayView Desc, int Key, bool bNew);
    // Later entries move up; nothing for a position out of range.
    void Remove(int Item);
    // The field as text (the key in decimal); "" for an unknown field or position.
    QString GetValue(int Item, int Field) const;
    // Sets the field (the key from its decimal text) and marks the entry dirty.
    void SetValue(int Item, int Field, const QString& Value);
    bool IsDirty(int Item) const;
    // Clears the dirty and new marks.
    void Initialize(int Item);
    bool IsNew(int Item) const;
    // False when an entry at another position has exactly this name (case-sensitive).
    bool IsUnique(const QString& ID, int Item) const;
    void Clear();
    // The entries in a new order: order[i] is the position of the entry that moves to i (every
    // position once). The marks go with their entries.
    void Reorder(const QList<int>& order);
    // The same given the other way round: position[i] is where the entry at i moves to. Entries
    // sorted into a few groups are written one group after another, not fetched from all over.
    void Place(const std::vector<int>& position);

    // The key as a number, for lists that carry it (0 for a position out of range).
    int KeyOf(int Item) const { return valid(Item) ? entry(Item).Key : 0; }
    // The name or description as stored, UTF-8 (empty for NULL): what a sort compares, with no
    // text decoded.
    QByteArrayView Utf8Of(int Item, int Field) const;
    // The name or description decoded into `scratch`, which is kept for the next call: what a
    // search of every entry reads without a new string per entry.
    QStringView ViewOf(int Item, int Field, QString& scratch) const;

private:
    // A text in the blocks: which block, where in it, how long.
    struct Text {
        quint32 block = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };
    enum Mark : quint8 { Dirty = 1, New = 2, NullID = 4, NullDesc = 8 };
    struct Entry {
        Text ID;
        Text Desc;
        int Key = 0;
        quint8 marks = 0;
    };
    // Texts are only ever appended, so every copy sharing the blocks reads its own texts
    // unchanged whatever another copy appends. Blocks are fixed in size: growing one buffer
    // would copy it, and for a moment need twice the room. They are small enough for the
    // allocator to place them in memory freed before (the database's page cache), where
    // larger ones would each be mapped anew.
    struct Blocks {
        static constexpr qsizetype BlockSize = (1 << 16) - 64;
        std::vector<QByteArray> blocks;
        Text append(QByteArrayView utf8);
        QByteArrayView view(const Text& t) const
        {
            return QByteArrayView(blocks[t.block].constData() + t.offset, t.length);
        }
    };

    bool valid(int Item) const { return Item >= 0 && Item < Count(); }
    // The entry at a position, once the entries were reordered: they stay where they are, the
    // order says which stands where.
    int indexOf(int Item) const { return m_order.isEmpty() ? Item : m_order.at(Item); }
    const Entry& entry(int Item) const { return m_entries.at(indexOf(Item)); }
    Entry& entry(int Item) { return m_entries[indexOf(Item)]; }
    QString text(const Entry& e, int Field) const;

    QList<Entry> m_entries;
    QList<int> m_order; // the entry at each position; empty while they stand in their own order
    std::shared_ptr<Blocks> m_blocks;
};
