#include "common/FindBox.h"

#include "common/FindFilter.h"
#include "common/ListFill.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMetaObject>
#include <QSignalBlocker>

namespace {

// "lbProcessList" -> "txtFindProcessList": the prefix is the lower-case letters before the name.
QString findName(const QString& targetName)
{
    qsizetype i = 0;
    while (i < targetName.size() && targetName[i].isLower())
        ++i;
    return QStringLiteral("txtFind") + targetName.mid(i);
}

// The layout holding `w` directly, and where in it.
QLayout* holderOf(QLayout* layout, const QWidget* w, int* at)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            *at = i;
            return layout;
        }
        if (QLayout* inner = holderOf(item->layout(), w, at))
            return inner;
    }
    return nullptr;
}

QLayout* holderOf(const QWidget* w, int* at)
{
    return w->parentWidget() ? holderOf(w->parentWidget()->layout(), w, at) : nullptr;
}

void placeAbove(QWidget* target, QWidget* box)
{
    int at = -1;
    auto* column = qobject_cast<QBoxLayout*>(holderOf(target, &at));
    if (!column || column->direction() != QBoxLayout::TopToBottom) {
        qWarning("FindBox: %s stands in no column", qPrintable(target->objectName()));
        return;
    }
    column->insertWidget(at, box);
    // Tab reaches the box just before its list.
    if (QWidget* before = target->previousInFocusChain(); before && before != box)
        QWidget::setTabOrder(before, box);
    QWidget::setTabOrder(box, target);
}

void placeBeside(QWidget* target, QWidget* box)
{
    int at = -1;
    QLayout* holder = holderOf(target, &at);
    auto* pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    if (auto* form = qobject_cast<QFormLayout*>(holder)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(target, &row, &role);
        form->removeWidget(target);
        pair->addWidget(target, 1);
        pair->addWidget(box);
        form->setLayout(row, role, pair);
    } else if (auto* line = qobject_cast<QBoxLayout*>(holder)) {
        line->removeWidget(target);
        pair->addWidget(target, 1);
        pair->addWidget(box);
        line->insertLayout(at, pair);
    } else {
        delete pair;
        qWarning("FindBox: %s stands in no form or row", qPrintable(target->objectName()));
    }
    // Tab reaches the box just after its choice box.
    QWidget::setTabOrder(target, box);
}

// The box follows its list's availability.
class FollowEnabled : public QObject {
public:
    FollowEnabled(QWidget* target, QWidget* box)
        : QObject(box)
        , m_box(box)
    {
        target->installEventFilter(this);
        box->setEnabled(target->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_box->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    QWidget* m_box;
};

// The new text applied to a list: what the handlers read as selected stays so. The selected
// entries stay selected while shown; hidden, the filter holds them (see ListFill::select); shown
// again, they are selected, and the current one scrolled to. No handler runs: nothing was chosen.
void narrowList(QAbstractItemView* list, FindFilter* filter, const QString& text)
{
    if (text == filter->findText())
        return;
    QItemSelectionModel* s = list->selectionModel();
    const QModelIndex current = list->currentIndex();
    QPersistentModelIndex chosen;
    if (current.isValid()) {
        if (s->isSelected(current))
            chosen = filter->mapToSource(current);
    } else if (filter->isFinding()) {
        chosen = filter->hiddenCurrent();
    }
    // Every selected entry, shown or hidden, where the list keeps them all; else the current.
    QList<QPersistentModelIndex> selected;
    if (filter->keepsSelection()) {
        for (const QModelIndex& i : s->selectedRows())
            selected.push_back(filter->mapToSource(i));
        for (const QModelIndex& i : filter->hidden())
            selected.push_back(i);
    } else if (chosen.isValid()) {
        selected.push_back(chosen);
    }
    const QSignalBlocker block(list);
    const FindFilter::ProgramSelection own(filter);
    // Held as hidden while the rows change, so that whoever hears of it finds them.
    const auto asList = [](const QList<QPersistentModelIndex>& from) {
        QModelIndexList out;
        out.reserve(from.size());
        for (const QPersistentModelIndex& i : from)
            out.push_back(i);
        return out;
    };
    filter->setHidden(text.isEmpty() ? QModelIndexList() : asList(selected),
                      text.isEmpty() ? QModelIndex() : QModelIndex(chosen));
    filter->setFindText(text);
    QModelIndexList hidden, again;
    for (const QPersistentModelIndex& i : std::as_const(selected)) {
        const QModelIndex shown = filter->mapFromSource(i);
        if (shown.isValid())
            again.push_back(shown);
        else if (i.isValid())
            hidden.push_back(i);
    }
    const QModelIndex shownCurrent =
        chosen.isValid() ? filter->mapFromSource(chosen) : QModelIndex();
    filter->setHidden(hidden, shownCurrent.isValid() ? QModelIndex() : QModelIndex(chosen));
    // The current entry first, so that whoever hears of the selection finds it; the others are
    // added to what stayed selected.
    if (shownCurrent.isValid() && list->currentIndex() != shownCurrent)
        s->setCurrentIndex(shownCurrent, QItemSelectionModel::Select);
    if (!again.isEmpty())
        s->select(ListFill::rowRanges(again), QItemSelectionModel::Select);
    if (shownCurrent.isValid())
        list->scrollTo(shownCurrent);
}

} // namespace

FindBox::FindBox(QWidget* target, QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(findName(target->objectName()));
    setPlaceholderText(QStringLiteral("Find"));
    setToolTip(QStringLiteral("Type part of a name to see only the entries containing it"));
    setClearButtonEnabled(true);
    new FollowEnabled(target, this);
}

FindBox* FindBox::attach(QAbstractItemView* list)
{
    auto* box = new FindBox(list, list->parentWidget());
    auto* filter = qobject_cast<FindFilter*>(list->model());
    if (!filter) {
        if (qobject_cast<QListWidget*>(list))
            qFatal("FindBox: the item list %s cannot be narrowed", qPrintable(list->objectName()));
        filter = new FindFilter(list);
        filter->setSourceModel(list->model());
        filter->showIn(list);
    }
    box->m_narrow = [list, filter](const QString& text) { narrowList(list, filter, text); };
    connect(box, &QLineEdit::textChanged, box, box->m_narrow);
    placeAbove(list, box);
    return box;
}

FindBox* FindBox::attach(QComboBox* combo)
{
    auto* box = new FindBox(combo, combo->parentWidget());
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 20);
    // The filter looks at the combo's entries only while a text is typed, so the refills of
    // long lists pay nothing for it; the combo's model is taken as it is then.
    auto* filter = new FindFilter(box);
    auto* completer = new QCompleter(filter, box);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    if (auto* popup = qobject_cast<QListView*>(completer->popup()))
        popup->setUniformItemSizes(true);
    box->setCompleter(completer);
    box->m_narrow = [combo, filter](const QString& text) {
        filter->setFindText(text);
        QAbstractItemModel* entries = text.isEmpty() ? nullptr : combo->model();
        if (filter->sourceModel() != entries)
            filter->setSourceModel(entries);
    };
    // Typed text only: the completer writes the picked entry's text into the box, which must
    // not re-filter the list it was picked from.
    connect(box, &QLineEdit::textEdited, box, box->m_narrow);
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), box,
            [box, combo, completer, filter](const QModelIndex& picked) {
                const auto* shown =
                    qobject_cast<QAbstractProxyModel*>(completer->completionModel());
                const QModelIndex inFilter = shown ? shown->mapToSource(picked) : picked;
                const int index = filter->mapToSource(inFilter).row();
                if (index < 0 || filter->sourceModel() != combo->model())
                    return;
                combo->setCurrentIndex(index);
                emit combo->activated(index);
                emit combo->textActivated(combo->itemText(index));
                // Empty again for the next search, once the completer is done with its list.
                QMetaObject::invokeMethod(box, &FindBox::clearFind, Qt::QueuedConnection);
            });
    placeBeside(combo, box);
    return box;
}

void FindBox::focusBox()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void FindBox::clearFind()
{
    clear();
    m_narrow(QString());
}

void FindBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clearFind();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
