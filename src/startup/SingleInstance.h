#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include <QWidget>

// One running Tarsel per user, executable and settings file. The first instance listens on a
// local socket; a later one asks it to bring its window to the front and then ends. Programs
// on different settings files (tests side by side among them) never meet.
//
// The socket lies in a folder only this user can enter, and each side makes sure the other
// runs as this user before it trusts it: another local user can neither answer in Tarsel's
// place (and so keep it from starting) nor have a window raised. Where no private folder can
// be had, or another user's program holds the socket, Tarsel starts without the check and
// problem() says why.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Named from the current user, this executable and the settings file's absolute path.
    explicit SingleInstance(const QString& settingsFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The current user as the name knows it.
    static QString currentUser();
    static QString serverName(const QString& user, const QString& executable,
                              const QString& settingsFile);
    // The folder the socket lies in: $XDG_RUNTIME_DIR when it is private to this user, else
    // the folder "tarsel-<uid>" of the temporary folder, made with mode 0700 when missing.
    // A folder is private when it is a real folder (no symbolic link), owned by this user and
    // closed to everybody else. Empty, with the reason in `problem`, when neither is.
    static QString privateFolder(QString* problem = nullptr);
    QString name() const { return m_name; }
    // The socket's path; empty when there is no private folder.
    QString path() const { return m_path; }
    // Why the check for a running instance is off; empty while it works.
    QString problem() const { return m_problem; }

    // Asks a running instance to restore, raise and activate its main window. True when one
    // of this user answered that it did; false when none is running or none answered in time.
    bool ActivateInstance(int timeoutMs = 5000);

    // From now on, answer later instances. A socket left behind by an instance that died is
    // taken over; a live one is never. False when this instance could not listen.
    bool listen();
    bool isListening() const { return m_server.isListening(); }

    // A connection that has not made its request within this time is closed, and no more than
    // this many are open at once (the rest are closed as they come): a program that opens
    // connections and sends nothing cannot use up the window's file descriptors.
    static constexpr int kRequestTimeoutMs = 1000;
    static constexpr int kMaxConnections = 8;
    int openConnections() const { return m_open; }

    // The window brought to the front on request.
    void setMainWindow(QWidget* window) { m_window = window; }
    // Called after each activation with the window that was raised (for tests).
    void setActivatedHandler(std::function<void(QWidget*)> handler)
    {
        m_onActivated = std::move(handler);
    }

private:
    void onNewConnection();
    QWidget* activate();

    QString m_name;
    QString m_path;
    QString m_problem;
    int m_open = 0; // before m_server: its sockets count down as they go
    QLocalServer m_server;
    QPointer<QWidget> m_window;
    std::function<void(QWidget*)> m_onActivated;
};
