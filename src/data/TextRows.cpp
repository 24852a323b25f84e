#include "data/TextRows.h"

#include "data/Db.h"
#include "data/Values.h"

#include <QMetaType>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <optional>
#include <sqlite3.h>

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
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8); // the quick way, for all other texts
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString TextRow::string(int column) const
{
    if (isNull(column))
        return QString();
    if (!m_stmt)
        return m_values[column].toString();
    return toString(text(column)); // never null: SQLite gives "" for an empty text
}

QByteArrayView TextRow::requireText(int column) const
{
    if (isNull(column))
        throw DbError(NullMessage);
    return text(column);
}

QString TextRow::requireString(int column) const
{
    if (isNull(column))
        throw DbError(NullMessage);
    return string(column);
}

int TextRow::requireInt(int column) const
{
    checkColumn(column);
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
    if (m_values.size() <= index)
        m_values.resize(index + 1);
    m_values[index] = QVariant();
}

void TextStatement::bind(int index, const QVariant& value)
{
    checkIndex(index);
    if (!m_stmt) {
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

void TextStatement::run(const RowHandler& row)
{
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
        for (;;) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW) {
                if (row)
                    row(r);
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

} // namespace TextRows
