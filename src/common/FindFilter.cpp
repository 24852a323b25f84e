#include "common/FindFilter.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>
#include <functional>

namespace {
// Enough to find the widest among names whose widths differ by their letters as well.
constexpr std::size_t kLongest = 16;
} // namespace

namespace {

// The selection of a view on a find filter: the toolkit's, except that a selection begun anew
// (a command that clears) also lets go the selected entries the text hides, unless the program
// is selecting, which says itself what stays.
class FindSelection : public QItemSelectionModel {
public:
    FindSelection(FindFilter* filter, QObject* parent)
        : QItemSelectionModel(filter, parent)
        , m_filter(filter)
    {
        connect(this, &QItemSelectionModel::selectionChanged, this, [this] { ++m_changes; });
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        if (!(command & Clear) || m_filter->programSelecting() || !m_filter->hasHidden()) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        m_filter->clearHidden();
        const int before = m_changes;
        QItemSelectionModel::select(selection, command);
        // Only hidden entries were let go: whoever follows the selection hears of it too.
        if (m_changes == before && !signalsBlocked())
            emit selectionChanged(QItemSelection(), QItemSelection());
    }

private:
    FindFilter* m_filter;
    int m_changes = 0;
};

} // namespace

FindFilter::FindFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void FindFilter::showIn(QAbstractItemView* view)
{
    view->setModel(this);
    QItemSelectionModel* made = view->selectionModel();
    view->setSelectionModel(new FindSelection(this, view));
    delete made;
    m_keepsSelection = true;
}

void FindFilter::setHidden(const QModelIndexList& selected, const QModelIndex& current)
{
    m_hidden.clear();
    m_hidden.reserve(selected.size());
    for (const QModelIndex& i : selected) {
        if (i.isValid())
            m_hidden.push_back(i);
    }
    m_hiddenCurrent = current;
}

QModelIndexList FindFilter::hidden() const
{
    QModelIndexList out;
    out.reserve(m_hidden.size());
    for (const QPersistentModelIndex& i : m_hidden) {
        if (i.isValid())
            out.push_back(i);
    }
    return out;
}

QMimeData* FindFilter::mimeData(const QModelIndexList& indexes) const
{
    if (!m_keepsSelection || m_hidden.isEmpty() || !sourceModel())
        return QSortFilterProxyModel::mimeData(indexes);
    QModelIndexList source;
    source.reserve(indexes.size() + m_hidden.size());
    for (const QModelIndex& i : indexes)
        source.push_back(mapToSource(i));
    source += hidden();
    return sourceModel()->mimeData(source);
}

void FindFilter::setFindText(const QString& text)
{
    if (text == m_find)
        return;
    // Typing on only narrows: a row without the shorter text cannot hold the longer one.
    const bool narrower =
        m_matchKnown && !m_find.isEmpty() && text.contains(m_find, Qt::CaseInsensitive);
    m_find = text;
    m_baseKnown = false;
    m_matchKnown = false;
    m_longest.clear();
    if (!text.isEmpty() && sourceModel()) {
        const int n = sourceModel()->rowCount();
        if (!narrower || int(m_match.size()) != n)
            m_match.assign(n, 1);
        // The longest matches by characters, kept as a heap with the shortest of them on top.
        std::vector<std::pair<qsizetype, int>> longest;
        const auto byLength = std::greater<std::pair<qsizetype, int>>();
        QString scratch;
        for (int r = 0; r < n; ++r) {
            if (!m_match[r])
                continue;
            bool found = false;
            if (acceptsBaseRow(r)) {
                if (alwaysShown(r)) {
                    found = true;
                } else {
                    if (!m_texts)
                        scratch = rowText(r);
                    const QStringView t = m_texts ? m_texts->findText(r, scratch) : scratch;
                    found = t.contains(text, Qt::CaseInsensitive);
                    if (found && (longest.size() < kLongest || t.size() > longest.front().first)) {
                        if (longest.size() == kLongest) {
                            std::pop_heap(longest.begin(), longest.end(), byLength);
                            longest.pop_back();
                        }
                        longest.emplace_back(t.size(), r);
                        std::push_heap(longest.begin(), longest.end(), byLength);
                    }
                }
            }
            m_match[r] = found;
        }
        for (const auto& [length, row] : longest)
            m_longest.push_back(row);
        m_matchKnown = true;
    }
    // One layout change for the whole list: the views keep their selection and current entry
    // where these stay visible, and no handler sees the current entry move on to a neighbour,
    // as it would row by row.
    invalidate();
}

void FindFilter::setSourceModel(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& c : m_sourceWatch)
        disconnect(c);
    m_sourceWatch.clear();
    m_baseKnown = false;
    m_matchKnown = false;
    m_texts = dynamic_cast<const FindTexts*>(model);
    clearHidden(); // entries of the other rows
    // Connected before the proxy's own handlers, which filter the changed rows: the rows known
    // from before are forgotten first.
    if (model) {
        const auto forget = [this] {
            m_baseKnown = false;
            m_matchKnown = false;
        };
        // The matches were carried to the rows' new places already.
        const auto reset = [this, forget](bool done) {
            m_baseKnown = false;
            if (!m_placing)
                forget();
            if (done)
                m_placing = false;
        };
        m_sourceWatch = {
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                    [reset] { reset(false); }),
            connect(model, &QAbstractItemModel::modelReset, this, [reset] { reset(true); }),
            connect(model, &QAbstractItemModel::rowsInserted, this, forget),
            connect(model, &QAbstractItemModel::rowsRemoved, this, forget),
            connect(model, &QAbstractItemModel::rowsMoved, this, forget),
            connect(model, &QAbstractItemModel::layoutChanged, this, forget),
            connect(model, &QAbstractItemModel::dataChanged, this, forget),
        };
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void FindFilter::sourceRowsPlaced(const std::vector<int>& position)
{
    if (!m_matchKnown || position.size() > m_match.size())
        return;
    std::vector<char> match(m_match);
    for (std::size_t row = 0; row < position.size(); ++row)
        match[std::size_t(position[row])] = m_match[row];
    m_match = std::move(match);
    for (int& row : m_longest) {
        if (row >= 0 && std::size_t(row) < position.size())
            row = position[std::size_t(row)];
    }
    m_placing = true;
}

void FindFilter::baseRowsChanged()
{
    m_baseKnown = false;
    m_matchKnown = false;
    // Only the rows that come or go are announced: views keep their selection and current row.
    invalidateRowsFilter();
}

void FindFilter::baseRowsReplaced()
{
    m_baseKnown = false;
    m_matchKnown = false;
    invalidate();
}

bool FindFilter::acceptsBaseRow(int) const
{
    return true;
}

QString FindFilter::rowText(int sourceRow) const
{
    return sourceModel()->index(sourceRow, 0).data().toString();
}

bool FindFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // In a tree the text finds the top-level entries; what is under one comes along.
    if (sourceParent.isValid())
        return true;
    if (m_find.isEmpty())
        return acceptsBaseRow(sourceRow);
    if (m_matchKnown)
        return sourceRow < int(m_match.size()) && m_match[sourceRow];
    return acceptsBaseRow(sourceRow) &&
           (alwaysShown(sourceRow) || rowText(sourceRow).contains(m_find, Qt::CaseInsensitive));
}

QStringList FindFilter::longestShown() const
{
    QStringList texts;
    if (!m_matchKnown)
        return texts;
    for (const int row : m_longest)
        texts << rowText(row);
    return texts;
}

const std::vector<int>& FindFilter::base() const
{
    if (!m_baseKnown) {
        m_base.clear();
        const int n = sourceModel() ? sourceModel()->rowCount() : 0;
        m_base.reserve(n);
        for (int r = 0; r < n; ++r) {
            if (acceptsBaseRow(r))
                m_base.push_back(r);
        }
        m_baseKnown = true;
    }
    return m_base;
}

int FindFilter::baseCount() const
{
    return isFinding() ? int(base().size()) : rowCount();
}

QModelIndex FindFilter::baseSourceIndex(int baseRow) const
{
    if (!isFinding())
        return mapToSource(index(baseRow, 0));
    const std::vector<int>& b = base();
    return baseRow >= 0 && baseRow < int(b.size()) ? sourceModel()->index(b[baseRow], 0)
                                                   : QModelIndex();
}

int FindFilter::baseRowOfSource(int sourceRow) const
{
    if (!sourceModel())
        return -1;
    if (!isFinding()) {
        const QModelIndex i = mapFromSource(sourceModel()->index(sourceRow, 0));
        return i.isValid() ? i.row() : -1;
    }
    // The source order is kept: the base rows are ascending source rows.
    const std::vector<int>& b = base();
    const auto at = std::lower_bound(b.begin(), b.end(), sourceRow);
    return at != b.end() && *at == sourceRow ? int(at - b.begin()) : -1;
}

int FindFilter::baseRow(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return -1;
    if (!isFinding())
        return proxyIndex.row();
    return baseRowOfSource(mapToSource(proxyIndex).row());
}

QModelIndex FindFilter::proxyIndexOfBase(int baseRow) const
{
    if (!isFinding())
        return baseRow >= 0 && baseRow < rowCount() ? index(baseRow, 0) : QModelIndex();
    return mapFromSource(baseSourceIndex(baseRow));
}
