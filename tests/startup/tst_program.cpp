// The tarsel program itself, started as a user starts it: on a tutorial in a temporary folder,
// offscreen, through its test hooks (TARSEL_TEST_LOG and friends, see src/startup/main.cpp).

#include "OtherUser.h"
#include "StartupFixture.h"
#include "settings/ModRegistry.h"
#include "startup/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace StartupFixture;

namespace {

const QString kTarsel = QStringLiteral("SOFTWARE\\Orvanta\\Quillon\\Tarsel");

QStringList readLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool makeStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    if (size_t(p.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

// One run of the program; killed (it is our own child) if a test leaves it running.
struct Run {
    QProcess process;
    QString log;

    ~Run()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        // what the program said, when it helps to see why a test failed
        if (QTest::currentTestFailed())
            qInfo().noquote() << "tarsel said:"
                              << QString::fromLocal8Bit(process.readAllStandardError());
    }
};

} // namespace

class tst_program : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tutorialOpensAndExits();
    void cancelInVersionDialogEnds();
    void failedStartShowsNoWindow_data();
    void failedStartShowsNoWindow();
    void secondInstanceHandsOver();
    void handsOverWhileVersionDialogIsOpen();
    void otherSettingsRunSideBySide();
    void staleSocketDoesNotBlock();
    void squatterDoesNotStopTheStart();
    void adminTutorialOpens();
    void commandLineWithoutDisplay_data();
    void commandLineWithoutDisplay();
    void toolkitOptionsStillWork();
    void windowPlaceKeptInUsersOwnFile();

private:
    void start(Run& run, const QString& settings, const QString& answer, bool exitWhenShown,
               const QString& logName);
    void writeTutorialSettings(const QString& path, const QString& userId = QStringLiteral("jdoe"));
    // Where the program's single-instance socket for these settings lies.
    QString socketPath(const QString& folder) const;

    QString m_tarsel;
    QString m_runtime;
    std::optional<QByteArray> m_oldRuntime;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_exe;
    QString m_settings;
    int m_version = 0;
};

void tst_program::initTestCase()
{
    m_tarsel = QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel");
    QVERIFY2(QFileInfo(m_tarsel).isExecutable(), qPrintable(m_tarsel + " is missing"));
}

void tst_program::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_exe = m_dir->filePath(QStringLiteral("Quillon"));
    makeTutorial(m_exe, {QStringLiteral("jdoe")});
    {
        auto db = Db::openSqliteFile(m_exe + "/Tutorial/Database/Tutorial.mdb", "version");
        m_version = db->scalar("SELECT iVersionKey FROM tVersion").toInt();
    }
    m_settings = m_dir->filePath(QStringLiteral("quillon.reg"));
    writeTutorialSettings(m_settings);
    // The programs started get a runtime folder of their own (they inherit it).
    m_runtime = m_dir->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_oldRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                       ? std::optional(qgetenv("XDG_RUNTIME_DIR"))
                       : std::nullopt;
    qputenv("XDG_RUNTIME_DIR", m_runtime.toLocal8Bit());
}

void tst_program::cleanup()
{
    if (m_oldRuntime)
        qputenv("XDG_RUNTIME_DIR", *m_oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    m_dir.reset();
}

QString tst_program::socketPath(const QString& folder) const
{
    return folder + QLatin1Char('/') +
           SingleInstance::serverName(SingleInstance::currentUser(),
                                      QFileInfo(m_tarsel).canonicalFilePath(),
                                      QFileInfo(m_settings).absoluteFilePath());
}

void tst_program::writeTutorialSettings(const QString& path, const QString& userId)
{
    QVERIFY(writeSettings(
        path,
        {{"ActiveDB", "Tutorial"}, {"ExePath", m_exe}, {"EnvironmentKey", 1}, {"UserID", userId}}));
}

void tst_program::start(Run& run, const QString& settings, const QString& answer,
                        bool exitWhenShown, const QString& logName)
{
    run.log = m_dir->filePath(logName);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLON_REGISTRY", settings);
    env.insert("TARSEL_TEST_LOG", run.log);
    if (!answer.isEmpty())
        env.insert("TARSEL_TEST_VERSION_ANSWER", answer);
    if (exitWhenShown)
        env.insert("TARSEL_TEST_EXIT_WHEN_SHOWN", "1");
    run.process.setProcessEnvironment(env);
    run.process.start(m_tarsel, {});
    QVERIFY2(run.process.waitForStarted(10000), qPrintable(run.process.errorString()));
}

void tst_program::tutorialOpensAndExits()
{
    Run run;
    start(run, m_settings, "ok", true, "run.log");
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(readLog(run.log), QStringList({"shown Tarsel - Order Entry - 1.0", "exit 0"}));
    QCOMPARE(run.process.exitCode(), 0);
    // OK in the version dialog stored the choice for the next start
    qputenv("QUILLON_REGISTRY", m_settings.toLocal8Bit());
    QCOMPARE(ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey")
                 .value_or(0),
             m_version);
    qunsetenv("QUILLON_REGISTRY");
}

void tst_program::cancelInVersionDialogEnds()
{
    const QByteArray before = readBytes(m_settings);
    Run run;
    start(run, m_settings, "cancel", false, "run.log");
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(readLog(run.log), QStringList{"exit 0"});
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(readBytes(m_settings), before); // nothing chosen, nothing written
}

void tst_program::failedStartShowsNoWindow_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing repository") << "missing"
                                        << "Could not open database: ";
    QTest::newRow("not a database") << "jet"
                                    << "Could not open database: ";
    QTest::newRow("unknown user") << "user"
                                  << "User ID o'nobody not found - exiting";
    QTest::newRow("no settings file")
        << "nosettings"
        << "Could not open database: No ODBC data source name is set.";
}

void tst_program::failedStartShowsNoWindow()
{
    QFETCH(QString, breakage);
    QFETCH(QString, message);
    const QString repo = m_exe + "/Tutorial/Database/Tutorial.mdb";
    if (breakage == "missing" || breakage == "jet")
        QVERIFY(QFile::remove(repo));
    if (breakage == "jet") {
        QFile f(repo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, 'j'));
    }
    if (breakage == "user")
        writeTutorialSettings(m_settings, "o'nobody");
    QString settings = m_settings;
    if (breakage == "nosettings")
        settings = m_dir->filePath("absent.reg");

    Run run;
    start(run, settings, "ok", true, "run.log");
    QVERIFY(run.process.waitForFinished(60000));
    const QStringList log = readLog(run.log);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].startsWith("prompt " + message), qPrintable(log.join(" | ")));
    if (breakage != "user" && breakage != "nosettings")
        QVERIFY2(log[0].contains(repo), qPrintable(log[0]));
    // only a Jet file gets the command that copies it
    QCOMPARE(log[0].contains("tarsel-admin copy-repository --from --jet '" + repo + "'"),
             breakage == "jet");
    QCOMPARE(log[1], QStringLiteral("exit 1"));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 1);
    if (breakage == "missing")
        QVERIFY(!QFileInfo::exists(repo)); // and nothing was created
    if (breakage == "nosettings")
        QVERIFY(!QFileInfo::exists(settings));
}

void tst_program::secondInstanceHandsOver()
{
    Run first;
    start(first, m_settings, "ok", false, "first.log");
    QTRY_VERIFY_WITH_TIMEOUT(readLog(first.log).contains("shown Tarsel - Order Entry - 1.0"),
                             60000);

    QElapsedTimer t;
    t.start();
    Run second;
    start(second, m_settings, "ok", true, "second.log");
    QVERIFY(second.process.waitForFinished(30000));
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(readLog(second.log), QStringList{"exit 0"}); // no window, no message
    QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));

    // the first brought its main window to the front, and runs on
    QTRY_VERIFY_WITH_TIMEOUT(readLog(first.log).contains("activated frmMainForm"), 10000);
    QCOMPARE(first.process.state(), QProcess::Running);
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(10000));
}

void tst_program::handsOverWhileVersionDialogIsOpen()
{
    // The first instance waits in its version dialog (nobody answers it): a later start
    // brings that dialog to the front and ends.
    Run first;
    start(first, m_settings, QString(), false, "first.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath(m_runtime)), 60000);
    Run second;
    start(second, m_settings, "ok", true, "second.log");
    QVERIFY(second.process.waitForFinished(30000));
    QCOMPARE(readLog(second.log), QStringList{"exit 0"});
    QCOMPARE(second.process.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(readLog(first.log).contains("activated frmAppVer"), 10000);
    QCOMPARE(first.process.state(), QProcess::Running);
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(10000));
}

void tst_program::otherSettingsRunSideBySide()
{
    const QString other = m_dir->filePath("other.reg");
    writeTutorialSettings(other);
    Run first;
    start(first, m_settings, "ok", false, "first.log");
    QTRY_VERIFY_WITH_TIMEOUT(readLog(first.log).contains("shown Tarsel - Order Entry - 1.0"),
                             60000);
    Run second;
    start(second, other, "ok", true, "second.log");
    QVERIFY(second.process.waitForFinished(60000));
    QCOMPARE(readLog(second.log), QStringList({"shown Tarsel - Order Entry - 1.0", "exit 0"}));
    QCOMPARE(second.process.exitCode(), 0);
    QVERIFY(!readLog(first.log).join("\n").contains("activated"));
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(10000));
}

void tst_program::staleSocketDoesNotBlock()
{
    // An instance that was killed left its socket file behind.
    const QString socket = socketPath(m_runtime);
    QVERIFY(makeStaleSocket(socket));
    QVERIFY(QFileInfo::exists(socket));

    Run first;
    start(first, m_settings, "ok", false, "first.log");
    QTRY_VERIFY_WITH_TIMEOUT(readLog(first.log).contains("shown Tarsel - Order Entry - 1.0"),
                             60000);
    // it took the name over: a later instance finds it
    Run second;
    start(second, m_settings, "ok", true, "second.log");
    QVERIFY(second.process.waitForFinished(30000));
    QCOMPARE(readLog(second.log), QStringList{"exit 0"});
    QTRY_VERIFY_WITH_TIMEOUT(readLog(first.log).contains("activated frmMainForm"), 10000);
    first.process.terminate();
    QVERIFY(first.process.waitForFinished(10000));
}

void tst_program::squatterDoesNotStopTheStart()
{
    // No runtime folder, so the socket would lie in the shared temporary folder. Another
    // local user (nobody) got there first: it listens on the socket's name there, and in a
    // folder "tarsel-<uid>" it made, and answers "activated" to anyone.
    qunsetenv("XDG_RUNTIME_DIR");
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0711);
    const QString shared = m_dir->filePath("tmp");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString folder = shared + QStringLiteral("/tarsel-%1").arg(::geteuid());
    const QByteArray f = QFile::encodeName(folder);
    const QByteArray inFolder = QFile::encodeName(socketPath(folder));
    const QByteArray inShared = QFile::encodeName(socketPath(shared));
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    OtherUser::Child squatter(OtherUser::nobody(), [&] {
        if (::mkdir(f.constData(), 0777) != 0)
            return 1;
        ::chmod(f.constData(), 0777);
        const int fds[2] = {OtherUser::listenAt(inFolder.constData()),
                            OtherUser::listenAt(inShared.constData())};
        return fds[0] < 0 || fds[1] < 0 ? 2 : OtherUser::answerActivated(fds, 2, ready[1]);
    });
    ::close(ready[1]);
    char c = 0;
    const bool listening = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!listening) {
        const auto status = squatter.wait(5000);
        QVERIFY2(status != OtherUser::kCannotSwitch, qPrintable(OtherUser::cannotSwitchMessage()));
        QFAIL(qPrintable(
            QString("the squatter did not listen (status %1)").arg(status.value_or(-1))));
    }

    qputenv("TMPDIR", shared.toLocal8Bit());
    Run run;
    start(run, m_settings, "ok", true, "run.log");
    qunsetenv("TMPDIR");
    QVERIFY(run.process.waitForFinished(60000));
    // The window opens as if nobody were there, and the program says why it checks for no
    // running instance.
    QCOMPARE(readLog(run.log), QStringList({"shown Tarsel - Order Entry - 1.0", "exit 0"}));
    QCOMPARE(run.process.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(run.process.readAllStandardError());
    QVERIFY2(err.contains("tarsel: Not checking for a running Tarsel: the folder " + folder +
                          " is not private to this user (it belongs to another user).\n"),
             qPrintable(err));
    QVERIFY(!squatter.status()); // it is still there, unheard
}

void tst_program::adminTutorialOpens()
{
    // The tutorial as the companion command lays it out, opened end to end.
    const QString admin = QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel-admin");
    QVERIFY2(QFileInfo(admin).isExecutable(), qPrintable(admin + " is missing"));
    const QString folder = m_dir->filePath("tutorial");
    QProcess p;
    p.start(admin, {"tutorial", folder});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, qPrintable("tarsel-admin tutorial failed: " +
                                           QString::fromLocal8Bit(p.readAllStandardError())));
    const QString settings = folder + "/quillon.reg";
    QVERIFY(QFileInfo::exists(settings));
    Run run;
    start(run, settings, "ok", true, "run.log");
    QVERIFY(run.process.waitForFinished(60000));
    const QStringList log = readLog(run.log);
    QVERIFY2(log.size() == 2 && log[0].startsWith("shown Tarsel - ") && log[1] == "exit 0",
             qPrintable(log.join(" | ")));
    QCOMPARE(run.process.exitCode(), 0);
}

void tst_program::commandLineWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a pattern the standard output matches
    QTest::addColumn<QString>("err"); // ... and the standard error
    const QString help =
        QStringLiteral("^Usage: tarsel .*QUILLON_REGISTRY.*/etc/orvanta/quillon.reg"
                       ".*Exit status: 0 .* 1 .* 2 for a bad command line");
    const QString hint = QStringLiteral("\\nTry 'tarsel --help' for more information.\\n$");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << "^$";
    QTest::newRow("-h after a toolkit option")
        << QStringList{"-style", "fusion", "-h"} << 0 << help << "^$";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^tarsel \\d+\\.\\d+\\S*\\n$"
                               << "^$";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "^$"
                                    << "^tarsel: unknown option '--frobnicate'" + hint;
    QTest::newRow("unknown option before --help") << QStringList{"-x", "--help"} << 2 << "^$"
                                                  << "^tarsel: unknown option '-x'" + hint;
    QTest::newRow("argument") << QStringList{"repo.mdb"} << 2 << "^$"
                              << "^tarsel: unexpected argument 'repo.mdb'" + hint;
    QTest::newRow("toolkit option with a value it takes apart only")
        << QStringList{"-platform=offscreen"} << 2 << "^$"
        << "^tarsel: unknown option '-platform=offscreen'" + hint;
    QTest::newRow("toolkit flag given a value") << QStringList{"--reverse=1"} << 2 << "^$"
                                                << "^tarsel: unknown option '--reverse=1'" + hint;
    QTest::newRow("toolkit option without its value")
        << QStringList{"-platform"} << 2 << "^$"
        << "^tarsel: option '-platform' needs a value" + hint;
}

void tst_program::commandLineWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // No display of any kind: a program that made its window system connection would abort.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("QUILLON_REGISTRY", m_settings);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(m_tarsel, arguments);
    QVERIFY(p.waitForFinished(30000));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
    QVERIFY2(QRegularExpression(out, dotAll).match(stdOut).hasMatch(), qPrintable(stdOut));
    QVERIFY2(QRegularExpression(err, dotAll).match(stdErr).hasMatch(), qPrintable(stdErr));
}

void tst_program::toolkitOptionsStillWork()
{
    // -platform is the toolkit's: it reaches it, and the program runs as usual.
    Run run;
    run.log = m_dir->filePath("run.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.insert("QUILLON_REGISTRY", m_settings);
    env.insert("TARSEL_TEST_LOG", run.log);
    env.insert("TARSEL_TEST_VERSION_ANSWER", "ok");
    env.insert("TARSEL_TEST_EXIT_WHEN_SHOWN", "1");
    run.process.setProcessEnvironment(env);
    run.process.start(m_tarsel, {"-platform", "offscreen", "--style=fusion"});
    QVERIFY(run.process.waitForFinished(60000));
    QCOMPARE(readLog(run.log), QStringList({"shown Tarsel - Order Entry - 1.0", "exit 0"}));
    QCOMPARE(run.process.exitCode(), 0);
}

void tst_program::windowPlaceKeptInUsersOwnFile()
{
    const QString config = m_dir->filePath("config");
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit()); // the child inherits it
    Run run;
    start(run, m_settings, "ok", true, "run.log");
    QVERIFY(run.process.waitForFinished(60000));
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(run.process.exitCode(), 0);
    const QString file = config + "/Orvanta/Tarsel.conf";
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY(!QSettings(file, QSettings::NativeFormat)
                 .value("MainWindow/geometry")
                 .toByteArray()
                 .isEmpty());
    // the suite's settings gained LastVerKey and nothing of the window
    const QByteArray suite = readBytes(m_settings);
    const QString text =
        suite.startsWith("\xff\xfe")
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(suite.constData() + 2),
                                 (suite.size() - 2) / 2)
            : QString::fromUtf8(suite);
    QVERIFY2(text.contains("LastVerKey"), qPrintable(text));
    QVERIFY2(!text.contains("geometry", Qt::CaseInsensitive), qPrintable(text));
}

QTEST_GUILESS_MAIN(tst_program)
#include "tst_program.moc"
