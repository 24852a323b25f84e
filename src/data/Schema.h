#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Db;

// The repository's tables as Tarsel's own files define them: one way to make a repository
// (the suite's other modules make theirs); the program relies on nothing beyond them.
namespace Schema {
void createRepository(Db& db);
void createTestData(Db& db);
// The change history's tables and indexes, each only where it is missing: safe to run again.
void createHistory(Db& db);
struct Index;
// The change history's indexes, as its schema file for the engine creates them.
QVector<Index> historyIndexes(bool sqlite);
// True when the database already holds any of the repository's tables.
bool hasRepositoryTables(Db& db);

// One index the schema files create for the program's queries.
struct Index {
    QString name;
    QString table;
    QStringList columns; // in index order
};
// The repository's indexes for the engine of `db`, as its schema file creates them.
QVector<Index> repositoryIndexes(const Db& db);
QVector<Index> repositoryIndexes(bool sqlite);

// The repository's tables as the schema file for an engine declares them (a copy into that
// engine gives these columns these types).
struct DeclaredColumn {
    QString name;
    QString type; // "INTEGER PRIMARY KEY AUTOINCREMENT", "VARCHAR(255)", ...
};
struct DeclaredTable {
    QString name;
    QVector<DeclaredColumn> columns;
};
QVector<DeclaredTable> repositoryTables(bool sqlite);
} // namespace Schema
