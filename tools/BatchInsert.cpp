#include "BatchInsert.h"

#include "data/Db.h"

#include <QDebug>
#include <algorithm>
#include <exception>

namespace {
// SQLite takes at most 32766 bound values per statement. Through psqlODBC the limit is lower:
// the server describes every parameter of a prepared statement in one message, and libpq
// drops the connection ("lost synchronization with server") when that message exceeds
// 30000 bytes, 4 bytes a parameter. About a thousand rows a statement is where the gain of
// larger batches levels off.
constexpr int kMaxSqliteValues = 32000;
constexpr int kMaxOdbcValues = 7000;
constexpr int kMaxRows = 1000;

int statementRows(const Db& db, int columns)
{
    const int values = db.engine() == Db::Engine::Sqlite ? kMaxSqliteValues : kMaxOdbcValues;
    return std::max(1, std::min(kMaxRows, values / std::max(1, columns)));
}
} // namespace

BatchInsert::BatchInsert(Db& db, QString table, QStringList columns, QString returning,
                         RowHandler onRow)
    : m_db(db)
    , m_table(std::move(table))
    , m_columns(std::move(columns))
    , m_returning(std::move(returning))
    , m_onRow(std::move(onRow))
    , m_rowsPerStatement(statementRows(db, int(m_columns.size())))
{
    m_fullStatement = statement(m_rowsPerStatement);
    m_pending.reserve(m_rowsPerStatement * m_columns.size());
}

BatchInsert::~BatchInsert()
{
    if (m_pendingRows > 0 && std::uncaught_exceptions() == 0)
        qWarning() << "BatchInsert into" << m_table << "dropped" << m_pendingRows
                   << "rows that were never flushed";
}

QString BatchInsert::statement(int rows) const
{
    QString one = QStringLiteral("(?");
    for (int i = 1; i < m_columns.size(); ++i)
        one += QStringLiteral(", ?");
    one += QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                      .arg(m_table, m_columns.join(QStringLiteral(", ")));
    sql.reserve(sql.size() + rows * (one.size() + 2) + m_returning.size() + 16);
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += one;
    }
    if (!m_returning.isEmpty())
        sql += QStringLiteral(" RETURNING ") + m_returning;
    return sql;
}

void BatchInsert::add(const QVariantList& row)
{
    Q_ASSERT(row.size() == m_columns.size());
    m_pending += row;
    if (++m_pendingRows == m_rowsPerStatement)
        flush();
}

void BatchInsert::flush()
{
    if (m_pendingRows == 0)
        return;
    const int rows = m_pendingRows;
    // The full-size statement runs many times and is prepared once; a short tail runs once.
    QSqlQuery tail;
    QSqlQuery* q = nullptr;
    if (rows == m_rowsPerStatement) {
        q = &m_db.execCached(m_fullStatement, m_pending);
    } else {
        tail = m_db.exec(statement(rows), m_pending);
        q = &tail;
    }
    if (!m_returning.isEmpty()) {
        int returned = 0;
        while (q->next()) {
            ++returned;
            if (m_onRow)
                m_onRow(*q);
        }
        if (returned != rows)
            throw DbError(QStringLiteral("%1 rows were inserted into %2, but %3 came back")
                              .arg(rows)
                              .arg(m_table)
                              .arg(returned));
    }
    if (m_returning.isEmpty() && q->numRowsAffected() >= 0 && q->numRowsAffected() != rows)
        throw DbError(QStringLiteral("%1 rows were sent to %2, but %3 were stored")
                          .arg(rows)
                          .arg(m_table)
                          .arg(q->numRowsAffected()));
    q->finish();
    m_total += rows;
    m_pending.clear();
    m_pendingRows = 0;
}

void BatchInsert::verifyStored(Db& db, const QString& table, qint64 expected)
{
    const qint64 stored = db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    if (stored != expected)
        throw DbError(QStringLiteral("%1 holds %2 rows after the commit, not the %3 written")
                          .arg(table)
                          .arg(stored)
                          .arg(expected));
}
