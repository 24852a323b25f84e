#include "schedules/ScheduleEditor.h"

#include "common/AccessibleNames.h"
#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/NameRule.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "common/SaveAsCommand.h"
#include "common/TextLimit.h"
#include "data/Globals.h"
#include "data/NameLock.h"
#include "data/Values.h"
#include "history/HistoryPanel.h"
#include "host/EditConflict.h"
#include "host/EditorHost.h"
#include "keywords/KeywordLists.h"
#include "schedules/ScheduleCyclesPage.h"
#include "schedules/ScheduleStore.h"
#include "ui_ScheduleEditor.h"

#include <QItemSelectionModel>

using ListFill::selectedRow;

ScheduleEditor::ScheduleEditor(EditorHost& main, QWidget* parent)
    : RecordEditor({QStringLiteral("Save changes to this Schedule?"), false, true}, parent)
    , m_form(std::make_unique<Ui::ScheduleEditor>())
    , ui(*m_form)
    , m_main(main)
    , m_globals(main.globals())
    , m_state(main.state())
{
    ui.setupUi(this);
    ui.lbScheduleList->setModel(&m_scheduleRows);
    // One line of text each: lets the view lay out many thousands without measuring each.
    ui.lbScheduleList->setUniformItemSizes(true);
    // Puts a find filter in front of the rows: before anything hangs on the list's selection.
    m_findSchedule = FindBox::attach(ui.lbScheduleList);
    m_keywords = std::make_unique<KeywordLists>(
        m_globals, m_state, ui.lbScheduleAvailableKeywords, ui.lbScheduleKeywords,
        KeywordStore::Owner::Schedule, [this] { keywordsChanged(); });
    m_cycles = std::make_unique<ScheduleCyclesPage>(
        main, ui.tabScheduleCycles, ui.cbScheduleStatus,
        SequenceOwner{[this](SequenceOwner::Status status, StatusChange undone) {
                          return sequenceEdited(status, undone);
                      },
                      [this] {
                          if (m_editStamp)
                              m_opened = *m_editStamp;
                          m_editStamp.reset();
                      },
                      [this] { return m_openedName; }});
    m_history =
        HistoryPanel::onTab(m_globals.repo(), ChangeLog::Kind::Schedule, ui.SSScheduleTab,
                            ui.tabScheduleHistory, ui.lblScheduleHistoryLine, ui.lbScheduleHistory,
                            [this] { return m_state.iCurrentScheduleKey; });

    AccessibleNames::nameControls(
        this, {{ui.lbScheduleList, QStringLiteral("Schedules of this environment")}});
    connectChangeHandlers();

    ListFill::watchUserChoice(ui.lbScheduleList);
    ListFill::onCurrentRowChanged(ui.lbScheduleList, this,
                                  [this](int row) { lbScheduleList_Click(row); });
    connect(ui.cmdNewSchedule, &QPushButton::clicked, this, &ScheduleEditor::cmdNewSchedule_Click);
    connect(ui.cmdSaveSchedule, &QPushButton::clicked, this, &ScheduleEditor::SaveSchedule);
    connect(ui.cmdDeleteSchedule, &QPushButton::clicked, this,
            &ScheduleEditor::cmdDeleteSchedule_Click);
    connect(ui.cmdSaveScheduleAs, &QPushButton::clicked, this,
            &ScheduleEditor::cmdSaveScheduleAs_Click);
    connect(ui.cmdAddScheduleKeyword, &QPushButton::clicked, this,
            [this] { m_keywords->add(m_state.iCurrentScheduleKey); });
    connect(ui.cmdRemoveScheduleKeyword, &QPushButton::clicked, this,
            [this] { m_keywords->remove(m_state.iCurrentScheduleKey); });
    connect(ui.cmdScheduleInfo, &QPushButton::clicked, this, &ScheduleEditor::infoRequested);
    connect(ui.cmdPrintSchedule, &QPushButton::clicked, this, &ScheduleEditor::printRequested);
    connect(ui.cmdCarrySchedule, &QPushButton::clicked, this,
            &ScheduleEditor::carryScheduleRequested);
    for (QPushButton* exit : {ui.cmdExit_6, ui.cmdExit_7})
        connect(exit, &QPushButton::clicked, this, &ScheduleEditor::exitRequested);

    // Delete acts on the selected schedule, so it is available exactly while one is selected.
    // The selection model reports every change, the program's own (signals of the list
    // blocked) included.
    connect(ui.lbScheduleList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScheduleEditor::updateDeleteEnabled);
    // A refill resets the selection without a word.
    connect(&m_scheduleRows, &QAbstractItemModel::modelReset, this,
            &ScheduleEditor::updateDeleteEnabled);
    updateDeleteEnabled();
}

ScheduleEditor::~ScheduleEditor()
{
    // The list empties its model while the widgets are torn down: nothing left to update.
    ui.lbScheduleList->selectionModel()->disconnect(this);
}

void ScheduleEditor::connectChangeHandlers()
{
    TextLimit::attach(ui.txtScheduleName);
    TextLimit::attach(ui.txtScheduleDesc);
    connect(ui.txtScheduleName, &QLineEdit::textEdited, this, [this] { markChanged(true); });
    connect(ui.txtScheduleDesc, &QLineEdit::textEdited, this, [this] { markChanged(false); });
    connect(ui.cbScheduleStatus, &QComboBox::activated, this, [this] { markChanged(false); });
}

void ScheduleEditor::markChanged(bool nameEdited)
{
    if (m_state.bRefreshing)
        return;
    setModified(true);
    ui.cmdSaveSchedule->setEnabled(true);
    if (nameEdited)
        ui.cmdSaveScheduleAs->setEnabled(true);
}

void ScheduleEditor::keywordsChanged()
{
    // Runs while the keyword move holds bRefreshing.
    setModified(true);
    ui.cmdSaveSchedule->setEnabled(true);
}

void ScheduleEditor::updateDeleteEnabled()
{
    ui.cmdDeleteSchedule->setEnabled(selectedRow(ui.lbScheduleList) >= 0);
}

void ScheduleEditor::setStoredRecordButtons(bool stored)
{
    ui.cmdScheduleInfo->setEnabled(stored);
    ui.cmdSaveScheduleAs->setEnabled(false);
    if (stored)
        ui.cmdSaveSchedule->setEnabled(false);
    ui.SSScheduleTab->setTabEnabled(1, stored);
    m_history->recordShown();
}

ScheduleStore::Schedule ScheduleEditor::fields() const
{
    return {ui.txtScheduleName->text(), ui.txtScheduleDesc->text(),
            ui.cbScheduleStatus->currentData().toInt()};
}

// ---- open and new ----

void ScheduleEditor::lbScheduleList_Click(int row)
{
    // The clicked row: a mouse press makes the entry current before it selects it.
    if (m_state.bRefreshing || row < 0)
        return;
    const int clicked = ListFill::listKey(ui.lbScheduleList, row);
    if (!ListFill::isUserChoice(ui.lbScheduleList))
        return keepShown(true);
    if (isModified() && m_main.saveOrCancel(PendingEdit::Schedule))
        return keepShown(true);
    // The prompt's save may have refilled the list, where a renamed schedule may have moved:
    // open the clicked schedule, not whichever now stands at its place.
    const int selected = ListFill::rowOfKey(ui.lbScheduleList, clicked);
    if (selected >= 0)
        openRow(selected, true);
}

// The schedule shown stays selected, found by its key; a new one has none.
void ScheduleEditor::keepShown(bool byUser)
{
    RefreshingGuard guard(m_state);
    QAbstractItemView* list = ui.lbScheduleList;
    const int shown = m_state.bNewSchedule ? 0 : m_state.iCurrentScheduleKey;
    const int row = shown > 0 ? ListFill::rowOfKey(list, shown) : -1;
    if (byUser)
        ListFill::selectAfterUserInput(list, row);
    else
        ListFill::select(list, row);
}

bool ScheduleEditor::lists(int key) const
{
    return ListFill::rowOfKey(ui.lbScheduleList, key) >= 0;
}

bool ScheduleEditor::openSchedule(int key)
{
    if (m_state.bRefreshing || ListFill::rowOfKey(ui.lbScheduleList, key) < 0)
        return false;
    if (isModified() && m_main.saveOrCancel(PendingEdit::Schedule))
        return false;
    const int row = ListFill::rowOfKey(ui.lbScheduleList, key);
    return row >= 0 && openRow(row, false);
}

bool ScheduleEditor::openRow(int selected, bool byUser)
{
    const int clicked = ListFill::listKey(ui.lbScheduleList, selected);
    ScheduleStore::Schedule stored;
    EditStamp stamp;
    try {
        stored = ScheduleStore::read(m_globals.repo(), clicked, &stamp);
    } catch (const DbError& e) {
        // Nothing of it could be read (the connection lost, the row gone): the editor goes on
        // showing the schedule it showed, and the list and the key stay with that one, so a
        // Save after a reconnect writes what is shown where it came from.
        setModified(false);
        Prompt::error(QStringLiteral("Error while opening Schedule : ") + e.message());
        // After the message: its own event loop would run the selection's deferred part early.
        keepShown(byUser);
        return false;
    }
    RefreshingGuard guard(m_state);
    if (byUser)
        ListFill::selectAfterUserInput(ui.lbScheduleList, selected);
    else
        ListFill::select(ui.lbScheduleList, selected);
    m_state.iScheduleListIndex = selected;
    m_state.iCurrentScheduleKey = clicked;
    try {
        showLoaded(stored, stamp);
    } catch (const DbError& e) {
        setModified(false);
        Prompt::error(QStringLiteral("Error while opening Schedule : ") + e.message());
        return false;
    }
    m_state.bNewSchedule = false;
    setModified(false);
    setStoredRecordButtons(true);
    return true;
}

void ScheduleEditor::showStored(const ScheduleStore::Schedule& s)
{
    ui.txtScheduleName->setText(s.name);
    ui.txtScheduleDesc->setText(s.description.value_or(QStringLiteral(" ")));
    ListFill::select(ui.cbScheduleStatus, ComboIndexByItemData(ui.cbScheduleStatus, s.statusKey));
}

void ScheduleEditor::loadSchedule()
{
    EditStamp stamp;
    const ScheduleStore::Schedule s =
        ScheduleStore::read(m_globals.repo(), m_state.iCurrentScheduleKey, &stamp);
    showLoaded(s, stamp);
}

void ScheduleEditor::showLoaded(const ScheduleStore::Schedule& s, const EditStamp& stamp)
{
    const int key = m_state.iCurrentScheduleKey;
    m_opened = stamp;
    m_openedName = s.name;
    showStored(s);
    m_keywords->fill(key);
    m_cycles->showSequence(key);
}

void ScheduleEditor::reloadSchedule()
{
    // Also inside a save question's bRefreshing: the flag is put back as it was.
    const bool refreshing = m_state.bRefreshing;
    m_state.bRefreshing = true;
    try {
        loadSchedule();
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening Schedule : ") + e.message());
    }
    m_state.bRefreshing = refreshing;
    setModified(false);
    ui.cmdSaveScheduleAs->setEnabled(false);
    ui.cmdSaveSchedule->setEnabled(false);
    // Save loses the focus as it is disabled; it would pass to Delete, where a key press acts.
    ui.txtScheduleName->setFocus();
}

void ScheduleEditor::cmdNewSchedule_Click()
{
    if (m_main.saveOrCancel(PendingEdit::Schedule))
        return;
    RefreshingGuard guard(m_state);
    ui.txtScheduleName->clear();
    ui.txtScheduleDesc->clear();
    ListFill::select(ui.cbScheduleStatus,
                     ComboIndexByText(ui.cbScheduleStatus, QStringLiteral("Planning")));
    m_keywords->clearSelected();
    m_main.refresh(ReferenceList::ScheduleKeywords);
    m_cycles->clear();
    ui.txtScheduleName->setFocus();
    ListFill::select(ui.lbScheduleList, -1);
    m_state.iScheduleListIndex = -1;
    m_state.bNewSchedule = true;
    setModified(false);
    setStoredRecordButtons(false);
    m_state.iCurrentScheduleKey = 0;
}

// ---- save ----

bool ScheduleEditor::nameAndStatusGiven()
{
    if (const QString refused =
            NameRule::refusal(ui.txtScheduleName->text(), QStringLiteral("Schedule"));
        !refused.isEmpty()) {
        Prompt::warning(refused);
        ui.txtScheduleName->setFocus();
        return false;
    }
    if (ui.cbScheduleStatus->currentText().isEmpty()) {
        Prompt::warning(QStringLiteral("Status field is required"));
        ui.cbScheduleStatus->setFocus();
        return false;
    }
    return true;
}

bool ScheduleEditor::SaveSchedule()
{
    if (!nameAndStatusGiven())
        return false;
    const ScheduleStore::Schedule schedule = fields();
    Db& repo = m_globals.repo();
    try {
        if (ScheduleStore::nameTaken(repo, schedule.name, m_globals.CurrentEnvironmentKey,
                                     m_state.iCurrentScheduleKey)) {
            Prompt::warning(NameRule::taken(schedule.name));
            ui.txtScheduleName->setFocus();
            return false;
        }
        int key = m_state.iCurrentScheduleKey;
        // Nothing stays written, and no transaction stays open, while a conflict is asked.
        const auto write = [&](const EditStamp& opened) {
            Transaction t(repo);
            // Checked again where it counts: another user may have taken the name meanwhile.
            ScheduleStore::requireNameFree(repo, schedule.name, m_globals.CurrentEnvironmentKey,
                                           key);
            const QDateTime now = Values::now();
            StampedSave saved;
            if (m_state.bNewSchedule)
                key = ScheduleStore::insert(repo, schedule, m_globals.CurrentEnvironmentKey,
                                            m_globals.CurrentUserKey, now, &saved.stamp);
            else
                saved = ScheduleStore::update(repo, key, schedule, m_globals.CurrentUserKey, now,
                                              opened);
            if (saved.outcome == StampedSave::Outcome::Saved) {
                m_keywords->synchronise(key);
                t.commit();
            }
            return saved;
        };
        const std::optional<EditStamp> written = EditConflict::saveAsking(
            repo, InfoStore::Kind::Schedule, key, m_openedName, m_opened, write,
            [this] { reloadSchedule(); }, ui.cmdSaveScheduleAs);
        if (!written)
            return false;
        // The user's next Save is checked against what was just written, not against Open.
        m_opened = *written;
        m_openedName = schedule.name;
        m_state.iCurrentScheduleKey = key;
    } catch (const NameTaken& taken) {
        Prompt::warning(NameRule::taken(taken.name()));
        ui.txtScheduleName->setFocus();
        return false;
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while saving Schedule : ") + e.message());
        return false;
    }
    m_keywords->clearSelected();
    m_main.refresh(ReferenceList::Schedules);
    // The refilled list has no selection: a cancelled Open restores none, rather than the
    // entry that may now be another schedule.
    m_state.iScheduleListIndex = -1;
    ui.SSScheduleTab->setTabEnabled(1, true);
    ui.SSScheduleTab->setCurrentIndex(1);
    m_cycles->focusAvailable();
    m_state.bNewSchedule = false;
    setModified(false);
    return true;
}

// ---- delete ----

void ScheduleEditor::cmdDeleteSchedule_Click()
{
    const int row = selectedRow(ui.lbScheduleList);
    if (row < 0)
        return;
    const QString name = ListFill::listText(ui.lbScheduleList, row);
    const int key = ListFill::listKey(ui.lbScheduleList, row);
    Db& repo = m_globals.repo();
    // The schedule shown goes only as the user knows it: a change another user made since it
    // was opened is asked about first, and again should one come while the user decides.
    const bool shown = !m_state.bNewSchedule && key == m_state.iCurrentScheduleKey;
    EditStamp known = m_opened;
    const auto reload = [this] { reloadSchedule(); };
    try {
        if (shown) {
            switch (EditConflict::deleteAnyway(repo, InfoStore::Kind::Schedule, key, name, known,
                                               ScheduleStore::checkUnchanged(repo, key, known),
                                               reload)) {
            case EditConflict::BeforeDelete::Delete:
                break;
            case EditConflict::BeforeDelete::Stop:
                return;
            case EditConflict::BeforeDelete::Gone:
                return forgetDeleted(key);
            }
        }
        if (Prompt::confirmDelete(QStringLiteral("Are you sure you want to delete ") + name +
                                  QStringLiteral("?")) != Prompt::Answer::Yes)
            return;
        for (;;) {
            const StampedSave done =
                ScheduleStore::deleteSchedule(repo, key, shown ? &known : nullptr);
            if (done.outcome == StampedSave::Outcome::Saved)
                break;
            const auto next = EditConflict::deleteAnyway(repo, InfoStore::Kind::Schedule, key, name,
                                                         known, done, reload);
            if (next == EditConflict::BeforeDelete::Gone)
                break;
            if (next == EditConflict::BeforeDelete::Stop)
                return;
        }
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while deleting Schedule: ") + e.message());
        return;
    }
    forgetDeleted(key);
}

void ScheduleEditor::forgetDeleted(int key)
{
    m_cycles->clear();
    m_main.refresh(ReferenceList::Schedules);
    // Edits of the schedule just deleted have nothing left to be saved into.
    if (key == m_state.iCurrentScheduleKey)
        setModified(false);
    cmdNewSchedule_Click();
}

// ---- copy ----

void ScheduleEditor::cmdSaveScheduleAs_Click()
{
    if (!nameAndStatusGiven())
        return;
    const ScheduleStore::Schedule schedule = fields();
    const int sourceKey = m_state.iCurrentScheduleKey;
    Db& repo = m_globals.repo();
    const SaveAsCommand::Messages messages{QStringLiteral("Error while saving Schedule As: "),
                                           QStringLiteral("Error while copying Schedule Cycles: "),
                                           QString(), true};
    const auto refused = [&] {
        // Any schedule of the environment, the one shown included.
        if (!ScheduleStore::nameTaken(repo, schedule.name, m_globals.CurrentEnvironmentKey))
            return false;
        Prompt::warning(NameRule::taken(schedule.name));
        return true;
    };
    // The editor keeps the source's key throughout: whatever fails, it goes on with the
    // schedule it showed, and on success New clears it anyway.
    const auto copy = [&] {
        ScheduleStore::saveAs(repo, sourceKey, schedule, m_keywords->selectedKeywordKeys(),
                              m_globals.CurrentEnvironmentKey, m_globals.CurrentUserKey,
                              Values::now());
    };
    if (!SaveAsCommand::run(messages, refused, copy))
        return;
    m_main.refresh(ReferenceList::Schedules);
    setModified(false);
    cmdNewSchedule_Click();
}

void ScheduleEditor::showStatuses(const NamedKeys& rows)
{
    ListFill::statuses(ui.cbScheduleStatus, rows);
}

void ScheduleEditor::showCycleRows(QAbstractItemModel* rows)
{
    m_cycles->showVersionCycles(rows);
}

void ScheduleEditor::showVersionCycles()
{
    m_cycles->showVersionCycles();
}

void ScheduleEditor::showSchedules(const NamedKeys& rows)
{
    m_scheduleRows.setRows(rows);
}

void ScheduleEditor::showApplications(const NamedKeys& rows, std::optional<int> versionKey)
{
    m_cycles->showVersions(rows, versionKey);
}

void ScheduleEditor::showKeywords(const NamedKeys& rows)
{
    ListFill::list(ui.lbScheduleAvailableKeywords, rows);
}

void ScheduleEditor::showFirstPage(bool focusName)
{
    ui.SSScheduleTab->setCurrentIndex(0);
    if (focusName)
        ui.txtScheduleName->setFocus();
}

void ScheduleEditor::focusFind()
{
    // The sequence page has a list of its own; the other pages search the schedule list.
    if (ui.SSScheduleTab->currentIndex() == 1) {
        m_cycles->focusFind();
        return;
    }
    showFirstPage(false);
    m_findSchedule->focusBox();
}

void ScheduleEditor::setSecondPageAvailable(bool available)
{
    ui.SSScheduleTab->setTabEnabled(1, available);
}

QString ScheduleEditor::nameShown() const
{
    return ui.txtScheduleName->text();
}

void ScheduleEditor::availableCyclesRefilled()
{
    m_cycles->showCurrentVersionAsSource();
}

// ---- status after a sequence edit ----

bool ScheduleEditor::UpdateScheduleStatus()
{
    try {
        Db& repo = m_globals.repo();
        // Its own savepoint: a failure here must not abort the caller's transaction.
        ScheduleStore::markInDevelopment(repo, m_state.iCurrentScheduleKey);
        ListFill::select(ui.cbScheduleStatus,
                         ComboIndexByText(ui.cbScheduleStatus, QStringLiteral("Development")));
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while updating Schedule status: ") + e.message());
        return false;
    }
    return true;
}

StatusChange ScheduleEditor::sequenceEdited(SequenceOwner::Status status, StatusChange undone)
{
    Db& repo = m_globals.repo();
    const StampedEdit stamped = ScheduleStore::stampEdit(
        repo, m_state.iCurrentScheduleKey, m_globals.CurrentUserKey, Values::now(), m_opened);
    // Held only once the edit commits; another user's change since Open keeps the next Save
    // asking.
    m_editStamp = stamped.followed ? std::optional(stamped.stamp) : std::nullopt;
    return statusAfterEdit(
        status, undone, Values::intOr(stamped.returned), [this] { return UpdateScheduleStatus(); },
        [&](int to, int from) {
            return ScheduleStore::restoreStatus(repo, m_state.iCurrentScheduleKey, to, from);
        },
        [this](int key) {
            ListFill::select(ui.cbScheduleStatus, ComboIndexByItemData(ui.cbScheduleStatus, key));
        },
        QStringLiteral("Error while updating Schedule status: "));
}

bool ScheduleEditor::save()
{
    bool stored = false;
    ListFill::keepSelection(ui.lbScheduleList, [&] { stored = SaveSchedule(); });
    return stored;
}
