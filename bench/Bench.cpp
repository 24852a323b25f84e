#include "Bench.h"

#include "Child.h"
#include "Dataset.h"
#include "Floor.h"
#include "Generator.h"
#include "Operations.h"
#include "Spawn.h"
#include "carry/CarryStore.h"
#include "data/Db.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "requirements/RequirementsTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <stdexcept>

using Workloads::Id;

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void say(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

QString name(Id id)
{
    return QLatin1String(Workloads::get(id).name);
}

// The shell and psql read a path in their own quoting.
QString quotedPath(const QString& path, QChar quote)
{
    if (path.contains(quote) || path.contains(QLatin1Char('\n')))
        fail(QStringLiteral("The path %1 cannot be handed to the shell").arg(path));
    return quote + path + quote;
}

} // namespace

Bench::Bench(Options options)
    : m_options(std::move(options))
{
}

Bench::~Bench() = default;

QString Bench::log(const QString& name) const
{
    return m_options.work + QStringLiteral("/logs/") + name + QStringLiteral(".log");
}

int Bench::run()
{
    QDir().mkpath(m_options.work + QStringLiteral("/logs"));
    QDir().mkpath(m_options.work + QStringLiteral("/scratch"));
    Dataset::Settings s;
    s.scale = m_options.scale;
    s.seed = m_options.seed;
    s.work = m_options.work;
    s.adminProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel-admin");
    s.log = log(QStringLiteral("generate"));
    if (!QFileInfo(s.adminProgram).isExecutable())
        fail(QStringLiteral("%1 is missing: build the tarsel-admin target.").arg(s.adminProgram));

    say(QStringLiteral(
            "Tarsel benchmark: scale %1, seed %2, %3 runs each, %4 cores; work folder %5")
            .arg(m_options.scale)
            .arg(m_options.seed)
            .arg(m_options.runs)
            .arg(QThread::idealThreadCount())
            .arg(m_options.work));
    say(QStringLiteral("SQLite data set..."));
    m_sqlite = Dataset::sqlite(s);
    std::unique_ptr<Context> postgres;
    if (!m_options.dsn.isEmpty()) {
        say(QStringLiteral("PostgreSQL data set in %1...").arg(m_options.dsn));
        postgres = std::make_unique<Context>(Dataset::postgres(s, m_options.dsn));
    }
    if (m_options.workloads.contains(Id::W1))
        capture(Id::W1, m_sqlite, m_startSelects);
    if (m_options.workloads.contains(Id::W7))
        capture(Id::W7, m_sqlite, m_openSelects);
    if (m_options.workloads.contains(Id::W24))
        capture(Id::W24, m_sqlite, m_tabSelects);

    QVector<Report::Row> rows;
    if (m_options.sqlite)
        measureEngine(m_sqlite, rows);
    if (postgres)
        measureEngine(*postgres, rows);
    if (m_options.history) {
        if (m_options.sqlite)
            measureEngine(m_sqlite, rows, true);
        if (postgres)
            measureEngine(*postgres, rows, true);
    }

    std::sort(rows.begin(), rows.end(), [](const Report::Row& a, const Report::Row& b) {
        if (a.workload != b.workload)
            return a.workload < b.workload;
        return a.engine != b.engine ? a.engine > b.engine : a.history < b.history;
    });
    say(QString());
    say(Report::table(rows));
    if (m_options.history)
        say(Report::historyCost(rows));
    const QString csv =
        m_options.csv.isEmpty() ? m_options.work + QStringLiteral("/results.csv") : m_options.csv;
    Report::writeCsv(csv, rows);
    say(QStringLiteral("Written to %1; logs in %2/logs.").arg(csv, m_options.work));
    for (const Report::Row& r : rows) {
        if (!r.error.isEmpty())
            return 1;
    }
    return 0;
}

// ---- one engine ----

namespace {
// The change history's tables for one pass: added for it, and dropped again afterwards (and
// before a pass without them), so the data set stays as generated.
void keepHistory(Db& repo, bool keep)
{
    if (keep) {
        Schema::createHistory(repo);
        return;
    }
    repo.forgetTables();
    for (const char* table : {"tChangeField", "tChange"})
        if (repo.hasTable(QLatin1String(table)))
            repo.exec(QStringLiteral("DROP TABLE ") + QLatin1String(table));
    repo.forgetTables();
}
} // namespace

void Bench::measureEngine(Context& c, QVector<Report::Row>& rows, bool history)
{
    auto repo = c.openRepository(QStringLiteral("bench-parent"));
    keepHistory(*repo, history);
    struct Dropped {
        Db& db;
        bool history;
        ~Dropped()
        {
            if (!history)
                return;
            try {
                keepHistory(db, false);
            } catch (const DbError&) {
                // The next run drops them before it measures.
            }
        }
    } dropped{*repo, history};
    if (history)
        say(QStringLiteral("%1 with the change history kept...").arg(c.engineName()));
    // Reading workloads first, on the data as generated; then the writing ones.
    const Id order[] = {Id::W1,  Id::W7,  Id::W11, Id::W15, Id::W4,  Id::W5,  Id::W6, Id::W12,
                        Id::W19, Id::W20, Id::W18, Id::W14, Id::W8,  Id::W9,  Id::W2, Id::W3,
                        Id::W10, Id::W21, Id::W22, Id::W23, Id::W17, Id::W16, Id::W24, Id::W13};
    for (Id id : order) {
        if (!m_options.workloads.contains(id))
            continue;
        // The copy from SQLite into PostgreSQL is measured on PostgreSQL only.
        if (id == Id::W16 && !c.isPostgres())
            continue;
        Report::Row row;
        row.workload = id;
        row.engine = c.engineName();
        row.history = history;
        try {
            measure(id, c, *repo, row);
        } catch (const DbError& e) {
            row.error = e.message();
        } catch (const std::exception& e) {
            row.error = QString::fromLocal8Bit(e.what());
        }
        if (!row.error.isEmpty()) {
            say(QStringLiteral("  %1 %2: %3").arg(c.engineName(), name(id), row.error));
            try {
                Dataset::restore(*repo, c);
                removeImported(c, *repo);
            } catch (const std::exception&) {
                // Reported already; the next workload finds what it can.
            }
        }
        rows.push_back(row);
    }
}

void Bench::measure(Id id, Context& c, Db& repo, Report::Row& row)
{
    before(id, c, repo);
    for (int i = 0; i < m_options.runs; ++i) {
        const double tarsel = tarselRun(id, c, repo, row);
        row.tarsel << tarsel;
        const double floor = floorRun(id, c, repo);
        row.floor << floor;
        say(QStringLiteral("  %1 %2 run %3/%4: Tarsel %5 s, floor %6 s")
                .arg(c.engineName(), name(id))
                .arg(i + 1)
                .arg(m_options.runs)
                .arg(tarsel, 0, 'f', 4)
                .arg(floor, 0, 'f', 4));
    }
    after(id, c, repo);
}

// ---- Tarsel's side ----

namespace {
const Bench::Side kTarsel{false, Operations::kProcessCopy, Operations::kCycleCopy,
                          QStringLiteral("export-tarsel.txt")};
const Bench::Side kFloor{true, Operations::kProcessFloorCopy, Operations::kCycleFloorCopy,
                         QStringLiteral("export-floor.txt")};
} // namespace

double Bench::tarselRun(Id id, Context& c, Db& repo, Report::Row& row)
{
    if (id == Id::W17)
        return listProcesses(c, repo, kTarsel, &row);
    if (id == Id::W16)
        return copyRun(c, repo, row);
    setUp(id, c, repo, kTarsel);
    // Kept after the run: the child can be run again by hand (under a profiler, say).
    const QString runName = c.engineName() + QLatin1Char('-') + name(id);
    const QString contextFile =
        c.scratch + QStringLiteral("/context-") + runName + QStringLiteral(".json");
    const QString resultFile =
        c.scratch + QStringLiteral("/result-") + runName + QStringLiteral(".txt");
    c.save(contextFile);
    QFile::remove(resultFile);
    Spawn::Options o;
    o.environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                     QStringLiteral("QUILLON_REGISTRY=") + c.settingsFile()};
    o.outputFile = log(runName);
    const Spawn::Run child =
        Spawn::run(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--child"), name(id), QStringLiteral("--context"), contextFile,
                    QStringLiteral("--result"), resultFile},
                   o);
    const Child::Result r = Child::readResult(resultFile);
    if (!r.error.isEmpty() || !child.ok())
        fail(
            QStringLiteral("Tarsel's run failed: %1\n%2")
                .arg(
                    r.error.isEmpty()
                        ? QStringLiteral("exit %1, signal %2").arg(child.exitCode).arg(child.signal)
                        : r.error,
                    Spawn::tail(o.outputFile, 5)));
    row.peakMb = qMax(row.peakMb, r.peakMb > 0 ? r.peakMb : child.peakMb);
    row.statements = r.statements;
    check(id, c, repo, kTarsel);
    undo(id, c, repo, kTarsel);
    // W1 counts from the start of the process, the others from the child's own clock.
    return id == Id::W1 ? r.ready - child.startedAt : r.seconds;
}

void Bench::capture(Id id, const Context& sqlite, QVector<SqlTrace::Statement>& out)
{
    const QString contextFile = sqlite.scratch + QStringLiteral("/context.json");
    const QString resultFile = sqlite.scratch + QStringLiteral("/result.txt");
    const QString captureFile =
        sqlite.scratch + QStringLiteral("/capture-") + name(id) + QStringLiteral(".json");
    sqlite.save(contextFile);
    Spawn::Options o;
    o.environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                     QStringLiteral("QUILLON_REGISTRY=") + sqlite.settingsFile()};
    o.outputFile = log(QStringLiteral("capture-") + name(id));
    const Spawn::Run run = Spawn::run(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--child"), name(id), QStringLiteral("--context"), contextFile,
         QStringLiteral("--result"), resultFile, QStringLiteral("--capture"), captureFile},
        o);
    const Child::Result r = Child::readResult(resultFile);
    if (!run.ok() || !r.error.isEmpty())
        fail(QStringLiteral("Capturing the SELECTs of %1 failed: %2").arg(name(id), r.error));
    out = SqlTrace::load(captureFile);
    say(QStringLiteral("Captured the %1 SELECTs %2 runs on SQLite.").arg(out.size()).arg(name(id)));
}

// ---- the floor ----

QVariantMap Bench::scriptValues(const Context& c) const
{
    return {{QStringLiteral("version"), c.version},
            {QStringLiteral("user"), c.user},
            {QStringLiteral("process"), c.bigProcess},
            {QStringLiteral("cycle"), c.bigCycle},
            {QStringLiteral("schedule"), c.bigSchedule},
            {QStringLiteral("process_to_insert"), c.cycleInsertProcess},
            {QStringLiteral("cycle_to_insert"), c.scheduleInsertCycle},
            {QStringLiteral("cycle_positions"), c.bigCyclePositions},
            {QStringLiteral("now"), Values::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
}

double Bench::script(const Context& c, const QString& file, QVariantMap values)
{
    const QString text = Floor::resource(file);
    if (c.isPostgres())
        return Floor::Psql(c, log(QStringLiteral("floor"))).timed(text, values);
    Floor::Sqlite db(c.repository);
    return db.run(Floor::parse(text), values);
}

double Bench::floorRun(Id id, Context& c, Db& repo)
{
    setUp(id, c, repo, kFloor);
    QVariantMap values = scriptValues(c);
    const QString floorLog = log(QStringLiteral("floor"));
    const QChar quote = c.isPostgres() ? QLatin1Char('\'') : QLatin1Char('"');
    const auto shellScript = [&](const QString& sqlite, const QString& postgres,
                                 const QString& file) {
        QString text = Floor::resource(c.isPostgres() ? postgres : sqlite);
        text.replace(QStringLiteral("{version}"), QString::number(c.version));
        text.replace(QStringLiteral("{file}"), quotedPath(file, quote));
        return c.isPostgres() ? Floor::Psql(c, floorLog).wall(text, values)
                              : Floor::sqliteShell(c.repository, text, c.scratch, floorLog);
    };
    double seconds = 0;
    switch (id) {
    case Id::W1:
        seconds = replaySelects(m_startSelects, c, true);
        break;
    case Id::W7:
        seconds = replaySelects(m_openSelects, c, false);
        break;
    case Id::W24:
        seconds = replaySelects(m_tabSelects, c, false);
        break;
    case Id::W2:
        seconds = shellScript(QStringLiteral("w2-sqlite.sql"), QStringLiteral("w2-postgres.sql"),
                              c.requirementsFile);
        break;
    case Id::W3:
        seconds = shellScript(QStringLiteral("w3-sqlite.sql"), QStringLiteral("w3-postgres.sql"),
                              c.vars.value(QStringLiteral("exportFile")).toString());
        break;
    case Id::W4:
        values.insert(QStringLiteral("name"), kFloor.processCopy);
        seconds = script(c, QStringLiteral("w4.sql"), values);
        break;
    case Id::W5:
        values.insert(QStringLiteral("copy"), c.vars.value(QStringLiteral("copy")));
        seconds = script(c, QStringLiteral("w5.sql"), values);
        break;
    case Id::W6:
        seconds = script(c, QStringLiteral("w6.sql"), values);
        break;
    case Id::W12:
        values.insert(QStringLiteral("saved_cycle"), -c.bigCycle);
        seconds = script(c, QStringLiteral("w12.sql"), values);
        break;
    case Id::W8:
        seconds = script(c, QStringLiteral("w8.sql"), values);
        break;
    case Id::W9:
        values.insert(QStringLiteral("name"), kFloor.cycleCopy);
        seconds = script(c, QStringLiteral("w9.sql"), values);
        break;
    case Id::W11:
        seconds = script(c, QStringLiteral("w11.sql"), values);
        break;
    case Id::W13:
        values.insert(QStringLiteral("second"), c.secondVersion);
        seconds = script(c, QStringLiteral("w13.sql"), values);
        break;
    case Id::W15:
        values.insert(QStringLiteral("environment"), c.environment);
        seconds = script(c, QStringLiteral("w15.sql"), values);
        break;
    case Id::W18:
        values.insert(QStringLiteral("saved_cycle"), -c.bigCycle);
        values.insert(QStringLiteral("removed"), c.bigCyclePositions / 2);
        seconds = script(c, QStringLiteral("w18.sql"), values);
        break;
    case Id::W19:
        seconds = script(c, QStringLiteral("w19.sql"), values);
        break;
    case Id::W14:
        values.insert(QStringLiteral("status"), c.vars.value(QStringLiteral("status")));
        values.insert(QStringLiteral("owner"), c.vars.value(QStringLiteral("owner")));
        seconds = script(c, QStringLiteral("w14.sql"), values);
        break;
    case Id::W20:
        seconds = script(c, QStringLiteral("w20.sql"), values);
        break;
    case Id::W10:
        seconds = Floor::requirementsPdf(repo, c.version, c.scratch + QStringLiteral("/floor.pdf"));
        break;
    case Id::W17:
        return listProcesses(c, repo, kFloor, nullptr);
    case Id::W16:
        seconds = copyFloor(c, repo);
        break;
    case Id::W21:
        seconds = Floor::sortCounts(repo, c.version);
        break;
    case Id::W22:
        // The grid's rows and its line for a new requirement.
        seconds = Floor::showTable(
            Values::intOr(repo.scalar(QStringLiteral("SELECT COUNT(*) FROM tRequirement WHERE "
                                                     "iRequirementAppVerKey = ?"),
                                      {c.version})) +
            1);
        break;
    case Id::W23:
        seconds = Floor::findNames(repo, c.version, Child::typedTexts());
        break;
    }
    check(id, c, repo, kFloor);
    undo(id, c, repo, kFloor);
    return seconds;
}

// W17: the version's processes as JSON, a whole program run each: tarsel-admin as a pipeline
// runs it (the settings file names the repository and the user), or the engine's own shell.
// Each is started from a small process, so its peak memory is its own (Spawn::runAlone).
double Bench::listProcesses(Context& c, Db& repo, const Side& side, Report::Row* row)
{
    setUp(Id::W17, c, repo, side);
    const QString file = c.vars.value(QStringLiteral("listFile")).toString();
    Spawn::Run r;
    if (!side.floor) {
        Spawn::Options o;
        o.environment = {QStringLiteral("QUILLON_REGISTRY=") + c.settingsFile()};
        o.outputFile = log(c.engineName() + QStringLiteral("-W17"));
        o.stdoutFile = file;
        r = Spawn::runAlone(
            QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel-admin"),
            {QStringLiteral("list"), QStringLiteral("processes"), QStringLiteral("--format"),
             QStringLiteral("json"), QStringLiteral("--version"), QString::number(c.version)},
            o);
        if (!r.ok())
            fail(QStringLiteral("tarsel-admin list failed (exit %1):\n%2")
                     .arg(r.exitCode)
                     .arg(Spawn::tail(o.outputFile, 5)));
        row->peakMb = qMax(row->peakMb, r.peakMb);
    } else if (c.isPostgres()) {
        r = Floor::Psql(c, log(QStringLiteral("floor")))
                .wallAlone(Floor::resource(QStringLiteral("w17-postgres.sql")), scriptValues(c),
                           file);
    } else {
        QString text = Floor::resource(QStringLiteral("w17-sqlite.sql"));
        text.replace(QStringLiteral("{version}"), QString::number(c.version));
        r = Floor::sqliteShellAlone(c.repository, {QStringLiteral("-json")}, text, c.scratch,
                                    log(QStringLiteral("floor")), file);
    }
    if (side.floor)
        say(QStringLiteral("  %1 W17 floor's peak memory: %2 MB")
                .arg(c.engineName())
                .arg(r.peakMb, 0, 'f', 1));
    check(Id::W17, c, repo, side);
    undo(Id::W17, c, repo, side);
    return r.seconds;
}

// ---- around each run ----

void Bench::setUp(Id id, Context& c, Db& repo, const Side& side)
{
    c.vars.clear();
    switch (id) {
    case Id::W2:
        c.vars.insert(QStringLiteral("maxRequirement"),
                      Values::intOr(repo.scalar(
                          QStringLiteral("SELECT MAX(iRequirementKey) FROM tRequirement"))));
        break;
    case Id::W3:
        c.vars.insert(QStringLiteral("exportFile"), c.scratch + QLatin1Char('/') + side.exportFile);
        break;
    case Id::W12:
        // The floor puts the removed positions back from a copy of them laid aside.
        if (side.floor)
            Dataset::saveCyclePositions(repo, c);
        break;
    case Id::W17:
        c.vars.insert(QStringLiteral("listFile"),
                      c.scratch + (side.floor ? QStringLiteral("/list-floor.json")
                                              : QStringLiteral("/list-tarsel.json")));
        break;
    case Id::W18:
        // The floor's undo starts where the window's does: the first half removed, the rest
        // numbered from 1; it puts them back from a copy laid aside.
        if (side.floor) {
            Dataset::saveCyclePositions(repo, c);
            Transaction t(repo);
            repo.exec(QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleKey = ? AND "
                                     "iProcessSequenceNum <= ?"),
                      {c.bigCycle, c.bigCyclePositions / 2});
            repo.exec(QStringLiteral("UPDATE tCycleProcess SET iProcessSequenceNum = "
                                     "iProcessSequenceNum - ? WHERE iCycleKey = ?"),
                      {c.bigCyclePositions / 2, c.bigCycle});
            t.commit();
            vacuum(c, repo, QStringLiteral("tCycleProcess"));
        }
        break;
    case Id::W14:
        // What both sides set: a status and an owner other than the generated ones'.
        c.vars.insert(QStringLiteral("status"),
                      Values::intOr(repo.scalar(QStringLiteral("SELECT MAX(iStatusKey) FROM "
                                                               "tStatus"))));
        c.vars.insert(QStringLiteral("owner"), c.user);
        c.vars.insert(QStringLiteral("selected"), kSetFieldsCount);
        break;
    case Id::W5:
        // The copy to delete, made as Save As makes it.
        c.vars.insert(QStringLiteral("copy"),
                      Operations::saveProcessAs(
                          repo, c, Operations::shownProcess(repo, c, side.processCopy)));
        break;
    default:
        break;
    }
}

namespace {

int count(Db& db, const QString& sql, const QVariantList& values)
{
    return Values::intOr(db.scalar(sql, values));
}

void expect(qint64 found, qint64 expected, const QString& what, bool floor)
{
    if (found != expected)
        fail(QStringLiteral("%1 %2 %3, not %4: the runs did not do the same work")
                 .arg(floor ? QStringLiteral("The floor's") : QStringLiteral("Tarsel's"), what)
                 .arg(found)
                 .arg(expected));
}

qint64 linesIn(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!f.atEnd())
        lines += f.read(1 << 20).count('\n');
    return lines;
}

} // namespace

// Both sides must have done the same work, or the ratio would mean nothing.
void Bench::check(Id id, Context& c, Db& repo, const Side& side)
{
    switch (id) {
    case Id::W2:
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(*) FROM tRequirement WHERE "
                                    "iRequirementAppVerKey = ? AND iRequirementKey > ?"),
                     {c.version, c.vars.value(QStringLiteral("maxRequirement"))}),
               c.fileLines, QStringLiteral("import stored"), side.floor);
        break;
    case Id::W3:
        expect(linesIn(c.vars.value(QStringLiteral("exportFile")).toString()),
               count(repo,
                     QStringLiteral("SELECT COUNT(*) FROM tRequirement WHERE "
                                    "iRequirementAppVerKey = ?"),
                     {c.version}),
               QStringLiteral("export wrote lines:"), side.floor);
        break;
    case Id::W4: {
        const int copy = Operations::processByName(repo, c, side.processCopy);
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(*) FROM tStep s JOIN tStepWindow w ON "
                                    "w.iStepWindowKey = s.iStepWindowKey WHERE "
                                    "w.iStepWindowProcessKey = ?"),
                     {copy}),
               c.bigProcessSteps, QStringLiteral("copy has steps:"), side.floor);
        break;
    }
    case Id::W5:
        expect(Operations::processByName(repo, c, side.processCopy), 0,
               QStringLiteral("deleted copy still has the key"), side.floor);
        break;
    case Id::W18:
        expect(count(repo, QStringLiteral("SELECT COUNT(*) FROM tCycleProcess WHERE iCycleKey = ?"),
                     {c.bigCycle}),
               c.bigCyclePositions, QStringLiteral("cycle holds positions:"), side.floor);
        [[fallthrough]];
    case Id::W6:
    case Id::W12:
    case Id::W19:
    case Id::W20:
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(DISTINCT iProcessSequenceNum) FROM "
                                    "tCycleProcess WHERE iCycleKey = ? AND "
                                    "iProcessSequenceNum BETWEEN 1 AND ?"),
                     {c.bigCycle, c.bigCyclePositions}),
               c.bigCyclePositions, QStringLiteral("cycle holds positions 1 to N:"), side.floor);
        break;
    case Id::W14:
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(*) FROM (SELECT iProcessStatusKey, "
                                    "iProcessOwnerKey, iProcessLastModifierKey FROM tProcess "
                                    "WHERE iProcessVerKey = ? ORDER BY sProcessName LIMIT ?) p "
                                    "WHERE iProcessStatusKey = ? AND iProcessOwnerKey = ? AND "
                                    "iProcessLastModifierKey = ?"),
                     {c.version, kSetFieldsCount, c.vars.value(QStringLiteral("status")),
                      c.vars.value(QStringLiteral("owner")), c.user}),
               kSetFieldsCount, QStringLiteral("processes set:"), side.floor);
        break;
    case Id::W8:
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(DISTINCT iCycleSequenceNum) FROM "
                                    "tScheduleCycles WHERE iScheduleKey = ? AND "
                                    "iCycleSequenceNum BETWEEN 1 AND ?"),
                     {c.bigSchedule, c.bigSchedulePositions}),
               c.bigSchedulePositions, QStringLiteral("schedule holds positions 1 to N:"),
               side.floor);
        break;
    case Id::W9:
        expect(count(repo, QStringLiteral("SELECT COUNT(*) FROM tCycleProcess WHERE iCycleKey = ?"),
                     {Operations::cycleByName(repo, c, side.cycleCopy)}),
               c.bigCyclePositions, QStringLiteral("copy has positions:"), side.floor);
        break;
    case Id::W13: {
        // The floor carries the exact names; Tarsel the names in another case as well.
        const int carried = Dataset::carriedCycle(repo, c);
        const int exact =
            count(repo,
                  QStringLiteral("SELECT COUNT(*) FROM tCycleProcess cp JOIN tProcess "
                                 "o ON o.iProcessKey = cp.iProcessKey JOIN tProcess "
                                 "n ON n.iProcessVerKey = ? AND n.sProcessName = "
                                 "o.sProcessName WHERE cp.iCycleKey = ?"),
                  {c.secondVersion, c.bigCycle});
        int expected = exact;
        if (!side.floor) {
            expected = 0;
            for (const auto& p : CarryStore::planCycle(repo, c.bigCycle, c.version, c.secondVersion,
                                                       CarryStore::Options{})
                                     .rows)
                expected += p.number != 0;
        }
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(DISTINCT iProcessSequenceNum) FROM "
                                    "tCycleProcess WHERE iCycleKey = ?"),
                     {carried}),
               expected, QStringLiteral("carried cycle has positions:"), side.floor);
        break;
    }
    case Id::W17: {
        // Tarsel's one document holds every process; the floors write a line a row.
        const QString file = c.vars.value(QStringLiteral("listFile")).toString();
        qint64 found = -1;
        if (side.floor) {
            found = linesIn(file);
        } else {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                found = QJsonDocument::fromJson(f.readAll())
                            .object()
                            .value(QStringLiteral("processes"))
                            .toArray()
                            .size();
        }
        expect(found,
               count(repo, QStringLiteral("SELECT COUNT(*) FROM tProcess WHERE iProcessVerKey = ?"),
                     {c.version}),
               QStringLiteral("listing holds processes:"), side.floor);
        break;
    }
    default:
        break;
    }
}

void Bench::undo(Id id, Context& c, Db& repo, const Side& side)
{
    switch (id) {
    case Id::W2:
        removeImported(c, repo);
        break;
    case Id::W3:
        QFile::remove(c.vars.value(QStringLiteral("exportFile")).toString());
        break;
    case Id::W17:
        QFile::remove(c.vars.value(QStringLiteral("listFile")).toString());
        break;
    case Id::W4:
        Operations::deleteProcess(repo, c, Operations::processByName(repo, c, side.processCopy));
        vacuum(c, repo, QStringLiteral("tStep, tStepWindow, tKeywordRel, tProcess"));
        break;
    case Id::W5:
        vacuum(c, repo, QStringLiteral("tStep, tStepWindow, tKeywordRel, tProcess"));
        break;
    case Id::W6:
    case Id::W19:
    case Id::W20:
        vacuum(c, repo, QStringLiteral("tCycleProcess, tCycle"));
        break;
    case Id::W12:
    case Id::W18:
        Dataset::dropSavedCyclePositions(repo, c);
        vacuum(c, repo, QStringLiteral("tCycleProcess, tCycle"));
        break;
    case Id::W8:
        vacuum(c, repo, QStringLiteral("tScheduleCycles, tSchedule"));
        break;
    case Id::W14:
        restoreSetFields(c, repo);
        break;
    case Id::W9:
        Operations::deleteCycle(repo, Operations::cycleByName(repo, c, side.cycleCopy));
        vacuum(c, repo, QStringLiteral("tCycleProcess, tCycle, tKeywordRel"));
        break;
    case Id::W13:
        while (const int k = Dataset::carriedCycle(repo, c))
            Operations::deleteCycle(repo, k);
        vacuum(c, repo, QStringLiteral("tCycleProcess, tCycle, tKeywordRel"));
        break;
    default:
        break;
    }
    c.vars.clear();
}

// The captured SELECTs, each on the database it ran on. wholeProcesses: each database's
// statements in one shell (sqlite3, psql) run from its start to its end, as the program's
// start is measured from its own; otherwise only the statements' own time.
double Bench::replaySelects(const QVector<SqlTrace::Statement>& statements, const Context& c,
                            bool wholeProcesses)
{
    const auto canonical = [](const QString& p) { return QFileInfo(p).canonicalFilePath(); };
    if (c.isPostgres() &&
        (c.version != m_sqlite.version || c.app != m_sqlite.app || c.user != m_sqlite.user ||
         c.bigCycle != m_sqlite.bigCycle || c.bigProcess != m_sqlite.bigProcess))
        fail(QStringLiteral("The PostgreSQL data set's keys differ from the SQLite one's, on "
                            "which the SELECTs were captured"));
    // Captured on the SQLite data set; run on this engine's databases.
    const QString files[] = {canonical(m_sqlite.repository), canonical(m_sqlite.testData()),
                             canonical(m_sqlite.userData())};
    const QString targets[] = {c.repository, c.testData(), c.userData()};
    QStringList scripts[3];
    QVector<Floor::Statement> lists[3];
    for (const SqlTrace::Statement& s : statements) {
        int role = 0;
        while (role < 3 && files[role] != s.file)
            ++role;
        if (role == 3)
            fail(QStringLiteral("A SELECT ran on an unknown database file: ") + s.file);
        // SQLite's own probe of a file it opens; the program sends none to PostgreSQL.
        if (role == 0 && c.isPostgres() && s.sql.contains(QLatin1String("sqlite_master")))
            continue;
        scripts[role] << s.sql + QLatin1Char(';');
        lists[role].push_back({s.sql, false});
    }
    double seconds = 0;
    const QString floorLog = log(QStringLiteral("floor"));
    for (int role = 0; role < 3; ++role) {
        if (scripts[role].isEmpty())
            continue;
        const QString text = scripts[role].join(QLatin1Char('\n')) + QLatin1Char('\n');
        if (role == 0 && c.isPostgres()) {
            const Floor::Psql psql(c, floorLog);
            seconds += wholeProcesses ? psql.wall(text, {}) : psql.timed(text, {});
        } else if (wholeProcesses) {
            seconds += Floor::sqliteShell(targets[role], text, c.scratch, floorLog);
        } else {
            Floor::Sqlite db(targets[role]);
            QVariantMap none;
            seconds += db.run(lists[role], none);
        }
    }
    return seconds;
}

// ---- set-up and undo ----

void Bench::before(Id id, Context& c, Db& repo)
{
    if (id == Id::W13) {
        // The version the large cycle is carried into, the same for every run and both sides.
        Dataset::removeSecondVersion(repo);
        c.secondVersion = Generator::addSecondVersion(repo, c.version).versionKey;
        vacuum(c, repo, QStringLiteral("tProcess, tVersion, tEnvironmentDetail"));
        return;
    }
    if (id == Id::W16) {
        prepareCopyTarget(c);
        return;
    }
    if (id == Id::W10) {
        addRequirementsUpTo(c, repo, kPrintedRequirements);
        return;
    }
    if (id == Id::W14) {
        saveSetFields(c, repo);
        return;
    }
    if (id != Id::W3 && id != Id::W21 && id != Id::W22 && id != Id::W23)
        return;
    // The export, the grid's sort and show, and the requirement choice need the million
    // requirements in the version: imported once, as the program imports them.
    const int maxKey =
        Values::intOr(repo.scalar(QStringLiteral("SELECT MAX(iRequirementKey) FROM tRequirement")));
    auto reader = RequirementsFileReader::open(c.requirementsFile);
    const auto result = RequirementsTransfer::importFrom(repo, c.version, *reader);
    if (!result.error.isEmpty())
        fail(QStringLiteral("Importing the requirements for the export failed: ") + result.error);
    vacuum(c, repo, QStringLiteral("tRequirement"));
    m_importedFrom = maxKey;
}

void Bench::after(Id id, Context& c, Db& repo)
{
    if (id == Id::W13) {
        Dataset::removeSecondVersion(repo);
        c.secondVersion = 0;
        vacuum(c, repo, QStringLiteral("tProcess, tVersion, tEnvironmentDetail"));
        return;
    }
    if (id == Id::W16) {
        copyBack(c);
        return;
    }
    if (id == Id::W10) {
        c.vars.insert(QStringLiteral("maxRequirement"), m_importedFrom);
        removeImported(c, repo);
        QFile::remove(c.scratch + QStringLiteral("/floor.pdf"));
        QFile::remove(c.scratch + QStringLiteral("/requirements.pdf"));
        return;
    }
    if (id != Id::W3 && id != Id::W21 && id != Id::W22 && id != Id::W23)
        return;
    c.vars.insert(QStringLiteral("maxRequirement"), m_importedFrom);
    removeImported(c, repo);
}

// W14's processes as generated: what the runs set is put back after each, so every run and
// the workloads after them find the data set as it was.
void Bench::saveSetFields(const Context& c, Db& repo)
{
    m_setFieldsSaved.clear();
    QSqlQuery q = repo.exec(
        QStringLiteral("SELECT iProcessKey, iProcessStatusKey, iProcessOwnerKey, "
                       "iProcessLastModifierKey, CAST(dProcessLastModifyDate AS TEXT) FROM "
                       "tProcess WHERE iProcessVerKey = ? ORDER BY sProcessName LIMIT ?"),
        {c.version, kSetFieldsCount});
    while (q.next())
        m_setFieldsSaved.push_back({q.value(1), q.value(2), q.value(3), q.value(4), q.value(0)});
    if (m_setFieldsSaved.size() != kSetFieldsCount)
        fail(QStringLiteral("The version holds %1 processes, not the %2 W14 sets")
                 .arg(m_setFieldsSaved.size())
                 .arg(kSetFieldsCount));
}

void Bench::restoreSetFields(const Context& c, Db& repo)
{
    // The date's own text back (SQLite keeps text; PostgreSQL reads it as a timestamp again).
    const QString date =
        c.isPostgres() ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
    Transaction t(repo);
    for (const QVariantList& row : std::as_const(m_setFieldsSaved))
        repo.execCached(QStringLiteral("UPDATE tProcess SET iProcessStatusKey = ?, "
                                       "iProcessOwnerKey = ?, iProcessLastModifierKey = ?, "
                                       "dProcessLastModifyDate = ") +
                            date + QStringLiteral(" WHERE iProcessKey = ?"),
                        row);
    t.commit();
    vacuum(c, repo, QStringLiteral("tProcess"));
}

// The version's requirements made up to `total` with rows of the import's full lengths; the
// rows added are removed again afterwards.
void Bench::addRequirementsUpTo(Context& c, Db& repo, int total)
{
    m_importedFrom =
        Values::intOr(repo.scalar(QStringLiteral("SELECT MAX(iRequirementKey) FROM tRequirement")));
    const int held = Values::intOr(repo.scalar(
        QStringLiteral("SELECT COUNT(*) FROM tRequirement WHERE iRequirementAppVerKey = ?"),
        {c.version}));
    Transaction t(repo);
    for (int i = held; i < total; ++i)
        repo.execCached(QStringLiteral("INSERT INTO tRequirement (iRequirementAppVerKey, "
                                       "sRequirementName, sRequirementDesc) VALUES (?, ?, ?)"),
                        {c.version, QStringLiteral("PRINT-%1").arg(i, 26, 10, QLatin1Char('0')),
                         QStringLiteral("Printed requirement %1 of the benchmark, described at "
                                        "length")
                             .arg(i, 6, 10, QLatin1Char('0'))});
    t.commit();
    vacuum(c, repo, QStringLiteral("tRequirement"));
}

void Bench::removeImported(Context& c, Db& repo)
{
    if (!c.vars.contains(QStringLiteral("maxRequirement")))
        return;
    repo.exec(QStringLiteral("DELETE FROM tRequirement WHERE iRequirementAppVerKey = ? AND "
                             "iRequirementKey > ?"),
              {c.version, c.vars.value(QStringLiteral("maxRequirement")).toInt()});
    c.vars.remove(QStringLiteral("maxRequirement"));
    vacuum(c, repo, QStringLiteral("tRequirement"));
}

// PostgreSQL keeps the rows a run deleted or rewrote until a vacuum: clear them, so that every
// run finds the tables as the first did.
void Bench::vacuum(const Context& c, Db& repo, const QString& tables)
{
    if (c.isPostgres())
        repo.exec(QStringLiteral("VACUUM ANALYZE ") + tables);
}

// ---- W16: copy-repository of the SQLite data set into PostgreSQL ----

namespace {
const QString kCopySchema = QStringLiteral("tarsel_w16");
const QString kCopyDsn = QStringLiteral("TarselBenchW16");
} // namespace

// An empty schema in the benchmark's database, and a data source whose search path is that
// schema (the bench's own data source copied from odbc.ini with ConnSettings added).
void Bench::prepareCopyTarget(const Context& c)
{
    Floor::Psql(c, log(QStringLiteral("w16")))
        .run(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE;\nCREATE SCHEMA %1;\n")
                 .arg(kCopySchema));
    const QString shared = qEnvironmentVariable("ODBCINI").isEmpty()
                               ? QStringLiteral("/etc/odbc.ini")
                               : qEnvironmentVariable("ODBCINI");
    QSettings source(shared, QSettings::IniFormat);
    source.beginGroup(c.dsn);
    QString entry = QStringLiteral("[%1]\n").arg(kCopyDsn);
    for (const QString& key : source.childKeys())
        entry += key + QLatin1Char('=') + source.value(key).toString() + QLatin1Char('\n');
    if (source.childKeys().isEmpty())
        fail(QStringLiteral("W16: the data source %1 is not in %2").arg(c.dsn, shared));
    entry += QStringLiteral("ConnSettings=SET search_path TO %1\n").arg(kCopySchema);
    m_copyIni = c.scratch + QStringLiteral("/w16-odbc.ini");
    QFile ini(m_copyIni);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(entry.toUtf8()) != entry.toUtf8().size())
        fail(QStringLiteral("W16: could not write ") + m_copyIni);
}

void Bench::emptyCopyTarget(const Context& c)
{
    Floor::Psql(c, log(QStringLiteral("w16")))
        .run(QStringLiteral("DROP SCHEMA %1 CASCADE;\nCREATE SCHEMA %1;\n").arg(kCopySchema));
}

void Bench::checkCopyTarget(Db& repo, bool floor)
{
    // Every step row arrived, on either side.
    auto sqlite = m_sqlite.openRepository(QStringLiteral("bench-w16-source"));
    const qint64 steps = sqlite->scalar(QStringLiteral("SELECT count(*) FROM tStep")).toLongLong();
    const qint64 copied =
        repo.scalar(QStringLiteral("SELECT count(*) FROM %1.tstep").arg(kCopySchema)).toLongLong();
    expect(copied, steps, QStringLiteral("copy holds steps:"), floor);
}

double Bench::copyRun(Context& c, Db& repo, Report::Row& row)
{
    Spawn::Options o;
    o.environment = {QStringLiteral("ODBCINI=") + m_copyIni};
    o.outputFile = log(QStringLiteral("w16-tarsel"));
    o.stdoutFile = c.scratch + QStringLiteral("/w16-report.txt");
    const Spawn::Run run = Spawn::run(
        QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel-admin"),
        {QStringLiteral("copy-repository"), QStringLiteral("--from"), QStringLiteral("--sqlite"),
         m_sqlite.repository, QStringLiteral("--to"), QStringLiteral("--dsn"), kCopyDsn},
        o);
    if (!run.ok())
        fail(QStringLiteral("Tarsel's copy failed:\n") + Spawn::tail(o.outputFile, 5));
    row.peakMb = qMax(row.peakMb, run.peakMb);
    checkCopyTarget(repo, false);
    QFile report(o.stdoutFile);
    if (report.open(QIODevice::ReadOnly))
        m_copyReport = QString::fromUtf8(report.readAll());
    emptyCopyTarget(c);
    return run.seconds;
}

// The floor: every table exported by sqlite3 as CSV, then psql creating the tables and indexes
// and loading each file with \copy. Both tools' whole runs.
double Bench::copyFloor(Context& c, Db& repo)
{
    auto sqlite = m_sqlite.openRepository(QStringLiteral("bench-w16-tables"));
    QStringList tables;
    {
        QSqlQuery q = sqlite->exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (q.next())
            tables << q.value(0).toString();
    }
    sqlite.reset();
    QString exportScript = QStringLiteral(".mode csv\n");
    QString load = QStringLiteral("SET search_path TO %1;\n").arg(kCopySchema);
    // The tables as Tarsel's schema file creates them, the indexes after the rows.
    QString tablesSql, indexesSql;
    Schema::repositoryTables(false); // makes the schema files readable
    QFile schemaFile(QStringLiteral(":/schema/repository-postgres.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("W16: the schema file is missing"));
    for (const QString& line : QString::fromUtf8(schemaFile.readAll()).split(QLatin1Char('\n')))
        (line.startsWith(QLatin1String("CREATE INDEX")) ? indexesSql : tablesSql) += line + '\n';
    load += tablesSql;
    for (const QString& t : std::as_const(tables)) {
        const QString file = c.scratch + QStringLiteral("/w16-") + t + QStringLiteral(".csv");
        exportScript += QStringLiteral(".once %1\nSELECT * FROM %2;\n")
                            .arg(quotedPath(file, QLatin1Char('"')), t);
        load +=
            QStringLiteral("\\copy %1 FROM %2 CSV\n").arg(t, quotedPath(file, QLatin1Char('\'')));
    }
    load += indexesSql;
    const double exportSeconds = Floor::sqliteShell(m_sqlite.repository, exportScript, c.scratch,
                                                    log(QStringLiteral("floor")));
    const double loadSeconds = Floor::Psql(c, log(QStringLiteral("floor"))).wall(load, {});
    checkCopyTarget(repo, true);
    emptyCopyTarget(c);
    for (const QString& t : std::as_const(tables))
        QFile::remove(c.scratch + QStringLiteral("/w16-") + t + QStringLiteral(".csv"));
    return exportSeconds + loadSeconds;
}

// Once after the runs: the data set copied into PostgreSQL and from there into a new SQLite
// file; both copies must report the same rows and checksums for every table.
void Bench::copyBack(const Context& c)
{
    const QString admin = QCoreApplication::applicationDirPath() + QStringLiteral("/tarsel-admin");
    const QString back = c.scratch + QStringLiteral("/w16-back.mdb");
    QFile::remove(back);
    const auto copy = [&](const QStringList& from, const QStringList& to, const QString& name) {
        Spawn::Options o;
        o.environment = {QStringLiteral("ODBCINI=") + m_copyIni};
        o.outputFile = log(QStringLiteral("w16-") + name);
        o.stdoutFile = c.scratch + QStringLiteral("/w16-") + name + QStringLiteral(".txt");
        const Spawn::Run run =
            Spawn::run(admin,
                       QStringList{QStringLiteral("copy-repository"), QStringLiteral("--from")} +
                           from + QStringList{QStringLiteral("--to")} + to,
                       o);
        if (!run.ok())
            fail(QStringLiteral("W16: the copy %1 failed:\n").arg(name) +
                 Spawn::tail(o.outputFile, 5));
        QFile f(o.stdoutFile);
        f.open(QIODevice::ReadOnly);
        // The table of rows and checksums, names compared without regard to case.
        return QString::fromUtf8(f.readAll()).section(QLatin1Char('\n'), 2).toLower();
    };
    const QString there = copy({QStringLiteral("--sqlite"), m_sqlite.repository},
                               {QStringLiteral("--dsn"), kCopyDsn}, QStringLiteral("there"));
    const QString andBack = copy({QStringLiteral("--dsn"), kCopyDsn},
                                 {QStringLiteral("--sqlite"), back}, QStringLiteral("back"));
    emptyCopyTarget(c);
    QFile::remove(back);
    if (there != andBack)
        fail(QStringLiteral("W16: the copy back into SQLite reports other checksums than the "
                            "copy into PostgreSQL:\n%1\n---\n%2")
                 .arg(there, andBack));
    say(QStringLiteral("  W16: copied into PostgreSQL and back into SQLite, every table's rows "
                       "and checksum equal:\n") +
        there);
}
