#include "AdminProcess.h"

#include "TestRepo.h"
#include "data/Db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

QString adminProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarsel-admin"));
}

AdminRun runAdmin(const QStringList& args, const QString& workingDir,
                  const QProcessEnvironment& env, const QByteArray& input)
{
    QProcess p;
    p.setProgram(adminProgram());
    p.setArguments(args);
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start();
    AdminRun r;
    if (p.waitForStarted(10000)) {
        p.write(input);
        p.closeWriteChannel();
        if (p.waitForFinished(300000)) {
            r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
            r.out = QString::fromUtf8(p.readAllStandardOutput());
            r.err = QString::fromUtf8(p.readAllStandardError());
            return r;
        }
    }
    r.err = QStringLiteral("tarsel-admin did not run: ") + p.errorString();
    return r;
}

namespace {
QString sharedOdbcIni()
{
    const QString env = qEnvironmentVariable("ODBCINI");
    return env.isEmpty() ? QStringLiteral("/etc/odbc.ini") : env;
}

std::unique_ptr<Db> sharedConnection(const QString& name)
{
    return Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"), name);
}
} // namespace

PrivateDsn::PrivateDsn()
{
    static int counter = 0;
    m_schema = QStringLiteral("tools_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    {
        auto db = sharedConnection(QStringLiteral("private-dsn-setup"));
        db->exec(QStringLiteral("CREATE SCHEMA ") + m_schema);
    }
    define();
}

PrivateDsn::PrivateDsn(const QString& existingSchema)
    : m_schema(existingSchema)
    , m_owned(false)
{
    define();
}

void PrivateDsn::define()
{
    // The test server's own data source, copied with the search path set to the new schema.
    const QString shared = qEnvironmentVariable("TARSEL_TEST_ODBC_DSN");
    QSettings source(sharedOdbcIni(), QSettings::IniFormat);
    source.beginGroup(shared);
    const QStringList keys = source.childKeys();
    if (keys.isEmpty())
        throw DbError(
            QStringLiteral("Data source %1 not found in %2").arg(shared, sharedOdbcIni()));
    QString base, down;
    for (const QString& key : keys) {
        const QString value = source.value(key).toString();
        base += key + QLatin1Char('=') + value + QLatin1Char('\n');
        if (key.compare(QLatin1String("Port"), Qt::CaseInsensitive) != 0)
            down += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Could not write the private odbc.ini"));
    // Port 1 on the loopback: nothing listens there, the connection is refused at once.
    ini.write(QStringLiteral("[%1]\n%2ConnSettings=SET search_path TO %3\n[%4]\n%5Port=1\n")
                  .arg(name(), base, m_schema, downName(), down)
                  .toUtf8());
}

PrivateDsn::~PrivateDsn()
{
    if (!m_owned)
        return;
    try {
        auto db = sharedConnection(QStringLiteral("private-dsn-teardown"));
        db->exec(QStringLiteral("DROP SCHEMA ") + m_schema + QStringLiteral(" CASCADE"));
    } catch (const DbError& e) {
        qWarning() << "Could not drop" << m_schema << e.message();
    }
}

QProcessEnvironment PrivateDsn::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ODBCINI"), m_dir.filePath(QStringLiteral("odbc.ini")));
    return env;
}

bool PrivateDsn::hasTable(const QString& table) const
{
    auto db = sharedConnection(QStringLiteral("private-dsn-probe"));
    return db->scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                     "WHERE table_schema = ? AND table_name = ?"),
                      {m_schema, table.toLower()})
               .toInt() == 1;
}

AdminSite::AdminSite(const TestRepo& repo)
    : repo(repo)
{
    if (repo.isPostgres()) {
        dsn = std::make_unique<PrivateDsn>(repo.pgSchema());
        env = dsn->environment();
    }
    env.insert(QStringLiteral("QUILLON_REGISTRY"), repo.folder() + QStringLiteral("/none.reg"));
}

QStringList AdminSite::target() const
{
    return repo.isPostgres() ? QStringList{QStringLiteral("--dsn"), dsn->name()}
                             : QStringList{QStringLiteral("--sqlite"), repo.sqlitePath()};
}

QStringList AdminSite::signIn()
{
    return {QStringLiteral("--user"), QStringLiteral("jdoe"), QStringLiteral("--environment"),
            QStringLiteral("1")};
}

AdminRun AdminSite::run(const QStringList& args, const QStringList& extra,
                        const QByteArray& input) const
{
    return runAdmin(args + target() + extra, repo.folder(), env, input);
}
