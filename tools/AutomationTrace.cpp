#include "AutomationTrace.h"

#include "data/Globals.h"
#include "trace/TraceStore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace AutomationTrace {

namespace {

using CommandOutput::Rows;
using TraceStore::Gap;
using TraceStore::Path;

QString kindName(Gap::Kind kind)
{
    switch (kind) {
    case Gap::Kind::NoRequirement:
        return QStringLiteral("noRequirement");
    case Gap::Kind::RequirementGone:
        return QStringLiteral("requirementGone");
    case Gap::Kind::ProcessInNoCycle:
        return QStringLiteral("processInNoCycle");
    case Gap::Kind::CycleInNoSchedule:
        return QStringLiteral("cycleInNoSchedule");
    case Gap::Kind::ScheduleCycleGone:
        return QStringLiteral("scheduleCycleGone");
    }
    return {};
}

QJsonValue orNull(int key, const QString& text)
{
    return key == 0 ? QJsonValue() : QJsonValue(text);
}

QJsonValue keyOrNull(int key)
{
    return key == 0 ? QJsonValue() : QJsonValue(key);
}

// A row per path, written as it is made.
void writePaths(CommandOutput::Format format, QTextStream& out, const QVector<Path>& paths)
{
    CommandOutput::RowOutput rows(format, out,
                                  {{"requirement", "Requirement"},
                                   {"process", "Process"},
                                   {"cycle", "Cycle"},
                                   {"position", "Position"},
                                   {"schedule", "Schedule"}});
    for (const Path& p : paths)
        rows.add({p.requirement, orNull(p.processKey, p.process), orNull(p.cycleKey, p.cycle),
                  keyOrNull(p.cycleKey ? p.position : 0), orNull(p.scheduleKey, p.schedule)});
    rows.finish();
}

// The paths of one requirement as a tree: each process once, each of its cycles once with its
// positions, each schedule of a cycle once with its positions.
QJsonArray processesJson(const QVector<Path>& paths, qsizetype from, qsizetype to)
{
    QJsonArray processes;
    for (qsizetype i = from; i < to;) {
        const Path& p = paths[i];
        QJsonArray cycles;
        for (; i < to && paths[i].processKey == p.processKey;) {
            const Path& c = paths[i];
            QJsonArray positions;
            QVector<int> scheduleKeys;
            QVector<QJsonObject> schedules;
            QVector<QJsonArray> schedulePositions;
            for (; i < to && paths[i].processKey == p.processKey && paths[i].cycleKey == c.cycleKey;
                 ++i) {
                const Path& s = paths[i];
                if (positions.isEmpty() || positions.last().toInt() != s.position)
                    positions.append(s.position);
                if (s.scheduleKey == 0)
                    continue;
                qsizetype at = scheduleKeys.indexOf(s.scheduleKey);
                if (at < 0) {
                    at = scheduleKeys.size();
                    scheduleKeys.push_back(s.scheduleKey);
                    schedules.push_back({{QStringLiteral("key"), s.scheduleKey},
                                         {QStringLiteral("name"), s.schedule}});
                    schedulePositions.push_back({});
                }
                if (!schedulePositions[at].contains(s.schedulePosition))
                    schedulePositions[at].append(s.schedulePosition);
            }
            if (c.cycleKey == 0)
                continue;
            QJsonArray scheduleArray;
            for (qsizetype k = 0; k < schedules.size(); ++k) {
                QJsonObject o = schedules[k];
                o.insert(QStringLiteral("positions"), schedulePositions[k]);
                scheduleArray.append(o);
            }
            cycles.append(QJsonObject{{QStringLiteral("key"), c.cycleKey},
                                      {QStringLiteral("name"), c.cycle},
                                      {QStringLiteral("positions"), positions},
                                      {QStringLiteral("schedules"), scheduleArray}});
        }
        if (p.processKey != 0)
            processes.append(QJsonObject{{QStringLiteral("key"), p.processKey},
                                         {QStringLiteral("name"), p.process},
                                         {QStringLiteral("status"), p.status},
                                         {QStringLiteral("owner"), p.owner},
                                         {QStringLiteral("cycles"), cycles}});
    }
    return processes;
}

// Each requirement written as its tree is made, so the document is never whole in memory.
void writeRequirements(CommandOutput::JsonWriter& json, const QVector<Path>& paths)
{
    json.beginArray();
    for (qsizetype i = 0; i < paths.size();) {
        const qsizetype from = i;
        const Path& r = paths[i];
        bool run = false, scheduled = false;
        for (; i < paths.size() && paths[i].requirementKey == r.requirementKey; ++i) {
            run = run || paths[i].cycleKey != 0;
            scheduled = scheduled || paths[i].scheduleKey != 0;
        }
        json.value(QJsonObject{{QStringLiteral("key"), r.requirementKey},
                               {QStringLiteral("name"), r.requirement},
                               {QStringLiteral("covered"), r.processKey != 0},
                               {QStringLiteral("run"), run},
                               {QStringLiteral("scheduled"), scheduled},
                               {QStringLiteral("processes"), processesJson(paths, from, i)}});
    }
    json.endArray();
}

} // namespace

void write(Globals& g, int filters, CommandOutput::Format format, QTextStream& out)
{
    Db& db = g.repo();
    const QVector<Path> all = TraceStore::paths(db, g.CurrentVersionKey, g.CurrentEnvironmentKey);
    const QVector<Path> shown = TraceStore::passing(all, filters);
    if (format == CommandOutput::Format::Csv) {
        writePaths(format, out, shown);
        return;
    }
    const TraceStore::Summary summary =
        TraceStore::summarize(TraceStore::requirementsOf(all));
    const QVector<Gap> gaps = TraceStore::gaps(db, g.CurrentVersionKey, g.CurrentEnvironmentKey);
    if (format == CommandOutput::Format::Table) {
        out << TraceStore::summaryText(summary) << "\n";
        if (const QString f = TraceStore::filtersText(filters); !f.isEmpty())
            out << f << "\n";
        out << "\n";
        writePaths(format, out, shown);
        if (gaps.isEmpty()) {
            out << "\nNo gaps.\n";
            return;
        }
        Rows rows{{{"kind", "Kind"}, {"key", "Key"}, {"text", "Gap"}}, {}};
        for (const Gap& gap : gaps)
            rows.rows.push_back({kindName(gap.kind), gap.key, gap.text()});
        out << "\nGaps\n\n";
        CommandOutput::writeTable(out, rows);
        return;
    }
    QJsonArray gapArray;
    for (const Gap& gap : gaps)
        gapArray.append(QJsonObject{{QStringLiteral("kind"), kindName(gap.kind)},
                                    {QStringLiteral("key"), gap.key},
                                    {QStringLiteral("name"), gap.name},
                                    {QStringLiteral("otherKey"), keyOrNull(gap.otherKey)},
                                    {QStringLiteral("text"), gap.text()}});
    const QJsonObject summaryJson{{QStringLiteral("requirements"), summary.requirements},
                                  {QStringLiteral("covered"), summary.covered},
                                  {QStringLiteral("run"), summary.run},
                                  {QStringLiteral("scheduled"), summary.scheduled},
                                  {QStringLiteral("text"), TraceStore::summaryText(summary)}};
    const QJsonObject doc{
        {QStringLiteral("environment"), g.CurrentEnvironmentKey},
        {QStringLiteral("version"), QJsonObject{{QStringLiteral("key"), g.CurrentVersionKey},
                                                {QStringLiteral("name"), g.CurrentAppVersionText}}},
        {QStringLiteral("summary"), summaryJson},
        {QStringLiteral("requirements"), QJsonValue()},
        {QStringLiteral("gaps"), gapArray}};
    CommandOutput::JsonWriter json(out);
    json.object(doc, {{QStringLiteral("requirements"), [&] { writeRequirements(json, shown); }}});
}

} // namespace AutomationTrace
