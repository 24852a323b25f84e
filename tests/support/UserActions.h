#pragma once

#include "common/ListLookup.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QtTest>
#include <algorithm>

// What a user does to a page's widgets, and what the widgets show, for the page tests.

// A click on an enabled button (a disabled one fails the test: a user could not click it).
inline void click(QPushButton* button)
{
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + " is disabled"));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Choosing the entry `text` from a combo box's list.
inline void choose(QComboBox* c, const QString& text)
{
    const int i = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(i >= 0, qPrintable(c->objectName() + " has no entry " + text));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Making entry `row` of a list (an item list or a view on a model) the current one, as a
// QListWidget's setCurrentRow does.
inline void setCurrentRow(QAbstractItemView* list, int row)
{
    list->setCurrentIndex(row < 0 ? QModelIndex() : list->model()->index(row, 0));
}

// The current entry of a list, or -1.
inline int currentRow(const QAbstractItemView* list)
{
    const QModelIndex i = list->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The text of the current entry (empty when none).
inline QString currentText(const QAbstractItemView* list)
{
    return list->currentIndex().data().toString();
}

// The texts of the selected entries, in list order.
inline QStringList selectedTexts(const QAbstractItemView* list)
{
    QModelIndexList rows = list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const QModelIndex& i : rows)
        out << i.data().toString();
    return out;
}

// Making the entry `text` of a list the current one.
inline void pick(QAbstractItemView* list, const QString& text)
{
    const int row = ListIndexByText(list, text);
    QVERIFY2(row >= 0, qPrintable(list->objectName() + " has no entry " + text));
    setCurrentRow(list, row);
}

inline QStringList entries(const QAbstractItemView* l)
{
    QStringList out;
    const QAbstractItemModel* m = l->model();
    for (int i = 0; m && i < m->rowCount(); ++i)
        out << m->index(i, 0).data().toString();
    return out;
}

inline QStringList entries(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

inline QStringList entries(const QList<QListWidgetItem*>& items)
{
    QStringList out;
    for (const QListWidgetItem* i : items)
        out << i->text();
    return out;
}
