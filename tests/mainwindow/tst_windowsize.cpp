// The main window on small screens and at large scales: it opens inside its screen, can be made
// small enough for it, and every page can still be reached then, scrolling where it must.
//
// The screen is the one named by TARSEL_TEST_SCREEN ("1366x768@1": its pixels and scale), which
// ctest sets for each run of this program; the offscreen platform is given that screen.

#include "MainWindowHarness.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/frmMainForm.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>

namespace {

// Room a title bar takes above the window, in the screen's scaled pixels, at the least.
constexpr int kTitleBar = 24;

QRect available(const QWidget* w)
{
    return w->screen()->availableGeometry();
}

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString text(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Every page of `tabs` (and of the tab widgets on it), each brought to the front in turn.
void forEachPage(QTabWidget* tabs, const std::function<void(QWidget*, const QString&)>& visit)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabEnabled(i))
            tabs->setTabEnabled(i, true);
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = tabs->widget(i);
        visit(page, tabs->tabText(i));
        for (QTabWidget* inner : page->findChildren<QTabWidget*>())
            forEachPage(inner, [&](QWidget* p, const QString& name) {
                visit(p, tabs->tabText(i) + QStringLiteral(" / ") + name);
            });
    }
}

} // namespace

class tst_windowsize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void opensInsideItsScreen();
    void canBeMadeSmallEnough();
    void everyButtonCanBeReachedAtTheSmallestSize();
};

void tst_windowsize::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"), "XDG_CONFIG_HOME is not set");
    qInfo().noquote() << "screen" << text(QGuiApplication::primaryScreen()->geometry()) << "at"
                      << QGuiApplication::primaryScreen()->devicePixelRatio();
}

void tst_windowsize::init()
{
    // Opened for the first time: no place of an earlier run.
    QFile::remove(WindowPlacement::settingsFile());
}

void tst_windowsize::opensInsideItsScreen()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    const QRect area = available(w);
    const QRect frame = w->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(text(frame) + QStringLiteral(" on ") + text(area)));
    QVERIFY2(frame.height() + kTitleBar <= area.height(),
             qPrintable(text(frame) + QStringLiteral(" leaves no room for a title bar on ") +
                        text(area)));
    // Where the screen has room, the window keeps the size it was made with.
    if (area.width() >= 1366)
        QCOMPARE(w->size(), QSize(980, 680));
}

void tst_windowsize::canBeMadeSmallEnough()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    // Every page's needs count, not only the page shown.
    const QSize smallest = w->minimumSizeHint().expandedTo(w->minimumSize());
    // What a desktop leaves at the least: a screen at 100% keeps a panel, at 200% the screen
    // is the smallest of its kind already.
    const QRect area = available(w);
    const int panel = w->screen()->devicePixelRatio() > 1 ? 0 : 48;
    const QSize room(area.width(), area.height() - panel - kTitleBar);
    QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
             qPrintable(QStringLiteral("smallest %1, room %2").arg(text(smallest), text(room))));
    w->resize(room);
    QApplication::processEvents();
    QCOMPARE(w->size(), room);
}

void tst_windowsize::everyButtonCanBeReachedAtTheSmallestSize()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    w->resize(w->minimumSizeHint());
    QApplication::processEvents();
    const QRect inside = w->rect();
    forEachPage(MainWindowForm(w).SSMainTab, [&](QWidget* page, const QString& name) {
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (button->isHidden() || !button->isVisibleTo(page))
                continue;
            // Scrolled into sight as keyboard focus would scroll it, once the page's layout
            // has placed it.
            QApplication::processEvents();
            for (QWidget* p = button->parentWidget(); p; p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p))
                    area->ensureWidgetVisible(button, 0, 0);
            }
            QApplication::processEvents();
            const QString what = name + QStringLiteral(": ") + button->objectName();
            // Not squeezed, and all of it in sight within the window.
            QVERIFY2(button->width() >= button->minimumSizeHint().width() &&
                         button->height() >= button->minimumSizeHint().height(),
                     qPrintable(what + QStringLiteral(" squeezed to ") + text(button->size())));
            const QRect shown(button->mapTo(w, QPoint(0, 0)), button->size());
            QVERIFY2(inside.contains(shown) &&
                         button->visibleRegion().boundingRect() == button->rect(),
                     qPrintable(what + QStringLiteral(" not in sight at ") + text(shown)));
        }
    });
}

int main(int argc, char** argv)
{
    // The screen of this run, as the offscreen platform is told about one.
    const QString screen = qEnvironmentVariable("TARSEL_TEST_SCREEN", QStringLiteral("1366x768@1"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$")).match(screen);
    if (!m.hasMatch())
        qFatal("TARSEL_TEST_SCREEN=%s is not WIDTHxHEIGHT@SCALE", qPrintable(screen));
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("Cannot write %s", qPrintable(config));
    // A scale is the platform's dots per inch over the 96 of 100%.
    f.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"screen\", "
                           "\"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                           "\"logicalDpi\": %3}]}")
                .arg(m.captured(1), m.captured(2))
                .arg(96 * m.captured(3).toInt())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tarsel"));
    tst_windowsize tc;
    return runOnEngines(&tc, argc, argv);
}

#include "tst_windowsize.moc"
