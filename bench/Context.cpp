#include "Context.h"

#include "data/Db.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace {

// The integer members, by name, for writing and reading them alike.
template <typename C, typename F> void eachKey(C& c, F f)
{
    f("environment", c.environment);
    f("version", c.version);
    f("app", c.app);
    f("user", c.user);
    f("bigProcess", c.bigProcess);
    f("bigCycle", c.bigCycle);
    f("bigSchedule", c.bigSchedule);
    f("cycleInsertProcess", c.cycleInsertProcess);
    f("scheduleInsertCycle", c.scheduleInsertCycle);
    f("bigProcessWindows", c.bigProcessWindows);
    f("bigProcessSteps", c.bigProcessSteps);
    f("bigCyclePositions", c.bigCyclePositions);
    f("bigSchedulePositions", c.bigSchedulePositions);
    f("secondVersion", c.secondVersion);
}

template <typename C, typename F> void eachText(C& c, F f)
{
    f("folder", c.folder);
    f("repository", c.repository);
    f("dsn", c.dsn);
    f("requirementsFile", c.requirementsFile);
    f("scratch", c.scratch);
    f("pgHost", c.pgHost);
    f("pgPort", c.pgPort);
    f("pgUser", c.pgUser);
    f("pgDatabase", c.pgDatabase);
}

} // namespace

std::unique_ptr<Db> Context::openRepository(const QString& connectionName) const
{
    return isPostgres() ? Db::openOdbcDsn(dsn, connectionName)
                        : Db::openSqliteFile(repository, connectionName);
}

void Context::save(const QString& path) const
{
    QJsonObject o;
    o.insert(QStringLiteral("engine"), isPostgres() ? "postgres" : "sqlite");
    eachText(*this, [&](const char* name, const QString& v) { o.insert(QLatin1String(name), v); });
    eachKey(*this, [&](const char* name, int v) { o.insert(QLatin1String(name), v); });
    o.insert(QStringLiteral("fileLines"), double(fileLines));
    o.insert(QStringLiteral("vars"), QJsonObject::fromVariantMap(vars));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(QJsonDocument(o).toJson()) < 0)
        throw std::runtime_error("Could not write " + path.toStdString());
}

Context Context::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + path.toStdString());
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    Context c;
    c.engine = o.value(QStringLiteral("engine")).toString() == QLatin1String("postgres")
                   ? Engine::Postgres
                   : Engine::Sqlite;
    eachText(c, [&](const char* name, QString& v) { v = o.value(QLatin1String(name)).toString(); });
    eachKey(c, [&](const char* name, int& v) { v = o.value(QLatin1String(name)).toInt(); });
    c.fileLines = qint64(o.value(QStringLiteral("fileLines")).toDouble());
    c.vars = o.value(QStringLiteral("vars")).toObject().toVariantMap();
    return c;
}
