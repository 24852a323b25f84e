#include "sequence/SequenceList.h"

#include "common/FindBox.h"
#include "common/FindFilter.h"
#include "common/ListFill.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <algorithm>

// ---- SequenceModel ----

SequenceModel::SequenceModel(QString dragFormat, QObject* parent)
    : QAbstractListModel(parent)
    , m_dragFormat(std::move(dragFormat))
{
}

void SequenceModel::setEntries(const NamedKeys& entries)
{
    beginResetModel();
    m_entries.clear();
    m_entries.reserve(entries.size());
    for (const NamedKey& e : entries)
        m_entries.push_back({e, QString()});
    m_marked.clear();
    endResetModel();
}

void SequenceModel::insertEntries(int row, const NamedKeys& entries)
{
    if (entries.isEmpty())
        return;
    row = qBound(0, row, int(m_entries.size()));
    beginInsertRows({}, row, row + int(entries.size()) - 1);
    QVector<Entry> added;
    added.reserve(entries.size());
    for (const NamedKey& e : entries)
        added.push_back({e, QString()});
    m_entries.insert(row, entries.size(), Entry());
    std::copy(added.begin(), added.end(), m_entries.begin() + row);
    for (int& r : m_marked) {
        if (r >= row)
            r += int(entries.size());
    }
    endInsertRows();
    // Every later number changed.
    if (row + entries.size() < m_entries.size())
        emit dataChanged(index(row + int(entries.size())), index(int(m_entries.size()) - 1),
                         {NumberRole});
}

void SequenceModel::removeEntries(QVector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    // From the last, in runs of adjacent rows: the rows before each run keep their numbers.
    for (qsizetype i = rows.size() - 1; i >= 0;) {
        qsizetype first = i;
        while (first > 0 && rows[first - 1] == rows[first] - 1)
            --first;
        const int from = rows[first], to = rows[i];
        if (from >= 0 && to < m_entries.size()) {
            beginRemoveRows({}, from, to);
            m_entries.remove(from, to - from + 1);
            QVector<int> marked;
            for (const int r : std::as_const(m_marked)) {
                if (r < from)
                    marked << r;
                else if (r > to)
                    marked << r - (to - from + 1);
            }
            m_marked = marked;
            endRemoveRows();
        }
        i = first - 1;
    }
    if (rows.first() < m_entries.size())
        emit dataChanged(index(rows.first()), index(int(m_entries.size()) - 1), {NumberRole});
}

void SequenceModel::placeEntries(const QVector<int>& from, const QVector<int>& to)
{
    const int n = int(m_entries.size());
    QVector<int> rows(n);
    for (int i = 0; i < n; ++i)
        rows[i] = i;
    // Where each old row stands now, so the views' selections follow their entries.
    const QVector<int> order = placed(rows, from, to);
    QVector<int> newRowOf(n);
    for (int i = 0; i < n; ++i)
        newRowOf[order[i]] = i;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<Entry> moved(n);
    for (int i = 0; i < n; ++i)
        moved[i] = m_entries[order[i]];
    m_entries = std::move(moved);
    for (int& r : m_marked)
        r = newRowOf.value(r, r);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList now;
    now.reserve(persistent.size());
    for (const QModelIndex& i : persistent)
        now << (i.row() < n ? index(newRowOf[i.row()]) : QModelIndex());
    changePersistentIndexList(persistent, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVector<int> SequenceModel::keys() const
{
    QVector<int> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out << e.position.key;
    return out;
}

NamedKeys SequenceModel::entries() const
{
    NamedKeys out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out << e.position;
    return out;
}

int SequenceModel::keyAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries[row].position.key : 0;
}

void SequenceModel::setFindings(const QMap<int, QString>& byRow, const QIcon& icon)
{
    clearFindings();
    m_findingIcon = icon;
    for (auto it = byRow.cbegin(); it != byRow.cend(); ++it) {
        if (it.key() < 0 || it.key() >= m_entries.size())
            continue;
        m_entries[it.key()].finding = it.value();
        m_marked << it.key();
        emit dataChanged(index(it.key()), index(it.key()), {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

void SequenceModel::clearFindings()
{
    const QVector<int> marked = std::exchange(m_marked, {});
    for (const int r : marked) {
        if (r < 0 || r >= m_entries.size())
            continue;
        m_entries[r].finding.clear();
        emit dataChanged(index(r), index(r), {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

QString SequenceModel::spokenText(int number, const QString& name, const QString& findings)
{
    QString text = QStringLiteral("%1. %2").arg(number).arg(name);
    for (QString finding : findings.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "Login depends on ..." reads "depends on ..." after the name just said.
        if (!name.isEmpty() && finding.startsWith(name + QLatin1Char(' ')))
            finding.remove(0, name.size() + 1);
        else if (finding.size() > 1 && finding[1].isLower())
            finding[0] = finding[0].toLower();
        text += QStringLiteral(", warning: ") + finding;
    }
    return text;
}

int SequenceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SequenceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry& e = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e.position.name;
    case Qt::UserRole:
        return e.position.key;
    case NumberRole:
        return index.row() + 1;
    case Qt::AccessibleTextRole:
        return spokenText(index.row() + 1, e.position.name, e.finding);
    case Qt::DecorationRole:
        return e.finding.isEmpty() ? QVariant() : QVariant(m_findingIcon);
    case Qt::ToolTipRole:
        // None: the list's own tooltip shows.
        return e.finding.isEmpty() ? QVariant() : QVariant(e.finding);
    default:
        return {};
    }
}

Qt::ItemFlags SequenceModel::flags(const QModelIndex& index) const
{
    // Drops go between entries, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

Qt::DropActions SequenceModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool SequenceModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    return false; // a drop asks for a stored move instead (SequenceList)
}

QStringList SequenceModel::mimeTypes() const
{
    return {m_dragFormat};
}

QMimeData* SequenceModel::mimeData(const QModelIndexList& indexes) const
{
    QVector<int> rows;
    for (const QModelIndex& i : indexes) {
        if (i.isValid() && i.row() < m_entries.size())
            rows << i.row();
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    // Whose rows they are: a drag of the same format from another list or program moves none.
    out << qint64(QCoreApplication::applicationPid()) << quint64(quintptr(this))
        << qint32(rows.size());
    for (const int r : std::as_const(rows))
        out << qint32(m_entries[r].position.key);
    auto* data = new QMimeData;
    data->setData(m_dragFormat, encoded);
    return data;
}

QVector<int> SequenceModel::draggedKeys(const QMimeData* data) const
{
    if (!data || !data->hasFormat(m_dragFormat))
        return {};
    QDataStream in(data->data(m_dragFormat));
    qint64 pid = 0;
    quint64 owner = 0;
    qint32 n = 0;
    in >> pid >> owner >> n;
    if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid() ||
        owner != quint64(quintptr(this)))
        return {};
    QVector<int> keys;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        qint32 key = 0;
        in >> key;
        if (in.status() == QDataStream::Ok)
            keys << key;
    }
    return keys;
}

// ---- SequenceNumberDelegate ----

namespace {
constexpr int kNumberPadding = 6;
}

SequenceNumberDelegate::SequenceNumberDelegate(const SequenceModel* positions, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_positions(positions)
{
}

int SequenceNumberDelegate::margin(const QFontMetrics& metrics) const
{
    const int digits = int(QString::number(qMax(1, m_positions->rowCount())).size());
    return metrics.horizontalAdvance(QString(digits, QLatin1Char('9'))) + 2 * kNumberPadding;
}

void SequenceNumberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const int width = margin(option.fontMetrics);
    QStyleOptionViewItem entry = option;
    entry.rect.setLeft(option.rect.left() + width);
    QStyledItemDelegate::paint(painter, entry, index);

    const QRect number(option.rect.left(), option.rect.top(), width - kNumberPadding,
                       option.rect.height());
    painter->save();
    QColor ink = option.palette.color(QPalette::Text);
    ink.setAlphaF(0.6f);
    painter->setPen(ink);
    painter->setFont(option.font);
    painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter,
                      QString::number(index.data(SequenceModel::NumberRole).toInt()));
    painter->restore();
}

QSize SequenceNumberDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const QSize entry = QStyledItemDelegate::sizeHint(option, index);
    return {entry.width() + margin(option.fontMetrics), entry.height()};
}

// ---- SequenceList ----

SequenceList::SequenceList(QListView* view, const QString& dragFormat, MoveRequest onMove)
    : QObject(view)
    , m_view(view)
    , m_model(new SequenceModel(dragFormat, this))
    , m_onMove(std::move(onMove))
{
    // The find filter stands between model and view from the start: the pages' connections to
    // the view's selection are made afterwards and stay.
    auto* shown = new FindFilter(this);
    shown->setSourceModel(m_model);
    shown->showIn(view);
    m_find = FindBox::attach(view);
    view->setItemDelegate(new SequenceNumberDelegate(m_model, this));
    // One line of text each: lets the view lay out many thousands without measuring each.
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setDropIndicatorShown(true);
    view->viewport()->installEventFilter(this);
}

void SequenceList::focusFind()
{
    m_find->focusBox();
}

void SequenceList::onChange(QObject* context, const std::function<void()>& changed)
{
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, context, changed);
    connect(m_model, &QAbstractItemModel::modelReset, context, changed);
    connect(m_model, &QAbstractItemModel::rowsInserted, context, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, context, changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, context, changed);
}

QVector<int> SequenceList::selectedKeys() const
{
    QVector<int> keys;
    for (const int row : ListFill::selectedRows(m_view))
        keys << m_model->keyAt(row);
    return keys;
}

QVector<int> SequenceList::selectKeys(const QVector<int>& keys)
{
    const QVector<int> rows = rowsOfKeys(keys);
    ListFill::selectRows(m_view, rows, rows.value(0, -1));
    if (!rows.isEmpty())
        m_view->scrollTo(m_view->currentIndex());
    return rows;
}

QVector<int> SequenceList::showInserted(int row, NamedKeys entries, const QVector<int>& keys,
                                        const std::optional<NamedKeys>& stored)
{
    if (stored) {
        m_model->setEntries(*stored);
    } else {
        for (qsizetype i = 0; i < entries.size() && i < keys.size(); ++i)
            entries[i].key = keys[i];
        m_model->insertEntries(row, entries);
    }
    return selectKeys(keys);
}

QVector<int> SequenceList::showMoved(const Sequence::Moved& moved,
                                     const std::optional<NamedKeys>& stored)
{
    if (stored)
        m_model->setEntries(*stored);
    else
        m_model->placeEntries(moved.fromRows, moved.toRows);
    return selectKeys(moved.keys);
}

QVector<int> SequenceList::showStored(const NamedKeys& stored, const QVector<int>& keys)
{
    m_model->setEntries(stored);
    return selectKeys(keys);
}

void SequenceList::showRemoved(const QVector<int>& rows, const std::optional<NamedKeys>& stored)
{
    const int r = rows.value(0, 0);
    if (stored) {
        const int before = r > 0 ? m_model->keyAt(r - 1) : 0;
        m_model->setEntries(*stored);
        ListFill::select(m_view, before ? ListFill::rowOfKey(m_view, before) : -1);
    } else {
        m_model->removeEntries(rows);
        ListFill::select(m_view, r - 1);
    }
}

bool SequenceList::moves(const QVector<int>& rows, Sequence::Move how) const
{
    const int n = m_model->rowCount();
    const int k = int(rows.size());
    if (k == 0 || k >= n)
        return false;
    switch (how.kind) {
    case Sequence::Move::Kind::Up:
        for (int i = 0; i < k; ++i) {
            if (rows[i] != i)
                return true;
        }
        return false;
    case Sequence::Move::Kind::Down:
        for (int i = 0; i < k; ++i) {
            if (rows[k - 1 - i] != n - 1 - i)
                return true;
        }
        return false;
    case Sequence::Move::Kind::ToRow: {
        const int start = qBound(0, how.row, n - k);
        for (int i = 0; i < k; ++i) {
            if (rows[i] != start + i)
                return true;
        }
        return false;
    }
    }
    return false;
}

QVector<int> SequenceList::rowsOfKeys(const QVector<int>& keys) const
{
    const QVector<int> listed = m_model->keys();
    QHash<int, int> rowOf;
    for (int i = 0; i < listed.size(); ++i)
        rowOf.insert(listed[i], i);
    QVector<int> rows;
    for (const int key : keys) {
        const auto it = rowOf.constFind(key);
        if (it != rowOf.cend())
            rows << *it;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int SequenceList::insertionRow(const QPoint& pos) const
{
    // As the drop indicator shows it: above an entry's upper half, below its lower half, after
    // the last entry below them all.
    const QModelIndex at = m_view->indexAt(pos);
    const int row = ListFill::rowOfIndex(m_view, at);
    if (row < 0)
        return m_model->rowCount();
    return pos.y() < m_view->visualRect(at).center().y() ? row : row + 1;
}

bool SequenceList::eventFilter(QObject* watched, QEvent* event)
{
    // Drags only: the viewport also reports to its filters while the view is destroyed, when
    // the view can no longer be asked for anything.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    if (watched != m_view->viewport())
        return false;
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        // The view takes a drag it started itself; one the toolkit does not know as its own
        // (delivered by the window system alone) is taken when it carries this list's positions.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->source() == m_view || m_model->draggedKeys(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QVector<int> keys = m_model->draggedKeys(drop->mimeData());
    const QVector<int> rows = rowsOfKeys(keys);
    // Only the list's own positions, all still listed, move.
    if (keys.isEmpty() || rows.size() != keys.size()) {
        drop->ignore();
        return false;
    }
    const int insertAt = insertionRow(drop->position().toPoint());
    const int before =
        int(std::count_if(rows.begin(), rows.end(), [insertAt](int r) { return r < insertAt; }));
    const Sequence::Move how = Sequence::Move::toRow(insertAt - before);
    // Accepted as a copy, so the toolkit takes no rows away: the move is the handler's. The view
    // still sees the drop, to end its dragging state (its model takes no data dropped).
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (moves(rows, how)) {
        QPointer<SequenceList> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, keys, how] {
                if (self && self->m_onMove)
                    self->m_onMove(keys, how);
            },
            Qt::QueuedConnection);
    }
    return false;
}
