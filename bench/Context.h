#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

class Db;

// What a workload needs to know about one engine's data set: where it lies, the keys of the
// rows the workloads act on, and the values of this run (a copy's key, ...). The parent writes
// it to a file; each child process reads it back.
struct Context {
    enum class Engine { Sqlite, Postgres };

    Engine engine = Engine::Sqlite;
    QString folder;     // the data set's folder: test-data and user-data files, settings
    QString repository; // SQLite: the repository file
    QString dsn;        // PostgreSQL: the ODBC data source
    QString requirementsFile;
    QString scratch; // where workloads may write files

    // PostgreSQL for psql, as the data source's own connection reports it.
    QString pgHost, pgPort, pgUser, pgDatabase;

    // Keys of the generated rows the workloads use.
    int environment = 0, version = 0, app = 0, user = 0;
    int bigProcess = 0, bigCycle = 0, bigSchedule = 0;
    int cycleInsertProcess = 0;  // the process W6 inserts into the big cycle
    int scheduleInsertCycle = 0; // the cycle W8 inserts into the big schedule
    int secondVersion = 0;       // W13: the generator's second version, while it exists
    int bigProcessWindows = 0, bigProcessSteps = 0, bigCyclePositions = 0, bigSchedulePositions = 0;
    qint64 fileLines = 0;

    QVariantMap vars; // this run's values

    bool isPostgres() const { return engine == Engine::Postgres; }
    QString engineName() const
    {
        return isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    }
    QString settingsFile() const { return folder + QStringLiteral("/quillon.reg"); }
    QString testData() const { return folder + QStringLiteral("/testdata.mdb"); }
    QString userData() const { return folder + QStringLiteral("/UserData.mdb"); }

    // A connection of its own to the repository. Throws DbError.
    std::unique_ptr<Db> openRepository(const QString& connectionName) const;

    void save(const QString& path) const;
    static Context load(const QString& path); // throws std::runtime_error
};
