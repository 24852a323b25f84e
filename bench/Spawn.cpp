#include "Spawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char** environ;

namespace Spawn {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

namespace {

// The parent's environment with the given entries set or replaced.
std::vector<QByteArray> environmentWith(const QStringList& extra)
{
    QHash<QByteArray, QByteArray> overrides;
    for (const QString& e : extra) {
        const QByteArray b = e.toLocal8Bit();
        overrides.insert(b.left(b.indexOf('=')), b);
    }
    std::vector<QByteArray> out;
    for (char** e = environ; *e; ++e) {
        const QByteArray b(*e);
        if (!overrides.contains(b.left(b.indexOf('='))))
            out.push_back(b);
    }
    for (const QByteArray& b : overrides)
        out.push_back(b);
    return out;
}

} // namespace

Run run(const QString& program, const QStringList& arguments, const Options& options)
{
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> args{path};
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env = environmentWith(options.environment);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray in =
        options.stdinFile.isEmpty() ? QByteArray("/dev/null") : options.stdinFile.toLocal8Bit();
    const QByteArray out =
        options.outputFile.isEmpty() ? QByteArray("/dev/null") : options.outputFile.toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, out.constData(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    if (options.stdoutFile.isEmpty()) {
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    } else {
        const QByteArray so = options.stdoutFile.toLocal8Bit();
        posix_spawn_file_actions_addopen(&actions, 1, so.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }

    Run r;
    pid_t pid = 0;
    r.startedAt = now();
    const int rc =
        posix_spawnp(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("Could not start " + path.toStdString() + ": " +
                                 std::strerror(rc));
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("Could not wait for " + path.toStdString() + ": " +
                                     std::strerror(errno));
    }
    r.seconds = now() - r.startedAt;
    r.peakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

Run runAlone(const QString& program, const QStringList& arguments, const Options& options)
{
    const QString starter =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel-bench-peak");
    const QString result =
        QDir::tempPath() +
        QStringLiteral("/tarsel-bench-peak-%1.txt").arg(QCoreApplication::applicationPid());
    QFile::remove(result);
    Run r = run(starter, QStringList{result, program} + arguments, options);
    QFile f(result);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = f.readAll().simplified().split(' ');
        if (parts.size() == 2) {
            r.seconds = parts[0].toDouble();
            r.peakMb = parts[1].toDouble() / 1024.0;
        }
    }
    QFile::remove(result);
    return r;
}

QString tail(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> all = f.readAll().split('\n');
    QStringList last;
    for (qsizetype i = qMax<qsizetype>(0, all.size() - lines - 1); i < all.size(); ++i)
        last << QString::fromUtf8(all[i]);
    return last.join(QLatin1Char('\n')).trimmed();
}

} // namespace Spawn
