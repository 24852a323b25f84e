#pragma once

class Db;

// The repository's tables as Tarsel's own files define them: one way to make a repository
// (the suite's other modules make theirs); the program relies on nothing beyond them.
namespace Schema {
void createRepository(Db& db);
void createTestData(Db& db);
// True when the database already holds any of the repository's tables.
bool hasRepositoryTables(Db& db);
} // namespace Schema
