#include "TestRepo.h"
#include "common/ListLookup.h"
#include "data/Schema.h"
#include "data/Values.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QSqlQuery>

class tst_data : public QObject {
    Q_OBJECT
private slots:
    void sqlQuote_data();
    void sqlQuote();
    void lookups();
    void countRecords();
    void flags_data();
    void flags();
    void transactionRollsBack();
    void failedStatementAbortsNothingSilently();
    void savepointKeepsTheRest();
    void commitAfterAnIgnoredFailure_data();
    void commitAfterAnIgnoredFailure();
    void quoteInNameStoredAndFound();
    void vanishedRowIsAnError();
    void returningGivesKey();
    void nullIsAnErrorWhereRequired();
    void sqliteNeverCreated();
    void foreignFileReportedAtOpen();
};

void tst_data::sqlQuote_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("apostrophe") << "it's"
                                << "it''s";
    QTest::newRow("none") << "plain"
                          << "plain";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("two") << "''"
                         << "''''";
}

void tst_data::sqlQuote()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(SqlQuote(in), out);
}

void tst_data::lookups()
{
    QComboBox c;
    c.addItem("None", 0);
    c.addItem("Alpha", 7);
    c.addItem("Beta", 9);
    QCOMPARE(ComboIndexByItemData(&c, 0), 0);
    QCOMPARE(ComboIndexByItemData(&c, 9), 2);
    QCOMPARE(ComboIndexByItemData(&c, 5), -1);
    QCOMPARE(ComboIndexByText(&c, "None"), 0);
    QCOMPARE(ComboIndexByText(&c, "none"), -1);
    QCOMPARE(ComboIndexByText(&c, "Alph"), -1);
    QComboBox empty;
    QCOMPARE(ComboIndexByItemData(&empty, 0), -1);
    QListWidget l;
    l.addItems({"a", "b", "B"});
    QCOMPARE(ListIndexByText(&l, "B"), 2);
    QCOMPARE(ListIndexByText(&l, "c"), -1);
}

void tst_data::countRecords()
{
    TestRepo repo;
    for (const char* n : {"Admin", "Clerk", "Auditor"})
        repo.insert("tRole", {{"sRoleName", n}});
    QSqlQuery q(repo.db().database());
    QVERIFY(q.exec("SELECT * FROM tRole ORDER BY sRoleName"));
    QCOMPARE(CountRecords(q), 3);
    QCOMPARE(q.value(Values::column(q, "sRoleName")).toString(), QString("Admin"));
    QSqlQuery none(repo.db().database());
    QVERIFY(none.exec("SELECT * FROM tRole WHERE 1 = 0"));
    QCOMPARE(CountRecords(none), 0);
    QSqlQuery inactive;
    QCOMPARE(CountRecords(inactive), 0);
}

void tst_data::flags_data()
{
    QTest::addColumn<QVariant>("v");
    QTest::addColumn<bool>("expected");
    QTest::newRow("int1") << QVariant(1) << true;
    QTest::newRow("int0") << QVariant(0) << false;
    QTest::newRow("str1") << QVariant("1") << true;
    QTest::newRow("str0") << QVariant("0") << false;
    QTest::newRow("true") << QVariant("true") << true;
    QTest::newRow("f") << QVariant("f") << false;
    QTest::newRow("bool") << QVariant(true) << true;
    QTest::newRow("null") << QVariant() << false;
}

void tst_data::flags()
{
    QFETCH(QVariant, v);
    QFETCH(bool, expected);
    QCOMPARE(Values::flag(v), expected);
}

void tst_data::transactionRollsBack()
{
    TestRepo repo;
    {
        Transaction t(repo.db());
        repo.insert("tRole", {{"sRoleName", "Temp"}});
        QCOMPARE(repo.count("tRole"), 1);
    }
    QCOMPARE(repo.count("tRole"), 0);
    {
        Transaction t(repo.db());
        repo.insert("tRole", {{"sRoleName", "Kept"}});
        t.commit();
    }
    QCOMPARE(repo.count("tRole"), 1);
}

void tst_data::failedStatementAbortsNothingSilently()
{
    TestRepo repo;
    repo.failInsertsInto("tRole", "sRoleName", "Bad");
    try {
        Transaction t(repo.db());
        repo.insert("tRole", {{"sRoleName", "Good"}});
        repo.insert("tRole", {{"sRoleName", "Bad"}});
        t.commit();
        QFAIL("the failing insert did not throw");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("Injected failure"), qPrintable(e.message()));
    }
    QCOMPARE(repo.count("tRole"), 0);
}

void tst_data::savepointKeepsTheRest()
{
    TestRepo repo;
    repo.failInsertsInto("tRole", "sRoleName", "Bad");
    {
        Transaction t(repo.db());
        repo.insert("tRole", {{"sRoleName", "First"}});
        try {
            Savepoint sp(repo.db(), "step");
            repo.insert("tRole", {{"sRoleName", "Bad"}});
            sp.release();
        } catch (const DbError&) {
        }
        repo.insert("tRole", {{"sRoleName", "Last"}});
        t.commit();
    }
    QCOMPARE(repo.count("tRole"), 2);
}

// A failed statement that the caller catches: the rest commits where the engine undoes just
// that statement, and where the server aborted the whole transaction, commit says so instead
// of reporting a success that stored nothing.
void tst_data::commitAfterAnIgnoredFailure_data()
{
    QTest::addColumn<QString>("connectOptions");
    QTest::newRow("default") << QString();
    if (TestEngine::current() == "postgres")
        QTest::newRow("transaction aborts") << QString(";Protocol=7.4-0");
}

void tst_data::commitAfterAnIgnoredFailure()
{
    QFETCH(QString, connectOptions);
    TestRepo repo;
    repo.failInsertsInto("tRole", "sRoleName", "Bad");
    std::unique_ptr<Db> own;
    Db* db = &repo.db();
    if (!connectOptions.isEmpty()) {
        const QString schema = repo.value("SELECT current_schema()").toString();
        own = Db::openOdbcConnectionString(
            qEnvironmentVariable("TARSEL_TEST_ODBC_DSN") + connectOptions, "abort");
        own->exec("SET search_path TO " + schema);
        db = own.get();
    }
    Transaction t(*db);
    db->exec("INSERT INTO tRole (sRoleName) VALUES (?)", {"First"});
    try {
        db->exec("INSERT INTO tRole (sRoleName) VALUES (?)", {"Bad"});
    } catch (const DbError&) {
    }
    if (connectOptions.isEmpty()) {
        t.commit();
        QCOMPARE(repo.count("tRole"), 1);
    } else {
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        QCOMPARE(repo.count("tRole"), 0);
    }
    QVERIFY(!db->inTransaction());
}

void tst_data::quoteInNameStoredAndFound()
{
    TestRepo repo;
    repo.insert("tRole", {{"sRoleName", "O'Brien's role"}});
    QVERIFY(repo.db().exists("SELECT * FROM tRole WHERE sRoleName = ?", {"O'Brien's role"}));
    QCOMPARE(repo.value("SELECT sRoleName FROM tRole").toString(), QString("O'Brien's role"));
}

void tst_data::vanishedRowIsAnError()
{
    TestRepo repo;
    const int key = repo.insert("tRole", {{"sRoleName", "A"}}, "iRoleKey");
    repo.db().execOneRow("UPDATE tRole SET sRoleName = ? WHERE iRoleKey = ?", {"B", key});
    QVERIFY_THROWS_EXCEPTION(
        DbError, repo.db().execOneRow("UPDATE tRole SET sRoleName = ? WHERE iRoleKey = ?",
                                      {"C", key + 100}));
}

void tst_data::returningGivesKey()
{
    TestRepo repo;
    const int a = repo.insert("tRole", {{"sRoleName", "A"}}, "iRoleKey");
    const int b = repo.insert("tRole", {{"sRoleName", "B"}}, "iRoleKey");
    QVERIFY(a > 0);
    QCOMPARE(b, a + 1);
    QCOMPARE(repo.value("SELECT sRoleName FROM tRole WHERE iRoleKey = ?", {b}).toString(),
             QString("B"));
}

void tst_data::nullIsAnErrorWhereRequired()
{
    TestRepo repo;
    repo.insert("tRole", {{"sRoleName", QVariant()}});
    QSqlQuery q = repo.db().exec("SELECT * FROM tRole");
    QVERIFY(q.next());
    const QVariant v = q.value(Values::column(q, "sRoleName"));
    QVERIFY_THROWS_EXCEPTION(DbError, Values::requireText(v));
    QCOMPARE(Values::textOr(v), QString());
    QVERIFY_THROWS_EXCEPTION(DbError, Values::column(q, "sNoSuchColumn"));
}

void tst_data::sqliteNeverCreated()
{
    if (TestEngine::current() != "sqlite")
        return; // file handling is the same whatever repository engine runs
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.mdb");
    QVERIFY_THROWS_EXCEPTION(DbError, Db::openSqliteFile(path, "missing"));
    QVERIFY(!QFile::exists(path));
    QVERIFY_THROWS_EXCEPTION(DbError, Db::openSqliteFile(dir.path(), "folder"));
}

void tst_data::foreignFileReportedAtOpen()
{
    if (TestEngine::current() != "sqlite")
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath("jet.mdb");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, 'x'));
    f.close();
    try {
        Db::openSqliteFile(path, "jet");
        QFAIL("a Jet file opened as SQLite");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("not a database"), qPrintable(e.message()));
    }
}

TARSEL_TEST_MAIN(tst_data)
#include "tst_data.moc"
