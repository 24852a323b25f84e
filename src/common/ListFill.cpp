#include "common/ListFill.h"

#include "common/FindFilter.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>
#include <memory>
#include <optional>

namespace ListFill {

namespace {
// The find filter of a view while a typed text narrows it: its rows are then counted without
// that text (mapped back to the base rows). Without one, the rows are the view's own.
FindFilter* finding(const QAbstractItemView* list)
{
    auto* f = qobject_cast<FindFilter*>(list->model());
    return f && f->isFinding() ? f : nullptr;
}

// The index holding entry `row` (of the view's model, or of the source while finding).
QModelIndex entryAt(const QAbstractItemView* list, int row)
{
    if (const FindFilter* f = finding(list))
        return f->baseSourceIndex(row);
    const QAbstractItemModel* m = list->model();
    return m && row >= 0 && row < m->rowCount() ? m->index(row, 0) : QModelIndex();
}

// The current entry while the typed text hides it (it is selected then), or -1.
int hiddenCurrentRow(const QAbstractItemView* list)
{
    const FindFilter* f = finding(list);
    return f && f->hiddenCurrent().isValid() ? f->baseRowOfSource(f->hiddenCurrent().row()) : -1;
}

// The selected entries the typed text hides, as rows. A list whose selection does not keep them
// (FindFilter::showIn) has only its current one, and only while no shown entry is current.
QVector<int> hiddenRows(const QAbstractItemView* list)
{
    const FindFilter* f = finding(list);
    if (!f)
        return {};
    if (!f->keepsSelection()) {
        const int row = list->currentIndex().isValid() ? -1 : hiddenCurrentRow(list);
        return row >= 0 ? QVector<int>{row} : QVector<int>{};
    }
    QVector<int> rows;
    for (const QModelIndex& i : f->hidden()) {
        if (const int row = f->baseRowOfSource(i.row()); row >= 0)
            rows.push_back(row);
    }
    return rows;
}

} // namespace

void appendToCombo(QComboBox* combo, const NamedKeys& entries)
{
    const QSignalBlocker block(combo);
    const int selected = combo->currentIndex();
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (!model) {
        for (const NamedKey& e : entries)
            combo->addItem(e.name, e.key);
    } else {
        QList<QStandardItem*> items;
        items.reserve(entries.size());
        for (const NamedKey& e : entries) {
            auto* item = new QStandardItem(e.name);
            item->setData(e.key, Qt::UserRole);
            items.push_back(item);
        }
        model->invisibleRootItem()->appendRows(items);
    }
    combo->setCurrentIndex(selected);
}

void combo(QComboBox* combo, const NamedKeys& entries, const QString& fixedFirst)
{
    const QSignalBlocker block(combo);
    // Sizing to the contents would measure every entry; the layouts give the width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    combo->clear();
    NamedKeys all;
    all.reserve(entries.size() + 1);
    if (!fixedFirst.isNull())
        all.push_back({0, fixedFirst});
    all += entries;
    appendToCombo(combo, all);
    combo->setCurrentIndex(-1);
}

void comboOn(QComboBox* combo, QAbstractItemModel* model)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    {
        const QSignalBlocker block(combo);
        combo->setModel(model);
        combo->setCurrentIndex(-1);
    }
    // The combo box selects its first row after a reset by itself, in its own handler, which
    // was connected first and so runs before this one.
    auto wasBlocked = std::make_shared<bool>(false);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, combo,
                     [combo, wasBlocked] { *wasBlocked = combo->blockSignals(true); });
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, [combo, wasBlocked] {
        combo->setCurrentIndex(-1);
        combo->blockSignals(*wasBlocked);
    });
}

void list(QListWidget* list, const NamedKeys& entries)
{
    const QSignalBlocker block(list);
    list->setUpdatesEnabled(false);
    // One line of text each: lets the view lay out many thousands without measuring each.
    list->setUniformItemSizes(true);
    list->clear();
    QStringList names;
    names.reserve(entries.size());
    for (const NamedKey& e : entries)
        names << e.name;
    list->addItems(names);
    for (int i = 0; i < entries.size(); ++i)
        list->item(i)->setData(Qt::UserRole, entries[i].key);
    list->setCurrentRow(-1);
    list->setUpdatesEnabled(true);
}

int listKey(const QAbstractItemView* list, int row)
{
    return entryAt(list, row).data(Qt::UserRole).toInt();
}

QVector<int> listKeys(const QAbstractItemView* list)
{
    const int n = count(list);
    QVector<int> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i)
        keys.push_back(listKey(list, i));
    return keys;
}

QString listText(const QAbstractItemView* list, int row)
{
    return entryAt(list, row).data().toString();
}

int count(const QAbstractItemView* list)
{
    if (const FindFilter* f = finding(list))
        return f->baseCount();
    return list->model() ? list->model()->rowCount() : 0;
}

int rowOfIndex(const QAbstractItemView* list, const QModelIndex& index)
{
    if (!index.isValid())
        return -1;
    if (const FindFilter* f = finding(list))
        return f->baseRow(index);
    return index.row();
}

int currentRow(const QAbstractItemView* list)
{
    const QModelIndex i = list->currentIndex();
    return i.isValid() ? rowOfIndex(list, i) : hiddenCurrentRow(list);
}

int selectedRow(const QAbstractItemView* list)
{
    const QModelIndex i = list->currentIndex();
    if (!i.isValid())
        return hiddenCurrentRow(list);
    return list->selectionModel()->isSelected(i) ? rowOfIndex(list, i) : -1;
}

int rowOfKey(const QAbstractItemView* list, int key)
{
    if (finding(list)) {
        const int n = count(list);
        for (int i = 0; i < n; ++i) {
            if (listKey(list, i) == key)
                return i;
        }
        return -1;
    }
    const QAbstractItemModel* m = list->model();
    if (!m)
        return -1;
    const int n = m->rowCount();
    for (int i = 0; i < n; ++i) {
        if (m->index(i, 0).data(Qt::UserRole).toInt() == key)
            return i;
    }
    return -1;
}

QVector<int> selectedRows(const QAbstractItemView* list)
{
    QVector<int> rows;
    // Range by range: the selection model's own list of rows asks the whole selection about
    // each row, which many ranges (Ctrl+clicks, a selection put back) make quadratic.
    const QItemSelection selection = list->selectionModel()->selection();
    const bool mapped = finding(list) != nullptr;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent().isValid() || range.left() > 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const int base = mapped ? rowOfIndex(list, range.model()->index(row, 0)) : row;
            if (base >= 0)
                rows.push_back(base);
        }
    }
    // The selected entries the typed text hides count as well.
    rows += hiddenRows(list);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QItemSelection rowRanges(QModelIndexList indexes)
{
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QItemSelection selection;
    for (qsizetype i = 0; i < indexes.size();) {
        qsizetype last = i;
        while (last + 1 < indexes.size() && indexes[last + 1].row() <= indexes[last].row() + 1)
            ++last;
        selection.select(indexes[i], indexes[last]);
        i = last + 1;
    }
    return selection;
}

void onSelectionChanged(QAbstractItemView* list, QObject* context,
                        const std::function<void()>& handler)
{
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                     [list, handler] {
                         if (!list->signalsBlocked())
                             handler();
                     });
}

void onCurrentRowChanged(QAbstractItemView* list, QObject* context,
                         const std::function<void(int)>& handler)
{
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, context,
                     [list, handler](const QModelIndex& current, const QModelIndex&) {
                         if (!list->signalsBlocked())
                             handler(rowOfIndex(list, current));
                     });
}

void statuses(QComboBox* combo, const NamedKeys& entries)
{
    ListFill::combo(combo, entries);
    select(combo,
           combo->findText(QStringLiteral("Planning"), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void insertEntry(QListWidget* list, int row, const NamedKey& entry)
{
    const QSignalBlocker block(list);
    auto* item = new QListWidgetItem(entry.name);
    item->setData(Qt::UserRole, entry.key);
    list->insertItem(row, item);
}

void removeEntry(QListWidget* list, int row)
{
    const QSignalBlocker block(list);
    delete list->takeItem(row);
}

void keepSelection(QAbstractItemView* list, const std::function<void()>& work)
{
    const int index = currentRow(list);
    const int key = index >= 0 ? listKey(list, index) : 0;
    work();
    select(list, index >= 0 ? rowOfKey(list, key) : -1);
}

void select(QAbstractItemView* list, int row)
{
    const QSignalBlocker block(list);
    QItemSelectionModel* s = list->selectionModel();
    QModelIndex at;
    bool hiddenChanged = false;
    auto* f = qobject_cast<FindFilter*>(list->model());
    std::optional<FindFilter::ProgramSelection> own;
    if (f) {
        // An entry the typed text hides is selected all the same: it is the one the handlers
        // read as selected, and it shows selected once the text lets it through. It is set
        // first, so that whoever hears of the cleared view already finds it.
        own.emplace(f);
        const QModelIndexList before = f->hidden();
        f->clearHidden();
        at = f->proxyIndexOfBase(row);
        if (!at.isValid() && f->isFinding()) {
            const QModelIndex hidden = f->baseSourceIndex(row);
            f->setHidden({hidden}, hidden);
        }
        hiddenChanged = f->hidden() != before;
    } else if (row >= 0 && list->model()) {
        at = list->model()->index(row, 0);
    }
    s->setCurrentIndex(at, at.isValid() ? QItemSelectionModel::ClearAndSelect
                                        : QItemSelectionModel::Clear);
    if (!at.isValid())
        list->clearSelection();
    // The selected entry changed out of sight: whoever follows the selection hears of it too.
    if (hiddenChanged)
        emit s->selectionChanged(QItemSelection(), QItemSelection());
}

void selectRows(QAbstractItemView* list, const QVector<int>& rows, int current)
{
    // One entry is selected as select() does it, hidden or not.
    if (rows.size() == 1 && rows[0] == current) {
        select(list, current);
        return;
    }
    const QSignalBlocker block(list);
    auto* f = qobject_cast<FindFilter*>(list->model());
    auto shown = [list, f](int row) {
        if (f)
            return f->proxyIndexOfBase(row);
        const QAbstractItemModel* m = list->model();
        return m && row >= 0 && row < m->rowCount() ? m->index(row, 0) : QModelIndex();
    };
    bool hiddenChanged = false;
    std::optional<FindFilter::ProgramSelection> own;
    if (f) {
        // The entries the typed text hides stay selected out of sight, where the list keeps
        // them (FindFilter::showIn); elsewhere several selected entries are the shown ones.
        own.emplace(f);
        const QModelIndexList before = f->hidden();
        QModelIndexList hidden;
        QModelIndex hiddenCurrent;
        if (f->keepsSelection() && f->isFinding()) {
            for (const int row : rows) {
                if (!shown(row).isValid())
                    hidden.push_back(f->baseSourceIndex(row));
            }
            if (current >= 0 && !shown(current).isValid() && rows.contains(current))
                hiddenCurrent = f->baseSourceIndex(current);
        }
        f->setHidden(hidden, hiddenCurrent);
        hiddenChanged = f->hidden() != before;
    }
    QModelIndexList selected;
    selected.reserve(rows.size());
    for (const int row : rows) {
        if (const QModelIndex i = shown(row); i.isValid())
            selected.push_back(i);
    }
    QItemSelectionModel* s = list->selectionModel();
    s->setCurrentIndex(shown(current), QItemSelectionModel::NoUpdate);
    s->select(rowRanges(selected), QItemSelectionModel::ClearAndSelect);
    if (hiddenChanged)
        emit s->selectionChanged(QItemSelection(), QItemSelection());
}

void select(QComboBox* combo, int index)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

namespace {
constexpr const char* kToolkitMove = "toolkitMovesCurrent";

class UserChoiceWatch : public QObject {
public:
    UserChoiceWatch(QAbstractItemView* list)
        : QObject(list)
        , m_list(list)
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click gives the focus too, and then chooses the entry under the mouse.
        if (watched != m_list || event->type() != QEvent::FocusIn ||
            static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            return false;
        // The list takes the focus here, where the toolkit may make an entry current; the
        // event is not delivered a second time.
        m_list->setProperty(kToolkitMove, true);
        static_cast<QObject*>(m_list)->event(event);
        m_list->setProperty(kToolkitMove, false);
        return true;
    }

private:
    QAbstractItemView* m_list;
};
} // namespace

void watchUserChoice(QAbstractItemView* list)
{
    new UserChoiceWatch(list);
}

bool isUserChoice(const QAbstractItemView* list)
{
    return !list->property(kToolkitMove).toBool();
}

void selectAfterUserInput(QAbstractItemView* list, int row)
{
    select(list, row);
    QMetaObject::invokeMethod(
        list,
        [list, row] {
            // A hidden entry has no current index; the toolkit's own selection of the entry
            // clicked lets it go, but makes no other entry current.
            if (!list->currentIndex().isValid() || currentRow(list) == row)
                select(list, row);
        },
        Qt::QueuedConnection);
}

} // namespace ListFill
