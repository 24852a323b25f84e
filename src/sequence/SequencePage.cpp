#include "sequence/SequencePage.h"

#include "common/FindBox.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Globals.h"
#include "host/EditorHost.h"
#include "sequence/FindingsPanel.h"
#include "sequence/SequenceKeys.h"
#include "sequence/SequenceList.h"
#include "ui_SequencePage.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

namespace {

// The controls of `root` that Tab reaches, in the window's Tab order.
QList<QWidget*> tabStopsUnder(const QWidget* root)
{
    QList<QWidget*> out;
    QWidget* const window = root->window();
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            out << w;
    }
    return out;
}

// Puts `widgets` one after the other in the Tab order, the first just after `after`; returns the
// last.
QWidget* chainAfter(QWidget* after, const QList<QWidget*>& widgets)
{
    for (QWidget* w : widgets) {
        QWidget::setTabOrder(after, w);
        after = w;
    }
    return after;
}

// The form's controls named and captioned as the sequence has them.
void applyCaptions(QWidget* page, const SequenceCaptions& captions)
{
    for (const SequenceCaption& c : captions) {
        auto* w = page->findChild<QWidget*>(QLatin1String(c.formName));
        if (!w)
            qFatal("SequencePage: no control %s in the form", c.formName);
        w->setObjectName(QLatin1String(c.objectName));
        if (!c.text.isEmpty()) {
            if (auto* box = qobject_cast<QGroupBox*>(w))
                box->setTitle(c.text);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(c.text);
        }
        if (!c.toolTip.isEmpty())
            w->setToolTip(c.toolTip);
        if (!c.accessibleName.isEmpty())
            w->setAccessibleName(c.accessibleName);
    }
}

} // namespace

SequencePage::SequencePage(EditorHost& host, QWidget* tab, const SequenceCaptions& captions,
                           SequenceTexts texts, SequenceOwner owner, const PositionStore& store,
                           unsigned availableKinds, const int& currentKey, int& sourceVersion,
                           QComboBox* status)
    : QWidget(tab)
    , m_host(host)
    , m_globals(host.globals())
    , m_state(host.state())
    , m_form(std::make_unique<Ui::SequencePage>())
    , m_status(status)
    , m_texts(std::move(texts))
    , m_owner(std::move(owner))
    , m_store(store)
    , m_undo(store)
    , m_currentKey(currentKey)
    , m_sourceVersion(sourceVersion)
{
    const Ui::SequencePage& w = *m_form;
    m_form->setupUi(this);
    // The Find boxes take their names from their lists': named before they are made.
    applyCaptions(this, captions);
    // At the top of the tab, before the tab's own controls (its Exit button) in the Tab order.
    const QList<QWidget*> tabOwn = tabStopsUnder(tab);
    if (auto* column = qobject_cast<QBoxLayout*>(tab->layout()))
        column->insertWidget(0, this);
    m_available = new KeyedRowsFilter(availableKinds, this);
    m_available->setSourceModel(&m_otherVersion);
    m_available->showIn(w.lbAvailable);
    w.lbAvailable->setUniformItemSizes(true);
    w.lbAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FindBox::attach(w.lbAvailable);
    m_sequence =
        new SequenceList(w.lbSequence, m_texts.dragFormat,
                         [this](const QVector<int>& keys, Sequence::Move how) { move(keys, how); });
    connect(w.cbSourceVersion, &QComboBox::activated, this, &SequencePage::chooseSourceVersion);
    connect(w.cmdInsertBefore, &QPushButton::clicked, this, [this] { insert(false); });
    connect(w.cmdInsertAfter, &QPushButton::clicked, this, [this] { insert(true); });
    connect(w.cmdRemove, &QPushButton::clicked, this, &SequencePage::remove);
    connect(w.cmdMoveUp, &QPushButton::clicked, this,
            [this] { moveSelected(Sequence::Move::up()); });
    connect(w.cmdMoveDown, &QPushButton::clicked, this,
            [this] { moveSelected(Sequence::Move::down()); });
    connect(w.cmdUndo, &QPushButton::clicked, this, &SequencePage::undo);
    // Anywhere on the record's tab.
    auto* undoKey = new QShortcut(QKeySequence::Undo, tab);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &SequencePage::undo);
    SequenceKeys::install(m_sequence, w.lbAvailable, w.cmdInsertAfter, w.cmdRemove,
                          [this](Sequence::Move how) { moveSelected(how); });
    // The buttons follow every change, the program's own selections included.
    m_sequence->onChange(this, [this] { updateSequenceButtons(); });
    m_findings = new FindingsPanel(
        w.lbSequence, m_sequence->model(), w.lbFindings, w.cmdCheck,
        [this] {
            return m_shownKey == 0 ? ChainCheck::Findings() : check(m_globals.repo(), m_shownKey);
        },
        [this](int row) { findingPicked(row); }, m_texts.checkError);
    // A check on the user's request may know more than the findings an undo would give back.
    connect(w.cmdCheck, &QPushButton::clicked, this, [this] { m_undo.forgetShown(); });
    if (!tabOwn.isEmpty()) {
        QWidget* before = tabOwn.first()->previousInFocusChain();
        QWidget::setTabOrder(chainAfter(before, tabStopsUnder(this)), tabOwn.first());
    }
    updateSequenceButtons();
}

QListView* SequencePage::sequenceView() const
{
    return m_form->lbSequence;
}

QListView* SequencePage::availableView() const
{
    return m_form->lbAvailable;
}

void SequencePage::addBelowFindings(QWidget* frame)
{
    m_form->vlSequence->addWidget(frame);
    chainAfter(m_form->cmdCheck, tabStopsUnder(frame));
}

SequencePage::~SequencePage() = default;

NamedKeys SequencePage::readSequence(Db& db, int ownerKey, NamedKeys* /*partial*/)
{
    return m_store.sequence(db, ownerKey);
}

QVector<int> SequencePage::readSequenceKeys(Db& db, int ownerKey)
{
    QVector<int> keys;
    for (const NamedKey& e : readSequence(db, ownerKey, nullptr))
        keys << e.key;
    return keys;
}

ChainCheck::Findings SequencePage::recheck(Db& db, int ownerKey, const ChainCheck::Findings&,
                                           const QVector<int>&, const ChainCheck::Edit&)
{
    return check(db, ownerKey);
}

void SequencePage::findingPicked(int row)
{
    QAbstractItemView* list = m_form->lbSequence;
    ListFill::select(list, row);
    list->scrollTo(list->currentIndex());
}

void SequencePage::showSequence(int ownerKey)
{
    forgetPosition();
    m_shownKey = 0;
    m_findings->clear();
    m_undo.open(ownerKey);
    m_undo.forgetShown();
    NamedKeys read;
    try {
        m_sequence->model()->setEntries(readSequence(m_globals.repo(), ownerKey, &read));
    } catch (const DbError&) {
        // What could be read is shown, when the store says what that was.
        if (readsPartially()) {
            m_sequence->model()->setEntries(read);
            updateSequenceButtons();
        }
        throw;
    }
    m_shownKey = ownerKey;
    updateSequenceButtons();
    m_findings->refresh();
}

void SequencePage::clear(History history)
{
    forgetPosition();
    m_shownKey = 0;
    m_findings->clear();
    if (history == History::Drop)
        m_undo.open(0);
    m_sequence->model()->setEntries({});
    updateSequenceButtons();
}

void SequencePage::focusFind()
{
    m_sequence->focusFind();
}

void SequencePage::focusAvailable()
{
    m_form->lbAvailable->setFocus();
}

void SequencePage::showVersionEntries(QAbstractItemModel* rows)
{
    m_versionEntries = rows;
    showVersionEntries();
}

void SequencePage::showVersionEntries()
{
    if (m_versionEntries && m_available->sourceModel() != m_versionEntries)
        m_available->setSourceModel(m_versionEntries);
    m_otherVersion.setRows(KeyedRowList());
}

void SequencePage::showVersions(const NamedKeys& versions, std::optional<int> versionKey)
{
    QComboBox* box = m_form->cbSourceVersion;
    ListFill::combo(box, versions);
    if (versionKey)
        ListFill::select(box, ComboIndexByItemData(box, *versionKey));
}

void SequencePage::showCurrentVersionAsSource()
{
    m_sourceVersion = m_globals.CurrentVersionKey;
    ListFill::select(m_form->cbSourceVersion,
                     ComboIndexByItemData(m_form->cbSourceVersion, m_globals.CurrentVersionKey));
}

void SequencePage::chooseSourceVersion(int index)
{
    if (m_state.bRefreshing)
        return;
    m_sourceVersion = m_form->cbSourceVersion->itemData(index).toInt();
    // The list shows the version chosen, or nothing when it cannot be read.
    m_otherVersion.setRows(KeyedRowList());
    m_available->setSourceModel(&m_otherVersion);
    try {
        m_otherVersion.setRows(availableIn(m_globals.repo(), m_sourceVersion));
    } catch (const DbError& e) {
        Prompt::error(m_texts.sourceVersionError + e.message());
    }
}

void SequencePage::showStatus(int index)
{
    if (m_status)
        ListFill::select(m_status, index);
}

void SequencePage::insert(bool after)
{
    QAbstractItemView* available = m_form->lbAvailable;
    const QVector<int> availableRows = ListFill::selectedRows(available);
    if (availableRows.isEmpty())
        return;
    RefreshingGuard guard(m_state);
    QAbstractItemView* list = m_form->lbSequence;
    SequenceModel* positions = m_sequence->model();
    const QVector<int> selected = ListFill::selectedRows(list);
    const int p = selected.isEmpty() ? 0 : (after ? selected.last() + 1 : selected.first());
    const QString prefix = after ? m_texts.appendError : m_texts.insertError;
    // Every selected entry, in the order the list shows them.
    QVector<int> itemKeys;
    NamedKeys entries;
    for (const int row : availableRows) {
        itemKeys << ListFill::listKey(available, row);
        entries.push_back({0, ListFill::listText(available, row)});
    }
    const int statusIndex = m_status ? m_status->currentIndex() : -1;
    const std::optional<ChainCheck::Findings> findingsBefore = m_findings->shown();
    const NamedKeys shownBefore = findingsBefore ? positions->entries() : NamedKeys();
    QVector<int> newKeys;
    StatusChange status;
    // Another user may have edited the sequence since it was shown: then it is shown as
    // stored, read in the same transaction.
    std::optional<NamedKeys> stored;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        std::optional<QVector<int>> before;
        newKeys = insertPositions(repo, m_currentKey, itemKeys, p, before);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        // The sequence as shown, read under the edit's lock: with the new positions it is as
        // shown too.
        QVector<int> expected = positions->keys();
        const bool asShown = before && *before == expected;
        const qsizetype at = qMin<qsizetype>(p, expected.size());
        for (qsizetype i = 0; i < newKeys.size(); ++i)
            expected.insert(at + i, newKeys[i]);
        if (!asShown)
            stored = storedIfOther(repo, m_currentKey, expected);
        t.commit();
    } catch (const DbError& e) {
        showStatus(statusIndex);
        Prompt::error(prefix + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordInsert(newKeys, status);
    keepShown(shownBefore, findingsBefore, stored.has_value());
    // The list follows the table only once the table holds the change.
    const QVector<int> rows = m_sequence->showInserted(p, entries, newKeys, stored);
    // The user works on at the inserted positions.
    list->setFocus();
    refreshFindingsAfter({newKeys, itemKeys}, stored.has_value());
    positionsInserted(rows, prefix);
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void SequencePage::remove()
{
    QAbstractItemView* list = m_form->lbSequence;
    SequenceModel* positions = m_sequence->model();
    const QVector<int> rows = ListFill::selectedRows(list);
    if (m_state.bRefreshing || rows.isEmpty())
        return;
    // One click may take thousands: more than one is asked about first.
    if (rows.size() > 1 &&
        Prompt::confirmDelete(
            QStringLiteral("Remove %1 positions from %2?").arg(rows.size()).arg(m_owner.name())) !=
            Prompt::Answer::Yes)
        return;
    RefreshingGuard guard(m_state);
    const std::optional<ChainCheck::Findings> findingsBefore = m_findings->shown();
    QVector<int> keys;
    for (const int row : rows)
        keys << positions->keyAt(row);
    const int statusIndex = m_status ? m_status->currentIndex() : -1;
    std::unique_ptr<PositionStore::Removed> removed;
    QVector<int> itemKeys;
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        std::optional<QVector<int>> before;
        removed = removePositions(repo, m_currentKey, keys, before, itemKeys);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        // The sequence as shown, read under the edit's lock: what is left is as shown too.
        QVector<int> expected = positions->keys();
        const bool asShown = before && *before == expected;
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            expected.remove(rows[i]);
        if (!asShown)
            stored = storedIfOther(repo, m_currentKey, expected);
        t.commit();
    } catch (const DbError& e) {
        showStatus(statusIndex);
        Prompt::error(m_texts.removeError + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordRemove(std::move(removed), status);
    keepShown(findingsBefore ? positions->entries() : NamedKeys(), findingsBefore,
              stored.has_value());
    m_sequence->showRemoved(rows, stored);
    // The removed positions took what they held with them; the one now selected is not opened.
    positionsRemoved();
    refreshFindingsAfter({{}, itemKeys}, stored.has_value());
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void SequencePage::moveSelected(Sequence::Move how)
{
    move(m_sequence->selectedKeys(), how);
}

void SequencePage::move(const QVector<int>& keys, Sequence::Move how)
{
    if (m_state.bRefreshing || !m_sequence->moves(m_sequence->rowsOfKeys(keys), how))
        return;
    SequenceModel* positions = m_sequence->model();
    const int opened = openedKey();
    RefreshingGuard guard(m_state);
    const int statusIndex = m_status ? m_status->currentIndex() : -1;
    const std::optional<ChainCheck::Findings> findingsBefore = m_findings->shown();
    const NamedKeys shownBefore = findingsBefore ? positions->entries() : NamedKeys();
    Sequence::Moved moved;
    std::optional<NamedKeys> stored;
    StatusChange status;
    try {
        Db& repo = m_globals.repo();
        Transaction t(repo);
        moved = m_store.movePositions(repo, m_currentKey, keys, how);
        status = m_owner.edited(SequenceOwner::Status::Development, {});
        const QVector<int> expected = placed(positions->keys(), moved.fromRows, moved.toRows);
        stored = storedIfOther(repo, m_currentKey, expected);
        t.commit();
    } catch (const DbError& e) {
        showStatus(statusIndex);
        Prompt::error(m_texts.moveError + e.message());
        return;
    }
    m_owner.committed();
    m_undo.recordMove(moved, status);
    keepShown(shownBefore, findingsBefore, stored.has_value());
    const QVector<int> rows = m_sequence->showMoved(moved, stored);
    positionsMoved(rows, opened);
    refreshFindingsAfter({moved.keys, {}}, stored.has_value());
    if (stored)
        Prompt::message(Sequence::changedByAnotherUserMessage());
}

void SequencePage::undo()
{
    if (m_state.bRefreshing || !m_undo.canUndo() || m_shownKey == 0 ||
        m_undo.ownerKey() != m_shownKey)
        return;
    if (undoCancelled())
        return;
    QVector<int> rows;
    // The sequence the undo gives back, with the findings shown with it before the edit.
    const std::optional<SequenceUndo::Shown> before = m_undo.shownBefore();
    QVector<int> nowKeys;
    bool givenBack = false;
    {
        RefreshingGuard guard(m_state);
        const int statusIndex = m_status ? m_status->currentIndex() : -1;
        QVector<int> keys;
        NamedKeys now;
        try {
            Db& repo = m_globals.repo();
            Transaction t(repo);
            const StatusChange undone = m_undo.lastStatus();
            keys = m_undo.undoLast(repo);
            // The record as it was before the edit, its status included; the undo is itself
            // a stored edit, so it stamps the record as the user's change.
            m_owner.edited(SequenceOwner::Status::GiveBack, undone);
            // The sequence given back is read with its names only when it is not the one shown
            // before the edit.
            if (before) {
                nowKeys = readSequenceKeys(repo, m_currentKey);
                givenBack = m_undo.givesBack(*before, nowKeys, keys);
            }
            if (givenBack) {
                now = before->entries;
                for (qsizetype i = 0; i < now.size(); ++i)
                    now[i].key = nowKeys[i];
            } else {
                now = readSequence(repo, m_currentKey, nullptr);
                nowKeys.clear();
                for (const NamedKey& e : std::as_const(now))
                    nowKeys << e.key;
            }
            t.commit();
        } catch (const DbError& e) {
            showStatus(statusIndex);
            // Said once: the edit is given up (with the older ones that need it undone first),
            // and the list shows what is stored, so the other edits can still be undone.
            m_undo.dropLast();
            QString message = m_texts.undoError + e.message();
            try {
                showStoredSequence();
            } catch (const DbError& r) {
                message += QStringLiteral("\n") + r.message();
            }
            Prompt::error(message + QStringLiteral("\n\nThe sequence is shown as stored now; "
                                                   "that edit can no longer be undone."));
            updateSequenceButtons();
            return;
        }
        m_owner.committed();
        m_undo.undoCommitted();
        forgetPosition();
        // Shown as stored: what came back, and where.
        rows = m_sequence->showStored(now, keys);
    }
    undoShown(rows);
    if (givenBack) {
        ChainCheck::Findings findings = before->findings;
        for (ChainCheck::Finding& f : findings) {
            f.positionKey = nowKeys.value(f.row);
            f.sequence = f.row + 1;
        }
        m_findings->show(findings);
    } else {
        m_findings->refresh();
    }
    updateSequenceButtons();
}

void SequencePage::keepShown(NamedKeys entries, const std::optional<ChainCheck::Findings>& findings,
                             bool storedShown)
{
    // The list showed another sequence than the stored one: its undo gives back neither. A short
    // sequence is checked whole again, and a check that runs whole each time runs so again.
    if (rechecks() && findings && !storedShown && entries.size() > ChainCheck::kWholeCheckUpTo)
        m_undo.keepShown({std::move(entries), *findings});
}

void SequencePage::updateSequenceButtons()
{
    const QVector<int> rows = ListFill::selectedRows(m_form->lbSequence);
    const bool shown = m_shownKey != 0;
    m_form->cmdMoveUp->setEnabled(shown && m_sequence->moves(rows, Sequence::Move::up()));
    m_form->cmdMoveDown->setEnabled(shown && m_sequence->moves(rows, Sequence::Move::down()));
    m_form->cmdUndo->setEnabled(shown && m_undo.canUndo() && m_undo.ownerKey() == m_shownKey);
}

void SequencePage::showStoredSequence()
{
    NamedKeys read;
    NamedKeys now;
    try {
        now = readSequence(m_globals.repo(), m_currentKey, &read);
    } catch (const DbError&) {
        if (readsPartially())
            m_sequence->showStored(read, {});
        throw;
    }
    m_undo.forgetShown();
    forgetPosition();
    m_sequence->showStored(now, {});
    m_findings->refresh();
}

void SequencePage::refreshFindingsAfter(const ChainCheck::Edit& edit, bool storedShown)
{
    // Another user's edit shown as well: all of it is new to the findings.
    if (storedShown || m_shownKey == 0)
        return m_findings->refresh();
    if (!rechecks())
        return m_findings->refresh();
    const int owner = m_shownKey;
    const QVector<int> order = m_sequence->model()->keys();
    m_findings->refreshAfter([this, owner, &order, &edit](const ChainCheck::Findings& shown) {
        return recheck(m_globals.repo(), owner, shown, order, edit);
    });
}
