#include "TestRepo.h"
#include "cycles/CycleStore.h"
#include "data/Values.h"
#include "keywords/KeywordStore.h"
#include "processes/ProcessStore.h"
#include "schedules/ScheduleStore.h"

#include <functional>
#include <optional>

// The editors' operations called as a script would call them, with the connection and values
// only: Save As names the step that failed and stores nothing, a command leaves no transaction
// open behind it, and the status change after a sequence edit can fail without losing the edit.
namespace {

const QVector<std::pair<QString, QString>> kTables{
    {"tProcess", "iProcessKey"},   {"tStepWindow", "iStepWindowKey"},
    {"tStep", "iStepKey"},         {"tKeywordRel", "iKeywordRelKey"},
    {"tCycle", "iCycleKey"},       {"tCycleProcess", "iCycleProcessKey"},
    {"tSchedule", "iScheduleKey"}, {"tScheduleCycles", "iScheduleCycleKey"}};

// One record of each kind, each holding one keyword and one entry of its contents.
struct Sources {
    TestRepo::Basics b;
    int keyword = 0;
    int process = 0, cycle = 0, schedule = 0;
};

Sources seed(TestRepo& repo)
{
    Sources s;
    s.b = repo.seedBasics();
    Db& db = repo.db();
    const QDateTime now = Values::now();
    s.keyword = repo.insert("tKeyword", {{"iKeywordAppKey", s.b.app}, {"sKeywordName", "Smoke"}},
                            "iKeywordKey");

    ProcessStore::Header p;
    p.name = "Login";
    p.statusKey = s.b.planning;
    s.process = ProcessStore::insert(db, p, s.b.version, s.b.user, now);
    const int window = repo.insert("tStepWindow",
                                   {{"iStepWindowProcessKey", s.process},
                                    {"iStepWindowSequenceNum", 1},
                                    {"iStepWindowWindowKey", 10},
                                    {"iStepWindowEnvironmentKey", 1},
                                    {"iStepWindowVerKey", s.b.version},
                                    {"iStepWindowUpdateStatusKey", 4}},
                                   "iStepWindowKey");
    repo.insert("tStep", {{"iStepWindowKey", window},
                          {"iStepSequenceNum", 1},
                          {"iStepObjectKey", 100},
                          {"iStepActionKey", 200},
                          {"iStepRecoveryKey", 7},
                          {"iStepUpdateStatusKey", 8},
                          {"sStepNarrative", "Type the name"},
                          {"sStepArguments", "args"}});
    KeywordStore::addProcessKeywords(db, {s.keyword}, s.process);

    CycleStore::Cycle c;
    c.name = "Nightly";
    c.statusKey = s.b.planning;
    s.cycle = CycleStore::insert(db, c, s.b.version, s.b.user, now);
    KeywordStore::synchronise(db, KeywordStore::Owner::Cycle, s.cycle, {s.keyword});
    CycleStore::insertPosition(db, s.cycle, s.process, 0);

    s.schedule = ScheduleStore::insert(db, {"Weekend", QString("runs"), s.b.planning},
                                       s.b.environment, s.b.user, now);
    KeywordStore::synchronise(db, KeywordStore::Owner::Schedule, s.schedule, {s.keyword});
    ScheduleStore::insertPosition(db, s.schedule, s.cycle, s.b.version, 0);
    return s;
}

// Save As of the seeded record of `kind`; returns the copy's key.
int saveAs(TestRepo& repo, const Sources& s, const QString& kind)
{
    Db& db = repo.db();
    const QDateTime now = Values::now();
    if (kind == "process") {
        ProcessStore::Header h;
        h.name = "Login copy";
        h.statusKey = s.b.planning;
        return ProcessStore::saveAs(db, s.process, h, s.b.version, s.b.user, now);
    }
    if (kind == "cycle") {
        CycleStore::Cycle c;
        c.name = "Nightly copy";
        c.statusKey = s.b.planning;
        return CycleStore::saveAs(db, s.cycle, c, {s.keyword}, s.b.version, s.b.user, now);
    }
    return ScheduleStore::saveAs(db, s.schedule, {"Weekend copy", QString("runs"), s.b.planning},
                                 {s.keyword}, s.b.environment, s.b.user, now);
}

// What the copy holds: its keyword rows and its contents (steps, positions).
std::pair<int, int> copied(TestRepo& repo, const QString& kind, int key)
{
    if (kind == "process")
        return {repo.count("tKeywordRel", "iKeywordRelProcessKey = ?", {key}),
                repo.count("tStep",
                           "iStepWindowKey IN (SELECT iStepWindowKey FROM tStepWindow "
                           "WHERE iStepWindowProcessKey = ?)",
                           {key})};
    if (kind == "cycle")
        return {repo.count("tKeywordRel", "iKeywordRelCycleKey = ?", {key}),
                repo.count("tCycleProcess", "iCycleKey = ?", {key})};
    return {repo.count("tKeywordRel", "iKeywordRelScheduleKey = ?", {key}),
            repo.count("tScheduleCycles", "iScheduleKey = ?", {key})};
}

} // namespace

Q_DECLARE_METATYPE(std::optional<SaveAsStep>)

class tst_storeoperations : public QObject {
    Q_OBJECT
private slots:
    void saveAsNamesTheFailingStep_data();
    void saveAsNamesTheFailingStep();
    void deleteRollsBackWhenAStatementFails_data();
    void deleteRollsBackWhenAStatementFails();
    void deleteOnlyWhileUnchanged_data();
    void deleteOnlyWhileUnchanged();
    void markInDevelopmentFailingKeepsTheEdit_data();
    void markInDevelopmentFailingKeepsTheEdit();
};

void tst_storeoperations::saveAsNamesTheFailingStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failingTable"); // empty: nothing fails
    QTest::addColumn<std::optional<SaveAsStep>>("step");
    const auto none = std::optional<SaveAsStep>();
    QTest::newRow("process copied") << "process"
                                    << "" << none;
    QTest::newRow("process row") << "process"
                                 << "tProcess" << std::optional(SaveAsStep::Header);
    QTest::newRow("process steps") << "process"
                                   << "tStep" << std::optional(SaveAsStep::Contents);
    QTest::newRow("process keywords") << "process"
                                      << "tKeywordRel" << std::optional(SaveAsStep::Keywords);
    QTest::newRow("cycle copied") << "cycle"
                                  << "" << none;
    QTest::newRow("cycle row") << "cycle"
                               << "tCycle" << std::optional(SaveAsStep::Header);
    QTest::newRow("cycle keywords") << "cycle"
                                    << "tKeywordRel" << std::optional(SaveAsStep::Keywords);
    QTest::newRow("cycle processes") << "cycle"
                                     << "tCycleProcess" << std::optional(SaveAsStep::Contents);
    QTest::newRow("schedule copied") << "schedule"
                                     << "" << none;
    QTest::newRow("schedule row") << "schedule"
                                  << "tSchedule" << std::optional(SaveAsStep::Header);
    QTest::newRow("schedule keywords") << "schedule"
                                       << "tKeywordRel" << std::optional(SaveAsStep::Keywords);
    QTest::newRow("schedule cycles") << "schedule"
                                     << "tScheduleCycles" << std::optional(SaveAsStep::Contents);
}

void tst_storeoperations::saveAsNamesTheFailingStep()
{
    QFETCH(QString, kind);
    QFETCH(QString, failingTable);
    QFETCH(std::optional<SaveAsStep>, step);
    TestRepo repo;
    const Sources s = seed(repo);
    if (!failingTable.isEmpty())
        repo.failInsertsInto(failingTable);
    const QStringList before = repo.snapshot(kTables);

    std::optional<SaveAsStep> failedAt;
    int copy = 0;
    try {
        copy = saveAs(repo, s, kind);
    } catch (const SaveAsError& e) {
        failedAt = e.step();
        QVERIFY2(e.message().contains("Injected failure"), qPrintable(e.message()));
    }
    QCOMPARE(failedAt, step);
    QVERIFY(!repo.db().inTransaction());
    if (step) {
        QCOMPARE(repo.snapshot(kTables), before);
    } else {
        QVERIFY(copy != 0);
        QCOMPARE(copied(repo, kind, copy), std::make_pair(1, 1));
    }
}

void tst_storeoperations::deleteRollsBackWhenAStatementFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failingTable"); // its rows go last, after the record's others
    QTest::newRow("process") << "process"
                             << "tProcess";
    QTest::newRow("cycle") << "cycle"
                           << "tCycle";
    QTest::newRow("schedule") << "schedule"
                              << "tSchedule";
}

void tst_storeoperations::deleteRollsBackWhenAStatementFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, failingTable);
    TestRepo repo;
    const Sources s = seed(repo);
    // The schedule holds the cycle and the cycle the process; remove the holders first so each
    // delete reaches its own row.
    if (kind != "schedule")
        ScheduleStore::deleteSchedule(repo.db(), s.schedule);
    if (kind == "process")
        CycleStore::deleteCycle(repo.db(), s.cycle);
    repo.failDeletesFrom(failingTable);
    const QStringList before = repo.snapshot(kTables);
    const std::function<void()> remove = [&] {
        if (kind == "process")
            ProcessStore::deleteProcess(repo.db(), s.process);
        else if (kind == "cycle")
            CycleStore::deleteCycle(repo.db(), s.cycle);
        else
            ScheduleStore::deleteSchedule(repo.db(), s.schedule);
    };
    QVERIFY_THROWS_EXCEPTION(DbError, remove());
    QVERIFY(!repo.db().inTransaction());
    QCOMPARE(repo.snapshot(kTables), before);

    repo.clearFailures();
    remove();
    QVERIFY(!repo.db().inTransaction());
    // The record and its keyword rows are gone; the other records' stay.
    const QString owner = kind == "process" ? "Process" : kind == "cycle" ? "Cycle" : "Schedule";
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRel" + owner + "Key IS NOT NULL"), 0);
    QCOMPARE(repo.count("tKeywordRel"), kind == "process" ? 0 : kind == "cycle" ? 1 : 2);
    QCOMPARE(repo.count(failingTable), 0);
}

void tst_storeoperations::deleteOnlyWhileUnchanged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("process") << "process";
    QTest::newRow("cycle") << "cycle";
    QTest::newRow("schedule") << "schedule";
}

// A delete told the stamp the user knows deletes nothing once another user changed the record
// (the change may come while the user answers a question), and says what it found.
void tst_storeoperations::deleteOnlyWhileUnchanged()
{
    QFETCH(QString, kind);
    TestRepo repo;
    const Sources s = seed(repo);
    Db& db = repo.db();
    if (kind != "schedule")
        ScheduleStore::deleteSchedule(db, s.schedule);
    if (kind == "process")
        CycleStore::deleteCycle(db, s.cycle);
    const int key = kind == "process" ? s.process : kind == "cycle" ? s.cycle : s.schedule;
    const auto [table, column, modifier, modified] =
        kind == "process" ? std::tuple("tProcess", "iProcessKey", "iProcessLastModifierKey",
                                       "dProcessLastModifyDate")
        : kind == "cycle" ? std::tuple("tCycle", "iCycleKey", "iCycleLastModifierKey",
                                       "dCycleLastModifiedDate")
                          : std::tuple("tSchedule", "iScheduleKey", "iScheduleLastModifierKey",
                                       "dScheduleLastModifiedDate");
    const auto check = [&](const EditStamp& known) {
        return kind == "process" ? ProcessStore::checkUnchanged(db, key, known)
               : kind == "cycle" ? CycleStore::checkUnchanged(db, key, known)
                                 : ScheduleStore::checkUnchanged(db, key, known);
    };
    const auto remove = [&](const EditStamp& known) {
        return kind == "process" ? ProcessStore::deleteProcess(db, key, &known)
               : kind == "cycle" ? CycleStore::deleteCycle(db, key, &known)
                                 : ScheduleStore::deleteSchedule(db, key, &known);
    };
    // What the user saw when opening it: the stamp as stored.
    const EditStamp opened = check(EditStamp()).stamp;
    QCOMPARE(check(opened).outcome, StampedSave::Outcome::Saved);

    std::unique_ptr<Db> other = repo.otherConnection();
    other->exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                    .arg(table, modifier, modified, column),
                {s.b.user2, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), key});
    const QStringList before = repo.snapshot(kTables);
    const StampedSave refused = remove(opened);
    QCOMPARE(refused.outcome, StampedSave::Outcome::Changed);
    QCOMPARE(refused.stamp.userKey, std::optional<int>(s.b.user2));
    QVERIFY(!db.inTransaction());
    QCOMPARE(repo.snapshot(kTables), before);

    // Told of the change, the user deletes it all the same.
    QCOMPARE(remove(refused.stamp).outcome, StampedSave::Outcome::Saved);
    QCOMPARE(repo.count(table, QStringLiteral("%1 = ?").arg(column), {key}), 0);
    const QString owner = kind == "process" ? "Process" : kind == "cycle" ? "Cycle" : "Schedule";
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRel" + owner + "Key = ?", {key}), 0);
    // Gone already: found so, nothing else happens.
    QCOMPARE(remove(refused.stamp).outcome, StampedSave::Outcome::Deleted);
    QVERIFY(!db.inTransaction());
    other.reset();
}

void tst_storeoperations::markInDevelopmentFailingKeepsTheEdit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("cycle") << "cycle";
    QTest::newRow("schedule") << "schedule";
}

void tst_storeoperations::markInDevelopmentFailingKeepsTheEdit()
{
    QFETCH(QString, kind);
    TestRepo repo;
    const Sources s = seed(repo);
    Db& db = repo.db();
    const bool cycle = kind == "cycle";
    const QString statusSql = cycle
                                  ? "SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?"
                                  : "SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?";
    const int key = cycle ? s.cycle : s.schedule;

    // Stored: the status becomes "Development" with the edit.
    {
        Transaction t(db);
        if (cycle)
            CycleStore::insertPosition(db, s.cycle, s.process, 0);
        else
            ScheduleStore::insertPosition(db, s.schedule, s.cycle, s.b.version, 0);
        cycle ? CycleStore::markInDevelopment(db, key) : ScheduleStore::markInDevelopment(db, key);
        t.commit();
    }
    QCOMPARE(repo.value(statusSql, {key}).toInt(), s.b.development);

    // Failing: the edit is still committed, the status stays as it was.
    db.exec(cycle ? "UPDATE tCycle SET iCycleStatusKey = ? WHERE iCycleKey = ?"
                  : "UPDATE tSchedule SET iScheduleStatus = ? WHERE iScheduleKey = ?",
            {s.b.planning, key});
    repo.failUpdatesOf(cycle ? "tCycle" : "tSchedule");
    {
        Transaction t(db);
        if (cycle)
            CycleStore::insertPosition(db, s.cycle, s.process, 0);
        else
            ScheduleStore::insertPosition(db, s.schedule, s.cycle, s.b.version, 0);
        QVERIFY_THROWS_EXCEPTION(DbError, cycle ? CycleStore::markInDevelopment(db, key)
                                                : ScheduleStore::markInDevelopment(db, key));
        t.commit();
    }
    QCOMPARE(repo.value(statusSql, {key}).toInt(), s.b.planning);
    QCOMPARE(cycle ? repo.count("tCycleProcess", "iCycleKey = ?", {key})
                   : repo.count("tScheduleCycles", "iScheduleKey = ?", {key}),
             3);
}

TARSEL_TEST_MAIN(tst_storeoperations)
#include "tst_storeoperations.moc"
