#include "AdminCli.h"

#include "AddIndexes.h"
#include "AdminArguments.h"
#include "AutomationCommands.h"

#include "Generator.h"
#include "Targets.h"
#include "TutorialLayout.h"
#include "data/Schema.h"
#include "transfer/CopyCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>
#include <functional>
#include <optional>

namespace AdminCli {

namespace {

// --sqlite FILE or --dsn NAME, exactly one of them.
struct RepositoryTarget {
    QString sqlite;
    QString dsn;

    static RepositoryTarget from(const Arguments& a)
    {
        RepositoryTarget t{a.value(QStringLiteral("sqlite")), a.value(QStringLiteral("dsn"))};
        if (t.sqlite.isEmpty() == t.dsn.isEmpty())
            throw UsageError{QStringLiteral("Give either --sqlite FILE or --dsn NAME.")};
        return t;
    }
    QString describe() const
    {
        return sqlite.isEmpty() ? QStringLiteral("ODBC data source \"%1\"").arg(dsn)
                                : QStringLiteral("SQLite file %1").arg(sqlite);
    }
    // Opens the target, refusing one that holds data; a new SQLite file is registered with
    // `created` so that a failure later removes it again.
    std::unique_ptr<Db> open(Targets::CreatedFiles& created) const
    {
        if (!dsn.isEmpty())
            return Targets::odbcWithoutRepository(dsn, QStringLiteral("admin-repository"));
        auto db = Targets::newSqliteFile(sqlite, QStringLiteral("admin-repository"));
        created.add(sqlite);
        return db;
    }
};

int createRepository(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, {QStringLiteral("sqlite"), QStringLiteral("dsn")}, {},
                      {QStringLiteral("with-history")});
    if (a.help()) {
        out << usage();
        return 0;
    }
    const RepositoryTarget target = RepositoryTarget::from(a);
    Targets::CreatedFiles created;
    auto db = target.open(created);
    Schema::createRepository(*db);
    const bool history = a.isSet(QStringLiteral("with-history"));
    if (history)
        Schema::createHistory(*db);
    db.reset();
    created.keep();
    out << "Created an empty repository" << (history ? " that keeps a change history" : "")
        << " in the " << target.describe() << ".\n";
    return 0;
}

// A new SQLite file, filled by `fill`; removed again when filling fails.
int createSqliteFile(const QStringList& args, QTextStream& out, const QString& connection,
                     const std::function<void(Db&)>& fill, const QString& done)
{
    const Arguments a(args, {}, {QStringLiteral("FILE")});
    if (a.help()) {
        out << usage();
        return 0;
    }
    const QString path = a.positional(0);
    Targets::CreatedFiles created;
    auto db = Targets::newSqliteFile(path, connection);
    created.add(path);
    fill(*db);
    db.reset();
    created.keep();
    out << done.arg(path) << "\n";
    return 0;
}

int createTestData(const QStringList& args, QTextStream& out)
{
    return createSqliteFile(args, out, QStringLiteral("admin-testdata"), Schema::createTestData,
                            QStringLiteral("Created the test-data file %1 holding an empty "
                                           "tFileInstance."));
}

int createUserData(const QStringList& args, QTextStream& out)
{
    // Tarsel opens the user-data file at start-up and reads no table of it.
    return createSqliteFile(
        args, out, QStringLiteral("admin-userdata"), [](Db&) {},
        QStringLiteral("Created the user-data file %1."));
}

int tutorial(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, {}, {QStringLiteral("FOLDER")});
    if (a.help()) {
        out << usage();
        return 0;
    }
    const TutorialLayout::Result r = TutorialLayout::layOut(a.positional(0));
    const TutorialData::Summary& s = r.summary;
    const QDir root(r.folder);
    out << "Laid out the tutorial in " << r.folder << ":\n"
        << "  settings file  " << r.settingsFile << "\n"
        << "  repository     " << root.filePath(TutorialLayout::kRepository) << "\n"
        << "  test data      " << root.filePath(TutorialLayout::kTestData) << "\n"
        << "  user data      " << root.filePath(TutorialLayout::kUserData) << "\n"
        << "It holds " << s.apps << " applications in " << s.versions << " versions, "
        << s.processes << " processes (" << s.stateProcesses << " state processes) with "
        << s.stepWindows << " step windows and " << s.steps << " steps, " << s.cycles << " cycles, "
        << s.schedules << " schedules, " << s.requirements << " requirements, " << s.users
        << " users, " << s.keywords << " keywords and " << s.layouts << " record layouts with "
        << s.recordSets << " record sets.\n"
        << "The settings sign in as user " << s.userId << " in environment " << s.environment
        << ". Start Tarsel on it with:\n"
        << "  QUILLON_REGISTRY=" << r.settingsFile << " tarsel\n";
    return 0;
}

double parseScale(const QString& text)
{
    bool ok = false;
    const double scale = text.toDouble(&ok);
    // Keys are 32-bit: far beyond 1000 the counts would not fit.
    if (!ok || !std::isfinite(scale) || scale <= 0 || scale > 1000)
        throw UsageError{
            QStringLiteral("--scale needs a number above 0 and at most 1000, not '%1'.").arg(text)};
    return scale;
}

std::uint64_t parseSeed(const QString& text)
{
    bool ok = false;
    const qulonglong seed = text.toULongLong(&ok);
    if (!ok)
        throw UsageError{
            QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615, "
                           "not '%1'.")
                .arg(text)};
    return seed;
}

QString seconds(qint64 ms)
{
    return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// What the generator wrote, table by table.
void reportGenerated(QTextStream& out, const Generator::Result& r)
{
    out << "  users " << r.users << ", roles " << r.roles << ", statuses " << r.statuses
        << ", keywords " << r.keywords << "\n"
        << "  record layouts " << r.layouts << " with " << r.recordSets << " record sets\n"
        << "  requirements " << r.requirements << ", processes " << r.processes << " ("
        << r.stateProcesses << " state processes), step windows " << r.stepWindows << ", steps "
        << r.steps << "\n"
        << "  cycles " << r.cycles << " with " << r.cyclePositions << " positions, schedules "
        << r.schedules << " with " << r.schedulePositions << " positions, keyword assignments "
        << r.keywordRels << "\n";
}

// The rows a benchmark works on, by the names it finds them and by key.
void reportBenchmarkRows(QTextStream& out, const Generator::Result& r)
{
    out << "For the benchmark:\n"
        << "  environment   " << Generator::kEnvironment << "\n"
        << "  version       " << Generator::kAppName << " - " << Generator::kVersionId << " (key "
        << r.versionKey << ", " << r.plan.processes << " processes)\n"
        << "  user          " << Generator::kUserId << " (key " << r.userKey << ")\n"
        << "  " << Generator::kBigProcess << "   key " << r.bigProcessKey << ": "
        << r.plan.bigProcessWindows << " step windows of " << Generator::kStepsPerWindow
        << " steps\n"
        << "  " << Generator::kBigCycle << "     key " << r.bigCycleKey << ": "
        << r.plan.bigCyclePositions << " positions\n"
        << "  " << Generator::kBigSchedule << "  key " << r.bigScheduleKey << ": "
        << r.plan.bigSchedulePositions << " positions\n";
}

int generate(const QStringList& args, QTextStream& out)
{
    const Arguments a(args,
                      {QStringLiteral("scale"), QStringLiteral("seed"), QStringLiteral("sqlite"),
                       QStringLiteral("dsn"), QStringLiteral("testdata"),
                       QStringLiteral("requirements-file")},
                      {}, {QStringLiteral("second-version")});
    if (a.help()) {
        out << usage();
        return 0;
    }
    if (!a.isSet(QStringLiteral("scale")))
        throw UsageError{QStringLiteral("generate needs --scale N.")};
    const double scale = parseScale(a.value(QStringLiteral("scale")));
    const std::uint64_t seed =
        a.isSet(QStringLiteral("seed")) ? parseSeed(a.value(QStringLiteral("seed"))) : 1;
    const RepositoryTarget target = RepositoryTarget::from(a);
    const QString testData = a.value(QStringLiteral("testdata"));
    if (testData.isEmpty())
        throw UsageError{QStringLiteral("generate needs --testdata FILE.")};
    const QString requirementsFile = a.value(QStringLiteral("requirements-file"));
    QStringList files{testData};
    if (!target.sqlite.isEmpty())
        files << target.sqlite;
    if (!requirementsFile.isEmpty())
        files << requirementsFile;
    for (int i = 0; i < files.size(); ++i)
        for (int j = i + 1; j < files.size(); ++j)
            if (QFileInfo(files[i]).absoluteFilePath() == QFileInfo(files[j]).absoluteFilePath())
                throw UsageError{QStringLiteral("%1 is named twice; every file must be a new one.")
                                     .arg(files[i])};
    // Refuse every existing target before anything is made.
    for (const QString& f : files)
        Targets::requireNewFile(f);

    QElapsedTimer clock;
    clock.start();
    Targets::CreatedFiles created;
    auto repo = target.open(created);
    auto td = Targets::newSqliteFile(testData, QStringLiteral("admin-testdata"));
    created.add(testData);
    Schema::createRepository(*repo);
    Schema::createTestData(*td);
    Generator::Result r;
    Generator::SecondVersion second;
    try {
        r = Generator::fill(*repo, *td, scale, seed);
        if (a.isSet(QStringLiteral("second-version")))
            second = Generator::addSecondVersion(*repo, r.versionKey);
    } catch (const DbError& e) {
        if (!target.dsn.isEmpty())
            throw DbError(e.message() +
                          QStringLiteral(" (Nothing was generated; the data source keeps the "
                                         "empty repository tables.)"));
        throw;
    }
    const qint64 dbTime = clock.elapsed();
    repo.reset();
    td.reset();
    qint64 fileBytes = 0;
    if (!requirementsFile.isEmpty()) {
        fileBytes =
            Generator::writeRequirementsFile(requirementsFile, r.plan.fileRequirements, seed);
        created.add(requirementsFile);
    }
    created.keep();

    out << "Generated scale " << scale << " with seed " << seed << " into the " << target.describe()
        << " and the test-data file " << testData << " in " << seconds(dbTime) << " ("
        << r.statements << " statements):\n";
    reportGenerated(out, r);
    if (!requirementsFile.isEmpty())
        out << "  requirements file " << requirementsFile << ": " << r.plan.fileRequirements
            << " lines, " << fileBytes << " bytes, in " << seconds(clock.elapsed() - dbTime)
            << "\n";
    if (second.versionKey)
        out << "  version " << Generator::kAppName << " - " << Generator::kSecondVersionId
            << " (key " << second.versionKey << "): " << second.processes << " processes of the "
            << Generator::kVersionId << " names, " << second.missing << " missing, "
            << second.renamed << " renamed, " << second.otherCase << " in upper case, "
            << second.otherLayout << " on another record layout\n";
    reportBenchmarkRows(out, r);
    return 0;
}

// Opens an existing repository for a command that adds to it.
std::unique_ptr<Db> openRepository(const RepositoryTarget& target, const QString& connection)
{
    std::unique_ptr<Db> db;
    try {
        db = target.sqlite.isEmpty() ? Db::openOdbcDsn(target.dsn, connection)
                                     : Db::openSqliteFile(target.sqlite, connection);
    } catch (const DbError& e) {
        throw DbError(
            QStringLiteral("Could not open the %1: %2").arg(target.describe(), e.message()));
    }
    if (!Schema::hasRepositoryTables(*db))
        throw DbError(QStringLiteral("The %1 holds no repository (it has no table tProcess); "
                                     "nothing was changed.")
                          .arg(target.describe()));
    return db;
}

int addIndexes(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, {QStringLiteral("sqlite"), QStringLiteral("dsn")});
    if (a.help()) {
        out << usage();
        return 0;
    }
    const RepositoryTarget target = RepositoryTarget::from(a);
    const std::unique_ptr<Db> db = openRepository(target, QStringLiteral("admin-indexes"));
    const QVector<Schema::Index> added = AddIndexes::addMissing(*db);
    if (added.isEmpty()) {
        out << "The " << target.describe()
            << " already has every index Tarsel needs; nothing was added.\n";
        return 0;
    }
    out << "Added " << added.size() << (added.size() == 1 ? " index" : " indexes") << " to the "
        << target.describe() << ":\n";
    for (const Schema::Index& index : added)
        out << "  " << index.name << " on " << AddIndexes::describe(index) << "\n";
    return 0;
}

int addHistory(const QStringList& args, QTextStream& out)
{
    const Arguments a(args, {QStringLiteral("sqlite"), QStringLiteral("dsn")});
    if (a.help()) {
        out << usage();
        return 0;
    }
    const RepositoryTarget target = RepositoryTarget::from(a);
    auto db = openRepository(target, QStringLiteral("admin-history"));
    const QStringList tables{QStringLiteral("tChange"), QStringLiteral("tChangeField")};
    QStringList missing;
    for (const QString& t : tables)
        if (!db->hasTable(t))
            missing << t;
    // The indexes too: a run that stopped half way is completed by the next.
    Schema::createHistory(*db);
    if (missing.isEmpty()) {
        out << "The " << target.describe()
            << " already keeps a change history; its tables and indexes are complete.\n";
        return 0;
    }
    out << "Added the change history to the " << target.describe() << ": the table"
        << (missing.size() == 1 ? " " : "s ") << missing.join(QStringLiteral(" and "))
        << " and their indexes. Tarsel logs every change from its next start.\n";
    return 0;
}

using Command = std::function<int(const QStringList&, QTextStream&)>;

std::optional<Command> command(const QString& name)
{
    if (name == QLatin1String("create-repository"))
        return Command(createRepository);
    if (name == QLatin1String("create-testdata"))
        return Command(createTestData);
    if (name == QLatin1String("create-userdata"))
        return Command(createUserData);
    if (name == QLatin1String("tutorial"))
        return Command(tutorial);
    if (name == QLatin1String("generate"))
        return Command(generate);
    if (name == QLatin1String("add-indexes"))
        return Command(addIndexes);
    if (name == QLatin1String("add-history"))
        return Command(addHistory);

    return std::nullopt;
}

} // namespace

QString usage()
{
    const QString text = QStringLiteral(
        "Usage: tarsel-admin <command> [options]\n"
        "\n"
        "Prepares what Tarsel works on: repositories, test-data files, a tutorial, and\n"
        "generated data for benchmarks.\n"
        "Nothing that exists is ever overwritten: a file that exists, a folder that is not empty,\n"
        "or a data source that already holds the repository's tables, is refused.\n"
        "\n"
        "Commands:\n"
        "  create-repository (--sqlite FILE | --dsn NAME) [--with-history]\n"
        "      Creates the empty repository schema in a new SQLite file, or in the ODBC data\n"
        "      source NAME (as odbc.ini defines it); with --with-history, the change history's\n"
        "      tables as well.\n"
        "  create-testdata FILE\n"
        "      Creates a new SQLite test-data file holding the empty table tFileInstance.\n"
        "  create-userdata FILE\n"
        "      Creates a new, empty SQLite user-data file.\n"
        "  tutorial FOLDER\n"
        "      Lays out a complete tutorial in FOLDER (created when missing, else it must be\n"
        "      empty): the settings file FOLDER/quillon.reg, which starts Tarsel on the\n"
        "      tutorial when QUILLON_REGISTRY names it, and the databases beneath\n"
        "      FOLDER/Tutorial, filled with sample applications, processes, cycles and\n"
        "      schedules.\n"
        "  generate --scale N [--seed S] (--sqlite FILE | --dsn NAME) --testdata FILE\n"
        "           [--requirements-file FILE] [--second-version]\n"
        "      Fills a new repository and a new test-data file with generated data for the\n"
        "      benchmarks. At scale 1: one version with 100,000 processes (a tenth of them\n"
        "      state processes), 10,000 cycles, 2,000 schedules, 20,000 requirements, 500\n"
        "      keywords, 200 users, 100 record layouts of 20 record sets each; the process\n"
        "      \"BIG Process\" with 2,000 step windows of 50 steps, the cycle \"BIG Cycle\"\n"
        "      with 10,000 positions, the schedule \"BIG Schedule\" with 5,000 positions;\n"
        "      and, with --requirements-file, a tab-delimited file of 1,000,000\n"
        "      requirements. Other scales (0.01, say) scale every count. The same seed\n"
        "      (default 1) gives the same data. --second-version adds version 10.0, the\n"
        "      large version's processes again, most under the same names (some renamed,\n"
        "      some missing, some in upper case, some on another record layout) and no\n"
        "      cycles: what the cycles are carried forward into.\n"
        "  add-indexes (--sqlite FILE | --dsn NAME)\n"
        "      Adds to an existing repository the indexes Tarsel's lists need that it lacks,\n"
        "      and names each one added. It only ever adds indexes and is safe to run again.\n"
        "  add-history (--sqlite FILE | --dsn NAME)\n"
        "      Adds to an existing repository the two tables (tChange, tChangeField) and their\n"
        "      indexes in which Tarsel logs who changed what, when, from what to what. It only\n"
        "      adds what is missing and is safe to run again.\n"
        "%2"
        "\n"
        "Commands for pipelines (each has --help):\n"
        "%1"
        "  --help\n"
        "      Shows this text.\n"
        "\n"
        "Exit status: 0 when done, 1 when the work failed or was refused, 2 for bad arguments.\n");
    return text.arg(AutomationCommands::usage(), CopyCommand::usage());
}

bool needsGui(const QStringList& arguments)
{
    return !arguments.isEmpty() && AutomationCommands::needsGui(arguments.first());
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const auto fail = [&](const QString& message, int status) {
        err << "tarsel-admin: " << message << "\n\n" << usage();
        err.flush();
        out.flush();
        return status;
    };
    if (arguments.isEmpty())
        return fail(QStringLiteral("No command given."), 2);
    const QString name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        out << usage();
        out.flush();
        return 0;
    }
    if (const auto automation = AutomationCommands::command(name))
        return (*automation)(arguments.mid(1), out, err);
    // The copy reports its progress on standard error as it goes.
    const auto cmd = name == QLatin1String("copy-repository")
                         ? std::optional<Command>([&err](const QStringList& a, QTextStream& o) {
                               return CopyCommand::run(a, o, err);
                           })
                         : command(name);
    if (!cmd)
        return fail(QStringLiteral("Unknown command '%1'.").arg(name), 2);
    try {
        const int status = (*cmd)(arguments.mid(1), out);
        out.flush();
        return status;
    } catch (const UsageError& e) {
        return fail(e.message, 2);
    } catch (const DbError& e) {
        return fail(e.message(), 1);
    }
}

} // namespace AdminCli
