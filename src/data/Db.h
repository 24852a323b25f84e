#pragma once

#include "data/DbError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// One open database connection: the repository, the test-data file or the user-data file.
// Every statement goes through here with bound values; a failed statement throws DbError
// with the database's own message.
class Db {
public:
    enum class Engine { Sqlite, Postgres, OtherOdbc };

    // An existing SQLite file, opened read-write. A missing file is never created, and a
    // file that is no SQLite database is reported here rather than at the first query.
    static std::unique_ptr<Db> openSqliteFile(const QString& path, const QString& connectionName);
    // A new, empty SQLite file (for the companion command and tests); fails when the file
    // already exists, so nothing is ever overwritten.
    static std::unique_ptr<Db> createSqliteFile(const QString& path, const QString& connectionName);
    // An ODBC data source by its name as odbc.ini defines it. A value that is no name (it holds
    // "=" or ";", so the driver manager would read it as a connection string that may name a
    // driver library to load) is refused before anything is loaded.
    static std::unique_ptr<Db> openOdbcDsn(const QString& dsn, const QString& connectionName);
    // False for a value holding "=" or ";": a connection string, not a data source's name.
    static bool isDataSourceName(const QString& dsn);
    // A full ODBC connection string ("DRIVER=...;SERVER=...;..."); openOdbcDsn passes the bare
    // name through here.
    static std::unique_ptr<Db> openOdbcConnectionString(const QString& connectionString,
                                                        const QString& connectionName);

    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::Postgres; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_connectionName; }

    // Runs one statement with positional (?) values; returns the query positioned before the
    // first row. Forward-only: read it once, in order.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    // The same, for a statement run many times: prepared once per connection and reused.
    QSqlQuery& execCached(const QString& sql, const QVariantList& values = {});
    // Rows an INSERT, UPDATE or DELETE touched.
    int execAffected(const QString& sql, const QVariantList& values = {});
    // An UPDATE or DELETE of one row by its key: touching no row means another user removed
    // it, which is an error, not a silent success.
    void execOneRow(const QString& sql, const QVariantList& values = {});
    // INSERT ... RETURNING <key column>: the key the database assigned.
    int insertReturningKey(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    bool exists(const QString& sql, const QVariantList& values = {});
    // Runs a script of statements separated by ";" at line ends (schema files).
    void execScript(const QString& script);
    // Whether the database holds this table, read from its catalogue the first time a
    // connection asks (so it is safe inside a transaction) and remembered for the connection.
    bool hasTable(const QString& table);
    // Forgets what hasTable() learnt (after this program itself added a table).
    void forgetTables() { m_tables.clear(); }
    // Counts the transactions begun on this connection: tells one transaction from the next.
    quint64 transactionSerial() const { return m_transactions; }

    // Transactions; use the Transaction guard rather than these.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // A statement failed since the transaction began (and no savepoint undid it). Commit
    // then refuses: some ODBC setups would commit what remained, or silently nothing.
    bool transactionFailed() const { return m_failed; }
    void setTransactionFailed(bool failed) { m_failed = failed; }

    void close();

    // Lost: the server went away (or restarted), or the SQLite file is gone. Every statement
    // then fails at once with the reason, until reconnect() succeeds; nothing is retried.
    bool connectionLost() const { return !m_lostReason.isEmpty(); }
    QString lostReason() const { return m_lostReason; }
    // Opens the same data source again. What a cut transaction held is gone with it, and
    // prepared statements start afresh. Throws DbError (still lost) when it cannot.
    void reconnect();
    // Called whenever a statement fails because the connection is lost (the window asks
    // whether to reconnect); it must not touch this connection itself.
    void setConnectionLostHandler(std::function<void()> handler)
    {
        m_lostHandler = std::move(handler);
    }

    // How many statements this connection has run: the benchmarks count round trips.
    qint64 statementCount() const { return m_statements; }
    // Counts a statement run on this connection's handle outside this class (TextRows).
    void countStatement() { ++m_statements; }

private:
    Db(QString connectionName, Engine engine);
    [[noreturn]] void fail(const QSqlQuery& q, const QString& sql);
    [[noreturn]] void fail(const QSqlError& error);
    // Throws the lost error when the connection is known to be lost (or the file is gone).
    void ensureConnected();
    [[noreturn]] void lose(const QString& reason);
    void afterOpen();
    void bindAll(QSqlQuery& q, const QVariantList& values);
    void run(QSqlQuery& q, const QString& sql);

    QString m_connectionName;
    Engine m_engine;
    QString m_sqlitePath; // SQLite: the file, to tell a vanished file from other errors
    QString m_lostReason;
    std::function<void()> m_lostHandler;
    int m_depth = 0;
    bool m_failed = false;
    qint64 m_statements = 0;
    quint64 m_transactions = 0;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_cache;
    QHash<QString, bool> m_tables;
};

// Rolls back unless committed; an error path never leaves a transaction open.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Db& m_db;
    bool m_done = false;
};

// A step inside a transaction that may fail without aborting the rest (PostgreSQL aborts the
// whole transaction at a failed statement otherwise). release() keeps the step's work; the
// destructor undoes it when the step failed.
class Savepoint {
public:
    Savepoint(Db& db, const QString& name);
    ~Savepoint();
    void release();

private:
    Db& m_db;
    QString m_name;
    bool m_done = false;
    bool m_failedBefore = false;
};
