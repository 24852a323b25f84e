#include "AutomationCommands.h"

#include "AdminArguments.h"
#include "AutomationCopy.h"
#include "AutomationSession.h"
#include "AutomationSet.h"
#include "AutomationTrace.h"
#include "CarryCommands.h"
#include "CommandOutput.h"
#include "HistoryCommand.h"
#include "common/ReferenceStore.h"
#include "dialogs/ReportComponent.h"
#include "dialogs/ReportStore.h"
#include "requirements/RequirementsTransfer.h"
#include "schedules/RunOrderStore.h"
#include "sequence/ChainCheck.h"
#include "trace/TraceStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace AutomationCommands {

namespace {

using AdminCli::Arguments;
using AdminCli::UsageError;
using AutomationSession::Refused;
using CommandOutput::Format;
using CommandOutput::Rows;

const QString kListUsage = QStringLiteral(
    "  list applications|versions|processes|cycles|schedules|requirements|keywords\n"
    "       [--version KEY] [--format table|json|csv]\n"
    "      Lists the records of the environment (applications, versions, schedules) or of\n"
    "      the version KEY (processes, cycles, requirements, and the keywords of its\n"
    "      application), with their keys, in the order Tarsel's lists show them.\n");
const QString kShowUsage = QStringLiteral(
    "  show cycle|schedule NAME|KEY [--version KEY] [--format table|json|csv]\n"
    "      The positions of a cycle (by its name in --version KEY, or by its key) or of a\n"
    "      schedule of the environment, in order: each position's process with its data\n"
    "      binding (record layout and record set), or cycle with its processes, then the\n"
    "      findings of the check of what runs before what, as the window shows them.\n");
const QString kExportUsage = QStringLiteral(
    "  export-requirements --version KEY FILE [--file-format tab|csv]\n"
    "      Writes the version's requirements to FILE as Tarsel's Export does: CSV when FILE\n"
    "      ends in .csv, tab-delimited text otherwise, unless --file-format says.\n");
const QString kImportUsage = QStringLiteral(
    "  import-requirements --version KEY FILE [--file-format tab|csv]\n"
    "       [--existing update|add|skip]\n"
    "      Adds every line of FILE to the version as Tarsel's Import does, with the same\n"
    "      rules and messages: lines without a name are skipped, longer values are cut.\n"
    "      A line naming a requirement the version already has is added again (add, the\n"
    "      default), gives the stored ones its description (update), or is left out (skip).\n");
const QString kCopyUsage = QStringLiteral(
    "  copy process|cycle|schedule NAME --as NEW [--version KEY]\n"
    "      Tarsel's Save As: copies the process or cycle NAME of --version KEY, or the\n"
    "      schedule NAME of the environment, as NEW, with its keywords and its steps,\n"
    "      processes (with their data bindings) or cycles, after the editor's checks of the\n"
    "      new name. Prints the copy's key.\n");
const QString kPrintUsage = QStringLiteral(
    "  print process|cycle|schedule NAME|--all --pdf FILE [--version KEY]\n"
    "  print requirements --pdf FILE --version KEY\n"
    "      Tarsel's report of one record (by name), of all of them, or of the requirements,\n"
    "      as a PDF file. Needs no display.\n");

const QString kTraceUsage = QStringLiteral(
    "  trace --version KEY [--uncovered] [--unrun] [--unscheduled]\n"
    "        [--format table|json|csv]\n"
    "      Where each requirement of the version is tested: the processes that name it,\n"
    "      the cycles that run them (with the positions) and the schedules that hold those\n"
    "      cycles, with the summary and the gaps (processes without a requirement or a\n"
    "      cycle, cycles in no schedule, schedules holding a cycle that is gone). The\n"
    "      filters keep the requirements no process names, those whose processes are in\n"
    "      no cycle, or whose cycles are in no schedule. CSV: a row per path.\n");

QString helpOf(const QString& part)
{
    return QStringLiteral("Usage: tarsel-admin ") + part.trimmed() + QStringLiteral("\n\n") +
           AutomationSession::optionsUsage() +
           QStringLiteral("\nExit status: 0 when done, 1 when refused or failed, 2 for bad "
                          "arguments.\n");
}

QStringList withSession(QStringList options)
{
    return AutomationSession::options() + options;
}

QJsonValue orNull(const std::optional<QString>& s)
{
    return s ? QJsonValue(*s) : QJsonValue();
}

QJsonValue key(int k)
{
    return k == 0 ? QJsonValue() : QJsonValue(k);
}

QJsonValue versionJson(const Globals& g)
{
    return QJsonObject{{QStringLiteral("key"), g.CurrentVersionKey},
                       {QStringLiteral("name"), g.CurrentAppVersionText}};
}

// ---- list ----

int list(const QStringList& args, QTextStream& stream)
{
    const Arguments a(args, withSession({QStringLiteral("version"), QStringLiteral("format")}),
                      {QStringLiteral("KIND")});
    if (a.help()) {
        stream << helpOf(kListUsage);
        return 0;
    }
    const QString kind = a.positional(0);
    static const QStringList kinds{"applications", "versions",     "processes", "cycles",
                                   "schedules",    "requirements", "keywords"};
    if (!kinds.contains(kind))
        throw UsageError{
            QStringLiteral("list shows %1, not '%2'.").arg(kinds.join(QLatin1Char('|')), kind)};
    const bool byVersion = kind == QLatin1String("processes") || kind == QLatin1String("cycles") ||
                           kind == QLatin1String("requirements") ||
                           kind == QLatin1String("keywords");
    if (!byVersion && a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("list %1 takes no --version.").arg(kind)};
    const Format format = CommandOutput::parseFormat(a.value(QStringLiteral("format")));

    auto g = AutomationSession::signIn(a);
    Db& db = g->repo();
    if (byVersion)
        AutomationSession::useVersion(*g, a);

    // Each kind's columns, and its rows as the store reads them, each written as it comes.
    using CommandOutput::Column;
    using CommandOutput::RowOutput;
    const QVector<Column> keyName{{"key", "Key"}, {"name", "Name"}};
    QVector<Column> columns;
    std::function<void(RowOutput&)> rows;
    const auto namedKeys = [](RowOutput& out) {
        return [&out](const NamedKey& e) { out.add({e.key, e.name}); };
    };
    if (kind == QLatin1String("applications") || kind == QLatin1String("versions")) {
        if (kind == QLatin1String("versions"))
            columns = {{"key", "Key"},
                       {"application", "Application"},
                       {"applicationKey", "Application key"},
                       {"version", "Version"}};
        else
            columns = keyName;
        rows = [&](RowOutput& out) {
            const auto versions = ReferenceStore::environmentVersions(db, g->CurrentEnvironmentKey);
            QSet<int> seen;
            for (const auto& v : versions) {
                if (kind == QLatin1String("versions"))
                    out.add({v.versionKey, v.appName, v.appKey, v.versionId});
                else if (!seen.contains(v.appKey)) {
                    seen.insert(v.appKey);
                    out.add({v.appKey, v.appName});
                }
            }
        };
    } else if (kind == QLatin1String("processes")) {
        columns = {{"key", "Key"}, {"name", "Name"}, {"stateProcess", "State process"}};
        rows = [&](RowOutput& out) {
            ReferenceStore::eachProcess(db, g->CurrentVersionKey,
                                        [&out](const ReferenceStore::Process& p) {
                                            out.add({p.key, p.name, p.isState});
                                        });
        };
    } else if (kind == QLatin1String("cycles")) {
        columns = keyName;
        rows = [&](RowOutput& out) {
            ReferenceStore::cycles(db, g->CurrentVersionKey, namedKeys(out));
        };
    } else if (kind == QLatin1String("schedules")) {
        columns = keyName;
        rows = [&](RowOutput& out) {
            ReferenceStore::schedules(db, g->CurrentEnvironmentKey, namedKeys(out));
        };
    } else if (kind == QLatin1String("keywords")) {
        columns = keyName;
        rows = [&](RowOutput& out) {
            ReferenceStore::keywords(db, g->CurrentAppKey, namedKeys(out));
        };
    } else {
        columns = {{"key", "Key"}, {"name", "Name"}, {"description", "Description"}};
        rows = [&](RowOutput& out) {
            ReferenceStore::requirements(db, g->CurrentVersionKey,
                                         [&out](const ReferenceStore::Requirement& r) {
                                             out.add({r.key, r.name, r.description});
                                         });
        };
    }

    if (format != Format::Json) {
        RowOutput out(format, stream, columns);
        rows(out);
        out.finish();
        return 0;
    }
    // The document's small members as they are; the rows where the kind's member stands.
    QJsonObject doc{{QStringLiteral("environment"), g->CurrentEnvironmentKey},
                    {kind, QJsonValue()}};
    if (byVersion)
        doc.insert(QStringLiteral("version"), versionJson(*g));
    CommandOutput::JsonWriter json(stream);
    json.object(doc, {{kind, [&] {
                           RowOutput out(format, stream, columns, &json);
                           rows(out);
                           out.finish();
                       }}});
    return 0;
}

// ---- show ----

QJsonValue bindingJson(const RunOrderStore::Binding& b)
{
    QJsonValue layout;
    if (b.recordKey != 0)
        layout = QJsonObject{{QStringLiteral("key"), b.recordKey},
                             {QStringLiteral("name"), orNull(b.recordLayout)}};
    return QJsonObject{
        {QStringLiteral("recordLayout"), layout},
        {QStringLiteral("recordSet"), b.recordSet.isEmpty() ? QJsonValue() : b.recordSet}};
}

QJsonObject processJson(const RunOrderStore::ProcessPosition& p)
{
    const QJsonObject process{{QStringLiteral("key"), p.processKey},
                              {QStringLiteral("name"), orNull(p.processName)},
                              {QStringLiteral("versionKey"), key(p.processVersionKey)},
                              {QStringLiteral("automated"), p.automated},
                              {QStringLiteral("stateProcess"), p.stateProcess}};
    return QJsonObject{{QStringLiteral("position"), p.sequence},
                       {QStringLiteral("positionKey"), p.positionKey},
                       {QStringLiteral("process"), process},
                       {QStringLiteral("dataBinding"), bindingJson(p.binding)}};
}

QJsonArray processesJson(const QVector<RunOrderStore::ProcessPosition>& positions)
{
    QJsonArray array;
    for (const auto& p : positions)
        array.append(processJson(p));
    return array;
}

QString layoutText(const RunOrderStore::Binding& b)
{
    if (b.recordKey == 0)
        return QString();
    return b.recordLayout ? *b.recordLayout
                          : QStringLiteral("(not found: key %1)").arg(b.recordKey);
}

const QVector<CommandOutput::Column> kProcessColumns{{"position", "Position"},
                                                     {"processKey", "Process key"},
                                                     {"process", "Process"},
                                                     {"recordLayoutKey", "Layout key"},
                                                     {"recordLayout", "Record layout"},
                                                     {"recordSet", "Record set"}};

void addProcessRow(CommandOutput::RowOutput& rows, const RunOrderStore::ProcessPosition& p)
{
    rows.add(
        {p.sequence, p.processKey,
         p.processName ? *p.processName : QStringLiteral("(not found: key %1)").arg(p.processKey),
         key(p.binding.recordKey), layoutText(p.binding), p.binding.recordSet});
}

// A record by its name in the scope, or by its key when the text is a number no record of
// the scope is named.
// The check's findings: a stable name for scripts, and the window's text.
QString kindName(ChainCheck::Kind kind)
{
    using ChainCheck::Kind;
    switch (kind) {
    case Kind::ProcessGone:
        return QStringLiteral("processGone");
    case Kind::DependencyLater:
        return QStringLiteral("dependencyLater");
    case Kind::DependencyAbsent:
        return QStringLiteral("dependencyAbsent");
    case Kind::DependencyGone:
        return QStringLiteral("dependencyGone");
    case Kind::DependencyLoop:
        return QStringLiteral("dependencyLoop");
    case Kind::StartStateGone:
        return QStringLiteral("startStateGone");
    case Kind::StartStateNotState:
        return QStringLiteral("startStateNotState");
    case Kind::CycleGone:
        return QStringLiteral("cycleGone");
    case Kind::CycleDependencyLater:
        return QStringLiteral("cycleDependencyLater");
    case Kind::CycleDependencyAbsent:
        return QStringLiteral("cycleDependencyAbsent");
    case Kind::CycleDependencyGone:
        return QStringLiteral("cycleDependencyGone");
    }
    return {};
}

// A schedule's process findings also name the position inside the cycle (null for the
// cycle's own findings).
QJsonArray findingsJson(const ChainCheck::Findings& findings, bool schedule)
{
    QJsonArray out;
    for (const ChainCheck::Finding& f : findings) {
        QJsonObject o{{QStringLiteral("position"), f.sequence},
                      {QStringLiteral("positionKey"), f.positionKey},
                      {QStringLiteral("kind"), kindName(f.kind)},
                      {QStringLiteral("names"), QJsonArray::fromStringList(f.names)},
                      {QStringLiteral("text"), f.text}};
        if (schedule) {
            const bool inCycle = f.cyclePositionKey != 0;
            o.insert(QStringLiteral("cyclePosition"),
                     inCycle ? QJsonValue(f.cycleSequence) : QJsonValue());
            o.insert(QStringLiteral("cyclePositionKey"), key(f.cyclePositionKey));
        }
        out.append(o);
    }
    return out;
}

// The table's part after the positions.
void writeFindings(QTextStream& out, const ChainCheck::Findings& findings, bool schedule)
{
    if (findings.isEmpty()) {
        out << "\nNo findings.\n";
        return;
    }
    Rows rows;
    rows.columns = {{"position", "Position"}};
    if (schedule)
        rows.columns.push_back({"cyclePosition", "Cycle position"});
    rows.columns.push_back({"text", "Finding"});
    for (const ChainCheck::Finding& f : findings) {
        QVector<CommandOutput::Value> row{f.sequence};
        if (schedule)
            row.push_back(f.cyclePositionKey != 0 ? QJsonValue(f.cycleSequence) : QJsonValue());
        row.push_back(f.text);
        rows.rows.push_back(row);
    }
    out << "\nFindings\n\n";
    CommandOutput::writeTable(out, rows);
}

int findRecord(const QString& text, const std::function<int(const QString&)>& byName, bool hasScope)
{
    if (hasScope) {
        if (const int k = byName(text))
            return k;
    }
    bool isNumber = false;
    const int k = text.toInt(&isNumber);
    return isNumber && k > 0 ? k : 0;
}

int show(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, withSession({QStringLiteral("version"), QStringLiteral("format")}),
                      {QStringLiteral("cycle|schedule"), QStringLiteral("NAME|KEY")});
    if (a.help()) {
        out << helpOf(kShowUsage);
        return 0;
    }
    const QString kind = a.positional(0);
    const QString which = a.positional(1);
    if (kind != QLatin1String("cycle") && kind != QLatin1String("schedule"))
        throw UsageError{QStringLiteral("show shows a cycle or a schedule, not '%1'.").arg(kind)};
    const Format format = CommandOutput::parseFormat(a.value(QStringLiteral("format")));
    bool isNumber = false;
    which.toInt(&isNumber);
    const bool isCycle = kind == QLatin1String("cycle");
    if (isCycle && !isNumber && !a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("show cycle NAME needs --version KEY.")};
    if (!isCycle && a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("show schedule takes no --version.")};

    auto g = AutomationSession::signIn(a);
    Db& db = g->repo();
    const bool hasVersion = a.isSet(QStringLiteral("version"));
    if (hasVersion)
        AutomationSession::useVersion(*g, a);

    using CommandOutput::RowOutput;
    // The document's small members are made first; the positions are written as they are read
    // where the store reads them in the order shown (a cycle's), else as they are shown.
    QJsonObject doc;
    QString heading;
    ChainCheck::Findings findings;
    QVector<CommandOutput::Column> columns;
    std::function<void(RowOutput&)> rows; // the table's and the CSV's
    std::function<void(CommandOutput::JsonWriter&)> positionsJson;
    if (isCycle) {
        const int k = findRecord(
            which,
            [&](const QString& n) { return ReportStore::cycleByName(db, g->CurrentVersionKey, n); },
            hasVersion);
        const auto cycle = k ? RunOrderStore::cycle(db, k) : std::nullopt;
        if (!cycle || (hasVersion && cycle->versionKey != g->CurrentVersionKey))
            throw Refused{hasVersion
                              ? QStringLiteral("No cycle of version %1 is named or keyed \"%2\".")
                                    .arg(g->CurrentVersionKey)
                                    .arg(which)
                              : QStringLiteral("No cycle has the key %1.").arg(which)};
        doc.insert(QStringLiteral("cycle"),
                   QJsonObject{{QStringLiteral("key"), cycle->key},
                               {QStringLiteral("name"), cycle->name},
                               {QStringLiteral("description"), cycle->description},
                               {QStringLiteral("versionKey"), cycle->versionKey},
                               {QStringLiteral("status"), orNull(cycle->status)},
                               {QStringLiteral("automated"), cycle->automated},
                               {QStringLiteral("dataBinding"), bindingJson(cycle->binding)}});
        findings = ChainCheck::checkCycle(db, cycle->key);
        heading = QStringLiteral("Cycle %1 (key %2, version key %3)")
                      .arg(cycle->name)
                      .arg(cycle->key)
                      .arg(cycle->versionKey);
        const int cycleKey = cycle->key;
        columns = kProcessColumns;
        rows = [&db, cycleKey](RowOutput& out) {
            RunOrderStore::processes(db, cycleKey, [&out](const RunOrderStore::ProcessPosition& p) {
                addProcessRow(out, p);
            });
        };
        positionsJson = [&db, cycleKey](CommandOutput::JsonWriter& json) {
            json.beginArray();
            RunOrderStore::processes(
                db, cycleKey,
                [&json](const RunOrderStore::ProcessPosition& p) { json.value(processJson(p)); });
            json.endArray();
        };
    } else {
        const int k = findRecord(
            which,
            [&](const QString& n) {
                return ReportStore::scheduleByName(db, g->CurrentEnvironmentKey, n);
            },
            true);
        const auto schedule = k ? RunOrderStore::schedule(db, k) : std::nullopt;
        if (!schedule || schedule->environmentKey != g->CurrentEnvironmentKey)
            throw Refused{QStringLiteral("No schedule of environment %1 is named or keyed \"%2\".")
                              .arg(g->CurrentEnvironmentKey)
                              .arg(which)};
        // Each position needs its cycle's processes, which the store reads by cycle: both are
        // held, and written a position at a time.
        auto positions = std::make_shared<QVector<RunOrderStore::CyclePosition>>(
            RunOrderStore::cycles(db, schedule->key));
        auto processes = std::make_shared<QHash<int, QVector<RunOrderStore::ProcessPosition>>>(
            RunOrderStore::processesOfCycles(db, schedule->key));
        columns = {
            {"position", "Position"},      {"cycleKey", "Cycle key"},      {"cycle", "Cycle"},
            {"versionKey", "Version key"}, {"application", "Application"}, {"version", "Version"},
            {"processes", "Processes"}};
        rows = [positions, processes](RowOutput& out) {
            for (const auto& p : *positions)
                out.add({p.sequence, p.cycleKey,
                         p.cycleName ? *p.cycleName
                                     : QStringLiteral("(not found: key %1)").arg(p.cycleKey),
                         key(p.versionKey), p.application, p.version,
                         int(processes->value(p.cycleKey).size())});
        };
        positionsJson = [positions, processes](CommandOutput::JsonWriter& json) {
            json.beginArray();
            for (const auto& p : *positions) {
                const QJsonObject cycle{{QStringLiteral("key"), p.cycleKey},
                                        {QStringLiteral("name"), orNull(p.cycleName)},
                                        {QStringLiteral("versionKey"), key(p.versionKey)},
                                        {QStringLiteral("application"), orNull(p.application)},
                                        {QStringLiteral("version"), orNull(p.version)}};
                json.value(QJsonObject{
                    {QStringLiteral("position"), p.sequence},
                    {QStringLiteral("positionKey"), p.positionKey},
                    {QStringLiteral("cycle"), cycle},
                    {QStringLiteral("processes"), processesJson(processes->value(p.cycleKey))}});
            }
            json.endArray();
        };
        doc.insert(QStringLiteral("schedule"),
                   QJsonObject{{QStringLiteral("key"), schedule->key},
                               {QStringLiteral("name"), schedule->name},
                               {QStringLiteral("description"), schedule->description},
                               {QStringLiteral("environment"), schedule->environmentKey},
                               {QStringLiteral("status"), orNull(schedule->status)}});
        findings = ChainCheck::checkSchedule(db, schedule->key);
        heading = QStringLiteral("Schedule %1 (key %2, environment %3)")
                      .arg(schedule->name)
                      .arg(schedule->key)
                      .arg(schedule->environmentKey);
    }

    if (format == Format::Json) {
        doc.insert(QStringLiteral("findings"), findingsJson(findings, !isCycle));
        doc.insert(QStringLiteral("positions"), QJsonValue());
        CommandOutput::JsonWriter json(out);
        json.object(doc, {{QStringLiteral("positions"), [&] { positionsJson(json); }}});
        return 0;
    }
    if (format == Format::Table)
        out << heading << "\n\n";
    RowOutput table(format, out, columns);
    rows(table);
    table.finish();
    if (format == Format::Table)
        writeFindings(out, findings, !isCycle);
    return 0;
}

// ---- requirements files ----

RequirementsTransfer::Format fileFormat(const Arguments& a, const QString& path)
{
    const QString given = a.value(QStringLiteral("file-format"));
    if (given.isEmpty())
        return RequirementsTransfer::formatOf(path);
    if (given == QLatin1String("tab"))
        return RequirementsTransfer::Format::TabDelimited;
    if (given == QLatin1String("csv"))
        return RequirementsTransfer::Format::Csv;
    throw UsageError{QStringLiteral("--file-format is tab or csv, not '%1'.").arg(given)};
}

int exportRequirements(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, withSession({QStringLiteral("version"), QStringLiteral("file-format")}),
                      {QStringLiteral("FILE")});
    if (a.help()) {
        out << helpOf(kExportUsage);
        return 0;
    }
    const QString path = a.positional(0);
    const auto format = fileFormat(a, path);
    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    RequirementsTransfer::ExportResult exported;
    try {
        exported = RequirementsTransfer::exportTo(g->repo(), g->CurrentVersionKey, path, format);
    } catch (const DbError& e) {
        throw Refused{QStringLiteral("Error while exporting Requirements: ") + e.message()};
    } catch (const FileError& e) {
        throw Refused{QStringLiteral("Error while exporting Requirements: ") + e.message()};
    }
    out << RequirementsTransfer::exportedText(format, exported) << "\n";
    return 0;
}

int importRequirements(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const Arguments a(args,
                      withSession({QStringLiteral("version"), QStringLiteral("file-format"),
                                   QStringLiteral("existing")}),
                      {QStringLiteral("FILE")});
    if (a.help()) {
        out << helpOf(kImportUsage);
        return 0;
    }
    const QString path = a.positional(0);
    const auto format = fileFormat(a, path);
    const QString given = a.value(QStringLiteral("existing"));
    auto existing = RequirementsTransfer::Existing::Add;
    if (given == QLatin1String("update"))
        existing = RequirementsTransfer::Existing::Update;
    else if (given == QLatin1String("skip"))
        existing = RequirementsTransfer::Existing::Skip;
    else if (!given.isEmpty() && given != QLatin1String("add"))
        throw UsageError{QStringLiteral("--existing is update, add or skip, not '%1'.").arg(given)};
    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    std::unique_ptr<RequirementsSource> reader;
    try {
        reader = RequirementsTransfer::openReader(path, format);
    } catch (const FileError& e) {
        throw Refused{QStringLiteral("Error while initializing Requirement import: ") +
                      e.message()};
    }
    const auto result = RequirementsTransfer::importFrom(g->repo(), g->CurrentVersionKey, *reader,
                                                         {}, existing, QFileInfo(path).fileName());
    if (!result.error.isEmpty()) {
        out << result.stored << " Requirements were stored.\n";
        throw Refused{QStringLiteral("Error while Importing Requirements: ") + result.error};
    }
    // The count of each kind, as the window tells it.
    out << RequirementsTransfer::importedText(result, g->CurrentAppVersionText) << "\n";
    if (const QString separator = RequirementsTransfer::separatorText(result.summary);
        !separator.isEmpty())
        out << separator << "\n";
    const QString summary = RequirementsTransfer::summaryText(result.summary);
    if (!summary.isEmpty())
        err << summary << "\n";
    return 0;
}

// ---- copy ----

int copy(const QStringList& args, QTextStream& out)
{
    // An empty name is the editors' to refuse, with their own message.
    const Arguments a(args, withSession({QStringLiteral("as"), QStringLiteral("version")}),
                      {QStringLiteral("process|cycle|schedule"), QStringLiteral("NAME")}, {},
                      {QStringLiteral("as")});
    if (a.help()) {
        out << helpOf(kCopyUsage);
        return 0;
    }
    const QString word = a.positional(0);
    AutomationCopy::Kind kind;
    if (word == QLatin1String("process"))
        kind = AutomationCopy::Kind::Process;
    else if (word == QLatin1String("cycle"))
        kind = AutomationCopy::Kind::Cycle;
    else if (word == QLatin1String("schedule"))
        kind = AutomationCopy::Kind::Schedule;
    else
        throw UsageError{
            QStringLiteral("copy copies a process, a cycle or a schedule, not '%1'.").arg(word)};
    if (!a.isSet(QStringLiteral("as")))
        throw UsageError{QStringLiteral("copy needs --as NEW, the copy's name.")};
    const bool byVersion = kind != AutomationCopy::Kind::Schedule;
    if (byVersion && !a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("copy %1 needs --version KEY.").arg(word)};
    if (!byVersion && a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("copy schedule takes no --version.")};

    auto g = AutomationSession::signIn(a);
    if (byVersion)
        AutomationSession::useVersion(*g, a);
    AutomationCopy::copy(*g, kind, a.positional(1), a.value(QStringLiteral("as")), out);
    return 0;
}

// ---- print ----

int print(const QStringList& args, QTextStream& out)
{
    const Arguments a(
        args, withSession({QStringLiteral("version"), QStringLiteral("pdf")}),
        {QStringLiteral("process|cycle|schedule|requirements"), QStringLiteral("[NAME]")},
        {QStringLiteral("all")});
    if (a.help()) {
        out << helpOf(kPrintUsage);
        return 0;
    }
    struct Kind {
        const char* word;
        int report;
        const char* singular;
        bool byVersion;
    };
    static const Kind kinds[] = {
        {"process", ReportComponent::ProcessReport, "Process", true},
        {"cycle", ReportComponent::CycleReport, "Cycle", true},
        {"schedule", ReportComponent::ScheduleReport, "Schedule", false},
        {"requirements", ReportComponent::RequirementsReport, "Requirements", true}};
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
        if (a.positional(0) == QLatin1String(k.word))
            kind = &k;
    if (!kind)
        throw UsageError{
            QStringLiteral("print prints a process, cycle, schedule or the requirements, not "
                           "'%1'.")
                .arg(a.positional(0))};
    const bool all = a.isSet(QStringLiteral("all"));
    const bool named = a.positionalCount() == 2;
    const bool requirements = kind->report == ReportComponent::RequirementsReport;
    if (requirements && (named || all))
        throw UsageError{QStringLiteral("print requirements takes no NAME and no --all.")};
    if (!requirements && named == all)
        throw UsageError{QStringLiteral("Give either a NAME or --all.")};
    if (!a.isSet(QStringLiteral("pdf")))
        throw UsageError{QStringLiteral("print needs --pdf FILE.")};
    if (!kind->byVersion && a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("print schedule takes no --version.")};

    auto g = AutomationSession::signIn(a);
    Db& db = g->repo();
    if (kind->byVersion)
        AutomationSession::useVersion(*g, a);
    std::optional<QVector<int>> keys;
    if (named) {
        const QString name = a.positional(1);
        int k = 0;
        switch (kind->report) {
        case ReportComponent::ProcessReport:
            k = ReportStore::processByName(db, g->CurrentVersionKey, name);
            break;
        case ReportComponent::CycleReport:
            k = ReportStore::cycleByName(db, g->CurrentVersionKey, name);
            break;
        default:
            k = ReportStore::scheduleByName(db, g->CurrentEnvironmentKey, name);
            break;
        }
        if (k == 0)
            throw Refused{QStringLiteral("The report could not be printed: no stored %1 is named "
                                         "\"%2\".")
                              .arg(QLatin1String(kind->singular), name)};
        keys = QVector<int>{k};
    }
    ReportComponent reports(*g);
    reports.Initialize(g->CurrentVersionKey);
    const QString path = a.value(QStringLiteral("pdf"));
    const QString error = reports.PrintToPdf(kind->report, keys, path);
    if (!error.isEmpty())
        throw Refused{QStringLiteral("The report could not be printed: ") + error};
    out << "Printed the " << kind->singular << " report to " << path << ".\n";
    return 0;
}

// ---- trace ----

int trace(const QStringList& args, QTextStream& out)
{
    const QStringList filterFlags{QStringLiteral("uncovered"), QStringLiteral("unrun"),
                                  QStringLiteral("unscheduled")};
    const Arguments a(args, withSession({QStringLiteral("version"), QStringLiteral("format")}), {},
                      filterFlags);
    if (a.help()) {
        out << helpOf(kTraceUsage);
        return 0;
    }
    if (!a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("trace needs --version KEY.")};
    const Format format = CommandOutput::parseFormat(a.value(QStringLiteral("format")));
    const int filters = (a.isSet(filterFlags[0]) ? TraceStore::Uncovered : 0) |
                        (a.isSet(filterFlags[1]) ? TraceStore::Unrun : 0) |
                        (a.isSet(filterFlags[2]) ? TraceStore::Unscheduled : 0);
    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    AutomationTrace::write(*g, filters, format, out);
    return 0;
}

// ---- set ----

int setFields(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, withSession(AutomationSet::valueOptions()),
                      {QStringLiteral("process"), QStringLiteral("NAME...")},
                      AutomationSet::flags());
    if (a.help()) {
        out << helpOf(AutomationSet::kUsage);
        return 0;
    }
    QTextStream in(stdin);
    return AutomationSet::run(a, in, out);
}

// ---- history ----

int history(const QStringList& args, QTextStream& out)
{
    return HistoryCommand::run(args, out, helpOf(HistoryCommand::usage()));
}

// Runs one command: bad arguments print the command's own usage.
Command guarded(const std::function<int(const QStringList&, QTextStream&, QTextStream&)>& run,
                const QString& usagePart)
{
    return [run, usagePart](const QStringList& args, QTextStream& out, QTextStream& err) {
        int status = 1;
        try {
            status = run(args, out, err);
        } catch (const UsageError& e) {
            err << "tarsel-admin: " << e.message << "\n\n" << helpOf(usagePart);
            status = 2;
        } catch (const Refused& e) {
            err << "tarsel-admin: " << e.message << "\n";
        } catch (const DbError& e) {
            err << "tarsel-admin: " << e.message() << "\n";
        } catch (const FileError& e) {
            err << "tarsel-admin: " << e.message() << "\n";
        }
        out.flush();
        err.flush();
        return status;
    };
}

template <int (*F)(const QStringList&, QTextStream&)>
int withoutErr(const QStringList& args, QTextStream& out, QTextStream&)
{
    return F(args, out);
}

// A command of its own file: a status below 0 asks for its help.
template <int (*F)(const QStringList&, QTextStream&), const QString* Usage>
int withHelp(const QStringList& args, QTextStream& out, QTextStream&)
{
    const int status = F(args, out);
    if (status >= 0)
        return status;
    out << helpOf(*Usage);
    return 0;
}

} // namespace

std::optional<Command> command(const QString& name)
{
    // One entry a command.
    if (name == QLatin1String("list"))
        return guarded(withoutErr<list>, kListUsage);
    if (name == QLatin1String("show"))
        return guarded(withoutErr<show>, kShowUsage);
    if (name == QLatin1String("export-requirements"))
        return guarded(withoutErr<exportRequirements>, kExportUsage);
    if (name == QLatin1String("import-requirements"))
        return guarded(importRequirements, kImportUsage);
    if (name == QLatin1String("copy"))
        return guarded(withoutErr<copy>, kCopyUsage);
    if (name == QLatin1String("print"))
        return guarded(withoutErr<print>, kPrintUsage);
    if (name == QLatin1String("trace"))
        return guarded(withoutErr<trace>, kTraceUsage);
    if (name == QLatin1String("set"))
        return guarded(withoutErr<setFields>, AutomationSet::kUsage);
    if (name == QLatin1String("carry"))
        return guarded(withHelp<CarryCommands::carry, &CarryCommands::kCarryUsage>,
                       CarryCommands::kCarryUsage);
    if (name == QLatin1String("compare-versions"))
        return guarded(withHelp<CarryCommands::compareVersions, &CarryCommands::kCompareUsage>,
                       CarryCommands::kCompareUsage);
    if (name == QLatin1String("history"))
        return guarded(withoutErr<history>, HistoryCommand::usage());
    return std::nullopt;
}

bool needsGui(const QString& name)
{
    return name == QLatin1String("print");
}

QString usage()
{
    return kListUsage + kShowUsage + kExportUsage + kImportUsage + kCopyUsage + kPrintUsage +
           kTraceUsage + AutomationSet::kUsage + CarryCommands::kCarryUsage +
           CarryCommands::kCompareUsage + HistoryCommand::usage();
}

} // namespace AutomationCommands
