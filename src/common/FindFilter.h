#pragma once

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <vector>

class QAbstractItemView;

// A source model that hands a find filter the texts of its rows straight, without an index and
// a QVariant per row: a list of a million entries is searched again at every key typed.
class FindTexts {
public:
    // The text of `row` as rowText() would read it, decoded into `scratch` where it needs to be;
    // valid until the next call.
    virtual QStringView findText(int row, QString& scratch) const = 0;

protected:
    ~FindTexts() = default;
};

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

    // Shows these rows in `view` with a selection model that keeps every selected entry the text
    // hides: a selection the user starts anew (a click, a key without Ctrl or Shift) lets them
    // go, one the user adds to (Ctrl, Shift) keeps them. Instead of the view's setModel, before
    // anything connects to the view's selection model.
    void showIn(QAbstractItemView* view);
    // Whether a view shows these rows that way. Otherwise only the selected current entry is
    // kept while hidden, and only while no shown entry is current.
    bool keepsSelection() const { return m_keepsSelection; }

    // The selected entries while the text hides them (indexes of the source model), and the
    // current entry among them (invalid when the current entry is shown, or there is none):
    // they count as selected, and show selected again when the text lets them through.
    void setHidden(const QModelIndexList& selected, const QModelIndex& current);
    void clearHidden() { setHidden({}, {}); }
    // Those still in the source.
    QModelIndexList hidden() const;
    QModelIndex hiddenCurrent() const { return m_hiddenCurrent; }
    bool hasHidden() const { return !m_hidden.isEmpty(); }

    // While one is held, the program's own selection does not let the hidden entries go: it
    // says which to keep itself.
    class ProgramSelection {
    public:
        explicit ProgramSelection(FindFilter* f)
            : m_filter(f)
        {
            ++m_filter->m_programSelecting;
        }
        ~ProgramSelection() { --m_filter->m_programSelecting; }
        ProgramSelection(const ProgramSelection&) = delete;
        ProgramSelection& operator=(const ProgramSelection&) = delete;

    private:
        FindFilter* m_filter;
    };
    bool programSelecting() const { return m_programSelecting > 0; }

    // The entries the text lets through, and all of them, as the find box counts them.
    virtual int shownEntries() const { return rowCount(); }
    virtual int allEntries() const { return baseCount(); }
    // The texts of the few entries with the most characters among those the text lets through,
    // found as the text was applied (empty when the source changed since): what a drop-down
    // measures for its width instead of laying out every entry.
    QStringList longestShown() const;

    void setSourceModel(QAbstractItemModel* model) override;
    // A drag of the view's selection carries the selected entries the text hides too.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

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
    // The same when rows all over the list come and go at once (a filter of the whole list):
    // one layout change, as a typed text makes, rather than one announcement per range of rows.
    void baseRowsReplaced();
    // Called by a subclass just before its source announces a reset that only put its rows in
    // a new order (position[i]: the new row of row i; rows past it stay): whether each row holds
    // the text goes with the row, instead of every row's text being read again.
    void sourceRowsPlaced(const std::vector<int>& position);

private:
    const std::vector<int>& base() const;

    QString m_find;
    QList<QPersistentModelIndex> m_hidden;
    QPersistentModelIndex m_hiddenCurrent;
    bool m_keepsSelection = false;
    int m_programSelecting = 0;
    mutable std::vector<int> m_base; // source row of each base row
    mutable bool m_baseKnown = false;
    // Whether each source row holds the text, while the source stays as it was then.
    std::vector<char> m_match;
    bool m_matchKnown = false;
    std::vector<int> m_longest;         // source rows, while the matches are known
    bool m_placing = false;             // the reset announced puts the rows in a known new order
    const FindTexts* m_texts = nullptr; // the source's, when it hands them straight
    QList<QMetaObject::Connection> m_sourceWatch;
};
