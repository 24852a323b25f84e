#pragma once

#include "Forms.h"
#include "mainwindow/frmMainForm.h"
#include "requirements/RequirementsPage.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTableView>
#include <QtTest>

// The requirements grid as the page tests see and edit it.

inline QTableView* grid(frmMainForm* w)
{
    return RequirementsPageForm(&w->requirementsPage()).TDBGridRequirements;
}

// What the grid shows, each row as its first `columns` cells joined by "|"; the new-row line
// last, marked "*".
inline QStringList shown(QTableView* g, int columns = 2)
{
    QStringList out;
    const QAbstractItemModel* m = g->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->headerData(r, Qt::Vertical).toString() == "*") {
            out << "*";
            continue;
        }
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

// Types into a cell through the grid's own editor and presses Enter.
inline void editCell(QTableView* g, int row, int column, const QString& text)
{
    const QModelIndex index = g->model()->index(row, column);
    g->setCurrentIndex(index);
    g->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(index));
    QVERIFY2(editor, "no editor opened");
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    QVERIFY(!g->indexWidget(index));
}
