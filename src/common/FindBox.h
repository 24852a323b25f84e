#pragma once

#include <QLineEdit>
#include <memory>

class QAbstractItemView;
class QComboBox;
class QLabel;

// Search as you type: a box above a list, or beside a choice box, that narrows it to the entries
// containing the typed text, ignoring case. Named "txtFind" + the list's name without its
// prefix (txtFindProcessList for lbProcessList). Escape and the clear button empty it.
//
// Above a list, Down goes into the list on its first match, Enter chooses the only match (both
// as the user's own click on it would), and a label beside the box ("lblFound" + the same name)
// counts the matches while a text is typed: "12 of 100,000".
class FindBox : public QLineEdit {
    Q_OBJECT
public:
    // A box above `list` in its layout. The narrowing is done by the list's find filter (a
    // KeyedRowsFilter is one, given to the view by FindFilter::showIn); a view on any other
    // model gets a find filter put in front of it, which gives the view a new selection model:
    // attach before connecting to that. An item list (QListWidget), whose model stays, hides
    // the rows that do not match.
    static FindBox* attach(QAbstractItemView* list);
    // A box beside `combo`: its drop-down offers the combo's entries that contain the text, and
    // the one picked is chosen in the combo as the user's own choice is (`activated` runs).
    static FindBox* attach(QComboBox* combo);
    // The box's object name for a list or choice box of this name: "lbProcessList" ->
    // "txtFindProcessList", "TDBGridRequirements" -> "txtFindRequirements".
    static QString nameFor(const QString& targetName);

    ~FindBox() override;

    // Ctrl+F: the focus into the box, its text selected for typing over.
    void focusBox();

    // What is narrowed, and how (a view's find filter, an item list's rows, a combo's choices).
    class Narrowing;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FindBox(QWidget* target, QWidget* parent);
    void clearFind();
    void narrow(const QString& text);
    void showCount();

    std::unique_ptr<Narrowing> m_target;
    QLabel* m_count = nullptr;
};
