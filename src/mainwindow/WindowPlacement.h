#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Where the user left the main window: its size and position (not its page), per user, in the
// user's own configuration file ($XDG_CONFIG_HOME/Orvanta/Tarsel.conf), never in the suite's
// settings file.
namespace WindowPlacement {

// Before the window is first shown. When nothing was saved, the window keeps the size it was
// made with where that fits the screen it opens on, and is made smaller where it does not.
void restore(QWidget& window);
// When the window closes.
void save(const QWidget& window);

// The user's configuration file that holds the place.
QString settingsFile();

// `frame` moved (and shrunk) into the middle of the screen nearest to it when its title bar
// lies on no screen's available area, as after a monitor was unplugged; shrunk into the screen
// it is on when it is larger than that; else `frame` itself.
QRect reachable(const QRect& frame);

} // namespace WindowPlacement
