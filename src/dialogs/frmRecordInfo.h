#pragma once

#include "common/InfoStore.h"

#include <QDialog>
#include <functional>
#include <memory>

struct Globals;
struct MainState;
namespace Ui {
class frmRecordInfo;
}

// frmProcessInfo, frmCycleInfo and frmScheduleInfo: one design, three instances told apart by
// their kind. Each fills itself from the stored row whenever it becomes the active window, so
// it shows what is saved, not what the editor holds.
class frmRecordInfo : public QDialog {
    Q_OBJECT
public:
    frmRecordInfo(InfoStore::Kind kind, Globals& globals, const MainState& state,
                  QWidget* parent = nullptr);
    ~frmRecordInfo() override;

    // Set by the Info button before the dialog is shown. The schedule instance has no key of
    // its own: it reads the main window's current schedule when it fills.
    int iProcessKey = 0;
    int iCycleKey = 0;

    InfoStore::Kind kind() const { return m_kind; }
    // Modal; a test driver, when set, gets the dialog shown instead.
    void run();

    static void setTestDriver(std::function<void(frmRecordInfo&)> driver);

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::frmRecordInfo> m_form;
    Ui::frmRecordInfo& ui; // the form, by the name the handlers use

    int key() const;
    void Fill();

    InfoStore::Kind m_kind;
    Globals& m_globals;
    const MainState& m_state;
    bool m_filling = false;
    bool m_skipActivation = false;
};
