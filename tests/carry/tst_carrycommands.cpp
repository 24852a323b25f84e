#include "AdminProcess.h"
#include "CarryFixture.h"
#include "Generator.h"
#include "carry/CarryStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The carry and compare commands, run as the real tarsel-admin on the fixture.
class TestCarryCommands : public QObject {
    Q_OBJECT

private slots:
    void dryRunWritesNothing();
    void carryCycle();
    void carryAllStop();
    void carrySchedule();
    void compare();
    void refusals_data();
    void refusals();
    void generatedSecondVersion();
};

namespace {

struct Site {
    CarryFixture f;
    AdminSite admin{f.repo};

    AdminRun run(const QStringList& args) { return admin.run(args); }
    QString v1() const { return QString::number(f.b.version); }
    QString v2() const { return QString::number(f.b.version2); }
};

QJsonObject parsed(const AdminRun& r)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(r.out.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError)
        qWarning().noquote() << "not JSON:" << r.out << r.err;
    return d.object();
}

} // namespace

void TestCarryCommands::dryRunWritesNothing()
{
    Site s;
    const QStringList before = s.f.snapshot();
    const AdminRun r = s.run({"carry", "cycle", "Main", "--from-version", s.v1(), "--version",
                              s.v2(), "--dry-run", "--format", "json"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(s.f.snapshot(), before);
    const QJsonObject doc = parsed(r);
    QCOMPARE(doc["dryRun"].toBool(), true);
    const QJsonArray cycles = doc["cycles"].toArray();
    QCOMPARE(cycles.size(), 1);
    const QJsonObject main = cycles[0].toObject();
    QCOMPARE(main["result"].toString(), QString("would be carried"));
    const QJsonArray positions = main["positions"].toArray();
    QCOMPARE(positions.size(), 8);
    QCOMPARE(positions[2].toObject()["outcome"].toString(), QString("matched ignoring case"));
    QCOMPARE(positions[2].toObject()["target"].toString(), QString("SHIP"));
    QVERIFY(positions[4].toObject()["target"].isNull());
    QVERIFY(positions[4].toObject()["number"].isNull());

    const AdminRun table =
        s.run({"carry", "schedule", "Nope", "--version", s.v2(), "--as", "X", "--dry-run"});
    QCOMPARE(table.status, 1);
    QVERIFY(table.err.contains("No schedule of environment 1 is named \"Nope\"."));
}

void TestCarryCommands::carryCycle()
{
    Site s;
    const AdminRun r =
        s.run({"carry", "cycle", "Main", "--from-version", s.v1(), "--version", s.v2()});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("1 of 1 cycles carried.\nMain: carried, 6 positions, 2 skipped "
                            "(missing), 1 kept from another version."),
             qPrintable(r.out));
    QCOMPARE(s.f.positions(s.f.cycleIn(s.f.b.version2, "Main")).size(), 6);
}

void TestCarryCommands::carryAllStop()
{
    Site s;
    AdminRun r = s.run({"carry", "cycle", "--all", "--from-version", s.v1(), "--version", s.v2(),
                        "--missing", "stop", "--format", "csv"});
    r.out.remove('\r');    // CSV lines end in CRLF
    QCOMPARE(r.status, 1); // not every cycle was carried
    QVERIFY2(r.out.startsWith("owner,position,source,target,outcome,result\n"), qPrintable(r.out));
    QVERIFY(r.out.contains("Main,5,Refund,,missing,not carried: 2 processes missing\n"));
    QVERIFY(r.out.contains("Taken,,,,name taken,not carried: name taken\n"));
    QVERIFY(r.out.contains("Small,1,Login,Login,matched; no longer a state process,carried\n"));
    QCOMPARE(s.f.cycleIn(s.f.b.version2, "Main"), 0);
    QVERIFY(s.f.cycleIn(s.f.b.version2, "Small") != 0);
}

void TestCarryCommands::carrySchedule()
{
    Site s;
    const int nightly = s.f.repo.addCycle(s.f.b.version, s.f.b.planning, "Nightly");
    const int nightly2 = s.f.repo.addCycle(s.f.b.version2, s.f.b.planning, "Nightly");
    const int sched = s.f.repo.addSchedule(1, s.f.b.planning, "Release");
    s.f.repo.addSchedulePosition(sched, nightly, s.f.b.version, 1);
    const AdminRun taken =
        s.run({"carry", "schedule", "Release", "--version", s.v2(), "--as", "Release"});
    QCOMPARE(taken.status, 1);
    QVERIFY2(taken.out.contains("Release: not carried (Release already exists - please choose "
                                "another name)."),
             qPrintable(taken.out));
    const AdminRun r = s.run(
        {"carry", "schedule", "Release", "--version", s.v2(), "--as", "R2", "--format", "json"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QJsonObject doc = parsed(r);
    const int copy = doc["newKey"].toInt();
    QCOMPARE(s.f.repo.value("SELECT iCycleKey FROM tScheduleCycles WHERE iScheduleKey = ?", {copy})
                 .toInt(),
             nightly2);
}

void TestCarryCommands::compare()
{
    Site s;
    AdminRun r =
        s.run({"compare-versions", "--version", s.v1(), "--with", s.v2(), "--format", "csv"});
    r.out.remove('\r');
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith("kind,name,difference,first,second\n"), qPrintable(r.out));
    QVERIFY(r.out.contains("process,Refund,only in the first,yes,\n"));
    QVERIFY(r.out.contains("process,Order,record layout,Customers,Orders\n"));
    QVERIFY(r.out.contains("cycle,Main,only in the first,yes,\n"));
}

void TestCarryCommands::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("name and all") << QStringList{"carry",          "cycle", "Main",      "--all",
                                                 "--from-version", "V1",    "--version", "V2"}
                                  << 2 << "Give either a cycle's NAME or --all.";
    QTest::newRow("same version") << QStringList{"carry", "cycle",     "Main", "--from-version",
                                                 "V2",    "--version", "V2"}
                                  << 1 << "is not another version of the application";
    QTest::newRow("no from") << QStringList{"carry", "cycle", "Main", "--version", "V2"} << 2
                             << "carry cycle needs --from-version KEY.";
    QTest::newRow("bad missing") << QStringList{"carry", "cycle",     "Main", "--from-version",
                                                "V1",    "--version", "V2",   "--missing",
                                                "maybe"}
                                 << 2 << "--missing is skip or stop, not 'maybe'.";
    QTest::newRow("no such cycle")
        << QStringList{"carry", "cycle", "Nope", "--from-version", "V1", "--version", "V2"} << 1
        << "No cycle of version";
    QTest::newRow("schedule without as")
        << QStringList{"carry", "schedule", "Release", "--version", "V2"} << 2
        << "carry schedule needs --as NEW";
    QTest::newRow("compare without with") << QStringList{"compare-versions", "--version", "V1"} << 2
                                          << "needs --version KEY and --with KEY.";
}

void TestCarryCommands::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    Site s;
    args.replaceInStrings("V1", s.v1());
    args.replaceInStrings("V2", s.v2());
    const QStringList before = s.f.snapshot();
    const AdminRun r = s.run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(s.f.snapshot(), before);
}

// The generator's second version shares most names with the first, and carrying the big cycle
// into it meets every kind of name outcome.
void TestCarryCommands::generatedSecondVersion()
{
    TestRepo repo;
    Db& db = repo.db();
    const Generator::Result r = Generator::fill(db, repo.testData(), 0.02, 1);
    const Generator::SecondVersion s = Generator::addSecondVersion(db, r.versionKey);
    QCOMPARE(Generator::secondVersionKey(db), s.versionKey);
    QCOMPARE(s.processes, r.plan.processes - s.missing);
    QVERIFY(s.missing > 0 && s.renamed > 0 && s.otherCase > 0 && s.otherLayout > 0);
    // Every state process is there under its name, and the links point into the new version.
    QCOMPARE(repo.count("tProcess", "iProcessVerKey = ? AND iProcessType = 1", {s.versionKey}),
             r.plan.stateProcesses);
    QCOMPARE(repo.count("tProcess p JOIN tProcess q ON q.iProcessKey = p.iProcessStartStateKey",
                        "p.iProcessVerKey = ? AND q.iProcessVerKey <> ?",
                        {s.versionKey, s.versionKey}),
             0);
    QVERIFY(repo.value("SELECT iVersionLoginProcess FROM tVersion WHERE iVersionKey = ?",
                       {s.versionKey})
                .toInt() != 0);
    QCOMPARE(repo.count("tCycle", "iCycleVerKey = ?", {s.versionKey}), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, Generator::addSecondVersion(db, r.versionKey));

    const CarryStore::CyclePlan plan =
        CarryStore::planCycle(db, r.bigCycleKey, r.versionKey, s.versionKey, CarryStore::Options{});
    QSet<int> matches;
    for (const auto& p : plan.rows)
        matches << int(p.match);
    QVERIFY(matches.contains(int(CarryStore::Match::Exact)));
    QVERIFY(matches.contains(int(CarryStore::Match::IgnoringCase)));
    QVERIFY(matches.contains(int(CarryStore::Match::Missing)));
    QCOMPARE(plan.rows.size(), r.plan.bigCyclePositions);
}

TARSEL_TEST_MAIN(TestCarryCommands)
#include "tst_carrycommands.moc"
