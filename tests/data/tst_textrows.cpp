#include "TestRepo.h"
#include "data/TextRows.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsTransfer.h"
#include "requirements/clsNameDescPair.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <clocale>
#include <optional>

namespace {

const QString Insert = QStringLiteral("INSERT INTO tRequirement (iRequirementAppVerKey, "
                                      "sRequirementName, sRequirementDesc) VALUES (?, ?, ?)");
const QString ByVersion =
    QStringLiteral("SELECT sRequirementName, sRequirementDesc, "
                   "iRequirementKey FROM tRequirement "
                   "WHERE iRequirementAppVerKey = ? ORDER BY iRequirementKey");

struct Row {
    QByteArray name, description;
    bool nameNull = false, descriptionNull = false;
    int key = 0;
};

QVector<Row> rowsOf(Db& db, int version)
{
    QVector<Row> out;
    TextRows::select(db, ByVersion, {version}, [&out](const TextRow& r) {
        if (r.size() != 3)
            throw DbError(QStringLiteral("%1 columns").arg(r.size()));
        out.push_back({r.text(0).toByteArray(), r.text(1).toByteArray(), r.isNull(0), r.isNull(1),
                       r.requireInt(2)});
    });
    return out;
}

} // namespace

class tst_textrows : public QObject {
    Q_OBJECT
private slots:
    void textGoesInAndComesOutAsUtf8_data();
    void textGoesInAndComesOutAsUtf8();
    void leadingFeffIsKept();
    void nullColumns();
    void boundValuesChooseTheRows();
    void emptyResult();
    void errorsCarryTheDatabaseMessage_data();
    void errorsCarryTheDatabaseMessage();
    void failedRowInATransaction();
    void statementRunsAgain();
    void longValuesAmongManyRows();
    void longReadGivingBackItsCache();
    void exportAndReloadAreQtsTextByteForByte_data();
    void exportAndReloadAreQtsTextByteForByte();
};

void tst_textrows::textGoesInAndComesOutAsUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << "Plain text";
    QTest::newRow("latin") << QString::fromUtf8("Café über Straße");
    QTest::newRow("euro and dash") << QString::fromUtf8("€ 5 – ok");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001F600 smile");
    QTest::newRow("tab inside") << "a\tb";
    QTest::newRow("empty") << "";
}

// Bytes bound through the statement are the text Qt reads back, and the other way round.
void tst_textrows::textGoesInAndComesOutAsUtf8()
{
    QFETCH(QString, text);
    TestRepo repo;
    const QByteArray utf8 = text.toUtf8();
    TextStatement insert(repo.db(), Insert);
    insert.bindInt(0, 7);
    insert.bindText(1, "bound");
    insert.bindText(2, utf8);
    insert.run();
    repo.insert(
        "tRequirement",
        {{"iRequirementAppVerKey", 7}, {"sRequirementName", "Qt"}, {"sRequirementDesc", text}});

    QCOMPARE(repo.count("tRequirement", "sRequirementDesc = ?", {text}), 2);
    const QVector<Row> rows = rowsOf(repo.db(), 7);
    QCOMPARE(rows.size(), 2);
    for (const Row& r : rows) {
        QCOMPARE(r.description, utf8);
        QVERIFY(!r.descriptionNull); // an empty text is no NULL
    }
    QStringList read;
    TextRows::select(repo.db(), ByVersion, {7},
                     [&read](const TextRow& r) { read << r.string(1) << r.requireString(1); });
    QCOMPARE(read, QStringList({text, text, text, text}));
}

// QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; a stored text keeps it, as
// Qt's SQLite driver reads it.
void tst_textrows::leadingFeffIsKept()
{
    QCOMPARE(TextRow::toString("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + "x");
    QVERIFY(TextRow::toString(QByteArrayView()).isNull());
    QVERIFY(!TextRow::toString("").isNull());
}

void tst_textrows::nullColumns()
{
    TestRepo repo;
    const int key = repo.insert("tRequirement",
                                {{"iRequirementAppVerKey", 3},
                                 {"sRequirementName", "named"},
                                 {"sRequirementDesc", QVariant()}},
                                "iRequirementKey");
    TextStatement insert(repo.db(), Insert);
    insert.bindInt(0, 3);
    insert.bindNull(1);
    insert.bind(2, QVariant()); // an empty QVariant binds NULL, as Db binds it
    insert.run();
    QCOMPARE(repo.count("tRequirement", "sRequirementName IS NULL AND sRequirementDesc IS NULL"),
             1);

    const QVector<Row> rows = rowsOf(repo.db(), 3);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, QByteArray("named"));
    QVERIFY(!rows[0].nameNull);
    QVERIFY(rows[0].descriptionNull);
    QCOMPARE(rows[0].description, QByteArray());
    QCOMPARE(rows[0].key, key);
    QVERIFY(rows[1].nameNull && rows[1].descriptionNull);

    QStringList errors;
    TextRows::select(repo.db(), ByVersion, {3}, [&errors](const TextRow& r) {
        QVERIFY(r.string(1).isEmpty());
        try {
            r.requireText(1);
        } catch (const DbError& e) {
            errors << e.message();
        }
    });
    QCOMPARE(errors, QStringList({"Invalid use of Null", "Invalid use of Null"}));
}

void tst_textrows::boundValuesChooseTheRows()
{
    TestRepo repo;
    for (int version : {1, 2, 2, 3})
        repo.insert("tRequirement", {{"iRequirementAppVerKey", version},
                                     {"sRequirementName", QStringLiteral("R%1").arg(version)},
                                     {"sRequirementDesc", QString::fromUtf8("é")}});
    QByteArrayList seen;
    const qint64 before = repo.db().statementCount();
    TextRows::select(repo.db(),
                     "SELECT sRequirementName || ? || sRequirementDesc FROM tRequirement "
                     "WHERE iRequirementAppVerKey = ? AND sRequirementName <> ? "
                     "ORDER BY iRequirementKey",
                     {QString::fromUtf8("\t€\t"), 2, "R1"},
                     [&seen](const TextRow& r) { seen << r.text(0).toByteArray(); });
    QCOMPARE(repo.db().statementCount() - before, 1);
    const QByteArray line = QString::fromUtf8("R2\t€\té").toUtf8();
    QCOMPARE(seen, QByteArrayList({line, line}));
}

void tst_textrows::emptyResult()
{
    TestRepo repo;
    repo.insert("tRequirement", {{"iRequirementAppVerKey", 1}, {"sRequirementName", "R"}});
    int calls = 0;
    TextRows::select(repo.db(), ByVersion, {2}, [&calls](const TextRow&) { ++calls; });
    TextRows::select(repo.db(), "SELECT sRoleName FROM tRole", {},
                     [&calls](const TextRow&) { ++calls; });
    QCOMPARE(calls, 0);
}

void tst_textrows::errorsCarryTheDatabaseMessage_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("failInsert");
    QTest::newRow("no such table") << "SELECT sName FROM tNoSuchTable WHERE iKey = ?" << false;
    QTest::newRow("no such column")
        << "SELECT sNoSuchColumn FROM tRole WHERE iRoleKey = ?" << false;
    QTest::newRow("refused by the database") << Insert << true;
}

// The message is the database's own, as Db reports it for the same statement.
void tst_textrows::errorsCarryTheDatabaseMessage()
{
    QFETCH(QString, sql);
    QFETCH(bool, failInsert);
    TestRepo repo;
    if (failInsert)
        repo.failInsertsInto("tRequirement");
    const QVariantList values = failInsert ? QVariantList{1, "N", "D"} : QVariantList{1};
    QString dbMessage;
    try {
        repo.db().exec(sql, values);
        QFAIL("Db ran it");
    } catch (const DbError& e) {
        dbMessage = e.message();
    }
    QString message;
    try {
        TextRows::select(repo.db(), sql, values, [](const TextRow&) {});
        QFAIL("no error");
    } catch (const DbError& e) {
        message = e.message();
    }
    QVERIFY2(!message.isEmpty() && dbMessage.contains(message),
             qPrintable(message + " | " + dbMessage));
    if (failInsert)
        QVERIFY2(message.contains("Injected failure"), qPrintable(message));
    QCOMPARE(repo.count("tRequirement"), 0);
}

// A failed run marks the transaction as Db's statements do; the rows before it commit.
void tst_textrows::failedRowInATransaction()
{
    TestRepo repo;
    repo.failInsertsInto("tRequirement", "sRequirementName", "bad");
    TextStatement insert(repo.db(), Insert);
    insert.bindInt(0, 1);
    insert.bindText(2, "D");
    {
        Transaction t(repo.db());
        insert.bindText(1, "good");
        insert.run();
        {
            // PostgreSQL would abort the whole transaction at the failed statement.
            std::optional<Savepoint> savepoint;
            if (repo.isPostgres())
                savepoint.emplace(repo.db(), "row");
            insert.bindText(1, "bad");
            QVERIFY_THROWS_EXCEPTION(DbError, insert.run());
            QVERIFY(repo.db().transactionFailed());
        }
        t.commit();
    }
    QCOMPARE(repo.count("tRequirement"), 1);
    QCOMPARE(repo.value("SELECT sRequirementName FROM tRequirement").toString(), QString("good"));
}

// Prepared once: each run takes the values bound since, and an error from the row handler
// leaves the statement ready to run again and the transaction free to commit.
void tst_textrows::statementRunsAgain()
{
    TestRepo repo;
    for (const auto& [version, name] :
         {std::pair{1, "A1"}, std::pair{2, "B2"}, std::pair{2, "A2"}, std::pair{1, "C1"}})
        repo.insert("tRequirement",
                    {{"iRequirementAppVerKey", version}, {"sRequirementName", name}});
    TextStatement select(repo.db(), "SELECT sRequirementName FROM tRequirement "
                                    "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName");
    auto names = [&select](int version) {
        QByteArrayList out;
        select.bindInt(0, version);
        select.run([&out](const TextRow& r) { out << r.text(0).toByteArray(); });
        return out;
    };
    const qint64 before = repo.db().statementCount();
    QCOMPARE(names(1), QByteArrayList({"A1", "C1"}));
    QCOMPARE(names(2), QByteArrayList({"A2", "B2"}));
    QCOMPARE(repo.db().statementCount() - before, 2);

    Transaction t(repo.db());
    repo.db().exec("INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName) "
                   "VALUES (1, 'B1')");
    select.bindInt(0, 1);
    int seen = 0;
    QVERIFY_THROWS_EXCEPTION(DbError, select.run([&seen](const TextRow& r) {
        ++seen;
        r.requireText(5); // no such column
    }));
    QCOMPARE(seen, 1);
    t.commit();
    QCOMPARE(names(1), QByteArrayList({"A1", "B1", "C1"}));
}

// Rows come in blocks: values longer than any before them, anywhere in a block or at its ends,
// and NULLs between them, each read whole and in its row.
void tst_textrows::longValuesAmongManyRows()
{
    TestRepo repo;
    const QSet<int> longRows{0, 5, 255, 256, 257, 300, 511, 600, 601, 699};
    QByteArrayList expected;
    {
        Transaction t(repo.db());
        TextStatement insert(repo.db(), Insert, TextStatement::Runs::Many);
        for (int i = 0; i < 700; ++i) {
            const QString name = QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
            const QString desc =
                i % 97 == 3 ? QString()
                : longRows.contains(i)
                    ? QString::fromUtf8("é😀€").repeated(30 + i / 20) + QString::number(i)
                    : QStringLiteral("short %1").arg(i);
            insert.bindInt(0, 9);
            insert.bind(1, name);
            insert.bind(2, desc.isNull() ? QVariant() : QVariant(desc));
            insert.run();
            expected << (desc.isNull() ? QByteArray("(null)") : desc.toUtf8());
        }
        t.commit();
    }
    QByteArrayList read;
    TextRows::selectAll(repo.db(), ByVersion, {9}, [&read](const TextRow& r) {
        read << (r.isNull(1) ? QByteArray("(null)") : r.text(1).toByteArray());
    });
    QCOMPARE(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i)
        QVERIFY2(read[i] == expected[i], qPrintable(QStringLiteral("row %1").arg(i)));
}

void tst_textrows::exportAndReloadAreQtsTextByteForByte_data()
{
    QTest::addColumn<QString>("options");          // added to the data source, PostgreSQL only
    QTest::addColumn<QByteArray>("characterType"); // the program's locale for it
    QTest::newRow("as configured") << QString() << QByteArray("C.UTF-8");
    // A program started without a UTF-8 locale (LANG unset, say) reads the same text.
    QTest::newRow("in the C locale") << QString() << QByteArray("C");
    // psqlODBC then reads the rows through a cursor, a few at a time.
    if (TestEngine::current() == QLatin1String("postgres"))
        QTest::newRow("fetched through a cursor")
            << "UseDeclareFetch=1;Fetch=3" << QByteArray("C.UTF-8");
}

// What goes straight from the repository to a file or the grid, read on the connection's
// handle, is exactly what Qt's driver reads: every kind of text, values far longer than any
// buffer, NULLs and empty texts.
void tst_textrows::exportAndReloadAreQtsTextByteForByte()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, characterType);
    // The environment's too: connecting to the data source sets the locale from it again.
    struct Locale {
        QByteArray was = setlocale(LC_CTYPE, nullptr);
        bool inEnvironment = qEnvironmentVariableIsSet("LC_ALL");
        QByteArray environment = qgetenv("LC_ALL");
        ~Locale()
        {
            if (inEnvironment)
                qputenv("LC_ALL", environment);
            else
                qunsetenv("LC_ALL");
            setlocale(LC_CTYPE, was.constData());
        }
    } locale;
    qputenv("LC_ALL", characterType);
    QVERIFY(setlocale(LC_CTYPE, characterType.constData()));
    TestRepo repo;
    // 252 characters, the most the column takes, in 630 bytes: longer than the row buffer.
    const QString longText = QString::fromUtf8("é😀€x").repeated(63);
    const QVector<std::pair<QVariant, QVariant>> rows{
        {"plain", "ascii only"},
        {QString::fromUtf8("Café über"), QString::fromUtf8("Straße – “quoted”")},
        {QString::fromUtf8("😀 emoji"), QString::fromUtf8("𝄞 outside the basic plane 🎉")},
        {"empty", ""},
        {"null", QVariant()},
        {"long", longText},
        {QString::fromUtf8("\uFEFFbom first"), "x"},
        {QVariant(), "no name"},
        {QString(255, QLatin1Char('n')), QString(255, QLatin1Char('d'))},
    };
    for (const auto& [name, desc] : rows)
        repo.insert(
            "tRequirement",
            {{"iRequirementAppVerKey", 4}, {"sRequirementName", name}, {"sRequirementDesc", desc}});
    repo.insert("tRequirement", {{"iRequirementAppVerKey", 5},
                                 {"sRequirementName", "other version"},
                                 {"sRequirementDesc", "not read"}});

    std::unique_ptr<Db> other;
    if (!options.isEmpty()) {
        other = Db::openOdbcConnectionString(
            qEnvironmentVariable("TARSEL_TEST_ODBC_DSN") + ";" + options, "textrows-fetch");
        other->exec("SET search_path TO " + repo.value("SELECT current_schema()").toString());
    }
    Db& db = other ? *other : repo.db();

    // Qt's driver reads the same rows; the file's lines are made from its strings.
    QByteArray expected;
    QStringList names, descriptions;
    QSqlQuery q = db.exec("SELECT sRequirementName, sRequirementDesc FROM tRequirement "
                          "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName",
                          {4});
    while (q.next()) {
        expected += q.value(0).toString().toUtf8() + '\t' + q.value(1).toString().toUtf8() + "\r\n";
        if (!q.value(0).isNull()) {
            names << q.value(0).toString();
            descriptions << q.value(1).toString();
        }
    }
    QCOMPARE(names.size(), rows.size() - 1);
    QVERIFY(expected.contains(longText.toUtf8()));

    const QString path = repo.folder() + "/export.txt";
    RequirementsTransfer::exportTo(db, 4, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY2(f.readAll() == expected, "the exported file differs from Qt's reading");

    clsNameDescPair store;
    db.exec("DELETE FROM tRequirement WHERE sRequirementName IS NULL");
    RequirementStore::load(db, 4, store);
    QStringList loadedNames, loadedDescriptions;
    for (int i = 0; i < store.Count(); ++i) {
        loadedNames << store.GetValue(i, clsNameDescPair::FieldID);
        loadedDescriptions << store.GetValue(i, clsNameDescPair::FieldDesc);
    }
    QCOMPARE(loadedNames, names);
    QVERIFY(loadedDescriptions == descriptions);
    // Psqlodbc's 8-bit text is the locale's: outside UTF-8 the text goes through Qt's driver.
    QCOMPARE(TextStatement(db, "SELECT 1").onConnectionHandle(),
             !db.isPostgres() || characterType == "C.UTF-8");
}

// A read that gives the page cache back as it goes, inside a transaction that wrote the rows
// (their pages are not all clean): every row, in order, and the transaction goes on.
void tst_textrows::longReadGivingBackItsCache()
{
    TestRepo repo;
    Db& db = repo.db();
    constexpr int N = 45000; // past two releases
    Transaction t(db);
    db.exec("INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, sRequirementDesc) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 45000) "
            "SELECT 3, 'R' || CAST(100000 + i AS VARCHAR(10)), 'description ' || "
            "CAST(i AS VARCHAR(10)) FROM n");
    int seen = 0;
    bool inOrder = true;
    TextRows::selectAll(db,
                        "SELECT sRequirementName, sRequirementDesc FROM tRequirement "
                        "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName",
                        {3}, [&](const TextRow& r) {
                            ++seen;
                            inOrder = inOrder &&
                                      r.text(0) == "R" + QByteArray::number(100000 + seen) &&
                                      r.text(1) == "description " + QByteArray::number(seen);
                        });
    QCOMPARE(seen, N);
    QVERIFY(inOrder);
    db.exec("UPDATE tRequirement SET sRequirementDesc = 'x' WHERE iRequirementAppVerKey = 3");
    t.commit();
    QCOMPARE(repo.count("tRequirement", "sRequirementDesc = 'x'"), N);
}

TARSEL_TEST_MAIN(tst_textrows)
#include "tst_textrows.moc"
