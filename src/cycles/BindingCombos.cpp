#include "cycles/BindingCombos.h"

#include <QComboBox>

namespace BindingCombos {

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
