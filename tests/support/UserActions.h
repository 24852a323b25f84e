#pragma once

#include "common/ListLookup.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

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

// Making the entry `text` of a list the current one.
inline void pick(QListWidget* list, const QString& text)
{
    const int row = ListIndexByText(list, text);
    QVERIFY2(row >= 0, qPrintable(list->objectName() + " has no entry " + text));
    list->setCurrentRow(row);
}

inline QStringList entries(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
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
