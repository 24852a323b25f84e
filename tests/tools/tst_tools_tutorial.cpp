#include "RepositoryChecks.h"
#include "TestRepo.h"
#include "TutorialCatalog.h"
#include "TutorialData.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

// The tutorial's sample data, written into a fresh repository on each engine: every reference
// resolves, and the rows the program relies on by key or name are there.
class tst_tools_tutorial : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusesAsTheProgramExpects();
    void everyReferenceResolves_data();
    void everyReferenceResolves();
    void versionStateProcessesAreFiveDifferentOnes();
    void positionsNumberedWithoutGaps();
    void cyclesAndSchedulesReferToTheirOwnRows();
    void bindingsNameExistingRecordSets();
    void stepWindowsAndStepsInOrder();
    void keywordsBelongToTheApplication();
    void realisticSpread();
    void sameDataEveryTime();
    void refusesRepositoryWithData();

private:
    std::unique_ptr<TestRepo> m_repo;
    TutorialData::Summary m_summary;
    int orphans(const QString& sql) { return m_repo->value(sql).toInt(); }
};

void tst_tools_tutorial::initTestCase()
{
    m_repo = std::make_unique<TestRepo>();
    m_summary = TutorialData::write(m_repo->db(), m_repo->testData());
}

void tst_tools_tutorial::cleanupTestCase()
{
    m_repo.reset();
}

void tst_tools_tutorial::statusesAsTheProgramExpects()
{
    QCOMPARE(m_repo->value("SELECT sStatusName FROM tStatus WHERE iStatusKey = 6").toString(),
             QString("Development"));
    QCOMPARE(m_repo->count("tStatus", "sStatusName = ?", {"Planning"}), 1);
    // Display order is its own column, not the key order, and has no ties.
    QSqlQuery q = m_repo->db().exec("SELECT iStatusKey FROM tStatus ORDER BY iStatusOrder");
    QList<int> byOrder;
    while (q.next())
        byOrder << q.value(0).toInt();
    QCOMPARE(byOrder.size(), m_repo->count("tStatus"));
    QVERIFY(byOrder.size() >= 5);
    QVERIFY2(byOrder != QList<int>({1, 2, 3, 4, 5, 6, 7}), "display order equals key order");
    QCOMPARE(m_repo->value("SELECT count(DISTINCT iStatusOrder) FROM tStatus").toInt(),
             byOrder.size());
}

void tst_tools_tutorial::everyReferenceResolves_data()
{
    QTest::addColumn<QString>("sql");
    for (const auto& [name, sql] : RepositoryChecks::orphanQueries())
        QTest::newRow(qPrintable(name)) << sql;
}

void tst_tools_tutorial::everyReferenceResolves()
{
    QFETCH(QString, sql);
    QCOMPARE(orphans(sql), 0);
}

void tst_tools_tutorial::versionStateProcessesAreFiveDifferentOnes()
{
    QCOMPARE(
        orphans("SELECT count(*) FROM tVersion WHERE iVersionLoadProcess = iVersionLoginProcess "
                "OR iVersionLoginProcess = iVersionLogoutProcess "
                "OR iVersionLogoutProcess = iVersionTerminateProcess "
                "OR iVersionTerminateProcess = iVersionRecoverProcess"),
        0);
    QCOMPARE(orphans("SELECT count(*) FROM tVersion WHERE iVersionLoadProcess = 0"), 0);
}

void tst_tools_tutorial::positionsNumberedWithoutGaps()
{
    const QStringList gaps = RepositoryChecks::numberingGaps(m_repo->db());
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join("; ")));
    QVERIFY(m_repo->count("tCycleProcess") > 50);
    QVERIFY(m_repo->count("tScheduleCycles") > 10);
}

void tst_tools_tutorial::cyclesAndSchedulesReferToTheirOwnRows()
{
    // Every cycle has positions and every process step windows: nothing in the tutorial is
    // an empty shell.
    QCOMPARE(orphans("SELECT count(*) FROM tCycle c WHERE NOT EXISTS "
                     "(SELECT 1 FROM tCycleProcess cp WHERE cp.iCycleKey = c.iCycleKey)"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM tSchedule s WHERE NOT EXISTS "
                     "(SELECT 1 FROM tScheduleCycles sc WHERE sc.iScheduleKey = s.iScheduleKey)"),
             0);
    // A schedule that mixes versions, as a real nightly run does.
    QVERIFY(orphans("SELECT max(n) FROM (SELECT count(DISTINCT iCycleVerKey) AS n "
                    "FROM tScheduleCycles GROUP BY iScheduleKey) t") >= 2);
    // Some positions carry a binding of their own, different from their process's.
    QVERIFY(orphans("SELECT count(*) FROM tCycleProcess cp JOIN tProcess p "
                    "ON p.iProcessKey = cp.iProcessKey "
                    "WHERE cp.iCycleProcessRecordKey <> p.iProcessRecordKey "
                    "OR cp.sCycleProcessData <> p.sProcessData") > 0);
    QVERIFY(m_repo->count("tCycle", "iCycleDependencyKey <> 0") > 0);
    QVERIFY(m_repo->count("tCycle", "iCycleStartStateKey <> 0") > 0);
}

void tst_tools_tutorial::bindingsNameExistingRecordSets()
{
    const QStringList problems =
        RepositoryChecks::unresolvedBindings(m_repo->db(), m_repo->testData());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    QVERIFY(m_repo->count("tProcess", "iProcessRecordKey <> 0") > 20);
    QVERIFY(m_repo->count("tCycle", "iCycleRecordKey <> 0") > 3);
}

void tst_tools_tutorial::stepWindowsAndStepsInOrder()
{
    QCOMPARE(orphans("SELECT count(*) FROM tProcess p WHERE NOT EXISTS "
                     "(SELECT 1 FROM tStepWindow w WHERE w.iStepWindowProcessKey = p.iProcessKey)"),
             0);
    QCOMPARE(m_repo->count("tStep", "sStepNarrative IS NULL OR sStepNarrative = ''"), 0);
    QCOMPARE(m_repo->count("tStepWindow"), m_summary.stepWindows);
    QCOMPARE(m_repo->count("tStep"), m_summary.steps);
}

void tst_tools_tutorial::keywordsBelongToTheApplication()
{
    QVERIFY(m_repo->count("tKeywordRel", "iKeywordRelProcessKey <> 0") > 50);
    QVERIFY(m_repo->count("tKeywordRel", "iKeywordRelCycleKey <> 0") > 5);
    QVERIFY(m_repo->count("tKeywordRel", "iKeywordRelScheduleKey <> 0") > 2);
    // Every application has keywords of its own; the same word may stand in several.
    QCOMPARE(orphans("SELECT count(*) FROM tApp a WHERE NOT EXISTS "
                     "(SELECT 1 FROM tKeyword k WHERE k.iKeywordAppKey = a.iAppKey)"),
             0);
    QVERIFY(m_repo->count("tKeyword", "sKeywordName = ?", {"Smoke"}) >= 2);
}

void tst_tools_tutorial::realisticSpread()
{
    QVERIFY(m_repo->count("tApp") >= 3);
    QCOMPARE(m_repo->count("tUser", "sUserID = ?", {TutorialCatalog::kTutorialUserId}), 1);
    QCOMPARE(
        m_summary.userKey,
        m_repo->value("SELECT iUserKey FROM tUser WHERE sUserID = ?", {m_summary.userId}).toInt());
    // A name with a quote is stored and found as it is.
    QCOMPARE(m_repo->count("tUser", "sUserLast = ?", {"O'Brien"}), 1);
    // Two environments, the first holding most versions.
    const int env1 = m_repo->count("tEnvironmentDetail", "iEnvironKey = 1");
    const int env2 = m_repo->count("tEnvironmentDetail", "iEnvironKey = 2");
    QVERIFY(env2 >= 1);
    QVERIFY(env1 > env2);
    QCOMPARE(m_repo->count("tEnvironmentDetail", "iEnvironKey NOT IN (1, 2)"), 0);
    // A few dozen processes, a tenth or more of them state processes, in each version of
    // environment 1; several owners, statuses and roles among them.
    QSqlQuery q = m_repo->db().exec(
        "SELECT e.iEnvironVerKey, count(p.iProcessKey), sum(CASE WHEN p.iProcessType = 1 THEN 1 "
        "ELSE 0 END), "
        "count(DISTINCT p.iProcessOwnerKey), count(DISTINCT p.iProcessStatusKey), count(DISTINCT "
        "p.iProcessRoleKey) "
        "FROM tEnvironmentDetail e LEFT JOIN tProcess p ON p.iProcessVerKey = e.iEnvironVerKey "
        "WHERE e.iEnvironKey = 1 GROUP BY e.iEnvironVerKey");
    int versions = 0;
    while (q.next()) {
        ++versions;
        QVERIFY2(q.value(1).toInt() >= 24, qPrintable(q.value(0).toString()));
        QVERIFY(q.value(2).toInt() >= 5);
        QVERIFY(q.value(3).toInt() >= 3);
        QVERIFY(q.value(4).toInt() >= 2);
        QVERIFY(q.value(5).toInt() >= 3);
    }
    QCOMPARE(versions, env1);
    // Two versions of one application may hold processes of the same name.
    QVERIFY(
        orphans(
            "SELECT count(*) FROM tProcess a JOIN tProcess b ON a.sProcessName = b.sProcessName "
            "AND a.iProcessVerKey < b.iProcessVerKey") > 0);
    QVERIFY(m_repo->count("tRequirement") >= 20);
    QVERIFY(m_repo->count("tProcess", "iProcessRequirementKey <> 0") > 20);
    QVERIFY(m_repo->count("tProcess", "bProcessIsAutomated = ?", {false}) > 0);
    QVERIFY(m_repo->count("tSchedule", "iScheduleEnvironKey = 1") >= 3);
    QVERIFY(m_repo->count("tSchedule", "iScheduleEnvironKey = 2") >= 1);
    QVERIFY(m_repo->count("tRecord", "iRecordEnvironmentKey = 1") >
            m_repo->count("tRecord", "iRecordEnvironmentKey = 2"));
    QCOMPARE(m_repo->count("tProcess"), m_summary.processes);
    QCOMPARE(m_repo->count("tCycle"), m_summary.cycles);
}

namespace {
using RepositoryChecks::dump;
const QStringList kTables{
    "tApp",     "tVersion",      "tEnvironmentDetail", "tUser",           "tRole",       "tStatus",
    "tKeyword", "tKeywordRel",   "tRequirement",       "tProcess",        "tStepWindow", "tStep",
    "tCycle",   "tCycleProcess", "tSchedule",          "tScheduleCycles", "tRecord"};
} // namespace

void tst_tools_tutorial::sameDataEveryTime()
{
    TestRepo other;
    TutorialData::write(other.db(), other.testData());
    QCOMPARE(dump(other.db(), kTables), dump(m_repo->db(), kTables));
    QCOMPARE(dump(other.testData(), {"tFileInstance"}),
             dump(m_repo->testData(), {"tFileInstance"}));
}

void tst_tools_tutorial::refusesRepositoryWithData()
{
    TestRepo other;
    other.insert("tApp", {{"sAppName", "Existing"}});
    QVERIFY_THROWS_EXCEPTION(DbError, TutorialData::write(other.db(), other.testData()));
    QCOMPARE(other.count("tApp"), 1);
    QCOMPARE(other.count("tStatus"), 0);
    QCOMPARE(other.testData().scalar("SELECT count(*) FROM tFileInstance").toInt(), 0);
}

TARSEL_TEST_MAIN(tst_tools_tutorial)
#include "tst_tools_tutorial.moc"
