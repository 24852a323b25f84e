#pragma once

#include "data/NamedKey.h"

#include <QObject>
#include <functional>

struct Globals;
struct MainState;
namespace Ui {
class ProcessEditor;
}

// The "Filter by" frame: narrows lbProcessList to the processes of the version that one user
// created or owns. Keeps no state besides its controls.
class ProcessFilter : public QObject {
    Q_OBJECT
public:
    // `show` puts the chosen processes into lbProcessList.
    ProcessFilter(Globals& globals, MainState& state, Ui::ProcessEditor& ui,
                  std::function<void(const NamedKeys&)> show);

private:
    void optCreatorFilter_Click();
    void optOwnerFilter_Click();
    void cbUserFilter_Click();
    bool allUsers() const;
    int user() const;
    void showProcesses(const std::function<NamedKeys()>& query);

    Globals& m_globals;
    MainState& m_state;
    Ui::ProcessEditor& ui;
    std::function<void(const NamedKeys&)> m_show;
};
