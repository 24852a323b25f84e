#pragma once

#include <QList>
#include <QString>

// The requirements store the grid answers from: an ordered list of name/description/key
// entries, each marked dirty when changed and new when added in the grid and not yet stored.
// Positions run from 0 to Count() - 1. Copies share the entries until one side changes them.
class clsNameDescPair {
public:
    enum Field { FieldID = 0, FieldDesc = 1, FieldKey = 2 };

    int Count() const { return int(m_entries.size()); }
    void Add(QString ID, QString Desc, int Key, bool bNew);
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

    // The key as a number, for lists that carry it (0 for a position out of range).
    int KeyOf(int Item) const { return valid(Item) ? m_entries.at(Item).Key : 0; }

private:
    struct Entry {
        QString ID;
        QString Desc;
        int Key = 0;
        bool dirty = false;
        bool isNew = false;
    };
    bool valid(int Item) const { return Item >= 0 && Item < m_entries.size(); }

    QList<Entry> m_entries;
};
