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
    QString name() const { return m_name; }

    // Asks a running instance to restore, raise and activate its main window. True when one
    // answered that it did; false when none is running or none answered in time.
    bool ActivateInstance(int timeoutMs = 5000);

    // From now on, answer later instances. A socket left behind by an instance that died is
    // taken over; a live one is never. False when this instance could not listen.
    bool listen();
    bool isListening() const { return m_server.isListening(); }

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
    QLocalServer m_server;
    QPointer<QWidget> m_window;
    std::function<void(QWidget*)> m_onActivated;
};
