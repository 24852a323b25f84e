#pragma once

#include "data/NamedKey.h"

#include <QItemSelection>
#include <QVector>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QModelIndex;
class QComboBox;
class QModelIndex;
class QListWidget;
class QObject;

// Filling lists and combo boxes in one go: no per-entry repaint or signal, each entry keyed
// by its record's key, fixed entries first with key 0. A filled combo box keeps no selection
// (the toolkit would select its first entry by itself).
namespace ListFill {
void combo(QComboBox* combo, const NamedKeys& entries, const QString& fixedFirst = QString());
// The statuses a record may take, "Planning" preselected as for a new record.
void statuses(QComboBox* combo, const NamedKeys& entries);
// Entries appended at the end, keeping what the combo box holds.
void appendToCombo(QComboBox* combo, const NamedKeys& entries);
void list(QListWidget* list, const NamedKeys& entries);
// A combo box showing `model`'s rows (shared with other views): after each refill of the model it
// keeps no selection, and the refill raises none of its signals.
void comboOn(QComboBox* combo, QAbstractItemModel* model);
// One entry added at `row` (the end: the list's count) or removed, by the program: no handler
// runs and the selection is left to the caller.
void insertEntry(QListWidget* list, int row, const NamedKey& entry);
void removeEntry(QListWidget* list, int row);
// The rest holds for item lists and for views on a model alike. Rows are those of the whole list:
// a find box narrowing a view changes what it shows, never the row of an entry, its count or
// which entry is selected.
// Key of an entry of a list box (0 when it carries none).
int listKey(const QAbstractItemView* list, int row);
// Text of an entry (empty when there is none).
QString listText(const QAbstractItemView* list, int row);
int count(const QAbstractItemView* list);
// The row of an index of the view's own model (an entry under the mouse, a drop position), or
// -1 for an invalid one.
int rowOfIndex(const QAbstractItemView* list, const QModelIndex& index);
// The current entry, or -1.
int currentRow(const QAbstractItemView* list);
// The keys of all entries, in the list's order: the sequence the user sees.
QVector<int> listKeys(const QAbstractItemView* list);
// The selected entry of a single-selection list, or -1 (a current entry the user deselected
// does not count).
int selectedRow(const QAbstractItemView* list);
// The entry carrying `key`, or -1.
int rowOfKey(const QAbstractItemView* list, int key);
// The selected entries of a list of several choices, in list order, those a find box hides
// included.
QVector<int> selectedRows(const QAbstractItemView* list);
// Entries of one column of a model as a selection, adjacent rows as one range: a view asks
// the selection about each entry it paints, range by range.
QItemSelection rowRanges(QModelIndexList indexes);
// Runs `handler` whenever the selection of a view changes, unless the view's signals are
// blocked (as they are while the program selects).
void onSelectionChanged(QAbstractItemView* list, QObject* context,
                        const std::function<void()>& handler);
// Runs `handler` with the new current row whenever the current entry of a view changes, unless
// the view's signals are blocked: a view on a model announces it through its selection model,
// so blocking the view blocks the handler as an item list's own signal is blocked.
void onCurrentRowChanged(QAbstractItemView* list, QObject* context,
                         const std::function<void(int)>& handler);

// Runs `work` (which may refill `list`) and selects again the entry that was selected, found by
// its key: a refill re-sorts the list, and the same position may hold another record then.
void keepSelection(QAbstractItemView* list, const std::function<void()>& work);

// Selections made by the program itself: no handler runs (handlers hang on user signals). An
// entry a find box hides is selected all the same (selectedRow gives it) and shows selected
// when the box lets it through.
void select(QAbstractItemView* list, int row);
void select(QComboBox* combo, int index);
// The same from a handler of the user's own click or key press on `list`: the toolkit makes the
// entry current, runs the handlers, and only then selects the entry under the mouse or the one
// the key moved to, which would undo a selection the handler put back (a cancelled open). So
// the entry is selected again once that input is done, unless another entry became current.
void selectAfterUserInput(QAbstractItemView* list, int row);
// Several entries selected by the program, `current` (one of them, or -1) the current entry;
// those a find box hides are selected out of sight, as select() does it.
void selectRows(QAbstractItemView* list, const QVector<int>& rows, int current);
// A list whose current entry opens a record: the toolkit also makes an entry current by itself
// (the first, when the list gets the focus from the keyboard or from a closing window such as
// a cancelled question). Only a user's click or key press on the list chooses an entry; the
// handler asks `isUserChoice` and puts the selection back otherwise.
void watchUserChoice(QAbstractItemView* list);
bool isUserChoice(const QAbstractItemView* list);
} // namespace ListFill
