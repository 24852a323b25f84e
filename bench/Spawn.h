#pragma once

#include <QString>
#include <QStringList>

// Runs a program as a child process: wall time from just before the start to its end, and
// ru_maxrss of that child alone (which QProcess cannot give; on Linux it includes the parent's
// resident size at the start, see Child.cpp).
namespace Spawn {

struct Run {
    int exitCode = -1;    // -1 when it did not end normally
    int signal = 0;       // the signal that ended it, if one did
    double startedAt = 0; // monotonic clock, seconds, just before the start
    double seconds = 0;   // wall time to its end
    double peakMb = 0;
    bool ok() const { return exitCode == 0; }
};

struct Options {
    QStringList environment; // NAME=VALUE entries set or replaced in the child
    QString stdinFile;       // empty: /dev/null
    QString outputFile;      // stdout and stderr, appended; empty: /dev/null
    QString stdoutFile;      // when set, stdout alone goes here (truncated)
};

// Throws std::runtime_error when the program cannot be started.
Run run(const QString& program, const QStringList& arguments, const Options& options = {});

// The same, the program started by tarsel-bench-peak (beside this program) so that the peak is
// the program's own: a child of this process has this process's resident size counted into its
// ru_maxrss. Wall time is the program's own as well, the small starter's not included.
Run runAlone(const QString& program, const QStringList& arguments, const Options& options = {});

// The monotonic clock the child and the parent share, in seconds.
double now();

// The last lines of a log file, for an error message.
QString tail(const QString& path, int lines = 15);

} // namespace Spawn
