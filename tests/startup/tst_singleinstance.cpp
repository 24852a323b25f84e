#include "OtherUser.h"
#include "startup/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A socket file as an instance that died leaves it: bound, never listened on, closed.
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
    return ok && QFileInfo::exists(path);
}

// Runs a later instance's request on its own thread, as another process would, while this
// thread's event loop lets the first instance answer.
struct LaterInstance {
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
    qint64 elapsedMs = 0;
    std::thread thread;

    explicit LaterInstance(const QString& settings, int timeoutMs = 5000)
    {
        thread = std::thread([this, settings, timeoutMs] {
            QElapsedTimer t;
            t.start();
            SingleInstance later(settings);
            result = later.ActivateInstance(timeoutMs);
            elapsedMs = t.elapsed();
            done = true;
        });
    }
    ~LaterInstance()
    {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

class tst_singleinstance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nameFromUserExecutableAndSettings();
    void noInstanceRunning();
    void secondInstanceRaisesTheFirst();
    void restoresAMinimisedWindow();
    void modalDialogComesUp();
    void otherSettingsDoNotMeet();
    void liveSocketIsNeverTakenOver();
    void staleSocketDoesNotBlock();
    void foreignClientIsIgnored();
    void silentServerMeansNoHandOver();
    void socketLiesInAPrivateFolder_data();
    void socketLiesInAPrivateFolder();
    void folderThatIsNotPrivateIsNotUsed_data();
    void folderThatIsNotPrivateIsNotUsed();
    void serverOfAnotherUserIsNotTrusted();
    void clientOfAnotherUserIsRefused();
    void idleConnectionsAreClosed_data();
    void idleConnectionsAreClosed();

private:
    // The shared temporary folder, as /tmp is: anyone may make files in it.
    QString sharedTemp();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
    QString m_runtime;
    std::optional<QByteArray> m_oldRuntime;
    std::optional<QByteArray> m_oldTemp;
};

namespace {

std::optional<QByteArray> environment(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restore(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

void tst_singleinstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("quillon.reg"));
    // Each test has a runtime folder of its own, as a session gives one.
    m_runtime = m_dir->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_oldRuntime = environment("XDG_RUNTIME_DIR");
    m_oldTemp = environment("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", m_runtime.toLocal8Bit());
}

void tst_singleinstance::cleanup()
{
    restore("XDG_RUNTIME_DIR", m_oldRuntime);
    restore("TMPDIR", m_oldTemp);
    m_dir.reset();
}

QString tst_singleinstance::sharedTemp()
{
    // Another user must be able to reach into the test's folder, too.
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0711);
    const QString shared = m_dir->filePath(QStringLiteral("tmp"));
    QDir().mkdir(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    return shared;
}

void tst_singleinstance::nameFromUserExecutableAndSettings()
{
    const QString a =
        SingleInstance::serverName("0:root", "/usr/bin/tarsel", "/etc/orvanta/quillon.reg");
    QCOMPARE(SingleInstance::serverName("0:root", "/usr/bin/tarsel", "/etc/orvanta/quillon.reg"),
             a);
    QVERIFY(a !=
            SingleInstance::serverName("1000:ann", "/usr/bin/tarsel", "/etc/orvanta/quillon.reg"));
    QVERIFY(a !=
            SingleInstance::serverName("0:root", "/opt/tarsel/tarsel", "/etc/orvanta/quillon.reg"));
    QVERIFY(a != SingleInstance::serverName("0:root", "/usr/bin/tarsel", "/tmp/quillon.reg"));
    // the parts cannot run into each other
    QVERIFY(SingleInstance::serverName("ab", "c", "d") !=
            SingleInstance::serverName("a", "bc", "d"));
    QVERIFY(a.size() <= 40);
    QVERIFY(a.startsWith("tarsel-"));

    // the settings path counts as an absolute path
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    SingleInstance relative(QStringLiteral("quillon.reg"));
    SingleInstance absolute(m_settings);
    QCOMPARE(relative.name(), absolute.name());
    QVERIFY(QDir::setCurrent(cwd));
    QCOMPARE(absolute.name(),
             SingleInstance::serverName(SingleInstance::currentUser(),
                                        QCoreApplication::applicationFilePath(), m_settings));
}

void tst_singleinstance::noInstanceRunning()
{
    QElapsedTimer t;
    t.start();
    SingleInstance later(m_settings);
    QVERIFY(!later.ActivateInstance());
    QVERIFY2(t.elapsed() < 2000, "no instance: start-up goes on at once");
}

void tst_singleinstance::secondInstanceRaisesTheFirst()
{
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    QWidget window;
    window.setObjectName("frmMainForm");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    first.setMainWindow(&window);
    QList<QWidget*> raised;
    first.setActivatedHandler([&](QWidget* w) { raised << w; });

    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
    QCOMPARE(raised, QList<QWidget*>{&window});
    QTRY_COMPARE(QApplication::activeWindow(), &window);

    // and again: the first keeps answering
    LaterInstance again(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(again.done, 10000);
    QVERIFY(again.result);
    QCOMPARE(raised.size(), 2);
}

void tst_singleinstance::restoresAMinimisedWindow()
{
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    QWidget window;
    window.setObjectName("frmMainForm");
    window.showMinimized();
    QVERIFY(window.isMinimized());
    first.setMainWindow(&window);

    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void tst_singleinstance::modalDialogComesUp()
{
    // While the first instance shows a dialog in front of its window, that dialog is what
    // comes to the front. Before any window exists, the request is still answered: the
    // first instance's window follows when it is ready.
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    QWidget* raised = reinterpret_cast<QWidget*>(1);
    first.setActivatedHandler([&](QWidget* w) { raised = w; });
    {
        LaterInstance later(m_settings);
        QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
        QVERIFY(later.result);
        QCOMPARE(raised, nullptr);
    }

    QWidget window;
    window.show();
    first.setMainWindow(&window);
    QWidget dialog(&window, Qt::Dialog);
    dialog.setObjectName("frmAppVer");
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
    QCOMPARE(raised, &dialog);
}

void tst_singleinstance::otherSettingsDoNotMeet()
{
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    const QString other = m_dir->filePath(QStringLiteral("other.reg"));
    SingleInstance second(other);
    QVERIFY(second.name() != first.name());
    QVERIFY(!second.ActivateInstance());
    QVERIFY(second.listen()); // both run side by side
}

void tst_singleinstance::liveSocketIsNeverTakenOver()
{
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    SingleInstance second(m_settings);
    QVERIFY(!second.listen());
    QVERIFY(first.isListening());
    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result); // the first still answers
}

void tst_singleinstance::staleSocketDoesNotBlock()
{
    SingleInstance first(m_settings);
    const QString path = first.path();
    QVERIFY(makeStaleSocket(path));
    QVERIFY(!first.ActivateInstance()); // nobody answers on it
    QVERIFY(first.listen());
    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
}

void tst_singleinstance::foreignClientIsIgnored()
{
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    int activations = 0;
    first.setActivatedHandler([&](QWidget*) { ++activations; });
    QLocalSocket s;
    s.connectToServer(first.path());
    QVERIFY(s.waitForConnected(2000));
    s.write("GET / HTTP/1.0\r\n\r\n");
    s.flush();
    QTRY_COMPARE(s.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(activations, 0);
}

void tst_singleinstance::silentServerMeansNoHandOver()
{
    // Something listens under the name but never answers (an instance hung in its start):
    // the later instance gives up after its timeout and starts after all.
    QLocalServer mute;
    SingleInstance probe(m_settings);
    QVERIFY(mute.listen(probe.path()));
    LaterInstance later(m_settings, 500);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(!later.result);
    QVERIFY(later.elapsedMs < 5000);
    SingleInstance second(m_settings);
    QVERIFY(!second.listen()); // and leaves the live socket alone
}

void tst_singleinstance::socketLiesInAPrivateFolder_data()
{
    QTest::addColumn<QString>("runtime"); // how XDG_RUNTIME_DIR is
    QTest::addColumn<bool>("used");       // and whether the socket goes there
    QTest::newRow("runtime folder") << "private" << true;
    QTest::newRow("no runtime folder") << "unset" << false;
    QTest::newRow("runtime folder open to others") << "open" << false;
    QTest::newRow("runtime folder a symbolic link") << "link" << false;
    QTest::newRow("runtime folder not absolute") << "relative" << false;
}

void tst_singleinstance::socketLiesInAPrivateFolder()
{
    QFETCH(QString, runtime);
    QFETCH(bool, used);
    const QString temp = sharedTemp();
    qputenv("TMPDIR", temp.toLocal8Bit());
    if (runtime == "unset") {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (runtime == "open") {
        QVERIFY(::chmod(QFile::encodeName(m_runtime).constData(), 0755) == 0);
    } else if (runtime == "link") {
        const QString link = m_dir->filePath("runtime-link");
        QVERIFY(QFile::link(m_runtime, link));
        qputenv("XDG_RUNTIME_DIR", link.toLocal8Bit());
    } else if (runtime == "relative") {
        qputenv("XDG_RUNTIME_DIR", "runtime");
    }
    const QString fallback = temp + QStringLiteral("/tarsel-%1").arg(::geteuid());

    SingleInstance first(m_settings);
    QCOMPARE(first.problem(), QString());
    QCOMPARE(first.path(), (used ? m_runtime : fallback) + '/' + first.name());
    QCOMPARE(QFileInfo::exists(fallback), !used);
    if (!used) {
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(fallback).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_uid, ::geteuid());
    }
    QVERIFY(first.listen());
    QVERIFY(QFileInfo::exists(first.path()));
    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
}

void tst_singleinstance::folderThatIsNotPrivateIsNotUsed_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("why");
    QTest::newRow("another user's, with a squatter answering in it")
        << "squatted"
        << "it belongs to another user";
    QTest::newRow("a symbolic link to a private folder") << "link"
                                                         << "it is a symbolic link";
    QTest::newRow("open to others") << "open"
                                    << "other users may use it (mode 0777)";
    QTest::newRow("a file") << "file"
                            << "it is not a folder";
}

void tst_singleinstance::folderThatIsNotPrivateIsNotUsed()
{
    // No runtime folder: the socket would go to the shared temporary folder, where another
    // user can make the folder first.
    QFETCH(QString, folder);
    QFETCH(QString, why);
    qunsetenv("XDG_RUNTIME_DIR");
    const QString temp = sharedTemp();
    qputenv("TMPDIR", temp.toLocal8Bit());
    const QString fallback = temp + QStringLiteral("/tarsel-%1").arg(::geteuid());
    // (a SingleInstance made now would make the folder itself)
    const QString name = SingleInstance::serverName(SingleInstance::currentUser(),
                                                    QCoreApplication::applicationFilePath(),
                                                    QFileInfo(m_settings).absoluteFilePath());
    std::unique_ptr<OtherUser::Child> squatter;
    if (folder == "squatted") {
        // nobody makes the folder and answers "activated" on the socket's name in it
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const QByteArray f = QFile::encodeName(fallback);
        const QByteArray socket = QFile::encodeName(fallback + '/' + name);
        squatter = std::make_unique<OtherUser::Child>(OtherUser::nobody(), [&] {
            if (::mkdir(f.constData(), 0777) != 0)
                return 1;
            ::chmod(f.constData(), 0777);
            const int fd = OtherUser::listenAt(socket.constData());
            return fd < 0 ? 2 : OtherUser::answerActivated(&fd, 1, ready[1]);
        });
        ::close(ready[1]);
        char c = 0;
        const bool listening = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        if (!listening) {
            const auto status = squatter->wait(5000);
            QVERIFY2(status != OtherUser::kCannotSwitch,
                     qPrintable(OtherUser::cannotSwitchMessage()));
            QFAIL(qPrintable(
                QString("the squatter did not listen (status %1)").arg(status.value_or(-1))));
        }
    } else if (folder == "link") {
        QVERIFY(QFile::link(m_runtime, fallback));
    } else if (folder == "open") {
        QVERIFY(QDir().mkdir(fallback));
        QVERIFY(::chmod(QFile::encodeName(fallback).constData(), 0777) == 0);
    } else {
        QFile f(fallback);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    SingleInstance first(m_settings);
    QCOMPARE(first.path(), QString());
    QCOMPARE(first.problem(), QStringLiteral("Not checking for a running Tarsel: the folder %1 "
                                             "is not private to this user (%2).")
                                  .arg(fallback, why));
    // Nobody's answer is never heard: start-up goes on, with a window of its own.
    QVERIFY(!first.ActivateInstance());
    QVERIFY(!first.listen());
    if (squatter)
        QVERIFY(!squatter->status()); // still there, unheard
}

void tst_singleinstance::serverOfAnotherUserIsNotTrusted()
{
    // Another user's program listens where this user's Tarsel would: only root could put
    // it there, so the socket is moved in. It answers "activated", and is not believed.
    SingleInstance first(m_settings);
    const QString shared = sharedTemp();
    const QByteArray socket = QFile::encodeName(shared + "/squatter");
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    OtherUser::Child squatter(OtherUser::nobody(), [&] {
        const int fd = OtherUser::listenAt(socket.constData());
        return fd < 0 ? 2 : OtherUser::answerActivated(&fd, 1, ready[1]);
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
    QVERIFY(::rename(socket.constData(), QFile::encodeName(first.path()).constData()) == 0);
    {
        // it does answer, to anyone
        QLocalSocket probe;
        probe.connectToServer(first.path());
        QVERIFY(probe.waitForConnected(2000));
        probe.write("activate\n");
        QTRY_VERIFY(probe.bytesAvailable() > 0 || probe.state() != QLocalSocket::ConnectedState);
        QCOMPARE(probe.readAll(), QByteArray("activated\n"));
    }

    QVERIFY(!first.ActivateInstance());
    QCOMPARE(first.problem(), "Not handing over to the program listening on " + first.path() +
                                  ": it runs as another user.");
    QVERIFY(!first.listen());
    QCOMPARE(first.problem(), "Not checking for a running Tarsel: another user's program "
                              "listens on " +
                                  first.path() + ".");
}

void tst_singleinstance::clientOfAnotherUserIsRefused()
{
    // Opened up so that another user can reach the socket at all: then the check of who
    // connects is what keeps that user's request out.
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    int activations = 0;
    first.setActivatedHandler([&](QWidget*) { ++activations; });
    sharedTemp();
    QVERIFY(::chmod(QFile::encodeName(m_runtime).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(first.path()).constData(), 0777) == 0);
    const QByteArray path = QFile::encodeName(first.path());
    // 0: closed at once, unanswered; 1: answered; 2: could not connect; 3: left open; 4: closed
    // only after a while
    OtherUser::Child client(OtherUser::nobody(), [&] {
        const long long start = OtherUser::monotonicMs();
        const int fd = OtherUser::connectTo(path.constData());
        if (fd < 0)
            return 2;
        [[maybe_unused]] ssize_t n = ::write(fd, "activate\n", 9);
        if (!OtherUser::waitReadable(fd, 3000))
            return 3;
        char buffer[32];
        n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            return 1;
        return OtherUser::monotonicMs() - start < SingleInstance::kRequestTimeoutMs / 2 ? 0 : 4;
    });
    const auto status = client.wait(10000);
    QVERIFY2(status != OtherUser::kCannotSwitch, qPrintable(OtherUser::cannotSwitchMessage()));
    QCOMPARE(status, std::optional<int>(0));
    QCOMPARE(activations, 0);
    QCOMPARE(first.openConnections(), 0);

    // this user's later instance is still served
    QVERIFY(::chmod(QFile::encodeName(m_runtime).constData(), 0700) == 0);
    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
    QCOMPARE(activations, 1);
}

void tst_singleinstance::idleConnectionsAreClosed_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("a thousand silent") << 1000 << QByteArray();
    QTest::newRow("half a request each") << 40 << QByteArray("activ");
}

void tst_singleinstance::idleConnectionsAreClosed()
{
    // A program of this user opens connections and keeps them, sending nothing (or never the
    // end of a request). Each held connection would hold one of the window's descriptors.
    QFETCH(int, connections);
    QFETCH(QByteArray, sent);
    SingleInstance first(m_settings);
    QVERIFY(first.listen());
    QWidget window;
    window.show();
    first.setMainWindow(&window);
    const QByteArray path = QFile::encodeName(first.path());
    int report[2];
    QVERIFY(::pipe(report) == 0);
    const int before = openDescriptors();
    OtherUser::Child holder(std::nullopt, [&] {
        static int fds[1000];
        int opened = 0;
        for (int i = 0; i < connections && i < 1000; ++i) {
            fds[i] = OtherUser::connectTo(path.constData());
            if (fds[i] < 0)
                break;
            if (!sent.isEmpty()) [[maybe_unused]]
                ssize_t n = ::write(fds[i], sent.constData(), size_t(sent.size()));
            ++opened;
        }
        // Then waits for the other end to close each, for a few seconds at most.
        int closed = 0;
        const long long end = OtherUser::monotonicMs() + 4000;
        for (int i = 0; i < opened; ++i) {
            const long long left = end - OtherUser::monotonicMs();
            char c;
            if (left > 0 && OtherUser::waitReadable(fds[i], int(left)) &&
                ::read(fds[i], &c, 1) <= 0)
                ++closed;
        }
        const int counts[2] = {opened, closed};
        [[maybe_unused]] ssize_t n = ::write(report[1], counts, sizeof counts);
        return 0;
    });
    ::close(report[1]);
    int mostDescriptors = 0;
    int mostOpen = 0;
    const auto status = holder.wait(15000, [&] {
        mostDescriptors = qMax(mostDescriptors, openDescriptors() - before);
        mostOpen = qMax(mostOpen, first.openConnections());
    });
    int counts[2] = {-1, -1};
    const bool reported = ::read(report[0], counts, sizeof counts) == ssize_t(sizeof counts);
    ::close(report[0]);
    QCOMPARE(status, std::optional<int>(0));
    QVERIFY(reported);
    QCOMPARE(counts[0], connections);
    QCOMPARE(counts[1], connections); // every one closed by the window's side
    QVERIFY2(mostOpen <= SingleInstance::kMaxConnections, qPrintable(QString::number(mostOpen)));
    // the held ones, and the few the toolkit keeps for a moment while it accepts
    QVERIFY2(mostDescriptors <= SingleInstance::kMaxConnections + 4,
             qPrintable(QString::number(mostDescriptors)));
    QTRY_COMPARE(first.openConnections(), 0);

    // and the window still answers a later instance
    int activations = 0;
    first.setActivatedHandler([&](QWidget*) { ++activations; });
    LaterInstance later(m_settings);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(later.result);
    QCOMPARE(activations, 1);
}

QTEST_MAIN(tst_singleinstance)
#include "tst_singleinstance.moc"
