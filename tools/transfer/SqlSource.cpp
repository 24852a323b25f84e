#include "SqlSource.h"

#include "data/Db.h"

#include <QFuture>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QtConcurrent>

namespace Transfer {

namespace {

constexpr int kChunkRows = 10000;

// PostgreSQL's text form of an array ("{a,"b c",NULL}"): each element a QString, NULL an
// invalid QVariant.
bool parseArray(const QString& text, QVector<QVariant>& out)
{
    out.clear();
    const qsizetype n = text.size();
    if (n < 2 || text[0] != QLatin1Char('{') || text[n - 1] != QLatin1Char('}'))
        return false;
    qsizetype i = 1;
    if (i == n - 1)
        return true;
    QString element;
    while (i < n - 1) {
        element.clear();
        if (text[i] == QLatin1Char('"')) {
            for (++i; i < n - 1 && text[i] != QLatin1Char('"'); ++i) {
                if (text[i] == QLatin1Char('\\'))
                    ++i;
                element += text[i];
            }
            if (i >= n - 1)
                return false;
            ++i; // the closing quote
            out << element;
        } else {
            const qsizetype start = i;
            while (i < n - 1 && text[i] != QLatin1Char(','))
                ++i;
            const QStringView token = QStringView(text).mid(start, i - start);
            if (token == QLatin1String("NULL"))
                out << QVariant();
            else
                out << token.toString();
        }
        if (i < n - 1) {
            if (text[i] != QLatin1Char(','))
                return false;
            ++i;
        }
    }
    return true;
}

QRegularExpressionMatch sizes(const QString& type)
{
    static const QRegularExpression re(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    return re.match(type);
}

// A column's kind from the type its engine declares: SQLite's affinity words, PostgreSQL's
// information_schema names.
Column columnOf(bool sqlite, const QString& name, const QString& declared, int length,
                int precision, int scale)
{
    Column c;
    c.name = name;
    c.sourceType = declared;
    const QString t = declared.toUpper();
    const auto m = sizes(t);
    if (t.contains(QLatin1String("BOOL"))) {
        c.kind = Kind::Boolean;
    } else if (t.contains(QLatin1String("SMALLINT")) || t.contains(QLatin1String("INT2")) ||
               t.contains(QLatin1String("TINYINT"))) {
        c.kind = Kind::SmallInt;
    } else if (t.contains(QLatin1String("BIGINT")) || t.contains(QLatin1String("INT8"))) {
        c.kind = Kind::BigInt;
    } else if (t.contains(QLatin1String("INT"))) {
        c.kind = Kind::Integer;
    } else if (t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")) ||
               t.contains(QLatin1String("MONEY"))) {
        c.kind = Kind::Decimal;
        c.precision = precision > 0 ? precision : (m.hasMatch() ? m.captured(1).toInt() : 0);
        c.scale = precision > 0 ? scale : (m.hasMatch() ? m.captured(2).toInt() : 0);
        if (t.contains(QLatin1String("MONEY"))) {
            c.precision = 19;
            c.scale = 4;
        }
    } else if (t == QLatin1String("REAL") && !sqlite) {
        c.kind = Kind::Single; // PostgreSQL's real has 4 bytes; SQLite's 8
    } else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
               t.contains(QLatin1String("DOUB"))) {
        c.kind = Kind::Double;
    } else if (t.contains(QLatin1String("TIMESTAMP")) || t.contains(QLatin1String("DATE")) ||
               t.startsWith(QLatin1String("TIME"))) {
        c.kind = Kind::DateTime;
    } else if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BYTEA")) ||
               t.contains(QLatin1String("BINARY"))) {
        c.kind = Kind::Binary;
    } else {
        c.kind = Kind::Text;
        if (length > 0)
            c.length = length;
        else if (m.hasMatch() && (t.contains(QLatin1String("CHAR"))))
            c.length = m.captured(1).toInt();
    }
    return c;
}

} // namespace

SqlSource::SqlSource(Db& db, QString description)
    : m_db(db)
    , m_description(std::move(description))
{
    // Decimals as their text: a double would round them.
    QSqlDatabase connection = m_db.database();
    connection.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

SqlSource::~SqlSource()
{
    if (!m_snapshot)
        return;
    try {
        if (m_db.engine() == Db::Engine::Sqlite)
            m_db.exec(QStringLiteral("ROLLBACK"));
        else
            m_db.rollback();
    } catch (const DbError&) {
        // Only a read ends here; the connection closes after it.
    }
}

QString SqlSource::quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString SqlSource::selectAll(const Table& table)
{
    QStringList columns;
    for (const Column& c : table.columns)
        columns << quoted(c.name);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + quoted(table.name);
    if (!table.key.isEmpty()) {
        QStringList key;
        for (const QString& k : table.key)
            key << quoted(k);
        sql += QStringLiteral(" ORDER BY ") + key.join(QStringLiteral(", "));
    }
    return sql;
}

QVector<Table> SqlSource::tables()
{
    const bool sqlite = m_db.engine() == Db::Engine::Sqlite;
    if (!m_snapshot) {
        // One state of the repository for every table read. SQLite's deferred BEGIN reads a
        // snapshot without locking out other writers.
        if (sqlite) {
            m_db.exec(QStringLiteral("BEGIN"));
        } else {
            m_db.begin();
            m_db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        }
        m_snapshot = true;
    }
    QVector<Table> out;
    QStringList names;
    {
        QSqlQuery q = m_db.exec(
            sqlite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                   : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                    "table_schema = current_schema() AND table_type = 'BASE "
                                    "TABLE' ORDER BY table_name"));
        while (q.next())
            names << q.value(0).toString();
    }
    // The same order whichever engine the tables come from.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& name : std::as_const(names)) {
        Table t;
        t.name = name;
        if (sqlite) {
            QSqlQuery q = m_db.exec(
                QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"),
                {name});
            QVector<std::pair<int, QString>> key;
            while (q.next()) {
                t.columns.push_back(
                    columnOf(true, q.value(0).toString(), q.value(1).toString(), 0, 0, 0));
                if (q.value(2).toInt() > 0)
                    key.push_back({q.value(2).toInt(), q.value(0).toString()});
            }
            std::sort(key.begin(), key.end());
            for (const auto& k : key)
                t.key << k.second;
            // A single INTEGER key is the row id, which SQLite counts up.
            t.identity =
                t.key.size() == 1 && t.columns[t.columnIndex(t.key.first())].sourceType.toUpper() ==
                                         QLatin1String("INTEGER");
        } else {
            QSqlQuery q = m_db.exec(
                QStringLiteral("SELECT column_name, data_type, character_maximum_length, "
                               "numeric_precision, numeric_scale, is_identity, column_default "
                               "FROM information_schema.columns WHERE table_schema = "
                               "current_schema() AND table_name = ? ORDER BY ordinal_position"),
                {name});
            QStringList counted;
            while (q.next()) {
                const QString type = q.value(1).toString();
                const bool numeric = type == QLatin1String("numeric");
                t.columns.push_back(columnOf(false, q.value(0).toString(), type, q.value(2).toInt(),
                                             numeric ? q.value(3).toInt() : 0,
                                             numeric ? q.value(4).toInt() : 0));
                if (q.value(5).toString() == QLatin1String("YES") ||
                    q.value(6).toString().startsWith(QLatin1String("nextval(")))
                    counted << q.value(0).toString();
            }
            QSqlQuery k = m_db.exec(
                QStringLiteral("SELECT k.column_name FROM information_schema.table_constraints c "
                               "JOIN information_schema.key_column_usage k ON k.constraint_name "
                               "= c.constraint_name AND k.table_schema = c.table_schema AND "
                               "k.table_name = c.table_name WHERE c.constraint_type = 'PRIMARY "
                               "KEY' AND c.table_schema = current_schema() AND c.table_name = ? "
                               "ORDER BY k.ordinal_position"),
                {name});
            while (k.next())
                t.key << k.value(0).toString();
            t.identity = t.key.size() == 1 && counted.contains(t.key.first());
        }
        out.push_back(t);
    }
    return out;
}

namespace {

// Normalizes a row's values as a driver gave them, or throws naming the row and column.
void takeRow(const Table& table, const QVariantList& raw, Row& row,
             const std::function<void(const Row&)>& onRow)
{
    const int keyColumn = table.key.isEmpty() ? -1 : table.columnIndex(table.key.first());
    QString error;
    for (int i = 0; i < raw.size(); ++i) {
        if (!normalize(table.columns[i], raw[i], row[i], error)) {
            const QString key = keyColumn >= 0
                                    ? QStringLiteral("%1 = %2").arg(table.columns[keyColumn].name,
                                                                    raw[keyColumn].toString())
                                    : QStringLiteral("without a key");
            throw DbError(
                QStringLiteral("row %1, column %2: %3").arg(key, table.columns[i].name, error));
        }
    }
    onRow(row);
}

// One group of rows from PostgreSQL: each column's values as the text of an array.
void takeChunk(const Table& table, const QStringList& arrays,
               const std::function<void(const Row&)>& onRow)
{
    const int n = int(table.columns.size());
    QVector<QVector<QVariant>> values(n);
    qsizetype rows = -1;
    for (int i = 0; i < n; ++i) {
        if (!parseArray(arrays[i], values[i]) || (rows >= 0 && values[i].size() != rows))
            throw DbError(QStringLiteral("the rows of %1 came back unreadable").arg(table.name));
        rows = values[i].size();
    }
    QVariantList raw(n);
    Row row(n);
    for (qsizetype r = 0; r < rows; ++r) {
        for (int i = 0; i < n; ++i) {
            const QVariant& v = values[i][r];
            if (v.isValid() && table.columns[i].kind == Kind::Binary) {
                const QString hex = v.toString();
                raw[i] = QByteArray::fromHex(
                    hex.mid(hex.startsWith(QLatin1String("\\x")) ? 2 : 0).toLatin1());
            } else {
                raw[i] = v;
            }
        }
        takeRow(table, raw, row, onRow);
    }
}

} // namespace

QString SqlSource::chunkedSelect(const Table& table)
{
    // Through psqlODBC every fetched value costs its own conversion: the rows come instead
    // many thousand at a time, each column's values as one array of their texts. Every
    // aggregate of a group takes the group's rows in the same order, so the arrays line up;
    // which rows share a group, and in what order the groups come, does not matter.
    QStringList arrays, columns;
    for (const Column& c : table.columns) {
        columns << quoted(c.name);
        arrays << QStringLiteral("array_agg(%1::text)::text").arg(quoted(c.name));
    }
    return QStringLiteral("SELECT %1 FROM (SELECT %2, row_number() OVER () - 1 AS tarsel_row_ "
                          "FROM %3) s GROUP BY tarsel_row_ / %4")
        .arg(arrays.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")),
             quoted(table.name))
        .arg(kChunkRows);
}

void SqlSource::read(const Table& table, const std::function<void(const Row&)>& onRow)
{
    const int n = int(table.columns.size());
    if (m_db.engine() != Db::Engine::Postgres) {
        QSqlQuery q = m_db.exec(selectAll(table));
        QVariantList raw(n);
        Row row(n);
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                raw[i] = q.value(i);
            takeRow(table, raw, row, onRow);
        }
        return;
    }
    QSqlQuery q = m_db.exec(chunkedSelect(table));
    QStringList arrays;
    while (q.next()) {
        arrays.clear();
        for (int i = 0; i < n; ++i)
            arrays << q.value(i).toString();
        takeChunk(table, arrays, onRow);
    }
}

Checksum SqlSource::checksum(const Table& table)
{
    Checksum total;
    if (m_db.engine() != Db::Engine::Postgres) {
        read(table, [&](const Row& row) { total.add(table, row); });
        return total;
    }
    // The groups of rows are worked on side by side; the sum does not depend on the order.
    const int n = int(table.columns.size());
    QSqlQuery q = m_db.exec(chunkedSelect(table));
    struct Part {
        Checksum sum;
        QString error;
    };
    QList<QFuture<Part>> parts;
    while (q.next()) {
        QStringList arrays;
        for (int i = 0; i < n; ++i)
            arrays << q.value(i).toString();
        parts << QtConcurrent::run([&table, arrays] {
            Part part;
            try {
                takeChunk(table, arrays, [&](const Row& row) { part.sum.add(table, row); });
            } catch (const DbError& e) {
                part.error = e.message();
            }
            return part;
        });
    }
    QString error;
    for (QFuture<Part>& f : parts) {
        const Part part = f.result();
        total.merge(part.sum);
        if (error.isEmpty())
            error = part.error;
    }
    if (!error.isEmpty())
        throw DbError(error);
    return total;
}

} // namespace Transfer
