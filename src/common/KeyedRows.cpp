#include "common/KeyedRows.h"

void KeyedRowsModel::setRows(KeyedRowList rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void KeyedRowsModel::setRows(const NamedKeys& rows)
{
    KeyedRowList out;
    out.reserve(rows.size());
    for (const NamedKey& r : rows)
        out.push_back({r.name, r.key, KeyedRow::Plain});
    setRows(std::move(out));
}

int KeyedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const KeyedRow& r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.name;
    case Qt::UserRole:
        return r.key;
    case KindRole:
        return int(r.kind);
    default:
        return {};
    }
}

KeyedRowsFilter::KeyedRowsFilter(unsigned kinds, QObject* parent)
    : FindFilter(parent)
    , m_kinds(kinds)
{
}

void KeyedRowsFilter::setSourceModel(QAbstractItemModel* model)
{
    // Known before the filter looks at the new rows.
    m_rows = qobject_cast<const KeyedRowsModel*>(model);
    FindFilter::setSourceModel(model);
}

void KeyedRowsFilter::setLeftOut(int key)
{
    if (key == m_leftOut)
        return;
    m_leftOut = key;
    baseRowsChanged();
}

bool KeyedRowsFilter::acceptsBaseRow(int sourceRow) const
{
    if (!m_rows)
        return true;
    const KeyedRow& r = m_rows->rows()[sourceRow];
    return (r.kind & m_kinds) != 0 && (m_leftOut == 0 || r.key != m_leftOut);
}

QString KeyedRowsFilter::rowText(int sourceRow) const
{
    return m_rows ? m_rows->rows()[sourceRow].name : FindFilter::rowText(sourceRow);
}
