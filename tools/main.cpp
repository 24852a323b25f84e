#include "AdminCli.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// Qt's note that it chose a runtime folder itself is noise on a pipeline's standard error.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (AdminCli::needsGui(arguments)) {
        // No window is ever shown: reports are laid out without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        g_defaultHandler = qInstallMessageHandler(quietHandler);
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    app->setApplicationName(QStringLiteral("tarsel-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return AdminCli::run(app->arguments().mid(1), out, err);
}
