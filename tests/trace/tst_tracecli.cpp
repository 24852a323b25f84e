#include "AdminProcess.h"
#include "TraceFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// tarsel-admin trace: the same trace as the window's, as a table, CSV or JSON, on both engines.
class tst_tracecli : public QObject {
    Q_OBJECT
private slots:
    void json();
    void csvAndFilters();
    void refusals();
};

namespace {

struct Site {
    TestRepo repo;
    AdminSite admin{repo};
    AdminRun run(const QStringList& args) { return admin.run(QStringList{"trace"} + args); }
};

#define RAN_OK(r)                                                                                  \
    QVERIFY2((r).status == 0, qPrintable(QString("status %1: %2").arg((r).status).arg((r).err)))

} // namespace

void tst_tracecli::json()
{
    Site site;
    TraceFixture f(site.repo);
    const AdminRun r = site.run({"--version", QString::number(f.b.version), "--format", "json"});
    RAN_OK(r);
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(doc["summary"]["covered"].toInt(), 4);
    QCOMPARE(doc["summary"]["scheduled"].toInt(), 1);
    const QJsonArray requirements = doc["requirements"].toArray();
    QCOMPARE(requirements.size(), 5);
    const QJsonObject alpha = requirements[0].toObject();
    QCOMPARE(alpha["name"].toString(), QString("Alpha"));
    QVERIFY(alpha["scheduled"].toBool());
    const QJsonObject login = alpha["processes"][0].toObject();
    QCOMPARE(login["name"].toString(), QString("Login"));
    QCOMPARE(login["owner"].toString(), QString("Jane Doe"));
    const QJsonArray cycles = login["cycles"].toArray();
    QCOMPARE(cycles.size(), 2);
    QCOMPARE(cycles[0]["name"].toString(), QString("Nightly"));
    QCOMPARE(cycles[0]["positions"].toArray(), QJsonArray({1, 3}));
    QCOMPARE(cycles[0]["schedules"][0]["name"].toString(), QString("Weekend"));
    QCOMPARE(cycles[0]["schedules"][0]["positions"].toArray(), QJsonArray({2}));
    QCOMPARE(requirements[2]["name"].toString(), QString("Delta"));
    QVERIFY(requirements[2]["processes"].toArray().isEmpty());

    QStringList kinds;
    for (const QJsonValue g : doc["gaps"].toArray())
        kinds << g["kind"].toString() + ":" + g["name"].toString();
    QCOMPARE(kinds, QStringList({"noRequirement:Pay", "requirementGone:Refund",
                                 "noRequirement:Ship", "processInNoCycle:Audit",
                                 "processInNoCycle:Invoice", "processInNoCycle:Pay",
                                 "cycleInNoSchedule:Empty", "cycleInNoSchedule:Smoke",
                                 "scheduleCycleGone:Broken"}));
}

void tst_tracecli::csvAndFilters()
{
    Site site;
    TraceFixture f(site.repo);
    const QString version = QString::number(f.b.version);
    const AdminRun csv = site.run({"--version", version, "--format", "csv", "--unrun"});
    RAN_OK(csv);
    QCOMPARE(csv.out, QString("requirement,process,cycle,position,schedule\r\n"
                              "Eps,Audit,,,\r\n"
                              "Gamma,Invoice,,,\r\n"));
    const AdminRun table = site.run({"--version", version, "--uncovered"});
    RAN_OK(table);
    QVERIFY2(table.out.startsWith("5 requirements: 4 covered (80%), 2 run in a cycle (40%), 1 "
                                  "scheduled (20%)\nOnly the requirements that no process "
                                  "names.\n"),
             qPrintable(table.out));
    QVERIFY(table.out.contains("\nDelta "));
    QVERIFY(!table.out.contains("\nAlpha "));
    QVERIFY(table.out.contains("Schedule Broken holds cycle 7777, which no longer exists"));
}

void tst_tracecli::refusals()
{
    Site site;
    site.repo.seedBasics();
    const AdminRun noVersion = site.run({});
    QCOMPARE(noVersion.status, 2);
    QVERIFY2(noVersion.err.contains("trace needs --version KEY."), qPrintable(noVersion.err));
    const AdminRun badFormat = site.run({"--version", "1", "--format", "xml"});
    QCOMPARE(badFormat.status, 2);
}

TARSEL_TEST_MAIN(tst_tracecli)
#include "tst_tracecli.moc"
