#pragma once

#include <QObject>

struct Globals;
class Db;

// The one place that asks about a lost repository connection. The data layer tells it when a
// statement failed because the connection is gone; once the failing action has finished (and
// shown its own error), it asks "The connection to the repository was lost: <reason>.
// Reconnect now?". Yes opens the same data source again, leaving every page as it is, so
// unsaved edits can be saved again; No leaves the connection lost and the next action that
// touches the repository asks again.
class ReconnectQuestion : public QObject {
    Q_OBJECT
public:
    explicit ReconnectQuestion(Globals& globals);
    ~ReconnectQuestion() override;

    static QString question(const QString& reason);

private:
    void queue(int delayMs);
    void ask();

    Globals& m_globals;
    Db* m_db = nullptr; // the connection the handler is installed on
    bool m_queued = false;
};
