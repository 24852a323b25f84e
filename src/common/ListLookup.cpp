#include "common/ListLookup.h"

#include <QAbstractItemView>
#include <QComboBox>

int ComboIndexByItemData(const QComboBox* combo, int key)
{
    if (!combo)
        return -1;
    // findData compares QVariants: an entry keyed by a string "5" must not match 5, so
    // compare as integers.
    const int n = combo->count();
    for (int i = 0; i < n; ++i) {
        const QVariant d = combo->itemData(i);
        if (d.isValid() && d.toInt() == key)
            return i;
    }
    return -1;
}

int ComboIndexByText(const QComboBox* combo, const QString& text)
{
    if (!combo)
        return -1;
    return combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

int ListIndexByText(const QAbstractItemView* list, const QString& text)
{
    const QAbstractItemModel* m = list ? list->model() : nullptr;
    if (!m)
        return -1;
    const int n = m->rowCount();
    for (int i = 0; i < n; ++i) {
        if (m->index(i, 0).data().toString() == text)
            return i;
    }
    return -1;
}
