#pragma once

#include "MainWindowHarness.h"
#include "SequenceCases.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"

#include <QApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QWindow>
#include <QtTest>
#include <memory>

// What a user does to the entries of a sequence list (several selected, dragged), for the tests
// of the two sequence pages.

// Selects the entries at `rows` as clicks do (the first alone, the others added as a
// Ctrl+click adds them); none clears the selection.
inline void selectRows(QAbstractItemView* list, const QVector<int>& rows)
{
    QItemSelectionModel* s = list->selectionModel();
    if (rows.isEmpty()) {
        s->clearSelection();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        s->setCurrentIndex(list->model()->index(rows[i], 0),
                           i == 0 ? QItemSelectionModel::ClearAndSelect
                                  : QItemSelectionModel::Select);
}

// A Ctrl+click with the real mouse on entry `row`: adds it to the selection or takes it out.
inline void ctrlClick(QAbstractItemView* list, int row)
{
    showPagesOf(list);
    QApplication::processEvents();
    const QModelIndex entry = list->model()->index(row, 0);
    list->scrollTo(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(entry).center());
    QApplication::processEvents();
}

// Drops `data` on `list` where the drop indicator shows the place before entry `insertAt` (the
// entry count: after the last), as the window system delivers a drag: entering the window over
// the list, then the drop; then lets the move the drop asked for run.
inline void dropData(QAbstractItemView* list, const QMimeData* data, int insertAt)
{
    showPagesOf(list);
    QApplication::processEvents();
    QAbstractItemModel* m = list->model();
    const int n = m->rowCount();
    const QModelIndex target = m->index(qMin(insertAt, n - 1), 0);
    list->scrollTo(target);
    const QRect rect = list->visualRect(target);
    // The upper half of an entry drops before it, the lower half of the last after it.
    const QPoint at(rect.center().x(), insertAt < n ? rect.top() + 1 : rect.bottom() - 1);
    QVERIFY2(list->viewport()->rect().contains(at), qPrintable(list->objectName()));
    QWindow* window = list->window()->windowHandle();
    const QPointF inWindow = list->viewport()->mapTo(list->window(), at);
    QDragEnterEvent enter(inWindow.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(inWindow, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QApplication::processEvents();
}

// Drags the entries at `rows` of `list` and drops them on the list itself (see dropData).
inline void dropRows(QAbstractItemView* list, const QVector<int>& rows, int insertAt)
{
    QModelIndexList dragged;
    for (const int r : rows)
        dragged << list->model()->index(r, 0);
    const std::unique_ptr<QMimeData> data(list->model()->mimeData(dragged));
    dropData(list, data.get(), insertAt);
}

// The keys of the entries, in list order.
inline QVector<int> keysOf(const QAbstractItemView* list)
{
    QVector<int> out;
    const QAbstractItemModel* m = list->model();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, 0).data(Qt::UserRole).toInt();
    return out;
}

// The rows selected, in list order.
inline QVector<int> selectedRowsOf(const QAbstractItemView* list)
{
    QVector<int> out;
    for (const QModelIndex& i : list->selectionModel()->selectedRows())
        out << i.row();
    std::sort(out.begin(), out.end());
    return out;
}

// The widgets of a sequence page that a user edits the sequence with.
struct SequencePage {
    QAbstractItemView* list;
    QAbstractItemView* available;
    QLineEdit* findList;
    QLineEdit* findAvailable;
    QPushButton* insertBefore;
    QPushButton* insertAfter;
    QPushButton* remove;
    QPushButton* up;
    QPushButton* down;
};

// A row of SequenceCases::hiddenSelections, with the mouse and the keyboard, up to the edit; the
// find boxes keep their texts.
inline void editWithHiddenSelection(const SequencePage& page, SequenceCases::HiddenEdit edit,
                                    SequenceCases::ClickOnBravo onBravo)
{
    using SequenceCases::ClickOnBravo;
    using SequenceCases::HiddenEdit;
    QAbstractItemView* list = page.list;
    pickEntry(list, 5, Pick::Mouse);
    ctrlClick(list, 6);
    QCOMPARE(ListFill::selectedRows(list), (QVector<int>{5, 6}));
    if (edit == HiddenEdit::InsertBefore || edit == HiddenEdit::InsertAfter) {
        const int one = ListIndexByText(page.available, "Extra one");
        const int two = ListIndexByText(page.available, "Extra two");
        pickEntry(page.available, one, Pick::Mouse);
        ctrlClick(page.available, two);
        QTest::keyClicks(page.findAvailable, "alpha");
        QCOMPARE(entries(page.available), QStringList{"Alpha"});
        QCOMPARE(ListFill::selectedRows(page.available), (QVector<int>{one, two}));
    }
    QTest::keyClicks(page.findList, "a");
    QCOMPARE(entries(list), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
    QCOMPARE(selectedTexts(list), QStringList());
    // Out of sight, still the ones the buttons act on.
    QCOMPARE(ListFill::selectedRows(list), (QVector<int>{5, 6}));
    QVERIFY(page.up->isEnabled() && page.down->isEnabled());
    if (onBravo == ClickOnBravo::Alone)
        pickEntry(list, 1, Pick::Mouse);
    else if (onBravo == ClickOnBravo::Added)
        ctrlClick(list, 1);
    switch (edit) {
    case HiddenEdit::Remove:
        // Yes, should removing several positions ask first.
        if (ListFill::selectedRows(list).size() > 1)
            Prompt::setNextAnswer(Prompt::Answer::Yes);
        click(page.remove);
        break;
    case HiddenEdit::MoveUp:
        click(page.up);
        break;
    case HiddenEdit::MoveDown:
        click(page.down);
        break;
    case HiddenEdit::InsertBefore:
        click(page.insertBefore);
        break;
    case HiddenEdit::InsertAfter:
        click(page.insertAfter);
        break;
    case HiddenEdit::Drop:
        dropRows(list, {1}, 4); // Bravo, shown, below Delta, the last shown
        break;
    }
}
