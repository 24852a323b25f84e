#include "carry/CarryDialogs.h"

#include "carry/VersionCompare.h"
#include "common/FindBox.h"
#include "common/Prompt.h"
#include "common/WaitCursor.h"
#include "data/Globals.h"
#include "data/Values.h"

#include "ui_frmCarryForward.h"
#include "ui_frmCarrySchedule.h"
#include "ui_frmCompareVersions.h"

#include <QHeaderView>

namespace {

QString versionText(const ReferenceStore::EnvironmentVersion& v)
{
    return v.appName + QStringLiteral(" - ") + v.versionId;
}

void fillVersions(QComboBox* combo, const QVector<ReferenceStore::EnvironmentVersion>& versions,
                  int select)
{
    combo->clear();
    for (const auto& v : versions)
        combo->addItem(versionText(v), v.versionKey);
    combo->setCurrentIndex(select ? combo->findData(select) : (versions.isEmpty() ? -1 : 0));
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
}

// The grid fills its width rather than scrolling sideways, so the outcome (what the user reads)
// is always in view: the position as wide as its numbers, the texts sharing the rest, each
// row one line, a long text elided with the whole of it in the cell's tooltip.
void showGrid(QTableView* grid, CarryMapModel* model)
{
    grid->setModel(model);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(CarryMapModel::PositionColumn, QHeaderView::ResizeToContents);
}

} // namespace

QVector<ReferenceStore::EnvironmentVersion> carryVersions(const Globals& g, bool sameApp,
                                                          bool others)
{
    QVector<ReferenceStore::EnvironmentVersion> out;
    for (const auto& v : ReferenceStore::environmentVersions(g.repo(), g.CurrentEnvironmentKey)) {
        if (sameApp && v.appKey != g.CurrentAppKey)
            continue;
        if (others && v.versionKey == g.CurrentVersionKey)
            continue;
        out.push_back(v);
    }
    return out;
}

// ---- frmCarryForward ----

frmCarryForward::frmCarryForward(Globals& globals, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmCarryForward>())
    , ui(*m_form)
    , m_globals(globals)
{
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("Carry Forward into ") + globals.CurrentAppVersionText);
    showGrid(ui.TDBGridCarryMap, &m_map);
    m_find = FindBox::attach(ui.lbCarryCycles);
    connect(ui.cbCarryFromVersion, &QComboBox::activated, this,
            &frmCarryForward::fromVersionChosen);
    connect(ui.lbCarryCycles, &QListWidget::itemSelectionChanged, this, &frmCarryForward::preview);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui.ckCarryBindings),
                               static_cast<QAbstractButton*>(ui.ckCarryKeywords),
                               static_cast<QAbstractButton*>(ui.optMissingStop)})
        connect(b, &QAbstractButton::toggled, this, &frmCarryForward::preview);
    connect(ui.cmdCarryOK, &QPushButton::clicked, this, &frmCarryForward::cmdCarryOK_Click);
    connect(ui.cmdCarryCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmCarryForward::~frmCarryForward() = default;

bool frmCarryForward::load()
{
    try {
        fillVersions(ui.cbCarryFromVersion, carryVersions(m_globals, true, true), 0);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while loading the versions: ") + e.message());
        return false;
    }
    if (ui.cbCarryFromVersion->count() == 0) {
        Prompt::warning(QStringLiteral("The environment holds no other version of this "
                                       "application to carry cycles from."));
        return false;
    }
    fromVersionChosen();
    return true;
}

CarryStore::Options frmCarryForward::options() const
{
    CarryStore::Options o;
    o.bindings = ui.ckCarryBindings->isChecked();
    o.keywords = ui.ckCarryKeywords->isChecked();
    o.stopOnMissing = ui.optMissingStop->isChecked();
    return o;
}

void frmCarryForward::fromVersionChosen()
{
    const int from = ui.cbCarryFromVersion->currentData().toInt();
    QSignalBlocker quiet(ui.lbCarryCycles);
    ui.lbCarryCycles->clear();
    try {
        for (const NamedKey& c : ReferenceStore::cycles(m_globals.repo(), from)) {
            auto* item = new QListWidgetItem(c.name, ui.lbCarryCycles);
            item->setData(Qt::UserRole, c.key);
        }
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while loading the cycles: ") + e.message());
    }
    preview();
}

void frmCarryForward::preview()
{
    QVector<CarryStore::CyclePlan> plans;
    const int from = ui.cbCarryFromVersion->currentData().toInt();
    const CarryStore::Options o = options();
    WaitCursor wait;
    try {
        for (int row = 0; row < ui.lbCarryCycles->count(); ++row) {
            QListWidgetItem* item = ui.lbCarryCycles->item(row);
            if (item->isSelected())
                plans.push_back(CarryStore::planCycle(m_globals.repo(),
                                                      item->data(Qt::UserRole).toInt(), from,
                                                      m_globals.CurrentVersionKey, o));
        }
    } catch (const DbError& e) {
        wait.pause();
        Prompt::error(QStringLiteral("Error while previewing the carry: ") + e.message());
    }
    m_map.showCycles(plans);
}

void frmCarryForward::cmdCarryOK_Click()
{
    QVector<int> keys;
    for (int row = 0; row < ui.lbCarryCycles->count(); ++row)
        if (ui.lbCarryCycles->item(row)->isSelected())
            keys << ui.lbCarryCycles->item(row)->data(Qt::UserRole).toInt();
    if (keys.isEmpty()) {
        Prompt::warning(QStringLiteral("Select the cycles to carry."));
        return;
    }
    {
        WaitCursor wait;
        m_results = CarryStore::carryCycles(
            m_globals.repo(), keys, ui.cbCarryFromVersion->currentData().toInt(),
            m_globals.CurrentVersionKey, options(), m_globals.CurrentUserKey, Values::now());
    }
    Prompt::message(CarryStore::summaryText(m_results));
    accept();
}

// ---- frmCarrySchedule ----

frmCarrySchedule::frmCarrySchedule(Globals& globals, int scheduleKey, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmCarrySchedule>())
    , ui(*m_form)
    , m_globals(globals)
    , m_scheduleKey(scheduleKey)
{
    ui.setupUi(this);
    showGrid(ui.TDBGridCarryMap, &m_map);
    connect(ui.cbCarryToVersion, &QComboBox::activated, this, &frmCarrySchedule::preview);
    connect(ui.txtCarryScheduleName, &QLineEdit::editingFinished, this, &frmCarrySchedule::preview);
    connect(ui.cmdCarryOK, &QPushButton::clicked, this, &frmCarrySchedule::cmdCarryOK_Click);
    connect(ui.cmdCarryCancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmCarrySchedule::~frmCarrySchedule() = default;

bool frmCarrySchedule::load()
{
    try {
        fillVersions(ui.cbCarryToVersion, carryVersions(m_globals, false, false),
                     m_globals.CurrentVersionKey);
        const CarryStore::SchedulePlan p = CarryStore::planSchedule(
            m_globals.repo(), m_scheduleKey, ui.cbCarryToVersion->currentData().toInt(), QString(),
            m_globals.CurrentEnvironmentKey);
        setWindowTitle(QStringLiteral("Carry ") + p.sourceName + QStringLiteral(" to Version"));
        ui.txtCarryScheduleName->setText(p.sourceName);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while loading the schedule: ") + e.message());
        return false;
    }
    preview();
    return true;
}

void frmCarrySchedule::preview()
{
    WaitCursor wait;
    try {
        m_map.showSchedule(CarryStore::planSchedule(
            m_globals.repo(), m_scheduleKey, ui.cbCarryToVersion->currentData().toInt(),
            ui.txtCarryScheduleName->text(), m_globals.CurrentEnvironmentKey));
    } catch (const DbError& e) {
        wait.pause();
        Prompt::error(QStringLiteral("Error while previewing the carry: ") + e.message());
    }
}

void frmCarrySchedule::cmdCarryOK_Click()
{
    const QString name = ui.txtCarryScheduleName->text();
    if (name.isEmpty()) {
        Prompt::warning(QStringLiteral("Schedule name cannot be blank"));
        ui.txtCarryScheduleName->setFocus();
        return;
    }
    {
        WaitCursor wait;
        m_result = CarryStore::carrySchedule(
            m_globals.repo(), m_scheduleKey, ui.cbCarryToVersion->currentData().toInt(), name,
            m_globals.CurrentEnvironmentKey, m_globals.CurrentUserKey, Values::now());
    }
    if (!m_result.carried && m_result.plan.nameTaken) {
        // As Save As refuses it: the user chooses another name and tries again.
        Prompt::warning(m_result.reason);
        ui.txtCarryScheduleName->setFocus();
        return;
    }
    if (!m_result.carried) {
        Prompt::error(QStringLiteral("Error while carrying the Schedule: ") + m_result.reason);
        return;
    }
    Prompt::message(CarryStore::summaryText(m_result));
    accept();
}

// ---- frmCompareVersions ----

frmCompareVersions::frmCompareVersions(Globals& globals, std::function<void(int)> print,
                                       QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmCompareVersions>())
    , ui(*m_form)
    , m_globals(globals)
    , m_print(std::move(print))
{
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("Compare ") + globals.CurrentAppVersionText);
    connect(ui.cbCompareWithVersion, &QComboBox::activated, this, &frmCompareVersions::compare);
    connect(ui.cmdComparePrint, &QPushButton::clicked, this, [this] {
        if (m_print && ui.cbCompareWithVersion->currentIndex() >= 0)
            m_print(ui.cbCompareWithVersion->currentData().toInt());
    });
    connect(ui.cmdCompareClose, &QPushButton::clicked, this, &QDialog::accept);
    // Enter closes the comparison; printing is asked for by its own button.
    ui.cmdCompareClose->setDefault(true);
}

frmCompareVersions::~frmCompareVersions() = default;

bool frmCompareVersions::load()
{
    try {
        fillVersions(ui.cbCompareWithVersion, carryVersions(m_globals, true, true), 0);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while loading the versions: ") + e.message());
        return false;
    }
    if (ui.cbCompareWithVersion->count() == 0) {
        Prompt::warning(QStringLiteral("The environment holds no other version of this "
                                       "application to compare with."));
        return false;
    }
    compare();
    return true;
}

QString frmCompareVersions::shownHtml() const
{
    return m_html;
}

void frmCompareVersions::compare()
{
    WaitCursor wait;
    try {
        const int other = ui.cbCompareWithVersion->currentData().toInt();
        m_html = VersionCompare::reportHtml(
            VersionCompare::compare(m_globals.repo(), m_globals.CurrentVersionKey, other),
            m_globals.CurrentAppVersionText, ui.cbCompareWithVersion->currentText());
    } catch (const DbError& e) {
        wait.pause();
        Prompt::error(QStringLiteral("Error while comparing the versions: ") + e.message());
        m_html.clear();
    }
    ui.txtComparison->setHtml(m_html);
}
