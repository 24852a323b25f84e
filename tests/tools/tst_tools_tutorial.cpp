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
    void everyProcessReferenceResolves_data();
    void everyProcessReferenceResolves();
    void versionStateProcessesAreStateProcessesOfTheVersion();
    void positionsNumberedWithoutGaps_data();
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

void tst_tools_tutorial::initTestCase() {
    m_repo = std::make_unique<TestRepo>();
    m_summary = TutorialData::write(m_repo->db(), m_repo->testData());
}

void tst_tools_tutorial::cleanupTestCase() {
    m_repo.reset();
}

void tst_tools_tutorial::statusesAsTheProgramExpects() {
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

void tst_tools_tutorial::everyProcessReferenceResolves_data() {
    QTest::addColumn<QString>("sql");
    // Each query counts the processes whose reference does not resolve.
    QTest::newRow("version") << "SELECT count(*) FROM tProcess p LEFT JOIN tVersion v "
                                "ON v.iVersionKey = p.iProcessVerKey WHERE v.iVersionKey IS NULL";
    QTest::newRow("status") << "SELECT count(*) FROM tProcess p LEFT JOIN tStatus s "
                               "ON s.iStatusKey = p.iProcessStatusKey WHERE s.iStatusKey IS NULL";
    QTest::newRow("owner")
        << "SELECT count(*) FROM tProcess p LEFT JOIN tUser u ON u.iUserKey = "
           "p.iProcessOwnerKey WHERE p.iProcessOwnerKey <> 0 AND u.iUserKey IS NULL";
    QTest::newRow("owner null") << "SELECT count(*) FROM tProcess WHERE iProcessOwnerKey IS NULL";
    QTest::newRow("role")
        << "SELECT count(*) FROM tProcess p LEFT JOIN tRole r ON r.iRoleKey = "
           "p.iProcessRoleKey WHERE p.iProcessRoleKey <> 0 AND r.iRoleKey IS NULL";
    QTest::newRow("creator") << "SELECT count(*) FROM tProcess p LEFT JOIN tUser u "
                                "ON u.iUserKey = p.iProcessCreatorKey WHERE u.iUserKey IS NULL";
    QTest::newRow("modifier")
        << "SELECT count(*) FROM tProcess p LEFT JOIN tUser u "
           "ON u.iUserKey = p.iProcessLastModifierKey WHERE u.iUserKey IS NULL";
    QTest::newRow("dates")
        << "SELECT count(*) FROM tProcess WHERE dProcessCreateDate IS NULL OR "
           "dProcessLastModifyDate IS NULL OR dProcessLastModifyDate < dProcessCreateDate";
    QTest::newRow("requirement of the version")
        << "SELECT count(*) FROM tProcess p LEFT JOIN tRequirement r ON r.iRequirementKey = "
           "p.iProcessRequirementKey AND r.iRequirementAppVerKey = p.iProcessVerKey "
           "WHERE p.iProcessRequirementKey <> 0 AND r.iRequirementKey IS NULL";
    QTest::newRow("start state of the version")
        << "SELECT count(*) FROM tProcess p LEFT JOIN tProcess s ON s.iProcessKey = "
           "p.iProcessStartStateKey AND s.iProcessVerKey = p.iProcessVerKey AND s.iProcessType = 1 "
           "WHERE p.iProcessStartStateKey <> 0 AND s.iProcessKey IS NULL";
    QTest::newRow("dependency is ordinary, same version")
        << "SELECT count(*) FROM tProcess p LEFT JOIN tProcess d ON d.iProcessKey = "
           "p.iProcessDependencyKey AND d.iProcessVerKey = p.iProcessVerKey AND d.iProcessType <> "
           "1 "
           "WHERE p.iProcessDependencyKey <> 0 AND d.iProcessKey IS NULL";
    QTest::newRow("names unique in version")
        << "SELECT count(*) FROM tProcess a JOIN tProcess b ON a.sProcessName = b.sProcessName "
           "AND a.iProcessVerKey = b.iProcessVerKey AND a.iProcessKey < b.iProcessKey";
    QTest::newRow("name length") << "SELECT count(*) FROM tProcess WHERE length(sProcessName) > 32 "
                                    "OR length(mProcessDesc) > 255";
    QTest::newRow("flags") << "SELECT count(*) FROM tProcess WHERE bProcessIsAutomated IS NULL "
                              "OR bProcessCompiled IS NULL OR iProcessType IS NULL";
}

void tst_tools_tutorial::everyProcessReferenceResolves() {
    QFETCH(QString, sql);
    QCOMPARE(orphans(sql), 0);
}

void tst_tools_tutorial::versionStateProcessesAreStateProcessesOfTheVersion() {
    for (const char* column :
         {"iVersionLoadProcess", "iVersionLoginProcess", "iVersionLogoutProcess",
          "iVersionTerminateProcess", "iVersionRecoverProcess"}) {
        const QString sql =
            QStringLiteral(
                "SELECT count(*) FROM tVersion v LEFT JOIN tProcess p ON p.iProcessKey = v.%1 "
                "AND p.iProcessVerKey = v.iVersionKey AND p.iProcessType = 1 "
                "WHERE p.iProcessKey IS NULL")
                .arg(QLatin1String(column));
        QVERIFY2(orphans(sql) == 0, column);
    }
    // The five are five different processes of each version.
    QCOMPARE(
        orphans("SELECT count(*) FROM tVersion WHERE iVersionLoadProcess = iVersionLoginProcess "
                "OR iVersionLoginProcess = iVersionLogoutProcess "
                "OR iVersionLogoutProcess = iVersionTerminateProcess "
                "OR iVersionTerminateProcess = iVersionRecoverProcess"),
        0);
}

void tst_tools_tutorial::positionsNumberedWithoutGaps_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("cycle positions")
        << "SELECT iCycleKey, count(*), min(iProcessSequenceNum), "
           "max(iProcessSequenceNum), count(DISTINCT iProcessSequenceNum) "
           "FROM tCycleProcess GROUP BY iCycleKey";
    QTest::newRow("schedule positions")
        << "SELECT iScheduleKey, count(*), min(iCycleSequenceNum), "
           "max(iCycleSequenceNum), count(DISTINCT iCycleSequenceNum) "
           "FROM tScheduleCycles GROUP BY iScheduleKey";
}

void tst_tools_tutorial::positionsNumberedWithoutGaps() {
    QFETCH(QString, sql);
    QSqlQuery q = m_repo->db().exec(sql);
    int groups = 0;
    while (q.next()) {
        ++groups;
        const int n = q.value(1).toInt();
        QVERIFY2(q.value(2).toInt() == 1 && q.value(3).toInt() == n && q.value(4).toInt() == n,
                 qPrintable(QStringLiteral("parent %1: %2 rows numbered %3..%4")
                                .arg(q.value(0).toInt())
                                .arg(n)
                                .arg(q.value(2).toInt())
                                .arg(q.value(3).toInt())));
    }
    QVERIFY(groups >= 5);
}

void tst_tools_tutorial::cyclesAndSchedulesReferToTheirOwnRows() {
    // Every cycle has positions, every position a process of the cycle's own version.
    QCOMPARE(orphans("SELECT count(*) FROM tCycle c WHERE NOT EXISTS "
                     "(SELECT 1 FROM tCycleProcess cp WHERE cp.iCycleKey = c.iCycleKey)"),
             0);
    QCOMPARE(
        orphans("SELECT count(*) FROM tCycleProcess cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey "
                "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey AND p.iProcessVerKey = "
                "c.iCycleVerKey "
                "WHERE p.iProcessKey IS NULL"),
        0);
    QCOMPARE(orphans("SELECT count(*) FROM tCycleProcess cp LEFT JOIN tCycle c ON c.iCycleKey = "
                     "cp.iCycleKey "
                     "WHERE c.iCycleKey IS NULL"),
             0);
    QCOMPARE(
        orphans(
            "SELECT count(*) FROM tCycle c LEFT JOIN tStatus s ON s.iStatusKey = c.iCycleStatusKey "
            "WHERE s.iStatusKey IS NULL"),
        0);
    QCOMPARE(orphans("SELECT count(*) FROM tCycle c LEFT JOIN tCycle d ON d.iCycleKey = "
                     "c.iCycleDependencyKey "
                     "AND d.iCycleVerKey = c.iCycleVerKey AND d.iCycleKey <> c.iCycleKey "
                     "WHERE c.iCycleDependencyKey <> 0 AND d.iCycleKey IS NULL"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM tCycle c LEFT JOIN tProcess s ON s.iProcessKey = "
                     "c.iCycleStartStateKey "
                     "AND s.iProcessVerKey = c.iCycleVerKey AND s.iProcessType = 1 "
                     "WHERE c.iCycleStartStateKey <> 0 AND s.iProcessKey IS NULL"),
             0);
    // Schedule positions carry the version of their cycle, and that version is offered in the
    // schedule's environment.
    QCOMPARE(orphans("SELECT count(*) FROM tScheduleCycles sc LEFT JOIN tCycle c ON c.iCycleKey = "
                     "sc.iCycleKey "
                     "AND c.iCycleVerKey = sc.iCycleVerKey WHERE c.iCycleKey IS NULL"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM tScheduleCycles sc JOIN tSchedule s ON s.iScheduleKey = "
                     "sc.iScheduleKey "
                     "LEFT JOIN tEnvironmentDetail e ON e.iEnvironKey = s.iScheduleEnvironKey "
                     "AND e.iEnvironVerKey = sc.iCycleVerKey WHERE e.iEnvironKey IS NULL"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM tSchedule s LEFT JOIN tStatus st ON st.iStatusKey = "
                     "s.iScheduleStatus "
                     "WHERE st.iStatusKey IS NULL OR s.iScheduleCreatorKey NOT IN (SELECT iUserKey "
                     "FROM tUser)"),
             0);
    // A schedule that mixes versions, as a real nightly run does.
    QVERIFY(
        orphans("SELECT max(n) FROM (SELECT count(DISTINCT iCycleVerKey) AS n FROM tScheduleCycles "
                "GROUP BY iScheduleKey) t") >= 2);
    // Some positions carry a binding of their own, different from their process's.
    QVERIFY(orphans("SELECT count(*) FROM tCycleProcess cp JOIN tProcess p ON p.iProcessKey = "
                    "cp.iProcessKey "
                    "WHERE cp.iCycleProcessRecordKey <> p.iProcessRecordKey "
                    "OR cp.sCycleProcessData <> p.sProcessData") > 0);
}

void tst_tools_tutorial::bindingsNameExistingRecordSets() {
    QSet<QString> recordSets;
    QSqlQuery td = m_repo->testData().exec(
        "SELECT iFileInstanceRecordKey, sFileInstanceName FROM tFileInstance");
    while (td.next())
        recordSets << td.value(0).toString() + QLatin1Char('|') + td.value(1).toString();
    QVERIFY(!recordSets.isEmpty());
    // Every layout a process, cycle or position is bound to is a layout of an environment that
    // offers the version, and its record set is in the test-data file.
    const QStringList queries{
        "SELECT p.iProcessRecordKey, p.sProcessData, p.iProcessVerKey FROM tProcess p WHERE "
        "p.iProcessRecordKey <> 0",
        "SELECT c.iCycleRecordKey, c.sCycleData, c.iCycleVerKey FROM tCycle c WHERE "
        "c.iCycleRecordKey <> 0",
        "SELECT cp.iCycleProcessRecordKey, cp.sCycleProcessData, c.iCycleVerKey FROM tCycleProcess "
        "cp "
        "JOIN tCycle c ON c.iCycleKey = cp.iCycleKey WHERE cp.iCycleProcessRecordKey <> 0"};
    int bound = 0;
    for (const QString& sql : queries) {
        QSqlQuery q = m_repo->db().exec(sql);
        while (q.next()) {
            ++bound;
            const QString key = q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
            QVERIFY2(recordSets.contains(key), qPrintable(key));
            QCOMPARE(m_repo->count("tRecord r JOIN tEnvironmentDetail e ON e.iEnvironKey = "
                                   "r.iRecordEnvironmentKey",
                                   "r.iRecordKey = ? AND e.iEnvironVerKey = ?",
                                   {q.value(0).toInt(), q.value(2).toInt()}),
                     1);
        }
    }
    QVERIFY(bound > 20);
    // Unbound rows carry 0 and the empty name, never a name without a layout.
    QCOMPARE(m_repo->count("tProcess", "iProcessRecordKey = 0 AND sProcessData <> ''"), 0);
    QCOMPARE(
        m_repo->count("tCycleProcess", "iCycleProcessRecordKey = 0 AND sCycleProcessData <> ''"),
        0);
}

void tst_tools_tutorial::stepWindowsAndStepsInOrder() {
    QCOMPARE(orphans("SELECT count(*) FROM tProcess p WHERE NOT EXISTS "
                     "(SELECT 1 FROM tStepWindow w WHERE w.iStepWindowProcessKey = p.iProcessKey)"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM (SELECT iStepWindowProcessKey FROM tStepWindow GROUP BY "
                     "iStepWindowProcessKey HAVING min(iStepWindowSequenceNum) <> 1 OR "
                     "max(iStepWindowSequenceNum) <> count(*)) t"),
             0);
    QCOMPARE(
        orphans("SELECT count(*) FROM (SELECT iStepWindowKey FROM tStep GROUP BY iStepWindowKey "
                "HAVING min(iStepSequenceNum) <> 1 OR max(iStepSequenceNum) <> count(*)) t"),
        0);
    QCOMPARE(orphans("SELECT count(*) FROM tStep s LEFT JOIN tStepWindow w ON w.iStepWindowKey = "
                     "s.iStepWindowKey "
                     "WHERE w.iStepWindowKey IS NULL"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM tStepWindow w JOIN tProcess p ON p.iProcessKey = "
                     "w.iStepWindowProcessKey "
                     "WHERE w.iStepWindowVerKey <> p.iProcessVerKey"),
             0);
    QCOMPARE(m_repo->count("tStep", "sStepNarrative IS NULL OR sStepNarrative = ''"), 0);
    QCOMPARE(m_repo->count("tStepWindow"), m_summary.stepWindows);
    QCOMPARE(m_repo->count("tStep"), m_summary.steps);
}

void tst_tools_tutorial::keywordsBelongToTheApplication() {
    QCOMPARE(orphans("SELECT count(*) FROM tKeywordRel r JOIN tKeyword k ON k.iKeywordKey = "
                     "r.iKeywordRelKeywordKey "
                     "JOIN tProcess p ON p.iProcessKey = r.iKeywordRelProcessKey "
                     "JOIN tVersion v ON v.iVersionKey = p.iProcessVerKey WHERE k.iKeywordAppKey "
                     "<> v.iVersionAppKey"),
             0);
    QCOMPARE(orphans("SELECT count(*) FROM tKeywordRel r JOIN tKeyword k ON k.iKeywordKey = "
                     "r.iKeywordRelKeywordKey "
                     "JOIN tCycle c ON c.iCycleKey = r.iKeywordRelCycleKey "
                     "JOIN tVersion v ON v.iVersionKey = c.iCycleVerKey WHERE k.iKeywordAppKey <> "
                     "v.iVersionAppKey"),
             0);
    // Each assignment names exactly one process, cycle or schedule that exists.
    QCOMPARE(orphans("SELECT count(*) FROM tKeywordRel r WHERE "
                     "(CASE WHEN r.iKeywordRelProcessKey IN (SELECT iProcessKey FROM tProcess) "
                     "THEN 1 ELSE 0 END) + "
                     "(CASE WHEN r.iKeywordRelCycleKey IN (SELECT iCycleKey FROM tCycle) THEN 1 "
                     "ELSE 0 END) + "
                     "(CASE WHEN r.iKeywordRelScheduleKey IN (SELECT iScheduleKey FROM tSchedule) "
                     "THEN 1 ELSE 0 END) <> 1"),
             0);
    QVERIFY(m_repo->count("tKeywordRel", "iKeywordRelProcessKey <> 0") > 50);
    QVERIFY(m_repo->count("tKeywordRel", "iKeywordRelCycleKey <> 0") > 5);
    QVERIFY(m_repo->count("tKeywordRel", "iKeywordRelScheduleKey <> 0") > 2);
}

void tst_tools_tutorial::realisticSpread() {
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
// Every row of every table, in key order, as text.
QString dump(Db& db, const QStringList& tables) {
    QString out;
    for (const QString& table : tables) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM ") + table);
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}
const QStringList kTables{
    "tApp",     "tVersion",      "tEnvironmentDetail", "tUser",           "tRole",       "tStatus",
    "tKeyword", "tKeywordRel",   "tRequirement",       "tProcess",        "tStepWindow", "tStep",
    "tCycle",   "tCycleProcess", "tSchedule",          "tScheduleCycles", "tRecord"};
} // namespace

void tst_tools_tutorial::sameDataEveryTime() {
    TestRepo other;
    TutorialData::write(other.db(), other.testData());
    QCOMPARE(dump(other.db(), kTables), dump(m_repo->db(), kTables));
    QCOMPARE(dump(other.testData(), {"tFileInstance"}),
             dump(m_repo->testData(), {"tFileInstance"}));
}

void tst_tools_tutorial::refusesRepositoryWithData() {
    TestRepo other;
    other.insert("tApp", {{"sAppName", "Existing"}});
    QVERIFY_THROWS_EXCEPTION(DbError, TutorialData::write(other.db(), other.testData()));
    QCOMPARE(other.count("tApp"), 1);
    QCOMPARE(other.count("tStatus"), 0);
    QCOMPARE(other.testData().scalar("SELECT count(*) FROM tFileInstance").toInt(), 0);
}

TARSEL_TEST_MAIN(tst_tools_tutorial)
#include "tst_tools_tutorial.moc"
