#include "common/RecordSets.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"

#include <QComboBox>

namespace RecordSets {

void fill(QComboBox* recordSets, Db& testData, int layoutKey, ReferenceStore::RecordSetOrder order)
{
    ListFill::combo(recordSets, {}, QStringLiteral("None"));
    NamedKeys names;
    for (const QString& name : ReferenceStore::recordSets(testData, layoutKey, order))
        names.push_back({0, name});
    ListFill::appendToCombo(recordSets, names);
}

void showBinding(QComboBox* layout, QComboBox* recordSets, Db& testData, int recordKey,
                 const QString& recordSet, ReferenceStore::RecordSetOrder order, Unlisted unlisted)
{
    const bool asNone = unlisted == Unlisted::ShowNone;
    // An entry not listed is -1 (nothing shown), or "None" where that is asked for.
    const auto shown = [asNone](int index) { return asNone ? qMax(0, index) : index; };
    if (recordKey == 0) {
        ListFill::select(layout, 0);
        // An opened position keeps the record sets listed, as its binding names none.
        ListFill::select(recordSets, asNone ? shown(ComboIndexByText(recordSets, recordSet)) : 0);
        return;
    }
    const int index = shown(ComboIndexByItemData(layout, recordKey));
    ListFill::select(layout, index);
    if (index <= 0 && !asNone) {
        ListFill::combo(recordSets, {}, QStringLiteral("None"));
        return; // a layout that is no longer listed: no record set either
    }
    fill(recordSets, testData, index > 0 ? layout->itemData(index).toInt() : 0, order);
    ListFill::select(recordSets, shown(ComboIndexByText(recordSets, recordSet)));
}

} // namespace RecordSets
