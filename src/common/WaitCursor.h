#pragma once

#include <QApplication>
#include <QCursor>

// Shows the wait cursor for its lifetime, so an error path restores it too. pause() gives the
// normal cursor back while the user chooses in a dialog of our own.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    void pause()
    {
        if (m_active) {
            QApplication::restoreOverrideCursor();
            m_active = false;
        }
    }
    void resume()
    {
        if (!m_active) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_active = true;
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_active = true;
};
