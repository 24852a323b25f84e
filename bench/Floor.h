#pragma once

#include "Spawn.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class Db;
struct Context;
struct sqlite3;

// The floor: the same work done the plain fast way, straight to the database engine.
namespace Floor {

// W10: the version's requirements read in name order and painted line by line into a PDF,
// with no layout engine; returns the seconds taken.
double requirementsPdf(Db& repo, int versionKey, const QString& path);

// W21: the version's requirements' process counts (read first, untimed) and a std::sort of
// their rows by the count, ascending, then descending; returns the seconds of the two sorts.
double sortCounts(Db& repo, int versionKey);
// W22: a tab page holding a plain table view on a model of `rows` rows and three columns of
// numbers, brought to the front again and painted.
double showTable(int rows);
// W23: the names the requirement choice offers (read first, untimed), searched for each of the
// texts by a loop of QString::contains ignoring case; returns the seconds per text.
double findNames(Db& repo, int versionKey, const QStringList& texts);

// Floor scripts (bench/sql) are psql scripts that the SQLite runner below reads too: each
// statement ends with ";" at a line end, or with "\gset" when its one row's columns become
// values for the statements after it. :name is a number, :'name' a text.
struct Statement {
    QString sql;
    bool gset = false;
};
QVector<Statement> parse(const QString& script);
// A script from the program's resources (":/sql/w4.sql").
QString resource(const QString& name);

// One connection through the SQLite library itself, no driver in between.
class Sqlite {
public:
    explicit Sqlite(const QString& path); // throws std::runtime_error
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Runs the statements with the values bound, every row read to the end; returns the
    // seconds they took. \gset columns are added to `values`.
    double run(const QVector<Statement>& script, QVariantMap& values);

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

// psql on the data source's database, with the values as psql variables.
class Psql {
public:
    Psql(const Context& c, QString logFile);
    // The statements' own time: the sum of what \timing reports.
    double timed(const QString& script, const QVariantMap& values) const;
    // The whole psql run, start and connection included.
    double wall(const QString& script, const QVariantMap& values) const;
    // The whole psql run, its standard output to `outputFile`, with its own peak memory
    // (Spawn::runAlone).
    Spawn::Run wallAlone(const QString& script, const QVariantMap& values,
                         const QString& outputFile) const;
    // Runs a script untimed (setting up and undoing).
    void run(const QString& script, const QVariantMap& values = {}) const;

private:
    QString write(const QString& script) const;
    QStringList arguments(const QString& scriptFile, const QVariantMap& values) const;

    QStringList m_connection;
    QString m_scratch;
    QString m_log;
};

// The sqlite3 shell on a file, its script on standard input and its output discarded: the
// whole run's wall time, start included.
double sqliteShell(const QString& database, const QString& script, const QString& scratch,
                   const QString& logFile);
// The same with extra options before the file (-json), its standard output to `outputFile`,
// with its own peak memory (Spawn::runAlone).
Spawn::Run sqliteShellAlone(const QString& database, const QStringList& options,
                            const QString& script, const QString& scratch, const QString& logFile,
                            const QString& outputFile);

} // namespace Floor
