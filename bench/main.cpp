#include "Bench.h"
#include "Child.h"
#include "data/DbError.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

int usageError(const QString& message)
{
    std::fprintf(stderr, "tarsel-bench: %s\nRun tarsel-bench --help for the options.\n",
                 message.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (Child::isChild(argc, argv))
        return Child::main(argc, argv);

    // The W10 floor paints text into a PDF, which needs fonts, and the W22 floor shows a table
    // view: a widget application, off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarsel-bench"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Measures Tarsel on a large generated repository against the floor: the same work done "
        "straight by the database (sqlite3, psql). Prints a table and writes it as CSV."));
    p.addHelpOption();
    p.addOption({QStringLiteral("scale"), QStringLiteral("Size of the data set (1: the full one)."),
                 QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the generated data."),
                 QStringLiteral("S"), QStringLiteral("1")});
    p.addOption({QStringLiteral("dsn"),
                 QStringLiteral("Also measure PostgreSQL through this ODBC data source (an empty "
                                "database, or one an earlier run generated)."),
                 QStringLiteral("NAME")});
    p.addOption({QStringLiteral("no-sqlite"),
                 QStringLiteral("Measure PostgreSQL only (the SQLite data set is still made: the "
                                "floor's SELECTs are captured on it).")});
    p.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each workload and floor."),
                 QStringLiteral("N"), QStringLiteral("5")});
    p.addOption({QStringLiteral("only"),
                 QStringLiteral("The workloads to run, e.g. W1,W4 (default: all)."),
                 QStringLiteral("LIST")});
    p.addOption({QStringLiteral("work"),
                 QStringLiteral("Folder for the data sets, logs and results (default: "
                                "/tmp/tarsel-bench/scale-N-seed-S)."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("history"),
                 QStringLiteral("Measure each engine again with the change history kept (its "
                                "tables added for that pass and dropped after it).")});
    p.addOption({QStringLiteral("csv"),
                 QStringLiteral("Where the CSV goes (default: results.csv in the work folder)."),
                 QStringLiteral("FILE")});
    if (!p.parse(QCoreApplication::arguments()))
        return usageError(p.errorText());
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    if (!p.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument ") + p.positionalArguments().first());

    Bench::Options o;
    bool ok = false;
    o.scale = p.value(QStringLiteral("scale")).toDouble(&ok);
    if (!ok || !std::isfinite(o.scale) || o.scale <= 0 || o.scale > 10)
        return usageError(QStringLiteral("--scale needs a number above 0 and at most 10, not '%1'")
                              .arg(p.value(QStringLiteral("scale"))));
    o.seed = p.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok)
        return usageError(QStringLiteral("--seed needs a whole number, not '%1'")
                              .arg(p.value(QStringLiteral("seed"))));
    o.runs = p.value(QStringLiteral("runs")).toInt(&ok);
    if (!ok || o.runs < 1 || o.runs > 100)
        return usageError(QStringLiteral("--runs needs a number from 1 to 100, not '%1'")
                              .arg(p.value(QStringLiteral("runs"))));
    o.dsn = p.value(QStringLiteral("dsn"));
    o.sqlite = !p.isSet(QStringLiteral("no-sqlite"));
    if (!o.sqlite && o.dsn.isEmpty())
        return usageError(QStringLiteral("--no-sqlite leaves nothing to measure without --dsn"));
    if (p.isSet(QStringLiteral("only"))) {
        for (const QString& n : p.value(QStringLiteral("only")).split(QLatin1Char(','))) {
            const auto id = Workloads::byName(n.trimmed());
            if (!id)
                return usageError(QStringLiteral("no workload '%1' (W1 to W24)")
                                      .arg(n.trimmed()));
            o.workloads << *id;
        }
    } else {
        for (const Workloads::Workload& w : Workloads::all())
            o.workloads << w.id;
    }
    o.work = p.isSet(QStringLiteral("work"))
                 ? QDir(p.value(QStringLiteral("work"))).absolutePath()
                 : QStringLiteral("/tmp/tarsel-bench/scale-%1-seed-%2").arg(o.scale).arg(o.seed);
    // The window keeps its place and the process list's filters per user: measured against
    // settings of its own, a filter the user left set never narrows what a workload sees.
    const QString config = o.work + QStringLiteral("/config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    o.csv = p.value(QStringLiteral("csv"));
    o.history = p.isSet(QStringLiteral("history"));

    try {
        return Bench(o).run();
    } catch (const DbError& e) {
        std::fprintf(stderr, "tarsel-bench: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarsel-bench: %s\n", e.what());
    }
    return 1;
}
