#include "AdminProcess.h"
#include "TestRepo.h"
#include "data/Db.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

// The tarsel-admin program itself, run as an administrator runs it. Repository targets are
// a SQLite file in the SQLite pass and an ODBC data source in the PostgreSQL pass.
class tst_tools_cli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void help();
    void badArguments_data();
    void badArguments();
    void createRepository();
    void createRepositoryUnreachable();
    void createTestData();
    void createUserData();
    void tutorialLaysOutEverything();
    void tutorialFolderWithQuotesAndBackslashes();
    void tutorialRefusesNonEmptyFolder();
    void tutorialRefusesAFile();
    void generate();
    void generateRefusesExistingFilesFirst();

private:
    bool postgres() const { return TestEngine::current() == QLatin1String("postgres"); }
};

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder with its content's hash: to show a refused command touched nothing.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1));
    }
    return files;
}

bool sqliteHasTable(const QString& path, const QString& table)
{
    auto db = Db::openSqliteFile(path, QStringLiteral("cli-probe"));
    return db->exists(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
}

} // namespace

void tst_tools_cli::initTestCase()
{
    QVERIFY2(QFileInfo(adminProgram()).isExecutable(), qPrintable(adminProgram()));
}

void tst_tools_cli::help()
{
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"tutorial", "--help"}}) {
        const AdminRun r = runAdmin(args);
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        for (const char* word :
             {"Usage: tarsel-admin", "create-repository", "create-testdata", "tutorial"})
            QVERIFY2(r.out.contains(QLatin1String(word)), word);
    }
}

void tst_tools_cli::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "No command given.";
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << "Unknown command 'frobnicate'.";
    QTest::newRow("no target") << QStringList{"create-repository"}
                               << "Give either --sqlite FILE or --dsn NAME.";
    QTest::newRow("two targets") << QStringList{"create-repository", "--sqlite", "r.mdb", "--dsn",
                                                "X"}
                                 << "Give either --sqlite FILE or --dsn NAME.";
    QTest::newRow("twice") << QStringList{"create-repository", "--sqlite", "a.mdb", "--sqlite",
                                          "b.mdb"}
                           << "--sqlite is given more than once.";
    QTest::newRow("missing value")
        << QStringList{"create-repository", "--sqlite"} << "Missing value after '--sqlite'.";
    QTest::newRow("empty value") << QStringList{"create-repository", "--sqlite", ""}
                                 << "--sqlite needs a value.";
    QTest::newRow("unknown option")
        << QStringList{"create-repository", "--mysql", "x"} << "Unknown option 'mysql'.";
    QTest::newRow("stray argument")
        << QStringList{"create-repository", "--sqlite", "r.mdb", "extra"}
        << "Unexpected argument 'extra'.";
    QTest::newRow("testdata without file") << QStringList{"create-testdata"} << "Missing FILE.";
    QTest::newRow("testdata two files")
        << QStringList{"create-testdata", "a.mdb", "b.mdb"} << "Unexpected argument 'b.mdb'.";
    QTest::newRow("tutorial without folder") << QStringList{"tutorial"} << "Missing FOLDER.";
    const QStringList gen{"generate", "--sqlite", "r.mdb", "--testdata", "t.mdb"};
    QTest::newRow("generate without scale") << gen << "generate needs --scale N.";
    QTest::newRow("scale zero") << gen + QStringList{"--scale", "0"}
                                << "--scale needs a number above 0 and at most 1000, not '0'.";
    QTest::newRow("scale word") << gen + QStringList{"--scale", "big"}
                                << "--scale needs a number above 0 and at most 1000, not 'big'.";
    QTest::newRow("scale too large")
        << gen + QStringList{"--scale", "1e6"}
        << "--scale needs a number above 0 and at most 1000, not '1e6'.";
    QTest::newRow("seed word")
        << gen + QStringList{"--scale", "1", "--seed", "x1"}
        << "--seed needs a whole number from 0 to 18446744073709551615, not 'x1'.";
    QTest::newRow("generate without test data")
        << QStringList{"generate", "--scale", "0.01", "--sqlite", "r.mdb"}
        << "generate needs --testdata FILE.";
    QTest::newRow("generate without repository")
        << QStringList{"generate", "--scale", "0.01", "--testdata", "t.mdb"}
        << "Give either --sqlite FILE or --dsn NAME.";
    QTest::newRow("same file twice") << QStringList{"generate", "--scale",    "0.01",    "--sqlite",
                                                    "same.mdb", "--testdata", "same.mdb"}
                                     << "same.mdb is named twice; every file must be a new one.";
    QTest::newRow("tutorial empty name")
        << QStringList{"tutorial", ""} << "An empty argument is no file or folder name.";
}

void tst_tools_cli::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const AdminRun r = runAdmin(args, dir.path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("tarsel-admin: ") + message), qPrintable(r.err));
    QVERIFY(r.err.contains(QLatin1String("Usage: tarsel-admin")));
    QVERIFY(r.out.isEmpty());
    QVERIFY2(snapshot(dir.path()).isEmpty(), "a refused command left files behind");
}

void tst_tools_cli::createRepository()
{
    if (postgres()) {
        PrivateDsn dsn;
        const AdminRun first =
            runAdmin({"create-repository", "--dsn", dsn.name()}, {}, dsn.environment());
        QVERIFY2(first.status == 0, qPrintable(first.err));
        for (const char* table : {"tProcess", "tCycleProcess", "tScheduleCycles", "tRecord"})
            QVERIFY2(dsn.hasTable(QLatin1String(table)), table);
        QVERIFY(!dsn.hasTable("tFileInstance"));
        const AdminRun again =
            runAdmin({"create-repository", "--dsn", dsn.name()}, {}, dsn.environment());
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains(
                     QStringLiteral("The ODBC data source \"%1\" already holds a repository")
                         .arg(dsn.name())),
                 qPrintable(again.err));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("repository.mdb");
    const AdminRun first = runAdmin({"create-repository", "--sqlite", path});
    QVERIFY2(first.status == 0, qPrintable(first.err));
    {
        auto db = Db::openSqliteFile(path, "cli-repo");
        QVERIFY(Schema::hasRepositoryTables(*db));
        QCOMPARE(db->scalar("SELECT count(*) FROM tProcess").toInt(), 0);
    }
    // An existing file, repository or not, stays exactly as it was.
    const QString other = dir.filePath("notes.mdb");
    for (const QString& target : {path, other}) {
        if (target == other) {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database");
        }
        const QByteArray before = readAll(target);
        const AdminRun again = runAdmin({"create-repository", "--sqlite", target});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.startsWith(
                     QStringLiteral("tarsel-admin: %1 already exists; nothing was changed.")
                         .arg(target)),
                 qPrintable(again.err));
        QCOMPARE(readAll(target), before);
    }
}

void tst_tools_cli::createRepositoryUnreachable()
{
    if (postgres()) {
        PrivateDsn dsn;
        for (const QString& name : {dsn.downName(), QStringLiteral("NoSuchDataSource")}) {
            const AdminRun r =
                runAdmin({"create-repository", "--dsn", name}, {}, dsn.environment());
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.startsWith(
                         QStringLiteral(
                             "tarsel-admin: Could not connect to the ODBC data source \"%1\": ")
                             .arg(name)),
                     qPrintable(r.err));
            QVERIFY(r.err.contains(QLatin1String("Usage: tarsel-admin")));
        }
        QVERIFY(!dsn.hasTable("tProcess"));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/repository.mdb");
    const AdminRun r = runAdmin({"create-repository", "--sqlite", path});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(
                 QStringLiteral("tarsel-admin: The folder of %1 does not exist.").arg(path)),
             qPrintable(r.err));
    QVERIFY(snapshot(dir.path()).isEmpty());
}

void tst_tools_cli::createTestData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("testdata.mdb");
    const AdminRun r = runAdmin({"create-testdata", path});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(sqliteHasTable(path, "tFileInstance"));
    QVERIFY(!sqliteHasTable(path, "tProcess"));
    const QByteArray before = readAll(path);
    const AdminRun again = runAdmin({"create-testdata", path});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QLatin1String("already exists; nothing was changed.")),
             qPrintable(again.err));
    QCOMPARE(readAll(path), before);
}

void tst_tools_cli::createUserData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("UserData.mdb");
    const AdminRun r = runAdmin({"create-userdata", path});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // A file start-up accepts: a real SQLite database, not an empty file.
    QVERIFY(Db::openSqliteFile(path, "userdata-check"));
    const QByteArray before = readAll(path);
    const AdminRun again = runAdmin({"create-userdata", path});
    QCOMPARE(again.status, 1);
    QCOMPARE(readAll(path), before);
}

void tst_tools_cli::tutorialLaysOutEverything()
{
    QTemporaryDir dir;
    // A folder that does not exist yet, two levels deep.
    const QString folder = QDir(dir.path()).absoluteFilePath("home/tarsel");
    const AdminRun r = runAdmin({"tutorial", folder});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(folder + "/quillon.reg"));

    const QByteArray reg = readAll(folder + "/quillon.reg");
    QVERIFY(reg.startsWith("\xff\xfe"));
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QString text = utf16.decode(reg.mid(2));
    QVERIFY(!utf16.hasError());
    const QString expected = QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                            "\r\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\r\n"
                                            "\"ActiveDB\"=\"Tutorial\"\r\n"
                                            "\"ExePath\"=\"%1\"\r\n"
                                            "\"EnvironmentKey\"=dword:00000001\r\n"
                                            "\"UserID\"=\"tutorial\"\r\n"
                                            "\"IsLocalDatabase\"=dword:00000000\r\n"
                                            "\r\n")
                                 .arg(folder);
    QCOMPARE(text, expected);

    // The paths start-up composes from ExePath, "Database" and "database" being two folders.
    QVERIFY(QFileInfo(folder + "/Tutorial/Database").isDir());
    QVERIFY(QFileInfo(folder + "/Tutorial/database").isDir());
    {
        auto repo = Db::openSqliteFile(folder + "/Tutorial/Database/Tutorial.mdb", "cli-tutorial");
        QCOMPARE(repo->scalar("SELECT sStatusName FROM tStatus WHERE iStatusKey = 6").toString(),
                 QString("Development"));
        QCOMPARE(repo->scalar("SELECT count(*) FROM tUser WHERE sUserID = ?", {"tutorial"}).toInt(),
                 1);
        QVERIFY(
            repo->scalar("SELECT count(*) FROM tEnvironmentDetail WHERE iEnvironKey = 1").toInt() >=
            2);
        QVERIFY(repo->scalar("SELECT count(*) FROM tProcess").toInt() > 50);
    }
    {
        auto td = Db::openSqliteFile(folder + "/Tutorial/TestData.mdb", "cli-testdata");
        QVERIFY(td->scalar("SELECT count(*) FROM tFileInstance").toInt() > 10);
        QVERIFY(!td->exists("SELECT 1 FROM sqlite_master WHERE name = 'tProcess'"));
    }
    {
        auto ud = Db::openSqliteFile(folder + "/Tutorial/database/UserData.mdb", "cli-userdata");
        QCOMPARE(ud->scalar("SELECT count(*) FROM sqlite_master").toInt(), 0);
    }
    QStringList laidOut;
    for (const QString& path : snapshot(folder).keys())
        laidOut << QDir(folder).relativeFilePath(path);
    QCOMPARE(laidOut,
             QStringList({"Tutorial", "Tutorial/Database", "Tutorial/Database/Tutorial.mdb",
                          "Tutorial/TestData.mdb", "Tutorial/database",
                          "Tutorial/database/UserData.mdb", "quillon.reg"}));
}

void tst_tools_cli::tutorialFolderWithQuotesAndBackslashes()
{
    // Inside quoted values the format escapes a backslash and a double quote.
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absoluteFilePath("Ann's \"tests\" \\ 2026");
    const AdminRun r = runAdmin({"tutorial", folder});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QString text = utf16.decode(readAll(folder + "/quillon.reg").mid(2));
    QVERIFY(!dir.path().contains('\\') && !dir.path().contains('"'));
    const QString expected = "\r\n\"ExePath\"=\"" + QDir(dir.path()).absolutePath() +
                             "/Ann's \\\"tests\\\" \\\\ 2026\"\r\n";
    QVERIFY2(text.contains(expected), qPrintable(text));
}

void tst_tools_cli::tutorialRefusesNonEmptyFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Tutorial/Database"));
    QFile notes(dir.filePath("Tutorial/Database/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("keep me");
    notes.close();
    const auto before = snapshot(dir.path());
    const AdminRun r = runAdmin({"tutorial", dir.path()});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith(
                 QStringLiteral("tarsel-admin: The folder %1 is not empty; nothing was changed.")
                     .arg(dir.path())),
             qPrintable(r.err));
    QVERIFY(r.err.contains(QLatin1String("Usage: tarsel-admin")));
    QCOMPARE(snapshot(dir.path()), before);

    // A hidden file is content too.
    QTemporaryDir hidden;
    QFile dot(hidden.filePath(".quillon.reg"));
    QVERIFY(dot.open(QIODevice::WriteOnly));
    dot.close();
    QCOMPARE(runAdmin({"tutorial", hidden.path()}).status, 1);
    QCOMPARE(snapshot(hidden.path()).size(), 1);
}

void tst_tools_cli::tutorialRefusesAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tutorial");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a file");
    f.close();
    const AdminRun r = runAdmin({"tutorial", path});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QLatin1String("exists and is not a folder")), qPrintable(r.err));
    QCOMPARE(readAll(path), QByteArray("a file"));
}

void tst_tools_cli::generate()
{
    QTemporaryDir dir;
    std::unique_ptr<PrivateDsn> dsn;
    QStringList target{"--sqlite", dir.filePath("bench.mdb")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (postgres()) {
        dsn = std::make_unique<PrivateDsn>();
        target = {"--dsn", dsn->name()};
        env = dsn->environment();
    }
    const QString testData = dir.filePath("testdata.mdb");
    const QString requirements = dir.filePath("requirements.txt");
    const AdminRun r =
        runAdmin(QStringList{"generate", "--scale", "0.001", "--seed", "3", "--testdata", testData,
                             "--requirements-file", requirements} +
                     target,
                 {}, env);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // It reports what it made, and the rows the benchmark uses, by name and key.
    for (const QString& line :
         {QStringLiteral("processes 120 (15 state processes)"),
          QStringLiteral("Order Entry - 9.0 (key 1, 100 processes)"),
          QStringLiteral("bench (key 1)"), QStringLiteral("BIG Process   key "),
          QStringLiteral("BIG Cycle     key "), QStringLiteral("BIG Schedule  key "),
          QStringLiteral(": 1000 lines, ")})
        QVERIFY2(r.out.contains(line), qPrintable(line + " not in:\n" + r.out));
    std::unique_ptr<Db> repo =
        postgres() ? nullptr : Db::openSqliteFile(target[1], "cli-generated");
    if (postgres()) {
        auto shared =
            Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"), "cli-generated");
        shared->exec("SET search_path TO " + dsn->schema());
        repo = std::move(shared);
    }
    QCOMPARE(repo->scalar("SELECT count(*) FROM tProcess WHERE iProcessVerKey = 1").toInt(), 100);
    QCOMPARE(repo->scalar("SELECT count(*) FROM tCycleProcess cp JOIN tCycle c ON c.iCycleKey = "
                          "cp.iCycleKey WHERE c.sCycleName = ?",
                          {"BIG Cycle"})
                 .toInt(),
             10);
    repo.reset();
    QFile file(requirements);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 1000);

    // Run again into the same repository: refused, and the new test-data file is not made.
    const QString otherTestData = dir.filePath("other.mdb");
    const AdminRun again = runAdmin(
        QStringList{"generate", "--scale", "0.001", "--testdata", otherTestData} + target, {}, env);
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(postgres()
                                    ? QStringLiteral("already holds a repository")
                                    : QStringLiteral("already exists; nothing was changed.")),
             qPrintable(again.err));
    QVERIFY(!QFileInfo::exists(otherTestData));
}

void tst_tools_cli::generateRefusesExistingFilesFirst()
{
    QTemporaryDir dir;
    std::unique_ptr<PrivateDsn> dsn;
    const QString repoFile = dir.filePath("bench.mdb");
    QStringList target{"--sqlite", repoFile};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (postgres()) {
        dsn = std::make_unique<PrivateDsn>();
        target = {"--dsn", dsn->name()};
        env = dsn->environment();
    }
    // An existing test-data file or requirements file is refused before the repository is
    // touched.
    for (const char* existing : {"testdata", "requirements-file"}) {
        const QString path =
            dir.filePath(QStringLiteral("%1.existing").arg(QLatin1String(existing)));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        QStringList args{"generate", "--scale", "0.001"};
        args << "--testdata"
             << (QLatin1String(existing) == QLatin1String("testdata") ? path
                                                                      : dir.filePath("t.mdb"));
        if (QLatin1String(existing) == QLatin1String("requirements-file"))
            args << "--requirements-file" << path;
        const AdminRun r = runAdmin(args + target, {}, env);
        QCOMPARE(r.status, 1);
        QVERIFY2(
            r.err.startsWith(
                QStringLiteral("tarsel-admin: %1 already exists; nothing was changed.").arg(path)),
            qPrintable(r.err));
        QCOMPARE(readAll(path), QByteArray("keep"));
        QVERIFY(!QFileInfo::exists(repoFile));
        QVERIFY(!QFileInfo::exists(dir.filePath("t.mdb")));
        if (dsn)
            QVERIFY(!dsn->hasTable("tProcess"));
        QFile::remove(path);
    }
}

TARSEL_TEST_MAIN(tst_tools_cli)
#include "tst_tools_cli.moc"
