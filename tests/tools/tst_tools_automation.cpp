#include "AdminProcess.h"
#include "FullDisk.h"
#include "ReportFixture.h"
#include "TestRepo.h"
#include "TutorialData.h"
#include "common/ReferenceStore.h"
#include "cycles/CycleStore.h"
#include "data/Values.h"
#include "dialogs/ReportStore.h"
#include "keywords/KeywordStore.h"
#include "requirements/RequirementsCsv.h"
#include "schedules/RunOrderStore.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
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
    void jsonIsTheWholeDocumentsBytes_data();
    void jsonIsTheWholeDocumentsBytes();
    void failedListingWritesNothing_data();
    void failedListingWritesNothing();
    void showCycle();
    void showSchedule();
    void tutorialThroughTheSettingsFile();
    void exportAndImportRequirements_data();
    void exportAndImportRequirements();
    void importReportsWhatItLost();
    void importExistingNames_data();
    void importExistingNames();
    void printsPdf();
    void printOnAFullDiskKeepsTheOldFile();
    void copyIsTheWindowsSaveAs_data();
    void copyIsTheWindowsSaveAs();
    void copyRefusals_data();
    void copyRefusals();
    void parallelCopiesMakeOne_data();
    void parallelCopiesMakeOne();
    void failedCopyStoresNothing_data();
    void failedCopyStoresNothing();
    void refusals_data();
    void refusals();
    void unreachableRepository();
    void connectionStringIsRefused();
};

namespace {

// The repository as a command reaches it: the target options and the environment.
struct Site {
    TestRepo repo;
    AdminSite admin{repo};
    QProcessEnvironment& env = admin.env;

    QStringList target() const { return admin.target(); }
    AdminRun run(const QStringList& args, const QStringList& extra = AdminSite::signIn())
    {
        return admin.run(args, extra);
    }
    // A settings file for the repository, as an installation would have it.
    void writeSettings(const QString& userId, int environment)
    {
        const QString folder = repo.folder();
        QString text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\r\n";
        if (repo.isPostgres())
            text += "\"IsLocalDatabase\"=dword:00000000\r\n\"ActiveDB\"=\"Shared\"\r\n"
                    "\"ActiveDSN\"=\"" +
                    admin.dsn->name() + "\"\r\n";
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

void tst_tools_automation::jsonIsTheWholeDocumentsBytes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("byVersion");
    QTest::newRow("list processes") << QStringList{"list", "processes"} << true;
    QTest::newRow("list requirements") << QStringList{"list", "requirements"} << true;
    QTest::newRow("list cycles") << QStringList{"list", "cycles"} << true;
    QTest::newRow("list versions") << QStringList{"list", "versions"} << false;
    QTest::newRow("show cycle") << QStringList{"show", "cycle", "Nightly"} << true;
    QTest::newRow("show schedule") << QStringList{"show", "schedule", "Weekend"} << false;
    QTest::newRow("trace") << QStringList{"trace"} << true;
}

// The JSON is written as the rows come, and must still be, byte for byte, the document Qt
// writes for the same content: texts to escape, text beyond ASCII, nulls (a position's process
// and layout gone), more than one block of output.
void tst_tools_automation::jsonIsTheWholeDocumentsBytes()
{
    QFETCH(QStringList, args);
    QFETCH(bool, byVersion);
    Site site;
    const ReportFixture f(site.repo);
    const QStringList awkward{QString::fromUtf8("Quote \" back\\slash /"),
                              QString::fromUtf8("tab\tline\nreturn\r"),
                              QString::fromUtf8("Umlaut ü € 漢字 \xF0\x9F\x98\x80"),
                              QString::fromUtf8("\xEF\xBB\xBF"
                                                "BOM first"),
                              QString::fromUtf8("ctrl \x01\x1f del \x7f")};
    {
        Transaction t(site.repo.db());
        for (int i = 0; i < 1200; ++i)
            site.repo.insert("tProcess",
                             {{"sProcessName", awkward[i % awkward.size()] + QString::number(i)},
                              {"iProcessVerKey", f.b.version},
                              {"iProcessType", i % 7 == 0 ? QVariant(1) : QVariant()}});
        for (int i = 0; i < awkward.size(); ++i) {
            site.repo.insert("tRequirement", {{"iRequirementAppVerKey", f.b.version},
                                              {"sRequirementName", awkward[i]},
                                              {"sRequirementDesc", awkward[(i + 1) % 5]}});
            site.repo.insert("tCycle", {{"sCycleName", awkward[i]},
                                        {"iCycleVerKey", f.b.version},
                                        {"iCycleStatusKey", f.b.planning}});
        }
        // A position whose process and record layout are gone: nulls in the document.
        site.repo.addCyclePosition(
            f.nightly, 999, 3, {{"iCycleProcessRecordKey", 77}, {"sCycleProcessData", awkward[2]}});
        t.commit();
    }
    QStringList command = args + QStringList{"--format", "json"};
    if (byVersion)
        command << "--version" << QString::number(f.b.version);
    const AdminRun r = site.run(command);
    RAN_OK(r);
    const QByteArray out = r.out.toUtf8();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    QCOMPARE(error.errorString(), QJsonParseError().errorString());
    QCOMPARE(out, doc.toJson(QJsonDocument::Indented));
    if (args[0] == "show")
        QVERIFY(out.contains("\"name\": null"));

    if (args != QStringList{"list", "processes"})
        return;
    // The document the listing built whole before, from the store's rows.
    QJsonArray rows;
    for (const auto& p : ReferenceStore::processes(site.repo.db(), f.b.version))
        rows.append(QJsonObject{{"key", p.key}, {"name", p.name}, {"stateProcess", p.isState}});
    QVERIFY(rows.size() > 1200);
    const QJsonObject whole{
        {"environment", 1},
        {"processes", rows},
        {"version", QJsonObject{{"key", f.b.version}, {"name", "Order Entry - 1.0"}}}};
    QVERIFY(out.size() > 128 * 1024);
    QCOMPARE(out, QJsonDocument(whole).toJson(QJsonDocument::Indented));
    // And the CSV the whole table gave.
    const AdminRun csv = site.run(
        {"list", "processes", "--format", "csv", "--version", QString::number(f.b.version)});
    RAN_OK(csv);
    QByteArray expected = "key,name,stateProcess\r\n";
    for (const QJsonValue& v : rows) {
        expected += QByteArray::number(v["key"].toInt()) + ',';
        Csv::appendField(expected, v["name"].toString().toUtf8());
        expected += v["stateProcess"].toBool() ? ",true\r\n" : ",false\r\n";
    }
    QCOMPARE(csv.out.toUtf8(), expected);
}

void tst_tools_automation::failedListingWritesNothing_data()
{
    QTest::addColumn<QString>("format");
    for (const char* format : {"json", "csv", "table"})
        QTest::newRow(format) << format;
}

// A listing that fails part way (a process without a name, which the lists refuse) says so
// and exits 1; what it had written of a short listing is not handed on, as when the whole
// document was made first.
void tst_tools_automation::failedListingWritesNothing()
{
    QFETCH(QString, format);
    Site site;
    const ReportFixture f(site.repo);
    site.repo.insert("tProcess", {{"sProcessName", QVariant()}, {"iProcessVerKey", f.b.version}});
    const AdminRun r = site.run(
        {"list", "processes", "--format", format, "--version", QString::number(f.b.version)});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QString("tarsel-admin: Invalid use of Null\n"));
    QCOMPARE(r.out, QString());
}

void tst_tools_automation::showCycle()
{
    Site site;
    const ReportFixture f(site.repo);
    // A position whose process another module deleted: kept, with its key and no name.
    const int orphan = site.repo.addCyclePosition(
        f.nightly, 999, 3, {{"iCycleProcessRecordKey", 77}, {"sCycleProcessData", "Orphan set"}});
    for (const QString& which : {QString("Nightly"), QString::number(f.nightly)}) {
        const AdminRun r = site.run({"show", "cycle", which, "--format", "json", "--version",
                                     QString::number(f.b.version)});
        RAN_OK(r);
        const QJsonObject doc = parsed(r);
        QCOMPARE(doc["cycle"]["key"].toInt(), f.nightly);
        QCOMPARE(doc["cycle"]["name"].toString(), QString("Nightly"));
        QCOMPARE(doc["cycle"]["status"].toString(), QString("Development"));
        QCOMPARE(doc["cycle"]["dataBinding"]["recordSet"].toString(), QString("Small customers"));
        // The check as the window makes it: Enter Order runs before what it depends on, and
        // the last position's process is gone.
        const QJsonArray findings = doc["findings"].toArray();
        QCOMPARE(findings.size(), 2);
        QCOMPARE(findings[0]["position"].toInt(), 1);
        QCOMPARE(findings[0]["kind"].toString(), QString("dependencyLater"));
        QCOMPARE(findings[0]["names"].toArray(), QJsonArray({"Enter Order", "Check Stock"}));
        QCOMPARE(findings[0]["text"].toString(),
                 QString("Enter Order depends on Check Stock, which comes later in the cycle"));
        QCOMPARE(findings[1]["position"].toInt(), 3);
        QCOMPARE(findings[1]["positionKey"].toInt(), orphan);
        QCOMPARE(findings[1]["kind"].toString(), QString("processGone"));
        QVERIFY(!findings[1].toObject().contains("cyclePosition"));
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
    QCOMPARE(lines.size(), 9);
    QVERIFY2(lines[2].contains("Enter Order") && lines[2].contains("Big customers"),
             qPrintable(table.out));
    QVERIFY2(lines[4].contains("(not found: key 999)") && lines[4].contains("(not found: key 77)"),
             qPrintable(table.out));
    // Then the findings, by position.
    QCOMPARE(lines[5], QString("Findings"));
    QVERIFY2(lines[7].startsWith("1 ") &&
                 lines[7].endsWith("Enter Order depends on Check Stock, which comes later in the "
                                   "cycle"),
             qPrintable(table.out));
    QVERIFY2(lines[8].startsWith("3 ") &&
                 lines[8].endsWith("The process at this position no longer exists (key 999)"),
             qPrintable(table.out));

    // A cycle without findings says so.
    site.repo.db().exec("DELETE FROM tCycleProcess WHERE iCycleKey = ? AND iProcessKey <> ?",
                        {f.nightly, f.checkStock});
    const AdminRun clean = site.run({"show", "cycle", QString::number(f.nightly)});
    RAN_OK(clean);
    QVERIFY2(clean.out.endsWith("\nNo findings.\n"), qPrintable(clean.out));
    const AdminRun cleanJson =
        site.run({"show", "cycle", QString::number(f.nightly), "--format", "json"});
    RAN_OK(cleanJson);
    QVERIFY(parsed(cleanJson)["findings"].isArray());
    QCOMPARE(parsed(cleanJson)["findings"].toArray().size(), 0);
}

void tst_tools_automation::showSchedule()
{
    Site site;
    const ReportFixture f(site.repo);
    // Nightly, first in the schedule, needs Regression, which runs after it.
    site.repo.db().exec("UPDATE tCycle SET iCycleDependencyKey = ? WHERE iCycleKey = ?",
                        {f.regression, f.nightly});
    const AdminRun r = site.run({"show", "schedule", "Weekend", "--format", "json"});
    RAN_OK(r);
    const QJsonObject doc = parsed(r);
    QCOMPARE(doc["schedule"]["key"].toInt(), f.weekend);
    QCOMPARE(doc["schedule"]["status"].toString(), QString("Planning"));
    // The cycle's own finding first, then those of its processes, at their cycle positions.
    const QJsonArray findings = doc["findings"].toArray();
    QCOMPARE(findings.size(), 2);
    QCOMPARE(findings[0]["position"].toInt(), 1);
    QCOMPARE(findings[0]["kind"].toString(), QString("cycleDependencyLater"));
    QCOMPARE(findings[0]["text"].toString(),
             QString("Nightly depends on the cycle Regression, which comes later in the schedule"));
    QVERIFY(findings[0]["cyclePosition"].isNull());
    QVERIFY(findings[0]["cyclePositionKey"].isNull());
    QCOMPARE(findings[1]["position"].toInt(), 1);
    QCOMPARE(findings[1]["cyclePosition"].toInt(), 1);
    QCOMPARE(findings[1]["cyclePositionKey"].toInt(),
             site.repo
                 .value("SELECT iCycleProcessKey FROM tCycleProcess WHERE iCycleKey = ? "
                        "AND iProcessKey = ?",
                        {f.nightly, f.enterOrder})
                 .toInt());
    QCOMPARE(findings[1]["kind"].toString(), QString("dependencyLater"));
    QCOMPARE(findings[1]["text"].toString(),
             QString("In Nightly: Enter Order depends on Check Stock, which comes later in the "
                     "schedule"));
    const AdminRun table = site.run({"show", "schedule", "Weekend"});
    RAN_OK(table);
    QVERIFY2(table.out.contains("\nFindings\n\nPosition  Cycle position  Finding"),
             qPrintable(table.out));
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

    // A position whose cycle another module deleted: kept, with its key and no name, and found.
    const int orphan = site.repo.addSchedulePosition(f.weekend, 777, f.b.version, 3);
    const AdminRun withGone = site.run({"show", "schedule", "Weekend", "--format", "json"});
    RAN_OK(withGone);
    const QJsonObject gone = parsed(withGone);
    const QJsonArray all = gone["positions"].toArray();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[2]["cycle"]["key"].toInt(), 777);
    QVERIFY(all[2]["cycle"]["name"].isNull());
    QCOMPARE(all[2]["processes"].toArray().size(), 0);
    const QJsonArray goneFindings = gone["findings"].toArray();
    QCOMPARE(goneFindings.last()["positionKey"].toInt(), orphan);
    QCOMPARE(goneFindings.last()["kind"].toString(), QString("cycleGone"));
    const AdminRun goneTable = site.run({"show", "schedule", "Weekend"});
    RAN_OK(goneTable);
    QVERIFY2(goneTable.out.contains("(not found: key 777)") &&
                 goneTable.out.contains("The cycle at this position no longer exists (key 777)"),
             qPrintable(goneTable.out));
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
    QCOMPARE(
        in.out,
        QString("Imported 2 Requirements into Order Entry - 2.0.\n") +
            (start.startsWith("\xEF") ? "The fields were read as separated by commas.\n" : ""));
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
    QCOMPARE(r.out, QString("Imported 2 Requirements into Order Entry - 1.0.\nThe fields were "
                            "read as separated by commas.\n"));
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

void tst_tools_automation::importExistingNames_data()
{
    QTest::addColumn<QStringList>("option");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("default: add them again") << QStringList{}
                                             << "Imported 2 Requirements into Order Entry - 1.0, 1 "
                                                "of them again: they already existed.\n"
                                             << QStringList{"R1|one", "R1|file one", "N1|new"};
    QTest::newRow("add") << QStringList{"--existing", "add"}
                         << "Imported 2 Requirements into Order Entry - 1.0, 1 of them again: they "
                            "already existed.\n"
                         << QStringList{"R1|one", "R1|file one", "N1|new"};
    QTest::newRow("update") << QStringList{"--existing", "update"}
                            << "Imported 1 Requirements into Order Entry - 1.0; 1 that already "
                               "existed got their descriptions from the file.\n"
                            << QStringList{"R1|file one", "N1|new"};
    QTest::newRow("skip") << QStringList{"--existing", "skip"}
                          << "Imported 1 Requirements into Order Entry - 1.0; 1 that already "
                             "existed were skipped.\n"
                          << QStringList{"R1|one", "N1|new"};
}

// A file naming requirements the version has: --existing says what becomes of those lines.
void tst_tools_automation::importExistingNames()
{
    QFETCH(QStringList, option);
    QFETCH(QString, out);
    QFETCH(QStringList, rows);
    Site site;
    const auto b = site.repo.seedBasics();
    site.repo.insert("tRequirement", {{"iRequirementAppVerKey", b.version},
                                      {"sRequirementName", "R1"},
                                      {"sRequirementDesc", "one"}});
    const QString path = site.repo.folder() + "/again.txt";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("R1\tfile one\r\nN1\tnew\r\n");
    }
    const QStringList version{"--version", QString::number(b.version)};
    const AdminRun r = site.run(QStringList{"import-requirements", path} + version + option);
    RAN_OK(r);
    QCOMPARE(r.out, out);
    QSqlQuery q = site.repo.db().exec("SELECT sRequirementName, sRequirementDesc FROM tRequirement "
                                      "WHERE iRequirementAppVerKey = ? ORDER BY iRequirementKey",
                                      {b.version});
    QStringList got;
    while (q.next())
        got << q.value(0).toString() + '|' + q.value(1).toString();
    QCOMPARE(got, rows);

    const AdminRun bad =
        site.run(QStringList{"import-requirements", path, "--existing", "merge"} + version);
    QCOMPARE(bad.status, 2);
    QVERIFY2(bad.err.contains("--existing is update, add or skip, not 'merge'."),
             qPrintable(bad.err));
}

void tst_tools_automation::printsPdf()
{
    Site site;
    const ReportFixture f(site.repo);
    // Positions whose process and cycle another module deleted are printed, by their keys.
    site.repo.addCyclePosition(f.nightly, 999, 3);
    site.repo.addSchedulePosition(f.weekend, 777, f.b.version, 3);
    const QString pdf = site.repo.folder() + "/cycles.pdf";
    QProcessEnvironment env = site.env;
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    site.env = env;
    const auto textOf = [](const QString& file) {
        QProcess text;
        text.start("pdftotext", {file, "-"});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    };
    const AdminRun r = site.run(
        {"print", "cycle", "--all", "--pdf", pdf, "--version", QString::number(f.b.version)});
    RAN_OK(r);
    QVERIFY(readAll(pdf).startsWith("%PDF"));
    const QString body = textOf(pdf);
    QVERIFY2(body.contains("Cycle Report") && body.contains("Nightly") &&
                 body.contains("Enter Order") && body.contains("(not found: key 999)") &&
                 body.contains("The process at this position no longer exists (key 999)"),
             qPrintable(body));

    // A schedule is the environment's: printed without a version.
    const QString schedules = site.repo.folder() + "/schedules.pdf";
    const AdminRun s = site.run({"print", "schedule", "Weekend", "--pdf", schedules});
    RAN_OK(s);
    const QString scheduleBody = textOf(schedules);
    QVERIFY2(scheduleBody.contains("Schedule Report") && scheduleBody.contains("Weekend") &&
                 scheduleBody.contains("Regression") &&
                 scheduleBody.contains("(not found: key 777)"),
             qPrintable(scheduleBody));

    const AdminRun none = site.run(
        {"print", "process", "No such", "--pdf", pdf, "--version", QString::number(f.b.version)});
    QCOMPARE(none.status, 1);
    QCOMPARE(none.err, QString("tarsel-admin: The report could not be printed: no stored Process "
                               "is named \"No such\".\n"));
}

// The PDF is written aside: on a full disk the command says why, fails, and the old file stays.
void tst_tools_automation::printOnAFullDiskKeepsTheOldFile()
{
    Site site;
    const ReportFixture f(site.repo);
    site.env.remove("QT_QPA_PLATFORM");
    site.env.remove("DISPLAY");
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString pdf = disk.filePath("cycles.pdf");
    const QByteArray old("%PDF-1.4 last week's cycles\n");
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), old.size());
    }
    disk.fill(4096);
    const AdminRun r = site.run(
        {"print", "cycle", "--all", "--pdf", pdf, "--version", QString::number(f.b.version)});
    disk.free();
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QStringLiteral("tarsel-admin: The report could not be printed: The file %1 "
                                   "could not be written: %2.\n")
                        .arg(pdf, disk.reason()));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(readAll(pdf), old);
    QStringList left = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("filler");
    QCOMPARE(left, QStringList{"cycles.pdf"});
}

// ---- copy ----

namespace {

// Every table a copy writes, row by row: equal snapshots mean nothing was stored.
QStringList copyTables(TestRepo& repo)
{
    return repo.snapshot({{"tProcess", "iProcessKey"},
                          {"tStepWindow", "iStepWindowKey"},
                          {"tStep", "iStepKey"},
                          {"tKeywordRel", "iKeywordRelKey"},
                          {"tCycle", "iCycleKey"},
                          {"tCycleProcess", "iCycleProcessKey"},
                          {"tSchedule", "iScheduleKey"},
                          {"tScheduleCycles", "iScheduleCycleKey"}});
}

QStringList keywordsOf(Db& db, KeywordStore::Owner owner, int key)
{
    QStringList out;
    for (const auto& a : KeywordStore::fill(db, owner, key, 0).selected)
        out << QString::number(a.keywordKey);
    return out;
}

// A record as the stores read it back, without what makes the copy another record: its key,
// its name and who made it when.
QStringList contents(Db& db, const QString& kind, int versionKey, int key)
{
    QStringList out;
    if (kind == "process") {
        const auto found = ReportStore::processes(db, versionKey, QVector<int>{key});
        if (found.size() != 1)
            return {"no process"};
        const ReportStore::Process& p = found.first();
        out << p.description << p.status << p.role << p.owner << p.dependency << p.startState
            << p.requirement << p.layout << p.recordSet << QString::number(p.isState)
            << QString::number(p.isManual) << p.keywords.join(',');
        for (const auto& w : p.windows) {
            out << QString("window %1 %2").arg(w.sequence).arg(w.windowKey);
            for (const auto& step : w.steps)
                out << QString("step %1 %2 %3")
                           .arg(step.sequence)
                           .arg(step.narrative, step.arguments);
        }
        out << keywordsOf(db, KeywordStore::Owner::Process, key);
    } else if (kind == "cycle") {
        const auto c = RunOrderStore::cycle(db, key);
        if (!c)
            return {"no cycle"};
        out << c->description << c->status.value_or("?") << QString::number(c->automated)
            << QString::number(c->versionKey) << QString::number(c->binding.recordKey)
            << c->binding.recordSet;
        const CycleStore::Cycle header = CycleStore::read(db, key);
        out << QString("dependency %1 start %2")
                   .arg(header.dependencyKey)
                   .arg(header.startStateKey);
        for (const auto& p : RunOrderStore::processes(db, key))
            out << QString("position %1 %2 %3 %4")
                       .arg(p.sequence)
                       .arg(p.processKey)
                       .arg(p.binding.recordKey)
                       .arg(p.binding.recordSet);
        out << keywordsOf(db, KeywordStore::Owner::Cycle, key);
    } else {
        const auto s = RunOrderStore::schedule(db, key);
        if (!s)
            return {"no schedule"};
        out << s->description << s->status.value_or("?") << QString::number(s->environmentKey);
        for (const auto& c : RunOrderStore::cycles(db, key))
            out << QString("position %1 %2 %3").arg(c.sequence).arg(c.cycleKey).arg(c.versionKey);
        out << keywordsOf(db, KeywordStore::Owner::Schedule, key);
    }
    return out;
}

// The fixture's step windows and steps leave the columns a report does not read empty; a copy
// takes them all.
void completeSteps(TestRepo& repo, int versionKey)
{
    repo.db().exec("UPDATE tStepWindow SET iStepWindowEnvironmentKey = 1, iStepWindowVerKey = ?, "
                   "iStepWindowUpdateStatusKey = 0",
                   {versionKey});
    repo.db().exec("UPDATE tStep SET iStepObjectKey = 5, iStepActionKey = 6, iStepRecoveryKey = 0, "
                   "iStepUpdateStatusKey = 0");
}

int keyByName(Db& db, const QString& kind, int versionKey, const QString& name)
{
    if (kind == "process")
        return ReportStore::processByName(db, versionKey, name);
    if (kind == "cycle")
        return ReportStore::cycleByName(db, versionKey, name);
    return ReportStore::scheduleByName(db, 1, name);
}

} // namespace

void tst_tools_automation::copyIsTheWindowsSaveAs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("prefix");
    // A position whose process (or cycle) no longer exists in the source: the editor opens it
    // and shows it, and its Save As copies it as it is.
    QTest::addColumn<bool>("goneRow");
    QTest::newRow("process") << "process"
                             << "Enter Order"
                             << "tProcess"
                             << "Process" << false;
    QTest::newRow("cycle") << "cycle"
                           << "Nightly"
                           << "tCycle"
                           << "Cycle" << false;
    QTest::newRow("schedule") << "schedule"
                              << "Weekend"
                              << "tSchedule"
                              << "Schedule" << false;
    QTest::newRow("cycle with a process gone") << "cycle"
                                               << "Nightly"
                                               << "tCycle"
                                               << "Cycle" << true;
    QTest::newRow("schedule with a cycle gone") << "schedule"
                                                << "Weekend"
                                                << "tSchedule"
                                                << "Schedule" << true;
}

// The copy holds what the source holds (header, keywords, steps or positions with their
// bindings), made by the signed-in user now; the source stays as it was.
void tst_tools_automation::copyIsTheWindowsSaveAs()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(QString, table);
    QFETCH(QString, prefix);
    QFETCH(bool, goneRow);
    Site site;
    const ReportFixture f(site.repo);
    completeSteps(site.repo, f.b.version);
    Db& db = site.repo.db();
    if (goneRow && kind == "cycle")
        site.repo.addCyclePosition(f.nightly, 999, 3);
    else if (goneRow)
        site.repo.addSchedulePosition(f.weekend, 777, f.b.version, 3);
    const int sourceKey = keyByName(db, kind, f.b.version, source);
    const QStringList before = contents(db, kind, f.b.version, sourceKey);
    QVERIFY2(before.size() > 5, qPrintable(before.join('\n')));
    // 32 characters, one of them outside the BMP: the name box's limit counts characters.
    const QString name = QString::fromUtf8("Copy \"of\" it, ü \xF0\x9F\x98\x80") + QString(15, 'x');
    QStringList args{"copy", kind, source, "--as", name};
    if (kind != "schedule")
        args << "--version" << QString::number(f.b.version);
    // Another user than the source's makers.
    const AdminRun r = site.run(args, {"--user", "solo", "--environment", "1"});
    RAN_OK(r);
    QVERIFY(r.err.isEmpty());
    const int copy = keyByName(db, kind, f.b.version, name);
    QVERIFY(copy > 0 && copy != sourceKey);
    QCOMPARE(r.out, QString("Copied the %1 \"%2\" (key %3) as \"%4\" (key %5).\n")
                        .arg(kind, source)
                        .arg(sourceKey)
                        .arg(name)
                        .arg(copy));
    QCOMPARE(contents(db, kind, f.b.version, copy), before);
    QCOMPARE(contents(db, kind, f.b.version, sourceKey), before);
    const QString key = "i" + prefix + "Key";
    const QString modified =
        kind == "process" ? "dProcessLastModifyDate" : "d" + prefix + "LastModifiedDate";
    QSqlQuery q = db.exec(QString("SELECT i%1CreatorKey, i%1LastModifierKey, d%1CreateDate, %2 "
                                  "FROM %3 WHERE %4 = ?")
                              .arg(prefix, modified, table, key),
                          {copy});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), f.solo);
    QCOMPARE(q.value(1).toInt(), f.solo);
    QCOMPARE(Values::dateTime(q.value(2)), Values::dateTime(q.value(3)));
    QVERIFY(qAbs(Values::dateTime(q.value(2)).secsTo(QDateTime::currentDateTime())) < 600);
}

void tst_tools_automation::copyRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QStringList v1{"--version", "VERSION"};
    // Save As of a process refuses a name of any version; of a cycle, of its version.
    QTest::newRow("process name of another version")
        << QStringList{"copy", "process", "Login", "--as", "Elsewhere"} + v1 << 1
        << "Elsewhere already exists - please choose another name";
    QTest::newRow("process's own name")
        << QStringList{"copy", "process", "Login", "--as", "Login"} + v1 << 1
        << "Login already exists - please choose another name";
    QTest::newRow("cycle name of the version")
        << QStringList{"copy", "cycle", "Nightly", "--as", "Nightly"} + v1 << 1
        << "Nightly already exists - please choose another name";
    QTest::newRow("schedule name of the environment")
        << QStringList{"copy", "schedule", "Weekend", "--as", "Weekend"} << 1
        << "Weekend already exists - please choose another name";
    QTest::newRow("empty process name") << QStringList{"copy", "process", "Login", "--as", ""} + v1
                                        << 1 << "Process name cannot be blank";
    QTest::newRow("empty cycle name") << QStringList{"copy", "cycle", "Nightly", "--as="} + v1 << 1
                                      << "Cycle name cannot be blank";
    QTest::newRow("empty schedule name") << QStringList{"copy", "schedule", "Weekend", "--as", ""}
                                         << 1 << "Schedule name cannot be blank";
    QTest::newRow("name too long")
        << QStringList{"copy", "cycle", "Nightly", "--as", QString(33, 'n')} + v1 << 1
        << QString(33, 'n') + " is too long for a cycle name: it has 33 characters, a name at "
                              "most 32.";
    // The editors' rule for names, with their words; a long name is quoted by its start.
    QTest::newRow("process name of blanks")
        << QStringList{"copy", "process", "Login", "--as", "  "} + v1 << 1
        << "Process name cannot be blank";
    QTest::newRow("schedule name of blanks")
        << QStringList{"copy", "schedule", "Weekend", "--as", QString::fromUtf8("\u00A0\u200B")}
        << 1 << "Schedule name cannot be blank";
    QTest::newRow("name with a line break")
        << QStringList{"copy", "cycle", "Nightly", "--as", "Night\nRun"} + v1 << 1
        << QString::fromUtf8("Cycle name \"Night\u240ARun\" holds a line break - please choose "
                             "another name");
    QTest::newRow("name with a TAB")
        << QStringList{"copy", "schedule", "Weekend", "--as", "Week\tend"} << 1
        << QString::fromUtf8("Schedule name \"Week\u2409end\" holds a TAB - please choose another "
                             "name");
    QTest::newRow("long name with an escape")
        << QStringList{"copy", "process", "Login", "--as", QString(45, 'p') + "\x1b[2J"} + v1 << 1
        << "Process name \"" + QString(40, 'p') +
               "...\" holds a control character - please choose another name";
    QTest::newRow("very long name")
        << QStringList{"copy", "cycle", "Nightly", "--as", QString(5000, 'n')} + v1 << 1
        << QString(40, 'n') + "... is too long for a cycle name: it has 5000 characters, a name "
                              "at most 32.";
    // The cycle's name is checked before its status, the process's and schedule's after it.
    QTest::newRow("status not listed")
        << QStringList{"copy", "schedule", "No status", "--as", "Fresh"} << 1
        << "Status field is required";
    QTest::newRow("status not listed, name taken")
        << QStringList{"copy", "schedule", "No status", "--as", "Weekend"} << 1
        << "Status field is required";
    QTest::newRow("process status not listed, name taken")
        << QStringList{"copy", "process", "No status", "--as", "Login"} + v1 << 1
        << "Status field is required";
    // The editor cannot open a process with a NULL reference, so it copies none.
    QTest::newRow("process that does not open")
        << QStringList{"copy", "process", "Elsewhere", "--as", "New"} +
               QStringList{"--version", "VERSION2"}
        << 1 << "Error while opening Process : Invalid use of Null";
    QTest::newRow("cycle name taken, status not listed")
        << QStringList{"copy", "cycle", "No status", "--as", "Nightly"} + v1 << 1
        << "Nightly already exists - please choose another name";
    QTest::newRow("missing process") << QStringList{"copy", "process", "Nope", "--as", "New"} + v1
                                     << 1 << "No process of version VERSION is named \"Nope\".";
    QTest::newRow("cycle of another version")
        << QStringList{"copy", "cycle", "Regression", "--as", "New"} + v1 << 1
        << "No cycle of version VERSION is named \"Regression\".";
    QTest::newRow("missing schedule") << QStringList{"copy", "schedule", "Nope", "--as", "New"} << 1
                                      << "No schedule of environment 1 is named \"Nope\".";
    QTest::newRow("unknown kind") << QStringList{"copy", "requirement", "R", "--as", "S"} << 2
                                  << "copy copies a process, a cycle or a schedule, not "
                                     "'requirement'.";
    QTest::newRow("no new name") << QStringList{"copy", "cycle", "Nightly"} + v1 << 2
                                 << "copy needs --as NEW, the copy's name.";
    QTest::newRow("no version") << QStringList{"copy", "process", "Login", "--as", "New"} << 2
                                << "copy process needs --version KEY.";
    QTest::newRow("schedule with version")
        << QStringList{"copy", "schedule", "Weekend", "--as", "New"} + v1 << 2
        << "copy schedule takes no --version.";
    QTest::newRow("bad option") << QStringList{"copy", "cycle", "Nightly",
                                               "--as", "New",   "--force"} +
                                       v1
                                << 2 << "Unknown option 'force'.";
}

void tst_tools_automation::copyRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    Site site;
    const ReportFixture f(site.repo);
    site.repo.insert("tProcess", {{"sProcessName", "Elsewhere"},
                                  {"iProcessVerKey", f.b.version2},
                                  {"iProcessStatusKey", f.b.planning}});
    site.repo.insert("tProcess", {{"sProcessName", "No status"},
                                  {"iProcessVerKey", f.b.version},
                                  {"iProcessStatusKey", 999},
                                  {"iProcessRoleKey", 0},
                                  {"iProcessStartStateKey", 0},
                                  {"iProcessDependencyKey", 0},
                                  {"iProcessOwnerKey", 0},
                                  {"iProcessRequirementKey", 0}});
    for (const char* t : {"tCycle", "tSchedule"}) {
        const bool cycle = QString(t) == "tCycle";
        Columns cols{{cycle ? "sCycleName" : "sScheduleName", "No status"},
                     {cycle ? "iCycleStatusKey" : "iScheduleStatus", 999}};
        if (cycle)
            cols << std::pair<QString, QVariant>{"iCycleVerKey", f.b.version}
                 << std::pair<QString, QVariant>{"iCycleDependencyKey", 0};
        else
            cols << std::pair<QString, QVariant>{"iScheduleEnvironKey", 1};
        site.repo.insert(t, cols);
    }
    const QString version = QString::number(f.b.version);
    args.replaceInStrings("VERSION2", QString::number(f.b.version2));
    args.replaceInStrings("VERSION", version);
    message.replace("VERSION", version);
    const QStringList before = copyTables(site.repo);
    const AdminRun r = site.run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith("tarsel-admin: " + message + "\n"), qPrintable(r.err));
    QCOMPARE(r.err.contains("Usage: tarsel-admin copy"), status == 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(copyTables(site.repo), before);
}

void tst_tools_automation::parallelCopiesMakeOne_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::newRow("process") << "process"
                             << "Enter Order";
    QTest::newRow("cycle") << "cycle"
                           << "Nightly";
    QTest::newRow("schedule") << "schedule"
                              << "Weekend";
}

namespace {

// Makes the source large enough that each copy takes a while: thousands of positions, or of
// step windows, written by the database itself.
void enlarge(TestRepo& repo, const QString& kind, int sourceKey, int versionKey)
{
    const QString numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 5000) ";
    Db& db = repo.db();
    if (kind == "cycle") {
        const int process = db.scalar("SELECT MIN(iProcessKey) FROM tProcess").toInt();
        db.exec("INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, "
                "iCycleProcessRecordKey, sCycleProcessData) " +
                    numbers + "SELECT ?, ?, 100 + i, 0, '' FROM n",
                {sourceKey, process});
    } else if (kind == "schedule") {
        const int cycle = db.scalar("SELECT MIN(iCycleKey) FROM tCycle").toInt();
        db.exec("INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, iCycleVerKey, "
                "iCycleSequenceNum) " +
                    numbers + "SELECT ?, ?, ?, 100 + i FROM n",
                {sourceKey, cycle, versionKey});
    } else {
        db.exec("INSERT INTO tStepWindow (iStepWindowProcessKey, iStepWindowSequenceNum, "
                "iStepWindowWindowKey, iStepWindowEnvironmentKey, iStepWindowVerKey, "
                "iStepWindowUpdateStatusKey) " +
                    numbers + "SELECT ?, 100 + i, 1, 1, ?, 0 FROM n",
                {sourceKey, versionKey});
    }
}

} // namespace

// Ten pipelines copying under one name at the same moment: the check of the name and the
// copy are one step, so one run makes the copy and every other one is refused. Another user's
// write holds the name's scope while they start, so they all reach their check together.
void tst_tools_automation::parallelCopiesMakeOne()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    Site site;
    const ReportFixture f(site.repo);
    completeSteps(site.repo, f.b.version);
    enlarge(site.repo, kind, keyByName(site.repo.db(), kind, f.b.version, source), f.b.version);
    QStringList args{"copy", kind, source, "--as", "Tonight"};
    if (kind != "schedule")
        args << "--version" << QString::number(f.b.version);
    args << site.target() << "--user"
         << "jdoe"
         << "--environment"
         << "1";
    constexpr int kRuns = 10;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(adminProgram());
        p->setArguments(args);
        p->setProcessEnvironment(site.env);
        p->setWorkingDirectory(site.repo.folder());
        runs.push_back(std::move(p));
    }
    {
        // SQLite: a write transaction (the file's write lock); PostgreSQL: the scope's rows.
        auto other = site.repo.otherConnection();
        Transaction held(*other);
        if (site.repo.isPostgres())
            other->exec(kind == "schedule" ? "SELECT iEnvironKey FROM tEnvironmentDetail WHERE "
                                             "iEnvironKey = 1 FOR UPDATE"
                                           : "SELECT iVersionKey FROM tVersion FOR UPDATE");
        for (auto& p : runs)
            p->start();
        for (auto& p : runs)
            QVERIFY(p->waitForStarted(10000));
        // Well within SQLite's busy timeout of 5 s.
        QThread::msleep(1500);
    }
    int copied = 0;
    for (auto& p : runs) {
        QVERIFY(p->waitForFinished(120000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        if (p->exitCode() == 0) {
            ++copied;
            QVERIFY2(err.isEmpty(), qPrintable(err));
        } else {
            QCOMPARE(p->exitCode(), 1);
            QVERIFY2(err.endsWith("tarsel-admin: Tonight already exists - please choose another "
                                  "name\n"),
                     qPrintable(err));
        }
    }
    QCOMPARE(copied, 1);
    const QString table = kind == "process" ? "tProcess" : kind == "cycle" ? "tCycle" : "tSchedule";
    const QString column = kind == "process" ? "sProcessName"
                           : kind == "cycle" ? "sCycleName"
                                             : "sScheduleName";
    QCOMPARE(site.repo.count(table, column + " = ?", {"Tonight"}), 1);
}

void tst_tools_automation::failedCopyStoresNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("process row") << "process"
                                 << "Enter Order"
                                 << "tProcess"
                                 << "Error while saving process As: ";
    QTest::newRow("process steps") << "process"
                                   << "Enter Order"
                                   << "tStep"
                                   << "Error while copying steps: ";
    QTest::newRow("process keywords") << "process"
                                      << "Enter Order"
                                      << "tKeywordRel"
                                      << "Error while copying Keywords: ";
    QTest::newRow("cycle keywords") << "cycle"
                                    << "Nightly"
                                    << "tKeywordRel"
                                    << "Error while saving Cycle As: ";
    QTest::newRow("cycle processes") << "cycle"
                                     << "Nightly"
                                     << "tCycleProcess"
                                     << "Error while copying Cycle Processes: ";
    QTest::newRow("schedule row") << "schedule"
                                  << "Weekend"
                                  << "tSchedule"
                                  << "Error while saving Schedule As: ";
    QTest::newRow("schedule cycles") << "schedule"
                                     << "Weekend"
                                     << "tScheduleCycles"
                                     << "Error while copying Schedule Cycles: ";
}

// The step that failed is named as the window names it, with the database's message, and
// the copy's transaction leaves nothing behind.
void tst_tools_automation::failedCopyStoresNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(QString, table);
    QFETCH(QString, message);
    Site site;
    const ReportFixture f(site.repo);
    completeSteps(site.repo, f.b.version);
    QStringList args{"copy", kind, source, "--as", "Copy"};
    if (kind != "schedule")
        args << "--version" << QString::number(f.b.version);
    const QStringList before = copyTables(site.repo);
    site.repo.failInsertsInto(table);
    const AdminRun r = site.run(args);
    QCOMPARE(r.status, 1);
    // The ODBC driver warns of the failed statement itself before our message.
    const QString ours = r.err.mid(r.err.indexOf("tarsel-admin: "));
    QVERIFY2(ours.startsWith("tarsel-admin: " + message) && ours.contains("Injected failure") &&
                 !r.err.contains("Usage:"),
             qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    site.repo.clearFailures();
    QCOMPARE(copyTables(site.repo), before);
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
        target = QStringList{"--dsn", site.admin.dsn->downName()};
    const AdminRun r = runAdmin(QStringList{"list", "schedules", "--user", "jdoe"} + target,
                                site.repo.folder(), site.env);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("tarsel-admin: Could not open database: "), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(site.repo.folder() + "/missing.mdb"));
}

// A data source's name, from --dsn or from the settings, that is a connection string naming
// a driver library: refused before the driver manager could load it.
void tst_tools_automation::connectionStringIsRefused()
{
    Site site;
    site.repo.seedBasics();
    const QString mark = site.repo.folder() + "/loaded";
    site.env.insert("TARSEL_MARK_FILE", mark);
    const QString string = QStringLiteral("DRIVER=" TARSEL_MARK_DRIVER ";");
    const AdminRun given =
        runAdmin({"list", "schedules", "--user", "jdoe", "--environment", "1", "--dsn", string},
                 site.repo.folder(), site.env);
    QCOMPARE(given.status, 1);
    QCOMPARE(given.err, QString("tarsel-admin: Could not open database: The data source name holds "
                                "\"=\" or \";\": give the name of an ODBC data source that "
                                "odbc.ini defines, not a connection string.\n"));

    QFile settings(site.repo.folder() + "/quillon.reg");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\r\n"
                   "\"ActiveDB\"=\"Shared\"\r\n\"UserID\"=\"jdoe\"\r\n\"ActiveDSN\"=\"" +
                   string.toUtf8() + "\"\r\n");
    settings.close();
    site.env.insert("QUILLON_REGISTRY", settings.fileName());
    const AdminRun set = runAdmin({"list", "schedules"}, site.repo.folder(), site.env);
    QCOMPARE(set.status, 1);
    QCOMPARE(set.err, QString("tarsel-admin: Could not open database: ActiveDSN holds \"=\" or "
                              "\";\": it must be the name of an ODBC data source that odbc.ini "
                              "defines, not a connection string.\n"));
    QVERIFY2(!QFile::exists(mark), "the library was loaded");
}

TARSEL_TEST_MAIN(tst_tools_automation)
#include "tst_tools_automation.moc"
