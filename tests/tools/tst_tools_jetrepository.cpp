#include "AdminProcess.h"
#include "JetWriter.h"
#include "MainWindowHarness.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "schedules/ScheduleEditor.h"

#include <QDir>
#include <QProcess>
#include <QSqlRecord>

// A repository of the suite in a Jet 4 file (written by the test's own writer, checked with
// mdbtools' mdb-export first), copied with tarsel-admin into SQLite or PostgreSQL, and opened
// with Tarsel: the lists, a cycle with its bindings and a schedule show what the file holds.
class tst_tools_jetrepository : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void writerFilesReadAsWritten();
    void copiedRepositoryOpensInTarsel();
};

namespace {

const QDateTime kCreated(QDate(1998, 3, 14), QTime(9, 26, 53));
const QDateTime kModified(QDate(2003, 11, 30), QTime(23, 59, 59));
const QString kLongMemo = [] {
    QString s;
    for (int i = 0; s.size() < 3000; ++i)
        s += QStringLiteral("Schritt %1: prüfen, ob die Bestellung übernommen wurde. ").arg(i);
    return s; // 6,000 bytes and more in UTF-16: longer than a page
}();

// The repository's tables as the schema declares them, each column typed by its name's first
// letter, the key counted up by the engine; and a handful of rows each.
QVector<JetWriter::Table> repositoryTables()
{
    QVector<JetWriter::Table> out;
    for (const Schema::DeclaredTable& d : Schema::repositoryTables(true)) {
        JetWriter::Table t{d.name, {}, {}};
        for (const Schema::DeclaredColumn& c : d.columns) {
            JetWriter::Column col{c.name, JetWriter::Type::Long};
            switch (c.name.at(0).toLatin1()) {
            case 's':
                col.type = JetWriter::Type::Text;
                break;
            case 'm':
                col.type = JetWriter::Type::Memo;
                break;
            case 'd':
                col.type = JetWriter::Type::DateTime;
                break;
            case 'b':
                col.type = JetWriter::Type::Boolean;
                break;
            default:
                break;
            }
            col.autoNumber = c.type.contains("PRIMARY KEY");
            t.columns << col;
        }
        out << t;
    }
    const auto rows = [&](const QString& table, const QVector<QVariantList>& r) {
        for (JetWriter::Table& t : out)
            if (t.name == table)
                t.rows = r;
    };
    const QVariant null;
    rows("tUser", {{1, "jdoe", "Jane", "Doe"},
                   {2, QString::fromUtf8("ødegård"), QString::fromUtf8("Øyvind"), null}});
    rows("tApp", {{1, "Order Entry"}, {3, QString::fromUtf8("Ünïcode Äpp")}});
    rows("tVersion", {{1, 1, "1.0", 0, 0, 0, 0, 0},
                      {2, 1, "2.0", 0, 0, 0, 0, 0},
                      {4, 3, "7", null, null, null, null, null}});
    rows("tEnvironmentDetail", {{1, 1}, {1, 2}, {1, 4}});
    rows("tRole", {{1, "Tester"}});
    rows("tStatus", {{1, "Approved", 40},
                     {2, "Planning", 10},
                     {3, "Ready", 30},
                     {4, "Retired", 60},
                     {5, "In Review", 20},
                     {6, "Development", 50}});
    rows("tKeyword", {{1, 1, "smoke"}});
    rows("tKeywordRel", {{1, 1, 2, 0, 0}});
    rows("tRequirement", {{1, 1, "REQ-1", QString::fromUtf8("Описание требования")}});
    rows("tRecord", {{1, "Customers", 1}});
    rows("tProcess", {{1, "Load Application", "Starts it", 1, 1, 2, 0, 0, 0, 1, 0, 1, kCreated, 1,
                       kModified, true, false, 0, null},
                      {2, QString::fromUtf8("Bestellung prüfen"), kLongMemo, 1, 0, 2, 1, 1, 1, 1, 1,
                       1, kCreated, 2, kModified, false, true, 1, "Set A"},
                      {5, "Nulls", null, 1, 0, 2, null, null, null, null, null, null, null, null,
                       null, false, false, null, null}});
    rows("tStepWindow", {{1, 2, 1, 10, 1, 1, 0}});
    rows("tStep", {{1, 1, 1, 5, 6, 0, 0, "Click OK", "button=OK"}});
    rows("tCycle", {{1, "Nightly", QString::fromUtf8("Läuft nachts"), 1, 2, 0, 1, true, 1, "Set A",
                     1, kCreated, 1, kModified}});
    rows("tCycleProcess", {{1, 1, 1, 1, 0, null}, {2, 1, 2, 2, 1, "Set B"}});
    rows("tSchedule", {{1, "Weekly", "Jede Woche", 2, 1, 1, kCreated, 1, kModified}});
    rows("tScheduleCycles", {{1, 1, 1, 1, 1}});
    return out;
}

QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000) && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(done ? p.readAllStandardOutput() : p.readAllStandardError());
}

// What mdb-export prints for a value the writer wrote.
QString exported(JetWriter::Type type, const QVariant& v)
{
    if (type == JetWriter::Type::Boolean)
        return v.toBool() ? "1" : "0";
    if (!v.isValid())
        return QString();
    switch (type) {
    case JetWriter::Type::Long:
        return QString::number(v.toInt());
    case JetWriter::Type::DateTime:
        return '"' + v.toDateTime().toString("yyyy-MM-dd HH:mm:ss") + '"';
    default:
        return '"' + v.toString().replace('"', "\"\"") + '"';
    }
}

QString writeRepository(const QString& folder)
{
    const QString path = QDir(folder).filePath("Quillon.mdb");
    QString error;
    if (!JetWriter::write(path, repositoryTables(), &error))
        qWarning() << "JetWriter:" << error;
    return path;
}

} // namespace

void tst_tools_jetrepository::writerFilesReadAsWritten()
{
    // The writer's file, read by an independent reader before anything relies on it.
    QTemporaryDir dir;
    const QString path = writeRepository(dir.path());
    bool ok = false;
    const QString version = run("mdb-ver", {path}, &ok);
    QVERIFY2(ok, qPrintable(version));
    QCOMPARE(version.trimmed(), QString("JET4"));
    QStringList tables = run("mdb-tables", {"-1", path}, &ok).split('\n', Qt::SkipEmptyParts);
    QVERIFY(ok);
    QStringList expectedTables;
    for (const JetWriter::Table& t : repositoryTables())
        expectedTables << t.name;
    tables.sort();
    expectedTables.sort();
    QCOMPARE(tables, expectedTables);
    for (const JetWriter::Table& t : repositoryTables()) {
        const QString csv =
            run("mdb-export", {"-T", "%Y-%m-%d %H:%M:%S", "-R", "\x1e", path, t.name}, &ok);
        QVERIFY2(ok, qPrintable(csv));
        QStringList lines = csv.split('\x1e', Qt::SkipEmptyParts);
        QStringList header;
        for (const JetWriter::Column& c : t.columns)
            header << c.name;
        QCOMPARE(lines.takeFirst(), header.join(','));
        QStringList expected;
        for (const QVariantList& row : t.rows) {
            QStringList values;
            for (int i = 0; i < t.columns.size(); ++i)
                values << exported(t.columns[i].type, row[i]);
            expected << values.join(',');
        }
        QCOMPARE(lines, expected);
    }
}

void tst_tools_jetrepository::copiedRepositoryOpensInTarsel()
{
    TestRepo repo;
    repo.insertTestData(1, "Set A");
    repo.insertTestData(1, "Set B");
    QTemporaryDir dir;
    const QString jet = writeRepository(dir.path());
    AdminRun copy;
    if (repo.isPostgres()) {
        // Into the test repository's own schema, emptied first.
        for (const Schema::DeclaredTable& t : Schema::repositoryTables(false))
            repo.db().exec("DROP TABLE " + t.name);
        PrivateDsn target(repo.pgSchema());
        copy = runAdmin({"copy-repository", "--from", "--jet", jet, "--to", "--dsn", target.name()},
                        {}, target.environment());
    } else {
        const QString file = dir.filePath("repository.mdb");
        copy = runAdmin({"copy-repository", "--from", "--jet", jet, "--to", "--sqlite", file});
        repo.globals().RepositoryConnection = Db::openSqliteFile(file, "jet-copied");
    }
    QVERIFY2(copy.status == 0, qPrintable(copy.err));
    QVERIFY2(copy.out.contains(QRegularExpression(R"(\ntProcess +3  [0-9a-f]{16}  ok\n)")),
             qPrintable(copy.out));
    Db& db = repo.db();
    QCOMPARE(db.scalar("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = 2").toString(),
             kLongMemo);
    QVERIFY(Values::isNull(db.scalar("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = 5")));
    QCOMPARE(Values::dateTime(db.scalar("SELECT dCycleCreateDate FROM tCycle")), kCreated);
    // New rows get new keys.
    QCOMPARE(db.insertReturningKey("INSERT INTO tApp (sAppName) VALUES ('x') RETURNING iAppKey"),
             4);

    MainWindowHarness harness(repo);
    frmMainForm* w = harness.open(1);
    QVERIFY(w);
    ProcessEditorForm process(&w->processEditor());
    QCOMPARE(entries(process.lbProcessList),
             (QStringList{QString::fromUtf8("Bestellung prüfen"), "Load Application", "Nulls"}));
    pick(process.lbProcessList, QString::fromUtf8("Bestellung prüfen"));
    QCOMPARE(process.cbProcessOwner->currentText().contains("Doe"), true);
    QCOMPARE(process.cbProcessRequirement->currentText().contains("REQ-1"), true);
    QCOMPARE(entries(process.lbProcessKeywords), QStringList{"smoke"});

    CycleEditorForm cycle(&w->cycleEditor());
    QCOMPARE(entries(cycle.lbCycleList), QStringList{"Nightly"});
    pick(cycle.lbCycleList, "Nightly");
    QCOMPARE(cycle.txtCycleDesc->toPlainText(), QString::fromUtf8("Läuft nachts"));
    QCOMPARE(entries(cycle.lbSelectedProcesses),
             (QStringList{"Load Application", QString::fromUtf8("Bestellung prüfen")}));
    pick(cycle.lbSelectedProcesses, QString::fromUtf8("Bestellung prüfen"));
    QCOMPARE(cycle.cbCycleProcessFileLayout->currentText(), QString("Customers"));
    QCOMPARE(cycle.cbCycleProcessFileInstance->currentText(), QString("Set B"));

    ScheduleEditorForm schedule(&w->scheduleEditor());
    QCOMPARE(entries(schedule.lbScheduleList), QStringList{"Weekly"});
    pick(schedule.lbScheduleList, "Weekly");
    QCOMPARE(schedule.txtScheduleDesc->text(), QString("Jede Woche"));
    QCOMPARE(entries(schedule.lbSelectedCycles).size(), 1);
    QVERIFY2(entries(schedule.lbSelectedCycles).first().contains("Nightly"),
             qPrintable(entries(schedule.lbSelectedCycles).join('|')));
    harness.discard();
}

TARSEL_TEST_MAIN(tst_tools_jetrepository)

#include "tst_tools_jetrepository.moc"
