#include "common/FindBox.h"

#include "common/FindFilter.h"
#include "common/ListFill.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>

namespace {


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

void placeAbove(QWidget* target, QWidget* box, QLabel* count)
{
    int at = -1;
    auto* column = qobject_cast<QBoxLayout*>(holderOf(target, &at));
    if (!column || column->direction() != QBoxLayout::TopToBottom) {
        qWarning("FindBox: %s stands in no column", qPrintable(target->objectName()));
        return;
    }
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(box, 1);
    line->addWidget(count);
    column->insertLayout(at, line);
    // Tab reaches the box just before its list. The toolkit orders only widgets that take the
    // focus: the group box or label that stands before the list in the chain would leave the
    // box and its list at the chain's end, after everything else on the page.
    QWidget* before = target->previousInFocusChain();
    while (before && before != target && (before == box || before->focusPolicy() == Qt::NoFocus))
        before = before->previousInFocusChain();
    if (before && before != target)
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

// The user's own click on `index` of `list`: it becomes the current entry and the only one
// selected, and the list's handlers run as for the click.
void chooseAsClicked(QAbstractItemView* list, const QModelIndex& index)
{
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (list->selectionBehavior() == QAbstractItemView::SelectRows)
        how |= QItemSelectionModel::Rows;
    // Before: the handlers may refill the list, and the index then names nothing.
    list->scrollTo(index);
    list->selectionModel()->setCurrentIndex(index, how);
}

// "12 of 100,000": the digits grouped as the user's locale groups them, also where the locale
// would leave them ungrouped by default (the C locale).
QString countText(int shown, int total)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("%1 of %2").arg(locale.toString(shown), locale.toString(total));
}

} // namespace

class FindBox::Narrowing {
public:
    virtual ~Narrowing() = default;
    virtual void narrow(const QString& text) = 0;
    // The list narrowed; none for a choice box.
    virtual QAbstractItemView* list() const { return nullptr; }
    // The entries shown and all entries of the list.
    virtual std::pair<int, int> counts() const { return {0, 0}; }
    // The first entry shown, an index of the list's own model.
    virtual QModelIndex firstShown() const { return {}; }
    // A key the target answers in the box's place: true when it did.
    virtual bool keyPressed(QKeyEvent*) { return false; }
    virtual void cleared() {}
};

namespace {

// A view on a find filter: the filter lets through the matching rows.
class ViewNarrowing : public FindBox::Narrowing {
public:
    ViewNarrowing(QAbstractItemView* list, FindFilter* filter)
        : m_list(list)
        , m_filter(filter)
    {
    }
    void narrow(const QString& text) override { narrowList(m_list, m_filter, text); }
    QAbstractItemView* list() const override { return m_list; }
    std::pair<int, int> counts() const override
    {
        return {m_filter->shownEntries(), m_filter->allEntries()};
    }
    QModelIndex firstShown() const override
    {
        return m_filter->rowCount() > 0 ? m_filter->index(0, 0) : QModelIndex();
    }

private:
    QAbstractItemView* m_list;
    FindFilter* m_filter;
};

// An item list keeps its model: the rows that do not match are hidden. The rows stay the
// list's, and so does the selection: a selected entry the text hides is still selected.
class ItemListNarrowing : public QObject, public FindBox::Narrowing {
public:
    explicit ItemListNarrowing(QListWidget* list)
        : m_list(list)
    {
        // Entries added while a text is typed (a refill, a move from the other list) are
        // narrowed as they come.
        connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { apply(first, last); });
        list->installEventFilter(this);
    }
    void narrow(const QString& text) override
    {
        m_text = text;
        apply(0, m_list->count() - 1);
    }
    QAbstractItemView* list() const override { return m_list; }
    std::pair<int, int> counts() const override
    {
        const int n = m_list->count();
        int shown = 0;
        for (int r = 0; r < n; ++r)
            shown += m_list->isRowHidden(r) ? 0 : 1;
        return {shown, n};
    }
    QModelIndex firstShown() const override
    {
        for (int r = 0; r < m_list->count(); ++r) {
            if (!m_list->isRowHidden(r))
                return m_list->model()->index(r, 0);
        }
        return {};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Select All takes what is shown, not the entries the text hides.
        if (watched == m_list && event->type() == QEvent::KeyPress && !m_text.isEmpty() &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
            QItemSelection shown;
            for (int r = 0; r < m_list->count(); ++r) {
                if (!m_list->isRowHidden(r)) {
                    const QModelIndex i = m_list->model()->index(r, 0);
                    shown.select(i, i);
                }
            }
            m_list->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
            return true;
        }
        return false;
    }

private:
    void apply(int first, int last)
    {
        for (int r = first; r <= last; ++r) {
            const bool hide =
                !m_text.isEmpty() && !m_list->item(r)->text().contains(m_text, Qt::CaseInsensitive);
            if (hide != m_list->isRowHidden(r))
                m_list->setRowHidden(r, hide);
        }
    }

    QListWidget* m_list;
    QString m_text;
};

// What the drop-down of a choice box lists: the first matches of its find filter, and when there
// are more, a last line saying how many, which cannot be chosen. Laying out a million matches
// would take longer than finding them.
class FirstMatches : public QAbstractListModel {
public:
    static constexpr int Shown = 200;

    explicit FirstMatches(FindFilter* filter)
        : QAbstractListModel(filter)
        , m_filter(filter)
    {
        const auto again = [this] {
            beginResetModel();
            endResetModel();
        };
        connect(filter, &QAbstractItemModel::layoutChanged, this, again);
        connect(filter, &QAbstractItemModel::modelReset, this, again);
        connect(filter, &QAbstractItemModel::rowsInserted, this, again);
        connect(filter, &QAbstractItemModel::rowsRemoved, this, again);
        connect(filter, &QAbstractItemModel::dataChanged, this, again);
    }
    // The filter's index of a row, invalid for the line of the others.
    QModelIndex match(int row) const
    {
        return row >= 0 && row < qMin(Shown, m_filter->rowCount()) ? m_filter->index(row, 0)
                                                                   : QModelIndex();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid())
            return 0;
        const int n = m_filter->rowCount();
        return n > Shown ? Shown + 1 : n;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.row() < Shown)
            return m_filter->index(index.row(), 0).data(role);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return QStringLiteral("and %1 more").arg(locale.toString(m_filter->rowCount() - Shown));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.row() < Shown ? QAbstractListModel::flags(index) : Qt::NoItemFlags;
    }

private:
    FindFilter* m_filter;
};

// A choice box: the drop-down under the box offers the matching entries of the combo.
class ChoiceNarrowing : public FindBox::Narrowing {
public:
    ChoiceNarrowing(QComboBox* combo, FindBox* box)
        : m_combo(combo)
        , m_box(box)
        // The filter looks at the combo's entries only while a text is typed, so the refills
        // of long lists pay nothing for it; the combo's model is taken as it is then.
        , m_filter(new FindFilter(box))
        , m_first(new FirstMatches(m_filter))
        , m_completer(new QCompleter(m_first, box))
    {
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setFilterMode(Qt::MatchContains);
        // The box's own text stays what the user typed: the completer neither writes the entry
        // it highlights into it nor opens its drop-down by itself (which would make it as
        // narrow as the box).
        m_completer->setWidget(box);
        if (auto* popup = qobject_cast<QListView*>(m_completer->popup())) {
            popup->setUniformItemSizes(true);
            popup->setTextElideMode(Qt::ElideRight);
            popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        QObject::connect(
            m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), box,
            [this](const QModelIndex& picked) {
                const auto* shown =
                    qobject_cast<QAbstractProxyModel*>(m_completer->completionModel());
                pick(m_first->match((shown ? shown->mapToSource(picked) : picked).row()));
            });
    }

    void narrow(const QString& text) override
    {
        if (text.isEmpty()) {
            m_filter->setFindText(text);
            if (m_filter->sourceModel())
                m_filter->setSourceModel(nullptr);
            m_completer->popup()->hide();
            return;
        }
        // The source first, so that the text is applied to its rows in one pass.
        if (m_filter->sourceModel() != m_combo->model())
            m_filter->setSourceModel(m_combo->model());
        m_filter->setFindText(text);
        m_completer->setCompletionPrefix(text);
        m_completer->complete(popupRect());
    }

    bool keyPressed(QKeyEvent* event) override
    {
        if (m_box->text().isEmpty() || m_filter->sourceModel() != m_combo->model())
            return false;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_filter->rowCount() == 1) {
                pick(m_filter->index(0, 0));
                return true;
            }
            // The entry the user moved to in the drop-down is the completer's to pick; the one
            // it merely points at among several is no choice.
            return !m_completer->popup()->selectionModel()->hasSelection();
        case Qt::Key_Down:
            // The drop-down closed by a click elsewhere opens again.
            if (m_completer->popup()->isVisible() || m_filter->rowCount() == 0)
                return false;
            m_completer->complete(popupRect());
            return true;
        default:
            return false;
        }
    }

    void cleared() override { m_completer->popup()->hide(); }

private:
    // The drop-down runs from the choice box's left edge at least to the find box's right
    // edge, wider where the longest match needs it; the completer keeps it on the screen.
    QRect popupRect() const
    {
        const int left = m_box->mapFromGlobal(m_combo->mapToGlobal(QPoint(0, 0))).x();
        int width = qMax(m_box->width() - left, m_combo->width());
        QAbstractItemView* popup = m_completer->popup();
        const QFontMetrics metrics = popup->fontMetrics();
        int widest = 0;
        for (const QString& text : m_filter->longestShown())
            widest = qMax(widest, metrics.horizontalAdvance(text));
        if (widest > 0) {
            QStyle* style = popup->style();
            int room = widest + 2 * popup->frameWidth() + 2 * metrics.averageCharWidth() +
                       2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, popup);
            if (m_filter->rowCount() > m_completer->maxVisibleItems())
                room += style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, popup);
            width = qMax(width, room);
        }
        return QRect(left, 0, width, m_box->height());
    }

    // An entry of the filter picked: chosen in the combo as the user's own choice is.
    void pick(const QModelIndex& inFilter)
    {
        if (!inFilter.isValid())
            return; // the line of the matches not shown
        const int index = m_filter->mapToSource(inFilter).row();
        if (index < 0 || m_filter->sourceModel() != m_combo->model())
            return;
        m_combo->setCurrentIndex(index);
        emit m_combo->activated(index);
        emit m_combo->textActivated(m_combo->itemText(index));
        // Empty again for the next search, once the completer is done with its list.
        QMetaObject::invokeMethod(
            m_box,
            [this] {
                m_box->clear();
                narrow(QString());
            },
            Qt::QueuedConnection);
    }

    QComboBox* m_combo;
    FindBox* m_box;
    FindFilter* m_filter;
    FirstMatches* m_first;
    QCompleter* m_completer;
};

} // namespace

// The prefix is the lower-case letters before the name (or the grid's "TDBGrid").
QString FindBox::nameFor(const QString& targetName)
{
    if (targetName.startsWith(QLatin1String("TDBGrid")))
        return QStringLiteral("txtFind") + targetName.mid(7);
    qsizetype i = 0;
    while (i < targetName.size() && targetName[i].isLower())
        ++i;
    return QStringLiteral("txtFind") + targetName.mid(i);
}

FindBox::FindBox(QWidget* target, QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(nameFor(target->objectName()));
    setPlaceholderText(QStringLiteral("Find"));
    setToolTip(QStringLiteral("Type part of a name to see only the entries containing it"));
    setClearButtonEnabled(true);
    new FollowEnabled(target, this);
    // Every change of the text, the clear button's included.
    connect(this, &QLineEdit::textChanged, this, &FindBox::narrow);
}

FindBox::~FindBox() = default;

FindBox* FindBox::attach(QAbstractItemView* list)
{
    auto* box = new FindBox(list, list->parentWidget());
    if (auto* items = qobject_cast<QListWidget*>(list)) {
        box->m_target = std::make_unique<ItemListNarrowing>(items);
    } else {
        auto* filter = qobject_cast<FindFilter*>(list->model());
        if (!filter) {
            filter = new FindFilter(list);
            filter->setSourceModel(list->model());
            filter->showIn(list);
        }
        box->m_target = std::make_unique<ViewNarrowing>(list, filter);
    }
    // A refill while a text is typed changes the count.
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, box, &FindBox::showCount);
    connect(model, &QAbstractItemModel::rowsRemoved, box, &FindBox::showCount);
    connect(model, &QAbstractItemModel::modelReset, box, &FindBox::showCount);
    connect(model, &QAbstractItemModel::layoutChanged, box, &FindBox::showCount);
    // An item list's model empties itself while the list is half destroyed already: the count
    // stops listening when the list's viewport goes, which the list made before its model.
    connect(list->viewport(), &QObject::destroyed, box,
            [box, model = QPointer<QAbstractItemModel>(model)] {
                if (model)
                    QObject::disconnect(model, nullptr, box, nullptr);
            });
    box->m_count = new QLabel(list->parentWidget());
    box->m_count->setObjectName(QStringLiteral("lblFound") + box->objectName().mid(7));
    box->m_count->setToolTip(QStringLiteral("The entries containing the text, of all entries"));
    box->m_count->hide();
    placeAbove(list, box, box->m_count);
    return box;
}

FindBox* FindBox::attach(QComboBox* combo)
{
    auto* box = new FindBox(combo, combo->parentWidget());
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 20);
    // Typed text only: a text the program puts in must not open the drop-down.
    disconnect(box, &QLineEdit::textChanged, box, &FindBox::narrow);
    connect(box, &QLineEdit::textEdited, box, &FindBox::narrow);
    box->m_target = std::make_unique<ChoiceNarrowing>(combo, box);
    placeBeside(combo, box);
    return box;
}

void FindBox::focusBox()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void FindBox::narrow(const QString& text)
{
    m_target->narrow(text);
    showCount();
}

void FindBox::showCount()
{
    if (!m_count)
        return;
    if (text().isEmpty()) {
        m_count->hide();
        return;
    }
    const auto [shown, total] = m_target->counts();
    m_count->setText(countText(shown, total));
    m_count->show();
}

void FindBox::clearFind()
{
    clear();
    narrow(QString());
    m_target->cleared();
}

void FindBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key == Qt::Key_Escape && !text().isEmpty()) {
        clearFind();
        event->accept();
        return;
    }
    if (plain && m_target->keyPressed(event)) {
        event->accept();
        return;
    }
    QAbstractItemView* list = m_target->list();
    if (list && plain && key == Qt::Key_Down) {
        // Into the list on its first match; without a text the list is only entered.
        if (const QModelIndex first = m_target->firstShown(); first.isValid() && !text().isEmpty())
            chooseAsClicked(list, first);
        list->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    if (list && plain && (key == Qt::Key_Return || key == Qt::Key_Enter) && !text().isEmpty() &&
        m_target->counts().first == 1) {
        chooseAsClicked(list, m_target->firstShown());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
