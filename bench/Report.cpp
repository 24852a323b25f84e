#include "Report.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <stdexcept>

namespace Report {

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Row::tarselMedian() const
{
    return median(tarsel);
}

double Row::floorMedian() const
{
    return median(floor);
}

double Row::ratio() const
{
    return tarsel.isEmpty() || floor.isEmpty() || floorMedian() <= 0
               ? 0
               : tarselMedian() / floorMedian();
}

double Row::targetRatio() const
{
    const Workloads::Workload& w = Workloads::get(workload);
    return engine == QLatin1String("SQLite") ? w.sqliteRatio : w.postgresRatio;
}

double Row::targetPeakMb() const
{
    return engine == QLatin1String("SQLite") ? Workloads::get(workload).sqlitePeakMb : 0;
}

QString Row::verdict() const
{
    if (!error.isEmpty() || ratio() == 0)
        return QStringLiteral("-");
    bool met = true;
    bool judged = false;
    if (targetRatio() > 0) {
        judged = true;
        met = met && ratio() <= targetRatio();
    }
    if (targetPeakMb() > 0) {
        judged = true;
        met = met && peakMb <= targetPeakMb();
    }
    return !judged ? QStringLiteral("-") : met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

namespace {

QString seconds(double s)
{
    return s >= 10    ? QString::number(s, 'f', 2)
           : s >= 0.1 ? QString::number(s, 'f', 3)
                      : QString::number(s, 'f', 4);
}

QString target(const Row& r)
{
    QStringList parts;
    if (r.targetRatio() > 0)
        parts << QStringLiteral("%1x").arg(r.targetRatio());
    if (r.targetPeakMb() > 0)
        parts << QStringLiteral("%1 MB").arg(r.targetPeakMb());
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

} // namespace

QString table(const QVector<Row>& rows)
{
    QString out;
    QTextStream s(&out);
    const auto line = [&](const QStringList& cells) {
        static const int widths[] = {3, -44, -19, 10, 10, 7, -14, 8, 8, -7};
        for (int i = 0; i < cells.size(); ++i) {
            const int w = widths[i];
            s << (w < 0 ? cells[i].leftJustified(-w) : cells[i].rightJustified(w)) << "  ";
        }
        s << "\n";
    };
    line({QStringLiteral(""), QStringLiteral("workload"), QStringLiteral("engine"),
          QStringLiteral("Tarsel s"), QStringLiteral("floor s"), QStringLiteral("ratio"),
          QStringLiteral("target"), QStringLiteral("peak MB"), QStringLiteral("stmts"),
          QStringLiteral("result")});
    for (const Row& r : rows) {
        const Workloads::Workload& w = Workloads::get(r.workload);
        line({QLatin1String(w.name), QLatin1String(w.title),
              r.history ? r.engine + QStringLiteral(", history") : r.engine,
              r.tarsel.isEmpty() ? QStringLiteral("-") : seconds(r.tarselMedian()),
              r.floor.isEmpty() ? QStringLiteral("-") : seconds(r.floorMedian()),
              r.ratio() > 0 ? QString::number(r.ratio(), 'f', 2) : QStringLiteral("-"), target(r),
              r.peakMb > 0 ? QString::number(r.peakMb, 'f', 0) : QStringLiteral("-"),
              r.statements >= 0 ? QString::number(r.statements) : QStringLiteral("-"),
              r.verdict()});
        if (!r.error.isEmpty())
            s << "     " << r.error << "\n";
    }
    return out;
}

QString historyCost(const QVector<Row>& rows)
{
    QString out;
    for (const Row& with : rows) {
        if (!with.history || with.tarsel.isEmpty())
            continue;
        for (const Row& without : rows)
            if (!without.history && without.workload == with.workload &&
                without.engine == with.engine && !without.tarsel.isEmpty() &&
                without.tarselMedian() > 0)
                out += QStringLiteral("%1 %2: with the change history %3 s against %4 s without "
                                      "(%5x)\n")
                           .arg(QLatin1String(Workloads::get(with.workload).name), with.engine,
                                seconds(with.tarselMedian()), seconds(without.tarselMedian()))
                           .arg(with.tarselMedian() / without.tarselMedian(), 0, 'f', 2);
    }
    return out;
}

void writeCsv(const QString& path, const QVector<Row>& rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw std::runtime_error("Could not write " + path.toStdString());
    QTextStream s(&f);
    const auto runs = [](const QVector<double>& v) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 6);
        return parts.join(QLatin1Char(' '));
    };
    const auto quoted = [](QString text) {
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    };
    s << "workload,title,engine,tarsel_median_s,floor_median_s,ratio,target_ratio,peak_mb,"
         "target_peak_mb,statements,result,tarsel_runs_s,floor_runs_s,error,history\n";
    for (const Row& r : rows) {
        const Workloads::Workload& w = Workloads::get(r.workload);
        s << w.name << ',' << quoted(QLatin1String(w.title)) << ',' << r.engine << ','
          << QString::number(r.tarselMedian(), 'f', 6) << ','
          << QString::number(r.floorMedian(), 'f', 6) << ',' << QString::number(r.ratio(), 'f', 3)
          << ',' << r.targetRatio() << ',' << QString::number(r.peakMb, 'f', 1) << ','
          << r.targetPeakMb() << ',' << r.statements << ',' << r.verdict() << ','
          << quoted(runs(r.tarsel)) << ',' << quoted(runs(r.floor)) << ',' << quoted(r.error) << ','
          << (r.history ? 1 : 0) << "\n";
    }
}

} // namespace Report
