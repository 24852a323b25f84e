#include "history/HistoryPanel.h"

#include "common/AccessibleNames.h"
#include "common/FindBox.h"
#include "common/FindFilter.h"
#include "common/InfoStore.h"
#include "data/DbError.h"
#include "history/HistoryStore.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

// The lines as rows of five columns; the Find box searches every column of a row.
class HistoryModel : public QAbstractTableModel, public FindTexts {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setLines(const QVector<HistoryStore::Line>& lines)
    {
        beginResetModel();
        m_rows.clear();
        m_texts.clear();
        m_rows.reserve(lines.size());
        for (const HistoryStore::Line& l : lines) {
            const bool field = !l.column.isEmpty();
            Row r{InfoStore::dateText(l.when), l.who, HistoryStore::whatText(l),
                  field ? l.oldShown : QString(), field ? l.newShown : QString()};
            m_texts << QStringList{r.when, r.who, r.what, r.oldValue, r.newValue}.join(
                QLatin1Char('\t'));
            m_rows.push_back(r);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 5;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const Row& r = m_rows[index.row()];
        switch (index.column()) {
        case 0:
            return r.when;
        case 1:
            return r.who;
        case 2:
            return r.what;
        case 3:
            return r.oldValue;
        default:
            return r.newValue;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const char* const titles[] = {"When", "Who", "What", "Old", "New"};
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 4)
            return {};
        return QString::fromLatin1(titles[section]);
    }
    QStringView findText(int row, QString&) const override { return m_texts.at(row); }

private:
    struct Row {
        QString when, who, what, oldValue, newValue;
    };
    QVector<Row> m_rows;
    QStringList m_texts;
};

HistoryPanel::HistoryPanel(Db& db, ChangeLog::Kind kind, QLabel* line, QTreeView* list)
    : QObject(list)
    , m_db(db)
    , m_kind(kind)
    , m_line(line)
    , m_list(list)
    , m_model(new HistoryModel(list))
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setModel(m_model);
    // What a screen reader reads for the list, and for its Find box after it.
    list->setAccessibleName(QStringLiteral("Changes of this ") +
                            ChangeLog::kindName(kind).toLower());
    FindBox::attach(list);
    line->setWordWrap(true);
    line->hide();
}

HistoryPanel::~HistoryPanel() = default;

void HistoryPanel::show(int recordKey)
{
    QString first;
    QVector<HistoryStore::Line> lines;
    try {
        if (!ChangeLog::isKept(m_db)) {
            first = HistoryStore::notKeptText();
        } else if (recordKey != 0) {
            first = HistoryStore::outsideChangeLine(m_db, m_kind, recordKey);
            lines = HistoryStore::lines(m_db, {m_kind, recordKey, std::nullopt, {}});
        }
    } catch (const DbError& e) {
        first = QStringLiteral("Error while reading the history: ") + e.message();
        lines.clear();
    }
    m_model->setLines(lines);
    m_line->setText(first);
    m_line->setVisible(!first.isEmpty());
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
}

HistoryPanel* HistoryPanel::onTab(Db& db, ChangeLog::Kind kind, QTabWidget* tabs, QWidget* page,
                                  QLabel* line, QTreeView* list, std::function<int()> key)
{
    auto* panel = new HistoryPanel(db, kind, line, list);
    panel->m_tabs = tabs;
    panel->m_page = page;
    panel->m_key = std::move(key);
    connect(tabs, &QTabWidget::currentChanged, panel, [panel](int) { panel->recordShown(); });
    return panel;
}

void HistoryPanel::recordShown()
{
    if (m_tabs && m_tabs->currentWidget() == m_page)
        show(m_key());
}

int HistoryPanel::rows() const
{
    return m_model->rowCount();
}

namespace {
std::function<void(QDialog&)>& dialogDriver()
{
    static std::function<void(QDialog&)> driver;
    return driver;
}
} // namespace

void HistoryPanel::setDialogTestDriver(std::function<void(QDialog&)> driver)
{
    dialogDriver() = std::move(driver);
}

void HistoryPanel::showDialog(Db& db, int requirementKey, const QString& name, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmRequirementHistory"));
    dialog.setWindowTitle(QStringLiteral("Requirement History - ") + name);
    dialog.resize(760, 420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* line = new QLabel(&dialog);
    line->setObjectName(QStringLiteral("lblRequirementHistoryLine"));
    auto* list = new QTreeView(&dialog);
    list->setObjectName(QStringLiteral("lbRequirementHistory"));
    layout->addWidget(line);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    HistoryPanel panel(db, ChangeLog::Kind::Requirement, line, list);
    AccessibleNames::nameControls(&dialog);
    panel.show(requirementKey);
    if (dialogDriver())
        dialogDriver()(dialog);
    else
        dialog.exec();
}
