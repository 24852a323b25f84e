#pragma once

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <vector>

// The rows of a list a find box lets through: those whose text contains the typed text, ignoring
// case, among the rows a subclass lets through anyway (its "base" rows). Row numbers the program
// reads and writes (ListFill) are base rows, so a typed text changes what is shown, never which
// entry a handler finds at a row. A find filter serves one view.
class FindFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FindFilter(QObject* parent);

    // Shows only the base rows containing `text` (all of them when it is empty).
    void setFindText(const QString& text);
    const QString& findText() const { return m_find; }
    bool isFinding() const { return !m_find.isEmpty(); }

    // The base rows, found again after each change of the source (only while finding: without
    // a text, the base rows are the proxy's own rows).
    int baseCount() const;
    QModelIndex baseSourceIndex(int baseRow) const;
    int baseRowOfSource(int sourceRow) const;
    // The base row of one of the proxy's indexes, and the proxy's index of a base row (invalid
    // while the text hides it).
    int baseRow(const QModelIndex& proxyIndex) const;
    QModelIndex proxyIndexOfBase(int baseRow) const;

    // The selected entry while the text hides it (an index of the source model): it counts as
    // selected, and shows selected again when the text lets it through.
    void setHidden(const QModelIndex& sourceIndex) { m_hidden = sourceIndex; }
    QModelIndex hidden() const { return m_hidden; }

    // The entries the text lets through, and all of them, as the find box counts them.
    virtual int shownEntries() const { return rowCount(); }
    virtual int allEntries() const { return baseCount(); }
    // The texts of the few entries with the most characters among those the text lets through,
    // found as the text was applied (empty when the source changed since): what a drop-down
    // measures for its width instead of laying out every entry.
    QStringList longestShown() const;

    void setSourceModel(QAbstractItemModel* model) override;

protected:
    // Whether a source row is one of the base rows: all of them unless a subclass says less.
    virtual bool acceptsBaseRow(int sourceRow) const;
    // The text a row is found by.
    virtual QString rowText(int sourceRow) const;
    // A row shown whatever the text (a grid's line for a new entry).
    virtual bool alwaysShown(int) const { return false; }
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const final;
    // Called by a subclass whose base rows changed: the rows are filtered again.
    void baseRowsChanged();

private:
    const std::vector<int>& base() const;

    QString m_find;
    QPersistentModelIndex m_hidden;
    mutable std::vector<int> m_base; // source row of each base row
    mutable bool m_baseKnown = false;
    // Whether each source row holds the text, while the source stays as it was then.
    std::vector<char> m_match;
    bool m_matchKnown = false;
    std::vector<int> m_longest; // source rows, while the matches are known
    QList<QMetaObject::Connection> m_sourceWatch;
};
