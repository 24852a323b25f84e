#include "common/ListFill.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace ListFill {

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

int listKey(const QListWidget* list, int row)
{
    const QListWidgetItem* item = list->item(row);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

QVector<int> listKeys(const QListWidget* list)
{
    QVector<int> keys;
    keys.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        keys.push_back(listKey(list, i));
    return keys;
}

int selectedRow(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->currentRow() : -1;
}

int rowOfKey(const QListWidget* list, int key)
{
    for (int i = 0; i < list->count(); ++i) {
        if (listKey(list, i) == key)
            return i;
    }
    return -1;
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

void keepSelection(QListWidget* list, const std::function<void()>& work)
{
    const int index = list->currentRow();
    const int key = index >= 0 ? listKey(list, index) : 0;
    work();
    select(list, index >= 0 ? rowOfKey(list, key) : -1);
}

void select(QListWidget* list, int row)
{
    const QSignalBlocker block(list);
    list->setCurrentRow(row);
    if (row < 0)
        list->clearSelection();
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
    UserChoiceWatch(QListWidget* list)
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
    QListWidget* m_list;
};
} // namespace

void watchUserChoice(QListWidget* list)
{
    new UserChoiceWatch(list);
}

bool isUserChoice(const QListWidget* list)
{
    return !list->property(kToolkitMove).toBool();
}

void selectAfterUserInput(QListWidget* list, int row)
{
    select(list, row);
    QMetaObject::invokeMethod(
        list,
        [list, row] {
            if (list->currentRow() == row)
                select(list, row);
        },
        Qt::QueuedConnection);
}

} // namespace ListFill
