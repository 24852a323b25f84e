#include "AdminProcess.h"
#include "TestRepo.h"
#include "data/Schema.h"

#include <QProcess>
#include <memory>

// tarsel-admin set, run as the real program on both engines.
class tst_tools_set : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(adminProgram()).isExecutable(), qPrintable(adminProgram()));
    }
    void setsTheFieldsGivenOnTheProcessesNamed();
    void logsOneChangeWhereTheHistoryIsKept();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
};

namespace {

struct Site {
    TestRepo repo;
    TestRepo::Basics b;
    AdminSite admin{repo};
    QMap<QString, int> key;
    int role = 0, req = 0, smoke = 0;

    Site()
        : b(repo.seedBasics())
    {
        role = repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
        req = repo.insert("tRequirement",
                          {{"iRequirementAppVerKey", b.version}, {"sRequirementName", "R-1"}},
                          "iRequirementKey");
        smoke = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "smoke"}},
                            "iKeywordKey");
        for (const char* n : {"Enter order", "Cancel order", "Print invoice", "Ship it"})
            key[n] = repo.addProcess(b.version, b.planning, n,
                                     {{"iProcessRoleKey", role},
                                      {"iProcessRequirementKey", req},
                                      {"mProcessDesc", QString("About ") + n}});
        // The same name in another version is not touched.
        key["other"] = repo.addProcess(b.version2, b.planning, "Enter order");
    }
    // The command with the sign-in and the target, `input` on its standard input.
    AdminRun run(const QStringList& args, const QByteArray& input = {})
    {
        return admin.run(QStringList{"set"} + args, AdminSite::signIn(), input);
    }
    QVariant column(const char* column, const QString& name)
    {
        return repo.value(QString("SELECT %1 FROM tProcess WHERE iProcessKey = ?").arg(column),
                          {key[name]});
    }
};

} // namespace

void tst_tools_set::setsTheFieldsGivenOnTheProcessesNamed()
{
    Site s;
    const QString version = QString::number(s.b.version);
    const AdminRun r = s.run({"process", "Enter order", "-", "--version", version, "--status",
                              "Development", "--owner", "rroe", "--role", "None",
                              "--no-requirement", "--manual", "--add-keyword", "smoke"},
                             "Cancel order\r\n\nEnter order\n");
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, QString("Set the fields on 2 processes.\n"));
    for (const char* n : {"Enter order", "Cancel order"}) {
        QCOMPARE(s.column("iProcessStatusKey", n).toInt(), s.b.development);
        QCOMPARE(s.column("iProcessOwnerKey", n).toInt(), s.b.user2);
        QCOMPARE(s.column("iProcessRoleKey", n).toInt(), 0);
        QCOMPARE(s.column("iProcessRequirementKey", n).toInt(), 0);
        QCOMPARE(s.column("iProcessLastModifierKey", n).toInt(), s.b.user);
        QVERIFY(!s.column("bProcessIsAutomated", n).toBool());
        QCOMPARE(s.column("mProcessDesc", n).toString(), QString("About ") + n);
        QCOMPARE(s.repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {s.key[n]}), 1);
    }
    for (const char* n : {"Print invoice", "other"}) {
        QCOMPARE(s.column("iProcessStatusKey", n).toInt(), s.b.planning);
        QVERIFY(s.column("iProcessLastModifierKey", n).isNull());
    }
    // Run again, the keyword is not added twice; then removed.
    QCOMPARE(
        s.run({"process", "Enter order", "--version", version, "--add-keyword", "smoke"}).status,
        0);
    QCOMPARE(s.repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {s.key["Enter order"]}), 1);
    QCOMPARE(s.run({"process", "Enter order", "Cancel order", "--version", version,
                    "--remove-keyword", "smoke", "--requirement", "R-1", "--automated"})
                 .status,
             0);
    QCOMPARE(s.repo.count("tKeywordRel"), 0);
    QCOMPARE(s.column("iProcessRequirementKey", "Cancel order").toInt(), s.req);
    QVERIFY(s.column("bProcessIsAutomated", "Cancel order").toBool());
}

// The command's write is one change in the history, as the signed-in user, with a field change
// per process whose value it changed.
void tst_tools_set::logsOneChangeWhereTheHistoryIsKept()
{
    Site s;
    Schema::createHistory(s.repo.db());
    s.repo.db().exec("UPDATE tProcess SET iProcessStatusKey = ? WHERE iProcessKey = ?",
                     {s.b.development, s.key["Cancel order"]});
    const AdminRun r = s.run({"process", "Enter order", "Cancel order", "--version",
                              QString::number(s.b.version), "--status", "Development"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(s.repo.count("tChange"), 1);
    QCOMPARE(s.repo.value("SELECT mChangeAction FROM tChange").toString(),
             QString("Set Fields on 2 processes: status"));
    QCOMPARE(s.repo.value("SELECT iChangeUserKey FROM tChange").toInt(), s.b.user);
    QCOMPARE(s.repo.count("tChangeField"), 1);
    QCOMPARE(s.repo.value("SELECT iChangeFieldRecordKey FROM tChangeField").toInt(),
             s.key["Enter order"]);
    QCOMPARE(s.repo.value("SELECT mChangeFieldOldShown FROM tChangeField").toString(),
             QString("Planning"));
}

void tst_tools_set::refusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QStringList two{"process", "Enter order", "Cancel order"};
    QTest::newRow("names not found")
        << QStringList{"process",  "Enter order", "Nope",       "Ship it",
                       "Gone too", "--status",    "Development"}
        << 1 << "No process of version %1 is named:\n  Nope\n  Gone too\nNothing was set.";
    QTest::newRow("unknown status") << two + QStringList{"--status", "Bogus"} << 1
                                    << "No status is named \"Bogus\"; nothing was set.";
    QTest::newRow("unknown user") << two + QStringList{"--owner", "nobody"} << 1
                                  << "No user ID is named \"nobody\"; nothing was set.";
    QTest::newRow("requirement of another version")
        << two + QStringList{"--requirement", "R-9"} << 1
        << "No requirement of the version is named \"R-9\"; nothing was set.";
    QTest::newRow("same keyword both ways")
        << two + QStringList{"--add-keyword", "smoke", "--remove-keyword", "smoke"} << 1
        << "A keyword cannot be added and removed at once";
    QTest::newRow("no field") << two << 2 << "set process needs a field to set.";
    QTest::newRow("manual and automated") << two + QStringList{"--manual", "--automated"} << 2
                                          << "Give either --manual or --automated.";
    QTest::newRow("requirement and none")
        << two + QStringList{"--requirement", "R-1", "--no-requirement"} << 2
        << "Give either --requirement NAME or --no-requirement.";
    QTest::newRow("not processes") << QStringList{"cycle", "Nightly", "--status", "Development"}
                                   << 2 << "set sets fields of processes, not 'cycle'.";
    QTest::newRow("no names") << QStringList{"process", "--status", "Development"} << 2
                              << "Missing NAME....";
}

void tst_tools_set::refusalsWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    Site s;
    const QStringList before =
        s.repo.snapshot({{"tProcess", "iProcessKey"}, {"tKeywordRel", "iKeywordRelKey"}});
    const AdminRun r = s.run(args + QStringList{"--version", QString::number(s.b.version)});
    QCOMPARE(r.status, status);
    const QString expected = "tarsel-admin: " + message.arg(s.b.version);
    QVERIFY2(r.err.startsWith(expected), qPrintable(r.err));
    QCOMPARE(s.repo.snapshot({{"tProcess", "iProcessKey"}, {"tKeywordRel", "iKeywordRelKey"}}),
             before);
}

TARSEL_TEST_MAIN(tst_tools_set)
#include "tst_tools_set.moc"
