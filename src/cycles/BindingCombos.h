#pragma once

#include "cycles/CycleStore.h"

class Db;
class QComboBox;

// The layout and recordset combo boxes of a data binding (the cycle's and a position's).
namespace BindingCombos {

// "None" and then the recordsets of a layout from the test-data file, nothing selected.
void fillRecordSets(QComboBox* recordSets, Db& testData, int layoutKey, bool byName);
// The key of an optional reference: 0 where the box shows "None" or nothing.
int optionalKey(const QComboBox* combo);
// The binding the two boxes show: none where they show "None" or nothing.
CycleStore::Binding shown(const QComboBox* layout, const QComboBox* recordSet);

} // namespace BindingCombos
