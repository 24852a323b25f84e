#pragma once

#include "Forms.h"
#include "TestRepo.h"
#include "UserActions.h"
#include "host/EditorHost.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class frmMainForm;

// The real main window, loaded offscreen on a TestRepo: a settings file of its own for the
// environment, and the version dialog answered with the chosen version.
class MainWindowHarness {
public:
    // Writes the settings file and points QUILLON_REGISTRY at it.
    explicit MainWindowHarness(TestRepo& repo, int environmentKey = 1);
    // Another user's window on the same repository, through their own connections
    // (TestRepo::otherUser).
    MainWindowHarness(TestRepo& repo, Globals& globals, int environmentKey = 1);
    ~MainWindowHarness();

    // Builds and loads the window on `versionKey` (0: the dialog's preselection). Returns the
    // window, shown, or nullptr when the load was cancelled.
    frmMainForm* open(int versionKey = 0);
    frmMainForm* window() { return m_window.get(); }
    QString settingsPath() const { return m_settings; }

    // Closes the window without any question (the test decides what happens to edits).
    void discard();

private:
    TestRepo& m_repo;
    Globals& m_globals;
    QTemporaryDir m_dir;
    QString m_settings;
    QByteArray m_oldRegistry;
    std::unique_ptr<frmMainForm> m_window;
};

// Whether the window's editor of `edit` holds edits not stored yet (none while its tab is not
// built).
bool modified(frmMainForm* w, PendingEdit edit);
// Marks the edits of `edit` as pending, or not, as the user's edits would; the editor tabs are
// built first.
void setModified(frmMainForm* w, PendingEdit edit, bool modified = true);

// The ways a user moves to an entry of a list box. A mouse press makes the entry current, runs
// the handlers and only then selects it; the arrow keys select first. Program is what a test's
// setCurrentRow does.
enum class Pick { Program, Mouse, Key };

inline const char* pickName(Pick how)
{
    return how == Pick::Mouse ? "mouse" : how == Pick::Key ? "key" : "program";
}

// Brings the tab pages holding `w` to the front, outermost first.
inline void showPagesOf(QWidget* w)
{
    QList<std::pair<QTabWidget*, QWidget*>> pages;
    for (QWidget* page = w; page && page->parentWidget(); page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            pages.prepend({tabs, page});
    }
    for (const auto& [tabs, page] : pages)
        tabs->setCurrentWidget(page);
}

// Moves to entry `row` of `list` the way given (Key: the entry next to the current one), and
// lets the work the input left queued run.
inline void pickEntry(QAbstractItemView* list, int row, Pick how)
{
    QVERIFY2(row >= 0 && row < list->model()->rowCount(), qPrintable(list->objectName()));
    const QModelIndex entry = list->model()->index(row, 0);
    switch (how) {
    case Pick::Program:
        list->setCurrentIndex(entry);
        break;
    case Pick::Mouse: {
        showPagesOf(list);
        // Pages shown lay themselves out in steps (a scroll area's, then its page's): all of
        // them before the entry's place is read.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        list->scrollTo(entry);
        const QPoint at = list->visualRect(entry).center();
        QVERIFY2(list->viewport()->rect().contains(at), qPrintable(list->objectName()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        break;
    }
    case Pick::Key: {
        const int from = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
        QVERIFY2(from >= 0 && qAbs(row - from) == 1, qPrintable(list->objectName()));
        showPagesOf(list);
        list->setFocus();
        QTest::keyClick(list, row > from ? Qt::Key_Down : Qt::Key_Up);
        break;
    }
    }
    QApplication::processEvents();
}
