#pragma once

// Processes forked from a test, as another Unix user (nobody) or as the same one, for the
// single-instance socket's tests. The child of a program with threads may only make plain
// system calls, so everything a child does is written with them: no Qt, no allocation.
//
// Switching users needs root (the tests run as root in CI). Where the child cannot become the
// other user it ends with kCannotSwitch, and the test fails saying so: it never passes
// without having had another user's process.

#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OtherUser {

constexpr int kCannotSwitch = 125;

struct Ids {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

// The user "nobody"; its usual ids when the system has no such entry.
inline Ids nobody()
{
    Ids ids;
    if (const passwd* pw = ::getpwnam("nobody")) {
        ids.uid = pw->pw_uid;
        ids.gid = pw->pw_gid;
    }
    return ids;
}

inline QString cannotSwitchMessage()
{
    return QStringLiteral("the test could not run a process as the user nobody: switching users "
                          "needs root (running as uid %1)")
        .arg(::geteuid());
}

// A forked child running `body` (returning its exit status), as `ids` when given. Killed (it
// is this test's own child, by its id) if it still runs when this goes.
class Child {
public:
    template <class Body> Child(std::optional<Ids> ids, Body body)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (ids && (::setgroups(0, nullptr) != 0 || ::setgid(ids->gid) != 0 ||
                        ::setuid(ids->uid) != 0))
                ::_exit(kCannotSwitch);
            ::_exit(body());
        }
    }
    ~Child()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    // Its exit status once it ended; nullopt while it runs.
    std::optional<int> status()
    {
        if (m_pid > 0 && !m_status) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_status;
    }
    // Waits for it to end, letting this process's event loop run meanwhile; `each` is called
    // between the turns.
    template <class Each> std::optional<int> wait(int timeoutMs, Each each)
    {
        QElapsedTimer t;
        t.start();
        while (!status() && t.elapsed() < timeoutMs) {
            QTest::qWait(5);
            each();
        }
        return status();
    }
    std::optional<int> wait(int timeoutMs)
    {
        return wait(timeoutMs, [] {});
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// ---- what a child does: plain system calls only ----

inline bool address(const char* path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    const size_t n = std::strlen(path);
    if (n >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path, n);
    return true;
}

// A socket listening at `path`; -1 on failure.
inline int listenAt(const char* path)
{
    sockaddr_un addr;
    if (!address(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    ::chmod(path, 0777);
    return fd;
}

// A connection to `path`; -1 on failure.
inline int connectTo(const char* path)
{
    sockaddr_un addr;
    if (!address(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Answers "activated" on every connection to the listening sockets, as a running Tarsel would,
// until killed. Writes one byte to `ready` once it listens.
inline int answerActivated(const int* listeners, int count, int ready)
{
    [[maybe_unused]] ssize_t n = ::write(ready, "r", 1);
    pollfd fds[8];
    if (count > 8)
        return 1;
    for (int i = 0; i < count; ++i)
        fds[i] = {listeners[i], POLLIN, 0};
    for (;;) {
        if (::poll(fds, nfds_t(count), -1) < 0 && errno != EINTR)
            return 1;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            const int c = ::accept(fds[i].fd, nullptr, nullptr);
            if (c < 0)
                continue;
            char buffer[64];
            pollfd in{c, POLLIN, 0};
            if (::poll(&in, 1, 1000) > 0)
                n = ::read(c, buffer, sizeof buffer);
            n = ::write(c, "activated\n", 10);
            ::close(c);
        }
    }
}

inline long long monotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Waits until `fd` is readable or closed by the peer; false on timeout.
inline bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

} // namespace OtherUser
