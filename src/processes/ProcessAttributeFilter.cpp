#include "processes/ProcessAttributeFilter.h"

#include "common/AccessibleNames.h"
#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "common/WaitCursor.h"
#include "data/Globals.h"
#include "ui_ProcessAttributeFilter.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QListView>
#include <QLocale>
#include <QSettings>
#include <QSignalBlocker>

using ProcessFieldsStore::Filter;

namespace {

constexpr int kAll = -1; // the "All" entry's key: 0 is "None"

// The user's own configuration file, where the main window keeps its place.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                     QStringLiteral("Tarsel"));
}

const QString kGroup = QStringLiteral("ProcessFilters/");
const QString kUnfolded = kGroup + QStringLiteral("expanded");

} // namespace

// ---- the list's filter ----

void ProcessListFilter::setSourceModel(QAbstractItemModel* model)
{
    m_rows = qobject_cast<const KeyedRowsModel*>(model);
    KeyedRowsFilter::setSourceModel(model);
}

void ProcessListFilter::setKeys(std::optional<QSet<int>> keys)
{
    if (!keys && !m_keys)
        return;
    m_keys = std::move(keys);
    baseRowsReplaced();
}

bool ProcessListFilter::acceptsBaseRow(int sourceRow) const
{
    if (!KeyedRowsFilter::acceptsBaseRow(sourceRow))
        return false;
    if (!m_keys || !m_rows)
        return true;
    return m_keys->contains(m_rows->rows()[sourceRow].key);
}

// ---- the filter row ----

ProcessAttributeFilter::ProcessAttributeFilter(Globals& globals, MainState& state,
                                               ProcessListFilter& list, QAbstractItemView* view,
                                               QWidget* parent)
    : QWidget(parent)
    , m_form(std::make_unique<Ui::ProcessAttributeFilter>())
    , ui(*m_form)
    , m_globals(globals)
    , m_state(state)
    , m_list(list)
    , m_view(view)
{
    ui.setupUi(this);
    ListFill::combo(ui.cbFilterManual, {{kAll, QStringLiteral("All")},
                                        {0, QStringLiteral("Manual")},
                                        {1, QStringLiteral("Automated")}});
    ui.cbFilterRequirement->setPlaceholderText(QStringLiteral("All"));
    load();
    ListFill::select(ui.cbFilterManual, m_filter.automated ? (*m_filter.automated ? 2 : 1) : 0);
    ui.ckFilterState->setChecked(m_filter.stateOnly);
    ui.ckFilterNoCycle->setChecked(m_filter.inNoCycle);
    ui.ckFilterNoRequirement->setChecked(m_filter.noRequirement);
    // Folded unless the user left it open.
    const bool open = userSettings().value(kUnfolded).toBool();
    ui.cmdShowFilters->setChecked(open);
    unfold(open);
    connect(ui.cmdShowFilters, &QToolButton::toggled, this, [this](bool open) {
        unfold(open);
        userSettings().setValue(kUnfolded, open);
    });
    ui.lblFilterSummary->installEventFilter(this);
    showSummary();

    // The application's keywords: the window hands the editor its keyword lists only when a
    // record is new.
    try {
        showKeywords(ReferenceStore::keywords(globals.repo(), globals.CurrentAppKey));
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error refreshing process keywords: ") + e.message());
    }

    connect(ui.cbFilterStatus, &QComboBox::activated, this,
            [this] { choose(ui.cbFilterStatus, &Filter::statusKey); });
    connect(ui.cbFilterOwner, &QComboBox::activated, this,
            [this] { choose(ui.cbFilterOwner, &Filter::ownerKey); });
    connect(ui.cbFilterRole, &QComboBox::activated, this,
            [this] { choose(ui.cbFilterRole, &Filter::roleKey); });
    connect(ui.cbFilterKeyword, &QComboBox::activated, this,
            [this] { choose(ui.cbFilterKeyword, &Filter::keywordKey); });
    connect(ui.cbFilterRequirement, &QComboBox::activated, this,
            [this] { choose(ui.cbFilterRequirement, &Filter::requirementKey); });
    connect(ui.cbFilterManual, &QComboBox::activated, this, &ProcessAttributeFilter::chooseManual);
    for (QCheckBox* c : {ui.ckFilterState, ui.ckFilterNoCycle, ui.ckFilterNoRequirement})
        connect(c, &QCheckBox::clicked, this, &ProcessAttributeFilter::checksChanged);
    connect(ui.cmdClearFilters, &QPushButton::clicked, this, &ProcessAttributeFilter::clearFilters);
}

ProcessAttributeFilter::~ProcessAttributeFilter() = default;

QSize ProcessAttributeFilter::minimumSizeHint() const
{
    return QWidget::minimumSizeHint().expandedTo(
        QSize(ui.grpAttributeFilter->minimumSizeHint().width(), 0));
}

void ProcessAttributeFilter::precedeInTabOrder(QWidget* next)
{
    // The toolkit orders only widgets that take the focus: the one before `next` (a group, the
    // page) may take none, so it takes it while the row moves in after it.
    QWidget* const first = next->previousInFocusChain();
    const Qt::FocusPolicy policy = first->focusPolicy();
    if (policy == Qt::NoFocus)
        first->setFocusPolicy(Qt::TabFocus);
    QWidget* before = first;
    // In reading order: the toggle line, then the boxes it unfolds.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.cmdShowFilters, ui.cmdClearFilters, ui.cbFilterStatus, ui.cbFilterOwner,
             ui.cbFilterRole, ui.cbFilterKeyword, ui.cbFilterManual, ui.ckFilterState,
             ui.cbFilterRequirement, ui.ckFilterNoCycle, ui.ckFilterNoRequirement}) {
        QWidget::setTabOrder(before, w);
        before = w;
        // The requirement's Find box, once it has one, stays right after it.
        QWidget* const box = w->nextInFocusChain();
        if (w == ui.cbFilterRequirement && qobject_cast<FindBox*>(box) &&
            box->objectName() == FindBox::nameFor(w->objectName()))
            before = box;
    }
    if (policy == Qt::NoFocus)
        first->setFocusPolicy(policy);
}

void ProcessAttributeFilter::fillCombo(QComboBox* combo, const NamedKeys& rows, bool withNone,
                                       std::optional<int> Filter::*part)
{
    NamedKeys entries{{kAll, QStringLiteral("All")}};
    if (withNone)
        entries.push_back({0, QStringLiteral("None")});
    entries += rows;
    ListFill::combo(combo, entries);
    // The choice kept from before, while the list still offers it.
    int index = ComboIndexByItemData(combo, (m_filter.*part).value_or(kAll));
    // (An empty list is one not read yet: the choice waits for it.)
    if (index < 0 && (m_filter.*part) && !rows.isEmpty()) {
        m_filter.*part = std::nullopt;
        index = 0;
        save();
        refilter();
    }
    ListFill::select(combo, index);
    showSummary();
}

void ProcessAttributeFilter::showStatuses(const NamedKeys& rows)
{
    fillCombo(ui.cbFilterStatus, rows, false, &Filter::statusKey);
}

void ProcessAttributeFilter::showUsers(const NamedKeys& rows)
{
    fillCombo(ui.cbFilterOwner, rows, true, &Filter::ownerKey);
}

void ProcessAttributeFilter::showRoles(const NamedKeys& rows)
{
    fillCombo(ui.cbFilterRole, rows, true, &Filter::roleKey);
}

void ProcessAttributeFilter::showKeywords(const NamedKeys& rows)
{
    fillCombo(ui.cbFilterKeyword, rows, false, &Filter::keywordKey);
}

void ProcessAttributeFilter::showRequirementChoices(QAbstractItemModel* choices)
{
    QComboBox* combo = ui.cbFilterRequirement;
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    {
        const QSignalBlocker block(combo);
        combo->setModel(choices);
    }
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    // "Find in Requirement", as the page's other Find boxes are named. The page's own naming
    // would take the caption label, whose name ends the same, for what the box narrows.
    FindBox::attach(combo)->setAccessibleName(
        QStringLiteral("Find in ") + AccessibleNames::captionText(ui.lblFilterRequirement->text()));
    // After a refill of the requirements the choice is found again by its key.
    connect(choices, &QAbstractItemModel::modelReset, this,
            &ProcessAttributeFilter::showRequirement);
    showRequirement();
}

void ProcessAttributeFilter::showRequirement()
{
    QComboBox* combo = ui.cbFilterRequirement;
    const int index =
        m_filter.requirementKey ? ComboIndexByItemData(combo, *m_filter.requirementKey) : -1;
    // A requirement removed since it was chosen lets every process through again (the choices
    // are known once they hold more than their "None").
    if (index < 0 && m_filter.requirementKey && combo->count() > 1) {
        m_filter.requirementKey = std::nullopt;
        apply();
    }
    ListFill::select(combo, index);
    showSummary();
}

void ProcessAttributeFilter::choose(QComboBox* combo, std::optional<int> Filter::*part)
{
    if (m_state.bRefreshing)
        return;
    const int key = combo->currentIndex() < 0 ? kAll : combo->currentData().toInt();
    m_filter.*part = key == kAll ? std::nullopt : std::optional(key);
    apply();
}

void ProcessAttributeFilter::chooseManual()
{
    if (m_state.bRefreshing)
        return;
    const int key = ui.cbFilterManual->currentData().toInt();
    m_filter.automated = key == kAll ? std::nullopt : std::optional(key == 1);
    apply();
}

void ProcessAttributeFilter::checksChanged()
{
    if (m_state.bRefreshing)
        return;
    m_filter.stateOnly = ui.ckFilterState->isChecked();
    m_filter.inNoCycle = ui.ckFilterNoCycle->isChecked();
    m_filter.noRequirement = ui.ckFilterNoRequirement->isChecked();
    apply();
}

void ProcessAttributeFilter::clearFilters()
{
    if (m_state.bRefreshing)
        return;
    m_filter = Filter();
    for (QComboBox* c : {ui.cbFilterStatus, ui.cbFilterOwner, ui.cbFilterRole, ui.cbFilterKeyword,
                         ui.cbFilterManual})
        ListFill::select(c, c->count() > 0 ? 0 : -1);
    ListFill::select(ui.cbFilterRequirement, -1);
    for (QCheckBox* c : {ui.ckFilterState, ui.ckFilterNoCycle, ui.ckFilterNoRequirement})
        c->setChecked(false);
    apply();
}

void ProcessAttributeFilter::apply()
{
    save();
    showSummary();
    refilter();
}

void ProcessAttributeFilter::unfold(bool open)
{
    ui.cmdShowFilters->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // Folding the box that has the keyboard leaves it on the toggle, not further down the page.
    if (!open && ui.grpAttributeFilter->isAncestorOf(window()->focusWidget()))
        ui.cmdShowFilters->setFocus(Qt::OtherFocusReason);
    ui.grpAttributeFilter->setVisible(open);
    ui.lblFilterSummary->setVisible(!open);
}

// "Status: Planning; In no cycle": the filters set, in the order of their boxes.
void ProcessAttributeFilter::showSummary()
{
    QStringList parts;
    const auto chosen = [&](const QLabel* label, const QComboBox* combo, bool set) {
        if (set)
            parts << label->text() + QLatin1Char(' ') + combo->currentText();
    };
    chosen(ui.lblFilterStatus, ui.cbFilterStatus, m_filter.statusKey.has_value());
    chosen(ui.lblFilterOwner, ui.cbFilterOwner, m_filter.ownerKey.has_value());
    chosen(ui.lblFilterRole, ui.cbFilterRole, m_filter.roleKey.has_value());
    chosen(ui.lblFilterKeyword, ui.cbFilterKeyword, m_filter.keywordKey.has_value());
    chosen(ui.lblFilterManual, ui.cbFilterManual, m_filter.automated.has_value());
    if (m_filter.stateOnly)
        parts << ui.ckFilterState->text();
    chosen(ui.lblFilterRequirement, ui.cbFilterRequirement, m_filter.requirementKey.has_value());
    if (m_filter.inNoCycle)
        parts << ui.ckFilterNoCycle->text();
    if (m_filter.noRequirement)
        parts << ui.ckFilterNoRequirement->text();
    m_summary = parts.join(QStringLiteral("; "));
    ui.lblFilterSummary->setToolTip(m_summary);
    // A screen reader on the folded toggle hears what it hides.
    ui.cmdShowFilters->setAccessibleDescription(m_summary);
    elideSummary();
}

void ProcessAttributeFilter::elideSummary()
{
    QLabel* label = ui.lblFilterSummary;
    label->setText(label->fontMetrics().elidedText(m_summary, Qt::ElideRight, label->width()));
}

bool ProcessAttributeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.lblFilterSummary && event->type() == QEvent::Resize)
        elideSummary();
    return QWidget::eventFilter(watched, event);
}

void ProcessAttributeFilter::refilter()
{
    std::optional<QSet<int>> keys;
    if (m_filter.any()) {
        try {
            WaitCursor wait;
            const QVector<int> found = ProcessFieldsStore::filtered(
                m_globals.repo(), m_globals.CurrentVersionKey, m_filter);
            keys = QSet<int>(found.cbegin(), found.cend());
        } catch (const DbError& e) {
            // The list keeps what it showed.
            Prompt::error(QStringLiteral("Error while filtering Processes: ") + e.message());
            return;
        }
    }
    {
        // The toolkit makes another entry current when the current one goes: that opens nothing,
        // and the entries still shown keep their selection.
        const QSignalBlocker block(m_view);
        m_list.setKeys(std::move(keys));
    }
    emit listNarrowed();
}

void ProcessAttributeFilter::showCount(int shown, int total)
{
    if (!m_list.narrowed()) {
        ui.lblFilterCount->clear();
        return;
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    ui.lblFilterCount->setText(
        QStringLiteral("%1 of %2").arg(locale.toString(shown), locale.toString(total)));
}

void ProcessAttributeFilter::save() const
{
    QSettings s = userSettings();
    const auto put = [&](const char* name, const std::optional<int>& key) {
        if (key)
            s.setValue(kGroup + QLatin1String(name), *key);
        else
            s.remove(kGroup + QLatin1String(name));
    };
    put("status", m_filter.statusKey);
    put("owner", m_filter.ownerKey);
    put("role", m_filter.roleKey);
    put("keyword", m_filter.keywordKey);
    put("requirement", m_filter.requirementKey);
    put("automated", m_filter.automated ? std::optional(int(*m_filter.automated)) : std::nullopt);
    s.setValue(kGroup + QStringLiteral("stateProcess"), m_filter.stateOnly);
    s.setValue(kGroup + QStringLiteral("inNoCycle"), m_filter.inNoCycle);
    s.setValue(kGroup + QStringLiteral("namesNoRequirement"), m_filter.noRequirement);
}

void ProcessAttributeFilter::load()
{
    const QSettings s = userSettings();
    const auto get = [&](const char* name) -> std::optional<int> {
        bool ok = false;
        const int key = s.value(kGroup + QLatin1String(name)).toInt(&ok);
        return ok && key >= 0 ? std::optional(key) : std::nullopt;
    };
    m_filter.statusKey = get("status");
    m_filter.ownerKey = get("owner");
    m_filter.roleKey = get("role");
    m_filter.keywordKey = get("keyword");
    m_filter.requirementKey = get("requirement");
    if (const auto automated = get("automated"))
        m_filter.automated = *automated != 0;
    m_filter.stateOnly = s.value(kGroup + QStringLiteral("stateProcess")).toBool();
    m_filter.inNoCycle = s.value(kGroup + QStringLiteral("inNoCycle")).toBool();
    m_filter.noRequirement = s.value(kGroup + QStringLiteral("namesNoRequirement")).toBool();
}
