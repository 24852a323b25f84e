#include "startup/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRequest = "activate\n";
const QByteArray kAnswer = "activated\n";
constexpr int kConnectTimeoutMs = 1000;

// Why `folder` is not private to this user; empty when it is.
QString notPrivate(const QString& folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("other users may use it (mode %1)")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

// The peer of a connected local socket runs as this user. Its credentials are the kernel's,
// taken when it connected or listened; nothing the peer sends can change them.
bool peerIsThisUser(qintptr descriptor)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        size != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace

QString SingleInstance::currentUser()
{
    // The numeric id cannot be changed through the environment; the name makes it readable.
    return QString::number(::getuid()) + QLatin1Char(':') + qEnvironmentVariable("USER");
}

SingleInstance::SingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent)
    , m_name(serverName(currentUser(), QCoreApplication::applicationFilePath(),
                        QFileInfo(settingsFile).absoluteFilePath()))
{
    const QString folder = privateFolder(&m_problem);
    if (!folder.isEmpty())
        m_path = folder + QLatin1Char('/') + m_name;
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::serverName(const QString& user, const QString& executable,
                                   const QString& settingsFile)
{
    // Hashed: a socket path must stay short, and the parts may hold any character.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& part : {user, executable, settingsFile}) {
        h.addData(part.toUtf8());
        h.addData(QByteArrayView("\0", 1));
    }
    return QStringLiteral("tarsel-") + QString::fromLatin1(h.result().toHex().left(24));
}

QString SingleInstance::privateFolder(QString* problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && notPrivate(runtime).isEmpty())
        return QDir::cleanPath(runtime);
    // A folder of our own in the shared temporary folder. Made private, or, when it was there
    // already, checked: another user may have made it to catch the socket.
    const QString folder =
        QDir::tempPath() + QStringLiteral("/tarsel-") + QString::number(::geteuid());
    QString why;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else
        why = notPrivate(folder);
    if (why.isEmpty())
        return folder;
    if (problem)
        *problem = QStringLiteral("Not checking for a running Tarsel: the folder %1 is not "
                                  "private to this user (%2).")
                       .arg(folder, why);
    return QString();
}

bool SingleInstance::ActivateInstance(int timeoutMs)
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        m_problem = QStringLiteral("Not handing over to the program listening on %1: it runs as "
                                   "another user.")
                        .arg(m_path);
        socket.abort();
        return false;
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs))
        return false;
    QByteArray reply;
    const QDeadlineTimer deadline(timeoutMs);
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        reply += socket.readAll();
        if (deadline.hasExpired())
            break;
    }
    reply += socket.readAll();
    return reply.startsWith(kAnswer);
}

bool SingleInstance::listen()
{
    if (m_server.isListening())
        return true;
    if (m_path.isEmpty())
        return false;
    // With access options set, Qt replaces whatever file has the socket's name. So look
    // first: if an instance answers on it, it keeps it; if nobody does, an instance died and
    // left its socket behind, and that must not block this start.
    if (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            if (!peerIsThisUser(probe.socketDescriptor()))
                m_problem = QStringLiteral("Not checking for a running Tarsel: another user's "
                                           "program listens on %1.")
                                .arg(m_path);
            probe.abort();
            return false;
        }
        QLocalServer::removeServer(m_path);
    }
    // only this user may connect
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_path);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Closed at once: another user's program, or one too many. Each open connection holds
        // one of the window's file descriptors.
        if (m_open >= kMaxConnections || !peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A request is one short line, sent at once; a connection that has not sent it in
        // time goes.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(kRequestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, timeout] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 256) {
                    socket->abort(); // not one of ours
                    socket->deleteLater();
                }
                return;
            }
            const QByteArray line = socket->readLine();
            timeout->stop();
            if (line != kRequest) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            QWidget* raised = activate();
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
            if (m_onActivated)
                m_onActivated(raised);
        });
    }
}

QWidget* SingleInstance::activate()
{
    QWidget* raised = nullptr;
    if (m_window && m_window->isVisible()) {
        if (m_window->isMinimized())
            m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
        raised = m_window;
    }
    // A dialog in front of the window (the version dialog, a message) comes up with it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal->isMinimized())
            modal->showNormal();
        modal->raise();
        modal->activateWindow();
        raised = modal;
    }
    return raised;
}
