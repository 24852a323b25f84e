#include "context/frmAppVer.h"

#include "common/AccessibleNames.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "data/Globals.h"
#include "settings/ModRegistry.h"
#include "ui_frmAppVer.h"

namespace {
const QString kSuiteKey = QStringLiteral("SOFTWARE\\Orvanta\\Quillon");
const QString kTarselKey = QStringLiteral("SOFTWARE\\Orvanta\\Quillon\\Tarsel");

QString entryText(const ReferenceStore::EnvironmentVersion& v)
{
    return v.appName + QStringLiteral(" - ") + v.versionId;
}
} // namespace

frmAppVer::frmAppVer(Globals& globals, MainState& state, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmAppVer>())
    , ui(*m_form)
    , m_globals(globals)
    , m_state(state)
{
    ui.setupUi(this);
    AccessibleNames::nameControls(this);
    connect(ui.cbApps, &QComboBox::activated, this, &frmAppVer::selectionChanged);
    connect(ui.cmdAppVerOK, &QPushButton::clicked, this, &frmAppVer::okClicked);
    connect(ui.cmdAppVerCancel, &QPushButton::clicked, this, &frmAppVer::reject);
    load();
}

frmAppVer::~frmAppVer() = default;

void frmAppVer::load()
{
    m_loading = true;
    m_state.bCancel = false;
    const int environmentKey =
        ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kSuiteKey,
                                   QStringLiteral("EnvironmentKey"))
            .value_or(0);
    QVector<ReferenceStore::EnvironmentVersion> filled;
    try {
        const auto versions =
            ReferenceStore::environmentVersions(m_globals.repo(), environmentKey, &filled);
        NamedKeys entries;
        for (const auto& v : versions)
            entries.push_back({v.versionKey, entryText(v)});
        ListFill::combo(ui.cbApps, entries);
        m_lastVerKey = ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kTarselKey,
                                                  QStringLiteral("LastVerKey"))
                           .value_or(0);
        int index = m_lastVerKey != 0 ? ComboIndexByItemData(ui.cbApps, m_lastVerKey) : 0;
        if (index < 0) {
            index = 0;
            m_lastVerKey = 0;
        }
        if (ui.cbApps->count() == 0)
            throw DbError(noCurrentRecordMessage());
        ListFill::select(ui.cbApps, index);
        m_loading = false;
    } catch (const DbError& e) {
        // Show what could be filled; selection changes stay ignored from here on.
        NamedKeys entries;
        for (const auto& v : filled)
            entries.push_back({v.versionKey, entryText(v)});
        ListFill::combo(ui.cbApps, entries);
        Prompt::error(QStringLiteral("Error while refreshing Application list : ") + e.message());
    }
}

void frmAppVer::selectionChanged()
{
    if (m_loading || ui.cbApps->currentIndex() < 0)
        return;
    try {
        const int versionKey = ui.cbApps->currentData().toInt();
        const int appKey = ReferenceStore::appOfVersion(m_globals.repo(), versionKey);
        m_globals.CurrentVersionKey = versionKey;
        m_globals.CurrentAppKey = appKey;
        m_globals.CurrentAppVersionText = ui.cbApps->currentText();
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing apps : ") + e.message());
    }
}

void frmAppVer::okClicked()
{
    if (ui.cbApps->currentIndex() < 0) {
        // An environment without versions: there is nothing to work on.
        Prompt::warning(QStringLiteral("There is no application version to choose in this test "
                                       "environment. Choose Cancel to end Tarsel."));
        return;
    }
    const int versionKey = ui.cbApps->currentData().toInt();
    int appKey = 0;
    try {
        appKey = ReferenceStore::appOfVersion(m_globals.repo(), versionKey);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing apps : ") + e.message());
        return;
    }
    m_globals.CurrentVersionKey = versionKey;
    m_globals.CurrentAppKey = appKey;
    m_globals.CurrentAppVersionText = ui.cbApps->currentText();
    ModRegistry::WriteRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kTarselKey,
                                QStringLiteral("LastVerKey"), versionKey);
    m_state.bCancel = false;
    accept();
}

void frmAppVer::reject()
{
    m_state.bCancel = true;
    QDialog::reject();
}
