#pragma once

#include "data/EditStamp.h"
#include "ui_ProcessEditor.h"

#include <QWidget>
#include <memory>

class frmMainForm;
class KeywordLists;
class ProcessFilter;
class WhereUsed;
struct MainState;
namespace ProcessStore {
struct Header;
struct Stored;
} // namespace ProcessStore

// The Process tab: the process header editor, its keyword page and the list filter.
class ProcessEditor : public QWidget {
    Q_OBJECT
public:
    explicit ProcessEditor(frmMainForm& main, QWidget* parent = nullptr);
    ~ProcessEditor() override;

    Ui::ProcessEditor ui;

    // The header save; ProcessExitCancel runs it when the user answers Yes.
    void SaveProcessHeader();

private:
    void connectHandlers();
    void markChanged(bool nameEdited);

    void lbProcessList_Click(int row);
    void showProcess(const ProcessStore::Stored& p);
    void showBinding(int recordKey, const QString& recordSet);
    void cmdNewProcessHeader_Click();
    void cbProcessDependency_Click();
    void cbProcessFileLayout_Click();
    void cmdDeleteProcessHeader_Click();
    void cmdSaveProcessAs_Click();
    // The main window's list refills, keeping what the other tabs show.
    void refreshProcesses();
    void refreshStates();

    // After a save found another user's change: the stored process, the user's edits dropped.
    void reloadProcess();

    // The blank-name and status checks Save and Save As share.
    bool headerIsComplete();
    ProcessStore::Header header() const;

    frmMainForm& m_main;
    MainState& m_state;
    std::unique_ptr<KeywordLists> m_keywords;
    std::unique_ptr<ProcessFilter> m_filter;
    std::unique_ptr<WhereUsed> m_whereUsed;
    // The process as opened: Save writes only over this version of it.
    EditStamp m_opened;
    QString m_openedName;
};
