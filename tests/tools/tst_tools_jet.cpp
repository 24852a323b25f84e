#include "AdminProcess.h"
#include "TestRepo.h"
#include "data/Db.h"
#include "data/Values.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>

// tarsel-admin copy-repository --from --jet on files the Jet engine wrote, into SQLite in the
// SQLite pass and into PostgreSQL in the PostgreSQL pass. Every value of every table is
// compared with what mdbtools' mdb-export, an independent reader, reads from the same file.
class tst_tools_jet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyValueAsMdbExportReadsIt_data();
    void everyValueAsMdbExportReadsIt();
    void knownValues();
    void notAJetFile_data();
    void notAJetFile();
    void unknownCodePage();
    void dryRunMapsTheTypes();

private:
    bool postgres() const { return TestEngine::current() == QLatin1String("postgres"); }
};

namespace {

QString jetFolder()
{
    return QStringLiteral(TARSEL_JET_FILES);
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("\x01 %1 failed: %2")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// mdb-export's CSV: quoted fields with doubled quotes and line breaks inside; an unquoted
// empty field is NULL. Returns rows of fields, NULL as a null QString.
QVector<QStringList> parseCsv(const QString& text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, inQuotes = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = quoted = any = true;
        } else if (c == ',' || c == '\n') {
            row << (quoted || !field.isEmpty() ? field : QString());
            field.clear();
            quoted = false;
            if (c == '\n') {
                rows << row;
                row.clear();
                any = false;
            }
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !row.isEmpty()) {
        row << (quoted || !field.isEmpty() ? field : QString());
        rows << row;
    }
    return rows;
}

QString decimal(QString s)
{
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    return s == "-0" ? "0" : s;
}

// One value as the two readers give it, compared by the column's type.
bool sameValue(const QString& type, const QString& mdb, const QVariant& copied, QString& why)
{
    const QString t = type.toUpper();
    if (mdb.isNull() || Values::isNull(copied)) {
        why = QStringLiteral("NULL on one side only");
        return mdb.isNull() && Values::isNull(copied);
    }
    why = QStringLiteral("%1 (mdb-export) vs %2 (copy), type %3").arg(mdb, copied.toString(), type);
    if (t.contains("BOOL"))
        return (mdb == "1") == Values::flag(copied);
    if (t.contains("TIMESTAMP"))
        return Values::dateTime(copied).toString("yyyy-MM-dd HH:mm:ss") == mdb;
    if (t.contains("DECIMAL") || t.contains("NUMERIC"))
        return decimal(copied.toString()) == decimal(mdb);
    if (t.contains("DOUBLE") || t.contains("REAL")) {
        // mdb-export prints fewer digits than a double holds
        const double a = mdb.toDouble(), b = copied.toDouble();
        return a == b || std::fabs(a - b) <= std::fabs(a) * 1e-6;
    }
    if (t.contains("INT"))
        return copied.toLongLong() == mdb.toLongLong() && !mdb.contains('.');
    return copied.toString() == mdb;
}

struct Target {
    QTemporaryDir dir;
    std::unique_ptr<PrivateDsn> dsn;
    std::unique_ptr<Db> db;
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString file;

    explicit Target(bool postgres)
    {
        if (postgres) {
            dsn = std::make_unique<PrivateDsn>();
            args = {"--dsn", dsn->name()};
            env = dsn->environment();
        } else {
            file = dir.filePath("copy.mdb");
            args = {"--sqlite", file};
        }
    }
    Db& open()
    {
        if (!db) {
            if (dsn) {
                db = Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"), "jet-target");
                db->exec("SET search_path TO " + dsn->schema());
            } else {
                db = Db::openSqliteFile(file, "jet-target");
            }
            QSqlDatabase connection = db->database();
            connection.setNumericalPrecisionPolicy(QSql::HighPrecision);
        }
        return *db;
    }
    // The declared type of each column of the copied table.
    QStringList types(const QString& table)
    {
        QStringList out;
        QSqlQuery q = db->isPostgres()
                          ? db->exec("SELECT data_type FROM information_schema.columns WHERE "
                                     "table_schema = current_schema() AND table_name = ? ORDER "
                                     "BY ordinal_position",
                                     {table})
                          : db->exec("SELECT type FROM pragma_table_info(?) ORDER BY cid", {table});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// The table's name in the copy: PostgreSQL folds plain names.
QString copiedName(bool postgres, const QString& name)
{
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
    return postgres && plain.match(name).hasMatch() ? name.toLower() : name;
}

QString quoted(const QString& name)
{
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

} // namespace

void tst_tools_jet::initTestCase()
{
    QVERIFY2(QDir(jetFolder()).exists(),
             qPrintable("The Jet test files are missing: " + jetFolder() +
                        " (configure with -DTARSEL_SHARED_DIR=the folder holding jet/)"));
    QVERIFY2(!run("mdb-export", {"--version"}).startsWith('\x01'),
             "mdb-export (Debian package mdbtools) is needed: scripts/setup.sh installs it");
}

void tst_tools_jet::everyValueAsMdbExportReadsIt_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files = QDir(jetFolder()).entryList({"*.mdb"}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 7);
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << f;
}

void tst_tools_jet::everyValueAsMdbExportReadsIt()
{
    QFETCH(QString, file);
    // The shared files are never changed: work on a copy.
    QTemporaryDir work;
    const QString jet = work.filePath(file);
    QVERIFY(QFile::copy(QDir(jetFolder()).filePath(file), jet));
    Target target(postgres());
    const AdminRun copy =
        runAdmin(QStringList{"copy-repository", "--from", "--jet", jet, "--to"} + target.args, {},
                 target.env);
    QVERIFY2(copy.status == 0, qPrintable(copy.err));

    const QStringList tables = run("mdb-tables", {"-1", jet}).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!tables.isEmpty());
    Db& db = target.open();
    int values = 0;
    for (const QString& table : tables) {
        const QString csv = run("mdb-export", {"-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S",
                                               "-b", "raw", jet, table});
        QVERIFY2(!csv.startsWith('\x01'), qPrintable(csv));
        QVector<QStringList> expected = parseCsv(csv);
        const QStringList header = expected.takeFirst();
        const QString name = copiedName(postgres(), table);
        const QStringList types = target.types(name);
        QCOMPARE(types.size(), header.size());
        QSqlQuery q = db.exec("SELECT * FROM " + quoted(name));
        QVector<QVariantList> copied;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            copied << row;
        }
        QVERIFY2(copied.size() == expected.size(),
                 qPrintable(QString("%1: %2 rows copied, mdb-export reads %3")
                                .arg(table)
                                .arg(copied.size())
                                .arg(expected.size())));
        // Rows in either order: each copied row must match one mdb-export row, once.
        for (const QVariantList& row : std::as_const(copied)) {
            int match = -1;
            QString why;
            for (int e = 0; e < expected.size() && match < 0; ++e) {
                bool all = expected[e].size() == row.size();
                for (int c = 0; all && c < row.size(); ++c)
                    all = sameValue(types[c], expected[e][c], row[c], why);
                if (all)
                    match = e;
            }
            QStringList shown;
            for (const QVariant& v : row)
                shown << (Values::isNull(v) ? "NULL" : v.toString());
            QVERIFY2(match >= 0,
                     qPrintable(QString("%1: no row of mdb-export is the copied row %2 (%3)")
                                    .arg(table, shown.join(" | "), why)));
            values += int(row.size());
            expected.removeAt(match);
        }
    }
    qInfo() << file << "values compared:" << values;
}

void tst_tools_jet::knownValues()
{
    // What the README of the files says the Jet engine stored, read in the copy as Tarsel
    // reads values: two-digit years come out as four, currency exactly, the date kept.
    QTemporaryDir work;
    for (const QString file : {"testV1997.mdb", "testV2000.mdb"}) {
        const QString jet = work.filePath(file);
        QVERIFY(QFile::copy(QDir(jetFolder()).filePath(file), jet));
        Target target(postgres());
        const AdminRun copy =
            runAdmin(QStringList{"copy-repository", "--from", "--jet", jet, "--to"} + target.args,
                     {}, target.env);
        QVERIFY2(copy.status == 0, qPrintable(copy.err));
        QVERIFY2(copy.out.contains(QRegularExpression(R"(\nTable1 +2  [0-9a-f]{16}  ok\n)")),
                 qPrintable(copy.out));
        Db& db = target.open();
        QSqlQuery q = db.exec(
            postgres() ? "SELECT a, b, c, d, e, f, g, h, i FROM table1 WHERE a = 'abcdefg'"
                       : "SELECT A, B, C, D, E, F, G, H, I FROM Table1 WHERE A = 'abcdefg'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("abcdefg"));
        QCOMPARE(q.value(1).toString(), QString("hijklmnop"));
        QCOMPARE(q.value(2).toInt(), 2);
        QCOMPARE(q.value(3).toInt(), 222);
        QCOMPARE(q.value(4).toInt(), 333333333);
        QCOMPARE(q.value(5).toDouble(), 444.555);
        QCOMPARE(Values::dateTime(q.value(6)), QDateTime(QDate(1974, 9, 21), QTime(0, 0)));
        QCOMPARE(decimal(q.value(7).toString()), QString("3.5"));
        QVERIFY(Values::flag(q.value(8)));
    }
}

void tst_tools_jet::notAJetFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // part of libmdb's own words
    QTest::newRow("text") << QByteArray("just some text\n") << QString("");
    QByteArray header("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    QTest::newRow("a Jet header on nothing") << header + QByteArray(4000, '\x17') << QString("");
    QFile good(QDir(jetFolder()).filePath("testV2000.mdb"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    QTest::newRow("cut short") << good.read(2048) << QString("");
}

void tst_tools_jet::notAJetFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir work;
    const QString jet = work.filePath("broken.mdb");
    {
        QFile f(jet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Target target(postgres());
    const AdminRun copy =
        runAdmin(QStringList{"copy-repository", "--from", "--jet", jet, "--to"} + target.args, {},
                 target.env);
    QCOMPARE(copy.status, 1);
    QVERIFY2(copy.err.contains(jet + " is not a Jet database, or damaged: "), qPrintable(copy.err));
    // libmdb's reason follows, not an empty one
    const QString reason = copy.err.section("or damaged: ", 1).section('\n', 0, 0);
    QVERIFY2(reason.trimmed().size() > 3, qPrintable(copy.err));
    if (target.dsn)
        QVERIFY(!target.dsn->hasTable("Table1"));
    else
        QCOMPARE(QDir(target.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void tst_tools_jet::unknownCodePage()
{
    QTemporaryDir work;
    const QString jet = work.filePath("testV1997.mdb");
    QVERIFY(QFile::copy(QDir(jetFolder()).filePath("testV1997.mdb"), jet));
    Target target(postgres());
    const AdminRun copy = runAdmin(QStringList{"copy-repository", "--charset", "NO-SUCH-PAGE",
                                               "--from", "--jet", jet, "--to"} +
                                       target.args,
                                   {}, target.env);
    QCOMPARE(copy.status, 1);
    QVERIFY2(copy.err.contains("--charset NO-SUCH-PAGE is no code page this system knows"),
             qPrintable(copy.err));
    // and a known one reads the file
    const AdminRun ok = runAdmin(
        QStringList{"copy-repository", "--charset", "CP1251", "--from", "--jet", jet, "--to"} +
            target.args,
        {}, target.env);
    QVERIFY2(ok.status == 0, qPrintable(ok.err));
}

void tst_tools_jet::dryRunMapsTheTypes()
{
    QTemporaryDir work;
    const QString jet = work.filePath("testV1997.mdb");
    QVERIFY(QFile::copy(QDir(jetFolder()).filePath("testV1997.mdb"), jet));
    Target target(postgres());
    const AdminRun run = runAdmin(
        QStringList{"copy-repository", "--dry-run", "--from", "--jet", jet, "--to"} + target.args,
        {}, target.env);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList expected{
        "Table1.A: Text(50) -> VARCHAR(50)",
        "Table1.C: Byte -> SMALLINT",
        "Table1.D: Integer -> SMALLINT",
        "Table1.E: Long -> INTEGER",
        postgres() ? "Table1.F: Double -> DOUBLE PRECISION" : "Table1.F: Double -> DOUBLE",
        "Table1.G: Date/Time -> TIMESTAMP",
        postgres() ? "Table1.H: Currency -> NUMERIC(19,4)"
                   : "Table1.H: Currency -> DECIMAL TEXT(19,4)",
        "Table1.I: Yes/No -> BOOLEAN",
        postgres() ? "Table3.a: AutoNumber -> INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                   : "Table3.a: AutoNumber -> INTEGER PRIMARY KEY AUTOINCREMENT",
        "Table4.data: Replication ID -> VARCHAR(38)"};
    for (const QString& line : expected)
        QVERIFY2(run.out.contains('\n' + line + '\n'), qPrintable(line + "\n" + run.out));
    QVERIFY2(run.out.contains(QRegularExpression(R"(\nTable1 +2  [0-9a-f]{16}\n)")),
             qPrintable(run.out));
    if (target.dsn)
        QVERIFY(!target.dsn->hasTable("Table1"));
    else
        QCOMPARE(QDir(target.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TARSEL_TEST_MAIN(tst_tools_jet)

#include "tst_tools_jet.moc"
