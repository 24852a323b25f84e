#pragma once

#include "Workloads.h"

#include <QString>
#include <QVector>

// The measured table: workload by engine, Tarsel's median against the floor's, and the
// targets each row is held to.
namespace Report {

struct Row {
    Workloads::Id workload;
    QString engine;                // "SQLite" or "PostgreSQL"
    bool history = false;          // measured with the change history kept
    QVector<double> tarsel, floor; // seconds, one per run
    double peakMb = 0;             // the highest of the runs
    qint64 statements = -1;        // Tarsel's round trips to the repository in one run
    QString error;                 // why the row is incomplete

    double tarselMedian() const;
    double floorMedian() const;
    double ratio() const; // 0 when either side is missing
    double targetRatio() const;
    double targetPeakMb() const;
    // "met", "MISSED" or "-" when there is no target or no measurement.
    QString verdict() const;
};

double median(QVector<double> values);

QString table(const QVector<Row>& rows);
// For each workload measured with and without the change history: Tarsel's median with it
// against without it, a line each.
QString historyCost(const QVector<Row>& rows);
void writeCsv(const QString& path, const QVector<Row>& rows); // throws std::runtime_error

} // namespace Report
