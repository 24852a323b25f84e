#include "AdminProcess.h"
#include "TestRepo.h"
#include "data/Db.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "processes/ProcessStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// tarsel-admin add-history, create-repository --with-history and history, run as the real
// program on both engines.
class tst_tools_history : public QObject {
    Q_OBJECT
private slots:
    void addHistoryAddsWhatIsMissing_data();
    void addHistoryAddsWhatIsMissing();
    void addHistoryRefusesWhatIsNoRepository();
    void createRepositoryWithHistory();
    void historyOfARecordAndOfEverything();
};

namespace {

// A repository the commands reach, with the target options and the environment.
struct Site {
    TestRepo repo;
    AdminSite admin{repo};

    AdminRun run(const QStringList& args) { return admin.run(args); }
    AdminRun runBare(const QStringList& args) { return admin.run(args, {}); }
    bool has(const QString& table)
    {
        repo.db().forgetTables();
        return repo.db().hasTable(table);
    }
};

} // namespace

void tst_tools_history::addHistoryAddsWhatIsMissing_data()
{
    QTest::addColumn<QStringList>("before"); // run on the repository first
    QTest::addColumn<QString>("said");
    QTest::newRow("none yet") << QStringList{}
                              << "the tables tChange and tChangeField and their indexes";
    QTest::newRow("one table lost")
        << QStringList{"DROP TABLE tChangeField"} << "the table tChangeField and their indexes";
}

void tst_tools_history::addHistoryAddsWhatIsMissing()
{
    QFETCH(QStringList, before);
    QFETCH(QString, said);
    Site site;
    site.repo.seedBasics();
    const int rows = site.repo.count("tUser");
    if (!before.isEmpty()) {
        Schema::createHistory(site.repo.db());
        for (const QString& sql : before)
            site.repo.db().exec(sql);
    }
    const AdminRun first = site.runBare({"add-history"});
    QCOMPARE(first.status, 0);
    QVERIFY2(first.out.contains(said), qPrintable(first.out));
    QVERIFY(site.has("tChange"));
    QVERIFY(site.has("tChangeField"));
    QCOMPARE(site.repo.count("tUser"), rows);
    // Safe to run again.
    const AdminRun second = site.runBare({"add-history"});
    QCOMPARE(second.status, 0);
    QVERIFY2(second.out.contains("already keeps a change history"), qPrintable(second.out));
    QVERIFY(site.has("tChange"));
}

void tst_tools_history::addHistoryRefusesWhatIsNoRepository()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.mdb");
    Db::createSqliteFile(path, "history-empty").reset();
    const AdminRun r = runAdmin({"add-history", "--sqlite", path});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("holds no repository"), qPrintable(r.err));
    auto db = Db::openSqliteFile(path, "history-empty-check");
    QVERIFY(!db->hasTable("tChange"));
}

void tst_tools_history::createRepositoryWithHistory()
{
    if (TestEngine::current() == "postgres") {
        PrivateDsn dsn;
        const AdminRun r = runAdmin({"create-repository", "--dsn", dsn.name(), "--with-history"},
                                    {}, dsn.environment());
        QCOMPARE(r.status, 0);
        QVERIFY(dsn.hasTable("tChange"));
        QVERIFY(dsn.hasTable("tChangeField"));
        QVERIFY(dsn.hasTable("tProcess"));
        return;
    }
    QTemporaryDir dir;
    const QString with = dir.filePath("with.mdb"), without = dir.filePath("without.mdb");
    QCOMPARE(runAdmin({"create-repository", "--sqlite", with, "--with-history"}).status, 0);
    QCOMPARE(runAdmin({"create-repository", "--sqlite", without}).status, 0);
    auto a = Db::openSqliteFile(with, "with-history");
    auto b = Db::openSqliteFile(without, "without-history");
    QVERIFY(a->hasTable("tChange") && a->hasTable("tChangeField"));
    QVERIFY(!b->hasTable("tChange") && !b->hasTable("tChangeField"));
}

void tst_tools_history::historyOfARecordAndOfEverything()
{
    Site site;
    const TestRepo::Basics b = site.repo.seedBasics();
    Db& db = site.repo.db();
    // Without the tables the command says how to turn the history on.
    const AdminRun none = site.run({"history", "--since", "2020-01-01"});
    QCOMPARE(none.status, 1);
    QVERIFY2(none.err.contains("tarsel-admin add-history"), qPrintable(none.err));

    Schema::createHistory(db);
    ChangeLog::setSignedInUser(db, b.user);
    ProcessStore::Header h;
    h.name = "Login";
    h.statusKey = b.planning;
    const int key = ProcessStore::insert(db, h, b.version, b.user, Values::now());
    h.name = "Sign in";
    {
        Transaction t(db);
        ProcessStore::update(db, key, h, b.version, b.user, Values::now(),
                             ProcessStore::load(db, key).modified);
        t.commit();
    }
    ProcessStore::deleteProcess(db, key);

    // The deleted process, by its last name in its version: newest first.
    const AdminRun r = site.run({"history", "process", "Sign in", "--version",
                                 QString::number(b.version), "--format", "json"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QVERIFY2(rows.size() > 3, qPrintable(r.out));
    QCOMPARE(rows[0]["action"].toString(), QStringLiteral("Deleted"));
    QCOMPARE(rows[0]["who"].toString(), QStringLiteral("Jane Doe"));
    QCOMPARE(rows[1]["action"].toString(), QStringLiteral("Changed"));
    QCOMPARE(rows[1]["field"].toString(), QStringLiteral("Name"));
    QCOMPARE(rows[1]["old"].toString(), QStringLiteral("Login"));
    QCOMPARE(rows[1]["new"].toString(), QStringLiteral("Sign in"));
    QCOMPARE(rows.last()["action"].toString(), QStringLiteral("Created"));
    // By key, as CSV.
    const AdminRun csv = site.run({"history", "process", QString::number(key), "--format", "csv"});
    QCOMPARE(csv.status, 0);
    QCOMPARE(csv.out.split('\n', Qt::SkipEmptyParts).size(), rows.size() + 1);
    // Everything since a date; nothing after tomorrow.
    const AdminRun all =
        site.run({"history", "--since", QDate::currentDate().addDays(-1).toString(Qt::ISODate),
                  "--format", "json"});
    QCOMPARE(QJsonDocument::fromJson(all.out.toUtf8()).array().size(), rows.size());
    const AdminRun later =
        site.run({"history", "--since", QDate::currentDate().addDays(1).toString(Qt::ISODate),
                  "--format", "json"});
    QCOMPARE(QJsonDocument::fromJson(later.out.toUtf8()).array().size(), 0);
    // Names no record had, and bad dates.
    const AdminRun unknown = site.run({"history", "cycle", "Nothing"});
    QCOMPARE(unknown.status, 1);
    QVERIFY2(unknown.err.contains("No cycle is or was named \"Nothing\""), qPrintable(unknown.err));
    const AdminRun bad = site.run({"history", "--since", "yesterday"});
    QCOMPARE(bad.status, 2);
    QVERIFY2(bad.err.contains("--since needs a date"), qPrintable(bad.err));
}

TARSEL_TEST_MAIN(tst_tools_history)
#include "tst_tools_history.moc"
