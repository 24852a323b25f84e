#include "requirements/RequirementModels.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <string_view>

RequirementsGridModel::RequirementsGridModel(clsNameDescPair& store, BeforeUpdate beforeUpdate,
                                             QObject* parent)
    : QAbstractTableModel(parent)
    , m_store(store)
    , m_beforeUpdate(std::move(beforeUpdate))
    , m_counts(std::size_t(store.Count()), -1)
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
    if (row < 0 || row >= int(m_counts.size()) || m_counts[row] < 0)
        return QVariant();
    return m_counts[row];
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

void RequirementsGridModel::setCoverage(const QHash<int, int>& coverage)
{
    const int n = m_store.Count();
    m_counts.assign(n, -1);
    for (int i = 0; i < n; ++i) {
        const int key = m_store.KeyOf(i);
        if (key != 0 && !m_store.IsNew(i))
            m_counts[i] = coverage.value(key, 0);
    }
    emit dataChanged(index(0, ProcessesColumn), index(rowCount() - 1, ProcessesColumn),
                     {Qt::DisplayRole});
}

void RequirementsGridModel::updateCoverage(const QHash<int, int>& counts)
{
    if (counts.isEmpty())
        return;
    for (int i = 0, n = m_store.Count(); i < n; ++i) {
        const auto found = counts.constFind(m_store.KeyOf(i));
        if (found == counts.cend() || m_store.IsNew(i) || m_counts[i] == *found)
            continue;
        m_counts[i] = *found;
        const QModelIndex cell = index(i, ProcessesColumn);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

std::vector<int> RequirementsGridModel::sortOrder(int column, Qt::SortOrder order) const
{
    const int n = m_store.Count();
    std::vector<int> position(std::size_t(n), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (column == ProcessesColumn) {
        // Counts are small numbers: one pass counts each, a second places the rows, in their
        // present order among equal counts. Rows not saved yet come before those of 0.
        int most = 0;
        for (int c : m_counts)
            most = qMax(most, c);
        std::vector<int> start(std::size_t(most) + 3, 0);
        for (int c : m_counts)
            ++start[std::size_t(ascending ? c + 2 : most - c + 1)];
        for (std::size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (int row = 0; row < n; ++row) {
            const int c = m_counts[std::size_t(row)];
            position[std::size_t(row)] = start[std::size_t(ascending ? c + 1 : most - c)]++;
        }
        return position;
    }
    // Texts in the order of their characters (the order the repository's index gives names),
    // compared as stored, UTF-8, whose byte order is that order. The first sixteen bytes of
    // each, kept beside its row, settle most comparisons without reaching into the texts.
    struct Keyed {
        quint64 head;
        quint64 next;
        int row;
    };
    const auto bytes = [](QByteArrayView t, qsizetype from) {
        quint64 word = 0;
        for (qsizetype b = from; b < from + 8; ++b)
            word = (word << 8) | (b < t.size() ? quint8(t[b]) : 0);
        return word;
    };
    std::vector<Keyed> keyed(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QByteArrayView t = m_store.Utf8Of(i, column);
        keyed[std::size_t(i)] = {bytes(t, 0), bytes(t, 8), i};
    }
    const auto before = [ascending](quint64 a, quint64 b) { return ascending ? a < b : a > b; };
    // Equal texts keep their present order, either way.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.head != b.head)
            return before(a.head, b.head);
        if (a.next != b.next)
            return before(a.next, b.next);
        return a.row < b.row;
    });
    // Rows whose first sixteen bytes are alike are put in the order of their whole texts. Such
    // rows often hold one text many times (a description used again and again): the distinct
    // texts are sorted, and the rows follow the rank of theirs, in row order among equal ones.
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i + 1;
        while (j < keyed.size() && keyed[j].head == keyed[i].head && keyed[j].next == keyed[i].next)
            ++j;
        if (j - i > 1) {
            QHash<QByteArrayView, int> distinct;
            std::vector<QByteArrayView> texts;
            std::vector<int> textOf(j - i);
            for (std::size_t k = i; k < j; ++k) {
                const QByteArrayView t = m_store.Utf8Of(keyed[k].row, column);
                const auto found = distinct.constFind(t);
                if (found != distinct.cend()) {
                    textOf[k - i] = *found;
                } else {
                    textOf[k - i] = int(texts.size());
                    distinct.insert(t, int(texts.size()));
                    texts.push_back(t);
                }
            }
            if (texts.size() > 1) {
                std::vector<int> byText(texts.size());
                std::iota(byText.begin(), byText.end(), 0);
                std::sort(byText.begin(), byText.end(), [&](int a, int b) {
                    const int c = std::string_view(texts[a].data(), texts[a].size())
                                      .compare(std::string_view(texts[b].data(), texts[b].size()));
                    return ascending ? c < 0 : c > 0;
                });
                std::vector<int> rank(texts.size());
                for (std::size_t r = 0; r < byText.size(); ++r)
                    rank[std::size_t(byText[r])] = int(r);
                // The run's rows stand in row order: placed by rank, they keep it among equals.
                std::vector<int> start(texts.size() + 1, 0);
                for (std::size_t k = 0; k < j - i; ++k)
                    ++start[std::size_t(rank[std::size_t(textOf[k])]) + 1];
                for (std::size_t r = 1; r < start.size(); ++r)
                    start[r] += start[r - 1];
                std::vector<int> rows(j - i);
                for (std::size_t k = 0; k < j - i; ++k)
                    rows[std::size_t(start[std::size_t(rank[std::size_t(textOf[k])])]++)] =
                        keyed[i + k].row;
                for (std::size_t k = i; k < j; ++k)
                    keyed[k].row = rows[k - i];
            }
        }
        i = j;
    }
    for (int i = 0; i < n; ++i)
        position[std::size_t(keyed[std::size_t(i)].row)] = i;
    return position;
}

void RequirementsGridModel::sort(int column, Qt::SortOrder order)
{
    sortRows(column, order);
}

std::vector<int> RequirementsGridModel::sortRows(int column, Qt::SortOrder order, bool reset)
{
    if (column < 0 || column >= columnCount())
        return {};
    if (int(m_counts.size()) != m_store.Count()) // a store filled around the grid: no counts
        m_counts.assign(std::size_t(m_store.Count()), -1);
    const std::vector<int> position = sortOrder(column, order);
    if (reset) {
        emit rowsAboutToBePlaced(position);
        beginResetModel();
    }
    m_store.Place(position);
    std::vector<int> counts(m_counts.size());
    for (std::size_t i = 0; i < position.size(); ++i)
        counts[std::size_t(position[i])] = m_counts[i];
    m_counts = std::move(counts);
    if (reset)
        endResetModel();
    else if (!position.empty())
        emit dataChanged(index(0, 0), index(int(position.size()) - 1, ProcessesColumn));
    return position;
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
        m_counts.push_back(-1);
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
    if (row >= 0 && row < int(m_counts.size()))
        m_counts.erase(m_counts.begin() + row);
    endRemoveRows();
}

void RequirementsGridModel::reload(const std::function<void()>& fill)
{
    beginResetModel();
    fill();
    m_counts.assign(m_store.Count(), -1); // until the counts are read
    endResetModel();
}

RequirementsFindFilter::RequirementsFindFilter(const RequirementsGridModel& grid,
                                               const clsNameDescPair& store, QObject* parent)
    : FindFilter(parent)
    , m_grid(grid)
    , m_store(store)
{
    setDynamicSortFilter(false);
    // A sort while narrowed: the rows found stay found, wherever they go.
    connect(&grid, &RequirementsGridModel::rowsAboutToBePlaced, this,
            [this](const std::vector<int>& position) { sourceRowsPlaced(position); });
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

QStringView RequirementComboModel::findText(int row, QString& scratch) const
{
    if (row == 0)
        return u"None";
    return m_entries.ViewOf(row - 1, clsNameDescPair::FieldID, scratch);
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
