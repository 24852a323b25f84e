#include "RowInsert.h"

#include "data/Db.h"

RowInsert::RowInsert(Db& db, const QString& table, const QStringList& columns,
                     const QString& keyColumn)
    : m_db(db)
    , m_returnsKey(!keyColumn.isEmpty())
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (m_returnsKey)
        m_sql += QStringLiteral(" RETURNING ") + keyColumn;
}

int RowInsert::add(const QVariantList& values)
{
    QSqlQuery& q = m_db.execCached(m_sql, values);
    int key = 0;
    if (m_returnsKey) {
        if (!q.next() || q.value(0).isNull())
            throw DbError(QStringLiteral("The database did not return the key of the new row."));
        key = q.value(0).toInt();
    } else if (q.numRowsAffected() == 0) {
        throw DbError(QStringLiteral("A row was not stored."));
    }
    q.finish();
    return key;
}
