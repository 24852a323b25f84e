#include "trace/TraceModel.h"

#include "data/DbError.h"

#include <QLocale>

namespace {

QString counted(int n, const char* one, const char* many)
{
    return QLocale().toString(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

QString positionsText(const QVector<int>& positions)
{
    QStringList numbers;
    for (int p : positions)
        numbers << QString::number(p);
    return (positions.size() == 1 ? QStringLiteral("position ") : QStringLiteral("positions ")) +
           numbers.join(QStringLiteral(", "));
}

QString requirementDetails(const TraceStore::Requirement& r)
{
    if (!r.covered())
        return QStringLiteral("No process names it");
    QString text = counted(r.processes, "process", "processes");
    if (!r.run())
        return text + QStringLiteral(", in no cycle");
    text += QStringLiteral(", ") + counted(r.cycles, "cycle", "cycles");
    if (!r.scheduled())
        return text + QStringLiteral(", in no schedule");
    return text + QStringLiteral(", ") + counted(r.schedules, "schedule", "schedules");
}

} // namespace

TraceModel::TraceModel(Reader reader, int versionKey, QObject* parent)
    : QAbstractItemModel(parent)
    , m_reader(std::move(reader))
    , m_versionKey(versionKey)
{
}

void TraceModel::show(const QVector<TraceStore::Requirement>& requirements, int filters)
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    for (const TraceStore::Requirement& r : requirements) {
        if (!TraceStore::passes(r, filters))
            continue;
        Node n;
        n.key = r.key;
        n.name = r.name;
        n.details = requirementDetails(r);
        n.hasChildren = r.covered();
        n.row = int(m_top.size());
        m_top.push_back(add(std::move(n)));
    }
    endResetModel();
}

int TraceModel::add(Node node)
{
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size()) - 1;
}

const TraceModel::Node* TraceModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return &m_nodes[index.internalId()];
}

QModelIndex TraceModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= 2)
        return {};
    const std::vector<int>& rows = parent.isValid() ? nodeOf(parent)->children : m_top;
    if (row >= int(rows.size()))
        return {};
    return createIndex(row, column, quintptr(rows[row]));
}

QModelIndex TraceModel::parent(const QModelIndex& child) const
{
    const Node* n = nodeOf(child);
    if (!n || n->parent < 0)
        return {};
    return createIndex(m_nodes[n->parent].row, 0, quintptr(n->parent));
}

int TraceModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return parent.isValid() ? int(nodeOf(parent)->children.size()) : int(m_top.size());
}

int TraceModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TraceModel::data(const QModelIndex& index, int role) const
{
    const Node* n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? n->name : n->details;
    case Qt::ToolTipRole:
        return n->name + QStringLiteral(": ") + n->details;
    case KeyRole:
        return n->key;
    case LevelRole:
        return int(n->level);
    default:
        return {};
    }
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Requirement, process, cycle, schedule")
                        : QStringLiteral("Details");
}

bool TraceModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    const Node* n = nodeOf(parent);
    if (!n)
        return !m_top.empty();
    return n->fetched ? !n->children.empty() : n->hasChildren;
}

bool TraceModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* n = nodeOf(parent);
    return n && parent.column() == 0 && n->hasChildren && !n->fetched;
}

void TraceModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int at = int(parent.internalId());
    m_nodes[at].fetched = true;
    const Level level = m_nodes[at].level;
    const int key = m_nodes[at].key;
    std::vector<Node> children;
    try {
        switch (level) {
        case Level::Requirement:
            for (const TraceStore::Process& p : m_reader.processes(key)) {
                Node n{Level::Process, p.key, p.name};
                n.details = QStringLiteral("Status ") + p.status + QStringLiteral(", owner ") +
                            p.owner;
                if (p.cycles == 0)
                    n.details += QStringLiteral(", in no cycle");
                n.hasChildren = p.cycles > 0;
                children.push_back(std::move(n));
            }
            break;
        case Level::Process:
            for (const TraceStore::Cycle& c : m_reader.cycles(key)) {
                Node n{Level::Cycle, c.key, c.name};
                n.details = positionsText(c.positions);
                if (c.versionKey != m_versionKey)
                    n.details += QStringLiteral(", of ") +
                                 (c.versionText.isEmpty() ? QStringLiteral("another version")
                                                          : c.versionText);
                if (c.schedules == 0)
                    n.details += QStringLiteral(", in no schedule");
                n.hasChildren = c.schedules > 0;
                children.push_back(std::move(n));
            }
            break;
        case Level::Cycle:
            for (const TraceStore::Schedule& s : m_reader.schedules(key)) {
                Node n{Level::Schedule, s.key, s.name};
                n.details = positionsText(s.positions);
                if (s.cycleVersionKey != m_versionKey)
                    n.details += QStringLiteral(", cycle of ") +
                                 (s.cycleVersionText.isEmpty() ? QStringLiteral("another version")
                                                               : s.cycleVersionText);
                children.push_back(std::move(n));
            }
            break;
        case Level::Schedule:
            break;
        }
    } catch (const DbError& e) {
        // Shown without children; the node can be read again once the trace is refreshed.
        emit dataChanged(parent, parent);
        if (m_error)
            m_error(e.message());
        return;
    }
    if (children.empty()) {
        emit dataChanged(parent, parent);
        return;
    }
    beginInsertRows(parent, 0, int(children.size()) - 1);
    for (int i = 0; i < int(children.size()); ++i) {
        children[i].parent = at;
        children[i].row = i;
        const int n = add(std::move(children[i]));
        m_nodes[at].children.push_back(n);
    }
    endInsertRows();
}
