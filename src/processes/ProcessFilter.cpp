#include "processes/ProcessFilter.h"

#include "common/MainState.h"
#include "common/Prompt.h"
#include "data/Globals.h"
#include "processes/ProcessStore.h"
#include "ui_ProcessEditor.h"

using ProcessStore::ListOrder;

ProcessFilter::ProcessFilter(Globals& globals, MainState& state, Ui::ProcessEditor& ui,
                             std::function<void(const NamedKeys&)> show)
    : m_globals(globals)
    , m_state(state)
    , ui(ui)
    , m_show(std::move(show))
{
    connect(ui.optCreatorFilter, &QRadioButton::clicked, this,
            &ProcessFilter::optCreatorFilter_Click);
    connect(ui.optOwnerFilter, &QRadioButton::clicked, this, &ProcessFilter::optOwnerFilter_Click);
    connect(ui.cbUserFilter, &QComboBox::activated, this, &ProcessFilter::cbUserFilter_Click);
}

bool ProcessFilter::allUsers() const
{
    return ui.cbUserFilter->currentText() == QLatin1String("All");
}

int ProcessFilter::user() const
{
    return ui.cbUserFilter->currentData().toInt();
}

void ProcessFilter::optCreatorFilter_Click()
{
    if (m_state.bRefreshing)
        return;
    ui.cbUserFilter->setFocus();
    if (allUsers())
        return; // the list keeps what it shows
    showProcesses([this] {
        return ProcessStore::processesCreatedBy(m_globals.repo(), m_globals.CurrentVersionKey,
                                                user());
    });
}

void ProcessFilter::optOwnerFilter_Click()
{
    if (m_state.bRefreshing)
        return;
    ui.cbUserFilter->setFocus();
    showProcesses([this] {
        Db& db = m_globals.repo();
        const int version = m_globals.CurrentVersionKey;
        return allUsers() ? ProcessStore::processes(db, version, ListOrder::ByName)
                          : ProcessStore::processesOwnedBy(db, version, user());
    });
}

void ProcessFilter::cbUserFilter_Click()
{
    if (m_state.bRefreshing)
        return;
    showProcesses([this] {
        Db& db = m_globals.repo();
        const int version = m_globals.CurrentVersionKey;
        if (allUsers())
            return ProcessStore::processes(db, version, ListOrder::AsStored);
        return ui.optOwnerFilter->isChecked()
                   ? ProcessStore::processesOwnedBy(db, version, user())
                   : ProcessStore::processesCreatedBy(db, version, user());
    });
}

void ProcessFilter::showProcesses(const std::function<NamedKeys()>& query)
{
    try {
        m_show(query());
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while setting user filter : ") + e.message());
    }
}
