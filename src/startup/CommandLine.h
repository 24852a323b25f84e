#pragma once

#include <QString>

// The program's own options, read before the application object exists, so that --help and
// --version work without a display.
namespace CommandLine {

enum class Action {
    Run,     // start the program (the toolkit's own options are left for it)
    Help,    // print helpText() and exit 0
    Version, // print versionText() and exit 0
    Error,   // print `message` and a hint to stderr and exit 2
};

struct Result {
    Action action = Action::Run;
    QString message;
};

Result parse(int argc, const char* const* argv);

QString helpText();
QString versionText();

// The exit status of a bad command line.
constexpr int kUsageStatus = 2;

} // namespace CommandLine
