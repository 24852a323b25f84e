#pragma once

#include "data/Db.h"
#include "data/Globals.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <QtTest>
#include <memory>
#include <utility>

// The engine a test program runs on in this pass: "sqlite" or "postgres".
// TARSEL_TEST_MAIN runs the whole test class once per engine.
namespace TestEngine {
QString current();
void setCurrent(const QString& engine);
// Engines to run: sqlite always; postgres when TARSEL_TEST_ODBC_DSN is set, or when
// TARSEL_REQUIRE_PG=1 (then a missing data source fails the tests instead of skipping them).
QStringList configured();
} // namespace TestEngine

using Columns = QVector<std::pair<QString, QVariant>>;

// A fresh, empty repository with the full schema on the current engine: a temporary SQLite
// file, or a schema of its own in the PostgreSQL test database. Also a test-data file with
// tFileInstance and an empty user-data file. Everything is removed again on destruction.
class TestRepo {
public:
    explicit TestRepo(const QString& engine = TestEngine::current());
    ~TestRepo();

    Globals& globals() { return m_globals; }
    Db& db() { return *m_globals.RepositoryConnection; }
    Db& testData() { return *m_globals.TestDataDatabase; }
    QString engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == QLatin1String("postgres"); }
    QString folder() const { return m_dir.path(); }
    QString sqlitePath() const { return m_sqlitePath; }
    QString pgSchema() const { return m_pgSchema; } // empty on SQLite

    // A second connection to the same repository, as another user's Tarsel holds one. Close
    // it before this repository goes.
    std::unique_ptr<Db> otherConnection();
    // What another user's Tarsel holds: connections of its own to the same repository and
    // files, as user `userKey` in this repository's environment. Close it before this
    // repository goes.
    std::unique_ptr<Globals> otherUser(int userKey);

    // INSERT ... RETURNING the key column (when given); returns the key or 0.
    int insert(const QString& table, const Columns& cols, const QString& keyColumn = QString());
    void insertTestData(int recordKey, const QString& name);

    // The rows most tests start from, with every reference (dependency, start state, role,
    // owner, requirement, record) set to none and the who-and-when columns left NULL. An
    // override replaces a column or adds one; an invalid QVariant leaves the column NULL.
    // Each returns the new row's key.
    int addProcess(int versionKey, int statusKey, const QString& name,
                   const Columns& overrides = {});
    int addCycle(int versionKey, int statusKey, const QString& name, const Columns& overrides = {});
    int addCyclePosition(int cycleKey, int processKey, int number, const Columns& overrides = {});
    int addSchedule(int environmentKey, int statusKey, const QString& name,
                    const Columns& overrides = {});
    int addSchedulePosition(int scheduleKey, int cycleKey, int cycleVersionKey, int number,
                            const Columns& overrides = {});
    int count(const QString& table, const QString& where = QString(),
              const QVariantList& values = {});
    QVariant value(const QString& sql, const QVariantList& values = {});
    // Every row of the tables (name, key column), in key order: equal snapshots mean the
    // repository is exactly as it was.
    QStringList snapshot(const QVector<std::pair<QString, QString>>& tables);

    // Makes the next INSERT into `table` fail inside the database, to show that a write
    // failing half way leaves the repository as it was. Works on both engines.
    void failInsertsInto(const QString& table, const QString& whenColumn = QString(),
                         const QVariant& equals = QVariant());
    // The same for an UPDATE (the condition tests the new values) and a DELETE.
    void failUpdatesOf(const QString& table, const QString& whenColumn = QString(),
                       const QVariant& equals = QVariant());
    void failDeletesFrom(const QString& table);
    void clearFailures();

    // A small, readable base most tests start from.
    struct Basics {
        int app = 0, otherApp = 0;
        int version = 0, version2 = 0, otherAppVersion = 0;
        int environment = 1, otherEnvironment = 2;
        int user = 0, user2 = 0;
        int planning = 0, development = 0; // development is key 6
        QVector<int> statuses;             // in display order
    };
    Basics seedBasics();

private:
    void failStatements(const QString& event, const QString& table, const QString& whenColumn,
                        const QVariant& equals);

    QString m_engine;
    QTemporaryDir m_dir;
    QString m_sqlitePath;
    QString m_pgSchema;
    Globals m_globals;
    QStringList m_triggers;
};

// Runs the test class on every configured engine with the prompt seam scripted.
int runOnEngines(QObject* test, int argc, char** argv);

// Made before the application: the offscreen platform, left to itself, has a screen of 800x800,
// smaller than the window's designed size. A test program gets a 1600x1000 screen instead, as
// the machines Tarsel runs on have.
class TestScreen {
public:
    TestScreen();

private:
    QTemporaryDir m_dir;
};

#define TARSEL_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        TestScreen screen;                                                                         \
        QApplication app(argc, argv);                                                              \
        app.setApplicationName(QStringLiteral("Tarsel"));                                          \
        TestClass tc;                                                                              \
        return runOnEngines(&tc, argc, argv);                                                      \
    }
