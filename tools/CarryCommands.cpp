#include "CarryCommands.h"

#include "AdminArguments.h"
#include "AutomationSession.h"
#include "CommandOutput.h"
#include "carry/CarryStore.h"
#include "carry/VersionCompare.h"
#include "common/ReferenceStore.h"
#include "data/Values.h"
#include "dialogs/ReportStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CarryCommands {

const QString kCarryUsage = QStringLiteral(
    "  carry cycle NAME|--all --from-version KEY --version KEY [--missing skip|stop]\n"
    "        [--no-bindings] [--no-keywords] [--dry-run] [--format table|json|csv]\n"
    "  carry schedule NAME --version KEY --as NEW [--dry-run] [--format table|json|csv]\n"
    "      Tarsel's Carry Forward: the cycle NAME (or every cycle) of version A carried into\n"
    "      version B, each position pointing at the process of the same name there; or\n"
    "      Carry to Version: a copy NEW of the schedule NAME whose positions point at the\n"
    "      cycles of the same names in version B. Prints the preview (every position and\n"
    "      its outcome), then what was carried, skipped and why, with the check of the new\n"
    "      cycles. --dry-run prints the preview and writes nothing.\n");
const QString kCompareUsage = QStringLiteral(
    "  compare-versions --version KEY --with KEY [--format table|json|csv]\n"
    "      The processes and cycles only one of the versions has, the processes of the same\n"
    "      name whose attributes differ, and the cycles of the same name whose sequences\n"
    "      differ, as Tarsel's Compare Versions shows them.\n");

namespace {

using AdminCli::Arguments;
using AdminCli::UsageError;
using AutomationSession::Refused;
using CommandOutput::Format;

QStringList withSession(QStringList options)
{
    return AutomationSession::options() + options;
}

// A version of the environment by its key in option `name`, with its text.
ReferenceStore::EnvironmentVersion versionOption(const Globals& g, const Arguments& a,
                                                 const QString& name)
{
    if (!a.isSet(name))
        throw UsageError{QStringLiteral("This needs --%1 KEY.").arg(name)};
    const int key = AutomationSession::keyOption(a, name);
    for (const auto& v : ReferenceStore::environmentVersions(g.repo(), g.CurrentEnvironmentKey))
        if (v.versionKey == key)
            return v;
    throw Refused{QStringLiteral("Environment %1 has no version with the key %2.")
                      .arg(g.CurrentEnvironmentKey)
                      .arg(key)};
}

QString textOf(const ReferenceStore::EnvironmentVersion& v)
{
    return v.appName + QStringLiteral(" - ") + v.versionId;
}

QJsonObject versionJson(const ReferenceStore::EnvironmentVersion& v)
{
    return {{QStringLiteral("key"), v.versionKey}, {QStringLiteral("name"), textOf(v)}};
}

void writeJson(QTextStream& out, const QJsonObject& doc)
{
    out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
}

const QVector<CommandOutput::Column> kPositionColumns{
    {"owner", "Cycle"},   {"position", "Position"}, {"source", "Source"},
    {"target", "Target"}, {"outcome", "Outcome"},   {"result", "Result"}};

QString resultText(const CarryStore::CycleResult& r, bool dryRun)
{
    using Status = CarryStore::CycleResult::Status;
    if (dryRun)
        return r.reason.isEmpty() ? QStringLiteral("would be carried")
                                  : QStringLiteral("would not be carried: ") + r.reason;
    switch (r.status) {
    case Status::Carried:
        return QStringLiteral("carried");
    case Status::Refused:
        return QStringLiteral("not carried: ") + r.reason;
    case Status::Failed:
        return QStringLiteral("failed: ") + r.reason;
    }
    return QString();
}

int carryCycles(const Arguments& a, QTextStream& out, Format format, bool dryRun)
{
    const bool all = a.isSet(QStringLiteral("all"));
    const bool named = a.positionalCount() == 2;
    if (named == all)
        throw UsageError{QStringLiteral("Give either a cycle's NAME or --all.")};
    if (!a.isSet(QStringLiteral("from-version")))
        throw UsageError{QStringLiteral("carry cycle needs --from-version KEY.")};
    if (a.isSet(QStringLiteral("as")))
        throw UsageError{QStringLiteral("carry cycle takes no --as: a cycle keeps its name.")};
    CarryStore::Options options;
    options.bindings = !a.isSet(QStringLiteral("no-bindings"));
    options.keywords = !a.isSet(QStringLiteral("no-keywords"));
    const QString missing = a.value(QStringLiteral("missing"));
    if (!missing.isEmpty() && missing != QLatin1String("skip") && missing != QLatin1String("stop"))
        throw UsageError{QStringLiteral("--missing is skip or stop, not '%1'.").arg(missing)};
    options.stopOnMissing = missing == QLatin1String("stop");

    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    Db& db = g->repo();
    const auto from = versionOption(*g, a, QStringLiteral("from-version"));
    if (from.versionKey == g->CurrentVersionKey || from.appKey != g->CurrentAppKey)
        throw Refused{QStringLiteral("Version %1 is not another version of the application of "
                                     "version %2.")
                          .arg(from.versionKey)
                          .arg(g->CurrentVersionKey)};
    QVector<int> keys;
    if (all) {
        for (const NamedKey& c : ReferenceStore::cycles(db, from.versionKey))
            keys << c.key;
    } else {
        const int k = ReportStore::cycleByName(db, from.versionKey, a.positional(1));
        if (k == 0)
            throw Refused{QStringLiteral("No cycle of version %1 is named \"%2\".")
                              .arg(from.versionKey)
                              .arg(a.positional(1))};
        keys << k;
    }

    QVector<CarryStore::CycleResult> results;
    if (dryRun) {
        for (int k : keys) {
            CarryStore::CycleResult r;
            r.plan = CarryStore::planCycle(db, k, from.versionKey, g->CurrentVersionKey, options);
            r.reason = r.plan.refusal(options);
            r.status = r.reason.isEmpty() ? CarryStore::CycleResult::Status::Carried
                                          : CarryStore::CycleResult::Status::Refused;
            results << r;
        }
    } else {
        results = CarryStore::carryCycles(db, keys, from.versionKey, g->CurrentVersionKey, options,
                                          g->CurrentUserKey, Values::now());
    }
    bool allCarried = true;
    for (const auto& r : results)
        allCarried &= r.status == CarryStore::CycleResult::Status::Carried;

    if (format == Format::Json) {
        QJsonArray cycles;
        for (const auto& r : results) {
            QJsonArray positions;
            for (const auto& p : r.plan.rows)
                positions.append(QJsonObject{
                    {QStringLiteral("position"), p.sequence},
                    {QStringLiteral("number"), p.number ? QJsonValue(p.number) : QJsonValue()},
                    {QStringLiteral("source"), p.sourceName},
                    {QStringLiteral("target"),
                     p.targetKey ? QJsonValue(p.targetName) : QJsonValue()},
                    {QStringLiteral("outcome"), CarryStore::outcomeText(p)}});
            QJsonArray findings;
            for (const auto& f : r.findings)
                findings.append(f.text);
            cycles.append(QJsonObject{
                {QStringLiteral("name"), r.plan.name},
                {QStringLiteral("sourceKey"), r.plan.sourceKey},
                {QStringLiteral("result"), resultText(r, dryRun)},
                {QStringLiteral("newKey"), r.newKey ? QJsonValue(r.newKey) : QJsonValue()},
                {QStringLiteral("positions"), positions},
                {QStringLiteral("notes"), QJsonArray::fromStringList(r.plan.notes)},
                {QStringLiteral("findings"), findings}});
        }
        writeJson(out, {{QStringLiteral("dryRun"), dryRun},
                        {QStringLiteral("fromVersion"), versionJson(from)},
                        {QStringLiteral("version"),
                         QJsonObject{{QStringLiteral("key"), g->CurrentVersionKey},
                                     {QStringLiteral("name"), g->CurrentAppVersionText}}},
                        {QStringLiteral("cycles"), cycles}});
        return allCarried ? 0 : 1;
    }
    CommandOutput::RowOutput rows(format, out, kPositionColumns);
    for (const auto& r : results) {
        const QString result = resultText(r, dryRun);
        if (r.plan.nameTaken)
            rows.add({r.plan.name, CommandOutput::Value(), QString(), QString(),
                      QStringLiteral("name taken"), result});
        for (const QString& n : r.plan.notes)
            rows.add({r.plan.name, CommandOutput::Value(), QString(), QString(), n, result});
        for (const auto& p : r.plan.rows)
            rows.add({r.plan.name, p.sequence, p.sourceName,
                      p.targetKey ? CommandOutput::Value(p.targetName) : CommandOutput::Value(),
                      CarryStore::outcomeText(p), result});
    }
    rows.finish();
    if (format == Format::Table) {
        out << "\n";
        if (dryRun) {
            out << "Dry run: nothing was written.\n";
            for (const auto& r : results)
                out << r.plan.name << ": " << resultText(r, true) << "\n";
        } else {
            out << CarryStore::summaryText(results) << "\n";
        }
    }
    return allCarried ? 0 : 1;
}

int carrySchedule(const Arguments& a, QTextStream& out, Format format, bool dryRun)
{
    if (a.positionalCount() != 2)
        throw UsageError{QStringLiteral("carry schedule needs the schedule's NAME.")};
    if (a.isSet(QStringLiteral("all")) || a.isSet(QStringLiteral("from-version")) ||
        a.isSet(QStringLiteral("missing")) || a.isSet(QStringLiteral("no-bindings")) ||
        a.isSet(QStringLiteral("no-keywords")))
        throw UsageError{QStringLiteral("carry schedule takes NAME, --version, --as and --dry-run "
                                        "only.")};
    if (!a.isSet(QStringLiteral("as")))
        throw UsageError{QStringLiteral("carry schedule needs --as NEW, the copy's name.")};
    const QString newName = a.value(QStringLiteral("as"));
    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    Db& db = g->repo();
    const int key = ReportStore::scheduleByName(db, g->CurrentEnvironmentKey, a.positional(1));
    if (key == 0)
        throw Refused{QStringLiteral("No schedule of environment %1 is named \"%2\".")
                          .arg(g->CurrentEnvironmentKey)
                          .arg(a.positional(1))};
    if (newName.isEmpty())
        throw Refused{QStringLiteral("Schedule name cannot be blank")};
    CarryStore::ScheduleResult result;
    if (dryRun) {
        result.plan = CarryStore::planSchedule(db, key, g->CurrentVersionKey, newName,
                                               g->CurrentEnvironmentKey);
        result.carried = !result.plan.nameTaken;
        if (result.plan.nameTaken)
            result.reason =
                newName + QStringLiteral(" already exists - please choose another name");
    } else {
        result =
            CarryStore::carrySchedule(db, key, g->CurrentVersionKey, newName,
                                      g->CurrentEnvironmentKey, g->CurrentUserKey, Values::now());
    }
    const QString resultText =
        result.carried ? (dryRun ? QStringLiteral("would be carried") : QStringLiteral("carried"))
                       : (dryRun ? QStringLiteral("would not be carried: ")
                                 : QStringLiteral("not carried: ")) +
                             result.reason;
    if (format == Format::Json) {
        QJsonArray positions;
        for (const auto& p : result.plan.rows)
            positions.append(QJsonObject{{QStringLiteral("position"), p.sequence},
                                         {QStringLiteral("source"), p.sourceName},
                                         {QStringLiteral("target"), p.targetName},
                                         {QStringLiteral("targetVersionKey"), p.targetVersionKey},
                                         {QStringLiteral("outcome"), CarryStore::outcomeText(p)}});
        QJsonArray findings;
        for (const auto& f : result.findings)
            findings.append(f.text);
        writeJson(out, {{QStringLiteral("dryRun"), dryRun},
                        {QStringLiteral("schedule"), result.plan.sourceName},
                        {QStringLiteral("as"), newName},
                        {QStringLiteral("version"),
                         QJsonObject{{QStringLiteral("key"), g->CurrentVersionKey},
                                     {QStringLiteral("name"), g->CurrentAppVersionText}}},
                        {QStringLiteral("result"), resultText},
                        {QStringLiteral("newKey"),
                         result.newKey ? QJsonValue(result.newKey) : QJsonValue()},
                        {QStringLiteral("positions"), positions},
                        {QStringLiteral("findings"), findings}});
        return result.carried ? 0 : 1;
    }
    QVector<CommandOutput::Column> columns = kPositionColumns;
    columns[0].title = QStringLiteral("Schedule");
    CommandOutput::RowOutput rows(format, out, columns);
    for (const auto& p : result.plan.rows)
        rows.add({result.plan.sourceName, p.sequence, p.sourceName, p.targetName,
                  CarryStore::outcomeText(p), resultText});
    rows.finish();
    if (format == Format::Table) {
        out << "\n";
        if (dryRun)
            out << "Dry run: nothing was written.\n" << newName << ": " << resultText << "\n";
        else
            out << CarryStore::summaryText(result) << "\n";
    }
    return result.carried ? 0 : 1;
}

} // namespace

int carry(const QStringList& args, QTextStream& out)
{
    const Arguments a(
        args,
        withSession({QStringLiteral("version"), QStringLiteral("from-version"),
                     QStringLiteral("as"), QStringLiteral("format"), QStringLiteral("missing")}),
        {QStringLiteral("cycle|schedule"), QStringLiteral("[NAME]")},
        {QStringLiteral("all"), QStringLiteral("dry-run"), QStringLiteral("no-bindings"),
         QStringLiteral("no-keywords")},
        {QStringLiteral("as")});
    if (a.help())
        return -1;
    const Format format = CommandOutput::parseFormat(a.value(QStringLiteral("format")));
    if (!a.isSet(QStringLiteral("version")))
        throw UsageError{QStringLiteral("carry needs --version KEY, the version carried into.")};
    const bool dryRun = a.isSet(QStringLiteral("dry-run"));
    const QString kind = a.positional(0);
    if (kind == QLatin1String("cycle"))
        return carryCycles(a, out, format, dryRun);
    if (kind == QLatin1String("schedule"))
        return carrySchedule(a, out, format, dryRun);
    throw UsageError{QStringLiteral("carry carries a cycle or a schedule, not '%1'.").arg(kind)};
}

int compareVersions(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, withSession({QStringLiteral("version"), QStringLiteral("with"),
                                         QStringLiteral("format")}));
    if (a.help())
        return -1;
    const Format format = CommandOutput::parseFormat(a.value(QStringLiteral("format")));
    if (!a.isSet(QStringLiteral("version")) || !a.isSet(QStringLiteral("with")))
        throw UsageError{QStringLiteral("compare-versions needs --version KEY and --with KEY.")};
    auto g = AutomationSession::signIn(a);
    AutomationSession::useVersion(*g, a);
    const auto with = versionOption(*g, a, QStringLiteral("with"));
    const QVector<VersionCompare::Difference> d =
        VersionCompare::compare(g->repo(), g->CurrentVersionKey, with.versionKey);
    const QVector<CommandOutput::Column> columns{{"kind", "Kind"},
                                                 {"name", "Name"},
                                                 {"difference", "Difference"},
                                                 {"first", g->CurrentAppVersionText},
                                                 {"second", textOf(with)}};
    if (format == Format::Json) {
        QJsonArray rows;
        for (const auto& x : d)
            rows.append(QJsonObject{{QStringLiteral("kind"), x.kind},
                                    {QStringLiteral("name"), x.name},
                                    {QStringLiteral("difference"), x.what},
                                    {QStringLiteral("first"), x.inFirst},
                                    {QStringLiteral("second"), x.inSecond}});
        writeJson(out, {{QStringLiteral("first"),
                         QJsonObject{{QStringLiteral("key"), g->CurrentVersionKey},
                                     {QStringLiteral("name"), g->CurrentAppVersionText}}},
                        {QStringLiteral("second"), versionJson(with)},
                        {QStringLiteral("differences"), rows}});
        return 0;
    }
    CommandOutput::RowOutput rows(format, out, columns);
    for (const auto& x : d)
        rows.add({x.kind, x.name, x.what, x.inFirst, x.inSecond});
    rows.finish();
    if (format == Format::Table && d.isEmpty())
        out << "The versions hold the same processes and cycles.\n";
    return 0;
}

} // namespace CarryCommands
