#pragma once

#include "common/ReferenceStore.h"

class Db;
class QComboBox;

// The layout and record-set combo boxes of a data binding (a process's, a cycle's and a cycle
// position's). Record sets carry no key: a binding names its record set.
namespace RecordSets {

// "None" and then the record sets of a layout from the test-data file, nothing selected.
void fill(QComboBox* recordSets, Db& testData, int layoutKey, ReferenceStore::RecordSetOrder order);

// What the boxes show for a layout or record set that is not listed (any more): nothing, or
// "None" (an opened cycle position shows "None").
enum class Unlisted { ShowNothing, ShowNone };

// Shows a stored binding: its layout, that layout's record sets, and its record set selected.
// Throws DbError when the record sets cannot be read.
void showBinding(QComboBox* layout, QComboBox* recordSets, Db& testData, int recordKey,
                 const QString& recordSet, ReferenceStore::RecordSetOrder order,
                 Unlisted unlisted = Unlisted::ShowNothing);

} // namespace RecordSets
