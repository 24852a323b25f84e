#include "AdminProcess.h"
#include "TestRepo.h"
#include "data/Db.h"
#include "data/Schema.h"

#include <QFile>
#include <QSet>

// tarsel-admin add-indexes on repositories made elsewhere: it adds the indexes the program's
// lists need and nothing else. A SQLite file in the SQLite pass, an ODBC data source in the
// PostgreSQL pass.
class tst_tools_addindexes : public QObject {
    Q_OBJECT
private slots:
    void addsWhatIsMissing_data();
    void addsWhatIsMissing();
    void refusesWhatIsNoRepository();

private:
    bool postgres() const { return TestEngine::current() == QLatin1String("postgres"); }
};

namespace {

const QString Covering = QStringLiteral("ix_tProcess_iProcessVerKey_sProcessName_iProcessType");

// A repository to run the command on, and a connection of the test's own to it.
struct Target {
    QTemporaryDir dir;
    std::unique_ptr<PrivateDsn> dsn;
    std::unique_ptr<Db> db;
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    explicit Target(bool postgres)
    {
        if (postgres) {
            dsn = std::make_unique<PrivateDsn>();
            db = Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"),
                                 QStringLiteral("addindexes-pg"));
            db->exec(QStringLiteral("SET search_path TO ") + dsn->schema());
            args = {QStringLiteral("--dsn"), dsn->name()};
            env = dsn->environment();
        } else {
            const QString path = dir.filePath(QStringLiteral("repository.mdb"));
            db = Db::createSqliteFile(path, QStringLiteral("addindexes-sqlite"));
            args = {QStringLiteral("--sqlite"), path};
        }
    }

    QSet<QString> indexes()
    {
        QSqlQuery q =
            db->exec(db->isPostgres() ? QStringLiteral("SELECT indexname FROM pg_indexes "
                                                       "WHERE schemaname = current_schema()")
                                      : QStringLiteral("SELECT name FROM sqlite_master "
                                                       "WHERE type = 'index' AND sql IS NOT NULL"));
        QSet<QString> out;
        while (q.next())
            out << q.value(0).toString().toLower();
        return out;
    }

    AdminRun addIndexes() { return runAdmin(QStringList{"add-indexes"} + args, {}, env); }
};

QSet<QString> lower(const QStringList& names)
{
    QSet<QString> out;
    for (const QString& n : names)
        out << n.toLower();
    return out;
}

} // namespace

void tst_tools_addindexes::addsWhatIsMissing_data()
{
    QTest::addColumn<QStringList>("changes"); // made to a new repository before the run
    QTest::addColumn<QStringList>("added");
    QTest::newRow("a new repository lacks nothing") << QStringList{} << QStringList{};
    QTest::newRow("the older process index")
        << QStringList{"DROP INDEX " + Covering,
                       "CREATE INDEX ix_old ON tProcess (iProcessVerKey, sProcessName)"}
        << QStringList{Covering};
    QTest::newRow("another module's index serves under its own name")
        << QStringList{"DROP INDEX " + Covering,
                       "CREATE INDEX theirs ON tProcess (iProcessVerKey, sProcessName, "
                       "iProcessType, iProcessKey)"}
        << QStringList{};
    QTest::newRow("the primary key does not cover the check's reads")
        << QStringList{"DROP INDEX ix_tProcess_iProcessKey_chain"}
        << QStringList{"ix_tProcess_iProcessKey_chain"};
    QTest::newRow("a partial index serves only some rows")
        << QStringList{"DROP INDEX ix_tRecord_iRecordEnvironmentKey",
                       "CREATE INDEX some_layouts ON tRecord (iRecordEnvironmentKey) "
                       "WHERE iRecordKey > 5"}
        << QStringList{"ix_tRecord_iRecordEnvironmentKey"};
    QTest::newRow("columns in another order do not serve")
        << QStringList{"DROP INDEX ix_tCycle_iCycleVerKey_sCycleName",
                       "DROP INDEX ix_tRequirement_iRequirementAppVerKey_sRequirementName",
                       "CREATE INDEX by_name ON tCycle (sCycleName, iCycleVerKey)"}
        << QStringList{"ix_tCycle_iCycleVerKey_sCycleName",
                       "ix_tRequirement_iRequirementAppVerKey_sRequirementName"};
    if (!postgres())
        return; // SQLite's folded names are a collation, not an expression
    const QString folded = QStringLiteral("ix_tProcess_sProcessName_lower");
    QTest::newRow("the index on the names ignoring case, an expression")
        << QStringList{"DROP INDEX " + folded} << QStringList{folded};
    QTest::newRow("the plain names do not serve the folded ones")
        << QStringList{"DROP INDEX " + folded,
                       "CREATE INDEX plain ON tProcess (sProcessName, iProcessVerKey)"}
        << QStringList{folded};
    QTest::newRow("another module's folded names serve, however written")
        << QStringList{"DROP INDEX " + folded,
                       "CREATE INDEX theirs ON tProcess (lower( sprocessname::text ), "
                       "iprocessverkey, iProcessType)"}
        << QStringList{};
    QTest::newRow("an expression that is not the folded names does not serve")
        << QStringList{"DROP INDEX " + folded,
                       "CREATE INDEX upper_names ON tProcess (UPPER(sProcessName), iProcessVerKey)"}
        << QStringList{folded};
}

// The indexes lacking are added and named; those there, rows included, stay; a second run
// adds nothing.
void tst_tools_addindexes::addsWhatIsMissing()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, added);
    Target t(postgres());
    Schema::createRepository(*t.db);
    const int version = t.db->insertReturningKey(
        "INSERT INTO tVersion (sVersionID) VALUES ('1.0') RETURNING iVersionKey");
    t.db->exec("INSERT INTO tProcess (iProcessVerKey, sProcessName, iProcessType) "
               "VALUES (?, 'Login', 1)",
               {version});
    for (const QString& sql : changes)
        t.db->exec(sql);
    const QSet<QString> before = t.indexes();

    const AdminRun first = t.addIndexes();
    QVERIFY2(first.status == 0, qPrintable(first.err));
    QCOMPARE(t.indexes(), before | lower(added));
    for (const QString& name : added)
        QVERIFY2(first.out.contains(name), qPrintable(first.out));
    if (added.isEmpty())
        QVERIFY2(first.out.contains("nothing was added"), qPrintable(first.out));
    QCOMPARE(t.db->scalar("SELECT sProcessName FROM tProcess").toString(), QString("Login"));

    const AdminRun second = t.addIndexes();
    QVERIFY2(second.status == 0, qPrintable(second.err));
    QVERIFY2(second.out.contains("nothing was added"), qPrintable(second.out));
    QCOMPARE(t.indexes(), before | lower(added));
}

void tst_tools_addindexes::refusesWhatIsNoRepository()
{
    Target t(postgres());
    t.db->exec("CREATE TABLE tFileInstance (iFileInstanceRecordKey INTEGER)");
    const AdminRun r = t.addIndexes();
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("holds no repository (it has no table tProcess); nothing was changed."),
             qPrintable(r.err));
    QVERIFY(t.indexes().isEmpty());

    if (postgres()) {
        const AdminRun down = runAdmin({"add-indexes", "--dsn", t.dsn->downName()}, {}, t.env);
        QCOMPARE(down.status, 1);
        QVERIFY2(down.err.startsWith(QStringLiteral("tarsel-admin: Could not open the ODBC data "
                                                    "source \"%1\": ")
                                         .arg(t.dsn->downName())),
                 qPrintable(down.err));
        return;
    }
    // A missing file is not created.
    const QString missing = t.dir.filePath("missing.mdb");
    const AdminRun none = runAdmin({"add-indexes", "--sqlite", missing});
    QCOMPARE(none.status, 1);
    QVERIFY2(none.err.startsWith("tarsel-admin: Could not open the SQLite file " + missing),
             qPrintable(none.err));
    QVERIFY(!QFile::exists(missing));
}

TARSEL_TEST_MAIN(tst_tools_addindexes)
#include "tst_tools_addindexes.moc"
