#include "requirements/RequirementModels.h"

#include <QCollator>
#include <algorithm>
#include <numeric>

RequirementsGridModel::RequirementsGridModel(clsNameDescPair& store, BeforeUpdate beforeUpdate,
                                             QObject* parent)
    : QAbstractTableModel(parent)
    , m_store(store)
    , m_beforeUpdate(std::move(beforeUpdate))
{
}

int RequirementsGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_store.Count() + 1;
}

int RequirementsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant RequirementsGridModel::processCount(int row) const
{
    const int key = m_store.KeyOf(row);
    if (isAddLine(row) || key == 0 || m_store.IsNew(row))
        return QVariant();
    return m_coverage.value(key, 0);
}

QVariant RequirementsGridModel::data(const QModelIndex& index, int role) const
{
    if (index.column() == ProcessesColumn) {
        if (role == Qt::DisplayRole)
            return processCount(index.row());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return m_store.GetValue(index.row(), index.column());
}

void RequirementsGridModel::setCoverage(QHash<int, int> coverage)
{
    m_coverage = std::move(coverage);
    emit dataChanged(index(0, ProcessesColumn), index(rowCount() - 1, ProcessesColumn),
                     {Qt::DisplayRole});
}

void RequirementsGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    const int n = m_store.Count();
    QList<int> moved(n);
    std::iota(moved.begin(), moved.end(), 0);
    QCollator collator;
    collator.setNumericMode(true);
    const auto count = [this](int row) {
        const QVariant c = processCount(row);
        return c.isValid() ? c.toInt() : -1; // not saved yet: before those no process names
    };
    // The store keeps UTF-8: each text is decoded once for the sort, not at every comparison.
    QStringList texts;
    if (column != ProcessesColumn) {
        texts.reserve(n);
        for (int i = 0; i < n; ++i)
            texts << m_store.GetValue(i, column);
    }
    const auto less = [&](int a, int b) {
        if (column == ProcessesColumn)
            return count(a) < count(b);
        return collator.compare(texts.at(a), texts.at(b)) < 0;
    };
    std::stable_sort(moved.begin(), moved.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newRow(n);
    for (int i = 0; i < n; ++i)
        newRow[moved[i]] = i;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << (i.row() < n ? index(newRow[i.row()], i.column()) : i);
    m_store.Reorder(moved);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant RequirementsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section == 0   ? QStringLiteral("Requirement")
               : section == 1 ? QStringLiteral("Description")
                              : QStringLiteral("Processes");
    return isAddLine(section) ? QStringLiteral("*") : QString::number(section + 1);
}

Qt::ItemFlags RequirementsGridModel::flags(const QModelIndex& index) const
{
    if (index.column() == ProcessesColumn)
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool RequirementsGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A message shown by the check takes the focus from the editor, which commits once more.
    if (role != Qt::EditRole || !index.isValid() || m_checking || index.column() == ProcessesColumn)
        return false;
    const int row = index.row();
    const int column = index.column();
    const QString text = value.toString();
    const bool unchanged = isAddLine(row) ? text.isEmpty() : text == m_store.GetValue(row, column);
    if (unchanged)
        return true;
    m_checking = true;
    const bool accepted = m_beforeUpdate(row, column, text);
    m_checking = false;
    if (!accepted)
        return false;
    if (isAddLine(row)) {
        // The entry takes the line's place; a fresh new line follows it.
        beginInsertRows(QModelIndex(), row + 1, row + 1);
        m_store.Add(column == 0 ? text : QString(), column == 1 ? text : QStringLiteral(" "), 0,
                    true);
        endInsertRows();
        emit headerDataChanged(Qt::Vertical, row, row);
        emit dataChanged(this->index(row, 0), this->index(row, ProcessesColumn));
        return true;
    }
    m_store.SetValue(row, column, text);
    emit dataChanged(index, index);
    return true;
}

void RequirementsGridModel::removeEntry(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_store.Remove(row);
    endRemoveRows();
}

void RequirementsGridModel::reload(const std::function<void()>& fill)
{
    beginResetModel();
    fill();
    endResetModel();
}

RequirementsFindFilter::RequirementsFindFilter(const RequirementsGridModel& grid,
                                               const clsNameDescPair& store, QObject* parent)
    : FindFilter(parent)
    , m_grid(grid)
    , m_store(store)
{
    setDynamicSortFilter(false);
}

QString RequirementsFindFilter::rowText(int sourceRow) const
{
    // A typed text holds no line break, so it is found in either field, never across both.
    return m_store.GetValue(sourceRow, clsNameDescPair::FieldID) + QLatin1Char('\n') +
           m_store.GetValue(sourceRow, clsNameDescPair::FieldDesc);
}

void RequirementComboModel::setEntries(const clsNameDescPair& store)
{
    beginResetModel();
    m_entries = store;
    endResetModel();
}

void RequirementComboModel::removeKey(int key)
{
    for (int i = 0; i < m_entries.Count(); ++i) {
        if (m_entries.KeyOf(i) == key) {
            beginRemoveRows(QModelIndex(), i + 1, i + 1);
            m_entries.Remove(i);
            endRemoveRows();
            return;
        }
    }
}

int RequirementComboModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_entries.Count() + 1;
}

QVariant RequirementComboModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row == 0 ? QStringLiteral("None")
                        : m_entries.GetValue(row - 1, clsNameDescPair::FieldID);
    case Qt::UserRole:
        return row == 0 ? 0 : m_entries.KeyOf(row - 1);
    default:
        return QVariant();
    }
}
