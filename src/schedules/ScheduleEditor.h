#pragma once

#include "data/EditStamp.h"
#include "ui_ScheduleEditor.h"

#include <QWidget>
#include <memory>

class frmMainForm;
class KeywordLists;
class ScheduleCyclesPage;
struct Globals;
struct MainState;
namespace ScheduleStore {
struct Schedule;
}

// The Schedule tab: the schedule editor with its keywords ("Definition"), the schedule's cycle
// sequence ("Schedule Cycles", ScheduleCyclesPage), and the copy under a new name.
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleEditor(frmMainForm& main, QWidget* parent = nullptr);
    ~ScheduleEditor() override;

    Ui::ScheduleEditor ui;

    // Click on lbScheduleList: loads the selected schedule.
    void OpenSchedule(int row);
    // cmdNewSchedule: an empty editor for a schedule not stored yet (after the save prompt).
    void NewSchedule();
    // cmdSaveSchedule; also the save ScheduleExitCancel runs when the user answers Yes.
    void SaveSchedule();
    // cmdDeleteSchedule: the schedule selected in lbScheduleList, with its keywords and cycles.
    void DeleteSchedule();
    // cmdSaveScheduleAs: a new schedule from the fields shown, with the shown keywords and a
    // copy of the stored sequence of the schedule shown.
    void SaveScheduleAs();
    // Inside a sequence edit's transaction: status "Development", stored and shown. Its
    // failure is reported here and undoes nothing of the edit.
    void UpdateScheduleStatus();

    // RefreshCycles gave lbAvailableCycles the current version's cycles: the source version
    // shows that version again, and an insert stores it.
    void availableCyclesRefilled();

private:
    void connectChangeHandlers();
    void markChanged(bool nameEdited);
    void keywordsChanged();
    void updateDeleteEnabled();
    // The validations Save and Save As share; false (with the message shown) when refused.
    bool nameAndStatusGiven();
    ScheduleStore::Schedule fields() const;
    void setStoredRecordButtons(bool stored);
    // After a save found another user's change: the stored schedule, the user's edits dropped.
    void reloadSchedule();
    void showStored(const ScheduleStore::Schedule& s);

    frmMainForm& m_main;
    Globals& m_globals;
    MainState& m_state;
    std::unique_ptr<KeywordLists> m_keywords;
    std::unique_ptr<ScheduleCyclesPage> m_cycles;
    // The schedule as opened or last saved here: Save writes only over this version of it.
    EditStamp m_opened;
    QString m_openedName;
};
