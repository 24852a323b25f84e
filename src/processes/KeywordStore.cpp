#include "processes/KeywordStore.h"

#include "common/ReferenceStore.h"
#include "data/Db.h"
#include "data/Values.h"

#include <QSet>
#include <QSqlQuery>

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

int addProcessKeyword(Db& db, int keywordKey, int processKey)
{
    // The key of this very row: another user's row for the same keyword must not be taken.
    return db.insertReturningKey(
        QStringLiteral("INSERT INTO tKeywordRel (iKeywordRelKeywordKey, iKeywordRelProcessKey) "
                       "VALUES (?, ?) RETURNING iKeywordRelKey"),
        {keywordKey, processKey});
}

int removeProcessKeyword(Db& db, int relKey)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT iKeywordRelKeywordKey FROM tKeywordRel WHERE iKeywordRelKey = ?"),
        {relKey});
    if (!q.next())
        throw DbError(noCurrentRecordMessage());
    const int keywordKey = requireInt(q.value(0));
    q.finish();
    db.execOneRow(QStringLiteral("DELETE FROM tKeywordRel WHERE iKeywordRelKey = ?"), {relKey});
    return keywordKey;
}

void removeKeyword(Db& db, Owner owner, int keywordKey, int ownerKey)
{
    const QString col = ownerColumn(owner);
    db.exec(QStringLiteral("DELETE FROM tKeywordRel WHERE iKeywordRelKey = "
                           "(SELECT min(iKeywordRelKey) FROM tKeywordRel "
                           "WHERE iKeywordRelKeywordKey = ? AND ") +
                col + QStringLiteral(" = ?)"),
            {keywordKey, ownerKey});
}

void synchronise(Db& db, Owner owner, int ownerKey, const QVector<int>& keywordKeys)
{
    const QString col = ownerColumn(owner);
    QSet<int> stored;
    {
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT iKeywordRelKeywordKey FROM tKeywordRel WHERE ") + col +
                        QStringLiteral(" = ?"),
                    {ownerKey});
        while (q.next())
            stored.insert(intOr(q.value(0)));
    }
    const QString insert = QStringLiteral("INSERT INTO tKeywordRel (iKeywordRelKeywordKey, ") +
                           col + QStringLiteral(") VALUES (?, ?)");
    for (int key : keywordKeys) {
        if (stored.contains(key))
            continue;
        db.execCached(insert, {key, ownerKey});
        stored.insert(key);
    }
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
