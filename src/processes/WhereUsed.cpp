#include "processes/WhereUsed.h"

#include "common/ListFill.h"
#include "sequence/ChainCheck.h"

#include <QLabel>
#include <QListWidget>

namespace {

constexpr int NameRole = Qt::UserRole + 1;

// Entries of `entries` as the list shows them (texts), each carrying its key and plain name; an
// entry saying `none` when there are none.
void fill(QListWidget* list, const NamedKeys& names, const QStringList& texts, const QString& none)
{
    NamedKeys entries;
    entries.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.push_back({names[i].key, texts[i]});
    ListFill::list(list, entries);
    for (qsizetype i = 0; i < names.size(); ++i)
        list->item(int(i))->setData(NameRole, names[i].name);
    if (names.isEmpty()) {
        auto* empty = new QListWidgetItem(none, list);
        empty->setFlags(Qt::NoItemFlags);
    }
}

QString dependentText(const ChainCheck::Dependent& d)
{
    if (d.asDependency && d.asStartState)
        return d.name + QStringLiteral(" (dependency and starting state)");
    return d.name +
           (d.asDependency ? QStringLiteral(" (dependency)") : QStringLiteral(" (starting state)"));
}

} // namespace

WhereUsed::WhereUsed(QLabel* title, QListWidget* cycles, QListWidget* dependents)
    : m_title(title)
    , m_cycles(cycles)
    , m_dependents(dependents)
{
}

void WhereUsed::show(Db& db, int processKey, const QString& processName)
{
    clear();
    const NamedKeys cycles = ChainCheck::cyclesUsing(db, processKey);
    const QVector<ChainCheck::Dependent> found = ChainCheck::dependents(db, processKey);
    NamedKeys dependents;
    QStringList texts;
    dependents.reserve(found.size());
    for (const ChainCheck::Dependent& d : found) {
        dependents.push_back({d.key, d.name});
        texts << dependentText(d);
    }
    QStringList cycleTexts;
    for (const NamedKey& c : cycles)
        cycleTexts << c.name;
    m_title->setText(QStringLiteral("Where ") + processName + QStringLiteral(" is used"));
    fill(m_cycles, cycles, cycleTexts, QStringLiteral("Not used in any cycle"));
    fill(m_dependents, dependents, texts, QStringLiteral("No process depends on it"));
}

void WhereUsed::clear()
{
    m_title->clear();
    ListFill::list(m_cycles, {});
    ListFill::list(m_dependents, {});
}

NamedKey WhereUsed::named(const QListWidgetItem* entry)
{
    if (!entry || !(entry->flags() & Qt::ItemIsEnabled))
        return {0, QString()};
    return {entry->data(Qt::UserRole).toInt(), entry->data(NameRole).toString()};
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
