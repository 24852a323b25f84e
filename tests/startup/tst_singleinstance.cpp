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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
};

void tst_singleinstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("quillon.reg"));
}

void tst_singleinstance::cleanup()
{
    m_dir.reset();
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
    const QString path = QDir::tempPath() + QLatin1Char('/') + first.name();
    QLocalServer::removeServer(first.name());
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
    s.connectToServer(first.name());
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
    QVERIFY(mute.listen(probe.name()));
    LaterInstance later(m_settings, 500);
    QTRY_VERIFY_WITH_TIMEOUT(later.done, 10000);
    QVERIFY(!later.result);
    QVERIFY(later.elapsedMs < 5000);
    SingleInstance second(m_settings);
    QVERIFY(!second.listen()); // and leaves the live socket alone
}

QTEST_MAIN(tst_singleinstance)
#include "tst_singleinstance.moc"
