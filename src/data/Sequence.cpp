#include "data/Sequence.h"

#include "data/Db.h"

#include <QSqlQuery>
#include <QString>

namespace Sequence {

QString orderBy(const SequenceTable& t)
{
    return QStringLiteral("%1, %2").arg(QLatin1String(t.number), QLatin1String(t.key));
}

void lockOwner(Db& db, const SequenceTable& t, int parentKey)
{
    if (db.engine() == Db::Engine::Sqlite)
        return;
    const QString parent = QLatin1String(t.parent);
    QSqlQuery& q = db.execCached(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? FOR UPDATE")
                                     .arg(parent, QLatin1String(t.owner)),
                                 {parentKey});
    const bool found = q.next();
    q.finish();
    if (!found)
        throw DbError(
            QStringLiteral("The record no longer exists: another user may have deleted it."));
}

bool sameKeys(const QVector<int>& shown, const NamedKeys& stored)
{
    if (shown.size() != stored.size())
        return false;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i] != stored[i].key)
            return false;
    return true;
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
