#include "cycles/CycleProcessesPage.h"

#include "common/ListFill.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/RecordSets.h"
#include "common/ReferenceStore.h"
#include "cycles/BindingCombos.h"
#include "data/Globals.h"
#include "host/EditConflict.h"
#include "host/EditorHost.h"
#include "sequence/SequenceList.h"
#include "ui_CyclePositionData.h"

#include <QGroupBox>
#include <QListView>
#include <QMetaObject>

namespace {

SequenceCaptions captions()
{
    return {
        {"grpSourceVersion", "grpCycleApp"},
        {"cbSourceVersion", "cbCycleApp"},
        {"grpAvailable", "grpAvailableProcesses", QStringLiteral("Available Processes")},
        {"lbAvailable",
         "lbAvailableProcesses",
         {},
         QStringLiteral("List of processes defined for this application version")},
        {"cmdInsertBefore",
         "cmdInsertCycleProcessBefore",
         {},
         QStringLiteral("Use this button to insert the selected cycle on the left BEFORE the one "
                        "selected on the right")},
        {"cmdInsertAfter",
         "cmdInsertCycleProcessAfter",
         {},
         QStringLiteral("Use this button to insert the selected cycle on the left AFTER the one "
                        "selected on the right")},
        {"cmdRemove",
         "cmdRemoveCycleProcess",
         {},
         QStringLiteral(
             "Use this button to remove the selected cycle in the listbox on the right.")},
        {"cmdMoveUp",
         "cmdMoveCycleProcessUp",
         {},
         QStringLiteral("Move the selected processes on the right one place earlier in the cycle")},
        {"cmdMoveDown",
         "cmdMoveCycleProcessDown",
         {},
         QStringLiteral("Move the selected processes on the right one place later in the cycle")},
        {"cmdUndo",
         "cmdUndoCycleProcess",
         {},
         QStringLiteral("Undo the last insert, remove or move in this cycle's processes (Ctrl+Z)")},
        {"grpSequence", "grpCycleProcesses", QStringLiteral("Selected Processes")},
        {"lbSequence",
         "lbSelectedProcesses",
         {},
         QStringLiteral("All the processes, in sequence, that comprise this cycle"),
         QStringLiteral("Cycle sequence")},
        {"grpFindings", "grpCycleFindings"},
        {"lbFindings",
         "lbCycleFindings",
         {},
         QStringLiteral("What runs too early or names a process that is gone - click one to "
                        "select its position"),
         QStringLiteral("Findings of the cycle sequence")},
        {"cmdCheck",
         "cmdCheckCycle",
         {},
         QStringLiteral("Check that every process's dependency runs earlier in this cycle")},
    };
}

SequenceTexts texts()
{
    return {QStringLiteral("application/x-tarsel-cycle-positions"),
            QStringLiteral("Error while inserting Cycle Process: "),
            QStringLiteral("Error while appending Cycle Process: "),
            QStringLiteral("Error while removing cycle process: "),
            QStringLiteral("Error while moving Cycle Process: "),
            QStringLiteral("Error while undoing Cycle Process: "),
            QStringLiteral("Error while changing applications for Cycle Processes: "),
            QStringLiteral("Error while checking cycle: ")};
}

} // namespace

CycleProcessesPage::CycleProcessesPage(EditorHost& main, QWidget* tab, QComboBox* status,
                                       SequenceOwner owner)
    : SequencePage(main, tab, captions(), texts(), std::move(owner), CycleStore::positionStore(),
                   KeyedRow::Plain | KeyedRow::State, main.state().iCurrentCycleKey,
                   main.state().iCycleSourceVerKey, status)
    , EditState({QStringLiteral("Save changes to this Cycle Process?"), true, true})
    , m_data(std::make_unique<Ui::CyclePositionData>())
    , m_frame(new QGroupBox(this))
{
    m_data->setupUi(m_frame);
    addBelowFindings(m_frame);
    ListFill::onCurrentRowChanged(availableView(), this, [this](int) { pickAvailableProcess(); });
    ListFill::onSelectionChanged(sequenceView(), this, [this] { sequenceSelectionChanged(); });
    // After a removal the entry before it is selected but not opened: a click on it, which
    // changes no selection, opens it.
    connect(sequenceView(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int row = ListFill::rowOfIndex(sequenceView(), index);
        if (m_state.iCycleProcessListIndex < 0 && !m_state.bRefreshing &&
            ListFill::selectedRows(sequenceView()) == QVector<int>{row})
            openPosition(row);
    });
    // A real change only: choosing the layout shown again must not rebuild its recordsets and
    // lose the one chosen (the program's own selections are made with signals blocked).
    connect(m_data->cbCycleProcessFileLayout, &QComboBox::currentIndexChanged, this,
            &CycleProcessesPage::layoutChanged);
    connect(m_data->cbCycleProcessFileInstance, &QComboBox::activated, this, [this] {
        if (!m_state.bRefreshing)
            markPositionChanged();
    });
    connect(m_data->cmdSaveCycleProcess, &QPushButton::clicked, this,
            &CycleProcessesPage::SaveCycleProcess);
    referTo(-1);
}

CycleProcessesPage::~CycleProcessesPage() = default;

void CycleProcessesPage::showLayouts(const NamedKeys& rows)
{
    ListFill::combo(m_data->cbCycleProcessFileInstance, {}, QStringLiteral("None"));
    ListFill::combo(m_data->cbCycleProcessFileLayout, rows, QStringLiteral("None"));
}

KeyedRowList CycleProcessesPage::availableIn(Db& db, int versionKey) const
{
    const auto rows = ReferenceStore::processes(db, versionKey);
    KeyedRowList entries;
    entries.reserve(rows.size());
    for (const auto& r : rows)
        entries.push_back({r.name, r.key, r.isState ? KeyedRow::State : KeyedRow::Plain});
    return entries;
}

QVector<int> CycleProcessesPage::insertPositions(Db& db, int cycleKey,
                                                 const QVector<int>& processKeys, int row,
                                                 std::optional<QVector<int>>& before)
{
    QVector<int> stood;
    m_inserted = CycleStore::insertPositions(db, cycleKey, processKeys, row, &stood);
    before = std::move(stood);
    QVector<int> keys;
    for (const CycleStore::Position& position : std::as_const(m_inserted))
        keys << position.key;
    return keys;
}

std::unique_ptr<PositionStore::Removed>
CycleProcessesPage::removePositions(Db& db, int cycleKey, const QVector<int>& keys,
                                    std::optional<QVector<int>>& before, QVector<int>& processKeys)
{
    QVector<int> stood;
    auto removed = std::make_unique<CycleStore::RemovedPositions>(
        CycleStore::removePositions(db, cycleKey, keys, &stood));
    before = std::move(stood);
    for (const CycleStore::RemovedPosition& r : removed->positions())
        processKeys << r.processKey;
    return removed;
}

std::optional<NamedKeys> CycleProcessesPage::storedIfOther(Db& db, int cycleKey,
                                                           const QVector<int>& expected)
{
    return CycleStore::sequenceIfOther(db, cycleKey, expected);
}

QVector<int> CycleProcessesPage::readSequenceKeys(Db& db, int cycleKey)
{
    return CycleStore::sequenceKeys(db, cycleKey);
}

ChainCheck::Findings CycleProcessesPage::check(Db& db, int cycleKey)
{
    return ChainCheck::checkCycle(db, cycleKey);
}

ChainCheck::Findings CycleProcessesPage::recheck(Db& db, int cycleKey,
                                                 const ChainCheck::Findings& shown,
                                                 const QVector<int>& order,
                                                 const ChainCheck::Edit& edit)
{
    return ChainCheck::recheckCycle(db, cycleKey, shown, order, edit);
}

bool CycleProcessesPage::undoCancelled()
{
    return m_host.saveOrCancel(PendingEdit::CyclePosition);
}

int CycleProcessesPage::openedKey() const
{
    return m_sequence->model()->keyAt(m_state.iCycleProcessListIndex);
}

void CycleProcessesPage::positionsInserted(const QVector<int>& rows, const QString& errorPrefix)
{
    if (rows.size() != 1) {
        // Several new positions: the frame shows none of them.
        forgetPosition();
        return;
    }
    referTo(rows.first());
    m_loadedBinding = m_inserted.first().binding;
    setModified(false);
    try {
        showInsertedBinding(m_inserted.first().binding);
    } catch (const DbError& e) {
        Prompt::error(errorPrefix + e.message());
    }
}

void CycleProcessesPage::positionsMoved(const QVector<int>& rows, int openedKey)
{
    const int openedRow = openedKey ? ListFill::rowOfKey(sequenceView(), openedKey) : -1;
    if (openedRow >= 0 && rows == QVector<int>{openedRow})
        referTo(openedRow);
    else
        forgetPosition();
}

void CycleProcessesPage::undoShown(const QVector<int>& rows)
{
    if (rows.size() == 1)
        openPosition(rows.first());
}

void CycleProcessesPage::findingPicked(int row)
{
    QAbstractItemView* list = sequenceView();
    if (ListFill::selectedRows(list) != QVector<int>{row}) {
        // As a click on it: a pending binding is offered first, and Cancel stays where it is.
        if (m_host.saveOrCancel(PendingEdit::CyclePosition))
            return;
        ListFill::select(list, row);
        forgetPosition();
    }
    list->scrollTo(list->currentIndex());
    if (m_state.iCycleProcessListIndex < 0)
        openPosition(row);
}

void CycleProcessesPage::forgetPosition()
{
    ListFill::select(m_data->cbCycleProcessFileInstance, 0);
    ListFill::select(m_data->cbCycleProcessFileLayout, 0);
    referTo(-1);
    setModified(false);
}

void CycleProcessesPage::referTo(int row)
{
    m_state.iCycleProcessListIndex = row;
    // A frame that refers to no position has nothing to edit or save: it shows so, rather than
    // taking a binding its Save would store nowhere.
    m_frame->setEnabled(row >= 0);
}

void CycleProcessesPage::markPositionChanged()
{
    // A binding with no position to belong to is nothing to save.
    if (m_state.iCycleProcessListIndex >= 0)
        setModified(true);
}

void CycleProcessesPage::pickAvailableProcess()
{
    // An insert discards a pending binding, so it is offered for saving first. It belongs to
    // the position last opened, which stays the one the Data frame refers to.
    if (m_state.bRefreshing)
        return;
    if (m_host.saveOrCancel(PendingEdit::CyclePosition)) {
        RefreshingGuard guard(m_state);
        ListFill::select(sequenceView(), m_state.iCycleProcessListIndex);
    }
}

void CycleProcessesPage::showInsertedBinding(const CycleStore::Binding& binding)
{
    RecordSets::showBinding(m_data->cbCycleProcessFileLayout, m_data->cbCycleProcessFileInstance,
                            m_globals.testData(), binding.recordKey, binding.recordSet,
                            ReferenceStore::RecordSetOrder::Stored);
}

void CycleProcessesPage::keepOpenedSelected()
{
    QAbstractItemView* list = sequenceView();
    {
        RefreshingGuard guard(m_state);
        ListFill::select(list, m_state.iCycleProcessListIndex);
    }
    // The toolkit may select again what the user's click or key chose once its handlers are
    // done (a key selects its entry twice): until that input is over, the opened position
    // stays the one selected, without asking again.
    m_keepingOpened = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_keepingOpened = false;
            RefreshingGuard guard(m_state);
            ListFill::select(sequenceView(), m_state.iCycleProcessListIndex);
        },
        Qt::QueuedConnection);
}

void CycleProcessesPage::sequenceSelectionChanged()
{
    if (m_state.bRefreshing)
        return;
    QAbstractItemView* list = sequenceView();
    if (m_keepingOpened) {
        RefreshingGuard guard(m_state);
        ListFill::select(list, m_state.iCycleProcessListIndex);
        return;
    }
    const QVector<int> rows = ListFill::selectedRows(list);
    if (rows.size() == 1) {
        if (rows.first() != m_state.iCycleProcessListIndex)
            openPosition(rows.first());
        return;
    }
    // None or several: the frame refers to no position, once its pending binding is saved or
    // dropped.
    if (m_state.iCycleProcessListIndex < 0)
        return;
    if (m_host.saveOrCancel(PendingEdit::CyclePosition))
        return keepOpenedSelected();
    RefreshingGuard guard(m_state);
    forgetPosition();
}

void CycleProcessesPage::openPosition(int row)
{
    if (m_state.bRefreshing || row < 0)
        return;
    if (m_host.saveOrCancel(PendingEdit::CyclePosition))
        return keepOpenedSelected();
    // The user's selection opened it: the toolkit has selected it already.
    RefreshingGuard guard(m_state);
    referTo(row);
    try {
        showStoredBinding(row);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while opening cycle process: ") + e.message());
        return;
    }
    setModified(false);
}

bool CycleProcessesPage::showStoredBinding(int row)
{
    const auto binding =
        CycleStore::positionBinding(m_globals.repo(), ListFill::listKey(sequenceView(), row));
    m_loadedBinding = binding.value_or(CycleStore::Binding());
    if (binding)
        RecordSets::showBinding(
            m_data->cbCycleProcessFileLayout, m_data->cbCycleProcessFileInstance,
            m_globals.testData(), binding->recordKey, binding->recordSet,
            ReferenceStore::RecordSetOrder::Stored, RecordSets::Unlisted::ShowNone);
    return binding.has_value();
}

void CycleProcessesPage::layoutChanged(int index)
{
    if (m_state.bRefreshing)
        return;
    QComboBox* recordSet = m_data->cbCycleProcessFileInstance;
    try {
        if (index == 0)
            ListFill::select(recordSet, 0);
        else
            RecordSets::fill(recordSet, m_globals.testData(),
                             m_data->cbCycleProcessFileLayout->itemData(index).toInt(),
                             ReferenceStore::RecordSetOrder::Stored);
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while changing CycleProcess file layout: ") +
                      e.message());
        return;
    }
    markPositionChanged();
}

bool CycleProcessesPage::SaveCycleProcess()
{
    QAbstractItemView* list = sequenceView();
    // The position the frame refers to, not the list's selection: a mouse press on another
    // position makes it current and asks about this binding before it selects it. After a
    // removal the frame refers to no position and nothing is written anywhere.
    const int row = m_state.iCycleProcessListIndex;
    if (row >= 0 && row < ListFill::count(list)) {
        const int key = ListFill::listKey(list, row);
        const QString process = ListFill::listText(list, row);
        const CycleStore::Binding shown = BindingCombos::shown(m_data->cbCycleProcessFileLayout,
                                                               m_data->cbCycleProcessFileInstance);
        try {
            Db& repo = m_globals.repo();
            // Written over the binding as it was opened only; another user's since is asked about.
            for (bool overwrite = false;;) {
                CycleStore::BindingSave saved = CycleStore::BindingSave::Saved;
                {
                    // No transaction stays open while a question is asked.
                    Transaction t(repo);
                    if (overwrite)
                        CycleStore::setPositionBinding(repo, key, shown);
                    else
                        saved =
                            CycleStore::setPositionBindingOver(repo, key, shown, m_loadedBinding);
                    if (saved == CycleStore::BindingSave::Saved) {
                        m_owner.edited(SequenceOwner::Status::Keep, {});
                        t.commit();
                    }
                }
                if (saved == CycleStore::BindingSave::Saved) {
                    m_owner.committed();
                    m_loadedBinding = shown;
                    break;
                }
                if (saved == CycleStore::BindingSave::Deleted) {
                    // Nothing left to save it into: the list shows the cycle as stored.
                    {
                        RefreshingGuard guard(m_state);
                        showStoredSequence();
                    }
                    Prompt::warning(process +
                                    QStringLiteral(" was removed from the cycle by another user."));
                    return false;
                }
                switch (EditConflict::askPosition(process)) {
                case EditConflict::Choice::Overwrite:
                    overwrite = true;
                    continue;
                case EditConflict::Choice::Reload: {
                    RefreshingGuard guard(m_state);
                    showStoredBinding(row);
                    setModified(false);
                    return false;
                }
                case EditConflict::Choice::KeepEditing:
                    return false;
                }
            }
        } catch (const DbError& e) {
            Prompt::error(QStringLiteral("Error while saving Cycle Process: ") + e.message());
            return false;
        }
    }
    setModified(false);
    return true;
}
