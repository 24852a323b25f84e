#pragma once

#include "carry/CarryStore.h"

#include <QAbstractTableModel>

// The preview grid of a carry: one row per position (cycle, position, source process, target
// process, outcome), and a row of the cycle itself where it has something to say (its name
// is taken, its dependency or starting state has no namesake). A text's tooltip is the whole
// of it, for a grid too narrow to show it.
class CarryMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    enum Column { OwnerColumn, PositionColumn, SourceColumn, TargetColumn, OutcomeColumn };

    void showCycles(const QVector<CarryStore::CyclePlan>& plans);
    void showSchedule(const CarryStore::SchedulePlan& plan);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QString owner;
        int position = 0; // 0: the row of the cycle or schedule itself
        QString source;
        QString target;
        QString outcome;
    };
    QVector<Row> m_rows;
    QString m_ownerTitle = QStringLiteral("Cycle");
};
