#include "startup/CommandLine.h"

#include <QByteArray>
#include <array>

#ifndef TARSEL_VERSION
#error "TARSEL_VERSION must be defined by the build"
#endif

namespace CommandLine {

namespace {

// The toolkit's standard options (QGuiApplication, QApplication, the X11 platform): accepted
// so that `tarsel -platform offscreen` or `-style fusion` keep working. The first group takes
// its value as the next argument, the second also after '=', the third only after '='.
constexpr std::array kToolkitWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title",  "visual",
};
constexpr std::array kToolkitValueAfterEquals = {"style", "stylesheet", "qmljsdebugger"};
constexpr std::array kToolkitFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "cmap",
};

template <size_t N> bool oneOf(const QByteArray& name, const std::array<const char*, N>& names)
{
    for (const char* n : names) {
        if (name == n)
            return true;
    }
    return false;
}

} // namespace

Result parse(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h")
            return {Action::Help, {}};
        if (arg == "--version" || arg == "-v")
            return {Action::Version, {}};
        // The toolkit reads its options with one dash or two.
        QByteArray name = arg;
        if (name.startsWith("--"))
            name = name.mid(2);
        else if (name.startsWith('-'))
            name = name.mid(1);
        else
            return {Action::Error,
                    QStringLiteral("unexpected argument '%1'").arg(QString::fromLocal8Bit(arg))};
        const qsizetype eq = name.indexOf('=');
        if (eq >= 0) {
            if (oneOf(name.left(eq), kToolkitValueAfterEquals))
                continue;
        } else if (oneOf(name, kToolkitWithValue)) {
            if (++i >= argc)
                return {
                    Action::Error,
                    QStringLiteral("option '%1' needs a value").arg(QString::fromLocal8Bit(arg))};
            continue;
        } else if (oneOf(name, kToolkitFlags)) {
            continue;
        }
        return {Action::Error,
                QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(arg))};
    }
    return {};
}

QString versionText()
{
    return QStringLiteral("tarsel " TARSEL_VERSION "\n");
}

QString helpText()
{
    return QStringLiteral(
        "Usage: tarsel [--help | --version]\n"
        "\n"
        "Tarsel organises the recorded test processes of the Quillon suite into cycles and\n"
        "schedules, and keeps the requirements of an application version.\n"
        "\n"
        "It reads the suite's settings from the file named by QUILLON_REGISTRY, else from\n"
        "/etc/orvanta/quillon.reg (the registry editor's export format), and opens the\n"
        "repository they choose:\n"
        "  ActiveDB exactly \"Tutorial\"      the tutorial, "
        "ExePath/Tutorial/Database/Tutorial.mdb\n"
        "  else IsLocalDatabase non-zero    the SQLite file LocalDatabasePath/LocalDatabaseName\n"
        "  else                             the ODBC data source ActiveDSN\n"
        "The only setting it writes is LastVerKey, the application version chosen last.\n"
        "The window's size and position are kept per user in\n"
        "$XDG_CONFIG_HOME/Orvanta/Tarsel.conf (else ~/.config/Orvanta/Tarsel.conf).\n"
        "\n"
        "Options:\n"
        "  -h, --help     Shows this text and exits.\n"
        "  -v, --version  Shows the version and exits.\n"
        "The toolkit's standard options (-platform, -style, -display, ...) are accepted too.\n"
        "\n"
        "Environment:\n"
        "  QUILLON_REGISTRY        the settings file\n"
        "  ODBCINI, ODBCSYSINI     unixODBC's odbc.ini, and the folder of odbcinst.ini\n"
        "  PGPASSWORD, PGHOST, PGPORT  read by psqlODBC for a PostgreSQL data source\n"
        "  XDG_CONFIG_HOME         where the window's place is kept\n"
        "\n"
        "Exit status: 0 after Exit, a Cancel in the version dialog, or handing over to the\n"
        "Tarsel already running on the same settings; 1 when start-up failed (the message\n"
        "says why); 2 for a bad command line.\n"
        "\n"
        "See tarsel(1) and tarsel-admin(1).\n");
}

} // namespace CommandLine
