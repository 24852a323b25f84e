#pragma once

#include "data/NamedKey.h"
#include "data/Sequence.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QMap>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class FindBox;
class QListView;

// The positions of a sequence (a cycle's processes, a schedule's cycles) as a list shows them:
// the name as the entry's text, the position's key in Qt::UserRole, as every handler reads
// them, and its number 1..n. A position with findings carries a warning icon and their text
// as its tooltip. Its rows can be dragged within the list it belongs to, nowhere else.
class SequenceModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The position's number in the sequence, painted before its name.
    static constexpr int NumberRole = Qt::UserRole + 2;

    // `dragFormat` names what a drag of these rows carries, one per kind of sequence.
    SequenceModel(QString dragFormat, QObject* parent);

    void setEntries(const NamedKeys& entries);
    void insertEntries(int row, const NamedKeys& entries);
    // Rows in any order.
    void removeEntries(QVector<int> rows);
    // The entries at rows `from` go to rows `to` of the result, the others fill the rows left in
    // their order: what a stored move did.
    void placeEntries(const QVector<int>& from, const QVector<int>& to);
    QVector<int> keys() const;
    NamedKeys entries() const;
    int keyAt(int row) const;

    // What a screen reader reads for a position: "3. Login", and its findings when it has any
    // ("3. Login, warning: depends on Setup, which comes later in the cycle"). `findings` as
    // the tooltip holds them, one a line.
    static QString spokenText(int number, const QString& name, const QString& findings);

    // Findings per row, shown with `icon`; the rows not named show none.
    void setFindings(const QMap<int, QString>& byRow, const QIcon& icon);
    void clearFindings();

    // The keys a drag of this model's rows carries, in list order; none for anything else.
    QVector<int> draggedKeys(const QMimeData* data) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    struct Entry {
        NamedKey position;
        QString finding;
    };
    QVector<Entry> m_entries;
    QVector<int> m_marked; // rows carrying a finding, so clearing is not a walk of every row
    QIcon m_findingIcon;
    QString m_dragFormat;
};

// Where rows go: entries at `from` to `to` of the result, the rest in order around them.
template <typename T>
QVector<T> placed(const QVector<T>& items, const QVector<int>& from, const QVector<int>& to)
{
    const qsizetype n = items.size();
    QVector<T> out(n);
    QVector<bool> taken(n, false), filled(n, false);
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        if (from[i] < 0 || from[i] >= n || to[i] < 0 || to[i] >= n)
            continue;
        out[to[i]] = items[from[i]];
        taken[from[i]] = true;
        filled[to[i]] = true;
    }
    qsizetype next = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (taken[i])
            continue;
        while (next < n && filled[next])
            ++next;
        if (next < n)
            out[next++] = items[i];
    }
    return out;
}

// Paints each position's number in a margin before its entry, wide enough for the largest.
class SequenceNumberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SequenceNumberDelegate(const SequenceModel* positions, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int margin(const QFontMetrics& metrics) const;
    const SequenceModel* m_positions;
};

// A sequence's list: the view on its model, several positions selectable, numbered, dragged
// within the list. A drop of the list's own positions asks for a move through `onMove`,
// once the drag is over (a question or an error may then be shown).
class SequenceList : public QObject {
    Q_OBJECT
public:
    using MoveRequest = std::function<void(const QVector<int>& keys, Sequence::Move how)>;
    SequenceList(QListView* view, const QString& dragFormat, MoveRequest onMove);

    SequenceModel* model() const { return m_model; }
    QListView* view() const { return m_view; }
    // Ctrl+F on the list's page.
    void focusFind();

    // Runs `changed` after every change of the entries or of their selection, the program's
    // own included (signals blocked or not): what keeps buttons that depend on them right.
    void onChange(QObject* context, const std::function<void()>& changed);
    // The keys of the selected positions, in list order.
    QVector<int> selectedKeys() const;
    // A stored edit shown: the list as stored when another user changed it too (`stored`),
    // otherwise the edit applied to the entries shown. The positions it inserted, moved or
    // brought back are selected, the first current and in sight; returns their rows.
    QVector<int> showInserted(int row, NamedKeys entries, const QVector<int>& keys,
                              const std::optional<NamedKeys>& stored);
    QVector<int> showMoved(const Sequence::Moved& moved, const std::optional<NamedKeys>& stored);
    QVector<int> showStored(const NamedKeys& stored, const QVector<int>& keys);
    // After a removal of the entries at `rows` (in list order): the entry that stood before the
    // first of them is selected, none when the first went.
    void showRemoved(const QVector<int>& rows, const std::optional<NamedKeys>& stored);
    // Whether moving the entries at `rows` changes the list (nothing moves past an end).
    bool moves(const QVector<int>& rows, Sequence::Move how) const;
    // The rows of these keys, in list order (keys not listed left out).
    QVector<int> rowsOfKeys(const QVector<int>& keys) const;
    // The row of the list where a drop at `pos` (viewport coordinates) inserts what it carries.
    int insertionRow(const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVector<int> selectKeys(const QVector<int>& keys);

    QListView* m_view;
    SequenceModel* m_model;
    FindBox* m_find;
    MoveRequest m_onMove;
};
