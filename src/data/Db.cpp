#include "data/Db.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcSql, "tarsel.sql", QtInfoMsg)

QString describe(const QSqlError& e)
{
    // The driver text repeats the database text on some drivers; show each part once.
    const QString db = e.databaseText().trimmed();
    const QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("Unknown database error") : drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return db + QStringLiteral(" (") + drv + QLatin1Char(')');
}

// The driver's connection-lost states: SQLSTATE class 08 (connection exceptions) and the
// server's shut-down states (57P01..57P03), else the texts psqlODBC and libpq give them.
bool isConnectionLost(const QSqlError& e)
{
    const QStringList states = e.nativeErrorCode().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& state : states) {
        const QString s = state.trimmed();
        if (s.startsWith(QLatin1String("08")) || s.startsWith(QLatin1String("57P0")))
            return true;
    }
    const QString text = e.databaseText() + QLatin1Char(' ') + e.driverText();
    for (const char* sign : {"connection has been lost", "server closed the connection",
                             "no connection to the server", "could not send data to server",
                             "could not receive data from server", "terminating connection"})
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

Db::Engine odbcEngine(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT version()")) && q.next() &&
        q.value(0).toString().contains(QLatin1String("PostgreSQL")))
        return Db::Engine::Postgres;
    return Db::Engine::OtherOdbc;
}

} // namespace

Db::Db(QString connectionName, Engine engine)
    : m_connectionName(std::move(connectionName))
    , m_engine(engine)
{
}

Db::~Db()
{
    close();
}

QSqlDatabase Db::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

std::unique_ptr<Db> Db::openSqliteFile(const QString& path, const QString& connectionName)
{
    // mode=rw never creates the file; SQLite itself would create it silently.
    QFileInfo info(path);
    if (!info.exists())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(path));
    if (info.isDir())
        throw DbError(QStringLiteral("'%1' is a folder, not a database file.").arg(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        QString uriPath = info.absoluteFilePath();
        uriPath.replace(QLatin1Char('%'), QLatin1String("%25"))
            .replace(QLatin1Char('?'), QLatin1String("%3f"))
            .replace(QLatin1Char('#'), QLatin1String("%23"));
        db.setDatabaseName(QStringLiteral("file:") + uriPath + QStringLiteral("?mode=rw"));
        if (!db.open()) {
            const QString msg = describe(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw DbError(msg + QStringLiteral(" (") + path + QLatin1Char(')'));
        }
    }
    std::unique_ptr<Db> result(new Db(connectionName, Engine::Sqlite));
    result->m_sqlitePath = info.absoluteFilePath();
    result->afterOpen();
    return result;
}

void Db::afterOpen()
{
    if (m_engine != Engine::Sqlite)
        return;
    // SQLite reads the header lazily: probe now so a foreign file is reported at once.
    try {
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError& e) {
        throw DbError(e.message() + QStringLiteral(" (") + m_sqlitePath + QLatin1Char(')'));
    }
    // The default 2 MB page cache makes every row of a large import or list seek the disk
    // through its index; pages are taken only as they are used.
    exec(QStringLiteral("PRAGMA cache_size = -262144"));
}

std::unique_ptr<Db> Db::createSqliteFile(const QString& path, const QString& connectionName)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("'%1' already exists.").arg(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        const bool ok = db.open();
        const QString msg = ok ? QString() : describe(db.lastError());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        if (!ok)
            throw DbError(msg + QStringLiteral(" (") + path + QLatin1Char(')'));
    }
    // An empty file is a valid, empty database; write its header so it is one on disk.
    auto created = openSqliteFile(path, connectionName);
    created->exec(QStringLiteral("PRAGMA user_version = 0"));
    created->exec(QStringLiteral("CREATE TABLE tarsel_probe (x INTEGER)"));
    created->exec(QStringLiteral("DROP TABLE tarsel_probe"));
    return created;
}

std::unique_ptr<Db> Db::openOdbcConnectionString(const QString& connectionString,
                                                 const QString& connectionName)
{
    Engine engine = Engine::OtherOdbc;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        db.setDatabaseName(connectionString);
        if (!db.open()) {
            const QString msg = describe(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw DbError(msg);
        }
        engine = odbcEngine(db);
    }
    return std::unique_ptr<Db>(new Db(connectionName, engine));
}

std::unique_ptr<Db> Db::openOdbcDsn(const QString& dsn, const QString& connectionName)
{
    if (dsn.isEmpty())
        throw DbError(QStringLiteral("No ODBC data source name is set."));
    if (!isDataSourceName(dsn))
        throw DbError(QStringLiteral("The data source name holds \"=\" or \";\": give the name "
                                     "of an ODBC data source that odbc.ini defines, not a "
                                     "connection string."));
    // Qt's ODBC driver adds "DSN=" itself unless the string names a driver or server.
    return openOdbcConnectionString(dsn, connectionName);
}

bool Db::isDataSourceName(const QString& dsn)
{
    return !dsn.contains(QLatin1Char('=')) && !dsn.contains(QLatin1Char(';'));
}

void Db::close()
{
    m_cache.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (m_depth > 0)
                db.rollback();
            db.close();
        }
    }
    m_depth = 0;
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Db::fail(const QSqlQuery& q, const QString& sql)
{
    // The user sees the database's message only; the statement is for the developer
    // (QT_LOGGING_RULES="tarsel.sql.debug=true").
    qCDebug(lcSql).noquote() << m_connectionName << "failed:" << sql << "--"
                             << describe(q.lastError());
    fail(q.lastError());
}

void Db::fail(const QSqlError& error)
{
    if (m_depth > 0)
        m_failed = true;
    const QString message = describe(error);
    if (isConnectionLost(error))
        lose(message);
    // SQLite goes on writing to a file that was deleted under it, but a statement that
    // fails with the file gone failed because of that.
    if (!m_sqlitePath.isEmpty() && !QFileInfo::exists(m_sqlitePath))
        lose(QStringLiteral("Could not find file '%1'.").arg(m_sqlitePath));
    throw DbError(message);
}

void Db::lose(const QString& reason)
{
    m_lostReason = reason;
    if (m_lostHandler)
        m_lostHandler();
    throw DbError(reason, DbError::Kind::ConnectionLost);
}

void Db::ensureConnected()
{
    if (!m_lostReason.isEmpty())
        lose(m_lostReason);
    // Outside a transaction each statement checks that the file is still there: a write to a
    // deleted file would be lost without a word. A transaction checks once, at its start.
    if (m_depth == 0 && !m_sqlitePath.isEmpty() && !QFileInfo::exists(m_sqlitePath))
        lose(QStringLiteral("Could not find file '%1'.").arg(m_sqlitePath));
}

void Db::reconnect()
{
    m_cache.clear();
    m_depth = 0;
    m_failed = false;
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    if (!db.open()) {
        m_lostReason = describe(db.lastError());
        throw DbError(m_lostReason, DbError::Kind::ConnectionLost);
    }
    m_lostReason.clear();
    try {
        afterOpen();
    } catch (const DbError& e) {
        m_lostReason = e.message();
        throw DbError(m_lostReason, DbError::Kind::ConnectionLost);
    }
}

void Db::bindAll(QSqlQuery& q, const QVariantList& values)
{
    // Empty text is stored as "", never NULL, whichever store binds it: the drivers bind a
    // null QString as NULL. A NULL on purpose is bound as an empty QVariant.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(i, QStringLiteral(""));
        else
            q.bindValue(i, v);
    }
}

void Db::run(QSqlQuery& q, const QString& sql)
{
    ++m_statements;
    if (!q.exec())
        fail(q, sql);
}

QSqlQuery Db::exec(const QString& sql, const QVariantList& values)
{
    ensureConnected();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    ++m_statements;
    if (values.isEmpty()) {
        if (!q.exec(sql))
            fail(q, sql);
        return q;
    }
    --m_statements;
    if (!q.prepare(sql))
        fail(q, sql);
    bindAll(q, values);
    run(q, sql);
    return q;
}

QSqlQuery& Db::execCached(const QString& sql, const QVariantList& values)
{
    ensureConnected();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        auto q = std::make_shared<QSqlQuery>(database());
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            fail(*q, sql);
        it = m_cache.insert(sql, q);
    }
    QSqlQuery& q = *it.value();
    q.finish();
    bindAll(q, values);
    run(q, sql);
    return q;
}

int Db::execAffected(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    return q.numRowsAffected();
}

void Db::execOneRow(const QString& sql, const QVariantList& values)
{
    if (execAffected(sql, values) < 1)
        throw DbError(
            QStringLiteral("The record no longer exists: another user may have deleted it."));
}

int Db::insertReturningKey(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    if (!q.next() || q.value(0).isNull())
        throw DbError(QStringLiteral("The database did not return the key of the new row."));
    return q.value(0).toInt();
}

QVariant Db::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    if (!q.next())
        return QVariant();
    return q.value(0);
}

bool Db::exists(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(sql, values);
    return q.next();
}

void Db::execScript(const QString& script)
{
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        statement += raw + QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';'))) {
            statement = statement.trimmed();
            statement.chop(1);
            exec(statement);
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty())
        exec(statement.trimmed());
}

bool Db::hasTable(const QString& table)
{
    const QString name = table.toLower();
    if (const auto known = m_tables.constFind(name); known != m_tables.constEnd())
        return *known;
    bool found = false;
    if (m_engine == Engine::Sqlite) {
        found = exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                      "AND lower(name) = ?"),
                       {name});
    } else if (m_engine == Engine::Postgres) {
        found = exists(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                      "lower(table_name) = ? AND "
                                      "table_schema = ANY (current_schemas(false))"),
                       {name});
    } else {
        // No catalogue we know: a probe, in a savepoint when a transaction is open.
        std::optional<Savepoint> sp;
        if (inTransaction())
            sp.emplace(*this, QStringLiteral("table_probe"));
        try {
            exec(QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(table));
            found = true;
            if (sp)
                sp->release();
        } catch (const DbError&) {
            found = false;
        }
    }
    m_tables.insert(name, found);
    return found;
}

void Db::begin()
{
    ensureConnected();
    if (m_depth == 0)
        ++m_transactions;
    QSqlDatabase db = database();
    ++m_statements;
    if (m_engine == Engine::Sqlite) {
        // IMMEDIATE takes the write lock at once: two writers queue (busy timeout) rather than
        // the second failing when it upgrades a read lock half way through its edit.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            fail(q.lastError());
    } else if (!db.transaction()) {
        fail(db.lastError());
    }
    ++m_depth;
    m_failed = false;
}

void Db::commit()
{
    QSqlDatabase db = database();
    // The server undid the transaction when the connection went.
    if (!m_lostReason.isEmpty()) {
        m_depth = 0;
        m_failed = false;
        lose(m_lostReason);
    }
    if (m_failed && m_engine != Engine::Sqlite) {
        // A statement failed and the caller went on. SQLite and psqlODBC's default protocol
        // undo just that statement; other setups abort the whole transaction, and their
        // commit then "succeeds" storing nothing. Ask the server which case this is.
        QSqlQuery probe(db);
        ++m_statements;
        if (!probe.exec(QStringLiteral("SELECT 1"))) {
            const QSqlError error = probe.lastError();
            db.rollback();
            m_depth = 0;
            m_failed = false;
            if (isConnectionLost(error))
                lose(describe(error));
            throw DbError(QStringLiteral("A statement of this transaction failed earlier, so "
                                         "the database stored nothing of it."));
        }
    }
    ++m_statements;
    // A commit into a file deleted meanwhile would report as stored what no one can read.
    if (m_lostReason.isEmpty() && !m_sqlitePath.isEmpty() && !QFileInfo::exists(m_sqlitePath)) {
        db.rollback();
        m_lostReason = QStringLiteral("Could not find file '%1'.").arg(m_sqlitePath);
    }
    if (!m_lostReason.isEmpty()) {
        m_depth = 0;
        m_failed = false;
        lose(m_lostReason);
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        m_depth = 0;
        m_failed = false;
        fail(error);
    }
    m_depth = 0;
}

void Db::rollback()
{
    if (m_depth == 0)
        return;
    QSqlDatabase db = database();
    ++m_statements;
    // On a lost connection the server has undone it already.
    if (m_lostReason.isEmpty())
        db.rollback();
    m_depth = 0;
    m_failed = false;
}

Transaction::Transaction(Db& db)
    : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}

Savepoint::Savepoint(Db& db, const QString& name)
    : m_db(db)
    , m_name(name)
    , m_failedBefore(db.transactionFailed())
{
    m_db.exec(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    if (m_done)
        return;
    try {
        m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
        m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
        // What failed inside the step is undone; the transaction may go on.
        m_db.setTransactionFailed(m_failedBefore);
    } catch (const DbError&) {
        // The enclosing transaction reports its own failure.
    }
}

void Savepoint::release()
{
    m_db.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    m_done = true;
}
