// The main window's place on the screen, kept per user, and the icon every window carries.

#include "MainWindowHarness.h"
#include "context/frmAppVer.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/frmMainForm.h"
#include "startup/AppIdentity.h"

#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QSettings>

namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A window left at `where` by an earlier run, as the user's configuration file holds it.
void saveEarlierPlace(const QRect& where)
{
    QWidget earlier;
    earlier.setGeometry(where);
    WindowPlacement::save(earlier);
}

// The window's title bar can be grabbed: its top edge lies on the screen.
bool titleBarOnScreen(const QRect& r)
{
    const QRect area = availableArea();
    return area.contains(QPoint(r.center().x(), r.top())) && r.width() <= area.width() &&
           r.height() <= area.height();
}

} // namespace

class tst_windowplacement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void remembersSizeAndPositionNotPage();
    void comesBackWhenItsScreenIsGone_data();
    void comesBackWhenItsScreenIsGone();
    void reachable_data();
    void reachable();
    void windowAndDialogsCarryTheIcon();
};

void tst_windowplacement::initTestCase()
{
    // ctest gives each test program a configuration folder of its own
    QVERIFY2(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"), "XDG_CONFIG_HOME is not set");
    AppIdentity::apply();
}

void tst_windowplacement::init()
{
    QFile::remove(WindowPlacement::settingsFile());
}

void tst_windowplacement::remembersSizeAndPositionNotPage()
{
    const QRect left(40, 30, 700, 550); // at least the window's smallest size
    {
        TestRepo repo;
        const auto b = repo.seedBasics();
        MainWindowHarness h(repo);
        frmMainForm* w = h.open(b.version);
        QVERIFY(w);
        w->setGeometry(left);
        MainWindowForm(w).SSMainTab->setCurrentIndex(2);
        QVERIFY(w->close());
        // the suite's settings file keeps only what it held, and LastVerKey
        QFile f(h.settingsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray suite = f.readAll();
        QVERIFY2(!suite.contains("geometry") && !suite.contains("MainWindow"), suite.constData());
    }
    // the user's own file holds it, under the user's configuration folder
    const QString file = WindowPlacement::settingsFile();
    QCOMPARE(file,
             qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Orvanta/Tarsel.conf"));
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("MainWindow/geometry")));

    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    QCOMPARE(w->geometry(), left);
    QCOMPARE(MainWindowForm(w).SSMainTab->currentIndex(), 0); // it opens on Requirements, as always
}

void tst_windowplacement::comesBackWhenItsScreenIsGone_data()
{
    QTest::addColumn<QRect>("left");
    const QRect a = availableArea();
    QTest::newRow("on a monitor to the right") << QRect(a.right() + 200, 100, 720, 560);
    QTest::newRow("on a monitor to the left") << QRect(a.left() - 1900, 80, 720, 560);
    QTest::newRow("on a monitor below") << QRect(60, a.bottom() + 300, 720, 560);
    QTest::newRow("on a larger monitor, far away") << QRect(3000, 2000, 2500, 1400);
}

void tst_windowplacement::comesBackWhenItsScreenIsGone()
{
    QFETCH(QRect, left);
    saveEarlierPlace(left);
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    const QRect now = w->geometry();
    QVERIFY2(titleBarOnScreen(now), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(now.x())
                                                   .arg(now.y())
                                                   .arg(now.width())
                                                   .arg(now.height())));
    // it keeps the size it had wherever that fits
    QCOMPARE(now.size(), left.size().boundedTo(availableArea().size()));
}

void tst_windowplacement::reachable_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected"); // empty: in the middle of the screen, size bounded
    const QRect a = availableArea();
    const QRect inside(a.left() + 10, a.top() + 40, 300, 200);
    QTest::newRow("inside") << inside << inside;
    // the user pushed it half out on purpose: the title bar can still be grabbed
    const QRect halfOut(a.right() - 200, 100, 500, 300);
    QTest::newRow("half out to the right") << halfOut << halfOut;
    const QRect bottomOut(50, a.bottom() - 100, 400, 300);
    QTest::newRow("bottom out of sight") << bottomOut << bottomOut;
    QTest::newRow("larger than the screen, top on it")
        << QRect(a.left() + 100, a.top() + 30, a.width() + 900, a.height() + 500) << a;
    QTest::newRow("wider than the screen, left of it")
        << QRect(a.left() - 300, a.top() + 50, a.width() + 10, 200)
        << QRect(a.left(), a.top() + 50, a.width(), 200);
    QTest::newRow("right of every screen") << QRect(a.right() + 1, 100, 400, 300) << QRect();
    QTest::newRow("only a corner left") << QRect(a.right() - 60, 100, 400, 300) << QRect();
    QTest::newRow("title bar above the top") << QRect(100, a.top() - 400, 400, 300) << QRect();
    QTest::newRow("below every screen") << QRect(100, a.bottom() + 30, 400, 300) << QRect();
    QTest::newRow("far off and larger") << QRect(-5000, -5000, 3000, 2000) << QRect();
}

void tst_windowplacement::reachable()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    const QRect placed = WindowPlacement::reachable(frame);
    if (!expected.isNull()) {
        QCOMPARE(placed, expected);
        return;
    }
    const QRect a = availableArea();
    QVERIFY(a.contains(placed));
    QCOMPARE(placed.size(), frame.size().boundedTo(a.size()));
    QVERIFY(qAbs(placed.center().x() - a.center().x()) <= 1);
    QVERIFY(qAbs(placed.center().y() - a.center().y()) <= 1);
}

void tst_windowplacement::windowAndDialogsCarryTheIcon()
{
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
    QCOMPARE(icon.pixmap(48).size(), QSize(48, 48));

    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    QCOMPARE(w->windowIcon().cacheKey(), icon.cacheKey());
    frmAppVer versions(repo.globals(), w->state(), w);
    QCOMPARE(versions.windowIcon().cacheKey(), icon.cacheKey());
    QDialog message; // a message box has no parent
    QCOMPARE(message.windowIcon().cacheKey(), icon.cacheKey());
}

TARSEL_TEST_MAIN(tst_windowplacement)
#include "tst_windowplacement.moc"
