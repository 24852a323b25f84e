#include "data/TextRows.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QMetaType>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <langinfo.h>
#include <optional>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <vector>

namespace {

const QString NullMessage = QStringLiteral("Invalid use of Null");

// The sqlite3 connection under Qt's QSQLITE driver. The driver links the same SQLite library
// as this program, so its handle serves the library's own calls.
sqlite3* sqliteHandle(Db& db)
{
    const QVariant v = db.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("The SQLite connection offers no handle."));
    sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
    if (!handle)
        throw DbError(QStringLiteral("The database connection is not open."));
    return handle;
}

// The ODBC connection under Qt's QODBC driver when its text can be read and bound as 8-bit
// UTF-8: psqlODBC's Unicode driver talks UTF-8 with the server, and hands 8-bit text over as it
// came while the program's character type is UTF-8. Under any other locale it converts 8-bit
// text to that locale (and fails on what the locale cannot hold), so its text goes through Qt's
// wide-character reads then, as on every other setup.
SQLHDBC utf8OdbcHandle(Db& db)
{
    if (db.engine() != Db::Engine::Postgres || qstrcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        return nullptr;
    const QVariant v = db.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "void*") != 0)
        return nullptr;
    SQLHDBC handle = *static_cast<void* const*>(v.constData());
    if (!handle)
        return nullptr;
    char name[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(handle, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return nullptr;
    return qstrncmp(name, "psqlodbcw", 9) == 0 ? handle : nullptr;
}

// The diagnostics of a handle, as Qt's ODBC driver joins them.
QString odbcMessage(SQLSMALLINT type, SQLHANDLE handle)
{
    QString out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, nullptr, 0, &length)))
            break;
        QVarLengthArray<SQLWCHAR, 256> text(length + 1);
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, text.data(),
                                          SQLSMALLINT(text.size()), &length)))
            break;
        const QString message =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()),
                               qMin<qsizetype>(length, text.size() - 1));
        if (message != out)
            out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + message;
    }
    return out.isEmpty() ? QStringLiteral("Unknown database error") : out;
}

int textToInt(QByteArrayView text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        return n;
    // Some writers store integers as text with a fraction, as some drivers hand them over.
    const double d = QString::fromUtf8(text).toDouble(&ok);
    if (ok)
        return static_cast<int>(d);
    throw DbError(QStringLiteral("Type mismatch"));
}

} // namespace

// ---- TextRow ----

void TextRow::checkColumn(int column) const
{
    if (column < 0 || column >= m_columns)
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to "
                                     "the requested name or ordinal: %1")
                          .arg(column));
}

bool TextRow::isNull(int column) const
{
    checkColumn(column);
    if (m_stmt)
        return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    if (m_odbc)
        return m_nulls[column];
    return Values::isNull(m_values[column]);
}

QByteArrayView TextRow::text(int column) const
{
    checkColumn(column);
    if (m_stmt) {
        // The text first, then its length: asking for the length first could convert twice.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
    }
    if (m_odbc)
        return m_nulls[column] || !m_data[column]
                   ? QByteArrayView()
                   : QByteArrayView(m_data[column], m_lengths[column]);
    const QVariant& v = m_values[column];
    if (Values::isNull(v))
        return {};
    QByteArray& out = m_texts[column];
    if (!m_converted[column]) {
        // One buffer per column for the whole run: no allocation per value once it is large
        // enough.
        const QString s = v.toString();
        out.resize(m_encoder.requiredSpace(s.size()));
        char* end = m_encoder.appendToBuffer(out.data(), s);
        out.resize(end - out.constData());
        m_converted[column] = true;
    }
    return out;
}

QString TextRow::toString(QByteArrayView utf8)
{
    if (utf8.size() < 3 || utf8[0] != '\xEF' || !utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8); // the quick way, for all other texts
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString TextRow::string(int column) const
{
    if (isNull(column))
        return QString();
    if (!m_stmt && !m_odbc)
        return m_values[column].toString();
    const QString s = toString(text(column));
    return s.isNull() ? QString(QLatin1String("")) : s; // an empty text is no NULL
}

QByteArrayView TextRow::requireText(int column) const
{
    if (isNull(column))
        throw DbError(NullMessage);
    return text(column);
}

QString TextRow::requireString(int column) const
{
    if (m_stmt) {
        // Every name of the lists comes this way: one read per value, the type only for NULL.
        checkColumn(column);
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        if (!p) {
            if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
                throw DbError(NullMessage);
            return QString(QLatin1String("")); // a text SQLite could not give: as before, empty
        }
        const QString s = toString(QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)));
        return s.isNull() ? QString(QLatin1String("")) : s;
    }
    if (isNull(column))
        throw DbError(NullMessage);
    return string(column);
}

int TextRow::requireInt(int column) const
{
    checkColumn(column);
    if (m_odbc) {
        if (m_nulls[column])
            throw DbError(NullMessage);
        return textToInt(text(column));
    }
    if (!m_stmt)
        return Values::requireInt(m_values[column]);
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        throw DbError(NullMessage);
    case SQLITE_INTEGER:
        return static_cast<int>(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return static_cast<int>(sqlite3_column_double(m_stmt, column));
    default:
        return textToInt(text(column));
    }
}

// ---- TextStatement ----

TextStatement::TextStatement(Db& db, const QString& sql, Runs runs)
    : m_db(db)
    , m_sql(sql)
    , m_runs(runs)
{
    if (SQLHDBC odbc = utf8OdbcHandle(db)) {
        SQLHSTMT stmt = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, odbc, &stmt)))
            throw DbError(odbcMessage(SQL_HANDLE_DBC, odbc));
        m_odbcStmt = stmt;
        // Kept prepared for this object's life, as on SQLite, whatever `runs` says.
        if (!SQL_SUCCEEDED(SQLPrepareW(stmt,
                                       reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(
                                           reinterpret_cast<const char16_t*>(sql.utf16()))),
                                       SQLINTEGER(sql.size())))) {
            const QString message = odbcMessage(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            m_odbcStmt = nullptr;
            throw DbError(message);
        }
        return;
    }
    if (db.engine() != Db::Engine::Sqlite)
        return;
    m_handle = sqliteHandle(db);
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_finalize(m_stmt);
        throw DbError(message);
    }
    if (!m_stmt) // only white space or a comment
        throw DbError(QStringLiteral("The statement is empty."));
}

TextStatement::~TextStatement()
{
    sqlite3_finalize(m_stmt); // a no-op for nullptr
    if (m_odbcStmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_odbcStmt);
}

void TextStatement::failOdbc()
{
    if (m_db.inTransaction())
        m_db.setTransactionFailed(true);
    throw DbError(odbcMessage(SQL_HANDLE_STMT, m_odbcStmt));
}

void TextStatement::fail()
{
    if (m_db.inTransaction())
        m_db.setTransactionFailed(true);
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

void TextStatement::checkIndex(int index) const
{
    if (index < 0)
        throw DbError(QStringLiteral("Bind index %1 is out of range.").arg(index));
}

void TextStatement::bindText(int index, QByteArrayView utf8)
{
    checkIndex(index);
    if (m_stmt) {
        // An empty text must not become NULL: a null pointer would bind NULL.
        const char* p = utf8.data() ? utf8.data() : "";
        if (sqlite3_bind_text(m_stmt, index + 1, p, int(utf8.size()), SQLITE_STATIC) != SQLITE_OK)
            fail();
        return;
    }
    if (m_odbcStmt) {
        if (m_odbcValues.size() <= index)
            m_odbcValues.resize(index + 1);
        OdbcValue& v = m_odbcValues[index];
        v.kind = OdbcValue::Text;
        v.text = utf8.data() ? utf8 : QByteArrayView("");
        return;
    }
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    // Never a null QString, which Qt's drivers bind as NULL.
    m_values[index] = utf8.isNull() ? QString(QLatin1String("")) : TextRow::toString(utf8);
}

void TextStatement::bindInt(int index, qint64 value)
{
    checkIndex(index);
    if (m_stmt) {
        if (sqlite3_bind_int64(m_stmt, index + 1, value) != SQLITE_OK)
            fail();
        return;
    }
    if (m_odbcStmt) {
        if (m_odbcValues.size() <= index)
            m_odbcValues.resize(index + 1);
        m_odbcValues[index].kind = OdbcValue::Int;
        m_odbcValues[index].integer = value;
        return;
    }
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    // The type Db binds a key as, so a cached statement sees the same parameter types.
    m_values[index] = value >= INT_MIN && value <= INT_MAX ? QVariant(int(value)) : QVariant(value);
}

void TextStatement::bindNull(int index)
{
    checkIndex(index);
    if (m_stmt) {
        if (sqlite3_bind_null(m_stmt, index + 1) != SQLITE_OK)
            fail();
        return;
    }
    if (m_odbcStmt) {
        if (m_odbcValues.size() <= index)
            m_odbcValues.resize(index + 1);
        m_odbcValues[index].kind = OdbcValue::Null;
        return;
    }
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    m_values[index] = QVariant();
}

void TextStatement::bind(int index, const QVariant& value)
{
    checkIndex(index);
    if (!m_stmt && !m_odbcStmt) {
        if (m_values.size() <= index)
            m_values.resize(index + 1);
        m_values[index] = value;
        return;
    }
    // A null QString is empty text here too, as Db binds it; NULL is an empty QVariant.
    if (Values::isNull(value) && value.typeId() != QMetaType::QString) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        bindInt(index, value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        if (m_odbcStmt) {
            if (m_odbcValues.size() <= index)
                m_odbcValues.resize(index + 1);
            m_odbcValues[index].kind = OdbcValue::Double;
            m_odbcValues[index].real = value.toDouble();
            return;
        }
        if (sqlite3_bind_double(m_stmt, index + 1, value.toDouble()) != SQLITE_OK)
            fail();
        return;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Kept until the index is bound again: the statement may run again with this value.
        if (m_copies.size() <= index)
            m_copies.resize(index + 1);
        m_copies[index] = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                  : value.toString().toUtf8();
        bindText(index, m_copies.at(index));
        return;
    }
    default:
        throw DbError(QStringLiteral("A value of type %1 cannot be bound here.")
                          .arg(QString::fromLatin1(value.typeName())));
    }
}

void TextStatement::runOdbc(const RowHandler& row)
{
    SQLHSTMT stmt = m_odbcStmt;
    m_db.countStatement();
    // Every way out closes the cursor, so the statement can run again.
    struct Close {
        SQLHSTMT stmt;
        ~Close()
        {
            SQLFreeStmt(stmt, SQL_CLOSE);
            SQLFreeStmt(stmt, SQL_UNBIND);
            SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        }
    } close{stmt};
    // The values live in m_odbcValues (or the caller's text) until SQLExecute has sent them.
    QVarLengthArray<SQLLEN, 8> lengths(m_odbcValues.size());
    for (qsizetype i = 0; i < m_odbcValues.size(); ++i) {
        OdbcValue& v = m_odbcValues[i];
        const auto n = SQLUSMALLINT(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (v.kind) {
        case OdbcValue::Null:
            lengths[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr,
                                  0, &lengths[i]);
            break;
        case OdbcValue::Int: {
            lengths[i] = 0;
            // A 32-bit integer where it fits, as Qt binds a key, so the server sees the
            // parameter types it sees from Db's statements.
            const bool small = v.integer >= INT_MIN && v.integer <= INT_MAX;
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                  small ? SQL_INTEGER : SQL_BIGINT, 0, 0, &v.integer, 0,
                                  &lengths[i]);
            break;
        }
        case OdbcValue::Double:
            lengths[i] = 0;
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &v.real,
                                  0, &lengths[i]);
            break;
        case OdbcValue::Text:
            lengths[i] = SQLLEN(v.text.size());
            rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  SQLULEN(qMax<qsizetype>(v.text.size(), 1)), 0,
                                  const_cast<char*>(v.text.data()), lengths[i], &lengths[i]);
            break;
        }
        if (!SQL_SUCCEEDED(rc))
            failOdbc();
    }
    const SQLRETURN executed = SQLExecute(stmt);
    if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA)
        failOdbc();
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)))
        failOdbc();
    if (columns <= 0)
        return;
    TextRow r;
    r.m_odbc = true;
    r.m_columns = columns;
    r.m_texts.resize(columns);
    r.m_lengths.resize(columns);
    r.m_nulls.resize(columns);
    r.m_data.resize(columns);
    // Rows come a block at a time, each column bound to an array of the block's values: one
    // SQLFetch for many rows, where a call per row (or per value) through the driver manager
    // cost more than the values themselves.
    constexpr SQLULEN BlockRows = 256;
    SQLULEN fetchedRows = 0;
    SQLUSMALLINT status[BlockRows];
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(BlockRows), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetchedRows, 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0)))
        failOdbc();
    // The statement runs again as it was prepared: one row at a time, nothing pointing here.
    struct SingleRows {
        SQLHSTMT stmt;
        ~SingleRows()
        {
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        }
    } singleRows{stmt};
    struct Column {
        QByteArray values;     // BlockRows values of `width` bytes each, terminators included
        qsizetype width = 256; // grows after a longer value, for the blocks after
        qsizetype nextWidth = 256;
        std::vector<SQLLEN> indicators = std::vector<SQLLEN>(BlockRows);
    };
    std::vector<Column> bound(static_cast<size_t>(columns));
    const auto bindColumn = [&](int c) {
        Column& col = bound[size_t(c)];
        col.width = col.nextWidth;
        col.values.resize(col.width * qsizetype(BlockRows));
        if (!SQL_SUCCEEDED(SQLBindCol(stmt, SQLUSMALLINT(c + 1), SQL_C_CHAR, col.values.data(),
                                      SQLLEN(col.width), col.indicators.data())))
            failOdbc();
    };
    for (int c = 0; c < columns; ++c)
        bindColumn(c);
    // A value longer than its binding, which holds width - 1 bytes of it: the row is made the
    // current one and SQLGetData reads the value whole, in pieces, into the row's own buffer.
    const auto readWhole = [&](SQLULEN rowInBlock, int c, SQLLEN indicator) {
        Column& col = bound[size_t(c)];
        if (!SQL_SUCCEEDED(
                SQLSetPos(stmt, SQLSETPOSIROW(rowInBlock + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            failOdbc();
        const qsizetype size = col.width;
        const char* start = col.values.constData() + qsizetype(rowInBlock) * size;
        QByteArray whole(indicator == SQL_NO_TOTAL ? 2 * size : indicator + 1, Qt::Uninitialized);
        qsizetype length = 0;
        for (;;) {
            SQLLEN got = 0;
            const qsizetype room = whole.size() - length;
            const SQLRETURN rc = SQLGetData(stmt, SQLUSMALLINT(c + 1), SQL_C_CHAR,
                                            whole.data() + length, SQLLEN(room), &got);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                failOdbc();
            if (got != SQL_NO_TOTAL && got < room) {
                length += got;
                break;
            }
            // Cut short: room - 1 bytes came, and the terminator.
            length += room - 1;
            const qsizetype rest = got == SQL_NO_TOTAL ? whole.size() : got - (room - 1);
            whole.resize(length + rest + 1);
        }
        // psqlODBC reads a bound column again from its start; a driver that goes on where the
        // binding stopped hands over only the rest.
        if (indicator != SQL_NO_TOTAL && length != indicator && length == indicator - (size - 1)) {
            whole.prepend(start, size - 1);
            length = indicator;
        }
        whole.resize(length);
        r.m_texts[c] = whole;
        r.m_data[c] = r.m_texts[c].constData();
        r.m_lengths[c] = length;
        col.nextWidth = qMax(col.nextWidth, length + 1);
    };
    for (;;) {
        const SQLRETURN fetched = SQLFetch(stmt);
        if (fetched == SQL_NO_DATA)
            return;
        if (!SQL_SUCCEEDED(fetched))
            failOdbc();
        for (SQLULEN i = 0; i < fetchedRows; ++i) {
            if (status[i] == SQL_ROW_ERROR)
                failOdbc();
            for (int c = 0; c < columns; ++c) {
                const Column& col = bound[size_t(c)];
                const SQLLEN indicator = col.indicators[i];
                r.m_nulls[c] = indicator == SQL_NULL_DATA;
                r.m_lengths[c] = 0;
                r.m_data[c] = nullptr;
                if (r.m_nulls[c])
                    continue;
                if (indicator != SQL_NO_TOTAL && indicator < col.width) {
                    r.m_data[c] = col.values.constData() + qsizetype(i) * col.width;
                    r.m_lengths[c] = indicator;
                    continue;
                }
                readWhole(i, c, indicator);
            }
            if (row)
                row(r);
        }
        for (int c = 0; c < columns; ++c) {
            if (bound[size_t(c)].nextWidth != bound[size_t(c)].width)
                bindColumn(c);
        }
    }
}

void TextStatement::run(const RowHandler& row)
{
    if (m_odbcStmt) {
        runOdbc(row);
        return;
    }
    if (m_stmt) {
        m_db.countStatement();
        // Every way out leaves the statement ready to run again; a finished step also lets the
        // transaction commit.
        struct Reset {
            sqlite3_stmt* stmt;
            ~Reset() { sqlite3_reset(stmt); }
        } reset{m_stmt};
        TextRow r;
        r.m_stmt = m_stmt;
        r.m_columns = sqlite3_column_count(m_stmt);
        if (m_releaseEvery > 0) // what earlier work left cached makes room for these rows
            sqlite3_db_release_memory(m_handle);
        for (qint64 rows = 1;; ++rows) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW) {
                if (row)
                    row(r);
                if (m_releaseEvery > 0 && rows % m_releaseEvery == 0)
                    sqlite3_db_release_memory(m_handle);
            } else if (rc == SQLITE_DONE) {
                return;
            } else {
                fail();
            }
        }
    }

    std::optional<QSqlQuery> once;
    if (m_runs == Runs::Once)
        once.emplace(m_db.exec(m_sql, m_values));
    QSqlQuery& q = once ? *once : m_db.execCached(m_sql, m_values);
    struct Finish {
        QSqlQuery& q;
        ~Finish() { q.finish(); } // a kept query holds no result between runs
    } finish{q};
    if (!row)
        return;
    TextRow r;
    r.m_columns = q.record().count();
    r.m_values.resize(r.m_columns);
    r.m_texts.resize(r.m_columns);
    r.m_converted.resize(r.m_columns);
    while (q.next()) {
        for (int i = 0; i < r.m_columns; ++i) {
            r.m_values[i] = q.value(i);
            r.m_converted[i] = false;
        }
        row(r);
    }
    if (q.lastError().isValid())
        throw DbError(q.lastError().text());
}

namespace TextRows {

void select(Db& db, const QString& sql, const QVariantList& values,
            const TextStatement::RowHandler& row)
{
    TextStatement statement(db, sql);
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i, values.at(i));
    statement.run(row);
}

void selectAll(Db& db, const QString& sql, const QVariantList& values,
               const TextStatement::RowHandler& row)
{
    TextStatement statement(db, sql);
    statement.releaseCacheEvery(20000);
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i, values.at(i));
    statement.run(row);
}

} // namespace TextRows
