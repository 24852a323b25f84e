#include "AdminProcess.h"
#include "ReportFixture.h"
#include "TestRepo.h"
#include "TutorialData.h"
#include "common/ReferenceStore.h"
#include "requirements/RequirementsCsv.h"
#include "schedules/RunOrderStore.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <memory>

// The pipeline commands of tarsel-admin, run as the real program against a repository the
// test builds: a SQLite file in the SQLite pass, the test's PostgreSQL schema through an ODBC
// data source of its own in the PostgreSQL pass.
class tst_tools_automation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listJsonIsWhatTheStoresHold_data();
    void listJsonIsWhatTheStoresHold();
    void listTableAndCsv();
    void showCycle();
    void showSchedule();
    void tutorialThroughTheSettingsFile();
    void exportAndImportRequirements_data();
    void exportAndImportRequirements();
    void importReportsWhatItLost();
    void printsPdf();
    void refusals_data();
    void refusals();
    void unreachableRepository();
};

namespace {

// The repository as a command reaches it: the target options and the environment.
struct Site {
    TestRepo repo;
    std::unique_ptr<PrivateDsn> dsn;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Site()
    {
        if (repo.isPostgres()) {
            dsn = std::make_unique<PrivateDsn>(repo.pgSchema());
            env = dsn->environment();
        }
        // No settings file: everything the command needs is given.
        env.insert("QUILLON_REGISTRY", repo.folder() + "/none.reg");
    }
    QStringList target() const
    {
        return repo.isPostgres() ? QStringList{"--dsn", dsn->name()}
                                 : QStringList{"--sqlite", repo.sqlitePath()};
    }
    AdminRun run(const QStringList& args,
                 const QStringList& extra = {"--user", "jdoe", "--environment", "1"})
    {
        return runAdmin(args + target() + extra, repo.folder(), env);
    }
    // A settings file for the repository, as an installation would have it.
    void writeSettings(const QString& userId, int environment)
    {
        const QString folder = repo.folder();
        QString text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\r\n";
        if (repo.isPostgres())
            text += "\"IsLocalDatabase\"=dword:00000000\r\n\"ActiveDB\"=\"Shared\"\r\n"
                    "\"ActiveDSN\"=\"" +
                    dsn->name() + "\"\r\n";
        else
            text += "\"IsLocalDatabase\"=dword:00000001\r\n\"LocalDatabasePath\"=\"" + folder +
                    "\"\r\n\"LocalDatabaseName\"=\"repository.mdb\"\r\n";
        text += "\"SharedResourcePath\"=\"" + folder + "\"\r\n\"ExePath\"=\"" + folder +
                "\"\r\n\"UserID\"=\"" + userId + "\"\r\n" +
                QString("\"EnvironmentKey\"=dword:%1\r\n").arg(environment, 8, 16, QChar('0'));
        QFile f(folder + "/quillon.reg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        env.insert("QUILLON_REGISTRY", f.fileName());
    }
};

QJsonObject parsed(const AdminRun& r)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning().noquote() << "not one JSON document:" << error.errorString() << r.out;
    return doc.object();
}

#define RAN_OK(r)                                                                                  \
    QVERIFY2((r).status == 0, qPrintable(QString("status %1: %2").arg((r).status).arg((r).err)))

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry as "key=name".
QStringList entries(const QJsonArray& array)
{
    QStringList out;
    for (const QJsonValue& v : array)
        out << QString::number(v["key"].toInt()) + '=' + v["name"].toString();
    return out;
}
QStringList entries(const NamedKeys& list)
{
    QStringList out;
    for (const NamedKey& e : list)
        out << QString::number(e.key) + '=' + e.name;
    return out;
}

} // namespace

void tst_tools_automation::initTestCase()
{
    QVERIFY2(QFileInfo(adminProgram()).isExecutable(), qPrintable(adminProgram()));
}

void tst_tools_automation::listJsonIsWhatTheStoresHold_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"applications", "versions", "processes", "cycles", "schedules",
                             "requirements", "keywords"})
        QTest::newRow(kind) << kind;
}

void tst_tools_automation::listJsonIsWhatTheStoresHold()
{
    QFETCH(QString, kind);
    Site site;
    const ReportFixture f(site.repo);
    // Names a CSV or a shell would trip over.
    site.repo.insert("tCycle", {{"sCycleName", QString::fromUtf8("Quote \" comma, ü")},
                                {"iCycleVerKey", f.b.version},
                                {"iCycleStatusKey", f.b.planning}});
    Db& db = site.repo.db();
    QStringList args{"list", kind, "--format", "json"};
    const bool byVersion = !QStringList{"applications", "versions", "schedules"}.contains(kind);
    if (byVersion)
        args << "--version" << QString::number(f.b.version);
    const AdminRun r = site.run(args);
    RAN_OK(r);
    const QJsonObject doc = parsed(r);
    const QJsonArray rows = doc[kind].toArray();
    QCOMPARE(doc["environment"].toInt(), 1);
    if (byVersion) {
        QCOMPARE(doc["version"]["key"].toInt(), f.b.version);
        QCOMPARE(doc["version"]["name"].toString(), QString("Order Entry - 1.0"));
    }
    QStringList expected;
    if (kind == "applications") {
        expected = QStringList{QString("%1=Order Entry").arg(f.b.app),
                               QString("%1=Banking").arg(f.b.otherApp)};
    } else if (kind == "versions") {
        QStringList got;
        for (const QJsonValue& v : rows)
            got << QString("%1 %2 %3 %4")
                       .arg(v["key"].toInt())
                       .arg(v["application"].toString())
                       .arg(v["applicationKey"].toInt())
                       .arg(v["version"].toString());
        for (const auto& v : ReferenceStore::environmentVersions(db, 1))
            expected << QString("%1 %2 %3 %4")
                            .arg(v.versionKey)
                            .arg(v.appName)
                            .arg(v.appKey)
                            .arg(v.versionId);
        QCOMPARE(got, expected);
        QCOMPARE(got.size(), 3);
        return;
    } else if (kind == "processes") {
        QStringList got;
        for (const QJsonValue& v : rows)
            got << QString("%1=%2 %3")
                       .arg(v["key"].toInt())
                       .arg(v["name"].toString())
                       .arg(v["stateProcess"].toBool());
        for (const auto& p : ReferenceStore::processes(db, f.b.version))
            expected << QString("%1=%2 %3").arg(p.key).arg(p.name).arg(p.isState);
        QCOMPARE(got, expected);
        QVERIFY(got.contains(QString("%1=Login 1").arg(f.login)));
        return;
    } else if (kind == "cycles") {
        expected = entries(ReferenceStore::cycles(db, f.b.version));
        QVERIFY(expected.join('\n').contains(QString::fromUtf8("Quote \" comma, ü")));
    } else if (kind == "schedules") {
        expected = entries(ReferenceStore::schedules(db, 1));
    } else if (kind == "keywords") {
        expected = entries(ReferenceStore::keywords(db, f.b.app));
    } else {
        QStringList got;
        for (const QJsonValue& v : rows)
            got << QString("%1=%2|%3")
                       .arg(v["key"].toInt())
                       .arg(v["name"].toString(), v["description"].toString());
        QCOMPARE(got, (QStringList{QString("%1=REQ-1|Orders are saved").arg(f.req1),
                                   QString("%1=REQ-2|Stock is checked").arg(f.req2)}));
        return;
    }
    QCOMPARE(entries(rows), expected);
    QVERIFY(!expected.isEmpty());
}

void tst_tools_automation::listTableAndCsv()
{
    Site site;
    const ReportFixture f(site.repo);
    site.repo.insert("tRequirement", {{"iRequirementAppVerKey", f.b.version},
                                      {"sRequirementName", "REQ-3"},
                                      {"sRequirementDesc", "Two\nlines, \"quoted\""}});
    const QStringList version{"--version", QString::number(f.b.version)};
    const AdminRun table = site.run(QStringList{"list", "requirements"} + version);
    RAN_OK(table);
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith("Key  Name   Description"), qPrintable(lines[0]));
    QCOMPARE(lines[3].section("  ", 1).trimmed(), QString("REQ-3  Two lines, \"quoted\""));

    const AdminRun csv = site.run(QStringList{"list", "requirements", "--format", "csv"} + version);
    RAN_OK(csv);
    QCOMPARE(csv.out,
             QString("key,name,description\r\n%1,REQ-1,Orders are saved\r\n"
                     "%2,REQ-2,Stock is checked\r\n%3,REQ-3,\"Two\nlines, \"\"quoted\"\"\"\r\n")
                 .arg(f.req1)
                 .arg(f.req2)
                 .arg(site.repo
                          .value("SELECT iRequirementKey FROM tRequirement WHERE "
                                 "sRequirementName = 'REQ-3'")
                          .toInt()));
}

void tst_tools_automation::showCycle()
{
    Site site;
    const ReportFixture f(site.repo);
    // A position whose process another module deleted: kept, with its key and no name.
    site.repo.insert("tCycleProcess", {{"iCycleKey", f.nightly},
                                       {"iProcessKey", 999},
                                       {"iProcessSequenceNum", 3},
                                       {"iCycleProcessRecordKey", 77},
                                       {"sCycleProcessData", "Orphan set"}});
    for (const QString& which : {QString("Nightly"), QString::number(f.nightly)}) {
        const AdminRun r = site.run({"show", "cycle", which, "--format", "json", "--version",
                                     QString::number(f.b.version)});
        RAN_OK(r);
        const QJsonObject doc = parsed(r);
        QCOMPARE(doc["cycle"]["key"].toInt(), f.nightly);
        QCOMPARE(doc["cycle"]["name"].toString(), QString("Nightly"));
        QCOMPARE(doc["cycle"]["status"].toString(), QString("Development"));
        QCOMPARE(doc["cycle"]["dataBinding"]["recordSet"].toString(), QString("Small customers"));
        QVERIFY(doc.contains("findings") && doc["findings"].isNull());
        const QJsonArray positions = doc["positions"].toArray();
        QCOMPARE(positions.size(), 3);
        // In sequence order, whatever order the rows were stored in.
        QCOMPARE(positions[0]["position"].toInt(), 1);
        QCOMPARE(positions[0]["process"]["key"].toInt(), f.enterOrder);
        QCOMPARE(positions[0]["process"]["name"].toString(), QString("Enter Order"));
        QCOMPARE(positions[0]["process"]["automated"].toBool(), false);
        QCOMPARE(positions[0]["dataBinding"]["recordLayout"]["key"].toInt(), f.customers);
        QCOMPARE(positions[0]["dataBinding"]["recordLayout"]["name"].toString(),
                 QString("Customers"));
        QCOMPARE(positions[0]["dataBinding"]["recordSet"].toString(), QString("Big customers"));
        QCOMPARE(positions[1]["process"]["name"].toString(), QString("Check Stock"));
        QVERIFY(positions[1]["dataBinding"]["recordLayout"].isNull());
        QVERIFY(positions[1]["dataBinding"]["recordSet"].isNull());
        QCOMPARE(positions[2]["process"]["key"].toInt(), 999);
        QVERIFY(positions[2]["process"]["name"].isNull());
        QCOMPARE(positions[2]["dataBinding"]["recordLayout"]["key"].toInt(), 77);
        QVERIFY(positions[2]["dataBinding"]["recordLayout"]["name"].isNull());
    }
    // The same positions as the store reads them, in the table.
    const AdminRun table = site.run({"show", "cycle", QString::number(f.nightly)});
    RAN_OK(table);
    const auto stored = RunOrderStore::processes(site.repo.db(), f.nightly);
    QCOMPARE(stored.size(), 3);
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[2].contains("Enter Order") && lines[2].contains("Big customers"),
             qPrintable(table.out));
    QVERIFY2(lines[4].contains("(not found: key 999)") && lines[4].contains("(not found: key 77)"),
             qPrintable(table.out));
}

void tst_tools_automation::showSchedule()
{
    Site site;
    const ReportFixture f(site.repo);
    const AdminRun r = site.run({"show", "schedule", "Weekend", "--format", "json"});
    RAN_OK(r);
    const QJsonObject doc = parsed(r);
    QCOMPARE(doc["schedule"]["key"].toInt(), f.weekend);
    QCOMPARE(doc["schedule"]["status"].toString(), QString("Planning"));
    QVERIFY(doc["findings"].isNull());
    const QJsonArray positions = doc["positions"].toArray();
    QCOMPARE(positions.size(), 2);
    QCOMPARE(positions[0]["cycle"]["key"].toInt(), f.nightly);
    QCOMPARE(positions[0]["cycle"]["version"].toString(), QString("1.0"));
    QCOMPARE(positions[0]["cycle"]["application"].toString(), QString("Order Entry"));
    QCOMPARE(positions[1]["cycle"]["key"].toInt(), f.regression);
    QCOMPARE(positions[1]["cycle"]["versionKey"].toInt(), f.b.version2);
    // Each cycle with its own processes, in order.
    const QJsonArray nightly = positions[0]["processes"].toArray();
    QCOMPARE(nightly.size(), 2);
    QCOMPARE(nightly[0]["process"]["name"].toString(), QString("Enter Order"));
    QCOMPARE(nightly[1]["process"]["name"].toString(), QString("Check Stock"));
    QCOMPARE(positions[1]["processes"].toArray().size(), 0);

    const AdminRun other =
        site.run({"show", "schedule", "Weekend"}, {"--user", "jdoe", "--environment", "2"});
    QCOMPARE(other.status, 1);
    QCOMPARE(other.err, QString("tarsel-admin: No schedule of environment 2 is named or keyed "
                                "\"Weekend\".\n"));
}

// Signed in through the settings file as the program is, on the tutorial's data.
void tst_tools_automation::tutorialThroughTheSettingsFile()
{
    Site site;
    const TutorialData::Summary s = TutorialData::write(site.repo.db(), site.repo.testData());
    site.writeSettings(s.userId, s.environment);
    const AdminRun versions =
        runAdmin({"list", "versions", "--format", "json"}, site.repo.folder(), site.env);
    RAN_OK(versions);
    const QJsonArray rows = parsed(versions)["versions"].toArray();
    const auto stored = ReferenceStore::environmentVersions(site.repo.db(), s.environment);
    QCOMPARE(rows.size(), stored.size());
    QVERIFY(!stored.isEmpty());
    const int version = stored.first().versionKey;

    const NamedKeys cycles = ReferenceStore::cycles(site.repo.db(), version);
    QVERIFY(!cycles.isEmpty());
    const AdminRun show = runAdmin({"show", "cycle", cycles.first().name, "--format", "json",
                                    "--version", QString::number(version)},
                                   site.repo.folder(), site.env);
    RAN_OK(show);
    const QJsonArray positions = parsed(show)["positions"].toArray();
    const auto expected = RunOrderStore::processes(site.repo.db(), cycles.first().key);
    QCOMPARE(positions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(positions[i]["process"]["key"].toInt(), expected[i].processKey);
        QCOMPARE(positions[i]["dataBinding"]["recordSet"].toString(),
                 expected[i].binding.recordSet);
    }

    // The settings' user must be a user: start-up's own message.
    site.writeSettings("nobody", s.environment);
    const AdminRun refused = runAdmin({"list", "versions"}, site.repo.folder(), site.env);
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.err, QString("tarsel-admin: User ID nobody not found - exiting\n"));
    QVERIFY(refused.out.isEmpty());
}

void tst_tools_automation::exportAndImportRequirements_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("csv by extension")
        << "r.csv" << QStringList{} << QByteArray("\xEF\xBB\xBFRequirement,Description\r\n");
    QTest::newRow("tab-delimited by extension")
        << "r.txt" << QStringList{} << QByteArray("A, \"b\"\t");
    QTest::newRow("csv by option") << "r.dat" << QStringList{"--file-format", "csv"}
                                   << QByteArray("\xEF\xBB\xBFRequirement,Description\r\n");
}

void tst_tools_automation::exportAndImportRequirements()
{
    QFETCH(QString, file);
    QFETCH(QStringList, extra);
    QFETCH(QByteArray, start);
    Site site;
    const auto b = site.repo.seedBasics();
    site.repo.insert("tRequirement", {{"iRequirementAppVerKey", b.version},
                                      {"sRequirementName", "A, \"b\""},
                                      {"sRequirementDesc", QString::fromUtf8("ü €")}});
    site.repo.insert("tRequirement", {{"iRequirementAppVerKey", b.version},
                                      {"sRequirementName", "B"},
                                      {"sRequirementDesc", QVariant()}});
    const QString path = site.repo.folder() + '/' + file;
    const AdminRun out = site.run(
        QStringList{"export-requirements", "--version", QString::number(b.version), path} + extra);
    RAN_OK(out);
    QVERIFY(out.out.startsWith("The Requirements have been exported to "));
    QVERIFY2(readAll(path).startsWith(start), readAll(path).constData());

    const AdminRun in = site.run(
        QStringList{"import-requirements", "--version", QString::number(b.version2), path} + extra);
    RAN_OK(in);
    QCOMPARE(in.out, QString("Imported 2 Requirements into Order Entry - 2.0.\n"));
    QVERIFY(in.err.isEmpty());
    QSqlQuery q = site.repo.db().exec("SELECT sRequirementName, sRequirementDesc FROM tRequirement "
                                      "WHERE iRequirementAppVerKey = ? ORDER BY iRequirementKey",
                                      {b.version2});
    QStringList got;
    while (q.next())
        got << q.value(0).toString() + '|' + q.value(1).toString();
    QCOMPARE(got, (QStringList{QString::fromUtf8("A, \"b\"|ü €"), "B|"}));
}

// The window's summary and messages, on standard error.
void tst_tools_automation::importReportsWhatItLost()
{
    Site site;
    const auto b = site.repo.seedBasics();
    const QString path = site.repo.folder() + "/in.csv";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Requirement,Description\r\nOK,fine\r\n,no name\r\n" + QByteArray(40, 'n') +
                ",long\r\n");
    }
    const QStringList version{"--version", QString::number(b.version)};
    const AdminRun r = site.run(QStringList{"import-requirements", path} + version);
    RAN_OK(r);
    QCOMPARE(r.out, QString("Imported 2 Requirements into Order Entry - 1.0.\n"));
    QCOMPARE(r.err, QString("1 line(s) without a Requirement name were skipped, the first at "
                            "line 3. 1 line(s) were shortened to fit (names to 32 characters, "
                            "descriptions to 64, NUL characters removed), the first at line 4.\n"));
    QCOMPARE(site.repo.count("tRequirement"), 2);

    const AdminRun missing =
        site.run(QStringList{"import-requirements", site.repo.folder() + "/missing.txt"} + version);
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.err, QString("tarsel-admin: Error while initializing Requirement import: No "
                                  "such file or directory\n"));
    QVERIFY(!QFile::exists(site.repo.folder() + "/missing.txt"));
    QCOMPARE(site.repo.count("tRequirement"), 2);
}

void tst_tools_automation::printsPdf()
{
    Site site;
    const ReportFixture f(site.repo);
    const QString pdf = site.repo.folder() + "/cycles.pdf";
    QProcessEnvironment env = site.env;
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    site.env = env;
    const AdminRun r = site.run(
        {"print", "cycle", "--all", "--pdf", pdf, "--version", QString::number(f.b.version)});
    RAN_OK(r);
    QVERIFY(readAll(pdf).startsWith("%PDF"));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString body = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(body.contains("Cycle Report") && body.contains("Nightly") &&
                 body.contains("Enter Order"),
             qPrintable(body));

    const AdminRun none = site.run(
        {"print", "process", "No such", "--pdf", pdf, "--version", QString::number(f.b.version)});
    QCOMPARE(none.status, 1);
    QCOMPARE(none.err, QString("tarsel-admin: The report could not be printed: no stored Process "
                               "is named \"No such\".\n"));
}

void tst_tools_automation::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing cycle") << QStringList{"show", "cycle", "Nope", "--version", "1"} << 1
                                   << "No cycle of version 1 is named or keyed \"Nope\".";
    QTest::newRow("missing cycle key")
        << QStringList{"show", "cycle", "12345"} << 1 << "No cycle has the key 12345.";
    QTest::newRow("version of another environment")
        << QStringList{"list", "cycles", "--version", "999"} << 1
        << "Environment 1 has no version with the key 999.";
    QTest::newRow("unknown user") << QStringList{"list", "schedules", "--user", "ghost"} << 1
                                  << "User ID ghost not found - exiting";
    QTest::newRow("bad format") << QStringList{"list", "cycles", "--format", "xml"} << 2
                                << "--format is table, json or csv, not 'xml'.";
    QTest::newRow("unknown option")
        << QStringList{"list", "cycles", "--colour"} << 2 << "Unknown option 'colour'.";
    QTest::newRow("unknown list") << QStringList{"list", "widgets"} << 2
                                  << "list shows applications|versions|processes|cycles|"
                                     "schedules|requirements|keywords, not 'widgets'.";
    QTest::newRow("version not a number")
        << QStringList{"list", "cycles", "--version", "x"} << 2
        << "--version needs a key, a whole number above 0, not 'x'.";
    QTest::newRow("name without version")
        << QStringList{"show", "cycle", "Nightly"} << 2 << "show cycle NAME needs --version KEY.";
    QTest::newRow("print without pdf") << QStringList{"print", "cycle", "--all", "--version", "1"}
                                       << 2 << "print needs --pdf FILE.";
    QTest::newRow("print name and all")
        << QStringList{"print", "cycle", "N", "--all", "--pdf", "x.pdf", "--version", "1"} << 2
        << "Give either a NAME or --all.";
}

void tst_tools_automation::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    Site site;
    site.repo.seedBasics();
    QStringList extra{"--environment", "1"};
    if (!args.contains("--user"))
        extra << "--user"
              << "jdoe";
    const AdminRun r = site.run(args, extra);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith("tarsel-admin: " + message + "\n"), qPrintable(r.err));
    QCOMPARE(r.err.contains("Usage: tarsel-admin"), status == 2);
    QVERIFY(r.out.isEmpty());
}

// Start-up's message, and nothing on standard output.
void tst_tools_automation::unreachableRepository()
{
    Site site;
    QStringList target{"--sqlite", site.repo.folder() + "/missing.mdb"};
    if (site.repo.isPostgres())
        target = QStringList{"--dsn", site.dsn->downName()};
    const AdminRun r = runAdmin(QStringList{"list", "schedules", "--user", "jdoe"} + target,
                                site.repo.folder(), site.env);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("tarsel-admin: Could not open database: "), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(site.repo.folder() + "/missing.mdb"));
}

TARSEL_TEST_MAIN(tst_tools_automation)
#include "tst_tools_automation.moc"
