#include "Bench.h"

#include "Child.h"
#include "Dataset.h"
#include "Floor.h"
#include "Operations.h"
#include "Spawn.h"
#include "data/Db.h"
#include "data/Values.h"
#include "requirements/RequirementsTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    QVector<Report::Row> rows;
    if (m_options.sqlite)
        measureEngine(m_sqlite, rows);
    if (postgres)
        measureEngine(*postgres, rows);

    std::sort(rows.begin(), rows.end(), [](const Report::Row& a, const Report::Row& b) {
        return a.workload != b.workload ? a.workload < b.workload : a.engine > b.engine;
    });
    say(QString());
    say(Report::table(rows));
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

void Bench::measureEngine(Context& c, QVector<Report::Row>& rows)
{
    auto repo = c.openRepository(QStringLiteral("bench-parent"));
    // Reading workloads first, on the data as generated; then the writing ones.
    const Id order[] = {Id::W1, Id::W7, Id::W11, Id::W15, Id::W4,  Id::W5,  Id::W6,  Id::W12,
                        Id::W8, Id::W9, Id::W2,  Id::W3,  Id::W10, Id::W21, Id::W22, Id::W23};
    for (Id id : order) {
        if (!m_options.workloads.contains(id))
            continue;
        Report::Row row;
        row.workload = id;
        row.engine = c.engineName();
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
    case Id::W15:
        values.insert(QStringLiteral("environment"), c.environment);
        seconds = script(c, QStringLiteral("w15.sql"), values);
        break;
    case Id::W10:
        seconds = Floor::requirementsPdf(repo, c.version, c.scratch + QStringLiteral("/floor.pdf"));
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
    case Id::W6:
    case Id::W12:
        expect(count(repo,
                     QStringLiteral("SELECT COUNT(DISTINCT iProcessSequenceNum) FROM "
                                    "tCycleProcess WHERE iCycleKey = ? AND "
                                    "iProcessSequenceNum BETWEEN 1 AND ?"),
                     {c.bigCycle, c.bigCyclePositions}),
               c.bigCyclePositions, QStringLiteral("cycle holds positions 1 to N:"), side.floor);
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
    case Id::W4:
        Operations::deleteProcess(repo, c, Operations::processByName(repo, c, side.processCopy));
        vacuum(c, repo, QStringLiteral("tStep, tStepWindow, tKeywordRel, tProcess"));
        break;
    case Id::W5:
        vacuum(c, repo, QStringLiteral("tStep, tStepWindow, tKeywordRel, tProcess"));
        break;
    case Id::W6:
        vacuum(c, repo, QStringLiteral("tCycleProcess, tCycle"));
        break;
    case Id::W12:
        Dataset::dropSavedCyclePositions(repo, c);
        vacuum(c, repo, QStringLiteral("tCycleProcess, tCycle"));
        break;
    case Id::W8:
        vacuum(c, repo, QStringLiteral("tScheduleCycles, tSchedule"));
        break;
    case Id::W9:
        Operations::deleteCycle(repo, Operations::cycleByName(repo, c, side.cycleCopy));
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
    if (id == Id::W10) {
        addRequirementsUpTo(c, repo, kPrintedRequirements);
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
