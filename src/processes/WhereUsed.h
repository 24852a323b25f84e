#pragma once

#include "data/NamedKey.h"

#include <QString>
#include <QStringList>

class Db;
class QLabel;
class QListWidget;
class QListWidgetItem;

// Where the open process is used: the cycles that run it and the processes that need it as
// their dependency or their starting state, under a title naming the process. An empty list
// says so in an entry that cannot be chosen.
class WhereUsed {
public:
    WhereUsed(QLabel* title, QListWidget* cycles, QListWidget* dependents);

    // Throws DbError, the lists then empty.
    void show(Db& db, int processKey, const QString& processName);
    void clear();

    // The cycle or process an entry names, by its key and plain name (key 0: the entry saying
    // that the list is empty).
    static NamedKey named(const QListWidgetItem* entry);

    // The names of the processes that need the process, for a warning before a rename or a
    // delete ({} when none do). Read again, as another user may have changed them.
    static QStringList dependentNames(Db& db, int processKey);
    // "<name> is the dependency or starting state of: A, B. <question>", a long list cut short.
    static QString warning(const QString& name, const QStringList& dependents,
                           const QString& question);

private:
    QLabel* m_title;
    QListWidget* m_cycles;
    QListWidget* m_dependents;
};
