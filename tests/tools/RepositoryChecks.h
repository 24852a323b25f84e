#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

class Db;

// Consistency of a filled repository, shared by the tutorial's and the generator's tests.
namespace RepositoryChecks {

// Named queries, each counting the rows whose reference does not resolve (0 when sound).
QVector<std::pair<QString, QString>> orphanQueries();

// Cycles and schedules whose positions are not numbered 1..n; step windows and steps too.
QStringList numberingGaps(Db& repo);

// Bindings (layout and record set) of processes, cycles and positions that name a layout
// outside the version's environments or a record set missing from the test-data file.
QStringList unresolvedBindings(Db& repo, Db& testData);

// Every row of the tables as text, rows sorted: equal dumps mean equal contents.
QString dump(Db& db, const QStringList& tables);

} // namespace RepositoryChecks
