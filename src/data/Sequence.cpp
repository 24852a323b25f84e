#include "data/Sequence.h"

#include "data/Db.h"

#include <QSqlQuery>
#include <QString>
#include <algorithm>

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

void renumber(Db& db, const SequenceTable& t, int parentKey, int freeNumber, int gap)
{
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString number = QLatin1String(t.number);
    db.execCached(QStringLiteral("UPDATE %1 SET %3 = r.num "
                                 "FROM (SELECT k, CASE WHEN rn >= ? THEN rn + ? ELSE rn END AS num "
                                 "FROM (SELECT %2 AS k, row_number() OVER (ORDER BY %5) AS rn "
                                 "FROM %1 WHERE %4 = ?) ranked) r "
                                 "WHERE %1.%2 = r.k AND (%1.%3 IS NULL OR %1.%3 <> r.num)")
                      .arg(table, key, number, QLatin1String(t.parent), orderBy(t)),
                  {freeNumber, gap, parentKey});
}

QString placeholders(qsizetype n)
{
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return s;
}

namespace {

QVariantList keyValues(const QVector<int>& keys)
{
    QVariantList v;
    v.reserve(keys.size());
    for (int k : keys)
        v.push_back(k);
    return v;
}

QVector<int> distinct(const QVector<int>& keys)
{
    QVector<int> out;
    out.reserve(keys.size());
    for (int k : keys)
        if (!out.contains(k))
            out.push_back(k);
    return out;
}

[[noreturn]] void positionGone()
{
    throw DbError(QStringLiteral("The record no longer exists: another user may have deleted it."));
}

// `rows` ascending and distinct, each below n. One statement: the keyed rows take their rows,
// the others are ranked among themselves and skip the rows taken before them.
void placeSorted(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys,
                 const QVector<int>& rows)
{
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString number = QLatin1String(t.number);
    const qsizetype m = keys.size();
    QString values;
    QVariantList bound;
    bound.reserve(m * 3 + 3);
    bool contiguous = true;
    for (qsizetype i = 0; i < m; ++i) {
        values += QLatin1String(i == 0 ? "" : ", ") +
                  QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER))");
        // A row's number, and how many rows left to the others come before it.
        bound << keys[i] << rows[i] + 1 << rows[i] - int(i);
        contiguous = contiguous && rows[i] == rows[0] + i;
    }
    // A block (every move but a scattered Up or Down, or its undo) needs no count per row.
    QString skipped;
    if (contiguous) {
        skipped = QStringLiteral("CASE WHEN rn > ? THEN ? ELSE 0 END");
        bound << rows[0] << int(m);
    } else {
        skipped = QStringLiteral("(SELECT count(*) FROM moved WHERE moved.mfree < ranked.rn)");
    }
    bound << parentKey;
    db.exec(QStringLiteral("WITH moved(mk, mnum, mfree) AS (VALUES %5) "
                           "UPDATE %1 SET %3 = r.num "
                           "FROM (SELECT k, CASE WHEN mnum IS NOT NULL THEN mnum "
                           "ELSE rn + %6 END AS num "
                           "FROM (SELECT %1.%2 AS k, moved.mnum AS mnum, row_number() OVER "
                           "(PARTITION BY moved.mnum IS NULL ORDER BY %1.%3, %1.%2) AS rn "
                           "FROM %1 LEFT JOIN moved ON moved.mk = %1.%2 WHERE %1.%4 = ?) ranked) r "
                           "WHERE %1.%2 = r.k AND (%1.%3 IS NULL OR %1.%3 <> r.num)")
                .arg(table, key, number, QLatin1String(t.parent), values, skipped),
            bound);
}

} // namespace

Moved move(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys, Move how)
{
    const QVector<int> wanted = distinct(keys);
    Moved out;
    if (wanted.isEmpty())
        return out;
    // Where each key stands now, and the length of the list.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT k, rn, cnt FROM (SELECT %2 AS k, row_number() "
                               "OVER (ORDER BY %4) - 1 AS rn, count(*) OVER () AS cnt "
                               "FROM %1 WHERE %3 = ?) ranked WHERE k IN (%5) ORDER BY rn")
                    .arg(QLatin1String(t.table), QLatin1String(t.key), QLatin1String(t.parent),
                         orderBy(t), placeholders(wanted.size())),
                QVariantList{parentKey} + keyValues(wanted));
    int n = 0;
    while (q.next()) {
        out.keys.push_back(q.value(0).toInt());
        out.fromRows.push_back(q.value(1).toInt());
        n = q.value(2).toInt();
    }
    q.finish();
    if (out.keys.size() != wanted.size())
        positionGone();
    const int m = int(out.keys.size());
    out.toRows.resize(m);
    switch (how.kind) {
    case Move::Kind::Up:
        for (int i = 0, taken = -1; i < m; ++i)
            taken = out.toRows[i] = qMax(out.fromRows[i] - 1, taken + 1);
        break;
    case Move::Kind::Down:
        for (int i = m - 1, taken = n; i >= 0; --i)
            taken = out.toRows[i] = qMin(out.fromRows[i] + 1, taken - 1);
        break;
    case Move::Kind::ToRow: {
        const int first = qBound(0, how.row, n - m);
        for (int i = 0; i < m; ++i)
            out.toRows[i] = first + i;
        break;
    }
    }
    if (out.toRows != out.fromRows)
        placeSorted(db, t, parentKey, out.keys, out.toRows);
    return out;
}

void place(Db& db, const SequenceTable& t, int parentKey, QVector<int> keys, QVector<int> rows)
{
    if (keys.isEmpty())
        return;
    if (keys.size() != rows.size() || distinct(keys).size() != keys.size())
        throw DbError(QStringLiteral("Each position must be placed once."));
    QVector<int> order(keys.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rows[a] < rows[b]; });
    QVector<int> sortedKeys, sortedRows;
    for (int i : order) {
        sortedKeys.push_back(keys[i]);
        sortedRows.push_back(rows[i]);
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*), sum(CASE WHEN %2 IN (%4) THEN 1 ELSE 0 "
                                         "END) FROM %1 WHERE %3 = ?")
                              .arg(QLatin1String(t.table), QLatin1String(t.key),
                                   QLatin1String(t.parent), placeholders(keys.size())),
                          keyValues(sortedKeys) + QVariantList{parentKey});
    q.next();
    const int n = q.value(0).toInt();
    const int found = q.value(1).toInt();
    q.finish();
    if (found != keys.size())
        positionGone();
    // Distinct, ascending and inside the list, keeping the order asked for.
    const int m = int(sortedRows.size());
    for (int i = 0, taken = -1; i < m; ++i)
        taken = sortedRows[i] = qMax(qBound(0, sortedRows[i], n - (m - i)), taken + 1);
    placeSorted(db, t, parentKey, sortedKeys, sortedRows);
}

} // namespace Sequence
