#pragma once

#include <QString>
#include <QStringList>

class Db;
class QListWidget;

// Where the open process is used: the cycles that run it and the processes that need it as
// their dependency or their starting state.
class WhereUsed {
public:
    WhereUsed(QListWidget* cycles, QListWidget* dependents);

    // Throws DbError, the lists then empty.
    void show(Db& db, int processKey);
    void clear();

    // The names of the processes that need the process, for a warning before a rename or a
    // delete ({} when none do). Read again, as another user may have changed them.
    static QStringList dependentNames(Db& db, int processKey);
    // "<name> is the dependency or starting state of: A, B. <question>", a long list cut short.
    static QString warning(const QString& name, const QStringList& dependents,
                           const QString& question);

private:
    QListWidget* m_cycles;
    QListWidget* m_dependents;
};
