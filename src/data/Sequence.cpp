#include "data/Sequence.h"

#include "data/Db.h"
#include "data/TextRows.h"

#include <QHash>
#include <QSet>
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

std::optional<NamedKeys> ifOther(const QVector<int>& shown, NamedKeys stored)
{
    bool same = shown.size() == stored.size();
    for (qsizetype i = 0; same && i < shown.size(); ++i)
        same = shown[i] == stored[i].key;
    if (same)
        return std::nullopt;
    return stored;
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

namespace {
// How the owner's rows stand: how many, and whether they are numbered 1..n in list order (no
// gap, repeat or NULL), which every edit leaves.
struct Numbering {
    int count = 0;
    bool dense = false;
};

Numbering numbering(Db& db, const SequenceTable& t, int parentKey)
{
    QSqlQuery& q = db.execCached(
        QStringLiteral("SELECT count(*), count(%3), min(%3), max(%3), count(DISTINCT %3) "
                       "FROM %1 WHERE %2 = ?")
            .arg(QLatin1String(t.table), QLatin1String(t.parent), QLatin1String(t.number)),
        {parentKey});
    Numbering out;
    if (q.next()) {
        out.count = q.value(0).toInt();
        out.dense =
            out.count == 0 || (q.value(1).toInt() == out.count && q.value(2).toInt() == 1 &&
                               q.value(3).toInt() == out.count && q.value(4).toInt() == out.count);
    }
    q.finish();
    return out;
}
} // namespace

void shiftFrom(Db& db, const SequenceTable& t, int parentKey, int from, int by)
{
    if (by == 0)
        return;
    db.execCached(
        QStringLiteral("UPDATE %1 SET %3 = %3 + ? WHERE %2 = ? AND %3 >= ?")
            .arg(QLatin1String(t.table), QLatin1String(t.parent), QLatin1String(t.number)),
        {by, parentKey, from});
}

QVector<int> makeRoom(Db& db, const SequenceTable& t, int parentKey, int listPosition, int count,
                      QVector<int>* before)
{
    // What the numbers are now decides how they move: a sequence numbered 1..n in list order
    // (as every edit leaves it) only shifts the rows after the place, touching no other.
    Numbering now;
    if (before) {
        // The rows themselves, in list order, tell it as well.
        now.dense = true;
        TextRows::select(db,
                         QStringLiteral("SELECT %2, %3 FROM %1 WHERE %4 = ? ORDER BY %5")
                             .arg(QLatin1String(t.table), QLatin1String(t.key),
                                  QLatin1String(t.number), QLatin1String(t.parent), orderBy(t)),
                         {parentKey}, [&](const TextRow& r) {
                             now.dense =
                                 now.dense && !r.isNull(1) && r.requireInt(1) == now.count + 1;
                             ++now.count;
                             before->push_back(r.requireInt(0));
                         });
    } else {
        now = numbering(db, t, parentKey);
    }
    const int first = qBound(0, listPosition, now.count) + 1;
    if (now.dense)
        shiftFrom(db, t, parentKey, first, count);
    else
        renumber(db, t, parentKey, first, count);
    QVector<int> numbers(count);
    for (int i = 0; i < count; ++i)
        numbers[i] = first + i;
    return numbers;
}

IntArgs::IntArgs(QVariantList& bound, qsizetype count)
    : m_bound(bound)
    , m_bind(count <= kMaxBound)
{
}

QString IntArgs::operator()(int value)
{
    if (!m_bind)
        return QString::number(value);
    m_bound.push_back(value);
    return QStringLiteral("?");
}

QString IntArgs::list(const QVector<int>& values)
{
    QString s;
    s.reserve(values.size() * (m_bind ? 3 : 8));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            s += QLatin1String(", ");
        s += (*this)(values[i]);
    }
    return s;
}

QVector<int> distinct(const QVector<int>& keys)
{
    QVector<int> out;
    out.reserve(keys.size());
    QSet<int> seen;
    seen.reserve(keys.size());
    for (int k : keys)
        if (!seen.contains(k)) {
            seen.insert(k);
            out.push_back(k);
        }
    return out;
}

namespace {

[[noreturn]] void positionGone()
{
    throw DbError(QStringLiteral("The record no longer exists: another user may have deleted it."));
}

// Rows moved at once that statements joining every row to each of them still serve faster than
// ranking or reading the whole sequence.
constexpr int kFewMoved = 32;

// Where the keyed rows stand now (0-based, in list order) and how many rows the sequence has.
struct Ranks {
    QVector<int> keys, rows;
    int count = 0;
};

Ranks ranks(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys)
{
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString parent = QLatin1String(t.parent);
    const QString number = QLatin1String(t.number);
    QVariantList bound{parentKey};
    const QString keyList = IntArgs(bound, keys.size()).list(keys);
    QVector<std::pair<int, int>> found;
    Ranks r;
    // For a few rows, counting the rows before each through the owner's index costs less than
    // ranking them all; where a number is NULL the engines sort it differently, so the list
    // order decides.
    bool rankAll = keys.size() > kFewMoved;
    if (!rankAll) {
        QSqlQuery q = db.exec(
            QStringLiteral(
                "SELECT x.%2, (SELECT count(*) FROM %1 y WHERE y.%3 = x.%3 AND y.%4 < x.%4) "
                "+ (SELECT count(*) FROM %1 y WHERE y.%3 = x.%3 AND y.%4 = x.%4 AND "
                "y.%2 < x.%2), (SELECT count(*) FROM %1 z WHERE z.%3 = x.%3), "
                "(SELECT count(*) FROM %1 z WHERE z.%3 = x.%3 AND z.%4 IS NULL) "
                "FROM %1 x WHERE x.%3 = ? AND x.%2 IN (%5)")
                .arg(table, key, parent, number, keyList),
            bound);
        while (q.next()) {
            found.push_back({q.value(1).toInt(), q.value(0).toInt()});
            r.count = q.value(2).toInt();
            rankAll = rankAll || q.value(3).toInt() > 0;
        }
        q.finish();
    }
    if (rankAll) {
        found.clear();
        QSqlQuery w = db.exec(QStringLiteral("SELECT k, rn, n FROM (SELECT %2 AS k, row_number() "
                                             "OVER (ORDER BY %4) - 1 AS rn, count(*) OVER () AS n "
                                             "FROM %1 WHERE %3 = ?) ranked WHERE k IN (%5)")
                                  .arg(table, key, parent, orderBy(t), keyList),
                              bound);
        while (w.next()) {
            found.push_back({w.value(1).toInt(), w.value(0).toInt()});
            r.count = w.value(2).toInt();
        }
    }
    if (found.size() != keys.size())
        positionGone();
    std::sort(found.begin(), found.end());
    for (const auto& [row, k] : found) {
        r.rows.push_back(row);
        r.keys.push_back(k);
    }
    return r;
}

bool isBlock(const QVector<int>& rows)
{
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows[i] != rows[0] + i)
            return false;
    return true;
}

// The numbers of the rows `changed` names, as (key, new number) pairs, in one statement; none
// for an empty list.
void writeNumbers(Db& db, const SequenceTable& t, const QVector<int>& changed)
{
    if (changed.isEmpty())
        return;
    QVariantList bound;
    IntArgs arg(bound, changed.size());
    QString values;
    for (qsizetype i = 0; i < changed.size(); i += 2) {
        // One value at a time: they are bound in the order they are written.
        values += QLatin1String(i == 0 ? "" : ", ");
        values += QStringLiteral("(CAST(%1 AS INTEGER), ").arg(arg(changed[i]));
        values += QStringLiteral("CAST(%1 AS INTEGER))").arg(arg(changed[i + 1]));
    }
    db.exec(QStringLiteral("WITH v(k, num) AS (VALUES %4) UPDATE %1 SET %3 = v.num FROM v "
                           "WHERE %1.%2 = v.k")
                .arg(QLatin1String(t.table), QLatin1String(t.key), QLatin1String(t.number),
                     values),
            bound);
}

// Each key to its row (distinct, inside the list), the other rows filling the rows left in their
// order: the new order worked out here from the sequence read once, and only the numbers that
// change written, in one statement.
void placeInOrder(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys,
                  const QVector<int>& toRows)
{
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString number = QLatin1String(t.number);
    QVector<int> stored, storedNumbers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %2, %3 FROM %1 WHERE %4 = ? ORDER BY %5")
                              .arg(table, key, number, QLatin1String(t.parent), orderBy(t)),
                          {parentKey});
    while (q.next()) {
        stored.push_back(q.value(0).toInt());
        storedNumbers.push_back(q.value(1).isNull() ? 0 : q.value(1).toInt());
    }
    q.finish();
    QVector<int> placed(stored.size(), 0); // keys are never 0
    QSet<int> moved;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        placed[toRows[i]] = keys[i];
        moved.insert(keys[i]);
    }
    for (qsizetype row = 0, next = 0; row < stored.size(); ++row) {
        if (moved.contains(stored[row]))
            continue;
        while (placed[next] != 0)
            ++next;
        placed[next] = stored[row];
    }
    QHash<int, int> oldNumber;
    for (qsizetype row = 0; row < stored.size(); ++row)
        oldNumber.insert(stored[row], storedNumbers[row]);
    QVector<int> changed;
    for (qsizetype row = 0; row < placed.size(); ++row)
        if (oldNumber.value(placed[row]) != row + 1)
            changed << placed[row] << int(row) + 1;
    writeNumbers(db, t, changed);
}

// One statement: the keyed rows go from `fromRows` to `toRows` (distinct, inside the list), the
// others keep their order in the rows left. Every row is ranked in list order; the
// others' rank among themselves is that less the moved rows before them, and each then skips
// the moved rows placed before it.
void placeSorted(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys,
                 const QVector<int>& fromRows, const QVector<int>& toRows)
{
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString number = QLatin1String(t.number);
    const int m = int(keys.size());
    // A block moved as a block in a sequence numbered 1..n (a drag, Up, Down): the block moves
    // by the distance, the rows it passes by its length, and no other row is touched.
    bool shiftedBlock = true;
    for (int i = 0; shiftedBlock && i < m; ++i)
        shiftedBlock = fromRows[i] == fromRows[0] + i && toRows[i] == toRows[0] + i;
    if (shiftedBlock && numbering(db, t, parentKey).dense) {
        const int a = fromRows[0], b = toRows[0];
        db.exec(QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %2 BETWEEN ? AND ? "
                               "THEN %2 + CAST(? AS INTEGER) ELSE %2 + CAST(? AS INTEGER) END "
                               "WHERE %3 = ? AND %2 BETWEEN ? AND ?")
                    .arg(table, number, QLatin1String(t.parent)),
                {a + 1, a + m, b - a, b < a ? m : -m, parentKey, qMin(a, b) + 1, qMax(a, b) + m});
        return;
    }
    // The statement below joins every row to the moved ones: beyond a few, that costs more
    // than reading the sequence once.
    if (m > kFewMoved) {
        placeInOrder(db, t, parentKey, keys, toRows);
        return;
    }
    // The keys may go to their rows in another order than they stand in: the counts below
    // need the rows in order.
    QVector<int> sortedFrom = fromRows, sortedTo = toRows;
    std::sort(sortedFrom.begin(), sortedFrom.end());
    std::sort(sortedTo.begin(), sortedTo.end());
    QString values;
    QVariantList bound;
    IntArgs arg(bound, 4 * qsizetype(m));
    for (int i = 0; i < m; ++i) {
        const int othersBefore =
            toRows[i] -
            int(std::lower_bound(sortedTo.begin(), sortedTo.end(), toRows[i]) - sortedTo.begin());
        // The key, the new number, the old rank, and how many other rows stand before the new
        // place.
        const int row[] = {keys[i], toRows[i] + 1, fromRows[i], othersBefore};
        // One at a time: the values are bound in the order they are written.
        values += QLatin1String(i == 0 ? "(" : ", (");
        for (int c = 0; c < 4; ++c)
            values += QLatin1String(c == 0 ? "" : ", ") +
                      QStringLiteral("CAST(%1 AS INTEGER)").arg(arg(row[c]));
        values += QLatin1Char(')');
    }
    // Blocks (a single row always) need no count per row.
    QString skip, before;
    QVariantList skipValues, beforeValues;
    if (isBlock(sortedTo)) {
        skip = QStringLiteral("CASE WHEN s >= ? THEN ? ELSE 0 END");
        skipValues << sortedTo[0] << m;
    } else {
        skip = QStringLiteral("(SELECT count(*) FROM moved WHERE moved.mfree <= rested.s)");
    }
    if (isBlock(sortedFrom)) {
        before = QStringLiteral("CASE WHEN rn > ? THEN ? ELSE 0 END");
        beforeValues << sortedFrom[0] << m;
    } else {
        before = QStringLiteral("(SELECT count(*) FROM moved WHERE moved.mfrom < ranked.rn)");
    }
    db.exec(QStringLiteral("WITH moved(mk, mnum, mfrom, mfree) AS (VALUES %5) "
                           "UPDATE %1 SET %3 = r.num FROM (SELECT k, CASE WHEN mnum IS NOT NULL "
                           "THEN mnum ELSE s + 1 + %6 END AS num FROM (SELECT k, mnum, rn - %7 "
                           "AS s FROM (SELECT %1.%2 AS k, moved.mnum AS mnum, row_number() OVER "
                           "(ORDER BY %1.%3, %1.%2) - 1 AS rn FROM %1 LEFT JOIN moved ON "
                           "moved.mk = %1.%2 WHERE %1.%4 = ?) ranked) rested) r "
                           "WHERE %1.%2 = r.k AND (%1.%3 IS NULL OR %1.%3 <> r.num)")
                .arg(table, key, number, QLatin1String(t.parent), values, skip, before),
            bound + skipValues + beforeValues + QVariantList{parentKey});
}

} // namespace

Moved move(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& keys, Move how)
{
    const QVector<int> wanted = distinct(keys);
    Moved out;
    if (wanted.isEmpty())
        return out;
    const Ranks now = ranks(db, t, parentKey, wanted);
    out.keys = now.keys;
    out.fromRows = now.rows;
    const int n = now.count;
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
        placeSorted(db, t, parentKey, out.keys, out.fromRows, out.toRows);
    return out;
}

void place(Db& db, const SequenceTable& t, int parentKey, QVector<int> keys, QVector<int> rows)
{
    if (keys.isEmpty())
        return;
    if (keys.size() != rows.size() || distinct(keys).size() != keys.size())
        throw DbError(QStringLiteral("Each position must be placed once."));
    // The keys in the order of the rows they go to.
    QVector<int> order(keys.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rows[a] < rows[b]; });
    QHash<int, int> wantedRow;
    QVector<int> sortedKeys;
    for (int i : order)
        sortedKeys.push_back(keys[i]);
    const Ranks now = ranks(db, t, parentKey, sortedKeys);
    // The rows asked for, made distinct, ascending and inside the list, keeping their order.
    const int n = now.count;
    const int m = int(sortedKeys.size());
    QVector<int> toRows(m);
    for (int i = 0, taken = -1; i < m; ++i)
        taken = toRows[i] = qMax(qBound(0, rows[order[i]], n - (m - i)), taken + 1);
    // The statement takes the moved rows in their present order: a row's place follows it.
    for (int i = 0; i < m; ++i)
        wantedRow.insert(sortedKeys[i], toRows[i]);
    QVector<int> to;
    for (int k : now.keys)
        to.push_back(wantedRow.value(k));
    placeSorted(db, t, parentKey, now.keys, now.rows, to);
}

QVector<int> makeRoomAt(Db& db, const SequenceTable& t, int parentKey, const QVector<int>& rows)
{
    if (rows.isEmpty())
        return {};
    const QString table = QLatin1String(t.table);
    const QString key = QLatin1String(t.key);
    const QString number = QLatin1String(t.number);
    // Numbered 1..n in list order, the stored rows only move up by the rows put back before them:
    // for rows put back in a few runs, one statement with no list of rows.
    const Numbering now = numbering(db, t, parentKey);
    if (now.dense) {
        const int m = int(rows.size());
        QVector<int> order(m);
        for (int i = 0; i < m; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return rows[a] < rows[b]; });
        const int n = now.count + m;
        QVector<int> numbers(m);
        // Each stored row moves up by the new rows placed before it: those with fewer stored rows
        // before them than it has.
        QVector<std::pair<int, int>> steps; // stored rows before a new one, new rows so far
        for (int i = 0, last = -1; i < m; ++i) {
            last = qMax(qBound(0, rows[order[i]], n - (m - i)), last + 1);
            numbers[order[i]] = last + 1;
            const int before = last - i;
            if (!steps.isEmpty() && steps.constLast().first == before)
                steps.last().second = i + 1;
            else
                steps.push_back({before, i + 1});
        }
        if (steps.size() <= kFewMoved) {
            QString shift;
            QVariantList bound;
            for (qsizetype i = steps.size() - 1; i >= 0; --i) {
                shift += QStringLiteral("WHEN %1 > ? THEN CAST(? AS INTEGER) ").arg(number);
                bound << steps[i].first << steps[i].second;
            }
            if (steps.first().first < now.count)
                db.exec(QStringLiteral("UPDATE %1 SET %2 = %2 + CASE %3ELSE 0 END "
                                       "WHERE %4 = ? AND %2 > ?")
                            .arg(table, number, shift, QLatin1String(t.parent)),
                        bound + QVariantList{parentKey, steps.first().first});
            return numbers;
        }
    }
    QVector<int> stored, storedNumbers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %2, %3 FROM %1 WHERE %4 = ? ORDER BY %5")
                              .arg(table, key, number, QLatin1String(t.parent), orderBy(t)),
                          {parentKey});
    while (q.next()) {
        stored.push_back(q.value(0).toInt());
        storedNumbers.push_back(q.value(1).isNull() ? 0 : q.value(1).toInt());
    }
    q.finish();
    const int m = int(rows.size());
    const int n = int(stored.size()) + m;
    // The new rows in the order of the rows they go to, each inside the list and after the one
    // before it, as place() takes them.
    QVector<int> order(m);
    for (int i = 0; i < m; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rows[a] < rows[b]; });
    QVector<int> numbers(m);
    QVector<bool> taken(n, false);
    for (int i = 0, last = -1; i < m; ++i) {
        last = qMax(qBound(0, rows[order[i]], n - (m - i)), last + 1);
        numbers[order[i]] = last + 1;
        taken[last] = true;
    }
    // The stored rows fill the rest in their order; only numbers that change are written.
    QVector<int> changed;
    for (qsizetype j = 0, row = 0; j < stored.size(); ++j, ++row) {
        while (taken[row])
            ++row;
        if (storedNumbers[j] != row + 1)
            changed << stored[j] << int(row) + 1;
    }
    writeNumbers(db, t, changed);
    return numbers;
}

} // namespace Sequence
