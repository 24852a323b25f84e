#pragma once

#include "common/KeyedRows.h"
#include "data/NamedKey.h"
#include "processes/ProcessFieldsStore.h"

#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
struct Globals;
struct MainState;
namespace Ui {
class ProcessAttributeFilter;
}

// The process list's rows the attribute filter lets through, among those of the kinds shown: one
// model with a filter, whatever the find box types over it.
class ProcessListFilter : public KeyedRowsFilter {
    Q_OBJECT
public:
    using KeyedRowsFilter::KeyedRowsFilter;
    void setSourceModel(QAbstractItemModel* model) override;
    // Only these processes (every one: nullopt).
    void setKeys(std::optional<QSet<int>> keys);
    bool narrowed() const { return m_keys.has_value(); }

protected:
    bool acceptsBaseRow(int sourceRow) const override;

private:
    std::optional<QSet<int>> m_keys;
    const KeyedRowsModel* m_rows = nullptr;
};

// The row of filters beside the process list: status, owner, role, keyword, requirement,
// manual or automated, state process, in no cycle, names no requirement. Each change runs one
// query and narrows the list; the choices are kept for the user where the window keeps its place.
// Folded, the row is one line that names the filters set, so the list keeps the page's room; the
// user unfolds it to change them, and it opens the next time as it was left.
class ProcessAttributeFilter : public QWidget {
    Q_OBJECT
public:
    // `view` shows `list`.
    ProcessAttributeFilter(Globals& globals, MainState& state, ProcessListFilter& list,
                           QAbstractItemView* view, QWidget* parent);
    ~ProcessAttributeFilter() override;

    // The lists its boxes offer, as the editor's own boxes are given them.
    void showStatuses(const NamedKeys& rows);
    void showUsers(const NamedKeys& rows);
    void showRoles(const NamedKeys& rows);
    void showKeywords(const NamedKeys& rows);
    void showRequirementChoices(QAbstractItemModel* choices);
    // The version's processes were read again: the filter is applied to them anew.
    void refilter();
    // "37 of 100,000" while a filter narrows the list.
    void showCount(int shown, int total);

    // Tab reaches the row's controls right before `next`.
    void precedeInTabOrder(QWidget* next);

    // As wide folded as unfolded: the page does not shift when the user unfolds the row.
    QSize minimumSizeHint() const override;

    // The filters the boxes show.
    const ProcessFieldsStore::Filter& filter() const { return m_filter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The list shows other entries: those selected and still shown stay selected, and no
    // handler of the list ran for the entries that went.
    void listNarrowed();

private:
    void choose(QComboBox* combo, std::optional<int> ProcessFieldsStore::Filter::*part);
    void chooseManual();
    void checksChanged();
    void clearFilters();
    void apply();
    void fillCombo(QComboBox* combo, const NamedKeys& rows, bool withNone,
                   std::optional<int> ProcessFieldsStore::Filter::*part);
    void showRequirement();
    void save() const;
    void load();
    void unfold(bool open);
    void showSummary();
    void elideSummary();

    std::unique_ptr<Ui::ProcessAttributeFilter> m_form;
    Ui::ProcessAttributeFilter& ui;
    Globals& m_globals;
    MainState& m_state;
    ProcessListFilter& m_list;
    QAbstractItemView* m_view;
    ProcessFieldsStore::Filter m_filter;
    QString m_summary;
};
