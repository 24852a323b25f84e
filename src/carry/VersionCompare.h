#pragma once

#include <QString>
#include <QVector>

class Db;

// Two versions side by side: the processes and cycles only one of them has, the processes of
// the same name whose attributes differ, and the cycles of the same name whose sequences differ
// (by process name, position by position). Names compare exactly.
namespace VersionCompare {

struct Difference {
    QString kind; // "process" or "cycle"
    QString name;
    QString what; // "only in A", "status", "sequence", ...
    QString inFirst;
    QString inSecond;
};

// In this order: processes only in the first, only in the second, then those that differ (by
// name, one row per attribute); the same for cycles. A few statements for each version.
QVector<Difference> compare(Db& db, int firstVersionKey, int secondVersionKey);

// The report's body (HTML), the versions named by their texts.
QString reportHtml(const QVector<Difference>& differences, const QString& firstText,
                   const QString& secondText);

} // namespace VersionCompare
