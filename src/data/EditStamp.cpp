#include "data/EditStamp.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QSqlQuery>

QString stampColumns(const StampColumns& c)
{
    return QStringLiteral("%1, CAST(%2 AS TEXT)").arg(QLatin1String(c.user), QLatin1String(c.date));
}

EditStamp stampAt(const QVariant& user, const QVariant& date)
{
    EditStamp s;
    if (!Values::isNull(user))
        s.userKey = Values::requireInt(user);
    if (!Values::isNull(date))
        s.date = date.toString();
    return s;
}

StampedSave checkUnchanged(Db& db, const StampColumns& c, int key, const EditStamp& opened)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(stampColumns(c), QLatin1String(c.table), QLatin1String(c.key));
    if (db.engine() != Db::Engine::Sqlite)
        sql += QStringLiteral(" FOR UPDATE");
    QSqlQuery q = db.exec(sql, {key});
    if (!q.next())
        return {StampedSave::Outcome::Deleted, {}};
    const EditStamp stored = stampAt(q.value(0), q.value(1));
    return {stored == opened ? StampedSave::Outcome::Saved : StampedSave::Outcome::Changed, stored};
}

namespace {

// " AND <user> = ? AND CAST(<date> AS TEXT) = ?", NULL parts compared with IS NULL ("= NULL"
// would never match).
QString whereStampIs(const StampColumns& c, const EditStamp& opened, QVariantList& bound)
{
    QString sql = QStringLiteral(" AND %1").arg(QLatin1String(c.user));
    if (opened.userKey) {
        sql += QStringLiteral(" = ?");
        bound << *opened.userKey;
    } else {
        sql += QStringLiteral(" IS NULL");
    }
    sql += QStringLiteral(" AND CAST(%1 AS TEXT)").arg(QLatin1String(c.date));
    if (opened.date) {
        sql += QStringLiteral(" = ?");
        bound << *opened.date;
    } else {
        sql += QStringLiteral(" IS NULL");
    }
    return sql;
}

} // namespace

StampedSave updateUnchanged(Db& db, const StampColumns& c, const QString& assignments,
                            const QVariantList& values, int key, const EditStamp& opened)
{
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(QLatin1String(c.table), assignments, QLatin1String(c.key));
    QVariantList bound = values;
    bound << key;
    sql += whereStampIs(c, opened, bound);
    sql += QStringLiteral(" RETURNING ") + stampColumns(c);
    {
        QSqlQuery q = db.exec(sql, bound);
        if (q.next())
            return {StampedSave::Outcome::Saved, stampAt(q.value(0), q.value(1))};
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(stampColumns(c), QLatin1String(c.table), QLatin1String(c.key)),
                          {key});
    if (!q.next())
        return {StampedSave::Outcome::Deleted, {}};
    return {StampedSave::Outcome::Changed, stampAt(q.value(0), q.value(1))};
}

StampedEdit stampEdit(Db& db, const StampColumns& c, int key, int userKey, const QDateTime& now,
                      const EditStamp& opened, const char* alsoReturn)
{
    // One statement while the row is as the editor holds it, the usual case; a second one
    // stamps it when another user's change stands between.
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                               .arg(QLatin1String(c.table), QLatin1String(c.user),
                                    QLatin1String(c.date), QLatin1String(c.key));
    // The column before the edit: RETURNING gives the row as updated, and this update leaves it.
    const QString returning =
        QStringLiteral(" RETURNING %1, %2").arg(stampColumns(c), QLatin1String(alsoReturn));
    for (const bool followed : {true, false}) {
        QVariantList bound{userKey, now, key};
        const QString sql =
            update + (followed ? whereStampIs(c, opened, bound) : QString()) + returning;
        QSqlQuery& q = db.execCached(sql, bound);
        if (q.next()) {
            StampedEdit out{stampAt(q.value(0), q.value(1)), followed, q.value(2)};
            q.finish();
            return out;
        }
        q.finish();
    }
    throw DbError(QStringLiteral("The record no longer exists: another user may have deleted it."));
}
