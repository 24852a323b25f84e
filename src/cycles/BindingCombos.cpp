#include "cycles/BindingCombos.h"

#include "common/ListFill.h"
#include "common/ReferenceStore.h"

#include <QComboBox>

namespace BindingCombos {

void fillRecordSets(QComboBox* recordSets, Db& testData, int layoutKey, bool byName)
{
    ListFill::combo(recordSets, {}, QStringLiteral("None"));
    NamedKeys names;
    // Recordsets carry no key: a binding names its recordset.
    for (const QString& name : ReferenceStore::recordSets(testData, layoutKey, byName))
        names.push_back({0, name});
    ListFill::appendToCombo(recordSets, names);
}

namespace {
bool showsNone(const QComboBox* c)
{
    return c->currentText().isEmpty() || c->currentText() == QLatin1String("None");
}
} // namespace

int optionalKey(const QComboBox* combo)
{
    return showsNone(combo) ? 0 : combo->currentData().toInt();
}

CycleStore::Binding shown(const QComboBox* layout, const QComboBox* recordSet)
{
    return {optionalKey(layout), showsNone(recordSet) ? QString() : recordSet->currentText()};
}

} // namespace BindingCombos
