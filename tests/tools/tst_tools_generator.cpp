#include "Generator.h"
#include "RepositoryChecks.h"
#include "TestRepo.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

// The benchmark data generator, at small scales, on each engine.
class tst_tools_generator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void planAtScaleOne();
    void promisedCountsAtSmallScale();
    void bigRowsFoundByName();
    void everyReferenceResolves_data();
    void everyReferenceResolves();
    void numberingAndBindings();
    void realisticSpread();
    void sameSeedSameRows();
    void requirementsFile();
    void requirementsFileNeverOverwrites();
    void refusesRepositoryWithData();

private:
    static constexpr double kScale = 0.01;
    std::unique_ptr<TestRepo> m_repo;
    Generator::Result m_result;
    int value(const QString& sql, const QVariantList& values = {})
    {
        return m_repo->value(sql, values).toInt();
    }
};

void tst_tools_generator::initTestCase()
{
    m_repo = std::make_unique<TestRepo>();
    m_result = Generator::fill(m_repo->db(), m_repo->testData(), kScale, 42);
}

void tst_tools_generator::cleanupTestCase()
{
    m_repo.reset();
}

void tst_tools_generator::planAtScaleOne()
{
    const Generator::Plan p = Generator::plan(1);
    QCOMPARE(p.processes, 100000);
    QCOMPARE(p.stateProcesses, 10000);
    QCOMPARE(p.cycles, 10000);
    QCOMPARE(p.schedules, 2000);
    QCOMPARE(p.requirements, 20000);
    QCOMPARE(p.keywords, 500);
    QCOMPARE(p.users, 200);
    QCOMPARE(p.layouts, 100);
    QCOMPARE(p.bigProcessWindows, 2000);
    QCOMPARE(p.bigCyclePositions, 10000);
    QCOMPARE(p.bigSchedulePositions, 5000);
    QCOMPARE(p.fileRequirements, qint64(1000000));
    // Fractions round, and nothing falls to zero.
    const Generator::Plan tiny = Generator::plan(0.001);
    QCOMPARE(tiny.processes, 100);
    QCOMPARE(tiny.stateProcesses, 10);
    QCOMPARE(tiny.cycles, 10);
    QCOMPARE(tiny.schedules, 2);
    QCOMPARE(tiny.users, 1);
    QCOMPARE(tiny.layouts, 1);
    QCOMPARE(tiny.fileRequirements, qint64(1000));
}

void tst_tools_generator::promisedCountsAtSmallScale()
{
    const int version = m_result.versionKey;
    QCOMPARE(m_repo->count("tProcess", "iProcessVerKey = ?", {version}), 1000);
    QCOMPARE(m_repo->count("tProcess", "iProcessVerKey = ? AND iProcessType = 1", {version}), 100);
    QCOMPARE(m_repo->count("tCycle", "iCycleVerKey = ?", {version}), 100);
    QCOMPARE(m_repo->count("tSchedule", "iScheduleEnvironKey = ?", {Generator::kEnvironment}), 20);
    QCOMPARE(m_repo->count("tRequirement", "iRequirementAppVerKey = ?", {version}), 200);
    QCOMPARE(m_repo->count("tKeyword", "iKeywordAppKey = ?", {m_result.appKey}), 5);
    QCOMPARE(m_repo->count("tUser"), 2);
    QCOMPARE(m_repo->count("tRecord", "iRecordEnvironmentKey = ?", {Generator::kEnvironment}), 1);
    QCOMPARE(m_repo->testData().scalar("SELECT count(*) FROM tFileInstance").toInt(), 20);
    QCOMPARE(m_repo->testData()
                 .scalar("SELECT count(*) FROM tFileInstance WHERE iFileInstanceRecordKey = ?",
                         {value("SELECT iRecordKey FROM tRecord")})
                 .toInt(),
             20);
    // The small version beside the large one.
    QCOMPARE(m_repo->count("tProcess", "iProcessVerKey = ?", {m_result.otherVersionKey}), 20);
    QCOMPARE(m_repo->count("tCycle", "iCycleVerKey = ?", {m_result.otherVersionKey}), 1);
    QCOMPARE(m_repo->count("tEnvironmentDetail", "iEnvironKey = ?", {Generator::kEnvironment}), 2);
    // What it reports is what it wrote.
    QCOMPARE(m_result.processes, qint64(m_repo->count("tProcess")));
    QCOMPARE(m_result.steps, qint64(m_repo->count("tStep")));
    QCOMPARE(m_result.stepWindows, qint64(m_repo->count("tStepWindow")));
    QCOMPARE(m_result.cyclePositions, qint64(m_repo->count("tCycleProcess")));
    QCOMPARE(m_result.schedulePositions, qint64(m_repo->count("tScheduleCycles")));
    QCOMPARE(m_result.keywordRels, qint64(m_repo->count("tKeywordRel")));
    QCOMPARE(m_result.requirements, qint64(m_repo->count("tRequirement")));
}

void tst_tools_generator::bigRowsFoundByName()
{
    const int version = m_result.versionKey;
    QCOMPARE(value("SELECT iVersionKey FROM tVersion v JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
                   "WHERE a.sAppName = ? AND v.sVersionID = ?",
                   {Generator::kAppName, Generator::kVersionId}),
             version);
    QCOMPARE(value("SELECT iUserKey FROM tUser WHERE sUserID = ?", {Generator::kUserId}),
             m_result.userKey);
    const int process = value("SELECT iProcessKey FROM tProcess WHERE sProcessName = ? AND "
                              "iProcessVerKey = ?",
                              {Generator::kBigProcess, version});
    QCOMPARE(process, m_result.bigProcessKey);
    QCOMPARE(m_repo->count("tStepWindow", "iStepWindowProcessKey = ?", {process}), 20);
    QCOMPARE(value("SELECT count(*) FROM tStep s JOIN tStepWindow w ON w.iStepWindowKey = "
                   "s.iStepWindowKey WHERE w.iStepWindowProcessKey = ?",
                   {process}),
             20 * Generator::kStepsPerWindow);
    QCOMPARE(value("SELECT count(*) FROM (SELECT s.iStepWindowKey FROM tStep s JOIN tStepWindow w "
                   "ON w.iStepWindowKey = s.iStepWindowKey WHERE w.iStepWindowProcessKey = ? "
                   "GROUP BY s.iStepWindowKey HAVING count(*) <> 50) t",
                   {process}),
             0);
    const int cycle =
        value("SELECT iCycleKey FROM tCycle WHERE sCycleName = ? AND iCycleVerKey = ?",
              {Generator::kBigCycle, version});
    QCOMPARE(cycle, m_result.bigCycleKey);
    QCOMPARE(m_repo->count("tCycleProcess", "iCycleKey = ?", {cycle}), 100);
    const int schedule = value("SELECT iScheduleKey FROM tSchedule WHERE sScheduleName = ? AND "
                               "iScheduleEnvironKey = ?",
                               {Generator::kBigSchedule, Generator::kEnvironment});
    QCOMPARE(schedule, m_result.bigScheduleKey);
    QCOMPARE(m_repo->count("tScheduleCycles", "iScheduleKey = ?", {schedule}), 50);
    // Each fixed name is there once.
    QCOMPARE(m_repo->count("tProcess", "sProcessName = ?", {Generator::kBigProcess}), 1);
    QCOMPARE(m_repo->count("tCycle", "sCycleName = ?", {Generator::kBigCycle}), 1);
    QCOMPARE(m_repo->count("tSchedule", "sScheduleName = ?", {Generator::kBigSchedule}), 1);
}

void tst_tools_generator::everyReferenceResolves_data()
{
    QTest::addColumn<QString>("sql");
    for (const auto& [name, sql] : RepositoryChecks::orphanQueries())
        QTest::newRow(qPrintable(name)) << sql;
}

void tst_tools_generator::everyReferenceResolves()
{
    QFETCH(QString, sql);
    QCOMPARE(value(sql), 0);
}

void tst_tools_generator::numberingAndBindings()
{
    const QStringList gaps = RepositoryChecks::numberingGaps(m_repo->db());
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join("; ")));
    const QStringList bindings =
        RepositoryChecks::unresolvedBindings(m_repo->db(), m_repo->testData());
    QVERIFY2(bindings.isEmpty(), qPrintable(bindings.join("; ")));
}

void tst_tools_generator::realisticSpread()
{
    const int version = m_result.versionKey;
    const int processes = 1000;
    // A few keywords carry most assignments: the most used is on many processes.
    const int top = value("SELECT max(n) FROM (SELECT count(*) AS n FROM tKeywordRel WHERE "
                          "iKeywordRelProcessKey <> 0 GROUP BY iKeywordRelKeywordKey) t");
    QVERIFY2(top > processes / 5, qPrintable(QString::number(top)));
    // Owners, statuses and roles spread, none taking everything.
    for (const char* column : {"iProcessOwnerKey", "iProcessStatusKey", "iProcessRoleKey"}) {
        const QString c = QLatin1String(column);
        QVERIFY2(
            value(QStringLiteral("SELECT count(DISTINCT %1) FROM tProcess WHERE iProcessVerKey = ?")
                      .arg(c),
                  {version}) >= 2,
            column);
        QVERIFY2(
            value(QStringLiteral("SELECT max(n) FROM (SELECT count(*) AS n FROM tProcess WHERE "
                                 "iProcessVerKey = ? GROUP BY %1) t")
                      .arg(c),
                  {version}) < processes * 0.8,
            column);
    }
    QVERIFY(value("SELECT count(DISTINCT iProcessStatusKey) FROM tProcess") >= 6);
    // Some processes with a few step windows, most with none.
    const int recorded = value("SELECT count(DISTINCT iStepWindowProcessKey) FROM tStepWindow");
    QVERIFY(recorded > 20 && recorded < processes / 2);
    QVERIFY(m_repo->count("tProcess", "iProcessDependencyKey <> 0") > 0);
    QVERIFY(m_repo->count("tProcess", "iProcessRequirementKey <> 0") > processes / 10);
    QVERIFY(m_repo->count("tProcess", "iProcessRecordKey <> 0") > processes / 10);
    QVERIFY(m_repo->count("tProcess", "bProcessIsAutomated = ?", {false}) > 0);
    QVERIFY(m_repo->count("tCycleProcess", "iCycleProcessRecordKey <> 0") > 0);
    // A schedule may hold cycles of another version.
    QVERIFY(m_repo->count("tScheduleCycles", "iCycleVerKey = ?", {m_result.otherVersionKey}) > 0);
}

namespace {
using RepositoryChecks::dump;
const QStringList kTables{
    "tUser",  "tKeyword",      "tKeywordRel", "tRequirement",    "tProcess", "tStepWindow", "tStep",
    "tCycle", "tCycleProcess", "tSchedule",   "tScheduleCycles", "tRecord",  "tVersion"};
} // namespace

void tst_tools_generator::sameSeedSameRows()
{
    TestRepo first, second, other;
    Generator::fill(first.db(), first.testData(), 0.002, 7);
    Generator::fill(second.db(), second.testData(), 0.002, 7);
    Generator::fill(other.db(), other.testData(), 0.002, 8);
    const QString a = dump(first.db(), kTables);
    QCOMPARE(dump(second.db(), kTables), a);
    QCOMPARE(dump(second.testData(), {"tFileInstance"}), dump(first.testData(), {"tFileInstance"}));
    QVERIFY(dump(other.db(), kTables) != a);
}

void tst_tools_generator::requirementsFile()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt"), c = dir.filePath("c.txt");
    const qint64 bytes = Generator::writeRequirementsFile(a, 2000, 5);
    Generator::writeRequirementsFile(b, 2000, 5);
    Generator::writeRequirementsFile(c, 2000, 6);
    QFile fa(a), fb(b), fc(c);
    QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) &&
            fc.open(QIODevice::ReadOnly));
    const QByteArray content = fa.readAll();
    QCOMPARE(content.size(), bytes);
    QCOMPARE(fb.readAll(), content);
    QVERIFY(fc.readAll() != content);

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(content);
    QVERIFY(!utf8.hasError());
    QVERIFY2(text.contains(QChar(0x00fc)), "no text beyond ASCII"); // the import reads UTF-8
    QVERIFY(text.endsWith("\r\n"));
    const QStringList lines = text.split("\r\n");
    QCOMPARE(lines.size(), 2001); // the last CR LF ends the last line
    const QRegularExpression shape("^([^\t\r\n]{1,32})\t([^\t\r\n]{1,64})$");
    QSet<QString> names;
    for (int i = 0; i < 2000; ++i) {
        const auto m = shape.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        names << m.captured(1);
    }
    QCOMPARE(names.size(), 2000);
    QVERIFY(!content.contains("\n\n") && content.count('\n') == content.count("\r\n"));
}

void tst_tools_generator::requirementsFileNeverOverwrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("existing.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep\r\n");
    f.close();
    QVERIFY_THROWS_EXCEPTION(DbError, Generator::writeRequirementsFile(path, 10, 1));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep\r\n"));
}

void tst_tools_generator::refusesRepositoryWithData()
{
    TestRepo other;
    other.insert("tUser", {{"sUserID", "someone"}});
    QVERIFY_THROWS_EXCEPTION(DbError, Generator::fill(other.db(), other.testData(), 0.001, 1));
    QCOMPARE(other.count("tUser"), 1);
    QCOMPARE(other.count("tProcess"), 0);
    QCOMPARE(other.testData().scalar("SELECT count(*) FROM tFileInstance").toInt(), 0);
}

TARSEL_TEST_MAIN(tst_tools_generator)
#include "tst_tools_generator.moc"
