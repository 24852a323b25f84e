#include "carry/CarryMapModel.h"

void CarryMapModel::showCycles(const QVector<CarryStore::CyclePlan>& plans)
{
    beginResetModel();
    m_ownerTitle = QStringLiteral("Cycle");
    m_rows.clear();
    for (const CarryStore::CyclePlan& p : plans) {
        if (p.nameTaken)
            m_rows.push_back({p.name, 0, QString(), QString(), QStringLiteral("name taken")});
        for (const QString& note : p.notes)
            m_rows.push_back({p.name, 0, QString(), QString(), note});
        for (const CarryStore::PositionRow& r : p.rows)
            m_rows.push_back(
                {p.name, r.sequence, r.sourceName, r.targetName, CarryStore::outcomeText(r)});
    }
    endResetModel();
}

void CarryMapModel::showSchedule(const CarryStore::SchedulePlan& plan)
{
    beginResetModel();
    m_ownerTitle = QStringLiteral("Schedule");
    m_rows.clear();
    if (plan.nameTaken)
        m_rows.push_back({plan.newName, 0, QString(), QString(), QStringLiteral("name taken")});
    for (const CarryStore::SchedulePositionRow& r : plan.rows)
        m_rows.push_back(
            {plan.sourceName, r.sequence, r.sourceName, r.targetName, CarryStore::outcomeText(r)});
    endResetModel();
}

int CarryMapModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CarryMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant CarryMapModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows[index.row()];
    QString text;
    switch (index.column()) {
    case OwnerColumn:
        text = r.owner;
        break;
    case PositionColumn:
        if (role == Qt::ToolTipRole)
            return {};
        return r.position ? QVariant(r.position) : QVariant(QString());
    case SourceColumn:
        text = r.source;
        break;
    case TargetColumn:
        text = r.target;
        break;
    default:
        text = r.outcome;
    }
    if (role == Qt::ToolTipRole && text.isEmpty())
        return {};
    return text;
}

QVariant CarryMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool cycles = m_ownerTitle == QLatin1String("Cycle");
    switch (section) {
    case 0:
        return m_ownerTitle;
    case 1:
        return QStringLiteral("Position");
    case 2:
        return cycles ? QStringLiteral("Source Process") : QStringLiteral("Source Cycle");
    case 3:
        return cycles ? QStringLiteral("Target Process") : QStringLiteral("Target Cycle");
    default:
        return QStringLiteral("Outcome");
    }
}
