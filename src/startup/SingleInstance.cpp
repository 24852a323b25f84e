#include "startup/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace {

const QByteArray kRequest = "activate\n";
const QByteArray kAnswer = "activated\n";
constexpr int kConnectTimeoutMs = 1000;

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

bool SingleInstance::ActivateInstance(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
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
    // Qt puts the socket file into the temporary folder and, with access options set,
    // replaces whatever file has that name. So look first: if an instance answers on the
    // name, it keeps it; if nobody does, an instance died and left its socket behind, and
    // that must not block this start.
    const QString path = QDir::tempPath() + QLatin1Char('/') + m_name;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            probe.abort();
            return false;
        }
        QLocalServer::removeServer(m_name);
    }
    // only this user may connect
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_name);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 256)
                    socket->abort(); // not one of ours
                return;
            }
            const QByteArray line = socket->readLine();
            if (line != kRequest) {
                socket->abort();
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
