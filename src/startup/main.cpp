#include "common/Prompt.h"
#include "context/frmAppVer.h"
#include "mainwindow/frmMainForm.h"
#include "startup/AppIdentity.h"
#include "startup/CommandLine.h"
#include "startup/Initialize.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Test hooks, read here and nowhere else, so that the program itself never depends on them.
//   TARSEL_TEST_LOG=<file>             no dialog is shown (messages are recorded instead), and
//                                      what happened is appended to <file>, one event a line
//   TARSEL_TEST_VERSION_ANSWER=ok|cancel  answers the version dialog
//   TARSEL_TEST_EXIT_WHEN_SHOWN=1      presses Exit as soon as the main window is shown
//   TARSEL_TEST_SHOW=<page>[,<row>[,<editor page>]]  once the window is shown, brings that main
//                                      page to the front, opens the entry of that row of its
//                                      list and shows that page of its editor (for screenshots)
QString g_log;

void logEvent(const QString& line)
{
    if (g_log.isEmpty())
        return;
    QFile f(g_log);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(line.toUtf8() + '\n');
}

void logPrompts()
{
    for (const QString& text : Prompt::asked())
        logEvent(QStringLiteral("prompt ") + text);
    Prompt::reset();
}

void showPage(frmMainForm& w, const QString& request)
{
    struct Names {
        const char* list;
        const char* tabs;
    };
    static const Names pages[] = {
        {nullptr, nullptr},
        {"lbProcessList", "SSProcessTab"},
        {"lbCycleList", "SSCycleTab"},
        {"lbScheduleList", "SSScheduleTab"},
    };
    const QStringList parts = request.split(QLatin1Char(','));
    const int page = parts.value(0).toInt();
    if (page < 0 || page > 3)
        return;
    w.findChild<QTabWidget*>(QLatin1String("SSMainTab"))->setCurrentIndex(page);
    if (page == 0)
        return;
    auto* list = w.findChild<QAbstractItemView*>(QLatin1String(pages[page].list));
    if (list && list->model() && parts.size() > 1)
        list->setCurrentIndex(list->model()->index(parts[1].toInt(), 0));
    auto* tabs = w.findChild<QTabWidget*>(QLatin1String(pages[page].tabs));
    if (tabs && parts.size() > 2)
        tabs->setCurrentIndex(parts[2].toInt());
}

} // namespace

int main(int argc, char** argv)
{
    // Before the application object: --help and --version need no display.
    const CommandLine::Result command = CommandLine::parse(argc, argv);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(CommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "tarsel: %s\nTry 'tarsel --help' for more information.\n",
                     command.message.toLocal8Bit().constData());
        return CommandLine::kUsageStatus;
    case CommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    AppIdentity::apply();

    Initialize::Options options;
    g_log = qEnvironmentVariable("TARSEL_TEST_LOG");
    if (!g_log.isEmpty()) {
        Prompt::setScripted(true);
        const bool exitWhenShown = qEnvironmentVariable("TARSEL_TEST_EXIT_WHEN_SHOWN") == "1";
        options.onShown = [exitWhenShown](frmMainForm& w) {
            logPrompts();
            logEvent(QStringLiteral("shown ") + w.windowTitle());
            if (exitWhenShown)
                QTimer::singleShot(0, &w, [&w] { w.cmdExit_Click(); });
        };
        options.onActivated = [](QWidget* w) {
            logEvent(QStringLiteral("activated ") +
                     (w ? w->objectName() : QStringLiteral("(no window)")));
        };
    }
    const QString show = qEnvironmentVariable("TARSEL_TEST_SHOW");
    if (!show.isEmpty()) {
        options.onShown = [logged = options.onShown, show](frmMainForm& w) {
            showPage(w, show);
            if (logged)
                logged(w);
        };
    }
    const QString answer = qEnvironmentVariable("TARSEL_TEST_VERSION_ANSWER");
    if (answer == QLatin1String("ok") || answer == QLatin1String("cancel")) {
        const bool ok = answer == QLatin1String("ok");
        frmMainForm::setVersionDialogDriver([ok](frmAppVer& dialog) {
            const char* name = ok ? "cmdAppVerOK" : "cmdAppVerCancel";
            dialog.findChild<QPushButton*>(QLatin1String(name))->click();
        });
    }

    const int status = Initialize::run(options);
    logPrompts();
    logEvent(QStringLiteral("exit %1").arg(status));
    return status;
}
