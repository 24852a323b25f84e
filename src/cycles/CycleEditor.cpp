#include "cycles/CycleEditor.h"

#include "common/AccessibleNames.h"
#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/NameRule.h"
#include "common/Prompt.h"
#include "common/RecordSets.h"
#include "common/ReferenceStore.h"
#include "common/SaveAsCommand.h"
#include "common/TextLimit.h"
#include "cycles/BindingCombos.h"
#include "cycles/CycleProcessesPage.h"
#include "data/Globals.h"
#include "data/NameLock.h"
#include "data/Values.h"
#include "history/HistoryPanel.h"
#include "host/EditConflict.h"
#include "host/EditorHost.h"
#include "keywords/KeywordLists.h"
#include "ui_CycleEditor.h"

#include <QItemSelectionModel>
#include <optional>

namespace {
constexpr int kDescriptionLimit = 255;
} // namespace

CycleEditor::CycleEditor(EditorHost& main, QWidget* parent)
    : RecordEditor({QStringLiteral("Save changes to this Cycle?"), true, true}, parent)
    , m_form(std::make_unique<Ui::CycleEditor>())
    , ui(*m_form)
    , m_main(main)
    , m_globals(main.globals())
    , m_state(main.state())
{
    ui.setupUi(this);
    auto* list = new KeyedRowsFilter(KeyedRow::Plain, this);
    list->setSourceModel(&m_cycleRows);
    list->showIn(ui.lbCycleList);
    // One line of text each: lets the view lay out many thousands without measuring each.
    ui.lbCycleList->setUniformItemSizes(true);
    auto* dependencies = new KeyedRowsFilter(KeyedRow::Fixed | KeyedRow::Plain, this);
    dependencies->setSourceModel(&m_cycleRows);
    ListFill::comboOn(ui.cbCycleDependency, dependencies);
    showCycles({});
    m_keywords =
        std::make_unique<KeywordLists>(m_globals, m_state, ui.lbCycleAvailableKeywords,
                                       ui.lbCycleKeywords, KeywordStore::Owner::Cycle, [this] {
                                           setModified(true);
                                           ui.cmdSaveCycleHeader->setEnabled(true);
                                       });
    m_processes = std::make_unique<CycleProcessesPage>(
        main, ui.tabCycleProcesses, ui.cbCycleStatus,
        SequenceOwner{[this](SequenceOwner::Status status, StatusChange undone) {
                          return sequenceEdited(status, undone);
                      },
                      [this] {
                          if (m_editStamp)
                              m_opened = *m_editStamp;
                          m_editStamp.reset();
                      },
                      [this] { return m_openedName; }});
    m_findCycle = FindBox::attach(ui.lbCycleList);
    FindBox::attach(ui.cbCycleDependency);
    FindBox::attach(ui.cbCycleState);
    TextLimit::attach(ui.txtCycleName);
    TextLimit::attach(ui.txtCycleDesc, kDescriptionLimit);
    m_history = HistoryPanel::onTab(m_globals.repo(), ChangeLog::Kind::Cycle, ui.SSCycleTab,
                                    ui.tabCycleHistory, ui.lblCycleHistoryLine, ui.lbCycleHistory,
                                    [this] { return m_state.iCurrentCycleKey; });
    AccessibleNames::nameControls(this,
                                  {{ui.lbCycleList, QStringLiteral("Cycles of this version")}});
    connectHandlers();

    // Delete acts on the selected cycle, so it is available exactly while one is selected
    // (after a Save the refilled list has none; a click with Ctrl removes it). The selection
    // model reports every change, the program's own included.
    const auto updateDelete = [this] {
        ui.cmdDeleteCycleHeader->setEnabled(ListFill::selectedRow(ui.lbCycleList) >= 0);
    };
    connect(ui.lbCycleList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            updateDelete);
    // A refill resets the selection without a word.
    connect(ui.lbCycleList->model(), &QAbstractItemModel::modelReset, this, updateDelete);
}

CycleEditor::~CycleEditor()
{
    // The list empties its model while the widgets are torn down: nothing left to update.
    ui.lbCycleList->selectionModel()->disconnect(this);
    ui.lbCycleList->model()->disconnect(this);
}

// ---- reference lists ----

void CycleEditor::showProcessRows(QAbstractItemModel* processes, QAbstractItemModel* states)
{
    m_processes->showVersionProcesses(processes);
    ListFill::comboOn(ui.cbCycleState, states);
}

void CycleEditor::holdState()
{
    QComboBox* c = ui.cbCycleState;
    m_heldState = c->currentIndex() < 0 ? std::nullopt : std::optional(c->currentData().toInt());
}

void CycleEditor::restoreState()
{
    if (m_heldState)
        ListFill::select(ui.cbCycleState, ComboIndexByItemData(ui.cbCycleState, *m_heldState));
    m_heldState.reset();
}

void CycleEditor::showStatuses(const NamedKeys& rows)
{
    ListFill::statuses(ui.cbCycleStatus, rows);
}

void CycleEditor::showVersionProcesses()
{
    m_processes->showVersionProcesses();
}

void CycleEditor::showCycles(const NamedKeys& rows)
{
    KeyedRowList all;
    all.reserve(rows.size() + 1);
    all.push_back({QStringLiteral("None"), 0, KeyedRow::Fixed});
    for (const NamedKey& r : rows)
        all.push_back({r.name, r.key, KeyedRow::Plain});
    m_cycleRows.setRows(std::move(all));
}

QAbstractItemModel* CycleEditor::cycleRows()
{
    return &m_cycleRows;
}

void CycleEditor::showLayouts(const NamedKeys& rows)
{
    ListFill::combo(ui.cbCycleFileInstance, {}, QStringLiteral("None"));
    ListFill::combo(ui.cbCycleFileLayout, rows, QStringLiteral("None"));
    m_processes->showLayouts(rows);
}

void CycleEditor::showApplications(const NamedKeys& rows, std::optional<int> versionKey)
{
    m_processes->showVersions(rows, versionKey);
}

void CycleEditor::showKeywords(const NamedKeys& rows)
{
    ListFill::list(ui.lbCycleAvailableKeywords, rows);
}

void CycleEditor::showVersion(const QString& versionText)
{
    ui.grpCycles->setTitle(QStringLiteral("Cycles for ") + versionText);
}

void CycleEditor::showFirstPage(bool focusName)
{
    ui.SSCycleTab->setCurrentIndex(0);
    if (focusName)
        ui.txtCycleName->setFocus();
}

void CycleEditor::focusFind()
{
    // The sequence page has a list of its own; the other pages search the cycle list.
    if (ui.SSCycleTab->currentIndex() == 1) {
        m_processes->focusFind();
        return;
    }
    showFirstPage(false);
    m_findCycle->focusBox();
}

void CycleEditor::setSecondPageAvailable(bool available)
{
    ui.SSCycleTab->setTabEnabled(1, available);
}

QString CycleEditor::nameShown() const
{
    return ui.txtCycleName->text();
}

void CycleEditor::connectHandlers()
{
    connect(ui.txtCycleName, &QLineEdit::textEdited, this, [this] { markChanged(true); });
    connect(ui.txtCycleDesc, &QPlainTextEdit::textChanged, this, [this] { markChanged(false); });
    for (QComboBox* c : {ui.cbCycleState, ui.cbCycleStatus, ui.cbCycleFileInstance})
        connect(c, &QComboBox::activated, this, [this] { markChanged(false); });
    connect(ui.ckCycleManual, &QCheckBox::clicked, this, [this] { markChanged(false); });
    connect(ui.cbCycleDependency, &QComboBox::activated, this,
            &CycleEditor::cbCycleDependency_Click);
    // A real change only: choosing the layout shown again must not rebuild its recordsets and
    // lose the one chosen (the program's own selections are made with signals blocked).
    connect(ui.cbCycleFileLayout, &QComboBox::currentIndexChanged, this,
            &CycleEditor::cbCycleFileLayout_Click);

    ListFill::watchUserChoice(ui.lbCycleList);
    ListFill::onCurrentRowChanged(ui.lbCycleList, this,
                                  [this](int row) { lbCycleList_Click(row); });
    connect(ui.cmdNewCycleHeader, &QPushButton::clicked, this,
            &CycleEditor::cmdNewCycleHeader_Click);
    connect(ui.cmdSaveCycleHeader, &QPushButton::clicked, this, &CycleEditor::SaveCycleHeader);
    connect(ui.cmdDeleteCycleHeader, &QPushButton::clicked, this,
            &CycleEditor::cmdDeleteCycleHeader_Click);
    connect(ui.cmdSaveCycleAs, &QPushButton::clicked, this, &CycleEditor::cmdSaveCycleAs_Click);
    connect(ui.cmdAddCycleKeyword, &QPushButton::clicked, this,
            [this] { m_keywords->add(m_state.iCurrentCycleKey); });
    connect(ui.cmdRemoveCycleKeyword, &QPushButton::clicked, this,
            [this] { m_keywords->remove(m_state.iCurrentCycleKey); });
    connect(ui.cmdCycleInfo, &QPushButton::clicked, this, &CycleEditor::infoRequested);
    connect(ui.cmdPrintCycle, &QPushButton::clicked, this, &CycleEditor::printRequested);
    connect(ui.cmdCarryForward, &QPushButton::clicked, this, &CycleEditor::carryForwardRequested);
    connect(ui.cmdCompareVersions, &QPushButton::clicked, this,
            &CycleEditor::compareVersionsRequested);
    for (QPushButton* exit : {ui.cmdExit_0, ui.cmdExit_4})
        connect(exit, &QPushButton::clicked, this, &CycleEditor::exitRequested);
}

void CycleEditor::markChanged(bool nameEdited)
{
    if (m_state.bRefreshing)
        return;
    setModified(true);
    ui.cmdSaveCycleHeader->setEnabled(true);
    if (nameEdited)
        ui.cmdSaveCycleAs->setEnabled(true);
}

// ---- Open ----

void CycleEditor::lbCycleList_Click(int row)
{
    QAbstractItemView* list = ui.lbCycleList;
    if (m_state.bRefreshing || row < 0)
        return;
    const int key = ListFill::listKey(list, row);
    if (!ListFill::isUserChoice(list))
        return keepShown(true);
    // A pending position binding belongs to the cycle shown: it is saved or dropped here, never
    // written into the cycle opened next.
    if (m_main.saveOrCancel(PendingEdit::Cycle) || m_main.saveOrCancel(PendingEdit::CyclePosition))
        return keepShown(true);
    // A save made by the prompt refills the list: find the clicked cycle again.
    row = ListFill::rowOfKey(list, key);
    if (row < 0) {
        ListFill::selectAfterUserInput(list, row);
        return;
    }
    openRow(row, true);
}

// The cycle shown stays selected, found by its key; a new one has none.
void CycleEditor::keepShown(bool byUser)
{
    QAbstractItemView* list = ui.lbCycleList;
    RefreshingGuard guard(m_state);
    const int shown = m_state.bNewCycle ? 0 : m_state.iCurrentCycleKey;
    const int row = shown > 0 ? ListFill::rowOfKey(list, shown) : -1;
    if (byUser)
        ListFill::selectAfterUserInput(list, row);
    else
        ListFill::select(list, row);
}

bool CycleEditor::lists(int key) const
{
    return ListFill::rowOfKey(ui.lbCycleList, key) >= 0;
}

bool CycleEditor::openCycle(int key)
{
    if (m_state.bRefreshing || !lists(key))
        return false;
    if (m_main.saveOrCancel(PendingEdit::Cycle) || m_main.saveOrCancel(PendingEdit::CyclePosition))
        return false;
    const int row = ListFill::rowOfKey(ui.lbCycleList, key);
    return row >= 0 && openRow(row, false);
}

bool CycleEditor::openRow(int row, bool byUser)
{
    QAbstractItemView* list = ui.lbCycleList;
    const int key = ListFill::listKey(list, row);
    CycleStore::Cycle c;
    EditStamp stamp;
    std::optional<DbError> partly;
    try {
        CycleStore::read(m_globals.repo(), key, &c, &stamp);
    } catch (const DbError& e) {
        // Nothing of it could be read (the connection lost, the row gone): the editor goes on
        // showing the cycle it showed, and the list and the key stay with that one, so a Save
        // after a reconnect writes what is shown where it came from.
        if (m_globals.repo().connectionLost() || e.message() == noCurrentRecordMessage()) {
            setModified(false);
            Prompt::error(QStringLiteral("Error while opening Cycle : ") + e.message());
            // After the message: its own event loop would run the selection's deferred part early.
            keepShown(byUser);
            return false;
        }
        partly = e;
    }
    if (byUser) {
        ListFill::selectAfterUserInput(list, row);
    } else {
        RefreshingGuard guard(m_state);
        ListFill::select(list, row);
    }

    RefreshingGuard guard(m_state);
    m_state.iCycleListIndex = row;
    m_state.iCurrentCycleKey = key;
    try {
        // Sequence edits are stored at once: never leave another cycle's sequence on show.
        m_processes->clear(CycleProcessesPage::History::Keep);
        m_opened = stamp;
        if (partly) {
            showFields(c);
            throw *partly;
        }
        m_openedName = c.name;
        showCycle(c, key);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening Cycle : ") + e.message());
        setModified(false);
        return false;
    }
    m_state.bNewCycle = false;
    setModified(false);
    ui.cmdCycleInfo->setEnabled(true);
    ui.cmdSaveCycleAs->setEnabled(false);
    ui.cmdSaveCycleHeader->setEnabled(false);
    ui.SSCycleTab->setTabEnabled(1, true);
    m_history->recordShown();
    return true;
}

void CycleEditor::openCycle(int key, const QString& name, const std::function<void()>& showTab)
{
    if (!lists(key)) {
        Prompt::warning(name + QStringLiteral(" is not in this version's cycle list"));
        return;
    }
    showTab();
    openCycle(key);
    // The cycle shown, or the one whose edits the user kept, where it is edited.
    showFirstPage(false);
}

void CycleEditor::showFields(const CycleStore::Cycle& c)
{
    ui.txtCycleName->setText(c.name);
    TextLimit::show(ui.txtCycleDesc, c.description);
    ListFill::select(ui.cbCycleStatus, ComboIndexByItemData(ui.cbCycleStatus, c.statusKey));
    ListFill::select(ui.cbCycleDependency,
                     ComboIndexByItemData(ui.cbCycleDependency, c.dependencyKey));
    ListFill::select(ui.cbCycleState, ComboIndexByItemData(ui.cbCycleState, c.startStateKey));
    ui.ckCycleManual->setChecked(!c.automated);
}

void CycleEditor::showBinding(const CycleStore::Binding& b)
{
    RecordSets::showBinding(ui.cbCycleFileLayout, ui.cbCycleFileInstance, m_globals.testData(),
                            b.recordKey, b.recordSet, ReferenceStore::RecordSetOrder::ByName);
}

// ---- New ----

void CycleEditor::cmdNewCycleHeader_Click()
{
    // The shown cycle's pending position binding is offered too: the sequence goes away.
    if (m_main.saveOrCancel(PendingEdit::Cycle) || m_main.saveOrCancel(PendingEdit::CyclePosition))
        return;
    RefreshingGuard guard(m_state);
    ui.txtCycleName->clear();
    ui.txtCycleDesc->clear();
    ListFill::select(ui.cbCycleStatus,
                     ComboIndexByText(ui.cbCycleStatus, QStringLiteral("Planning")));
    ListFill::select(ui.cbCycleDependency, -1);
    ListFill::select(ui.cbCycleState, -1);
    ListFill::select(ui.cbCycleFileInstance, 0);
    ListFill::select(ui.cbCycleFileLayout, 0);
    // Cleared with the rest: left as the cycle shown before had it, the tick went unseen
    // into the new cycle.
    ui.ckCycleManual->setChecked(false);
    m_keywords->clearSelected();
    m_main.refresh(ReferenceList::CycleKeywords);
    m_processes->clear();
    ui.txtCycleName->setFocus();
    ListFill::select(ui.lbCycleList, -1);

    m_state.iCycleListIndex = -1;
    m_state.bNewCycle = true;
    setModified(false);
    ui.cmdSaveCycleAs->setEnabled(false);
    ui.cmdCycleInfo->setEnabled(false);
    ui.SSCycleTab->setTabEnabled(1, false);
    m_state.iCurrentCycleKey = 0;
    m_history->recordShown();
}

// ---- Save ----

CycleStore::Cycle CycleEditor::fieldsShown(bool emptyDescriptionAsBlank) const
{
    CycleStore::Cycle c;
    c.name = ui.txtCycleName->text();
    c.description = ui.txtCycleDesc->toPlainText();
    if (c.description.isEmpty() && emptyDescriptionAsBlank)
        c.description = QStringLiteral(" ");
    c.statusKey = ui.cbCycleStatus->currentData().toInt();
    c.dependencyKey = BindingCombos::optionalKey(ui.cbCycleDependency);
    c.startStateKey = BindingCombos::optionalKey(ui.cbCycleState);
    c.binding = BindingCombos::shown(ui.cbCycleFileLayout, ui.cbCycleFileInstance);
    c.automated = !ui.ckCycleManual->isChecked();
    return c;
}

bool CycleEditor::SaveCycleHeader()
{
    const QString name = ui.txtCycleName->text();
    if (const QString refused = NameRule::refusal(name, QStringLiteral("Cycle"));
        !refused.isEmpty()) {
        Prompt::warning(refused);
        ui.txtCycleName->setFocus();
        return false;
    }
    if (ui.cbCycleStatus->currentText().isEmpty()) {
        Prompt::warning(QStringLiteral("Status field is required"));
        ui.cbCycleStatus->setFocus();
        return false;
    }
    Db& db = m_globals.repo();
    const CycleStore::Cycle fields = fieldsShown(true);
    try {
        if (CycleStore::nameTaken(db, name, m_globals.CurrentVersionKey,
                                  m_state.iCurrentCycleKey)) {
            Prompt::warning(NameRule::taken(name));
            ui.txtCycleName->setFocus();
            return false;
        }
        int key = m_state.iCurrentCycleKey;
        // Nothing stays written, and no transaction stays open, while a conflict is asked.
        const auto write = [&](const EditStamp& opened) {
            Transaction t(db);
            // Checked again where it counts: another user may have taken the name meanwhile.
            CycleStore::requireNameFree(db, name, m_globals.CurrentVersionKey, key);
            const QDateTime now = Values::now();
            StampedSave saved;
            if (m_state.bNewCycle)
                key = CycleStore::insert(db, fields, m_globals.CurrentVersionKey,
                                         m_globals.CurrentUserKey, now, &saved.stamp);
            else
                saved = CycleStore::update(db, key, fields, m_globals.CurrentVersionKey,
                                           m_globals.CurrentUserKey, now, opened);
            if (saved.outcome == StampedSave::Outcome::Saved) {
                m_keywords->synchronise(key);
                t.commit();
            }
            return saved;
        };
        const std::optional<EditStamp> written = EditConflict::saveAsking(
            db, InfoStore::Kind::Cycle, key, m_openedName, m_opened, write,
            [this] { reloadCycle(); }, ui.cmdSaveCycleAs);
        if (!written)
            return false;
        // The user's next Save is checked against what was just written, not against Open.
        m_opened = *written;
        m_openedName = name;
        m_state.iCurrentCycleKey = key;
    } catch (const NameTaken& taken) {
        Prompt::warning(NameRule::taken(taken.name()));
        ui.txtCycleName->setFocus();
        return false;
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while saving Cycle : ") + e.message());
        return false;
    }
    // The lists change only once the rows are stored, so a failed save loses nothing shown.
    m_keywords->clearSelected();
    m_main.refresh(ReferenceList::Cycles);
    // The refill leaves the dependency unselected; a second Save must not store "None".
    ListFill::select(ui.cbCycleDependency,
                     ComboIndexByItemData(ui.cbCycleDependency, fields.dependencyKey));
    // The refilled cycle list has no selection (so Delete is unavailable): a cancelled Open
    // restores none rather than an entry that may now be another cycle.
    m_state.iCycleListIndex = -1;

    ui.SSCycleTab->setTabEnabled(1, true);
    ui.SSCycleTab->setCurrentIndex(1);
    setModified(false);
    m_state.bNewCycle = false;
    ui.cmdSaveCycleHeader->setEnabled(false);
    m_processes->focusAvailable();
    return true;
}

void CycleEditor::showCycle(const CycleStore::Cycle& c, int key)
{
    showFields(c);
    showBinding(c.binding);
    m_keywords->fill(key);
    m_processes->showSequence(key);
}

void CycleEditor::reloadCycle()
{
    // Also inside a save question's bRefreshing: the flag is put back as it was.
    const bool refreshing = m_state.bRefreshing;
    m_state.bRefreshing = true;
    const int key = m_state.iCurrentCycleKey;
    try {
        m_processes->clear(CycleProcessesPage::History::Keep);
        const CycleStore::Cycle c = CycleStore::read(m_globals.repo(), key, nullptr, &m_opened);
        m_openedName = c.name;
        showCycle(c, key);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening Cycle : ") + e.message());
    }
    m_state.bRefreshing = refreshing;
    setModified(false);
    ui.cmdSaveCycleAs->setEnabled(false);
    ui.cmdSaveCycleHeader->setEnabled(false);
    // Save loses the focus as it is disabled; it would pass to Delete, where a key press acts.
    ui.txtCycleName->setFocus();
}

bool CycleEditor::SaveCycleProcess()
{
    return m_processes->SaveCycleProcess();
}

// ---- Delete ----

void CycleEditor::cmdDeleteCycleHeader_Click()
{
    QAbstractItemView* list = ui.lbCycleList;
    const int row = ListFill::selectedRow(list);
    if (row < 0)
        return;
    const QString name = ListFill::listText(list, row);
    const int key = ListFill::listKey(list, row);
    Db& db = m_globals.repo();
    // The cycle shown goes only as the user knows it: a change another user made since it was
    // opened is asked about first, and again should one come while the user decides.
    const bool shown = !m_state.bNewCycle && key == m_state.iCurrentCycleKey;
    EditStamp known = m_opened;
    const auto reload = [this] { reloadCycle(); };
    try {
        if (shown) {
            switch (EditConflict::deleteAnyway(db, InfoStore::Kind::Cycle, key, name, known,
                                               CycleStore::checkUnchanged(db, key, known),
                                               reload)) {
            case EditConflict::BeforeDelete::Delete:
                break;
            case EditConflict::BeforeDelete::Stop:
                return;
            case EditConflict::BeforeDelete::Gone:
                return forgetDeleted();
            }
        }
        if (Prompt::confirmDelete(QStringLiteral("Are you sure you want to delete ") + name +
                                  QStringLiteral("?")) != Prompt::Answer::Yes)
            return;
        if (const auto schedule = CycleStore::scheduleUsing(db, key)) {
            Prompt::warning(
                QStringLiteral("This Cycle is used in at least one Schedule (") + *schedule +
                QStringLiteral(") - you must remove it or delete the Schedule(s) first"));
            return;
        }
        for (;;) {
            const StampedSave done = CycleStore::deleteCycle(db, key, shown ? &known : nullptr);
            if (done.outcome == StampedSave::Outcome::Saved)
                break;
            const auto next = EditConflict::deleteAnyway(db, InfoStore::Kind::Cycle, key, name,
                                                         known, done, reload);
            if (next == EditConflict::BeforeDelete::Gone)
                break;
            if (next == EditConflict::BeforeDelete::Stop)
                return;
        }
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while deleting cycle: ") + e.message());
        return;
    }
    forgetDeleted();
}

void CycleEditor::forgetDeleted()
{
    // Nothing of the deleted cycle is left to save: the New that follows asks nothing.
    setModified(false);
    m_processes->discard();
    m_main.refresh(ReferenceList::Cycles);
    cmdNewCycleHeader_Click();
}

void CycleEditor::availableProcessesRefilled()
{
    m_processes->showCurrentVersionAsSource();
}

// ---- UpdateCycleStatus ----

bool CycleEditor::UpdateCycleStatus()
{
    Db& db = m_globals.repo();
    try {
        CycleStore::markInDevelopment(db, m_state.iCurrentCycleKey);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while updating cycle status: ") + e.message());
        return false;
    }
    ListFill::select(ui.cbCycleStatus,
                     ComboIndexByText(ui.cbCycleStatus, QStringLiteral("Development")));
    return true;
}

StatusChange CycleEditor::sequenceEdited(SequenceOwner::Status status, StatusChange undone)
{
    Db& db = m_globals.repo();
    const StampedEdit stamped = CycleStore::stampEdit(
        db, m_state.iCurrentCycleKey, m_globals.CurrentUserKey, Values::now(), m_opened);
    // Held only once the edit commits; another user's change since Open keeps the header's
    // next Save asking.
    m_editStamp = stamped.followed ? std::optional(stamped.stamp) : std::nullopt;
    return statusAfterEdit(
        status, undone, Values::intOr(stamped.returned), [this] { return UpdateCycleStatus(); },
        [&](int to, int from) {
            return CycleStore::restoreStatus(db, m_state.iCurrentCycleKey, to, from);
        },
        [this](int key) {
            ListFill::select(ui.cbCycleStatus, ComboIndexByItemData(ui.cbCycleStatus, key));
        },
        QStringLiteral("Error while updating cycle status: "));
}

// ---- dependency and layout ----

void CycleEditor::cbCycleDependency_Click(int index)
{
    if (m_state.bRefreshing)
        return;
    markChanged(false);
    if (!m_state.bNewCycle && index > 0 &&
        ui.cbCycleDependency->itemData(index).toInt() == m_state.iCurrentCycleKey) {
        Prompt::warning(QStringLiteral("A Cycle cannot be dependent on itself"));
        ListFill::select(ui.cbCycleDependency, -1);
    }
}

void CycleEditor::cbCycleFileLayout_Click(int index)
{
    if (m_state.bRefreshing)
        return;
    try {
        if (index == 0)
            ListFill::select(ui.cbCycleFileInstance, 0);
        else
            RecordSets::fill(ui.cbCycleFileInstance, m_globals.testData(),
                             ui.cbCycleFileLayout->itemData(index).toInt(),
                             ReferenceStore::RecordSetOrder::Stored);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing Cycle file layout: ") + e.message());
        return;
    }
    markChanged(false);
}

// ---- Save As ----

void CycleEditor::cmdSaveCycleAs_Click()
{
    // A binding pending on the Data frame is saved or dropped first: the copy takes the stored
    // sequence, and the editor is cleared after it.
    if (m_main.saveOrCancel(PendingEdit::CyclePosition))
        return;
    const int sourceKey = m_state.iCurrentCycleKey;
    const QString name = ui.txtCycleName->text();
    if (const QString refused = NameRule::refusal(name, QStringLiteral("Cycle"));
        !refused.isEmpty()) {
        Prompt::warning(refused);
        ui.txtCycleName->setFocus();
        return;
    }
    Db& db = m_globals.repo();
    const SaveAsCommand::Messages messages{QStringLiteral("Error while saving Cycle As: "),
                                           QStringLiteral("Error while copying Cycle Processes: "),
                                           QString(), true};
    const auto refused = [&] {
        // Any cycle of the version counts, the shown one included.
        if (CycleStore::nameTaken(db, name, m_globals.CurrentVersionKey)) {
            Prompt::warning(NameRule::taken(name));
            return true;
        }
        if (ui.cbCycleStatus->currentText().isEmpty()) {
            Prompt::warning(QStringLiteral("Status field is required"));
            ui.cbCycleStatus->setFocus();
            return true;
        }
        return false;
    };
    // The copy's key is not kept: the editor keeps the source's key until the editor is
    // cleared, so a failed copy leaves it showing the source.
    const auto copy = [&] {
        CycleStore::saveAs(db, sourceKey, fieldsShown(false), m_keywords->selectedKeywordKeys(),
                           m_globals.CurrentVersionKey, m_globals.CurrentUserKey, Values::now());
    };
    if (!SaveAsCommand::run(messages, refused, copy))
        return;
    m_main.refresh(ReferenceList::Cycles);
    setModified(false);
    cmdNewCycleHeader_Click();
}

bool CycleEditor::save()
{
    bool stored = false;
    ListFill::keepSelection(ui.lbCycleList, [&] { stored = SaveCycleHeader(); });
    return stored;
}

EditState& CycleEditor::positionEdit()
{
    return *m_processes;
}
