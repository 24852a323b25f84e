#pragma once

#include "data/NamedKey.h"

#include <QVector>
#include <functional>

class QComboBox;
class QListWidget;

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
// One entry added at `row` (the end: the list's count) or removed, by the program: no handler
// runs and the selection is left to the caller.
void insertEntry(QListWidget* list, int row, const NamedKey& entry);
void removeEntry(QListWidget* list, int row);
// Key of an entry of a list box (0 when it carries none).
int listKey(const QListWidget* list, int row);
// The keys of all entries, in the list's order: the sequence the user sees.
QVector<int> listKeys(const QListWidget* list);
// The selected entry of a single-selection list, or -1 (a current entry the user deselected
// does not count).
int selectedRow(const QListWidget* list);
// The entry carrying `key`, or -1.
int rowOfKey(const QListWidget* list, int key);

// Runs `work` (which may refill `list`) and selects again the entry that was selected, found by
// its key: a refill re-sorts the list, and the same position may hold another record then.
void keepSelection(QListWidget* list, const std::function<void()>& work);

// Selections made by the program itself: no handler runs (handlers hang on user signals).
void select(QListWidget* list, int row);
void select(QComboBox* combo, int index);
// The same from a handler of the user's own click or key press on `list`: the toolkit makes the
// entry current, runs the handlers, and only then selects the entry under the mouse or the one
// the key moved to, which would undo a selection the handler put back (a cancelled open). So
// the entry is selected again once that input is done, unless another entry became current.
void selectAfterUserInput(QListWidget* list, int row);
// A list whose current entry opens a record: the toolkit also makes an entry current by itself
// (the first, when the list gets the focus from the keyboard or from a closing window such as
// a cancelled question). Only a user's click or key press on the list chooses an entry; the
// handler asks `isUserChoice` and puts the selection back otherwise.
void watchUserChoice(QListWidget* list);
bool isUserChoice(const QListWidget* list);
} // namespace ListFill
