#include "sequence/FindingsPanel.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "sequence/SequenceList.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QMap>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int RowRole = Qt::UserRole; // the finding's position in the sequence
}

FindingsPanel::FindingsPanel(QAbstractItemView* sequence, SequenceModel* positions,
                             QListWidget* findings, QAbstractButton* checkButton, Check check,
                             Select select, QString errorPrefix)
    : QObject(findings)
    , m_positions(positions)
    , m_findings(findings)
    , m_check(std::move(check))
    , m_select(std::move(select))
    , m_errorPrefix(std::move(errorPrefix))
{
    // A line's height, as the marks in the sequence beside it.
    const int icon = m_findings->style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_findings->setIconSize(QSize(icon, icon));
    // Its lines wrap, so each is measured by laying out its text: a long cycle's hundreds of
    // findings are measured a batch at a time while the window is idle, after the first batch
    // has been painted, rather than all before the edit shows.
    m_findings->setLayoutMode(QListView::Batched);
    sequence->setIconSize(QSize(icon, icon));
    connect(checkButton, &QAbstractButton::clicked, this, &FindingsPanel::refresh);
    connect(m_findings, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pick(m_findings->row(item)); });
    connect(m_findings, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { pick(m_findings->row(item)); });
    m_findings->viewport()->installEventFilter(this);
}

bool FindingsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == m_findings->viewport() && m_checked &&
        m_findings->count() == 0) {
        QWidget* viewport = m_findings->viewport();
        QPainter painter(viewport);
        painter.setPen(viewport->palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport->rect().adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("No findings"));
    }
    return false;
}

void FindingsPanel::refresh()
{
    ChainCheck::Findings found;
    try {
        found = m_check();
    } catch (const DbError& e) {
        clear();
        Prompt::error(m_errorPrefix + e.message());
        return;
    }
    show(found);
}

void FindingsPanel::refreshAfter(const Recheck& recheck)
{
    if (!m_checked)
        return refresh();
    ChainCheck::Findings found;
    try {
        found = recheck(m_shown);
    } catch (const DbError& e) {
        clear();
        Prompt::error(m_errorPrefix + e.message());
        return;
    }
    show(found);
}

std::optional<ChainCheck::Findings> FindingsPanel::shown() const
{
    return m_checked ? std::optional<ChainCheck::Findings>(m_shown) : std::nullopt;
}

void FindingsPanel::clear()
{
    m_shown.clear();
    m_positions->clearFindings();
    m_findings->clear();
    m_checked = false;
    m_findings->viewport()->update();
}

void FindingsPanel::show(const ChainCheck::Findings& findings)
{
    clear();
    const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QMap<int, QStringList> byRow;
    m_findings->setUpdatesEnabled(false);
    for (const ChainCheck::Finding& f : findings) {
        if (f.row < 0 || f.row >= m_positions->rowCount())
            continue; // the list no longer shows that position
        byRow[f.row] << f.text;
        auto* entry =
            new QListWidgetItem(warning, QStringLiteral("%1. %2").arg(f.row + 1).arg(f.text));
        entry->setData(RowRole, f.row);
        entry->setToolTip(f.text);
        entry->setData(Qt::AccessibleTextRole,
                       SequenceModel::spokenText(
                           f.row + 1, m_positions->index(f.row).data().toString(), f.text));
        m_findings->addItem(entry);
    }
    m_findings->setUpdatesEnabled(true);
    m_checked = true;
    m_shown = findings;
    m_findings->viewport()->update();
    QMap<int, QString> marks;
    for (auto it = byRow.cbegin(); it != byRow.cend(); ++it)
        marks.insert(it.key(), it.value().join(QLatin1Char('\n')));
    m_positions->setFindings(marks, warning);
    announce(m_findings->count());
}

void FindingsPanel::announce(qsizetype count)
{
    // The list's description sums it up; a screen reader hears it change after an edit.
    const QString summary = count == 0   ? QStringLiteral("No findings")
                            : count == 1 ? QStringLiteral("1 finding")
                                         : QStringLiteral("%1 findings").arg(count);
    QStringList texts;
    for (int i = 0; i < m_findings->count(); ++i)
        texts << m_findings->item(i)->text();
    if (summary == m_findings->accessibleDescription() && texts == m_announced)
        return;
    m_announced = texts;
    if (summary != m_findings->accessibleDescription()) {
        m_findings->setAccessibleDescription(summary); // sends the event itself
        return;
    }
    // As many findings as before, other ones.
    QAccessibleEvent changed(m_findings, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void FindingsPanel::pick(int findingRow)
{
    if (findingRow < 0)
        return;
    const int row = m_findings->item(findingRow)->data(RowRole).toInt();
    if (row < m_positions->rowCount())
        m_select(row);
}
