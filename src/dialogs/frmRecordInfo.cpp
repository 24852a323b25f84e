#include "dialogs/frmRecordInfo.h"

#include "common/MainState.h"
#include "common/Prompt.h"
#include "data/Globals.h"
#include "ui_frmRecordInfo.h"

#include <QEvent>

namespace {

std::function<void(frmRecordInfo&)>& testDriver()
{
    static std::function<void(frmRecordInfo&)> driver;
    return driver;
}

struct Texts {
    const char* objectName;
    const char* caption;
    const char* nameLabel;
    const char* descLabel;
    const char* errorPrefix;
};

const Texts& texts(InfoStore::Kind kind)
{
    static const Texts process{"frmProcessInfo", "Process Info", "lblProcessName", "lblProcessDesc",
                               "Error while displaying Process info: "};
    static const Texts cycle{"frmCycleInfo", "Cycle Info", "lblCycleName", "lblCycleDesc",
                             "Error while displaying Cycle info: "};
    static const Texts schedule{"frmScheduleInfo", "Schedule Info", "lblScheduleName",
                                "lblScheduleDesc", "Error while displaying Schedule info: "};
    switch (kind) {
    case InfoStore::Kind::Process:
        return process;
    case InfoStore::Kind::Cycle:
        return cycle;
    default:
        return schedule;
    }
}

} // namespace

frmRecordInfo::frmRecordInfo(InfoStore::Kind kind, Globals& globals, const MainState& state,
                             QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmRecordInfo>())
    , ui(*m_form)
    , m_kind(kind)
    , m_globals(globals)
    , m_state(state)
{
    ui.setupUi(this);
    const Texts& t = texts(kind);
    setObjectName(QLatin1String(t.objectName));
    setWindowTitle(QLatin1String(t.caption));
    ui.lblName->setObjectName(QLatin1String(t.nameLabel));
    ui.lblDesc->setObjectName(QLatin1String(t.descLabel));
    connect(ui.cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmRecordInfo::~frmRecordInfo() = default;

void frmRecordInfo::setTestDriver(std::function<void(frmRecordInfo&)> driver)
{
    testDriver() = std::move(driver);
}

void frmRecordInfo::run()
{
    // Filled before it shows as well, so it is never empty where no window manager makes it
    // the active window.
    Fill();
    if (testDriver()) {
        show();
        testDriver()(*this);
        if (isVisible())
            accept();
        return;
    }
    exec();
}

int frmRecordInfo::key() const
{
    switch (m_kind) {
    case InfoStore::Kind::Process:
        return iProcessKey;
    case InfoStore::Kind::Cycle:
        return iCycleKey;
    default:
        return m_state.iCurrentScheduleKey;
    }
}

void frmRecordInfo::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // The activation after an error message (coming back from it, or the first one after a
    // failed fill before showing) is no new one: filling again would show the same message
    // again, without end.
    if (m_skipActivation) {
        m_skipActivation = false;
        return;
    }
    if (!m_filling)
        Fill();
}

void frmRecordInfo::Fill()
{
    m_filling = true;
    try {
        const InfoStore::RecordInfo info = InfoStore::read(m_globals.repo(), m_kind, key());
        ui.lblName->setText(info.name);
        ui.lblDesc->setText(info.description);
        ui.lblCreatedBy->setText(info.createdBy);
        ui.lblDateCreated->setText(InfoStore::dateText(info.created));
        ui.lblModifiedBy->setText(info.modifiedBy);
        ui.lblDateModified->setText(InfoStore::dateText(info.modified));
    } catch (const DbError& e) {
        Prompt::error(QLatin1String(texts(m_kind).errorPrefix) + e.message());
        m_skipActivation = true;
    }
    m_filling = false;
}
