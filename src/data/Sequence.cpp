#include "data/Sequence.h"

#include "data/Db.h"

#include <QString>

namespace Sequence {

QString orderBy(const SequenceTable& t)
{
    return QStringLiteral("%1, %2").arg(QLatin1String(t.number), QLatin1String(t.key));
}

void renumber(Db& db, const SequenceTable& t, int parentKey, int freeNumber)
{
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString number = QLatin1String(t.number);
    db.execCached(QStringLiteral("UPDATE %1 SET %3 = r.num "
                                 "FROM (SELECT k, CASE WHEN rn >= ? THEN rn + 1 ELSE rn END AS num "
                                 "FROM (SELECT %2 AS k, row_number() OVER (ORDER BY %5) AS rn "
                                 "FROM %1 WHERE %4 = ?) ranked) r "
                                 "WHERE %1.%2 = r.k AND (%1.%3 IS NULL OR %1.%3 <> r.num)")
                      .arg(table, key, number, QLatin1String(t.parent), orderBy(t)),
                  {freeNumber, parentKey});
}

} // namespace Sequence
