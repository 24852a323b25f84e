#include "processes/frmSetFields.h"

#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "common/WaitCursor.h"
#include "data/Globals.h"
#include "data/Values.h"
#include "ui_frmSetFields.h"

#include <QListView>
#include <QLocale>
#include <QSet>
#include <QSignalBlocker>

using ProcessFieldsStore::Fields;
using ProcessFieldsStore::Selection;

namespace {

constexpr int kNamesShown = 20;

QString number(qsizetype n)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qlonglong(n));
}

// The key a chooser stands for: 0 for "None".
std::optional<int> chosenKey(const QComboBox* c)
{
    if (c->currentIndex() < 0)
        return std::nullopt;
    return c->currentData().toInt();
}

// A chooser on one of the editor's models, keeping the editor's choice rules: the list as it is,
// nothing chosen until the user chooses (the status alone preselects "Planning").
void showOn(QComboBox* combo, QAbstractItemModel* model)
{
    const QSignalBlocker block(combo);
    combo->setModel(model);
    combo->setCurrentIndex(-1);
}

} // namespace

frmSetFields::frmSetFields(Globals& globals, Selection selection, const Choices& choices,
                           QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::frmSetFields>())
    , ui(*m_form)
    , m_globals(globals)
    , m_selection(std::move(selection))
{
    ui.setupUi(this);
    ui.lblSetCount->setText(number(m_selection.size()) + QStringLiteral(" processes selected"));
    showOn(ui.cbSetStatus, choices.statuses);
    ListFill::select(ui.cbSetStatus, ComboIndexByText(ui.cbSetStatus, QStringLiteral("Planning")));
    showOn(ui.cbSetRole, choices.roles);
    showOn(ui.cbSetOwner, choices.owners);
    ui.cbSetRequirement->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui.cbSetRequirement->setMinimumContentsLength(16);
    showOn(ui.cbSetRequirement, choices.requirements);
    // A million requirements are not measured one by one when the list drops down.
    if (auto* view = qobject_cast<QListView*>(ui.cbSetRequirement->view()))
        view->setUniformItemSizes(true);
    FindBox::attach(ui.cbSetRequirement);
    ListFill::combo(ui.cbAddKeyword, choices.keywords);
    ListFill::combo(ui.cbRemoveKeyword, choices.keywords);

    // Choosing a value ticks its field: the choice is what the user means to set.
    const QList<std::pair<QComboBox*, QCheckBox*>> pairs{
        {ui.cbSetStatus, ui.ckSetStatus},   {ui.cbSetRole, ui.ckSetRole},
        {ui.cbSetOwner, ui.ckSetOwner},     {ui.cbSetRequirement, ui.ckSetRequirement},
        {ui.cbAddKeyword, ui.ckAddKeyword}, {ui.cbRemoveKeyword, ui.ckRemoveKeyword}};
    for (const auto& [combo, tick] : pairs) {
        QCheckBox* box = tick;
        connect(combo, &QComboBox::activated, this, [this, box] {
            box->setChecked(true);
            updateApply();
        });
        connect(tick, &QCheckBox::toggled, this, &frmSetFields::updateApply);
    }
    for (QRadioButton* o : {ui.optSetManual, ui.optSetAutomated})
        connect(o, &QRadioButton::clicked, this, [this] {
            ui.ckSetManual->setChecked(true);
            updateApply();
        });
    connect(ui.ckSetManual, &QCheckBox::toggled, this, &frmSetFields::updateApply);
    connect(ui.cmdSetApply, &QPushButton::clicked, this, &frmSetFields::cmdSetApply_Click);
    connect(ui.cmdSetCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateApply();
}

frmSetFields::~frmSetFields() = default;

void frmSetFields::updateApply()
{
    bool any = false;
    for (const QCheckBox* c : {ui.ckSetStatus, ui.ckSetRole, ui.ckSetOwner, ui.ckSetRequirement,
                               ui.ckSetManual, ui.ckAddKeyword, ui.ckRemoveKeyword})
        any = any || c->isChecked();
    ui.cmdSetApply->setEnabled(any);
}

std::optional<Fields> frmSetFields::ticked()
{
    Fields f;
    const auto refuse = [](QWidget* focus, const QString& text) {
        Prompt::warning(text);
        focus->setFocus();
        return std::nullopt;
    };
    if (ui.ckSetStatus->isChecked()) {
        // A status is required, as the editor's Save requires one.
        if (ui.cbSetStatus->currentText().isEmpty())
            return refuse(ui.cbSetStatus, QStringLiteral("Status field is required"));
        f.statusKey = chosenKey(ui.cbSetStatus);
    }
    // Nothing chosen in an optional field stores none, as Save stores it.
    if (ui.ckSetRole->isChecked())
        f.roleKey = chosenKey(ui.cbSetRole).value_or(0);
    if (ui.ckSetOwner->isChecked())
        f.ownerKey = chosenKey(ui.cbSetOwner).value_or(0);
    if (ui.ckSetRequirement->isChecked())
        f.requirementKey = chosenKey(ui.cbSetRequirement).value_or(0);
    if (ui.ckSetManual->isChecked())
        f.automated = ui.optSetAutomated->isChecked();
    if (ui.ckAddKeyword->isChecked()) {
        if (!chosenKey(ui.cbAddKeyword))
            return refuse(ui.cbAddKeyword, QStringLiteral("Choose the keyword to add"));
        f.addKeyword = chosenKey(ui.cbAddKeyword);
    }
    if (ui.ckRemoveKeyword->isChecked()) {
        if (!chosenKey(ui.cbRemoveKeyword))
            return refuse(ui.cbRemoveKeyword, QStringLiteral("Choose the keyword to remove"));
        f.removeKeyword = chosenKey(ui.cbRemoveKeyword);
    }
    if (f.addKeyword && f.removeKeyword && *f.addKeyword == *f.removeKeyword)
        return refuse(ui.cbRemoveKeyword,
                      QStringLiteral("A keyword cannot be added and removed at once"));
    return f;
}

QString frmSetFields::changedQuestion(const Selection& moved, int others)
{
    QStringList lines;
    for (int i = 0; i < moved.size() && i < kNamesShown; ++i)
        lines << moved[i].name;
    if (moved.size() > kNamesShown)
        lines << QStringLiteral("and %1 more").arg(number(moved.size() - kNamesShown));
    return QStringLiteral("These Processes were changed or deleted by another user since you "
                          "selected them:\n\n") +
           lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nSet the fields on the other %1?").arg(number(others));
}

void frmSetFields::cmdSetApply_Click()
{
    const std::optional<Fields> f = ticked();
    if (!f)
        return;
    Db& db = m_globals.repo();
    Selection rest = m_selection;
    try {
        WaitCursor wait;
        // Written at once: the write itself finds the rows another user changed and then keeps
        // nothing, so the question still comes before anything is stored.
        Selection moved =
            ProcessFieldsStore::apply(db, rest, *f, m_globals.CurrentUserKey, Values::now());
        while (!moved.isEmpty()) {
            QSet<int> gone;
            for (const auto& m : moved)
                gone.insert(m.key);
            Selection others;
            for (const auto& s : rest)
                if (!gone.contains(s.key))
                    others.push_back(s);
            wait.pause();
            if (others.isEmpty()) {
                Prompt::warning(QStringLiteral("Every selected process was changed or deleted by "
                                               "another user since you selected them: nothing "
                                               "was set."));
                return reject();
            }
            if (Prompt::choose(changedQuestion(moved, int(others.size())), {QStringLiteral("Yes")},
                               0) != 0)
                return;
            wait.resume();
            rest = others;
            // Another user may save one of the others while the question is open: then they are
            // asked about in turn, and still nothing is written before the answer.
            moved =
                ProcessFieldsStore::apply(db, rest, *f, m_globals.CurrentUserKey, Values::now());
        }
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while setting Process fields: ") + e.message());
        return;
    }
    m_written = rest;
    m_fields = *f;
    accept();
}
