#include "CopyCommand.h"

#include "AdminArguments.h"
#include "JetSource.h"
#include "RepositoryCopy.h"
#include "SqlSource.h"
#include "data/Db.h"

#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <memory>

namespace CopyCommand {

namespace {

using AdminCli::UsageError;

std::atomic<bool> g_stop{false};

extern "C" void onStopSignal(int)
{
    g_stop.store(true);
}

// Ctrl+C (and a plain kill) asks the copy to stop at the next row instead of ending the
// program with a half-written target.
class StopSignals {
public:
    StopSignals()
    {
        g_stop.store(false);
        m_int = std::signal(SIGINT, onStopSignal);
        m_term = std::signal(SIGTERM, onStopSignal);
    }
    ~StopSignals()
    {
        std::signal(SIGINT, m_int);
        std::signal(SIGTERM, m_term);
    }

private:
    void (*m_int)(int) = SIG_DFL;
    void (*m_term)(int) = SIG_DFL;
};

struct Place {
    QString kind; // sqlite, dsn, jet
    QString value;
};

struct Parsed {
    Place from;
    Place to;
    bool dryRun = false;
    bool help = false;
    QString charset;
};

Place place(const QStringList& words, const QString& side, const QStringList& kinds)
{
    if (words.size() != 2 || !words[0].startsWith(QLatin1String("--")) ||
        !kinds.contains(words[0].mid(2)))
        throw UsageError{
            QStringLiteral("%1 needs exactly one of %2.")
                .arg(side, side == QLatin1String("--from")
                               ? QStringLiteral("--sqlite FILE, --dsn NAME or --jet FILE")
                               : QStringLiteral("--sqlite NEW or --dsn NAME"))};
    if (words[1].isEmpty())
        throw UsageError{QStringLiteral("%1 %2 needs a value.").arg(side, words[0])};
    return {words[0].mid(2), words[1]};
}

Parsed parse(const QStringList& args)
{
    Parsed p;
    QStringList from, to;
    QStringList* current = nullptr;
    bool sawFrom = false, sawTo = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            p.help = true;
            return p;
        }
        if (a == QLatin1String("--dry-run")) {
            p.dryRun = true;
        } else if (a == QLatin1String("--charset")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                throw UsageError{QStringLiteral("--charset needs a value.")};
            p.charset = args[++i];
        } else if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            bool& seen = a == QLatin1String("--from") ? sawFrom : sawTo;
            if (seen)
                throw UsageError{QStringLiteral("%1 is given more than once.").arg(a)};
            seen = true;
            current = a == QLatin1String("--from") ? &from : &to;
        } else if (current) {
            *current << a;
        } else {
            throw UsageError{QStringLiteral("Unexpected argument '%1'.").arg(a)};
        }
    }
    if (!sawFrom || !sawTo)
        throw UsageError{QStringLiteral("copy-repository needs --from and --to.")};
    p.from = place(from, QStringLiteral("--from"),
                   {QStringLiteral("sqlite"), QStringLiteral("dsn"), QStringLiteral("jet")});
    p.to = place(to, QStringLiteral("--to"), {QStringLiteral("sqlite"), QStringLiteral("dsn")});
    if (!p.charset.isEmpty() && p.from.kind != QLatin1String("jet"))
        throw UsageError{QStringLiteral("--charset is for a Jet file (--from --jet FILE).")};
    if (p.from.kind != QLatin1String("dsn") && p.to.kind == QLatin1String("sqlite") &&
        QFileInfo(p.from.value).absoluteFilePath() == QFileInfo(p.to.value).absoluteFilePath())
        throw UsageError{QStringLiteral("The source and the target are the same file.")};
    return p;
}

QString describe(const Place& p)
{
    if (p.kind == QLatin1String("dsn"))
        return QStringLiteral("ODBC data source \"%1\"").arg(p.value);
    if (p.kind == QLatin1String("jet"))
        return QStringLiteral("Jet file %1").arg(p.value);
    return QStringLiteral("SQLite file %1").arg(p.value);
}

void printTable(QTextStream& out, const Transfer::CopyReport& report, bool verified)
{
    int width = 5;
    for (const auto& t : report.tables)
        width = std::max(width, int(t.table.size()));
    out << QStringLiteral("Table").leftJustified(width + 2)
        << QStringLiteral("Rows").rightJustified(10) << "  "
        << QStringLiteral("Checksum").leftJustified(16);
    if (verified)
        out << "  OK";
    out << "\n";
    for (const auto& t : report.tables) {
        out << t.table.leftJustified(width + 2) << QString::number(t.rows).rightJustified(10)
            << "  " << t.checksum;
        if (verified)
            out << "  " << (t.ok ? "ok" : "DIFFERS");
        out << "\n";
    }
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "  copy-repository --from (--sqlite FILE | --dsn NAME | --jet FILE)\n"
        "                  --to (--sqlite NEW | --dsn NAME) [--dry-run] [--charset NAME]\n"
        "      Copies every table of a repository (the suite's other modules' tables too)\n"
        "      into a new SQLite file or into a data source that holds none of its tables:\n"
        "      keys kept, key counters set past the largest key, the indexes add-indexes\n"
        "      adds. All or nothing; every value is read back and compared before it says\n"
        "      so, table by table (rows and checksum). A Jet file (.mdb of a Windows\n"
        "      installation) is read through libmdb; --charset names a Jet 3 file's code page\n"
        "      (default CP1252). --dry-run reads everything and prints what it would write.\n"
        "      Ctrl+C stops it and leaves no target behind.\n");
}

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const Parsed p = parse(args);
    if (p.help) {
        out << "Usage:\n" << usage();
        return 0;
    }
    // From here on Ctrl+C stops the copy cleanly, opening the source included.
    StopSignals stopSignals;
    err << "Opening the " << describe(p.from) << "\n";
    err.flush();
    std::unique_ptr<Db> sourceDb;
    std::unique_ptr<Transfer::Source> source;
    try {
        if (p.from.kind == QLatin1String("sqlite"))
            sourceDb = Db::openSqliteFile(p.from.value, QStringLiteral("copy-source"));
        else if (p.from.kind == QLatin1String("dsn"))
            sourceDb = Db::openOdbcDsn(p.from.value, QStringLiteral("copy-source"));
    } catch (const DbError& e) {
        throw DbError(
            QStringLiteral("Could not open the %1: %2").arg(describe(p.from), e.message()));
    }
    if (sourceDb) {
        if (sourceDb->engine() == Db::Engine::OtherOdbc)
            throw DbError(QStringLiteral("The %1 is no PostgreSQL database; only SQLite, "
                                         "PostgreSQL and Jet files can be read.")
                              .arg(describe(p.from)));
        source = std::make_unique<Transfer::SqlSource>(*sourceDb, describe(p.from));
    } else {
        source = std::make_unique<Transfer::JetSource>(p.from.value, p.charset);
    }

    Transfer::Target target;
    (p.to.kind == QLatin1String("sqlite") ? target.sqlite : target.dsn) = p.to.value;
    Transfer::CopyOptions options;
    options.dryRun = p.dryRun;
    options.progress = [&err](const QString& line) {
        err << line << "\n";
        err.flush();
    };
    options.stopRequested = [] { return g_stop.load(); };
    Transfer::CopyReport report;
    try {
        report = Transfer::copyRepository(*source, target, options);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Copying the %1 into the %2 failed: %3")
                          .arg(describe(p.from), target.describe(), e.message()));
    }
    qint64 rows = 0;
    for (const auto& t : report.tables)
        rows += t.rows;
    if (p.dryRun) {
        out << "Dry run: nothing was written. The copy of the " << describe(p.from) << " into the "
            << target.describe() << " maps the columns' types\n\n"
            << report.mapping.join(QStringLiteral("\n")) << "\n\nand would run:\n\n"
            << report.statements.join(QStringLiteral("\n")) << "\n\nand write " << rows
            << " rows:\n";
        printTable(out, report, false);
        return 0;
    }
    out << "Copied the " << describe(p.from) << " into the " << target.describe() << ": "
        << report.tables.size() << " tables, " << rows << " rows, " << report.indexes.size()
        << " indexes added. Every value was read back and matches the source:\n";
    printTable(out, report, true);
    return 0;
}

} // namespace CopyCommand
