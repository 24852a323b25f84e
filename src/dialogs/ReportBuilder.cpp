#include "dialogs/ReportBuilder.h"

#include "common/InfoStore.h"

#include <QHash>
#include <algorithm>

namespace {

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString heading(const QString& kind, const QString& name)
{
    return QStringLiteral("<h1>%1: %2</h1>").arg(kind, esc(name));
}

QString description(const QString& text)
{
    return text.trimmed().isEmpty() ? QString()
                                    : QStringLiteral("<p>") + esc(text) + QStringLiteral("</p>");
}

// Caption and value pairs, one row each.
QString attributes(const QVector<std::pair<QString, QString>>& rows)
{
    QString html =
        QStringLiteral("<table class=\"attributes\" cellspacing=\"0\" cellpadding=\"2\">");
    for (const auto& [caption, value] : rows)
        html += QStringLiteral("<tr><td class=\"caption\">%1</td><td>%2</td></tr>")
                    .arg(esc(caption), esc(value));
    return html + QStringLiteral("</table>");
}

QString keywords(const QStringList& names)
{
    return QStringLiteral("<h2>Keywords</h2><p>%1</p>")
        .arg(names.isEmpty() ? QStringLiteral("None") : esc(names.join(QStringLiteral(", "))));
}

QString history(const ReportStore::Audit& a)
{
    return QStringLiteral("<h2>History</h2>") +
           attributes({{QStringLiteral("Created by:"), a.createdBy},
                       {QStringLiteral("Date Created:"), InfoStore::dateText(a.created)},
                       {QStringLiteral("Last modified by:"), a.modifiedBy},
                       {QStringLiteral("Date last modified:"), InfoStore::dateText(a.modified)}});
}

// A grid with a header row; every cell is stored text. A numbered grid keeps its first column
// narrow. Cell borders come from the table's own attributes: collapsed borders would double
// the layout time of a long report.
QString grid(const QStringList& headers, const QVector<QStringList>& rows, bool numbered)
{
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\" style=\"border-style: solid; "
                                  "border-color: #a0a0a0\"><thead><tr>");
    for (qsizetype i = 0; i < headers.size(); ++i)
        html += QStringLiteral("<th bgcolor=\"#e4e4e4\" align=\"left\"%1>%2</th>")
                    .arg(numbered && i == 0 ? QStringLiteral(" width=\"8%\"") : QString(),
                         esc(headers[i]));
    html += QStringLiteral("</tr></thead>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>") + esc(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString none(const QString& text)
{
    return QStringLiteral("<p><i>") + esc(text) + QStringLiteral("</i></p>");
}

// What the check of the sequence found, by the position it is shown at.
QString check(const ChainCheck::Findings& findings)
{
    QString html = QStringLiteral("<h2>Check</h2>");
    if (findings.isEmpty())
        return html + none(QStringLiteral("No findings."));
    QVector<QStringList> rows;
    rows.reserve(findings.size());
    for (const ChainCheck::Finding& f : findings)
        rows.push_back({QString::number(f.sequence), f.text});
    return html + grid({QStringLiteral("#"), QStringLiteral("Finding")}, rows, true);
}

} // namespace

namespace ReportBuilder {

QString process(const ReportStore::Process& p)
{
    QString html = heading(QStringLiteral("Process"), p.name) + description(p.description);
    html += attributes({{QStringLiteral("Status:"), p.status},
                        {QStringLiteral("Role:"), p.role},
                        {QStringLiteral("Assigned to:"), p.owner},
                        {QStringLiteral("Dependency:"), p.dependency},
                        {QStringLiteral("Starting State:"), p.startState},
                        {QStringLiteral("Requirement:"), p.requirement},
                        {QStringLiteral("Layout:"), p.layout},
                        {QStringLiteral("Recordset:"), p.recordSet},
                        {QStringLiteral("State process:"), yesNo(p.isState)},
                        {QStringLiteral("Manual:"), yesNo(p.isManual)}});
    html += keywords(p.keywords) + history(p.audit) + QStringLiteral("<h2>Steps</h2>");
    if (p.windows.isEmpty())
        html += none(QStringLiteral("No recorded steps."));
    for (const ReportStore::StepWindow& w : p.windows) {
        html +=
            QStringLiteral("<h3>Step window %1 (window %2)</h3>").arg(w.sequence).arg(w.windowKey);
        if (w.steps.isEmpty()) {
            html += none(QStringLiteral("No steps in this window."));
            continue;
        }
        QVector<QStringList> rows;
        rows.reserve(w.steps.size());
        for (const ReportStore::Step& s : w.steps)
            rows.push_back({QString::number(s.sequence), s.narrative, s.arguments});
        html +=
            grid({QStringLiteral("Step"), QStringLiteral("Narrative"), QStringLiteral("Arguments")},
                 rows, true);
    }
    return html;
}

QString cycle(const ReportStore::Cycle& c)
{
    QString html = heading(QStringLiteral("Cycle"), c.name) + description(c.description);
    html += attributes({{QStringLiteral("Status:"), c.status},
                        {QStringLiteral("Dependency:"), c.dependency},
                        {QStringLiteral("Starting State:"), c.startState},
                        {QStringLiteral("Layout:"), c.layout},
                        {QStringLiteral("Recordset:"), c.recordSet},
                        {QStringLiteral("Manual Cycle:"), yesNo(c.isManual)}});
    html += keywords(c.keywords) + history(c.audit) + QStringLiteral("<h2>Processes</h2>");
    if (c.positions.isEmpty())
        return html + none(QStringLiteral("No processes in this cycle."));
    QVector<QStringList> rows;
    rows.reserve(c.positions.size());
    for (const ReportStore::CyclePosition& p : c.positions)
        rows.push_back({QString::number(p.sequence), p.process, p.layout, p.recordSet});
    return html +
           grid({QStringLiteral("#"), QStringLiteral("Process"), QStringLiteral("Layout"),
                 QStringLiteral("Recordset")},
                rows, true) +
           check(c.findings);
}

QString schedule(const ReportStore::Schedule& s)
{
    QString html = heading(QStringLiteral("Schedule"), s.name) + description(s.description);
    html += attributes({{QStringLiteral("Status:"), s.status}});
    html += keywords(s.keywords) + history(s.audit) + QStringLiteral("<h2>Cycles</h2>");
    if (s.cycles.isEmpty())
        return html + none(QStringLiteral("No cycles in this schedule."));
    QVector<QStringList> rows;
    rows.reserve(s.cycles.size());
    for (const ReportStore::ScheduleCycle& c : s.cycles)
        rows.push_back({QString::number(c.sequence), c.cycle, c.application, c.version});
    return html +
           grid({QStringLiteral("#"), QStringLiteral("Cycle"), QStringLiteral("Application"),
                 QStringLiteral("Version")},
                rows, true) +
           check(s.findings);
}

ReportFlow requirements(const QVector<ReportStore::Requirement>& requirements)
{
    using Kind = ReportFlow::Block::Kind;
    ReportFlow flow;
    flow.blocks.push_back({Kind::Title, QStringLiteral("Requirements"), {}, {}});
    if (requirements.isEmpty())
        flow.blocks.push_back(
            {Kind::Note, QStringLiteral("This version has no requirements."), {}, {}});
    ReportFlow::Block grid{
        Kind::Grid,
        QString(),
        {QStringLiteral("Requirement"), QStringLiteral("Description"), QStringLiteral("Processes")},
        {}};
    ReportFlow::Block uncovered{Kind::List, QString(), {}, {}};
    grid.rows.reserve(requirements.size());
    for (const ReportStore::Requirement& r : requirements) {
        grid.rows.push_back({r.name, r.description,
                             r.processes.isEmpty() ? QStringLiteral("None")
                                                   : r.processes.join(QStringLiteral(", "))});
        if (r.processes.isEmpty())
            uncovered.rows.push_back({r.name});
    }
    if (!grid.rows.isEmpty())
        flow.blocks.push_back(std::move(grid));
    flow.blocks.push_back({Kind::Heading, QStringLiteral("Coverage"), {}, {}});
    const qsizetype covered = requirements.size() - uncovered.rows.size();
    flow.blocks.push_back({Kind::Paragraph,
                           QStringLiteral("%1 of %2 requirements are named by a process.")
                               .arg(covered)
                               .arg(requirements.size()),
                           {},
                           {}});
    if (!uncovered.rows.isEmpty()) {
        flow.blocks.push_back(
            {Kind::Paragraph, QStringLiteral("Requirements no process names:"), {}, {}});
        flow.blocks.push_back(std::move(uncovered));
    }
    return flow;
}

ReportFlow trace(const QVector<TraceStore::Path>& paths, const QString& summary,
                 const QString& filtersText)
{
    using Kind = ReportFlow::Block::Kind;
    ReportFlow flow;
    flow.blocks.push_back({Kind::Title, QStringLiteral("Traceability"), {}, {}});
    flow.blocks.push_back({Kind::Paragraph, summary, {}, {}});
    if (!filtersText.isEmpty())
        flow.blocks.push_back({Kind::Note, filtersText, {}, {}});
    ReportFlow::Block grid{Kind::Grid,
                           QString(),
                           {QStringLiteral("Requirement"), QStringLiteral("Process"),
                            QStringLiteral("Cycle"), QStringLiteral("Schedule")},
                           {}};
    const auto numbers = [](const QVector<int>& n) {
        QStringList s;
        for (int i : n)
            s << QString::number(i);
        return (n.size() == 1 ? QStringLiteral("position ") : QStringLiteral("positions ")) +
               s.join(QStringLiteral(", "));
    };
    // The paths of one process come together, by cycle and position, then by schedule.
    for (qsizetype i = 0; i < paths.size();) {
        const TraceStore::Path& r = paths[i];
        grid.rows.push_back({r.requirement, r.processKey == 0 ? QStringLiteral("None") : QString(),
                             QString(), QString()});
        for (; i < paths.size() && paths[i].requirementKey == r.requirementKey;) {
            const TraceStore::Path& p = paths[i];
            if (p.processKey != 0)
                grid.rows.push_back({QString(),
                                     p.process + QStringLiteral(" (") + p.status +
                                         QStringLiteral(", ") + p.owner + QLatin1Char(')'),
                                     p.cycleKey == 0 ? QStringLiteral("None") : QString(),
                                     QString()});
            for (; i < paths.size() && paths[i].requirementKey == r.requirementKey &&
                   paths[i].processKey == p.processKey;) {
                const TraceStore::Path& c = paths[i];
                QVector<int> positions;
                QVector<QPair<QString, QVector<int>>> schedules; // in name order
                QHash<int, int> scheduleAt;
                for (; i < paths.size() && paths[i].requirementKey == r.requirementKey &&
                       paths[i].processKey == p.processKey && paths[i].cycleKey == c.cycleKey;
                     ++i) {
                    const TraceStore::Path& s = paths[i];
                    if (positions.isEmpty() || positions.back() != s.position)
                        positions.push_back(s.position);
                    if (s.scheduleKey == 0)
                        continue;
                    auto at = scheduleAt.find(s.scheduleKey);
                    if (at == scheduleAt.end()) {
                        at = scheduleAt.insert(s.scheduleKey, int(schedules.size()));
                        schedules.push_back({s.schedule, {}});
                    }
                    QVector<int>& n = schedules[*at].second;
                    if (!n.contains(s.schedulePosition))
                        n.push_back(s.schedulePosition);
                }
                if (c.cycleKey == 0)
                    continue;
                grid.rows.push_back({QString(), QString(),
                                     c.cycle + QStringLiteral(" (") + numbers(positions) +
                                         QLatin1Char(')'),
                                     schedules.isEmpty() ? QStringLiteral("None") : QString()});
                for (auto& [name, n] : schedules) {
                    std::sort(n.begin(), n.end());
                    grid.rows.push_back({QString(), QString(), QString(),
                                         name + QStringLiteral(" (") + numbers(n) +
                                             QLatin1Char(')')});
                }
            }
        }
    }
    if (grid.rows.isEmpty())
        flow.blocks.push_back({Kind::Note, QStringLiteral("No requirement to show."), {}, {}});
    else
        flow.blocks.push_back(std::move(grid));
    return flow;
}

QString document(const QString& body)
{
    return QStringLiteral("<html><head><style>"
                          "h1 { font-size: 15pt; margin-bottom: 4px; }"
                          "h2 { font-size: 11pt; margin-top: 10px; margin-bottom: 2px; }"
                          "h3 { font-size: 10pt; margin-top: 6px; margin-bottom: 2px; }"
                          "td.caption { font-weight: bold; padding-right: 12px; }"
                          "</style></head><body>") +
           body + QStringLiteral("</body></html>");
}

} // namespace ReportBuilder
