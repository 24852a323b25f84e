#pragma once

#include <QDialog>
#include <memory>

struct Globals;
struct MainState;
namespace Ui {
class frmAppVer;
}

// Chooses, once per run, the application version everything in the main window belongs to.
class frmAppVer : public QDialog {
    Q_OBJECT
public:
    frmAppVer(Globals& globals, MainState& state, QWidget* parent = nullptr);
    ~frmAppVer() override;

    void reject() override; // Cancel and the window frame's close

private:
    std::unique_ptr<Ui::frmAppVer> m_form;
    Ui::frmAppVer& ui; // the form, by the name the handlers use

    void load();
    void selectionChanged();
    void okClicked();

    Globals& m_globals;
    MainState& m_state;
    bool m_loading = true;
    int m_lastVerKey = 0;
};
