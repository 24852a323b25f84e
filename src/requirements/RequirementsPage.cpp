#include "requirements/RequirementsPage.h"

#include "common/AccessibleNames.h"
#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/NameRule.h"
#include "common/Prompt.h"
#include "common/TextLimit.h"
#include "common/WaitCursor.h"
#include "data/Globals.h"
#include "data/NameLock.h"
#include "history/HistoryPanel.h"
#include "host/EditorHost.h"
#include "requirements/RequirementModels.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsFile.h"
#include "requirements/RequirementsTransfer.h"
#include "sequence/ChainCheck.h"
#include "ui_RequirementsPage.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProgressDialog>
#include <QStyledItemDelegate>
#include <optional>

namespace {

// Progress of an import: shown at once for a file large enough to take a while, with a
// Cancel button that stops the import after the rows stored so far.
class ImportProgress {
public:
    static constexpr qint64 ShownFrom = 1 << 20; // bytes
    static constexpr int Steps = 1000;

    ImportProgress(QWidget* parent, qint64 fileSize, WaitCursor& wait)
    {
        if (fileSize < ShownFrom)
            return;
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Importing Requirements..."),
                                                     QStringLiteral("&Cancel"), 0, Steps, parent);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        wait.pause(); // the user may want to press Cancel
        m_dialog->show();
    }
    bool operator()(qint64 done, qint64 total)
    {
        if (!m_dialog)
            return true;
        m_dialog->setValue(total > 0 ? int(qMin<qint64>(Steps, done * Steps / total)) : 0);
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// Cells take what the import takes: names of 32 characters, descriptions of 64, no NULs.
class CellLimits : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            TextLimit::attach(line, index.column() == clsNameDescPair::FieldID
                                        ? RequirementsFile::NameLength
                                        : RequirementsFile::DescLength);
        return editor;
    }
};

QString alreadyExists(const QString& name)
{
    return name + QStringLiteral(" already exists!");
}

// One question for every row another user changed or deleted since the grid loaded it.
QString conflictQuestion(const QList<RequirementStore::Conflict>& conflicts)
{
    constexpr int Named = 20;
    QStringList lines{QStringLiteral("These Requirements were changed or deleted by another "
                                     "user since you opened them:")};
    for (int i = 0; i < conflicts.size() && i < Named; ++i)
        lines << conflicts[i].name + (conflicts[i].deleted ? QStringLiteral(" (deleted)")
                                                           : QStringLiteral(" (changed)"));
    if (conflicts.size() > Named)
        lines << QStringLiteral("and %1 more").arg(conflicts.size() - Named);
    lines << QStringLiteral("Save your changes over theirs?");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

RequirementsPage::RequirementsPage(EditorHost& main, QWidget* parent)
    : RecordEditor({QStringLiteral("Save changes to Requirements?"), false, true}, parent)
    , m_form(std::make_unique<Ui::RequirementsPage>())
    , ui(*m_form)
    , m_main(main)
    , m_state(main.state())
{
    ui.setupUi(this);
    m_combo = std::make_unique<RequirementComboModel>();
    m_grid = std::make_unique<RequirementsGridModel>(
        m_store, [this](int row, int column, const QString& text) {
            return beforeColUpdate(row, column, text);
        });
    QTableView* grid = ui.TDBGridRequirements;
    m_shown = new RequirementsFindFilter(*m_grid, m_store, this);
    m_shown->setSourceModel(m_grid.get());
    grid->setModel(m_shown);
    FindBox::attach(grid)->setToolTip(QStringLiteral(
        "Type part of a name or description to see only the requirements containing it"));
    grid->setItemDelegate(new CellLimits(grid));
    AccessibleNames::nameControls(this, {{grid, QStringLiteral("Requirements of this version")}});
    grid->setColumnWidth(0, 240);
    // The description takes the room; the count needs only its header's width.
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setColumnWidth(RequirementsGridModel::ProcessesColumn,
                         grid->fontMetrics().horizontalAdvance(QStringLiteral("Processes")) + 32);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->installEventFilter(this);
    // Sorted on a click of a column's header; until then the rows stay in their stored order.
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &RequirementsPage::sortGrid);
    // A click on a header sorts, and selects nothing: the header would ask at every paint
    // whether each row of a selected column is selected, a million questions. The view made
    // these connections by their names, so they are undone by their names.
    disconnect(header, SIGNAL(sectionPressed(int)), grid, SLOT(selectColumn(int)));
    disconnect(header, SIGNAL(sectionEntered(int)), grid, nullptr);

    connect(ui.cmdSaveRequirements, &QPushButton::clicked, this,
            &RequirementsPage::SaveRequirements);
    connect(ui.cmdTraceRequirements, &QPushButton::clicked, this,
            &RequirementsPage::traceRequested);
    connect(ui.cmdImportRequirements, &QPushButton::clicked, this,
            &RequirementsPage::ImportRequirements);
    connect(ui.cmdExportRequirements, &QPushButton::clicked, this,
            &RequirementsPage::ExportRequirements);
    connect(ui.cmdPrintRequirement, &QPushButton::clicked, this, &RequirementsPage::printRequested);
    connect(ui.cmdExit_1, &QPushButton::clicked, this, &RequirementsPage::exitRequested);
    connect(ui.cmdRequirementHistory, &QPushButton::clicked, this,
            &RequirementsPage::showRequirementHistory);
}

void RequirementsPage::showRequirementHistory()
{
    const QModelIndex current = m_shown->mapToSource(ui.TDBGridRequirements->currentIndex());
    const int row = current.row();
    if (row < 0 || m_grid->isAddLine(row) || m_store.IsNew(row)) {
        Prompt::message(QStringLiteral("Select a saved requirement to see its history."));
        return;
    }
    HistoryPanel::showDialog(m_main.globals().repo(), m_store.KeyOf(row),
                             m_store.GetValue(row, clsNameDescPair::FieldID), this);
}

RequirementsPage::~RequirementsPage() = default;

QAbstractItemModel* RequirementsPage::requirementChoices() const
{
    return m_combo.get();
}

// ---- refresh and save ----

void RequirementsPage::RefreshRequirements()
{
    emit requirementChoicesAboutToChange();
    bool loaded = false;
    m_grid->reload([this, &loaded] {
        m_store.Clear();
        m_loaded.clear();
        try {
            RequirementStore::load(m_main.globals().repo(), m_main.globals().CurrentVersionKey,
                                   m_store);
            loaded = true;
        } catch (const DbError& e) {
            Prompt::error(QStringLiteral("Error refreshing Requirements: ") + e.message());
        }
    });
    if (loaded)
        refreshCoverage();
    // A sorted grid stays sorted the way the user chose.
    const QHeaderView* header = ui.TDBGridRequirements->horizontalHeader();
    m_grid->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    m_combo->setEntries(m_store);
    emit requirementChoicesChanged(0);
}

void RequirementsPage::refreshCoverage()
{
    try {
        m_grid->setCoverage(
            ChainCheck::coverage(m_main.globals().repo(), m_main.globals().CurrentVersionKey));
    } catch (const DbError& e) {
        m_grid->setCoverage({});
        Prompt::error(QStringLiteral("Error refreshing Requirements: ") + e.message());
    }
}

void RequirementsPage::recountCoverage(const QList<int>& requirementKeys)
{
    try {
        m_grid->updateCoverage(ChainCheck::coverageOf(m_main.globals().repo(), requirementKeys));
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error refreshing Requirements: ") + e.message());
    }
}

void RequirementsPage::sortGrid(int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    commitPendingEdit();
    // The entry the cursor was on stays current, wherever the sort takes it.
    QTableView* grid = ui.TDBGridRequirements;
    const QModelIndex current = m_shown->mapToSource(grid->currentIndex());
    const int from = current.isValid() ? current.row() : -1;
    // Showing every row, the grid keeps them and is told what they hold now; the selection
    // would name other entries, so it goes, as a reset would let it go.
    const bool all = !m_shown->isFinding();
    const std::vector<int> position = m_grid->sortRows(column, order, !all);
    if (all)
        grid->selectionModel()->clearSelection();
    if (position.empty())
        return;
    const int to = from < 0 || m_grid->isAddLine(from) ? from : position[std::size_t(from)];
    const QModelIndex cell =
        to < 0 ? QModelIndex() : m_shown->mapFromSource(m_grid->index(to, current.column()));
    if (!cell.isValid())
        return;
    grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    grid->scrollTo(cell);
}

void RequirementsPage::commitPendingEdit()
{
    QTableView* grid = ui.TDBGridRequirements;
    if (QWidget* editor = grid->indexWidget(grid->currentIndex())) {
        QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(grid->currentIndex());
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool RequirementsPage::SaveRequirements()
{
    commitPendingEdit();
    try {
        QHash<int, RequirementStore::Resolution> resolved;
        for (;;) {
            const QList<RequirementStore::Conflict> conflicts =
                RequirementStore::save(m_main.globals().repo(), m_main.globals().CurrentVersionKey,
                                       m_store, m_loaded, resolved);
            if (conflicts.isEmpty())
                break;
            const Prompt::Answer answer =
                Prompt::yesNoCancel(conflictQuestion(conflicts), Prompt::Answer::Cancel);
            if (answer != Prompt::Answer::Yes && answer != Prompt::Answer::No)
                return false; // nothing written; the edits stay in the grid
            // No keeps the other user's rows and still saves the user's other edits.
            for (const RequirementStore::Conflict& c : conflicts)
                resolved.insert(c.key, answer == Prompt::Answer::Yes
                                           ? RequirementStore::Resolution::Overwrite
                                           : RequirementStore::Resolution::KeepTheirs);
        }
    } catch (const NameTaken& taken) {
        // Another user stored the name since the grid loaded: refused as a row of the grid's
        // own would be, with the row shown; nothing was written.
        Prompt::warning(alreadyExists(taken.name()));
        showRowNamed(taken.name());
        return false;
    } catch (const DbError& e) {
        Prompt::error(QStringLiteral("Error while saving Requirements: ") + e.message());
        return false;
    }
    // Reloading after the commit gives every entry its key and clears every mark.
    m_main.refresh(ReferenceList::Requirements);
    setModified(false);
    return true;
}

// ---- cell checks and deletion ----

bool RequirementsPage::beforeColUpdate(int row, int column, const QString& text)
{
    setModified(true);
    // The first edit of a stored row: remember it as loaded, for Save to compare with.
    if (const int key = m_store.KeyOf(row);
        key != 0 && !m_store.IsNew(row) && !m_store.IsDirty(row) && !m_loaded.contains(key))
        m_loaded.insert(key, {m_store.GetValue(row, clsNameDescPair::FieldID),
                              m_store.GetValue(row, clsNameDescPair::FieldDesc)});
    const QString name = column == 0 ? text : m_store.GetValue(row, clsNameDescPair::FieldID);
    if (const QString refused = NameRule::refusal(name, QStringLiteral("Requirement"));
        !refused.isEmpty()) {
        Prompt::warning(refused);
        return false;
    }
    if (!m_store.IsUnique(name, row)) {
        Prompt::warning(alreadyExists(name));
        return false;
    }
    return true;
}

void RequirementsPage::showRowNamed(const QString& name)
{
    for (int row = 0; row < m_store.Count(); ++row) {
        if (m_store.IsNew(row) || m_store.IsDirty(row)) {
            if (m_store.GetValue(row, clsNameDescPair::FieldID) == name) {
                QTableView* grid = ui.TDBGridRequirements;
                // Hidden by a typed text, it is refused all the same, but cannot be shown.
                const QModelIndex cell =
                    m_shown->mapFromSource(m_grid->index(row, clsNameDescPair::FieldID));
                grid->setCurrentIndex(cell);
                grid->scrollTo(cell);
                grid->setFocus();
                return;
            }
        }
    }
}

bool RequirementsPage::eventFilter(QObject* watched, QEvent* event)
{
    QTableView* grid = ui.TDBGridRequirements;
    if (watched != grid || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete) {
        deleteSelectedRows();
        return true;
    }
    // Tab goes round the cells; from the last one, or with Ctrl from any, it leaves the grid
    // for the buttons (Shift+Tab from the first one for what stands before it).
    const QModelIndex current = grid->currentIndex();
    const QAbstractItemModel* model = grid->model();
    if (key->key() == Qt::Key_Tab &&
        ((key->modifiers() & Qt::ControlModifier) ||
         (current.row() == model->rowCount() - 1 && current.column() == model->columnCount() - 1)))
        return leaveGrid(true);
    if (key->key() == Qt::Key_Backtab &&
        ((key->modifiers() & Qt::ControlModifier) || (current.row() <= 0 && current.column() <= 0)))
        return leaveGrid(false);
    return QWidget::eventFilter(watched, event);
}

bool RequirementsPage::leaveGrid(bool forward)
{
    QWidget* grid = ui.TDBGridRequirements;
    QWidget* w = grid;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != grid && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() ||
                           !w->isEnabled() || grid->isAncestorOf(w)));
    if (w != grid)
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void RequirementsPage::deleteSelectedRows()
{
    // Rows the user selected as rows (by their headers): a cell or a whole column selected
    // deletes nothing. From the bottom up, so the positions still to go stay valid.
    QList<int> rows;
    const QModelIndexList selected = ui.TDBGridRequirements->selectionModel()->selectedRows();
    for (const QModelIndex& i : selected)
        rows << m_shown->mapToSource(i).row();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        if (!deleteRow(row))
            return;
    }
}

bool RequirementsPage::deleteRow(int row)
{
    if (row < 0 || m_grid->isAddLine(row))
        return true;
    // A stored row goes at once, by its key: an import may have made several of one name.
    const int key = m_store.IsNew(row) ? 0 : m_store.KeyOf(row);
    if (key != 0) {
        try {
            RequirementStore::remove(m_main.globals().repo(), key);
        } catch (const DbError& e) {
            Prompt::error(QStringLiteral("Error removing Requirement: ") + e.message());
            return false;
        }
    }
    m_grid->removeEntry(row);
    if (key != 0) {
        // No editor offers it any more; one showing it now shows none.
        emit requirementChoicesAboutToChange();
        m_combo->removeKey(key);
        emit requirementChoicesChanged(key);
    }
    return true;
}

// ---- import and export ----

void RequirementsPage::ImportRequirements()
{
    // The import reloads the store: unsaved edits are saved or dropped first, as the user says.
    if (m_main.saveOrCancel(PendingEdit::Requirements))
        return;
    QString filter;
    const auto path =
        Prompt::openFile(QStringLiteral("Import Requirements From Tab-Delimited Text or CSV File"),
                         QDir::currentPath(), RequirementsTransfer::importFilters(), &filter);
    if (!path)
        return;
    WaitCursor wait;
    const auto format = RequirementsTransfer::formatOf(*path, filter);
    Db& db = m_main.globals().repo();
    const int version = m_main.globals().CurrentVersionKey;
    std::unique_ptr<RequirementsSource> reader;
    RequirementsTransfer::ExistingCheck check;
    try {
        reader = RequirementsTransfer::openReader(*path, format);
        // Names the version has already: one question for all of them, before anything is
        // written. The file is read once for it, on a reader of its own.
        check = RequirementsTransfer::checkExisting(
            db, version, *RequirementsTransfer::openReader(*path, format));
    } catch (const FileError& e) {
        wait.pause();
        Prompt::error(QStringLiteral("Error while initializing Requirement import: ") +
                      e.message());
        return;
    } catch (const DbError& e) {
        wait.pause();
        Prompt::error(QStringLiteral("Error while initializing Requirement import: ") +
                      e.message());
        return;
    }
    auto existing = RequirementsTransfer::Existing::Add;
    if (check.existing > 0) {
        wait.pause();
        // Adding them again, as every import did, stays the default.
        const int choice = Prompt::choose(RequirementsTransfer::existingQuestion(check),
                                          RequirementsTransfer::existingChoices(), 1);
        if (choice < 0)
            return; // Cancel: nothing written, nothing reloaded
        existing = choice == 0   ? RequirementsTransfer::Existing::Update
                   : choice == 1 ? RequirementsTransfer::Existing::Add
                                 : RequirementsTransfer::Existing::Skip;
        wait.resume();
    }
    RequirementsTransfer::ImportResult result;
    {
        ImportProgress progress(this, reader->size(), wait);
        result = RequirementsTransfer::importFrom(
            db, version, *reader,
            [&progress](qint64 done, qint64 total) { return progress(done, total); }, existing,
            QFileInfo(*path).fileName());
    }
    reader.reset();
    wait.resume();
    m_main.refresh(ReferenceList::Requirements);
    setModified(false); // the reload dropped whatever was not saved
    wait.pause();
    if (!result.error.isEmpty()) {
        // The reader may have gone past the failing row, so its tally would mislead.
        Prompt::error(QStringLiteral("Error while Importing Requirements: ") + result.error);
        return;
    }
    if (result.cancelled)
        Prompt::message(QStringLiteral("The import was cancelled. %1 Requirements were stored.")
                            .arg(result.stored));
    // A plain import of new names from tab-delimited text says nothing, as it always did;
    // anything else is told, with the count of each kind of record.
    QStringList told;
    const bool metExisting = result.addedAgain + result.updated + result.skipped > 0;
    const QString separator = RequirementsTransfer::separatorText(result.summary);
    if (!result.cancelled && (metExisting || !separator.isEmpty()))
        told << RequirementsTransfer::importedText(result);
    if (!result.cancelled && !separator.isEmpty())
        told << separator;
    if (const QString lost = RequirementsTransfer::summaryText(result.summary); !lost.isEmpty())
        told << lost;
    if (!told.isEmpty())
        Prompt::message(told.join(QLatin1Char('\n')));
}

void RequirementsPage::ExportRequirements()
{
    QString filter;
    const auto path = Prompt::saveFile(
        QStringLiteral("Export Requirements to Tab-Delimited Text File"),
        QDir::currentPath() + QStringLiteral("/.txt"), RequirementsTransfer::filters(), &filter);
    if (!path)
        return;
    const auto format = RequirementsTransfer::formatOf(*path, filter);
    WaitCursor wait;
    QString error;
    RequirementsTransfer::ExportResult exported;
    try {
        exported = RequirementsTransfer::exportTo(
            m_main.globals().repo(), m_main.globals().CurrentVersionKey, *path, format);
    } catch (const DbError& e) {
        error = e.message();
    } catch (const FileError& e) {
        error = e.message();
    }
    wait.pause();
    if (error.isEmpty())
        Prompt::message(RequirementsTransfer::exportedText(format, exported));
    else
        Prompt::error(QStringLiteral("Error while exporting Requirements: ") + error);
}
