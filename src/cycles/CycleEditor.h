#pragma once

#include "common/KeyedRows.h"
#include "cycles/CycleStore.h"
#include "host/RecordEditor.h"
#include "sequence/SequenceOwner.h"

#include <functional>
#include <memory>
#include <optional>

class EditorHost;
class FindBox;
class HistoryPanel;
class QAbstractItemModel;
class CycleProcessesPage;
class KeywordLists;
struct Globals;
struct MainState;
namespace Ui {
class CycleEditor;
}

// The Cycle tab: the cycle header editor with its keywords and Save As on the "Definition"
// page; the cycle's process sequence on the "Cycle Processes" page (CycleProcessesPage).
class CycleEditor : public RecordEditor {
    Q_OBJECT
public:
    explicit CycleEditor(EditorHost& main, QWidget* parent = nullptr);
    ~CycleEditor() override;

    // The saves of the header and of a position; true when they stored it.
    bool SaveCycleHeader();
    bool SaveCycleProcess();
    // The save the host's question runs when the user answers Yes: the header save, the list
    // keeping its selection by key, as a save that renames a record re-sorts it.
    bool save() override;
    // The pending binding of a position (the Data frame of the sequence page), asked about
    // apart from the header: its save leaves the sequence and its selection (one position or
    // several) as they are.
    EditState& positionEdit();
    // Opens the cycle of `key` as a click on its entry would, after the save questions; false
    // when this version's list does not hold it, the user cancelled or opening failed.
    bool openCycle(int key);
    // Whether its list holds the record of `key` (a filter or another version may leave it out).
    bool lists(int key) const;

    // Stores status key 6 in the shown cycle and shows "Development"; run by the sequence
    // edits inside their transaction. A failure is reported and leaves that transaction going
    // (false).
    bool UpdateCycleStatus();

    // The available processes were refilled with the current version's: the source version
    // shows that version again.
    void availableProcessesRefilled();

    // The current version's processes and its state processes, as the Process tab keeps them:
    // the available processes and the starting state show them.
    void showProcessRows(QAbstractItemModel* processes, QAbstractItemModel* states);

    // The reference lists this tab shows, as the host reads them. A refill keeps no selection.
    // Around a refill of the states: the starting state shown stays selected, by its key (the
    // next Save would otherwise store none).
    void holdState();
    void restoreState();
    // Statuses preselect "Planning".
    void showStatuses(const NamedKeys& rows);
    // The processes a position may hold: the current version's again.
    void showVersionProcesses();
    // The cycle list and the dependencies a cycle may name: one model, which the Schedule tab's
    // available cycles show as well.
    void showCycles(const NamedKeys& rows);
    QAbstractItemModel* cycleRows();
    // The layouts of the cycle and of a position; their record sets are emptied.
    void showLayouts(const NamedKeys& rows);
    // The versions the available processes come from, `versionKey` selected when given.
    void showApplications(const NamedKeys& rows, std::optional<int> versionKey);
    void showKeywords(const NamedKeys& rows);

    void showVersion(const QString& versionText);
    // The first page; with `focusName` the name box takes the focus, as on entering the tab.
    void showFirstPage(bool focusName);
    // Opens the cycle `key` as a click on its entry in the cycle list does (the save question
    // included), after `showTab` brought the tab to the front; one not in the list is reported
    // by its name.
    void openCycle(int key, const QString& name, const std::function<void()>& showTab);
    // Ctrl+F: the focus into the find box of the sequence on its page, of the cycle list
    // (on the first page) elsewhere.
    void focusFind();
    // The page that needs a stored cycle.
    void setSecondPageAvailable(bool available);
    QString nameShown() const override;

signals:
    // Carrying cycles of another version into this one, and comparing the two versions.
    void carryForwardRequested();
    void compareVersionsRequested();

private:
    std::unique_ptr<Ui::CycleEditor> m_form;
    Ui::CycleEditor& ui; // the form, by the name the handlers use

    void connectHandlers();
    void markChanged(bool nameEdited);

    void lbCycleList_Click(int row);
    // Opens the entry at `row`, selected as a click selects it or as the program does.
    bool openRow(int row, bool byUser);
    // The list's selection back on the cycle shown, after a click that opened nothing.
    void keepShown(bool byUser);
    void cmdNewCycleHeader_Click();
    void cmdDeleteCycleHeader_Click();
    // After the cycle selected was deleted (here or by another user): out of the lists, the
    // editor empty.
    void forgetDeleted();
    void cmdSaveCycleAs_Click();
    void cbCycleDependency_Click(int index);
    void cbCycleFileLayout_Click(int index);

    void showFields(const CycleStore::Cycle& c);
    void showBinding(const CycleStore::Binding& b);
    // The stored cycle `key` read as `c`: its fields, keywords and process sequence.
    void showCycle(const CycleStore::Cycle& c, int key);
    // After a save found another user's change: the stored cycle, the user's edits dropped.
    void reloadCycle();
    // A stored edit of the sequence or of a position's binding (SequenceOwner::edited).
    StatusChange sequenceEdited(SequenceOwner::Status status, StatusChange undone);
    // The fields as Save stores them; Save As keeps an empty description empty.
    CycleStore::Cycle fieldsShown(bool emptyDescriptionAsBlank) const;

    EditorHost& m_main;
    Globals& m_globals;
    MainState& m_state;
    KeyedRowsModel m_cycleRows;
    std::unique_ptr<KeywordLists> m_keywords;
    HistoryPanel* m_history = nullptr; // owned by its list
    std::unique_ptr<CycleProcessesPage> m_processes;
    FindBox* m_findCycle = nullptr;
    // The cycle as opened or last saved here: Save writes only over this version of it.
    EditStamp m_opened;
    QString m_openedName;
    // The stamp a sequence edit wrote over m_opened, held once its transaction commits.
    std::optional<EditStamp> m_editStamp;
    std::optional<int> m_heldState;
};
