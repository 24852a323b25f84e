#pragma once

#include "history/ChangeLog.h"

#include <QObject>
#include <QString>
#include <functional>

class Db;
class HistoryModel;
class QTabWidget;
class QAbstractItemView;
class QDialog;
class QLabel;
class QTreeView;
class QWidget;

// A record's history as a page shows it: a first line (changed outside Tarsel, or that this
// repository keeps no history) above the list (When, Who, What, Old, New; newest first) with
// its Find box. The widgets are the form's; the panel fills them.
class HistoryPanel : public QObject {
    Q_OBJECT
public:
    // `list` is named lb<Kind>History; `line` is the label above it.
    HistoryPanel(Db& db, ChangeLog::Kind kind, QLabel* line, QTreeView* list);
    ~HistoryPanel() override;

    // Reads the record's history again (nothing for key 0). A database error is shown in the
    // first line; the list then stays empty.
    void show(int recordKey);
    int rows() const;

    // The panel of an editor's History tab `page`: filled with the record `key()` names each time
    // the tab is brought to the front, and by recordShown() while it is in front.
    static HistoryPanel* onTab(Db& db, ChangeLog::Kind kind, QTabWidget* tabs, QWidget* page,
                               QLabel* line, QTreeView* list, std::function<int()> key);
    // The editor shows another record (or the same one saved or reloaded).
    void recordShown();

    // The history of one requirement in a dialog of its own (cmdRequirementHistory), modal; a
    // test driver, when set, gets the dialog shown instead.
    static void showDialog(Db& db, int requirementKey, const QString& name, QWidget* parent);
    static void setDialogTestDriver(std::function<void(QDialog&)> driver);

private:
    Db& m_db;
    ChangeLog::Kind m_kind;
    QLabel* m_line;
    QTreeView* m_list;
    HistoryModel* m_model;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_page = nullptr;
    std::function<int()> m_key;
};
