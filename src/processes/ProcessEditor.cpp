#include "processes/ProcessEditor.h"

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
#include "common/WaitCursor.h"
#include "data/Globals.h"
#include "data/NameLock.h"
#include "data/Values.h"
#include "history/HistoryPanel.h"
#include "host/EditConflict.h"
#include "host/EditorHost.h"
#include "keywords/KeywordLists.h"
#include "keywords/KeywordStore.h"
#include "processes/ProcessAttributeFilter.h"
#include "processes/ProcessFilter.h"
#include "processes/ProcessStore.h"
#include "processes/WhereUsed.h"
#include "processes/frmSetFields.h"
#include "ui_ProcessEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr int kDescriptionLimit = 255;
constexpr int WhereUsedPage = 2;

// The key a combo box stands for: 0 for "None" or no selection.
int comboKey(const QComboBox* c)
{
    return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}

void selectByKey(QComboBox* c, const std::optional<int>& key)
{
    if (!key)
        throw DbError(QStringLiteral("Invalid use of Null"));
    ListFill::select(c, ComboIndexByItemData(c, *key));
}

} // namespace

ProcessEditor::ProcessEditor(EditorHost& main, QWidget* parent)
    : RecordEditor({QStringLiteral("Save changes to this Process?"), true, false}, parent)
    , m_form(std::make_unique<Ui::ProcessEditor>())
    , ui(*m_form)
    , m_main(main)
    , m_state(main.state())
{
    ui.setupUi(this);
    m_keywords =
        std::make_unique<KeywordLists>(main.globals(), m_state, ui.lbProcessAvailableKeywords,
                                       ui.lbProcessKeywords, KeywordStore::Owner::Process);
    m_processList = new ProcessListFilter(KeyedRow::Plain | KeyedRow::State, this);
    m_processList->setSourceModel(&m_processRows);
    m_processList->showIn(ui.lbProcessList);
    // Several entries for Set Fields; a plain click still opens one.
    ui.lbProcessList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui.lbProcessList->installEventFilter(this);
    ui.lbProcessList->viewport()->installEventFilter(this);
    m_attributes =
        new ProcessAttributeFilter(main.globals(), m_state, *m_processList, ui.lbProcessList, this);
    // One line of text each: lets the view lay out many thousands without measuring each.
    ui.lbProcessList->setUniformItemSizes(true);
    m_dependencies = new KeyedRowsFilter(KeyedRow::Fixed | KeyedRow::Plain, this);
    ListFill::comboOn(ui.cbProcessDependency, m_dependencies);
    m_dependencies->setSourceModel(&m_processRows);
    ListFill::comboOn(ui.cbProcessState, &m_stateRows);
    m_findProcess = FindBox::attach(ui.lbProcessList);
    // The filter row heads the list's group, above the Find box: Find and its list stay together.
    ui.vl8->insertWidget(0, m_attributes);
    for (QComboBox* c : {ui.cbProcessDependency, ui.cbProcessState, ui.cbProcessRequirement,
                         ui.cbProcessOwner})
        FindBox::attach(c);
    showProcesses({});
    showStates({});
    const auto count = [this] {
        m_attributes->showCount(m_processList->rowCount(), qMax(0, m_processRows.rowCount() - 1));
    };
    connect(m_processList, &QAbstractItemModel::modelReset, this, count);
    connect(m_processList, &QAbstractItemModel::layoutChanged, this, count);
    connect(m_processList, &QAbstractItemModel::rowsInserted, this, count);
    connect(m_processList, &QAbstractItemModel::rowsRemoved, this, count);
    m_filter =
        std::make_unique<ProcessFilter>(main.globals(), m_state, ui, [this](const NamedKeys& rows) {
            m_filteredRows.setRows(rows);
            m_processList->setSourceModel(&m_filteredRows);
        });
    TextLimit::attach(ui.txtProcessName);
    TextLimit::attach(ui.txtProcessDesc, kDescriptionLimit);
    m_whereUsed = std::make_unique<WhereUsed>(ui.lblProcessWhereUsed, ui.lbProcessUsedInCycles,
                                              ui.lbProcessDependents);
    ui.SSProcessTab->setTabEnabled(WhereUsedPage, false);
    m_history =
        HistoryPanel::onTab(main.globals().repo(), ChangeLog::Kind::Process, ui.SSProcessTab,
                            ui.tabProcessHistory, ui.lblProcessHistoryLine, ui.lbProcessHistory,
                            [this] { return m_state.iCurrentProcessKey; });
    AccessibleNames::nameControls(
        this, {{ui.lbProcessList, QStringLiteral("Processes of this version")}});
    // Tab reaches the filter row there too, once the names have put the Find box before its list.
    m_attributes->precedeInTabOrder(m_findProcess);
    connectHandlers();
}

ProcessEditor::~ProcessEditor()
{
    // The rows go before the widgets: the list's handler has nothing to open then.
    ui.lbProcessList->selectionModel()->disconnect(this);
}

// ---- reference lists ----

void ProcessEditor::showRoles(const NamedKeys& rows)
{
    ListFill::combo(ui.cbProcessRole, rows, QStringLiteral("None"));
    m_attributes->showRoles(rows);
}

void ProcessEditor::showStates(const NamedKeys& rows)
{
    KeyedRowList all;
    all.reserve(rows.size() + 1);
    all.push_back({QStringLiteral("None"), 0, KeyedRow::Fixed});
    for (const NamedKey& r : rows)
        all.push_back({r.name, r.key, KeyedRow::State});
    m_stateRows.setRows(std::move(all));
}

void ProcessEditor::showStatuses(const NamedKeys& rows)
{
    ListFill::statuses(ui.cbProcessStatus, rows);
    m_attributes->showStatuses(rows);
}

void ProcessEditor::showUsers(const NamedKeys& rows)
{
    ListFill::combo(ui.cbProcessOwner, rows, QStringLiteral("None"));
    ListFill::combo(ui.cbUserFilter, rows, QStringLiteral("All"));
    ListFill::select(ui.cbUserFilter, 0);
    m_attributes->showUsers(rows);
}

void ProcessEditor::showProcesses(KeyedRowList all)
{
    // Moved in and taken over: 100,000 names are not copied again. A caller that reads them
    // may put the fixed entry first itself, so that they are not moved along for it either.
    if (all.isEmpty() || all.constFirst().kind != KeyedRow::Fixed)
        all.prepend({QStringLiteral("None"), 0, KeyedRow::Fixed});
    // The list shows every process again, whatever the user filter chose before.
    if (m_processList->sourceModel() != &m_processRows)
        m_processList->setSourceModel(&m_processRows);
    m_filteredRows.setRows(KeyedRowList());
    m_processRows.setRows(std::move(all));
    m_attributes->refilter();
}

QAbstractItemModel* ProcessEditor::processRows()
{
    return &m_processRows;
}

QAbstractItemModel* ProcessEditor::stateRows()
{
    return &m_stateRows;
}

void ProcessEditor::showLayouts(const NamedKeys& rows)
{
    ListFill::combo(ui.cbProcessFileInstance, {}, QStringLiteral("None"));
    ListFill::combo(ui.cbProcessFileLayout, rows, QStringLiteral("None"));
}

void ProcessEditor::showKeywords(const NamedKeys& rows)
{
    ListFill::list(ui.lbProcessAvailableKeywords, rows);
    m_attributes->showKeywords(rows);
}

void ProcessEditor::showRequirementChoices(QAbstractItemModel* choices)
{
    QComboBox* combo = ui.cbProcessRequirement;
    // Sizing to the contents would measure every requirement; the layout gives the width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    const QSignalBlocker block(combo);
    combo->setModel(choices);
    combo->setCurrentIndex(-1); // setModel selects the first entry by itself
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    m_attributes->showRequirementChoices(choices);
}

void ProcessEditor::holdRequirement()
{
    // A process saved after a refill that left the list unselected would lose its requirement.
    QComboBox* combo = ui.cbProcessRequirement;
    m_heldRequirement =
        combo->currentIndex() < 0 ? std::nullopt : std::optional(combo->currentData().toInt());
}

void ProcessEditor::restoreRequirement(int removedKey)
{
    QComboBox* combo = ui.cbProcessRequirement;
    const bool keep = m_heldRequirement && (removedKey == 0 || *m_heldRequirement != removedKey);
    ListFill::select(combo, keep ? ComboIndexByItemData(combo, *m_heldRequirement) : -1);
    m_heldRequirement.reset();
}

void ProcessEditor::showVersion(const QString& versionText)
{
    ui.grpProcesses->setTitle(QStringLiteral("Processes for ") + versionText);
}

void ProcessEditor::showFirstPage(bool focusName)
{
    ui.SSProcessTab->setCurrentIndex(0);
    if (focusName)
        ui.txtProcessName->setFocus();
}

void ProcessEditor::focusFind()
{
    showFirstPage(false);
    m_findProcess->focusBox();
}

void ProcessEditor::setSecondPageAvailable(bool available)
{
    ui.SSProcessTab->setTabEnabled(1, available);
}

QString ProcessEditor::nameShown() const
{
    return ui.txtProcessName->text();
}

void ProcessEditor::connectHandlers()
{
    connect(ui.txtProcessName, &QLineEdit::textEdited, this, [this] { markChanged(true); });
    connect(ui.txtProcessDesc, &QPlainTextEdit::textChanged, this, [this] { markChanged(false); });
    for (QComboBox* c : {ui.cbProcessRole, ui.cbProcessState, ui.cbProcessRequirement,
                         ui.cbProcessStatus, ui.cbProcessOwner, ui.cbProcessFileInstance})
        connect(c, &QComboBox::activated, this, [this] { markChanged(false); });
    for (QCheckBox* c : {ui.ckProcessManual, ui.ckProcessState})
        connect(c, &QCheckBox::clicked, this, [this] { markChanged(false); });

    ListFill::watchUserChoice(ui.lbProcessList);
    ListFill::onCurrentRowChanged(ui.lbProcessList, this,
                                  [this](int row) { lbProcessList_Click(row); });
    connect(ui.cmdNewProcessHeader, &QPushButton::clicked, this,
            &ProcessEditor::cmdNewProcessHeader_Click);
    connect(ui.cmdSaveProcessHeader, &QPushButton::clicked, this,
            &ProcessEditor::SaveProcessHeader);
    connect(ui.cmdDeleteProcessHeader, &QPushButton::clicked, this,
            &ProcessEditor::cmdDeleteProcessHeader_Click);
    connect(ui.cmdSaveProcessAs, &QPushButton::clicked, this,
            &ProcessEditor::cmdSaveProcessAs_Click);
    connect(ui.cmdSetProcessFields, &QPushButton::clicked, this,
            &ProcessEditor::cmdSetProcessFields_Click);
    const auto severalSelected = [this] {
        ui.cmdSetProcessFields->setEnabled(ListFill::selectedRows(ui.lbProcessList).size() >= 2);
    };
    ListFill::onSelectionChanged(ui.lbProcessList, this, severalSelected);
    connect(m_attributes, &ProcessAttributeFilter::listNarrowed, this, severalSelected);
    // A plain click on the entry a Ctrl-click made current opens it, though it stays current.
    connect(ui.lbProcessList, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) {
        if ((m_clickModifiers & (Qt::ControlModifier | Qt::ShiftModifier)) ||
            at != m_currentBeforePress)
            return;
        const int row = ListFill::rowOfIndex(ui.lbProcessList, at);
        if (row >= 0 && (m_state.bNewProcess ||
                         ListFill::listKey(ui.lbProcessList, row) != m_state.iCurrentProcessKey))
            lbProcessList_Click(row);
    });
    connect(ui.cbProcessDependency, &QComboBox::activated, this,
            &ProcessEditor::cbProcessDependency_Click);
    // A real change only: choosing the layout shown again (as closing its list on the
    // current entry does) must not rebuild its recordsets and lose the one chosen. The
    // program's own selections are made with signals blocked.
    connect(ui.cbProcessFileLayout, &QComboBox::currentIndexChanged, this,
            &ProcessEditor::cbProcessFileLayout_Click);
    // A Where Used entry opens what it names, as a click on it in its own list would.
    connect(ui.lbProcessUsedInCycles, &QListWidget::itemActivated, this,
            [this](const QListWidgetItem* entry) {
                if (const NamedKey cycle = WhereUsed::named(entry); cycle.key != 0)
                    emit cycleToOpen(cycle.key, cycle.name);
            });
    connect(ui.lbProcessDependents, &QListWidget::itemActivated, this,
            [this](const QListWidgetItem* entry) {
                if (const NamedKey process = WhereUsed::named(entry); process.key != 0)
                    openProcess(process);
            });
    connect(ui.cmdAddProcessKeyword, &QPushButton::clicked, this,
            [this] { m_keywords->add(m_state.iCurrentProcessKey); });
    connect(ui.cmdRemoveProcessKeyword, &QPushButton::clicked, this,
            [this] { m_keywords->remove(m_state.iCurrentProcessKey); });
    connect(ui.cmdProcessInfo, &QPushButton::clicked, this, &ProcessEditor::infoRequested);
    connect(ui.cmdPrintProcess, &QPushButton::clicked, this, &ProcessEditor::printRequested);
    for (QPushButton* exit : {ui.cmdExit_2, ui.cmdExit_3})
        connect(exit, &QPushButton::clicked, this, &ProcessEditor::exitRequested);
}

void ProcessEditor::markChanged(bool nameEdited)
{
    if (m_state.bRefreshing)
        return;
    setModified(true);
    ui.cmdSaveProcessHeader->setEnabled(true);
    if (nameEdited)
        ui.cmdSaveProcessAs->setEnabled(true);
}

// ---- open ----

void ProcessEditor::lbProcessList_Click(int row)
{
    if (row < 0 || m_state.bRefreshing)
        return;
    if (!ListFill::isUserChoice(ui.lbProcessList))
        return keepShown(true);
    // Adding to the selection opens nothing: the record shown stays the one opened last.
    if (m_inputModifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        return;
    if (isModified()) {
        const int clicked = ListFill::listKey(ui.lbProcessList, row);
        if (m_main.saveOrCancel(PendingEdit::Process))
            return keepShown(true);
        // A save in between refilled the list, where a renamed process may have moved: open
        // the clicked process, not whichever now stands at its place.
        row = ListFill::rowOfKey(ui.lbProcessList, clicked);
        if (row < 0)
            return;
    }
    openRow(row, true);
}

// The process shown stays selected, found by its key (a filter may have refilled the list); a new
// one has none.
void ProcessEditor::keepShown(bool byUser)
{
    RefreshingGuard guard(m_state);
    const int key = m_state.bNewProcess ? 0 : m_state.iCurrentProcessKey;
    const int row = key > 0 ? ListFill::rowOfKey(ui.lbProcessList, key) : -1;
    if (byUser)
        ListFill::selectAfterUserInput(ui.lbProcessList, row);
    else
        ListFill::select(ui.lbProcessList, row);
}

bool ProcessEditor::lists(int key) const
{
    return ListFill::rowOfKey(ui.lbProcessList, key) >= 0;
}

bool ProcessEditor::openProcess(int key)
{
    if (m_state.bRefreshing || ListFill::rowOfKey(ui.lbProcessList, key) < 0)
        return false;
    if (isModified() && m_main.saveOrCancel(PendingEdit::Process))
        return false;
    // The save may have refilled the list.
    const int row = ListFill::rowOfKey(ui.lbProcessList, key);
    return row >= 0 && openRow(row, false);
}

bool ProcessEditor::openRow(int row, bool byUser)
{
    const int clicked = ListFill::listKey(ui.lbProcessList, row);
    std::optional<ProcessStore::Stored> p;
    try {
        p = ProcessStore::load(m_main.globals().repo(), clicked);
    } catch (const DbError& e) {
        // Nothing of it could be read (the connection lost, the row gone): the editor goes on
        // showing the process it showed, and the list and the key stay with that one, so a Save
        // after a reconnect writes what is shown where it came from.
        setModified(false);
        Prompt::error(QStringLiteral("Error while opening Process : ") + e.message());
        // After the message: its own event loop would run the selection's deferred part early.
        keepShown(byUser);
        return false;
    }
    RefreshingGuard guard(m_state);
    if (byUser)
        ListFill::selectAfterUserInput(ui.lbProcessList, row);
    else
        ListFill::select(ui.lbProcessList, row);
    m_state.iProcessListIndex = row;
    m_state.iCurrentProcessKey = clicked;
    leaveOutOfDependencies(clicked);
    try {
        showLoaded(*p);
        m_whereUsed->show(m_main.globals().repo(), m_state.iCurrentProcessKey, m_openedName);
    } catch (const DbError& e) {
        setModified(false);
        Prompt::error(QStringLiteral("Error while opening Process : ") + e.message());
        return false;
    }
    m_state.bNewProcess = false;
    setModified(false);
    ui.cmdDeleteProcessHeader->setEnabled(true);
    ui.cmdProcessInfo->setEnabled(true);
    ui.cmdSaveProcessAs->setEnabled(false);
    ui.cmdSaveProcessHeader->setEnabled(false);
    ui.SSProcessTab->setTabEnabled(1, true);
    ui.SSProcessTab->setTabEnabled(WhereUsedPage, true);
    m_history->recordShown();
    return true;
}

void ProcessEditor::openProcess(const NamedKey& process)
{
    if (!lists(process.key)) {
        const bool filtered =
            m_processList->sourceModel() == &m_filteredRows || m_processList->narrowed();
        Prompt::warning(process.name + (filtered ? QStringLiteral(" is not among the processes "
                                                                  "the filter shows")
                                                 : QStringLiteral(" is not in this version's "
                                                                  "process list")));
        return;
    }
    // Opened (not cancelled at the save question): shown where it is edited.
    if (openProcess(process.key))
        showFirstPage(true);
}

void ProcessEditor::showProcess(const ProcessStore::Stored& p)
{
    ui.txtProcessName->setText(p.name);
    TextLimit::show(ui.txtProcessDesc, p.description);
    selectByKey(ui.cbProcessRole, p.roleKey);
    selectByKey(ui.cbProcessStatus, p.statusKey);
    selectByKey(ui.cbProcessDependency, p.dependencyKey);
    selectByKey(ui.cbProcessState, p.startStateKey);
    selectByKey(ui.cbProcessOwner, p.ownerKey);
    selectByKey(ui.cbProcessRequirement, p.requirementKey);
    RecordSets::showBinding(ui.cbProcessFileLayout, ui.cbProcessFileInstance,
                            m_main.globals().testData(), p.recordKey, p.data,
                            ReferenceStore::RecordSetOrder::Stored);
    ui.ckProcessManual->setChecked(!p.automated);
    ui.ckProcessState->setChecked(p.type == 1);
}

// ---- new ----

void ProcessEditor::cmdNewProcessHeader_Click()
{
    if (m_main.saveOrCancel(PendingEdit::Process))
        return;
    RefreshingGuard guard(m_state);
    ui.txtProcessName->clear();
    ui.txtProcessDesc->clear();
    ListFill::select(ui.cbProcessRole, -1);
    ListFill::select(ui.cbProcessStatus,
                     ComboIndexByText(ui.cbProcessStatus, QStringLiteral("Planning")));
    for (QComboBox* c :
         {ui.cbProcessDependency, ui.cbProcessRequirement, ui.cbProcessState, ui.cbProcessOwner})
        ListFill::select(c, -1);
    leaveOutOfDependencies(0);
    ListFill::select(ui.cbProcessFileInstance, 0);
    ListFill::select(ui.cbProcessFileLayout, 0);
    for (QCheckBox* c : {ui.ckProcessManual, ui.ckProcessState}) {
        c->setChecked(false);
        c->setEnabled(true);
    }
    m_keywords->clearSelected();
    m_main.refresh(ReferenceList::ProcessKeywords);
    ui.txtProcessName->setFocus();
    ListFill::select(ui.lbProcessList, -1);

    m_state.iProcessListIndex = -1;
    m_state.bNewProcess = true;
    setModified(false);
    m_state.iCurrentProcessKey = 0;

    ui.cmdSaveProcessAs->setEnabled(false);
    ui.cmdProcessInfo->setEnabled(false);
    ui.cmdDeleteProcessHeader->setEnabled(false);
    ui.SSProcessTab->setTabEnabled(1, false);
    m_whereUsed->clear();
    ui.SSProcessTab->setTabEnabled(WhereUsedPage, false);
    m_history->recordShown();
}

// ---- save ----

bool ProcessEditor::headerIsComplete()
{
    if (const QString refused =
            NameRule::refusal(ui.txtProcessName->text(), QStringLiteral("Process"));
        !refused.isEmpty()) {
        Prompt::warning(refused);
        ui.txtProcessName->setFocus();
        return false;
    }
    if (ui.cbProcessStatus->currentText().isEmpty()) {
        Prompt::warning(QStringLiteral("Status field is required"));
        ui.cbProcessStatus->setFocus();
        return false;
    }
    return true;
}

ProcessStore::Header ProcessEditor::header() const
{
    ProcessStore::Header h;
    h.name = ui.txtProcessName->text();
    h.description = ui.txtProcessDesc->toPlainText();
    h.roleKey = comboKey(ui.cbProcessRole);
    h.startStateKey = comboKey(ui.cbProcessState);
    h.dependencyKey = comboKey(ui.cbProcessDependency);
    h.ownerKey = comboKey(ui.cbProcessOwner);
    h.statusKey = comboKey(ui.cbProcessStatus);
    h.requirementKey = comboKey(ui.cbProcessRequirement);
    h.type = ui.ckProcessState->isChecked() ? 1 : 0;
    h.automated = !ui.ckProcessManual->isChecked();
    h.recordKey = comboKey(ui.cbProcessFileLayout);
    const QString recordSet = ui.cbProcessFileInstance->currentText();
    h.data = recordSet == QLatin1String("None") ? QString() : recordSet;
    return h;
}

bool ProcessEditor::SaveProcessHeader()
{
    if (!headerIsComplete())
        return false;
    ProcessStore::Header h = header();
    if (h.description.isEmpty())
        h.description = QStringLiteral(" ");
    Globals& g = m_main.globals();
    Db& db = g.repo();
    int savedKey = m_state.iCurrentProcessKey;
    try {
        if (ProcessStore::nameUsedInVersion(db, h.name, g.CurrentVersionKey,
                                            m_state.iCurrentProcessKey)) {
            Prompt::warning(NameRule::taken(h.name));
            ui.txtProcessName->setFocus();
            return false;
        }
        if (!m_state.bNewProcess && h.name != m_openedName) {
            const QStringList dependents =
                WhereUsed::dependentNames(db, m_state.iCurrentProcessKey);
            if (!dependents.isEmpty() &&
                Prompt::yesNo(WhereUsed::warning(m_openedName, dependents,
                                                 QStringLiteral("Rename it anyway?")),
                              Prompt::Answer::No) != Prompt::Answer::Yes)
                return false;
        }
        // Nothing stays written, and no transaction stays open, while a conflict is asked.
        const auto write = [&](const EditStamp& opened) {
            Transaction t(db);
            // Checked again where it counts: another user may have taken the name meanwhile.
            ProcessStore::requireNameFree(db, h.name, g.CurrentVersionKey,
                                          m_state.iCurrentProcessKey);
            const QDateTime now = Values::now();
            StampedSave saved;
            if (m_state.bNewProcess)
                savedKey = ProcessStore::insert(db, h, g.CurrentVersionKey, g.CurrentUserKey, now);
            else
                saved = ProcessStore::update(db, m_state.iCurrentProcessKey, h, g.CurrentVersionKey,
                                             g.CurrentUserKey, now, opened);
            if (saved.outcome == StampedSave::Outcome::Saved)
                t.commit();
            return saved;
        };
        if (!EditConflict::saveAsking(
                db, InfoStore::Kind::Process, m_state.iCurrentProcessKey, m_openedName, m_opened,
                write, [this] { reloadProcess(); }, ui.cmdSaveProcessAs))
            return false;
    } catch (const NameTaken& taken) {
        Prompt::warning(NameRule::taken(taken.name()));
        ui.txtProcessName->setFocus();
        return false;
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while saving Process : ") + e.message());
        return false;
    }
    const QList<int> counted{m_state.bNewProcess ? 0 : m_openedRequirement, h.requirementKey};
    setModified(false);
    const int scrolled = ui.lbProcessList->verticalScrollBar()->value();
    cmdNewProcessHeader_Click();
    m_main.refresh(ReferenceList::Processes);
    m_main.refresh(ReferenceList::States);
    keepInView(scrolled, savedKey);
    emit requirementsCoverageChanged(counted);
    return true;
}

void ProcessEditor::keepInView(int scrolled, int key)
{
    // The refill re-sorts the list: it goes back to where the tester had scrolled it, and moves
    // only as far as it must to show the process saved, which a new name may have put elsewhere.
    QListView* list = ui.lbProcessList;
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(scrolled);
    if (const int row = ListFill::rowOfKey(list, key); row >= 0)
        list->scrollTo(list->model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

void ProcessEditor::loadProcess()
{
    showLoaded(ProcessStore::load(m_main.globals().repo(), m_state.iCurrentProcessKey));
}

void ProcessEditor::showLoaded(const ProcessStore::Stored& p)
{
    showProcess(p);
    m_opened = p.modified;
    m_openedName = p.name;
    m_openedRequirement = p.requirementKey.value_or(0);
    m_keywords->fill(m_state.iCurrentProcessKey);
}

void ProcessEditor::reloadProcess()
{
    // Also inside a save question's bRefreshing: the flag is put back as it was.
    const bool refreshing = m_state.bRefreshing;
    m_state.bRefreshing = true;
    try {
        loadProcess();
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening Process : ") + e.message());
    }
    m_state.bRefreshing = refreshing;
    setModified(false);
    ui.cmdSaveProcessAs->setEnabled(false);
    ui.cmdSaveProcessHeader->setEnabled(false);
    // Save loses the focus as it is disabled; it would pass to Delete, where a key press acts.
    ui.txtProcessName->setFocus();
}

// ---- dependency and layout ----

void ProcessEditor::leaveOutOfDependencies(int processKey)
{
    // The open process is no choice of its own dependency; the other lists of the same rows
    // still show it.
    const QSignalBlocker block(ui.cbProcessDependency);
    const int chosen = comboKey(ui.cbProcessDependency);
    const bool none = ui.cbProcessDependency->currentIndex() < 0;
    m_dependencies->setLeftOut(processKey);
    ListFill::select(ui.cbProcessDependency,
                     none ? -1 : ComboIndexByItemData(ui.cbProcessDependency, chosen));
}

void ProcessEditor::cbProcessDependency_Click()
{
    if (m_state.bRefreshing)
        return;
    setModified(true);
    ui.cmdSaveProcessHeader->setEnabled(true);
    const int index = ui.cbProcessDependency->currentIndex();
    if (!m_state.bNewProcess && index > 0 &&
        ui.cbProcessDependency->itemData(index).toInt() == m_state.iCurrentProcessKey) {
        Prompt::warning(QStringLiteral("A process cannot be dependent on itself"));
        ListFill::select(ui.cbProcessDependency, -1);
    }
}

void ProcessEditor::cbProcessFileLayout_Click()
{
    if (m_state.bRefreshing)
        return;
    QComboBox* layout = ui.cbProcessFileLayout;
    QComboBox* instance = ui.cbProcessFileInstance;
    try {
        if (layout->currentIndex() == 0) {
            ListFill::select(instance, 0);
        } else {
            RecordSets::fill(instance, m_main.globals().testData(), comboKey(layout),
                             ReferenceStore::RecordSetOrder::ByName);
        }
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing process file layout: ") + e.message());
        return;
    }
    setModified(true);
    ui.cmdSaveProcessHeader->setEnabled(true);
}

// ---- delete ----

void ProcessEditor::cmdDeleteProcessHeader_Click()
{
    // The process shown, also while the user filter or a find leaves it out of the list; with
    // none shown, the one selected.
    const bool shown = !m_state.bNewProcess && m_state.iCurrentProcessKey > 0;
    const int row = ListFill::selectedRow(ui.lbProcessList);
    if (!shown && row < 0)
        return;
    const QString name = shown ? m_openedName : ListFill::listText(ui.lbProcessList, row);
    const int key = shown ? m_state.iCurrentProcessKey : ListFill::listKey(ui.lbProcessList, row);
    Globals& g = m_main.globals();
    Db& db = g.repo();
    // It goes only as the user knows it: a change another user made since it was opened is
    // asked about first, and again should one come while the user decides.
    EditStamp known = m_opened;
    const auto reload = [this] { reloadProcess(); };
    int named = 0; // the requirement the deleted process named
    try {
        if (shown) {
            switch (EditConflict::deleteAnyway(db, InfoStore::Kind::Process, key, name, known,
                                               ProcessStore::checkUnchanged(db, key, known),
                                               reload)) {
            case EditConflict::BeforeDelete::Delete:
                break;
            case EditConflict::BeforeDelete::Stop:
                return;
            case EditConflict::BeforeDelete::Gone:
                return forgetDeleted(key, m_openedRequirement);
            }
        }
        if (Prompt::confirmDelete(QStringLiteral("Are you sure you want to delete ") + name +
                                  QStringLiteral(" and all its steps?")) != Prompt::Answer::Yes)
            return;
        if (const auto cycle = ProcessStore::cycleUsing(db, key)) {
            Prompt::warning(QStringLiteral("This process is used in atleast one cycle (") + *cycle +
                            QStringLiteral(") - you must remove it or delete the cycle(s) first"));
            return;
        }
        if (ProcessStore::isStateProcessOfVersion(db, key, g.CurrentVersionKey)) {
            Prompt::warning(QStringLiteral("This process is used as one of the state processes "
                                           "defined for this Version and cannot be deleted"));
            return;
        }
        // Their keys stay as they are and would name nothing: the user decides knowing who.
        if (const QStringList dependents = WhereUsed::dependentNames(db, key);
            !dependents.isEmpty() &&
            Prompt::yesNo(WhereUsed::warning(name, dependents, QStringLiteral("Delete it anyway?")),
                          Prompt::Answer::No) != Prompt::Answer::Yes)
            return;
        WaitCursor wait;
        for (;;) {
            const StampedSave done =
                ProcessStore::deleteProcess(db, key, shown ? &known : nullptr, &named);
            if (done.outcome == StampedSave::Outcome::Saved)
                break;
            wait.pause();
            const auto next = EditConflict::deleteAnyway(db, InfoStore::Kind::Process, key, name,
                                                         known, done, reload);
            if (next == EditConflict::BeforeDelete::Gone) {
                named = m_openedRequirement; // as the user knew it: another user deleted it
                break;
            }
            if (next == EditConflict::BeforeDelete::Stop)
                return;
            wait.resume();
        }
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while deleting process: ") + e.message());
        return;
    }
    forgetDeleted(key, named);
}

void ProcessEditor::forgetDeleted(int key, int namedRequirement)
{
    // Its unsaved edits went with it: New must not offer to save a process that is gone.
    if (key == m_state.iCurrentProcessKey)
        setModified(false);
    m_main.refresh(ReferenceList::Processes);
    emit requirementsCoverageChanged({namedRequirement});
    cmdNewProcessHeader_Click();
}

// ---- save as ----

void ProcessEditor::cmdSaveProcessAs_Click()
{
    if (!headerIsComplete())
        return;
    // The key stays the source's until the copy is committed, so nothing later can use the key
    // of a copy that was rolled back.
    const int source = m_state.iCurrentProcessKey;
    const ProcessStore::Header h = header(); // an empty description stays empty here
    Globals& g = m_main.globals();
    Db& db = g.repo();
    const SaveAsCommand::Messages messages{QStringLiteral("Error while saving process As: "),
                                           QStringLiteral("Error while copying steps: "),
                                           QStringLiteral("Error while copying Keywords: "), false,
                                           ui.txtProcessName};
    const auto refused = [&] {
        if (!ProcessStore::nameUsed(db, h.name))
            return false;
        Prompt::warning(NameRule::taken(h.name));
        ui.txtProcessName->setFocus();
        return true;
    };
    const auto copy = [&] {
        WaitCursor wait;
        ProcessStore::saveAs(db, source, h, g.CurrentVersionKey, g.CurrentUserKey, Values::now());
    };
    if (!SaveAsCommand::run(messages, refused, copy))
        return;
    setModified(false);
    cmdNewProcessHeader_Click();
    m_main.refresh(ReferenceList::Processes);
    emit requirementsCoverageChanged({h.requirementKey});
}

bool ProcessEditor::save()
{
    bool stored = false;
    ListFill::keepSelection(ui.lbProcessList, [&] { stored = SaveProcessHeader(); });
    return stored;
}

// ---- several processes ----

bool ProcessEditor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_inputModifiers = static_cast<QMouseEvent*>(event)->modifiers();
        m_clickModifiers = m_inputModifiers;
        m_currentBeforePress = ui.lbProcessList->currentIndex();
        break;
    case QEvent::KeyPress:
        m_inputModifiers = static_cast<QKeyEvent*>(event)->modifiers();
        break;
    // Held only while the press or key is handled: the entry it makes current is chosen then.
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        m_inputModifiers = {};
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ProcessEditor::cmdSetProcessFields_Click()
{
    QVector<int> keys;
    for (const int row : ListFill::selectedRows(ui.lbProcessList))
        keys << ListFill::listKey(ui.lbProcessList, row);
    if (keys.size() < 2)
        return;
    const int shown = m_state.bNewProcess ? 0 : m_state.iCurrentProcessKey;
    // The record shown has its pending edit saved (or dropped) first, so the stamps read next
    // are those of what is stored. A save refills the list, which loses the selection: the keys
    // were taken before.
    if (shown > 0 && keys.contains(shown) && m_main.saveOrCancel(PendingEdit::Process))
        return;
    Globals& g = m_main.globals();
    ProcessFieldsStore::Selection selection;
    frmSetFields::Choices choices;
    try {
        selection = ProcessFieldsStore::read(g.repo(), keys);
        choices.keywords = ReferenceStore::keywords(g.repo(), g.CurrentAppKey);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while setting Process fields: ") + e.message());
        return;
    }
    choices.statuses = ui.cbProcessStatus->model();
    choices.roles = ui.cbProcessRole->model();
    choices.owners = ui.cbProcessOwner->model();
    choices.requirements = ui.cbProcessRequirement->model();
    frmSetFields dialog(g, selection, choices, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QVector<int> written;
    QSet<int> counted; // the requirements named before and after, when that was set
    const bool requirementSet = dialog.fields().requirementKey.has_value();
    for (const auto& s : dialog.written()) {
        written << s.key;
        if (requirementSet)
            counted.insert(s.requirementKey);
    }
    if (requirementSet)
        counted.insert(*dialog.fields().requirementKey);
    // The lists show names, which Set Fields leaves as they are: only what the filters chose
    // can change. The user filter is applied anew as after a save (which shows every process
    // again); the attribute filter reads its processes again. The entries still shown stay
    // selected.
    if (m_processList->sourceModel() == &m_filteredRows) {
        m_main.refresh(ReferenceList::Processes);
        reselect(written, shown);
    } else {
        m_attributes->refilter();
    }
    // The record shown, when it was set too, shows what is stored now (and its new stamp).
    if (!m_state.bNewProcess && written.contains(m_state.iCurrentProcessKey))
        reloadProcess();
    if (!counted.isEmpty())
        emit requirementsCoverageChanged(QList<int>(counted.cbegin(), counted.cend()));
}

void ProcessEditor::reselect(const QVector<int>& keys, int current)
{
    // Found by key through one pass over the list: thousands of look-ups each reading the list
    // would take long.
    QHash<int, int> rowOf;
    const QVector<int> listed = ListFill::listKeys(ui.lbProcessList);
    for (int row = 0; row < listed.size(); ++row)
        rowOf.insert(listed[row], row);
    QVector<int> rows;
    for (const int key : keys)
        if (const int row = rowOf.value(key, -1); row >= 0)
            rows << row;
    std::sort(rows.begin(), rows.end());
    const int currentRow = m_state.bNewProcess ? -1 : rowOf.value(current, -1);
    const int scrolled = ui.lbProcessList->verticalScrollBar()->value();
    {
        RefreshingGuard guard(m_state);
        ListFill::selectRows(ui.lbProcessList, rows,
                             std::binary_search(rows.cbegin(), rows.cend(), currentRow) ? currentRow
                                                                                        : -1);
    }
    ui.lbProcessList->verticalScrollBar()->setValue(scrolled);
}
