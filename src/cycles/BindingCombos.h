#pragma once

#include "cycles/CycleStore.h"

class QComboBox;

// The binding the layout and recordset combo boxes of a cycle or a position show.
namespace BindingCombos {

// The key of an optional reference: 0 where the box shows "None" or nothing.
int optionalKey(const QComboBox* combo);
// The binding the two boxes show: none where they show "None" or nothing.
CycleStore::Binding shown(const QComboBox* layout, const QComboBox* recordSet);

} // namespace BindingCombos
