#pragma once

#include "common/KeyedRows.h"
#include "data/EditStamp.h"
#include "data/NamedKey.h"
#include "host/RecordEditor.h"
#include "sequence/SequenceOwner.h"

#include <memory>
#include <optional>

class EditorHost;
class FindBox;
class HistoryPanel;
class KeywordLists;
class QAbstractItemModel;
class ScheduleCyclesPage;
struct Globals;
struct MainState;
namespace ScheduleStore {
struct Schedule;
}
namespace Ui {
class ScheduleEditor;
}

// The Schedule tab: the schedule editor with its keywords ("Definition"), the schedule's cycle
// sequence ("Schedule Cycles", ScheduleCyclesPage), and the copy under a new name.
class ScheduleEditor : public RecordEditor {
    Q_OBJECT
public:
    explicit ScheduleEditor(EditorHost& main, QWidget* parent = nullptr);
    ~ScheduleEditor() override;

    // Click on lbScheduleList: loads the selected schedule.
    void lbScheduleList_Click(int row);
    // Opens the schedule of `key` as a click on its entry would, after the save question; false
    // when the list does not hold it, the user cancelled or opening failed.
    bool openSchedule(int key);
    // Whether its list holds the record of `key` (a filter or another version may leave it out).
    bool lists(int key) const;
    // cmdNewSchedule: an empty editor for a schedule not stored yet (after the save prompt).
    void cmdNewSchedule_Click();
    // cmdSaveSchedule; true when it stored the schedule.
    bool SaveSchedule();
    // The save the host's question runs when the user answers Yes: SaveSchedule, the list
    // keeping its selection by key, as a save that renames a record re-sorts it.
    bool save() override;
    // cmdDeleteSchedule: the schedule selected in lbScheduleList, with its keywords and cycles.
    void cmdDeleteSchedule_Click();
    // cmdSaveScheduleAs: a new schedule from the fields shown, with the shown keywords and a
    // copy of the stored sequence of the schedule shown.
    void cmdSaveScheduleAs_Click();
    // Inside a sequence edit's transaction: status "Development", stored and shown. Its
    // failure is reported here and undoes nothing of the edit (false).
    bool UpdateScheduleStatus();

    // The available cycles were refilled with the current version's: the source version
    // shows that version again, and an insert stores it.
    void availableCyclesRefilled();

    // The reference lists this tab shows, as the host reads them. A refill keeps no selection.
    // Statuses preselect "Planning".
    void showStatuses(const NamedKeys& rows);
    // The cycles a position may hold: the current version's, as the Cycle tab keeps them, or
    // (showVersionCycles) those again after another version's were shown.
    void showCycleRows(QAbstractItemModel* rows);
    void showVersionCycles();
    void showSchedules(const NamedKeys& rows);
    // The versions the available cycles come from, `versionKey` selected when given.
    void showApplications(const NamedKeys& rows, std::optional<int> versionKey);
    void showKeywords(const NamedKeys& rows);

    // The first page; with `focusName` the name box takes the focus, as on entering the tab.
    void showFirstPage(bool focusName);
    // Ctrl+F: the focus into the find box of the sequence on its page, of the schedule list
    // (on the first page) elsewhere.
    void focusFind();
    // The page that needs a stored schedule.
    void setSecondPageAvailable(bool available);
    QString nameShown() const override;

signals:
    // A copy of the open schedule pointing at another version's cycles.
    void carryScheduleRequested();

private:
    // Opens the entry at `row`, selected as a click selects it or as the program does.
    bool openRow(int row, bool byUser);
    // The list's selection back on the schedule shown, after a click that opened nothing.
    void keepShown(bool byUser);
    std::unique_ptr<Ui::ScheduleEditor> m_form;
    Ui::ScheduleEditor& ui; // the form, by the name the handlers use

    void connectChangeHandlers();
    void markChanged(bool nameEdited);
    void keywordsChanged();
    void updateDeleteEnabled();
    // The validations Save and Save As share; false (with the message shown) when refused.
    bool nameAndStatusGiven();
    ScheduleStore::Schedule fields() const;
    void setStoredRecordButtons(bool stored);
    // After schedule `key` was deleted (here or by another user): out of the lists, the editor
    // empty.
    void forgetDeleted(int key);
    // After a save found another user's change: the stored schedule, the user's edits dropped.
    void reloadSchedule();
    // The current schedule as stored, with its stamp for the next save; DbError when it fails.
    void loadSchedule();
    // The schedule read as the current one, with its stamp: shown with its keywords and cycles.
    void showLoaded(const ScheduleStore::Schedule& s, const EditStamp& stamp);
    void showStored(const ScheduleStore::Schedule& s);
    // A stored edit of the sequence (SequenceOwner::edited).
    StatusChange sequenceEdited(SequenceOwner::Status status, StatusChange undone);

    EditorHost& m_main;
    Globals& m_globals;
    MainState& m_state;
    KeyedRowsModel m_scheduleRows;
    std::unique_ptr<KeywordLists> m_keywords;
    HistoryPanel* m_history = nullptr; // owned by its list
    std::unique_ptr<ScheduleCyclesPage> m_cycles;
    FindBox* m_findSchedule = nullptr;
    // The schedule as opened or last saved here: Save writes only over this version of it.
    EditStamp m_opened;
    QString m_openedName;
    // The stamp a sequence edit wrote over m_opened, held once its transaction commits.
    std::optional<EditStamp> m_editStamp;
};
