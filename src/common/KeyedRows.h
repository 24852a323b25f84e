#pragma once

#include "common/FindFilter.h"
#include "data/NamedKey.h"

#include <QAbstractListModel>

// Rows of a list shown by several views at once: one model, refilled by one reset, the views on
// it (or on a filter of it) repaint what they show and copy nothing. Each row carries its
// record's key in Qt::UserRole, as an item list's entries do, and a kind the filters choose by.
struct KeyedRow {
    enum Kind : unsigned char {
        Fixed = 1, // an entry of the list itself ("None"), key 0
        Plain = 2,
        State = 4, // a process that sets a starting state
    };
    QString name;
    int key = 0;
    Kind kind = Plain;
};
using KeyedRowList = QVector<KeyedRow>;

class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void setRows(KeyedRowList rows);
    void setRows(const NamedKeys& rows);
    const KeyedRowList& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    KeyedRowList m_rows;
};

// The rows of some kinds only: the dependency list leaves the state processes out, the lists of
// processes their fixed entry. A find box narrows them further.
class KeyedRowsFilter : public FindFilter {
    Q_OBJECT
public:
    KeyedRowsFilter(unsigned kinds, QObject* parent);
    void setSourceModel(QAbstractItemModel* model) override;
    // The row of this key left out as well (0: none), as a process is no dependency of itself.
    void setLeftOut(int key);

protected:
    bool acceptsBaseRow(int sourceRow) const override;
    QString rowText(int sourceRow) const override;

private:
    unsigned m_kinds;
    int m_leftOut = 0;
    // The source as rows, known once rather than asked for each of 100,000 rows.
    const KeyedRowsModel* m_rows = nullptr;
};
