#include "startup/AppIdentity.h"

#include <QApplication>
#include <QIcon>

// The icons live in a static library: make sure its resources are linked in and registered.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace AppIdentity {

void apply()
{
    QApplication::setApplicationName(QStringLiteral("Tarsel"));
    QApplication::setApplicationVersion(QStringLiteral(TARSEL_VERSION));
    // Ties the windows to tarsel.desktop (Wayland uses it to find the icon and the name).
    QGuiApplication::setDesktopFileName(QStringLiteral("tarsel"));
    initIconResources();
    // Rendered sizes rather than the drawing: the toolkit draws no SVG without its extra plugin.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tarsel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

} // namespace AppIdentity
