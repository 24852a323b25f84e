#pragma once

#include <QString>

class QComboBox;
class QAbstractItemView;

// Finding a list entry again by its key or its exact text; -1 when none matches, which,
// assigned as the current index, clears the selection.
int ComboIndexByItemData(const QComboBox* combo, int key);
int ComboIndexByText(const QComboBox* combo, const QString& text);
int ListIndexByText(const QAbstractItemView* list, const QString& text);
