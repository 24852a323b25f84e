#include "CarryFixture.h"
#include "carry/CarryStore.h"
#include "carry/VersionCompare.h"

#include <QSqlQuery>

using namespace CarryStore;

class TestCarryStore : public QObject {
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
    void nameHeldTwice();
    void withoutFoldedIndex();
    void storedCycle();
    void findingsAtTheNewPositions();
    void bindingsOff();
    void missingStop();
    void nameTaken();
    void failureInTheMiddle();
    void planningWritesNothing();
    void schedule();
    void scheduleNameTaken();
    void compare();
};

void TestCarryStore::mapping_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("no longer a state") << 0 << "Login"
                                       << "Login" << 1 << "matched; no longer a state process";
    QTest::newRow("other layout") << 1 << "Order"
                                  << "Order" << 2 << "matched; binding dropped";
    QTest::newRow("case") << 2 << "Ship"
                          << "SHIP" << 3 << "matched ignoring case";
    QTest::newRow("two ignoring case") << 3 << "Pay"
                                       << "" << 0 << "missing (matches 2 ignoring case: PAY, pay)";
    QTest::newRow("missing") << 4 << "Refund"
                             << "" << 0 << "missing";
    QTest::newRow("now a state") << 5 << "Check"
                                 << "Check" << 4 << "matched; now a state process";
    QTest::newRow("same layout") << 6 << "Invoice"
                                 << "Invoice" << 5 << "matched";
    QTest::newRow("third version") << 7 << "Logon"
                                   << "Logon" << 6 << "kept (another version)";
}

void TestCarryStore::mapping()
{
    QFETCH(int, row);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, number);
    QFETCH(QString, outcome);
    CarryFixture f;
    const CyclePlan plan = planCycle(f.repo.db(), f.main, f.b.version, f.b.version2, Options{});
    QCOMPARE(plan.rows.size(), 8);
    QCOMPARE(plan.missing, 2);
    QCOMPARE(plan.kept, 1);
    QVERIFY(!plan.nameTaken);
    const PositionRow& r = plan.rows[row];
    QCOMPARE(r.sequence, row + 1);
    QCOMPARE(r.sourceName, source);
    QCOMPARE(r.targetName, target);
    QCOMPARE(r.number, number);
    QCOMPARE(outcomeText(r), outcome);
    if (!target.isEmpty()) {
        const int expected = row == 7 ? f.logon : f.v2.value(target);
        QCOMPARE(r.targetKey, expected);
    }
}

// A name the target version holds twice (other modules do not keep names unique): the lower key
// stands, whichever of the two the engine's index gives first (here the state process, ordered
// after the other by its type).
void TestCarryStore::nameHeldTwice()
{
    CarryFixture f;
    const int lower =
        f.repo.addProcess(f.b.version2, f.b.planning, "Refund", {{"iProcessType", 1}});
    f.repo.addProcess(f.b.version2, f.b.planning, "Refund", {{"iProcessType", 0}});
    const CycleResult r = carryCycle(f.repo.db(), f.main, f.b.version, f.b.version2, Options{},
                                     f.b.user, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    QCOMPARE(int(r.status), int(CycleResult::Status::Carried));
    QCOMPARE(r.plan.rows.size(), 8);
    const PositionRow& refund = r.plan.rows[4];
    QCOMPARE(refund.sourceName, QString("Refund"));
    QCOMPARE(refund.targetKey, lower);
    QCOMPARE(outcomeText(refund), QString("matched; now a state process"));
    QCOMPARE(refund.number, 4);
    QCOMPARE(f.positions(r.newKey).value(3).section(' ', 0, 1), QStringLiteral("4 %1").arg(lower));
}

// A repository without the index on the folded names (made before it, or by another module)
// maps the same.
void TestCarryStore::withoutFoldedIndex()
{
    CarryFixture f;
    const auto outcomes = [&] {
        QStringList out;
        for (const PositionRow& r :
             planCycle(f.repo.db(), f.main, f.b.version, f.b.version2, Options{}).rows)
            out << QStringLiteral("%1 %2 %3").arg(r.targetKey).arg(r.number).arg(outcomeText(r));
        return out;
    };
    const QStringList indexed = outcomes();
    QVERIFY(indexed.join('\n').contains("matched ignoring case"));
    if (!f.repo.db().isPostgres())
        f.repo.db().exec("DROP INDEX ix_tProcess_sProcessName_nocase");
    QCOMPARE(outcomes(), indexed);
}

// The carried cycle as stored: header, keywords, positions numbered 1..n, bindings where the
// layout is the same, the dependency carried in the same run and the starting state by name.
void TestCarryStore::storedCycle()
{
    CarryFixture f;
    // In 2.0 Login needs Invoice first, which Small runs after it.
    f.repo.db().exec("UPDATE tProcess SET iProcessDependencyKey = ? WHERE iProcessKey = ?",
                     {f.v2["Invoice"], f.v2["Login"]});
    const QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    const QVector<CycleResult> results = carryCycles(f.repo.db(), {f.main, f.small}, f.b.version,
                                                     f.b.version2, Options{}, f.b.user2, now);
    QCOMPARE(results.size(), 2);
    QCOMPARE(int(results[0].status), int(CycleResult::Status::Carried));
    QCOMPARE(int(results[1].status), int(CycleResult::Status::Carried));
    QCOMPARE(results[0].carried, 6);
    QCOMPARE(results[0].skipped, 2);
    const int main2 = f.cycleIn(f.b.version2, "Main");
    QCOMPARE(results[0].newKey, main2);
    QCOMPARE(
        f.positions(main2),
        (QStringList{QString("1 %1 0 ").arg(f.v2["Login"]), QString("2 %1 0 ").arg(f.v2["Order"]),
                     QString("3 %1 0 ").arg(f.v2["SHIP"]), QString("4 %1 0 ").arg(f.v2["Check"]),
                     QString("5 %1 %2 Invoice \"set\" \\ 1").arg(f.v2["Invoice"]).arg(f.layoutA),
                     QString("6 %1 0 ").arg(f.logon)}));
    QCOMPARE(
        f.repo.value("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?", {main2}).toInt(),
        f.b.planning);
    QCOMPARE(
        f.repo.value("SELECT iCycleCreatorKey FROM tCycle WHERE iCycleKey = ?", {main2}).toInt(),
        f.b.user2);
    QCOMPARE(f.repo.count("tKeywordRel", "iKeywordRelCycleKey = ? AND iKeywordRelKeywordKey = ?",
                          {main2, f.keyword}),
             1);
    const int small2 = f.cycleIn(f.b.version2, "Small");
    QCOMPARE(f.repo.value("SELECT iCycleDependencyKey FROM tCycle WHERE iCycleKey = ?", {small2})
                 .toInt(),
             main2);
    QCOMPARE(f.repo.value("SELECT iCycleStartStateKey FROM tCycle WHERE iCycleKey = ?", {small2})
                 .toInt(),
             f.v2["Login"]);
    // The chain check ran on the new cycle and its findings are in the summary.
    QCOMPARE(results[1].findings.size(), 1);
    QCOMPARE(int(results[1].findings[0].kind), int(ChainCheck::Kind::DependencyLater));
    QVERIFY(summaryText(results).contains("  check: " + results[1].findings[0].text));
    const QString summary = summaryText(results);
    QVERIFY2(
        summary.contains("Main: carried, 6 positions, 2 skipped (missing), 1 kept from another "
                         "version."),
        qPrintable(summary));
    QVERIFY2(summary.contains("position 5 Refund: missing"), qPrintable(summary));
    // The source is untouched.
    QCOMPARE(f.positions(f.main).size(), 8);
}

// The check of the carried cycle, made from what the carry read and wrote, is the check of the
// cycle as stored: the same findings at the new positions' keys.
void TestCarryStore::findingsAtTheNewPositions()
{
    CarryFixture f;
    // In 2.0 Login needs Invoice first, and Invoice starts from Order, no state process.
    f.repo.db().exec("UPDATE tProcess SET iProcessDependencyKey = ? WHERE iProcessKey = ?",
                     {f.v2["Invoice"], f.v2["Login"]});
    f.repo.db().exec("UPDATE tProcess SET iProcessStartStateKey = ? WHERE iProcessKey = ?",
                     {f.v2["Order"], f.v2["Invoice"]});
    const QVector<CycleResult> results =
        carryCycles(f.repo.db(), {f.main, f.small}, f.b.version, f.b.version2, Options{}, f.b.user2,
                    QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    for (const CycleResult& r : results) {
        QCOMPARE(int(r.status), int(CycleResult::Status::Carried));
        const ChainCheck::Findings stored = ChainCheck::checkCycle(f.repo.db(), r.newKey);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(r.findings.size(), stored.size());
        for (qsizetype i = 0; i < stored.size(); ++i) {
            QCOMPARE(r.findings[i].positionKey, stored[i].positionKey);
            QVERIFY(r.findings[i].positionKey != 0);
            QCOMPARE(r.findings[i].row, stored[i].row);
            QCOMPARE(r.findings[i].sequence, stored[i].sequence);
            QCOMPARE(int(r.findings[i].kind), int(stored[i].kind));
            QCOMPARE(r.findings[i].text, stored[i].text);
        }
    }
}

void TestCarryStore::bindingsOff()
{
    CarryFixture f;
    Options o;
    o.bindings = false;
    o.keywords = false;
    const CycleResult r = carryCycle(f.repo.db(), f.main, f.b.version, f.b.version2, o, f.b.user,
                                     QDateTime::currentDateTime());
    QCOMPARE(int(r.status), int(CycleResult::Status::Carried));
    QCOMPARE(
        f.repo.count("tCycleProcess", "iCycleKey = ? AND iCycleProcessRecordKey <> 0", {r.newKey}),
        0);
    QCOMPARE(f.repo.count("tKeywordRel", "iKeywordRelCycleKey = ?", {r.newKey}), 0);
    for (const PositionRow& p : r.plan.rows)
        QVERIFY(!p.bindingDropped);
}

void TestCarryStore::missingStop()
{
    CarryFixture f;
    Options o;
    o.stopOnMissing = true;
    const QVector<CycleResult> results =
        carryCycles(f.repo.db(), {f.main, f.small}, f.b.version, f.b.version2, o, f.b.user,
                    QDateTime::currentDateTime());
    QCOMPARE(int(results[0].status), int(CycleResult::Status::Refused));
    QCOMPARE(results[0].reason, QString("2 processes missing"));
    QCOMPARE(f.cycleIn(f.b.version2, "Main"), 0);
    QCOMPARE(int(results[1].status), int(CycleResult::Status::Carried));
    // Main is not in the target version: Small's dependency is dropped and said so.
    QVERIFY(
        results[1].plan.notes.join("\n").contains("dependency Main is not in the target version"));
    QVERIFY(summaryText(results).contains("Main: not carried (2 processes missing)."));
}

void TestCarryStore::nameTaken()
{
    CarryFixture f;
    const QStringList before = f.snapshot();
    const CycleResult r = carryCycle(f.repo.db(), f.taken, f.b.version, f.b.version2, Options{},
                                     f.b.user, QDateTime::currentDateTime());
    QCOMPARE(int(r.status), int(CycleResult::Status::Refused));
    QCOMPARE(r.reason, QString("name taken"));
    QVERIFY(r.plan.nameTaken);
    QCOMPARE(f.snapshot(), before);
}

// Main fails at its third position, after its header and keywords were written: nothing of it
// stays, and Small, carried after it, is stored.
void TestCarryStore::failureInTheMiddle()
{
    CarryFixture f;
    f.repo.failInsertsInto("tCycleProcess", "iProcessSequenceNum", 3);
    const QVector<CycleResult> results =
        carryCycles(f.repo.db(), {f.main, f.small}, f.b.version, f.b.version2, Options{}, f.b.user,
                    QDateTime::currentDateTime());
    f.repo.clearFailures();
    QCOMPARE(int(results[0].status), int(CycleResult::Status::Failed));
    QVERIFY(results[0].reason.contains("Injected failure"));
    QCOMPARE(f.cycleIn(f.b.version2, "Main"), 0);
    QCOMPARE(f.repo.count("tKeywordRel", "iKeywordRelKeywordKey = ?", {f.keyword}), 1);
    QCOMPARE(int(results[1].status), int(CycleResult::Status::Carried));
    QCOMPARE(f.positions(f.cycleIn(f.b.version2, "Small")).size(), 2);
    QVERIFY(summaryText(results).contains("Main: failed, nothing of it was stored:"));
}

void TestCarryStore::planningWritesNothing()
{
    CarryFixture f;
    const QStringList before = f.snapshot();
    for (int c : {f.main, f.small, f.taken})
        planCycle(f.repo.db(), c, f.b.version, f.b.version2, Options{});
    planSchedule(f.repo.db(), f.repo.addSchedule(1, f.b.planning, "S"), f.b.version2, "T", 1);
    const QStringList after = f.snapshot();
    QCOMPARE(after.size(), before.size() + 1); // the schedule added above, nothing else
}

void TestCarryStore::schedule()
{
    CarryFixture f;
    // Nightly has an exact namesake in 2.0, Weekly one in another case, Solo none; Taken of 2.0
    // is already in the version.
    const int nightly = f.repo.addCycle(f.b.version, f.b.planning, "Nightly");
    const int weekly = f.repo.addCycle(f.b.version, f.b.planning, "Weekly");
    const int solo = f.repo.addCycle(f.b.version, f.b.planning, "Solo");
    const int nightly2 = f.repo.addCycle(f.b.version2, f.b.planning, "Nightly");
    const int weekly2 = f.repo.addCycle(f.b.version2, f.b.planning, "WEEKLY");
    const int s = f.repo.addSchedule(1, f.b.development, "Release");
    f.repo.addSchedulePosition(s, nightly, f.b.version, 1);
    f.repo.addSchedulePosition(s, weekly, f.b.version, 2);
    f.repo.addSchedulePosition(s, solo, f.b.version, 3);
    f.repo.addSchedulePosition(s, f.takenV2, f.b.version2, 4);
    f.repo.insert("tKeywordRel",
                  {{"iKeywordRelKeywordKey", f.keyword}, {"iKeywordRelScheduleKey", s}});

    const ScheduleResult r = carrySchedule(f.repo.db(), s, f.b.version2, "Release 2", 1, f.b.user,
                                           QDateTime::currentDateTime());
    QVERIFY2(r.carried, qPrintable(r.reason));
    QStringList rows;
    QSqlQuery q = f.repo.db().exec("SELECT iCycleSequenceNum, iCycleKey, iCycleVerKey FROM "
                                   "tScheduleCycles WHERE iScheduleKey = ? ORDER BY "
                                   "iCycleSequenceNum",
                                   {r.newKey});
    while (q.next())
        rows << QString("%1 %2 %3")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toInt());
    QCOMPARE(rows, (QStringList{QString("1 %1 %2").arg(nightly2).arg(f.b.version2),
                                QString("2 %1 %2").arg(weekly2).arg(f.b.version2),
                                QString("3 %1 %2").arg(solo).arg(f.b.version),
                                QString("4 %1 %2").arg(f.takenV2).arg(f.b.version2)}));
    QCOMPARE(outcomeText(r.plan.rows[1]), QString("matched ignoring case"));
    QCOMPARE(outcomeText(r.plan.rows[2]), QString("no namesake: cycle kept"));
    QCOMPARE(r.plan.unmapped, 1);
    QCOMPARE(
        f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {r.newKey})
            .toInt(),
        f.b.planning);
    QCOMPARE(f.repo.count("tKeywordRel", "iKeywordRelScheduleKey = ?", {r.newKey}), 1);
    QCOMPARE(f.repo.count("tScheduleCycles", "iScheduleKey = ?", {s}), 4);
    QVERIFY(summaryText(r).contains("position 3 Solo: no namesake: cycle kept"));
}

void TestCarryStore::scheduleNameTaken()
{
    CarryFixture f;
    const int s = f.repo.addSchedule(1, f.b.planning, "Release");
    f.repo.addSchedule(1, f.b.planning, "Release 2");
    const QStringList before = f.snapshot();
    const ScheduleResult r = carrySchedule(f.repo.db(), s, f.b.version2, "Release 2", 1, f.b.user,
                                           QDateTime::currentDateTime());
    QVERIFY(!r.carried);
    QCOMPARE(r.reason, QString("Release 2 already exists - please choose another name"));
    QCOMPARE(f.snapshot(), before);
}

void TestCarryStore::compare()
{
    CarryFixture f;
    Db& db = f.repo.db();
    // Attributes that differ besides the fixture's: role, owner, requirement, manual, steps,
    // dependency.
    const int role = f.repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
    const int req = f.repo.insert(
        "tRequirement", {{"iRequirementAppVerKey", f.b.version2}, {"sRequirementName", "R1"}},
        "iRequirementKey");
    db.exec("UPDATE tProcess SET iProcessRoleKey = ?, iProcessOwnerKey = ?, "
            "iProcessRequirementKey = ?, bProcessIsAutomated = ?, iProcessDependencyKey = ?, "
            "iProcessStatusKey = ? WHERE iProcessKey = ?",
            {role, f.b.user, req, false, f.v2["Login"], f.b.development, f.v2["Invoice"]});
    const int w = f.repo.insert(
        "tStepWindow", {{"iStepWindowProcessKey", f.v1["Invoice"]}, {"iStepWindowSequenceNum", 1}},
        "iStepWindowKey");
    f.repo.insert("tStep", {{"iStepWindowKey", w}, {"iStepSequenceNum", 1}});
    // Order starts from Login in 1.0 and from Check in 2.0.
    db.exec("UPDATE tProcess SET iProcessStartStateKey = ? WHERE iProcessKey = ?",
            {f.v1["Login"], f.v1["Order"]});
    db.exec("UPDATE tProcess SET iProcessStartStateKey = ? WHERE iProcessKey = ?",
            {f.v2["Check"], f.v2["Order"]});
    // Taken differs at its first position only by the process's version: same name, no row.
    const QVector<VersionCompare::Difference> d =
        VersionCompare::compare(db, f.b.version, f.b.version2);
    QStringList lines;
    for (const auto& x : d)
        lines << QStringList{x.kind, x.name, x.what, x.inFirst, x.inSecond}.join('|');
    const QStringList expected{
        "process|Pay|only in the first|yes|",
        "process|Refund|only in the first|yes|",
        "process|Ship|only in the first|yes|",
        "process|Extra|only in the second||yes",
        "process|PAY|only in the second||yes",
        "process|SHIP|only in the second||yes",
        "process|pay|only in the second||yes",
        "process|Check|state process|no|yes",
        "process|Invoice|status|Planning|Development",
        "process|Invoice|role||Clerk",
        "process|Invoice|owner||Jane Doe",
        "process|Invoice|dependency||Login",
        "process|Invoice|requirement||R1",
        "process|Invoice|manual|no|yes",
        "process|Invoice|number of steps|1|0",
        "process|Login|state process|yes|no",
        "process|Order|starting state|Login|Check",
        "process|Order|record layout|Customers|Orders",
        "cycle|Main|only in the first|yes|",
        "cycle|Small|only in the first|yes|",
    };
    QCOMPARE(lines, expected);
    // Carried, Main has the same name in both but a shorter sequence and other names.
    carryCycle(db, f.main, f.b.version, f.b.version2, Options{}, f.b.user,
               QDateTime::currentDateTime());
    const auto after = VersionCompare::compare(db, f.b.version, f.b.version2);
    QString seq;
    for (const auto& x : after)
        if (x.kind == "cycle" && x.name == "Main")
            seq = QStringList{x.what, x.inFirst, x.inSecond}.join('|');
    QCOMPARE(seq, QString("sequence|3: Ship|3: SHIP"));
    QVERIFY(VersionCompare::reportHtml(after, "A &amp; B", "C").contains("A &amp;amp; B"));
}

TARSEL_TEST_MAIN(TestCarryStore)
#include "tst_carrystore.moc"
