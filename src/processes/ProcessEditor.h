#pragma once

#include "common/KeyedRows.h"
#include "data/EditStamp.h"
#include "data/NamedKey.h"
#include "host/RecordEditor.h"

#include <memory>
#include <optional>

class EditorHost;
class FindBox;
class HistoryPanel;
class QAbstractItemModel;
class KeywordLists;
class ProcessAttributeFilter;
class ProcessFilter;
class ProcessListFilter;
class WhereUsed;
struct MainState;
namespace ProcessStore {
struct Header;
struct Stored;
} // namespace ProcessStore
namespace Ui {
class ProcessEditor;
}

// The Process tab: the process header editor, its keyword page and the list filter.
class ProcessEditor : public RecordEditor {
    Q_OBJECT
public:
    explicit ProcessEditor(EditorHost& main, QWidget* parent = nullptr);
    ~ProcessEditor() override;

    // The header save (Save); true when it stored the process.
    bool SaveProcessHeader();
    // The save the host's question runs when the user answers Yes: the header save, the list
    // keeping its selection by key, as a save that renames a record re-sorts it.
    bool save() override;
    // Opens the process of `key` as a click on its entry would, after the save question; false
    // when the list does not hold it (a filter hides it), the user cancelled or opening failed.
    bool openProcess(int key);
    // Whether its list holds the record of `key` (a filter or another version may leave it out).
    bool lists(int key) const;

    // The reference lists this tab shows, as the host reads them. A refill keeps no selection.
    void showRoles(const NamedKeys& rows);
    // The state processes: one model, which the Cycle tab's starting state shows as well.
    void showStates(const NamedKeys& rows);
    // Statuses preselect "Planning".
    void showStatuses(const NamedKeys& rows);
    // Owners, and the user filter (which shows "All").
    void showUsers(const NamedKeys& rows);
    // The version's processes (state processes of kind State), with or without the fixed "None"
    // entry first: one model shown by the process list, the dependencies a process may name (no
    // state processes) and the Cycle tab's available processes.
    void showProcesses(KeyedRowList rows);
    // The models those lists are on, for the other tabs' views.
    QAbstractItemModel* processRows();
    QAbstractItemModel* stateRows();
    // The layouts; the record sets are emptied until a layout is chosen.
    void showLayouts(const NamedKeys& rows);
    void showKeywords(const NamedKeys& rows);
    // The requirements a process may name (a model another page keeps up to date).
    void showRequirementChoices(QAbstractItemModel* choices);
    // Around a change of those choices: the shown requirement stays selected, found by its key,
    // unless it is the one removed.
    void holdRequirement();
    void restoreRequirement(int removedKey);

    void showVersion(const QString& versionText);
    // The first page; with `focusName` the name box takes the focus, as on entering the tab.
    void showFirstPage(bool focusName);
    // Ctrl+F: the focus into the process list's find box, on the first page.
    void focusFind();
    // The page that needs a stored process.
    void setSecondPageAvailable(bool available);
    QString nameShown() const override;

signals:
    // A Where Used entry naming a cycle was opened: the Cycle tab is to open it.
    void cycleToOpen(int cycleKey, const QString& name);
    // A stored process now names other requirements, or none: how many processes name each of
    // these may have changed.
    void requirementsCoverageChanged(const QList<int>& requirementKeys);

private:
    std::unique_ptr<Ui::ProcessEditor> m_form;
    Ui::ProcessEditor& ui; // the form, by the name the handlers use

    void connectHandlers();
    void markChanged(bool nameEdited);

    void lbProcessList_Click(int row);
    // Opens the entry at `row`, selected as a click selects it or as the program does.
    bool openRow(int row, bool byUser);
    // The list's selection back on the process shown, after a click that opened nothing.
    void keepShown(bool byUser);
    // A process named elsewhere (Where Used) opened as a click on its entry opens it.
    void openProcess(const NamedKey& process);
    void showProcess(const ProcessStore::Stored& p);
    void cmdNewProcessHeader_Click();
    void cbProcessDependency_Click();
    void leaveOutOfDependencies(int processKey);
    void cbProcessFileLayout_Click();
    void cmdDeleteProcessHeader_Click();
    // After process `key` was deleted (here or by another user): out of the lists, the editor
    // empty.
    void forgetDeleted(int key, int namedRequirement);
    void cmdSaveProcessAs_Click();
    // Set Fields on the processes selected in the list.
    void cmdSetProcessFields_Click();
    // The entries of these processes selected again after a refill, `current` the current one
    // when it is among them.
    void reselect(const QVector<int>& keys, int current);
    // A Ctrl- or Shift-click or key selects entries and opens nothing.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // After a save found another user's change: the stored process, the user's edits dropped.
    void reloadProcess();
    // The current process as stored, and its stamp for the next save; DbError when it fails.
    void loadProcess();
    // The process read as the current one: shown, with its stamp and keywords.
    void showLoaded(const ProcessStore::Stored& p);

    // After a save refilled the process list: scrolled back to `scrolled`, with the process
    // `key` in sight (it may have moved with a new name), not selected.
    void keepInView(int scrolled, int key);

    // The blank-name and status checks Save and Save As share.
    bool headerIsComplete();
    ProcessStore::Header header() const;

    EditorHost& m_main;
    MainState& m_state;
    // Rows first: the views and filters below hang on them.
    KeyedRowsModel m_processRows;
    KeyedRowsModel m_stateRows;
    // What the user filter chose to show in the process list instead of every process.
    KeyedRowsModel m_filteredRows;
    ProcessListFilter* m_processList = nullptr;
    KeyedRowsFilter* m_dependencies = nullptr;
    FindBox* m_findProcess = nullptr;
    std::unique_ptr<KeywordLists> m_keywords;
    HistoryPanel* m_history = nullptr; // owned by its list
    std::unique_ptr<ProcessFilter> m_filter;
    ProcessAttributeFilter* m_attributes = nullptr;
    // The last press or key on the process list: with Ctrl or Shift it only selects.
    Qt::KeyboardModifiers m_inputModifiers;
    Qt::KeyboardModifiers m_clickModifiers; // of the press a click (press and release) began with
    QPersistentModelIndex m_currentBeforePress;
    std::unique_ptr<WhereUsed> m_whereUsed;
    // The process as opened: Save writes only over this version of it.
    EditStamp m_opened;
    QString m_openedName;
    int m_openedRequirement = 0; // as loaded: the count it leaves when the save changes it
    std::optional<int> m_heldRequirement;
};
