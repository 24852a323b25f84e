#include "processes/WhereUsed.h"

#include "common/ListFill.h"
#include "cycles/ChainCheck.h"

#include <QListWidget>

namespace {

QString dependentText(const ChainCheck::Dependent& d)
{
    if (d.asDependency && d.asStartState)
        return d.name + QStringLiteral(" (dependency and starting state)");
    return d.name +
           (d.asDependency ? QStringLiteral(" (dependency)") : QStringLiteral(" (starting state)"));
}

} // namespace

WhereUsed::WhereUsed(QListWidget* cycles, QListWidget* dependents)
    : m_cycles(cycles)
    , m_dependents(dependents)
{
}

void WhereUsed::show(Db& db, int processKey)
{
    clear();
    const NamedKeys cycles = ChainCheck::cyclesUsing(db, processKey);
    const QVector<ChainCheck::Dependent> found = ChainCheck::dependents(db, processKey);
    NamedKeys dependents;
    dependents.reserve(found.size());
    for (const ChainCheck::Dependent& d : found)
        dependents.push_back({d.key, dependentText(d)});
    ListFill::list(m_cycles, cycles);
    ListFill::list(m_dependents, dependents);
}

void WhereUsed::clear()
{
    ListFill::list(m_cycles, {});
    ListFill::list(m_dependents, {});
}

QStringList WhereUsed::dependentNames(Db& db, int processKey)
{
    QStringList names;
    for (const ChainCheck::Dependent& d : ChainCheck::dependents(db, processKey))
        names << d.name;
    return names;
}

QString WhereUsed::warning(const QString& name, const QStringList& dependents,
                           const QString& question)
{
    constexpr int Named = 20;
    QString names = dependents.mid(0, Named).join(QStringLiteral(", "));
    if (dependents.size() > Named)
        names += QStringLiteral(" and %1 more").arg(dependents.size() - Named);
    return name + QStringLiteral(" is the dependency or starting state of: ") + names +
           QStringLiteral(". ") + question;
}
