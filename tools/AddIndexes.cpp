#include "AddIndexes.h"

#include "data/Db.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace AddIndexes {

namespace {

// A column of an index as written in the schema file or as the engine reports it, in one
// spelling: lower case (PostgreSQL folds unquoted names, SQLite ignores case), without blanks,
// parentheses and PostgreSQL's casts to text, which it adds to an expression on a VARCHAR
// ("lower((sprocessname)::text)" and "LOWER(sProcessName)" are one).
QString canonical(QString column)
{
    static const QRegularExpression casts(QStringLiteral("::\\s*(text|character varying)"));
    static const QRegularExpression noise(QStringLiteral("[\\s()]"));
    return column.toLower().remove(casts).remove(noise);
}

// Column lists of the table's whole-table indexes (partial indexes serve only some queries),
// each column canonical. A SQLite column of another collation than BINARY reads as the schema
// file writes it ("sprocessname collate nocase"): it serves only the comparisons of that
// collation. A PostgreSQL expression reads as the engine prints it.
QVector<QStringList> existingIndexes(Db& db, const QString& table)
{
    QString sql;
    switch (db.engine()) {
    case Db::Engine::Sqlite:
        sql = QStringLiteral("SELECT l.name, CASE WHEN UPPER(i.coll) = 'BINARY' THEN i.name "
                             "ELSE i.name || ' COLLATE ' || i.coll END "
                             "FROM pragma_index_list(?) l "
                             "JOIN pragma_index_xinfo(l.name) i WHERE l.partial = 0 AND i.key = 1 "
                             "ORDER BY l.name, i.seqno");
        break;
    case Db::Engine::Postgres:
        sql = QStringLiteral(
            "SELECT x.indexrelid, pg_get_indexdef(x.indexrelid, k.n, true) FROM pg_index x "
            "CROSS JOIN LATERAL generate_series(1, x.indnkeyatts) k(n) "
            "WHERE x.indrelid = to_regclass(?) AND x.indpred IS NULL "
            "ORDER BY x.indexrelid, k.n");
        break;
    case Db::Engine::OtherOdbc:
        throw DbError(QStringLiteral("Only SQLite and PostgreSQL repositories can be checked for "
                                     "their indexes; nothing was changed."));
    }
    QVector<QStringList> out;
    QString current;
    QSqlQuery q = db.exec(sql, {table});
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (out.isEmpty() || name != current) {
            out.push_back({});
            current = name;
        }
        out.last() << canonical(q.value(1).toString());
    }
    return out;
}

bool served(const QVector<QStringList>& existing, const QStringList& columns)
{
    QStringList wanted;
    for (const QString& c : columns)
        wanted << canonical(c);
    for (const QStringList& index : existing)
        if (index.mid(0, wanted.size()) == wanted)
            return true;
    return false;
}

} // namespace

QString describe(const Schema::Index& index)
{
    return index.table + QStringLiteral(" (") + index.columns.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

QVector<Schema::Index> addMissing(Db& db)
{
    QVector<Schema::Index> added;
    for (const Schema::Index& index : Schema::repositoryIndexes(db)) {
        if (served(existingIndexes(db, index.table), index.columns))
            continue;
        try {
            // Names come from the schema file, never from input.
            db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                        .arg(index.name, index.table, index.columns.join(QStringLiteral(", "))));
        } catch (const DbError& e) {
            QString message = QStringLiteral("Could not add the index %1 on %2: %3")
                                  .arg(index.name, describe(index), e.message());
            QStringList before;
            for (const Schema::Index& a : added)
                before << a.name;
            message += before.isEmpty() ? QStringLiteral(" Nothing was added.")
                                        : QStringLiteral(" Added before it, and kept: %1.")
                                              .arg(before.join(QStringLiteral(", ")));
            throw DbError(message);
        }
        added.push_back(index);
    }
    return added;
}

} // namespace AddIndexes
