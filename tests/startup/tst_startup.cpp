#include "StartupFixture.h"
#include "TestRepo.h"
#include "common/Prompt.h"
#include "startup/Initialize.h"

#include <QDirIterator>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace StartupFixture;
using Initialize::Database;
using Initialize::DatabaseCase;

namespace {

// Records what start-up did, in order.
struct Recorder : Initialize::StartupObserver {
    QStringList reads;
    QStringList opened; // "repository <location>" etc.
    QStringList all;    // both, interleaved
    std::optional<DatabaseCase> chosen;

    void settingRead(const QString& name) override
    {
        reads << name;
        all << QStringLiteral("read ") + name;
    }
    void caseChosen(DatabaseCase c) override { chosen = c; }
    void opening(Database which, const QString& location) override
    {
        static const char* names[] = {"repository", "testdata", "userdata"};
        const QString e = QString::fromLatin1(names[int(which)]) + QLatin1Char(' ') + location;
        opened << e;
        all << QStringLiteral("open ") + e;
    }
};

const char* caseName(DatabaseCase c)
{
    switch (c) {
    case DatabaseCase::Tutorial:
        return "A";
    case DatabaseCase::LocalFile:
        return "B";
    case DatabaseCase::DataSource:
        return "C";
    }
    return "?";
}

// The database's own message for a file that cannot be opened.
QString openError(const QString& path)
{
    try {
        Db::openSqliteFile(path, QStringLiteral("probe"));
    } catch (const DbError& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// A data source like the test one whose connections work in a schema of their own: a
// private odbc.ini that copies the test data source's entry and adds the search path. The
// driver manager caches what it read of a data source, so the entry is written once per
// process and never changes; the schema is made afresh for each test (StartupRepo).
struct PrivateDataSource {
    QString name = QStringLiteral("TarselStartupTest");
    QString schema = QStringLiteral("tarsel_startup_%1").arg(QCoreApplication::applicationPid());
    QString error;
    QTemporaryDir dir;
    QByteArray oldOdbcIni;
    bool hadOdbcIni = false;

    PrivateDataSource()
    {
        const QString dsn = qEnvironmentVariable("TARSEL_TEST_ODBC_DSN");
        QStringList candidates;
        if (qEnvironmentVariableIsSet("ODBCINI"))
            candidates << qEnvironmentVariable("ODBCINI");
        candidates << QDir::homePath() + QStringLiteral("/.odbc.ini");
        if (qEnvironmentVariableIsSet("ODBCSYSINI"))
            candidates << qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbc.ini");
        candidates << QStringLiteral("/etc/odbc.ini");
        QStringList entry;
        for (const QString& file : std::as_const(candidates)) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            bool in = false;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString& raw : lines) {
                const QString line = raw.trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    in = line.compare(QLatin1Char('[') + dsn + QLatin1Char(']'),
                                      Qt::CaseInsensitive) == 0;
                    continue;
                }
                if (in && !line.isEmpty() && !line.startsWith(QLatin1Char(';')) &&
                    !line.startsWith(QLatin1String("ConnSettings"), Qt::CaseInsensitive))
                    entry << line;
            }
            if (!entry.isEmpty())
                break;
        }
        if (entry.isEmpty()) {
            error =
                QStringLiteral("data source %1 not found in %2").arg(dsn, candidates.join(", "));
            return;
        }
        // the test data source stays reachable under its own name, too
        const QString text =
            QLatin1Char('[') + dsn + QStringLiteral("]\n") + entry.join(QLatin1Char('\n')) +
            QStringLiteral("\n\n[") + name + QStringLiteral("]\n") + entry.join(QLatin1Char('\n')) +
            QStringLiteral("\nConnSettings=SET search_path TO ") + schema + QLatin1Char('\n');
        const QString ini = dir.filePath(QStringLiteral("odbc.ini"));
        QFile out(ini);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(text.toUtf8()) <= 0) {
            error = QStringLiteral("cannot write ") + ini;
            return;
        }
        out.close();
        hadOdbcIni = qEnvironmentVariableIsSet("ODBCINI");
        oldOdbcIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", ini.toLocal8Bit());
    }
    ~PrivateDataSource()
    {
        if (hadOdbcIni)
            qputenv("ODBCINI", oldOdbcIni);
        else
            qunsetenv("ODBCINI");
    }
};

std::unique_ptr<PrivateDataSource> g_source;

// A test repository; on PostgreSQL in the schema the private data source works in.
struct StartupRepo {
    TestRepo repo;
    QString ownSchema;

    StartupRepo()
    {
        if (!repo.isPostgres())
            return;
        ownSchema = repo.value(QStringLiteral("SELECT current_schema()")).toString();
        const QString s = g_source->schema;
        repo.db().exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + s + QStringLiteral(" CASCADE"));
        repo.db().exec(QStringLiteral("CREATE SCHEMA ") + s);
        repo.db().exec(QStringLiteral("SET search_path TO ") + s);
        Schema::createRepository(repo.db());
    }
    ~StartupRepo()
    {
        if (ownSchema.isEmpty())
            return;
        try {
            repo.db().exec(QStringLiteral("SET search_path TO ") + ownSchema);
            repo.db().exec(QStringLiteral("DROP SCHEMA ") + g_source->schema +
                           QStringLiteral(" CASCADE"));
        } catch (const DbError& e) {
            qWarning() << "could not drop" << g_source->schema << e.message();
        }
    }
};

} // namespace

class tst_startup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void tutorialCase();
    void tutorialWinsOverLocalFlag();
    void localFileCase();
    void dataSourceCase();
    void caseChoice_data();
    void caseChoice();
    void missingExePath();
    void missingFile_data();
    void missingFile();
    void notSqliteFile();
    void missingDataSource();
    void connectionStringIsRefused_data();
    void connectionStringIsRefused();
    void missingSettingsFile();
    void notASettingsFile();
    void missingEnvironmentKeyIsZero();
    void userId_data();
    void userId();
    void failingUserQuery();

private:
    // Settings that lead to the repository of `repo`: the local file (SQLite) or a data
    // source (PostgreSQL). Empty when that could not be arranged.
    QString pointAt(TestRepo& repo, Settings extra);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
    QString m_exe;
};

void tst_startup::initTestCase()
{
    if (TestEngine::current() == QLatin1String("postgres")) {
        g_source = std::make_unique<PrivateDataSource>();
        QVERIFY2(g_source->error.isEmpty(), qPrintable(g_source->error));
    }
}

void tst_startup::cleanupTestCase()
{
    g_source.reset();
}

void tst_startup::init()
{
    Prompt::reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("quillon.reg"));
    m_exe = m_dir->filePath(QStringLiteral("suite"));
    qputenv("QUILLON_REGISTRY", m_settings.toLocal8Bit());
}

void tst_startup::cleanup()
{
    qunsetenv("QUILLON_REGISTRY");
    m_dir.reset();
    QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join(" | ")));
}

void tst_startup::tutorialCase()
{
    const int user = makeTutorial(m_exe, {QStringLiteral("jdoe"), QStringLiteral("rroe")});
    QVERIFY(writeSettings(m_settings, {{"ActiveDB", "Tutorial"},
                                       {"ExePath", m_exe},
                                       {"EnvironmentKey", 1},
                                       {"UserID", "rroe"},
                                       // present, but the tutorial case reads none of them
                                       {"SharedResourcePath", "/nowhere"},
                                       {"LocalDatabasePath", "/nowhere"},
                                       {"ActiveDSN", "Nowhere"}}));
    Globals g;
    Recorder r;
    QVERIFY(Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.chosen, DatabaseCase::Tutorial);
    QCOMPARE(r.all, QStringList({
                        "read IsLocalDatabase",
                        "read ActiveDB",
                        "read ExePath",
                        "open repository " + m_exe + "/Tutorial/Database/Tutorial.mdb",
                        "open userdata " + m_exe + "/Tutorial/database/UserData.mdb",
                        "open testdata " + m_exe + "/Tutorial/TestData.mdb",
                        "read EnvironmentKey",
                        "read UserID",
                    }));
    QCOMPARE(g.SharedResourcePath, m_exe + "/Tutorial");
    QCOMPARE(g.CurrentEnvironmentKey, 1);
    QCOMPARE(g.CurrentUserKey, user + 1);
    QVERIFY(g.RepositoryConnection && g.TestDataDatabase && g.UserDataDatabase);
    QCOMPARE(g.repo().engine(), Db::Engine::Sqlite);
    // the test-data file is the one that answers for record sets
    QCOMPARE(g.testData().scalar(QStringLiteral("SELECT count(*) FROM tFileInstance")).toInt(), 0);
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_startup::tutorialWinsOverLocalFlag()
{
    makeTutorial(m_exe, {QStringLiteral("jdoe")});
    QVERIFY(writeSettings(m_settings, {{"IsLocalDatabase", 1},
                                       {"ActiveDB", "Tutorial"},
                                       {"ExePath", m_exe},
                                       {"UserID", "jdoe"}}));
    Globals g;
    Recorder r;
    QVERIFY(Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.chosen, DatabaseCase::Tutorial);
    QCOMPARE(r.reads,
             QStringList({"IsLocalDatabase", "ActiveDB", "ExePath", "EnvironmentKey", "UserID"}));
    QVERIFY(!r.reads.contains("LocalDatabasePath"));
    QVERIFY(!r.reads.contains("LocalDatabaseName"));
}

void tst_startup::localFileCase()
{
    const QString repoFolder = m_dir->filePath(QStringLiteral("db"));
    const QString shared = m_dir->filePath(QStringLiteral("shared"));
    const int user = makeRepository(repoFolder + "/Quillon.mdb", {"jdoe"});
    makeTestData(shared + "/testdata.mdb");
    makeEmptyFile(m_exe + "/UserData.mdb");
    QVERIFY(writeSettings(m_settings, {{"IsLocalDatabase", 1},
                                       {"ActiveDB", "Production"},
                                       {"LocalDatabasePath", repoFolder},
                                       {"LocalDatabaseName", "Quillon.mdb"},
                                       {"SharedResourcePath", shared},
                                       {"ExePath", m_exe},
                                       {"EnvironmentKey", 7},
                                       {"UserID", "jdoe"},
                                       {"ActiveDSN", "Nowhere"}}));
    Globals g;
    Recorder r;
    QVERIFY(Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.chosen, DatabaseCase::LocalFile);
    QCOMPARE(r.all, QStringList({
                        "read IsLocalDatabase",
                        "read ActiveDB",
                        "read LocalDatabasePath",
                        "read LocalDatabaseName",
                        "open repository " + repoFolder + "/Quillon.mdb",
                        "read SharedResourcePath",
                        "open testdata " + shared + "/testdata.mdb",
                        "read ExePath",
                        "open userdata " + m_exe + "/UserData.mdb",
                        "read EnvironmentKey",
                        "read UserID",
                    }));
    QCOMPARE(g.SharedResourcePath, shared);
    QCOMPARE(g.CurrentEnvironmentKey, 7);
    QCOMPARE(g.CurrentUserKey, user);
    QVERIFY(Prompt::asked().isEmpty());
}

QString tst_startup::pointAt(TestRepo& repo, Settings extra)
{
    const QString folder = repo.folder();
    Settings s{{"SharedResourcePath", folder}, {"ExePath", folder}};
    if (repo.isPostgres()) {
        s << std::pair<QString, QVariant>("ActiveDSN", g_source->name);
    } else {
        s << std::pair<QString, QVariant>("IsLocalDatabase", 1);
        s << std::pair<QString, QVariant>("LocalDatabasePath", folder);
        s << std::pair<QString, QVariant>("LocalDatabaseName",
                                          QFileInfo(repo.sqlitePath()).fileName());
    }
    s += extra;
    if (!writeSettings(m_settings, s))
        return QStringLiteral("cannot write the settings");
    return QString();
}

void tst_startup::dataSourceCase()
{
    if (TestEngine::current() != QLatin1String("postgres"))
        QSKIP("the data source case runs in the PostgreSQL pass");
    StartupRepo fixture;
    TestRepo& repo = fixture.repo;
    const auto basics = repo.seedBasics();
    const QString problem = pointAt(repo, {{"EnvironmentKey", 2}, {"UserID", "rroe"}});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Globals g;
    Recorder r;
    QVERIFY(Initialize::OpenDatabases(g, &r));
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join(" | ")));
    QCOMPARE(r.chosen, DatabaseCase::DataSource);
    QCOMPARE(r.all, QStringList({
                        "read IsLocalDatabase",
                        "read ActiveDB",
                        "read ActiveDSN",
                        "open repository " + g_source->name,
                        "read SharedResourcePath",
                        "open testdata " + repo.folder() + "/testdata.mdb",
                        "read ExePath",
                        "open userdata " + repo.folder() + "/UserData.mdb",
                        "read EnvironmentKey",
                        "read UserID",
                    }));
    QVERIFY(g.repo().isPostgres());
    QCOMPARE(g.CurrentUserKey, basics.user2);
    QCOMPARE(g.CurrentEnvironmentKey, 2);
    QCOMPARE(g.SharedResourcePath, repo.folder());
}

void tst_startup::caseChoice_data()
{
    QTest::addColumn<QVariant>("activeDb");
    QTest::addColumn<QVariant>("isLocal");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Tutorial") << QVariant("Tutorial") << QVariant() << "A";
    QTest::newRow("Tutorial, local 1") << QVariant("Tutorial") << QVariant(1) << "A";
    QTest::newRow("Tutorial, local 0") << QVariant("Tutorial") << QVariant(0) << "A";
    QTest::newRow("lower-case tutorial") << QVariant("tutorial") << QVariant(0) << "C";
    QTest::newRow("upper-case TUTORIAL") << QVariant("TUTORIAL") << QVariant() << "C";
    QTest::newRow("Tutorial with a space") << QVariant("Tutorial ") << QVariant() << "C";
    QTest::newRow("lower-case tutorial, local 1") << QVariant("tutorial") << QVariant(1) << "B";
    QTest::newRow("other, local 1") << QVariant("Production") << QVariant(1) << "B";
    QTest::newRow("other, local -1") << QVariant("Production") << QVariant(-1) << "B";
    QTest::newRow("no ActiveDB, local 2") << QVariant() << QVariant(2) << "B";
    QTest::newRow("other, local as text") << QVariant("Production") << QVariant("1") << "C";
    QTest::newRow("nothing") << QVariant() << QVariant() << "C";
    QTest::newRow("ActiveDB as number") << QVariant(1) << QVariant() << "C";
}

void tst_startup::caseChoice()
{
    QFETCH(QVariant, activeDb);
    QFETCH(QVariant, isLocal);
    QFETCH(QString, expected);
    Settings s;
    if (activeDb.isValid())
        s << std::pair<QString, QVariant>("ActiveDB", activeDb);
    if (isLocal.isValid())
        s << std::pair<QString, QVariant>("IsLocalDatabase", isLocal);
    QVERIFY(writeSettings(m_settings, s));
    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r)); // nothing to open here
    QVERIFY(r.chosen.has_value());
    QCOMPARE(QString::fromLatin1(caseName(*r.chosen)), expected);
    const QStringList firstReads{"IsLocalDatabase", "ActiveDB"};
    QCOMPARE(r.reads.mid(0, 2), firstReads);
    if (expected == "A")
        QCOMPARE(r.reads.mid(2), QStringList{"ExePath"});
    else if (expected == "B")
        QCOMPARE(r.reads.mid(2), QStringList({"LocalDatabasePath", "LocalDatabaseName"}));
    else
        QCOMPARE(r.reads.mid(2), QStringList{"ActiveDSN"});
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY(Prompt::asked().first().startsWith("Could not open database: "));
    QVERIFY(!g.RepositoryConnection && !g.TestDataDatabase && !g.UserDataDatabase);
}

void tst_startup::missingExePath()
{
    QVERIFY(writeSettings(m_settings, {{"ActiveDB", "Tutorial"}, {"UserID", "jdoe"}}));
    QVERIFY2(!QFileInfo::exists("/Tutorial"), "this test needs a machine without /Tutorial");
    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.opened, QStringList{"repository /Tutorial/Database/Tutorial.mdb"});
    QCOMPARE(Prompt::asked(), QStringList{"Could not open database: " +
                                          openError("/Tutorial/Database/Tutorial.mdb")});
    QVERIFY(!QFileInfo::exists("/Tutorial"));

    // With the repository in place, the suite files have the same prefix: the first one
    // opened (the user data) is what fails next. Shown through a relative ExePath, which is
    // joined as it stands.
    const QString base = m_dir->path();
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base));
    makeRepository(base + "/rel/Tutorial/Database/Tutorial.mdb", {"jdoe"});
    QVERIFY(writeSettings(m_settings,
                          {{"ActiveDB", "Tutorial"}, {"ExePath", "rel"}, {"UserID", "jdoe"}}));
    Prompt::reset();
    Recorder r2;
    QVERIFY(!Initialize::OpenDatabases(g, &r2));
    QCOMPARE(r2.opened, QStringList({"repository rel/Tutorial/Database/Tutorial.mdb",
                                     "userdata rel/Tutorial/database/UserData.mdb"}));
    QCOMPARE(Prompt::asked(), QStringList{"Could not open database: " +
                                          openError("rel/Tutorial/database/UserData.mdb")});
    QVERIFY(!g.RepositoryConnection); // what had been opened is closed again
    QVERIFY(QDir::setCurrent(cwd));
}

void tst_startup::missingFile_data()
{
    // Which file is missing, in which case; the message is the database's own.
    QTest::addColumn<QString>("dbCase");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("A repository") << "A"
                                  << "repository" << QStringList{"repository"};
    QTest::newRow("A user data") << "A"
                                 << "userdata" << QStringList{"repository", "userdata"};
    QTest::newRow("A test data") << "A"
                                 << "testdata" << QStringList{"repository", "userdata", "testdata"};
    QTest::newRow("B repository") << "B"
                                  << "repository" << QStringList{"repository"};
    QTest::newRow("B test data") << "B"
                                 << "testdata" << QStringList{"repository", "testdata"};
    QTest::newRow("B user data") << "B"
                                 << "userdata" << QStringList{"repository", "testdata", "userdata"};
}

void tst_startup::missingFile()
{
    QFETCH(QString, dbCase);
    QFETCH(QString, missing);
    QFETCH(QStringList, opened);
    QHash<QString, QString> paths;
    if (dbCase == "A") {
        paths["repository"] = m_exe + "/Tutorial/Database/Tutorial.mdb";
        paths["testdata"] = m_exe + "/Tutorial/TestData.mdb";
        paths["userdata"] = m_exe + "/Tutorial/database/UserData.mdb";
        QVERIFY(writeSettings(m_settings,
                              {{"ActiveDB", "Tutorial"}, {"ExePath", m_exe}, {"UserID", "jdoe"}}));
    } else {
        paths["repository"] = m_exe + "/db/repo.mdb";
        paths["testdata"] = m_exe + "/shared/testdata.mdb";
        paths["userdata"] = m_exe + "/UserData.mdb";
        QVERIFY(writeSettings(m_settings, {{"IsLocalDatabase", 1},
                                           {"LocalDatabasePath", m_exe + "/db"},
                                           {"LocalDatabaseName", "repo.mdb"},
                                           {"SharedResourcePath", m_exe + "/shared"},
                                           {"ExePath", m_exe},
                                           {"UserID", "jdoe"}}));
    }
    if (missing != "repository")
        makeRepository(paths["repository"], {"jdoe"});
    if (missing != "testdata")
        makeTestData(paths["testdata"]);
    if (missing != "userdata")
        makeEmptyFile(paths["userdata"]);
    const QStringList before = filesUnder(m_dir->path());

    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r));
    QStringList expectedOpened;
    for (const QString& o : std::as_const(opened))
        expectedOpened << o + " " + paths[o];
    QCOMPARE(r.opened, expectedOpened);
    QCOMPARE(Prompt::asked(), QStringList{"Could not open database: " + openError(paths[missing])});
    QVERIFY(Prompt::asked().first().contains(paths[missing]));
    // nothing was created, and nothing stays open
    QCOMPARE(filesUnder(m_dir->path()), before);
    QVERIFY(!g.RepositoryConnection && !g.TestDataDatabase && !g.UserDataDatabase);
    QVERIFY(!QSqlDatabase::contains("Repository"));
    QVERIFY(!QSqlDatabase::contains("TestData"));
    QVERIFY(!QSqlDatabase::contains("UserData"));
}

void tst_startup::notSqliteFile()
{
    makeTutorial(m_exe, {"jdoe"});
    // a Jet file copied from a Windows installation
    const QString repo = m_exe + "/Tutorial/Database/Tutorial.mdb";
    QVERIFY(QFile::remove(repo));
    {
        QFile f(repo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
        jet.append(QByteArray(4096, '\x17'));
        f.write(jet);
    }
    const QByteArray bytes = [&] {
        QFile f(repo);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QVERIFY(writeSettings(m_settings,
                          {{"ActiveDB", "Tutorial"}, {"ExePath", m_exe}, {"UserID", "jdoe"}}));
    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.opened, QStringList{"repository " + repo}); // reported at once, at the open
    QCOMPARE(Prompt::asked().size(), 1);
    const QString msg = Prompt::asked().first();
    // the database's own words, then the command that brings the file along
    QCOMPARE(msg, "Could not open database: " + openError(repo) +
                      ". It is a Jet database from a Windows installation: copy it into a new "
                      "repository with tarsel-admin copy-repository --from --jet '" +
                      repo + "' --to --sqlite NEW-FILE and point the settings at the new file.");
    QVERIFY2(msg.contains("not a database"), qPrintable(msg));
    QFile f(repo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes); // and left as it was
}

void tst_startup::missingDataSource()
{
    QVERIFY(writeSettings(
        m_settings,
        {{"ActiveDB", "tutorial"}, {"ActiveDSN", "TarselNoSuchSource"}, {"UserID", "jdoe"}}));
    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.chosen, DatabaseCase::DataSource);
    QCOMPARE(r.opened, QStringList{"repository TarselNoSuchSource"});
    QCOMPARE(Prompt::asked().size(), 1);
    const QString msg = Prompt::asked().first();
    QVERIFY2(msg.startsWith("Could not open database: "), qPrintable(msg));
    // the driver manager's own words, once
    QVERIFY2(msg.contains("Data source name not found", Qt::CaseInsensitive), qPrintable(msg));
    QVERIFY(!msg.contains("DSN=DSN="));
    QVERIFY(!QSqlDatabase::contains("Repository"));

    // no name at all
    QVERIFY(writeSettings(m_settings, {{"UserID", "jdoe"}}));
    Prompt::reset();
    QVERIFY(!Initialize::OpenDatabases(g, nullptr));
    QCOMPARE(Prompt::asked(),
             QStringList{"Could not open database: No ODBC data source name is set."});
}

void tst_startup::connectionStringIsRefused_data()
{
    QTest::addColumn<QString>("activeDsn");
    const QString library = QStringLiteral(TARSEL_MARK_DRIVER);
    QTest::newRow("driver library") << "DRIVER=" + library + ";";
    QTest::newRow("name, then a driver") << "TarselNoSuchSource;DRIVER=" + library;
    QTest::newRow("driver without a semicolon") << "DRIVER=" + library;
    QTest::newRow("semicolon only") << "TarselNoSuchSource;";
}

void tst_startup::connectionStringIsRefused()
{
    // The setting names a data source; a connection string in its place would have the driver
    // manager load whatever library it names.
    QFETCH(QString, activeDsn);
    const QString mark = m_dir->filePath(QStringLiteral("loaded"));
    qputenv("TARSEL_MARK_FILE", mark.toLocal8Bit());
    QVERIFY(writeSettings(m_settings,
                          {{"ActiveDB", "Shared"}, {"ActiveDSN", activeDsn}, {"UserID", "jdoe"}}));
    Globals g;
    Recorder r;
    const bool opened = Initialize::OpenDatabases(g, &r);
    qunsetenv("TARSEL_MARK_FILE");
    QVERIFY(!opened);
    QVERIFY2(!QFileInfo::exists(mark), "the library was loaded");
    QCOMPARE(r.chosen, DatabaseCase::DataSource);
    QVERIFY(r.opened.isEmpty());
    QCOMPARE(Prompt::asked(),
             QStringList{"Could not open database: ActiveDSN holds \"=\" or \";\": it must be the "
                         "name of an ODBC data source that odbc.ini defines, not a connection "
                         "string."});
    QVERIFY(!QSqlDatabase::contains("Repository"));
}

void tst_startup::missingSettingsFile()
{
    QVERIFY(!QFileInfo::exists(m_settings));
    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.chosen, DatabaseCase::DataSource);
    QCOMPARE(Prompt::asked(),
             QStringList{"Could not open database: No ODBC data source name is set."});
    QVERIFY(!QFileInfo::exists(m_settings)); // reading creates nothing
}

void tst_startup::notASettingsFile()
{
    makeTutorial(m_exe, {"jdoe"});
    // an INI file that looks like the settings, but is not in the registry format
    const QByteArray ini = ("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\nActiveDB=Tutorial\n"
                            "\"ExePath\"=\"" +
                            m_exe + "\"\n")
                               .toUtf8();
    {
        QFile f(m_settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    Globals g;
    Recorder r;
    QVERIFY(!Initialize::OpenDatabases(g, &r));
    QCOMPARE(r.chosen, DatabaseCase::DataSource);
    QCOMPARE(Prompt::asked(),
             QStringList{"Could not open database: No ODBC data source name is set."});
    QFile f(m_settings);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), ini);
}

void tst_startup::missingEnvironmentKeyIsZero()
{
    makeTutorial(m_exe, {"jdoe"});
    QVERIFY(writeSettings(m_settings,
                          {{"ActiveDB", "Tutorial"}, {"ExePath", m_exe}, {"UserID", "jdoe"}}));
    Globals g;
    g.CurrentEnvironmentKey = 99;
    QVERIFY(Initialize::OpenDatabases(g, nullptr));
    QCOMPARE(g.CurrentEnvironmentKey, 0);

    // stored as text, it reads as missing too
    g.closeDatabases();
    QVERIFY(writeSettings(m_settings, {{"ActiveDB", "Tutorial"},
                                       {"ExePath", m_exe},
                                       {"EnvironmentKey", "3"},
                                       {"UserID", "jdoe"}}));
    g.CurrentEnvironmentKey = 99;
    QVERIFY(Initialize::OpenDatabases(g, nullptr));
    QCOMPARE(g.CurrentEnvironmentKey, 0);
}

void tst_startup::userId_data()
{
    QTest::addColumn<QString>("stored"); // the tUser row besides jdoe
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain") << "rroe"
                           << "rroe" << true;
    QTest::newRow("quote in the ID") << "o'brien"
                                     << "o'brien" << true;
    QTest::newRow("two quotes") << "a''b"
                                << "a''b" << true;
    QTest::newRow("quote, not found") << "o'brien"
                                      << "o'brian" << false;
    QTest::newRow("injection finds nothing") << "rroe"
                                             << "x' OR '1'='1" << false;
    QTest::newRow("injection with comment") << "rroe"
                                            << "' OR 1=1 --" << false;
    QTest::newRow("IDs compare exactly") << "rroe"
                                         << "RROE" << false;
    QTest::newRow("missing UserID") << "rroe"
                                    << "" << false;
    QTest::newRow("backslash") << "dom\\user"
                               << "dom\\user" << true;
}

void tst_startup::userId()
{
    QFETCH(QString, stored);
    QFETCH(QString, setting);
    QFETCH(bool, found);
    StartupRepo fixture;
    TestRepo& repo = fixture.repo;
    repo.insert("tUser", {{"sUserID", "jdoe"}}, "iUserKey");
    const int key = repo.insert("tUser", {{"sUserID", stored}}, "iUserKey");
    Settings extra{{"EnvironmentKey", 1}};
    if (!setting.isEmpty())
        extra << std::pair<QString, QVariant>("UserID", setting);
    const QString problem = pointAt(repo, extra);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Globals g;
    Recorder r;
    QCOMPARE(Initialize::OpenDatabases(g, &r), found);
    QCOMPARE(r.reads.last(), QStringLiteral("UserID"));
    if (found) {
        QCOMPARE(g.CurrentUserKey, key);
        QVERIFY(Prompt::asked().isEmpty());
    } else {
        // that message alone, and start-up ends with every database closed
        QCOMPARE(Prompt::asked(), QStringList{"User ID " + setting + " not found - exiting"});
        QVERIFY(!g.RepositoryConnection && !g.TestDataDatabase && !g.UserDataDatabase);
    }
    QCOMPARE(repo.count("tUser"), 2); // nothing written
}

void tst_startup::failingUserQuery()
{
    // A repository without tUser: the query fails, and that is a start-up failure too.
    makeTutorial(m_exe, {"jdoe"});
    {
        auto db = Db::openSqliteFile(m_exe + "/Tutorial/Database/Tutorial.mdb", "drop");
        db->exec("DROP TABLE tUser");
    }
    QVERIFY(writeSettings(m_settings,
                          {{"ActiveDB", "Tutorial"}, {"ExePath", m_exe}, {"UserID", "jdoe"}}));
    Globals g;
    QVERIFY(!Initialize::OpenDatabases(g, nullptr));
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked().first().startsWith("Could not open database: no such table: tUser"),
             qPrintable(Prompt::asked().first()));
}

TARSEL_TEST_MAIN(tst_startup)
#include "tst_startup.moc"
