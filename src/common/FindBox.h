#pragma once

#include <QLineEdit>
#include <functional>

class QAbstractItemView;
class QComboBox;

// Search as you type: a box above a list, or beside a choice box, that narrows it to the entries
// containing the typed text, ignoring case. Named "txtFind" + the list's name without its
// prefix (txtFindProcessList for lbProcessList). Escape and the clear button empty it.
class FindBox : public QLineEdit {
    Q_OBJECT
public:
    // A box above `list` in its layout. The narrowing is done by the list's find filter (a
    // KeyedRowsFilter is one, given to the view by FindFilter::showIn); a view on any other
    // model gets a find filter put in front of it, which gives the view a new selection model:
    // attach before connecting to that. Item lists (QListWidget) cannot take one.
    static FindBox* attach(QAbstractItemView* list);
    // A box beside `combo`: its drop-down offers the combo's entries that contain the text, and
    // the one picked is chosen in the combo as the user's own choice is (`activated` runs).
    static FindBox* attach(QComboBox* combo);

    // Ctrl+F: the focus into the box, its text selected for typing over.
    void focusBox();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FindBox(QWidget* target, QWidget* parent);
    void clearFind();

    std::function<void(const QString&)> m_narrow;
};
