#include "mainwindow/ReconnectQuestion.h"

#include "data/Globals.h"
#include "common/Prompt.h"

#include <QApplication>
#include <QTimer>

ReconnectQuestion::ReconnectQuestion(Globals& globals)
    : m_globals(globals)
    , m_db(globals.RepositoryConnection.get())
{
    if (m_db)
        m_db->setConnectionLostHandler([this] { queue(0); });
}

ReconnectQuestion::~ReconnectQuestion()
{
    // The connection may be closed (Exit) before the window goes.
    if (m_db && m_globals.RepositoryConnection.get() == m_db)
        m_db->setConnectionLostHandler({});
}

QString ReconnectQuestion::question(const QString& reason)
{
    QString r = reason.trimmed();
    while (r.endsWith(QLatin1Char('.')))
        r.chop(1);
    return QStringLiteral("The connection to the repository was lost: ") + r +
           QStringLiteral(". Reconnect now?");
}

void ReconnectQuestion::queue(int delayMs)
{
    if (m_queued)
        return;
    m_queued = true;
    QTimer::singleShot(delayMs, this, &ReconnectQuestion::ask);
}

void ReconnectQuestion::ask()
{
    m_queued = false;
    Db* db = m_globals.RepositoryConnection.get();
    if (!db || db != m_db || !db->connectionLost())
        return;
    // Not in the middle of an action: its transaction must end (rolled back) before the
    // connection is replaced, so no half-done work goes on over a fresh one; and its own
    // error message comes first.
    if (db->inTransaction() || (!Prompt::isScripted() && QApplication::activeModalWidget())) {
        queue(100);
        return;
    }
    while (Prompt::yesNo(question(db->lostReason())) == Prompt::Answer::Yes) {
        try {
            db->reconnect();
            return;
        } catch (const DbError&) {
            // Still lost: ask again with the new reason.
        }
    }
}
