#include "keywords/KeywordStore.h"

#include "common/ReferenceStore.h"
#include "data/Db.h"
#include "data/Values.h"
#include "history/ChangeLog.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <optional>

using namespace Values;

namespace KeywordStore {

namespace {

// The owner column of a row; fixed names only, never input.
QString ownerColumn(Owner owner)
{
    switch (owner) {
    case Owner::Process:
        return QStringLiteral("iKeywordRelProcessKey");
    case Owner::Cycle:
        return QStringLiteral("iKeywordRelCycleKey");
    case Owner::Schedule:
        return QStringLiteral("iKeywordRelScheduleKey");
    }
    return {};
}

// Rows per statement: well inside every engine's limit on bound values.
constexpr qsizetype kChunk = 500;

// A row of two bound integers in a VALUES list (PostgreSQL types them from the cast).
const QString kTwoIntegers = QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER))");

QString valueRows(qsizetype n, const QString& row)
{
    return (row + QStringLiteral(", ")).repeated(n - 1) + row;
}

// Runs `body` on the set a chunk at a time; several chunks make one transaction, unless the
// caller's is open, so a failure leaves nothing half done.
void inChunks(Db& db, qsizetype size, const std::function<void(qsizetype from, qsizetype n)>& body)
{
    std::optional<Transaction> transaction;
    if (size > kChunk && !db.inTransaction())
        transaction.emplace(db);
    for (qsizetype from = 0; from < size; from += kChunk)
        body(from, std::min(kChunk, size - from));
    if (transaction)
        transaction->commit();
}

ChangeLog::Kind kindOf(Owner owner)
{
    switch (owner) {
    case Owner::Process:
        return ChangeLog::Kind::Process;
    case Owner::Cycle:
        return ChangeLog::Kind::Cycle;
    case Owner::Schedule:
        break;
    }
    return ChangeLog::Kind::Schedule;
}

// A move of keywords and its entry in the history, in one transaction (the caller's, when one
// is open): keywords added are new values, keywords taken away old ones.
void logged(Db& db, Owner owner, const std::function<void()>& write,
            const std::function<void(ChangeLog::Change&)>& describe)
{
    if (!ChangeLog::isKept(db)) {
        write();
        return;
    }
    std::optional<Transaction> transaction;
    if (!db.inTransaction())
        transaction.emplace(db);
    write();
    ChangeLog::Change c{kindOf(owner), 0, QString(), 0, QString(), {}};
    describe(c);
    if (!c.fields.isEmpty())
        ChangeLog::recordAsSignedIn(db, c);
    if (transaction)
        transaction->commit();
}

void keywordFields(ChangeLog::Change& c, const QVector<int>& keys, bool added, int ownerKey = 0)
{
    const QVariant none;
    for (int key : keys)
        c.fields.push_back({QStringLiteral("iKeywordKey"), added ? none : QVariant(key),
                            added ? QVariant(key) : none, QString(), QString(), false, ownerKey});
}

QString keywordAction(bool added, qsizetype n)
{
    return (added ? QStringLiteral("Added %1") : QStringLiteral("Removed %1"))
        .arg(ChangeLog::counted(n, "keyword", "keywords"));
}

} // namespace

Lists fill(Db& db, Owner owner, int ownerKey, int appKey, Lists* partial)
{
    Lists out;
    // One join instead of a keyword query per row; a row whose keyword is gone stays in the
    // result (LEFT JOIN) and is reported, as reading the missing keyword would be.
    QSqlQuery q = db.exec(QStringLiteral("SELECT r.iKeywordRelKey, r.iKeywordRelKeywordKey, "
                                         "k.iKeywordKey, k.sKeywordName FROM tKeywordRel r "
                                         "LEFT JOIN tKeyword k ON k.iKeywordKey = "
                                         "r.iKeywordRelKeywordKey WHERE r.") +
                              ownerColumn(owner) + QStringLiteral(" = ? ORDER BY r.iKeywordRelKey"),
                          {ownerKey});
    try {
        while (q.next()) {
            Assigned a;
            a.relKey = requireInt(q.value(0));
            a.keywordKey = requireInt(q.value(1));
            if (isNull(q.value(2)))
                throw DbError(noCurrentRecordMessage());
            a.name = requireText(q.value(3));
            out.selected.push_back(a);
        }
    } catch (const DbError&) {
        if (partial)
            *partial = out;
        throw;
    }

    // Left out by name, not by key: two keywords of one name are both hidden once one is
    // assigned.
    QSet<QString> names;
    for (const Assigned& a : std::as_const(out.selected))
        names.insert(a.name);
    const NamedKeys all = ReferenceStore::keywords(db, appKey);
    for (const NamedKey& k : all) {
        if (!names.contains(k.name))
            out.available.push_back(k);
    }
    if (partial)
        *partial = out;
    return out;
}

QVector<int> addProcessKeywords(Db& db, const QVector<int>& keywordKeys, int processKey)
{
    // Each row's own key, matched by its keyword: another user's row for the same keyword must
    // not be taken, and the engine does not promise to return the rows in the order given.
    QHash<int, QVector<int>> added;
    logged(
        db, Owner::Process,
        [&] {
            inChunks(db, keywordKeys.size(), [&](qsizetype from, qsizetype n) {
                QVariantList values;
                for (int key : keywordKeys.mid(from, n))
                    values << key << processKey;
                QSqlQuery q = db.exec(
                    QStringLiteral(
                        "INSERT INTO tKeywordRel (iKeywordRelKeywordKey, iKeywordRelProcessKey) "
                        "VALUES %1 RETURNING iKeywordRelKey, iKeywordRelKeywordKey")
                        .arg(valueRows(n, QStringLiteral("(?, ?)"))),
                    values);
                while (q.next())
                    added[intOr(q.value(1))].push_back(requireInt(q.value(0)));
            });
        },
        [&](ChangeLog::Change& c) {
            c.recordKey = processKey;
            c.action = keywordAction(true, keywordKeys.size());
            keywordFields(c, keywordKeys, true);
        });
    QVector<int> out;
    out.reserve(keywordKeys.size());
    for (auto& keys : added)
        std::sort(keys.begin(), keys.end());
    QHash<int, qsizetype> taken;
    for (int key : keywordKeys) {
        const QVector<int> keys = added.value(key);
        const qsizetype i = taken[key]++;
        if (i >= keys.size())
            throw DbError(QStringLiteral("The database did not return the key of the new row."));
        out.push_back(keys[i]);
    }
    return out;
}

QHash<int, int> removeProcessKeywords(Db& db, const QVector<int>& relKeys)
{
    QHash<int, int> removed;
    QHash<int, QVector<int>> removedOf; // keyword keys by process
    logged(
        db, Owner::Process,
        [&] {
            inChunks(db, relKeys.size(), [&](qsizetype from, qsizetype n) {
                QVariantList values;
                for (int key : relKeys.mid(from, n))
                    values << key;
                // A row without a keyword is no keyword of the process: left alone and reported.
                QSqlQuery q =
                    db.exec(QStringLiteral("DELETE FROM tKeywordRel WHERE iKeywordRelKey IN (%1) "
                                           "AND iKeywordRelKeywordKey IS NOT NULL "
                                           "RETURNING iKeywordRelKey, iKeywordRelKeywordKey, "
                                           "iKeywordRelProcessKey")
                                .arg(valueRows(n, QStringLiteral("?"))),
                            values);
                while (q.next()) {
                    removed.insert(requireInt(q.value(0)), requireInt(q.value(1)));
                    removedOf[intOr(q.value(2))] << requireInt(q.value(1));
                }
            });
        },
        [&](ChangeLog::Change& c) {
            // The keyword lists remove the rows of one process; rows of several make one change
            // whose fields each name their process.
            qsizetype count = 0;
            for (auto it = removedOf.cbegin(); it != removedOf.cend(); ++it) {
                c.recordKey = removedOf.size() == 1 ? it.key() : 0;
                keywordFields(c, *it, false, it.key());
                count += it->size();
            }
            c.action = keywordAction(false, count);
        });
    return removed;
}

void removeKeywords(Db& db, Owner owner, const QVector<int>& keywordKeys, int ownerKey)
{
    // How many rows of each keyword go: one per entry, as removing the entries one by one would.
    QVector<int> distinct;
    QHash<int, int> entries;
    for (int key : keywordKeys) {
        if (entries[key]++ == 0)
            distinct.push_back(key);
    }
    const QString col = ownerColumn(owner);
    // "+" keeps the keyword's index out of the plan: a keyword is shared by many records' rows,
    // the owner's index finds this record's few.
    QVector<int> gone;
    logged(
        db, owner,
        [&] {
            inChunks(db, distinct.size(), [&](qsizetype from, qsizetype n) {
                QVariantList values;
                for (int key : distinct.mid(from, n))
                    values << key << entries.value(key);
                values << ownerKey;
                QSqlQuery q = db.exec(
                    QStringLiteral(
                        "WITH listed(k, n) AS (VALUES %1), "
                        "ranked AS (SELECT r.iKeywordRelKey AS rel, r.iKeywordRelKeywordKey AS k, "
                        "row_number() OVER (PARTITION BY r.iKeywordRelKeywordKey "
                        "ORDER BY r.iKeywordRelKey) AS rn FROM tKeywordRel r WHERE r.%2 = ? "
                        "AND +r.iKeywordRelKeywordKey IN (SELECT k FROM listed)) "
                        "DELETE FROM tKeywordRel WHERE iKeywordRelKey IN "
                        "(SELECT ranked.rel FROM ranked JOIN listed ON listed.k = ranked.k "
                        "WHERE ranked.rn <= listed.n) RETURNING iKeywordRelKeywordKey")
                        .arg(valueRows(n, kTwoIntegers), col),
                    values);
                while (q.next())
                    gone << intOr(q.value(0));
            });
        },
        [&](ChangeLog::Change& c) {
            c.recordKey = ownerKey;
            c.action = keywordAction(false, gone.size());
            keywordFields(c, gone, false);
        });
}

void synchronise(Db& db, Owner owner, int ownerKey, const QVector<int>& keywordKeys)
{
    const QString col = ownerColumn(owner);
    // The rows that are missing, in list order, each keyword once. The owner's rows are read
    // once, through the owner's index: a keyword is shared by many records' rows.
    QVector<int> added;
    logged(
        db, owner,
        [&] {
            inChunks(db, keywordKeys.size(), [&](qsizetype from, qsizetype n) {
                QVariantList values;
                for (qsizetype i = from; i < from + n; ++i)
                    values << keywordKeys[i] << int(i);
                values << ownerKey << ownerKey;
                QSqlQuery q =
                    db.exec(QStringLiteral(
                                "WITH listed(k, pos) AS (VALUES %1) "
                                "INSERT INTO tKeywordRel (iKeywordRelKeywordKey, %2) "
                                "SELECT l.k, CAST(? AS INTEGER) FROM listed l "
                                "WHERE l.k NOT IN (SELECT r.iKeywordRelKeywordKey FROM "
                                "tKeywordRel r WHERE r.%2 = ? AND r.iKeywordRelKeywordKey IS NOT "
                                "NULL) GROUP BY l.k ORDER BY MIN(l.pos) "
                                "RETURNING iKeywordRelKeywordKey")
                                .arg(valueRows(n, kTwoIntegers), col),
                            values);
                while (q.next())
                    added << intOr(q.value(0));
            });
        },
        [&](ChangeLog::Change& c) {
            c.recordKey = ownerKey;
            c.action = keywordAction(true, added.size());
            keywordFields(c, added, true);
        });
}

void deleteAll(Db& db, Owner owner, int ownerKey)
{
    db.exec(QStringLiteral("DELETE FROM tKeywordRel WHERE ") + ownerColumn(owner) +
                QStringLiteral(" = ?"),
            {ownerKey});
}

void copyAll(Db& db, Owner owner, int fromKey, int toKey)
{
    const QString col = ownerColumn(owner);
    db.exec(QStringLiteral("INSERT INTO tKeywordRel (iKeywordRelKeywordKey, ") + col +
                QStringLiteral(") SELECT iKeywordRelKeywordKey, CAST(? AS INTEGER) "
                               "FROM tKeywordRel WHERE ") +
                col + QStringLiteral(" = ? ORDER BY iKeywordRelKey"),
            {toKey, fromKey});
}

} // namespace KeywordStore
