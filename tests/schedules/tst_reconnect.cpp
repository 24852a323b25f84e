#include "ScheduleFixture.h"

#include "common/ListFill.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/ReconnectQuestion.h"
#include "processes/ProcessEditor.h"

#include <QFile>
#include <QProcess>
#include <unistd.h>

// The repository goes away under a running page (the PostgreSQL server stops; the SQLite file
// disappears) and comes back: the page's edit is refused with the reason, the window asks
// whether to reconnect, and once reconnected the same edit saves.
class tst_reconnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { Prompt::reset(); }
    void lostRepositoryAsksAndSavesAfterReconnect();
    void openFailedWhileLostKeepsListAndEditorInStep_data();
    void openFailedWhileLostKeepsListAndEditorInStep();

private:
    // A PostgreSQL server of this test's own: the suite's is shared by tests running at the
    // same time, so it cannot be stopped.
    bool server(const QString& command);
    void takeAway(ScheduleFixture& f);
    void bringBack(ScheduleFixture& f);

    QString m_serverFolder;
    QString m_moved;
};

namespace {
const QString kScript = QStringLiteral(TARSEL_SOURCE_DIR "/scripts/pg-test-server.sh");

QString envValue(const QString& envFile, const QString& name)
{
    QFile f(envFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = QStringLiteral("export %1='").arg(name);
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).chopped(1);
    return {};
}

int run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

void tst_reconnect::initTestCase()
{
    if (TestEngine::current() != QLatin1String("postgres"))
        return;
    m_serverFolder = QDir::tempPath() +
                     QStringLiteral("/tarsel-reconnect-%1").arg(QCoreApplication::applicationPid());
    QCOMPARE(run(kScript, {QStringLiteral("start"), m_serverFolder}), 0);
    // A full connection string: the driver manager keeps the data sources it read already.
    const QString env = m_serverFolder + QStringLiteral("/env");
    QString driver;
    QFile ini(m_serverFolder + QStringLiteral("/odbcinst.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Driver=")))
            driver = line.mid(7).trimmed();
    QVERIFY(!driver.isEmpty());
    const QString connection =
        QStringLiteral("DRIVER=%1;SERVER=127.0.0.1;PORT=%2;DATABASE=%3;UID=%4")
            .arg(driver, envValue(env, QStringLiteral("PGPORT")),
                 envValue(env, QStringLiteral("PGDATABASE")),
                 envValue(env, QStringLiteral("PGUSER")));
    qputenv("TARSEL_TEST_ODBC_DSN", connection.toLocal8Bit());
    qputenv("PGDATABASE", envValue(env, QStringLiteral("PGDATABASE")).toLocal8Bit());
}

void tst_reconnect::cleanupTestCase()
{
    if (!m_serverFolder.isEmpty())
        run(kScript, {QStringLiteral("stop"), m_serverFolder});
    m_serverFolder.clear();
}

bool tst_reconnect::server(const QString& command)
{
    QFile rootFile(m_serverFolder + QStringLiteral("/server-root"));
    if (!rootFile.open(QIODevice::ReadOnly))
        return false;
    const QString root = QString::fromUtf8(rootFile.readAll()).trimmed();
    QString bin = QStringLiteral("/usr/lib/postgresql/15/bin");
    if (!QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
        QProcess config;
        config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
        config.waitForFinished();
        bin = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
    }
    QStringList args{bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                     root + QStringLiteral("/data"), QStringLiteral("-w")};
    if (command == QLatin1String("stop"))
        args << QStringLiteral("-m") << QStringLiteral("fast") << QStringLiteral("stop");
    else
        args << QStringLiteral("-l") << root + QStringLiteral("/server.log")
             << QStringLiteral("start");
    // pg_ctl refuses to run as root
    if (::geteuid() == 0)
        return run(QStringLiteral("runuser"),
                   QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                               QStringLiteral("--")} +
                       args) == 0;
    return run(args.takeFirst(), args) == 0;
}

void tst_reconnect::takeAway(ScheduleFixture& f)
{
    if (f.repo.isPostgres()) {
        // The test's schema is where a new session finds the tables, as a shared repository's
        // are: a reconnected session has none of the old one's settings.
        const QString schema = f.repo.value(QStringLiteral("SELECT current_schema()")).toString();
        f.repo.db().exec(
            QStringLiteral("ALTER DATABASE %1 SET search_path TO %2")
                .arg(qEnvironmentVariable("PGDATABASE", QStringLiteral("tarsel_test")), schema));
        QVERIFY(server(QStringLiteral("stop")));
        return;
    }
    m_moved = f.repo.sqlitePath() + QStringLiteral(".away");
    QVERIFY(QFile::rename(f.repo.sqlitePath(), m_moved));
}

void tst_reconnect::bringBack(ScheduleFixture& f)
{
    if (f.repo.isPostgres()) {
        QVERIFY(server(QStringLiteral("start")));
        return;
    }
    QVERIFY(QFile::rename(m_moved, f.repo.sqlitePath()));
}

void tst_reconnect::lostRepositoryAsksAndSavesAfterReconnect()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.type(ui.txtScheduleDesc, "after the outage");
    const QString typed = ui.txtScheduleDesc->text();
    takeAway(f);

    // Save fails with the reason; then the question. No keeps everything as it is.
    Prompt::setNextAnswer(Prompt::Answer::No);
    f.press(ui.cmdSaveSchedule);
    QTRY_VERIFY2(Prompt::pendingAnswers() == 0, qPrintable(Prompt::asked().join(" | ")));
    QStringList asked = Prompt::asked();
    qInfo().noquote() << "shown:" << asked.join(QLatin1String(" | "));
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked[0].startsWith(QLatin1String("Error while saving Schedule : ")),
             qPrintable(asked[0]));
    QVERIFY2(asked[1].startsWith(QLatin1String("The connection to the repository was lost: ")) &&
                 asked[1].endsWith(QLatin1String(". Reconnect now?")),
             qPrintable(asked[1]));
    QVERIFY2(!asked[1].contains(QLatin1String("..")), qPrintable(asked[1]));
    const QString reason = asked[0].mid(int(qstrlen("Error while saving Schedule : ")));
    QCOMPARE(asked[1], ReconnectQuestion::question(reason));
    QCOMPARE(ui.txtScheduleDesc->text(), typed);
    QVERIFY(ui.cmdSaveSchedule->isEnabled());

    // The next action asks again; Yes while it is still away tries, fails, and asks again.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    Prompt::setNextAnswer(Prompt::Answer::No);
    f.press(ui.cmdSaveSchedule);
    QTRY_COMPARE(Prompt::pendingAnswers(), 0);
    asked = Prompt::asked();
    QCOMPARE(asked.size(), 3);
    QVERIFY(asked[1].startsWith(QLatin1String("The connection to the repository was lost: ")));
    QVERIFY(asked[2].startsWith(QLatin1String("The connection to the repository was lost: ")));

    bringBack(f);
    // Back: the action still refuses (nothing is retried behind the user's back) and asks;
    // Yes reconnects, and the same edit, still on screen, saves.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    f.press(ui.cmdSaveSchedule);
    QTRY_COMPARE(Prompt::pendingAnswers(), 0);
    QCOMPARE(Prompt::asked().size(), 2);
    QTRY_VERIFY(!f.repo.db().connectionLost());
    QCOMPARE(ui.txtScheduleDesc->text(), typed);

    Prompt::reset();
    f.press(ui.cmdSaveSchedule);
    QCoreApplication::processEvents();
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(f.repo.value("SELECT sScheduleDesc FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
                 .toString(),
             typed);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
}

void tst_reconnect::openFailedWhileLostKeepsListAndEditorInStep_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("process") << 1;
    QTest::newRow("cycle") << 2;
    QTest::newRow("schedule") << 3;
}

// A click on another entry while the repository is away reads nothing of it: the list goes on
// selecting the record the editor shows, and once reconnected a Save writes that record.
void tst_reconnect::openFailedWhileLostKeepsListAndEditorInStep()
{
    QFETCH(int, tab);
    ScheduleFixture f;
    QVERIFY(f.w);
    const char* table = tab == 1 ? "tProcess" : tab == 2 ? "tCycle" : "tSchedule";
    const char* descColumn = tab == 1 ? "mProcessDesc" : tab == 2 ? "mCycleDesc" : "sScheduleDesc";
    QString first = "Nightly", second = "Weekly";
    if (tab == 1) {
        for (const char* name : {"Login", "Logout"})
            f.repo.addProcess(f.b.version, f.b.planning, name, {{"mProcessDesc", QVariant()}});
        f.w->refresh(ReferenceList::Processes);
        first = "Login";
        second = "Logout";
    } else if (tab == 2) {
        // The fixture's cycles leave columns a cycle opened in the editor needs empty.
        for (const char* name : {"Daily", "Monthly"})
            f.repo.addCycle(f.b.version, f.b.planning, name, {{"mCycleDesc", QVariant()}});
        f.w->refresh(ReferenceList::Cycles);
        first = "Daily";
        second = "Monthly";
    }
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    QAbstractItemView* list = tab == 1 ? static_cast<QAbstractItemView*>(
                                             ProcessEditorForm(&f.w->processEditor()).lbProcessList)
                              : tab == 2 ? CycleEditorForm(&f.w->cycleEditor()).lbCycleList
                                         : f.ui().lbScheduleList;
    QLineEdit* name = tab == 1   ? ProcessEditorForm(&f.w->processEditor()).txtProcessName
                      : tab == 2 ? CycleEditorForm(&f.w->cycleEditor()).txtCycleName
                                 : f.ui().txtScheduleName;
    QPushButton* save = tab == 1   ? ProcessEditorForm(&f.w->processEditor()).cmdSaveProcessHeader
                        : tab == 2 ? CycleEditorForm(&f.w->cycleEditor()).cmdSaveCycleHeader
                                   : f.ui().cmdSaveSchedule;
    const auto typeDescription = [&](const QString& text) {
        if (tab == 3) {
            f.type(f.ui().txtScheduleDesc, text);
            return;
        }
        QPlainTextEdit* box = tab == 1 ? ProcessEditorForm(&f.w->processEditor()).txtProcessDesc
                                       : CycleEditorForm(&f.w->cycleEditor()).txtCycleDesc;
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    const auto description = [&](const QString& record) {
        return f.repo
            .value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                       .arg(descColumn, table,
                            tab == 1   ? "sProcessName"
                            : tab == 2 ? "sCycleName"
                                       : "sScheduleName"),
                   {record})
            .toString();
    };
    const auto selected = [&] {
        const int row = ListFill::selectedRow(list);
        return row < 0 ? QString() : ListFill::listText(list, row);
    };
    pickEntry(list, ListIndexByText(list, first), Pick::Mouse);
    QCOMPARE(name->text(), first);
    const QString secondBefore = description(second);
    takeAway(f);

    // The error shows while the click is still being handled, its box running the events.
    Prompt::setRunEventsWhileAsking(true);
    Prompt::setNextAnswer(Prompt::Answer::No);
    pickEntry(list, ListIndexByText(list, second), Pick::Mouse);
    Prompt::setRunEventsWhileAsking(false);
    QTRY_VERIFY2(Prompt::pendingAnswers() == 0, qPrintable(Prompt::asked().join(" | ")));
    QVERIFY2(Prompt::asked().size() == 2 && Prompt::asked()[0].startsWith("Error while opening "),
             qPrintable(Prompt::asked().join(" | ")));
    QCOMPARE(name->text(), first);
    QCOMPARE(selected(), first);

    bringBack(f);
    typeDescription("after the outage");
    // The save refuses once, as nothing is retried behind the user's back; Yes reconnects.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    f.press(save);
    QTRY_COMPARE(Prompt::pendingAnswers(), 0);
    QTRY_VERIFY(!f.repo.db().connectionLost());
    QCOMPARE(selected(), first);
    QCOMPARE(name->text(), first);
    Prompt::reset();
    f.press(save);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(description(first), QString("after the outage"));
    QCOMPARE(description(second), secondBefore);
    QCOMPARE(f.repo.count(table), tab == 1 ? 2 : tab == 2 ? 7 : 3);
}

TARSEL_TEST_MAIN(tst_reconnect)
#include "tst_reconnect.moc"
