#include "mainwindow/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace WindowPlacement {

namespace {

const QString kGeometry = QStringLiteral("MainWindow/geometry");

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                     QStringLiteral("Tarsel"));
}

// The part of a window a user grabs to move it: a strip along its top edge, which lies just
// above the client area when the window manager draws the title bar.
QRect titleStrip(const QRect& r)
{
    return QRect(r.left(), r.top() - 24, r.width(), 48);
}

bool grabbable(const QRect& strip, const QRect& area)
{
    const QRect common = strip.intersected(area);
    return common.width() >= qMin(strip.width(), 120) && common.height() >= 16;
}

// What the window manager's frame takes around the window before it is shown and can tell:
// a title bar and the borders, in the window's own (scaled) pixels.
constexpr QSize kFrameRoom(16, 40);

// The size the window was designed with, made smaller where the screen it opens on has less
// room (a small screen, or a large scale): a window larger than its screen cannot be moved or
// closed by its title bar.
void fitIntoScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().size() - kFrameRoom;
    const QSize fitted = window.size().boundedTo(room);
    if (fitted != window.size())
        window.resize(fitted);
}

} // namespace

QString settingsFile()
{
    return userSettings().fileName();
}

QRect reachable(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return frame;
    const QRect strip = titleStrip(frame);
    for (QScreen* s : screens) {
        const QRect area = s->availableGeometry();
        if (!grabbable(strip, area))
            continue;
        // Half out of sight on purpose is the user's choice; larger than the screen is not.
        if (frame.width() <= area.width() && frame.height() <= area.height())
            return frame;
        QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
        fitted.moveLeft(qBound(area.left(), fitted.left(), area.right() - fitted.width() + 1));
        fitted.moveTop(qBound(area.top(), fitted.top(), area.bottom() - fitted.height() + 1));
        return fitted;
    }
    // On no screen: onto the one nearest to where the window was, in its middle.
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (QScreen* s : screens) {
        const QPoint d = s->availableGeometry().center() - frame.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = s;
        }
    }
    const QRect area = nearest->availableGeometry();
    QRect placed(QPoint(), frame.size().boundedTo(area.size()));
    placed.moveCenter(area.center());
    return placed;
}

void restore(QWidget& window)
{
    const QByteArray saved = userSettings().value(kGeometry).toByteArray();
    if (saved.isEmpty() || !window.restoreGeometry(saved)) {
        fitIntoScreen(window);
        return;
    }
    if (window.isMaximized() || window.isFullScreen())
        return;
    const QRect placed = reachable(window.geometry());
    if (placed != window.geometry())
        window.setGeometry(placed);
}

void save(const QWidget& window)
{
    QSettings settings = userSettings();
    settings.setValue(kGeometry, window.saveGeometry());
    settings.sync();
}

} // namespace WindowPlacement
