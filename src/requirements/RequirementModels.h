#pragma once

#include "common/FindFilter.h"
#include "requirements/clsNameDescPair.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <vector>

// The requirements grid: one row per store entry, columns "Requirement" and "Description",
// and a last, empty line on which a new requirement is typed. A third, read-only column
// "Processes" counts the processes that name each stored requirement. Sorting reorders the
// store itself, so a row of the grid stays the store's position; the new line stays last.
// A sort resets the grid, or tells every row as changed: a layout change would carry every
// row's persistent index (the vertical header keeps one per row) through the new order, seconds
// for a million rows.
class RequirementsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Asked before a cell's new text is stored; false cancels the edit.
    using BeforeUpdate = std::function<bool(int row, int column, const QString& text)>;

    RequirementsGridModel(clsNameDescPair& store, BeforeUpdate beforeUpdate,
                          QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The same, giving where each row went (position[i]: the new row of row i; empty when the
    // column sorts nothing). With `reset` false the rows stay and only what they hold is told
    // as changed: for a caller that shows every row and lets go of the selection itself, which
    // spares the views on the grid a new count of a million rows.
    std::vector<int> sortRows(int column, Qt::SortOrder order, bool reset = true);

    static constexpr int ProcessesColumn = 2;
    // Processes per requirement key, for every row; a stored requirement not in it shows 0, one
    // not saved yet none.
    void setCoverage(const QHash<int, int>& coverage);
    // The counts of a few requirements changed: their rows show the new ones.
    void updateCoverage(const QHash<int, int>& counts);
    // Where each row goes (position[i]: the new row of row i), as sort() would place them.
    std::vector<int> sortOrder(int column, Qt::SortOrder order) const;
    bool isAddLine(int row) const { return row == m_store.Count(); }
    // Takes an entry out of the store and the grid.
    void removeEntry(int row);

signals:
    // A sort is about to reset the grid: position[i] is the new row of row i (the new line
    // stays last).
    void rowsAboutToBePlaced(const std::vector<int>& position);

public:
    // The store is refilled by `fill`; the grid then shows it from the top.
    void reload(const std::function<void()>& fill);

private:
    clsNameDescPair& m_store;
    BeforeUpdate m_beforeUpdate;
    bool m_checking = false;
    // The count of each row, in the store's order; -1 for none (a row not saved yet).
    std::vector<int> m_counts;
    QVariant processCount(int row) const;
};

// The grid's rows a find box lets through: the requirements whose name or description holds
// the text, and always the line for a new one, which the counts leave out. A row edited while
// narrowed stays in sight until the text changes.
class RequirementsFindFilter : public FindFilter {
    Q_OBJECT
public:
    RequirementsFindFilter(const RequirementsGridModel& grid, const clsNameDescPair& store,
                           QObject* parent = nullptr);
    int shownEntries() const override { return rowCount() - 1; }
    int allEntries() const override { return baseCount() - 1; }

protected:
    QString rowText(int sourceRow) const override;
    bool alwaysShown(int sourceRow) const override { return m_grid.isAddLine(sourceRow); }

private:
    const RequirementsGridModel& m_grid;
    const clsNameDescPair& m_store;
};

// cbProcessRequirement: "None" with key 0, then the requirements as they were last loaded,
// each with its key in Qt::UserRole. It holds its own copy of the store, shared until the
// grid changes it, so unsaved grid edits never show up as choices; a deletion, which the grid
// stores at once, does.
class RequirementComboModel : public QAbstractListModel, public FindTexts {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    QStringView findText(int row, QString& scratch) const override;

    void setEntries(const clsNameDescPair& store);
    // A requirement deleted from the repository is no choice any more.
    void removeKey(int key);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    clsNameDescPair m_entries;
};
