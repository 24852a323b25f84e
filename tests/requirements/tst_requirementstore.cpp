#include "FullDisk.h"
#include "RequirementsFixture.h"
#include "TestRepo.h"
#include "data/Schema.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsTransfer.h"
#include "requirements/clsNameDescPair.h"

#include <QBuffer>
#include <QDir>

namespace {

QByteArray numberedLines(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i <= to; ++i)
        bytes += "N" + QByteArray::number(i) + "\tD" + QByteArray::number(i) + "\r\n";
    return bytes;
}

RequirementsTransfer::ImportResult importBytes(TestRepo& repo, int version, QByteArray bytes,
                                               const RequirementsTransfer::Progress& p = {})
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RequirementsFileReader reader(buffer);
    return RequirementsTransfer::importFrom(repo.db(), version, reader, p);
}

} // namespace

class tst_requirementstore : public QObject {
    Q_OBJECT
private slots:
    void loadsTheVersionByName();
    void exportOnAFullDiskKeepsTheOldFile_data();
    void exportOnAFullDiskKeepsTheOldFile();
    void importIntoAFullRepositoryKeepsTheFirstError();
    void importCutByALostRepositorySaysSo();

private:
    QString m_schemaOfCut;

private slots:
    void nullNameIsAnError();
    void saveWritesNewAndDirtyOnly();
    void saveOfAVanishedRowWritesNothing();
    void removeByKey();
    void insertUsesMultiRowStatements();
    void importStoresEveryRecord();
    void importStopsAtFailingRow_data();
    void importStopsAtFailingRow();
    void importKeepsRowsReadBeforeAReadError();
    void importStoppedByCaller();
    void importOfExistingNames_data();
    void importOfExistingNames();
    void exportThenImport();
    void tabExportBlanksLineBreaks();
    void csvExportThenImport();
};

void tst_requirementstore::loadsTheVersionByName()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int r2 = addRequirement(repo, b.version, "R2", "two");
    const int r1 = addRequirement(repo, b.version, "R1", QVariant()); // NULL description
    addRequirement(repo, b.version2, "R0", "other version");
    clsNameDescPair s;
    s.Add("kept", "", 0, true); // load appends; the caller clears
    RequirementStore::load(repo.db(), b.version, s);
    QCOMPARE(s.Count(), 3);
    QCOMPARE(s.GetValue(1, 0), QString("R1"));
    QCOMPARE(s.GetValue(1, 1), QString(""));
    QCOMPARE(s.KeyOf(1), r1);
    QCOMPARE(s.GetValue(2, 0), QString("R2"));
    QCOMPARE(s.GetValue(2, 1), QString("two"));
    QCOMPARE(s.KeyOf(2), r2);
    QVERIFY(!s.IsNew(2) && !s.IsDirty(2));
}

void tst_requirementstore::nullNameIsAnError()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.insert("tRequirement", {{"iRequirementAppVerKey", b.version}, {"sRequirementDesc", "x"}});
    clsNameDescPair s;
    try {
        RequirementStore::load(repo.db(), b.version, s);
        QFAIL("no error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("Invalid use of Null"));
    }
}

void tst_requirementstore::saveWritesNewAndDirtyOnly()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    addRequirement(repo, b.version, "A", "a");
    addRequirement(repo, b.version, "B", "b");
    clsNameDescPair s;
    RequirementStore::load(repo.db(), b.version, s);
    s.SetValue(1, 1, "b edited");
    s.Add("C", " ", 0, true);
    // A clean entry is not written: a change made elsewhere survives.
    repo.db().exec("UPDATE tRequirement SET sRequirementDesc = 'changed elsewhere' "
                   "WHERE sRequirementName = 'A'");
    RequirementStore::save(repo.db(), b.version, s);
    QCOMPARE(stored(repo, b.version), QStringList({"A|changed elsewhere", "B|b edited", "C| "}));
    QVERIFY(s.IsDirty(1) && s.IsNew(2)); // the caller reloads after the commit
}

void tst_requirementstore::saveOfAVanishedRowWritesNothing()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    addRequirement(repo, b.version, "A", "a");
    const int gone = addRequirement(repo, b.version, "B", "b");
    clsNameDescPair s;
    RequirementStore::load(repo.db(), b.version, s);
    s.SetValue(0, 1, "a edited");
    s.SetValue(1, 1, "b edited");
    repo.db().exec("DELETE FROM tRequirement WHERE iRequirementKey = ?", {gone});
    QVERIFY_THROWS_EXCEPTION(DbError, RequirementStore::save(repo.db(), b.version, s));
    QCOMPARE(stored(repo, b.version), QStringList({"A|a"}));
}

void tst_requirementstore::removeByKey()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int first = addRequirement(repo, b.version, "Dup", "first");
    const int second = addRequirement(repo, b.version, "Dup", "second");
    addRequirement(repo, b.version2, "Dup", "other version");
    RequirementStore::remove(repo.db(), second);
    QCOMPARE(stored(repo, b.version), QStringList({"Dup|first"}));
    QCOMPARE(repo.count("tRequirement"), 2);
    try {
        RequirementStore::remove(repo.db(), second);
        QFAIL("removed a row that is gone");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("no longer exists"), qPrintable(e.message()));
    }
    RequirementStore::remove(repo.db(), first);
    QCOMPARE(stored(repo, b.version), QStringList());
}

void tst_requirementstore::insertUsesMultiRowStatements()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int n = 2 * RequirementStore::RowsPerInsert + 5;
    QList<QByteArray> texts;
    for (int i = 0; i < n; ++i)
        texts << "N" + QByteArray::number(i) << "D" + QByteArray::number(i);
    QVector<RequirementStore::NameDesc> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({texts.at(2 * i), texts.at(2 * i + 1)});
    const qint64 before = repo.db().statementCount();
    RequirementStore::Inserter inserter(repo.db(), b.version);
    inserter.insert(rows.constData(), n);
    QCOMPARE(repo.db().statementCount() - before, 3);
    QCOMPARE(repo.count("tRequirement", "iRequirementAppVerKey = ?", {b.version}), n);
    const QStringList all = stored(repo, b.version);
    QCOMPARE(all.first(), QString("N0|D0"));
    QCOMPARE(all.at(RequirementStore::RowsPerInsert),
             QStringLiteral("N%1|D%1").arg(RequirementStore::RowsPerInsert));
    QCOMPARE(all.last(), QStringLiteral("N%1|D%1").arg(n - 1));
}

void tst_requirementstore::importStoresEveryRecord()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    addRequirement(repo, b.version, "N1", "already there");
    const auto r = importBytes(repo, b.version, "N1\tD1\r\n\r\nN2\r\n\tno name\r\nN3\tD3");
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(!r.cancelled);
    QCOMPARE(r.stored, 3);
    QCOMPARE(r.summary.skipped, 1);
    QCOMPARE(r.summary.firstSkipped, 4);
    QCOMPARE(stored(repo, b.version), QStringList({"N1|already there", "N1|D1", "N2|", "N3|D3"}));
}

void tst_requirementstore::importStopsAtFailingRow_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("failing");
    QTest::newRow("first statement") << 10 << 6;
    QTest::newRow("a later statement")
        << RequirementStore::RowsPerInsert + 10 << RequirementStore::RowsPerInsert + 3;
    QTest::newRow("the very first row") << 10 << 1;
}

// Rows before the failing one stay stored, the failing one and those after are not.
void tst_requirementstore::importStopsAtFailingRow()
{
    QFETCH(int, lines);
    QFETCH(int, failing);
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.failInsertsInto("tRequirement", "sRequirementName", QStringLiteral("N%1").arg(failing));
    const auto r = importBytes(repo, b.version, numberedLines(1, lines));
    QVERIFY2(r.error.contains("Injected failure"), qPrintable(r.error));
    QCOMPARE(r.stored, failing - 1);
    const QStringList all = stored(repo, b.version);
    QCOMPARE(all.size(), failing - 1);
    if (failing > 1)
        QCOMPARE(all.last(), QStringLiteral("N%1|D%1").arg(failing - 1));
}

void tst_requirementstore::importKeepsRowsReadBeforeAReadError()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    // A device whose reads fail inside the third line.
    class Failing : public QBuffer {
    public:
        using QBuffer::QBuffer;
        qint64 readData(char* data, qint64 max) override
        {
            if (pos() >= 16) {
                setErrorString("Input/output error");
                return -1;
            }
            return QBuffer::readData(data, qMin<qint64>(max, 16 - pos()));
        }
    };
    QByteArray bytes = numberedLines(1, 5);
    Failing device(&bytes);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    RequirementsFileReader reader(device);
    const auto r = RequirementsTransfer::importFrom(repo.db(), b.version, reader);
    QCOMPARE(r.error, QString("Input/output error"));
    QCOMPARE(r.stored, 2);
    QCOMPARE(stored(repo, b.version), QStringList({"N1|D1", "N2|D2"}));
}

void tst_requirementstore::importStoppedByCaller()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    int calls = 0;
    const auto r =
        importBytes(repo, b.version, numberedLines(1, 3 * RequirementStore::RowsPerInsert),
                    [&calls](qint64 done, qint64 total) {
                        ++calls;
                        return done < total / 2;
                    });
    QVERIFY(r.cancelled);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(calls, 2);
    QCOMPARE(r.stored, 2 * RequirementStore::RowsPerInsert);
    QCOMPARE(repo.count("tRequirement"), 2 * RequirementStore::RowsPerInsert);
}

void tst_requirementstore::importOfExistingNames_data()
{
    using RequirementsTransfer::Existing;
    QTest::addColumn<int>("existing");
    QTest::addColumn<QList<qint64>>("counts"); // added, added again, updated, skipped
    QTest::addColumn<QStringList>("rows");     // all but the bulk rows, in key order
    QTest::addColumn<int>("bulkNew");          // bulk rows holding the file's description
    QTest::addColumn<int>("bulkOld");
    const int bulk = 2 * RequirementStore::RowsPerInsert + 3;
    QTest::newRow("add") << int(Existing::Add) << QList<qint64>{1, bulk + 3, 0, 0}
                         << QStringList{"R1|one", "R1|one again", "R2|two",     "R1|first",
                                        "X|new",  "R1|last",      "R2|file two"}
                         << bulk << bulk;
    // Every stored row of a name gets the description of the file's last line of that name.
    QTest::newRow("update") << int(Existing::Update) << QList<qint64>{1, 0, bulk + 3, 0}
                            << QStringList{"R1|last", "R1|last", "R2|file two", "X|new"} << bulk
                            << 0;
    QTest::newRow("skip") << int(Existing::Skip) << QList<qint64>{1, 0, 0, bulk + 3}
                          << QStringList{"R1|one", "R1|one again", "R2|two", "X|new"} << 0 << bulk;
}

// Names the version has, whatever their number: found with one query, written set-based.
void tst_requirementstore::importOfExistingNames()
{
    QFETCH(int, existing);
    QFETCH(QList<qint64>, counts);
    QFETCH(QStringList, rows);
    QFETCH(int, bulkNew);
    QFETCH(int, bulkOld);
    TestRepo repo;
    const auto b = repo.seedBasics();
    addRequirement(repo, b.version, "R1", "one");
    addRequirement(repo, b.version, "R1", "one again");
    addRequirement(repo, b.version, "R2", "two");
    addRequirement(repo, b.version2, "X", "another version's");
    const int bulk = 2 * RequirementStore::RowsPerInsert + 3;
    QByteArray old, file("R1\tfirst\r\nX\tnew\r\nR1\tlast\r\nR2\tfile two\r\n");
    for (int i = 1; i <= bulk; ++i) {
        old += "B" + QByteArray::number(i) + "\told\r\n";
        file += "B" + QByteArray::number(i) + "\tnew\r\n";
    }
    QVERIFY(importBytes(repo, b.version, old).error.isEmpty());

    {
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        RequirementsFileReader reader(buffer);
        const auto check = RequirementsTransfer::checkExisting(repo.db(), b.version, reader);
        QCOMPARE(check.records, bulk + 4);
        QCOMPARE(check.existing, bulk + 3);
    }
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    RequirementsFileReader reader(buffer);
    const auto r = RequirementsTransfer::importFrom(repo.db(), b.version, reader, {},
                                                    RequirementsTransfer::Existing(existing));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE((QList<qint64>{r.added, r.addedAgain, r.updated, r.skipped}), counts);
    QCOMPARE(r.stored, r.added + r.addedAgain);
    QStringList others = stored(repo, b.version);
    others.erase(std::remove_if(others.begin(), others.end(),
                                [](const QString& row) { return row.startsWith('B'); }),
                 others.end());
    QCOMPARE(others, rows);
    const auto bulkWith = [&](const char* desc) {
        return repo
            .value("SELECT COUNT(*) FROM tRequirement WHERE iRequirementAppVerKey = ? AND "
                   "sRequirementName LIKE 'B%' AND sRequirementDesc = ?",
                   {b.version, desc})
            .toInt();
    };
    QCOMPARE(bulkWith("new"), bulkNew);
    QCOMPARE(bulkWith("old"), bulkOld);
    QCOMPARE(stored(repo, b.version2), QStringList{"X|another version's"});
}

void tst_requirementstore::exportThenImport()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const QString longDesc(70, 'd');
    addRequirement(repo, b.version, "R2", longDesc);
    addRequirement(repo, b.version, "R1", QVariant());
    addRequirement(repo, b.version, QString::fromUtf8("R3 café"), "€");
    addRequirement(repo, b.version2, "Other", "not exported");
    const QString path = repo.folder() + "/out.txt";
    RequirementsTransfer::exportTo(repo.db(), b.version, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), "R1\t\r\nR2\t" + longDesc.toUtf8() + "\r\n" +
                              QString::fromUtf8("R3 café\t€\r\n").toUtf8());
    f.close();

    const auto reader = RequirementsFileReader::open(path);
    const auto r = RequirementsTransfer::importFrom(repo.db(), b.version2, *reader);
    QCOMPARE(r.stored, 3);
    QCOMPARE(r.summary.shortened, 1);
    QCOMPARE(r.summary.firstShortened, 2);
    QCOMPARE(stored(repo, b.version2),
             QStringList({"Other|not exported", "R1|", "R2|" + longDesc.left(64),
                          QString::fromUtf8("R3 café|€")}));
}

// Tab-delimited text has no way to carry a line break, wherever it is: a blank each, counted.
void tst_requirementstore::tabExportBlanksLineBreaks()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    addRequirement(repo, b.version, "A", "one\r\ntwo\n\nthree\r");
    addRequirement(repo, b.version, "B\nname", "plain");
    addRequirement(repo, b.version, "C", QVariant());
    const QString path = repo.folder() + "/out.txt";
    const auto r = RequirementsTransfer::exportTo(repo.db(), b.version, path);
    QCOMPARE(r.descriptionsWithBreaks, 1);
    QCOMPARE(r.namesWithBreaks, 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("A\tone two  three \r\nB name\tplain\r\nC\t\r\n"));
    QCOMPARE(RequirementsTransfer::exportedText(RequirementsTransfer::Format::TabDelimited, r),
             QString("The Requirements have been exported to tab delimited text format in the "
                     "file you selected\n1 description held line breaks, written as blanks; CSV "
                     "keeps them\n1 name held line breaks, written as blanks; CSV keeps them"));
}

// Text a spreadsheet would mangle comes back as it was stored.
void tst_requirementstore::csvExportThenImport()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const QStringList rows{QString::fromUtf8("A \"quoted\", name|two\nlines, and \ttabs"),
                           QString::fromUtf8("B|Ünïcødé € ✓"), "C|", "D, E|,"};
    addRequirement(repo, b.version, "A \"quoted\", name", "two\nlines, and \ttabs");
    addRequirement(repo, b.version, "B", QString::fromUtf8("Ünïcødé € ✓"));
    addRequirement(repo, b.version, "C", QVariant());
    addRequirement(repo, b.version, "D, E", ",");
    const QString path = repo.folder() + "/out.csv";
    RequirementsTransfer::exportTo(repo.db(), b.version, path, RequirementsTransfer::Format::Csv);
    const auto reader = RequirementsTransfer::openReader(path, RequirementsTransfer::Format::Csv);
    const auto r = RequirementsTransfer::importFrom(repo.db(), b.version2, *reader);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.stored, 4);
    QCOMPARE(r.summary.shortened + r.summary.skipped, 0);
    QCOMPARE(stored(repo, b.version2), rows);
}

void tst_requirementstore::exportOnAFullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("within one buffer") << 3000;
    // The write that fails is one of several buffers: the first failure is reported.
    QTest::newRow("several buffers") << 150000;
}

void tst_requirementstore::exportOnAFullDiskKeepsTheOldFile()
{
    QFETCH(int, lines);
    TestRepo repo;
    const auto b = repo.seedBasics();
    QCOMPARE(importBytes(repo, b.version, numberedLines(1, lines)).stored, lines);
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString path = disk.filePath(QStringLiteral("out.txt"));
    const QByteArray old("kept\tas it was\r\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), old.size());
    }
    disk.fill(4096);
    QString error;
    try {
        RequirementsTransfer::exportTo(repo.db(), b.version, path);
    } catch (const FileError& e) {
        error = e.message();
    }
    disk.free();
    QCOMPARE(error, disk.reason());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    QStringList left = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{"out.txt"});
}

void tst_requirementstore::importIntoAFullRepositoryKeepsTheFirstError()
{
    // The repository file itself is on the full disk (the same on either engine's pass).
    FullDisk disk;
    QVERIFY(disk.isValid());
    auto db = Db::createSqliteFile(disk.filePath(QStringLiteral("repository.mdb")),
                                   QStringLiteral("full_repository"));
    Schema::createRepository(*db);
    disk.fill();
    QByteArray bytes = numberedLines(1, 40000);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RequirementsFileReader reader(buffer);
    const auto r = RequirementsTransfer::importFrom(*db, 1, reader);
    disk.free();
    // The database's own reason comes first, not what the commit on the way out said.
    QVERIFY2(r.error.startsWith(QLatin1String("database or disk is full")) ||
                 r.error.startsWith(QLatin1String("disk I/O error")),
             qPrintable(r.error));
    QVERIFY(r.stored < 40000);
    // Consistent: whole, holding exactly the rows reported stored, and usable again.
    QCOMPARE(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QString("ok"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tRequirement")).toLongLong(),
             r.stored);
    QByteArray more = numberedLines(50001, 50010);
    QBuffer again(&more);
    again.open(QIODevice::ReadOnly);
    RequirementsFileReader reader2(again);
    const auto r2 = RequirementsTransfer::importFrom(*db, 1, reader2);
    QVERIFY2(r2.error.isEmpty(), qPrintable(r2.error));
    QCOMPARE(r2.stored, 10);
}

void tst_requirementstore::importCutByALostRepositorySaysSo()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    // Half way the repository goes: the server ends the session, or the file is removed.
    std::unique_ptr<Db> admin;
    QVariant backend;
    if (repo.isPostgres()) {
        backend = repo.value(QStringLiteral("SELECT pg_backend_pid()"));
        m_schemaOfCut = repo.value(QStringLiteral("SELECT current_schema()")).toString();
        admin = Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"),
                                QStringLiteral("admin_cut"));
    }
    const QString away = repo.sqlitePath() + QStringLiteral(".away");
    bool cut = false;
    const auto r = importBytes(
        repo, b.version, numberedLines(1, 5 * RequirementStore::RowsPerInsert),
        [&](qint64, qint64) {
            if (!cut) {
                cut = true;
                if (admin)
                    admin->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {backend});
                else
                    QFile::rename(repo.sqlitePath(), away);
            }
            return true;
        });
    QVERIFY(cut);
    QVERIFY(repo.db().connectionLost());
    // The reason is the lost connection, not what a commit on the way out said about it.
    QVERIFY2(!r.error.startsWith(QLatin1String("A statement of this transaction")) &&
                 !r.error.startsWith(QLatin1String("cannot commit")),
             qPrintable(r.error));
    QCOMPARE(r.error, repo.db().lostReason());
    QCOMPARE(r.stored, 0);
    // Nothing of it was stored.
    if (admin) {
        QCOMPARE(
            admin->scalar(QStringLiteral("SELECT count(*) FROM %1.tRequirement").arg(m_schemaOfCut))
                .toInt(),
            0);
        return;
    }
    QVERIFY(QFile::rename(away, repo.sqlitePath()));
    repo.db().reconnect();
    QCOMPARE(repo.count("tRequirement"), 0);
}

TARSEL_TEST_MAIN(tst_requirementstore)
#include "tst_requirementstore.moc"
