#include "RepositoryCopy.h"

#include "SqlSource.h"
#include "Targets.h"
#include "data/Db.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QtConcurrent>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace Transfer {

QString Target::describe() const
{
    return sqlite.isEmpty() ? QStringLiteral("ODBC data source \"%1\"").arg(dsn)
                            : QStringLiteral("SQLite file %1").arg(sqlite);
}

namespace {

constexpr qint64 kProgressRows = 100000;

QString stoppedMessage()
{
    return QStringLiteral("The copy was stopped; nothing was written.");
}

// A source table and the table written for it: the same columns and kinds under the names
// and declared types of the target.
struct Planned {
    QString label; // the table's name as the report shows it
    Table source;
    Table target;
    QStringList types; // the target's declared type of each column
    QString create;
    QStringList mapping; // "column: source type -> target type"
};

QString typeFor(const Column& c, bool sqlite)
{
    switch (c.kind) {
    case Kind::Boolean:
        return QStringLiteral("BOOLEAN");
    case Kind::SmallInt:
        return QStringLiteral("SMALLINT");
    case Kind::Integer:
        return QStringLiteral("INTEGER");
    case Kind::BigInt:
        return QStringLiteral("BIGINT");
    case Kind::Single:
        return QStringLiteral("REAL");
    case Kind::Double:
        return sqlite ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
    case Kind::Decimal: {
        // SQLite has no exact decimal: a column of numeric affinity would turn the value into
        // a double. "TEXT" in the declared type keeps it as its text; "DECIMAL" says what it is.
        const QString name = sqlite ? QStringLiteral("DECIMAL TEXT") : QStringLiteral("NUMERIC");
        if (c.precision <= 0)
            return name;
        return QStringLiteral("%1(%2,%3)").arg(name).arg(c.precision).arg(c.scale);
    }
    case Kind::Text:
        return c.length > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.length) : QStringLiteral("TEXT");
    case Kind::Memo:
        return QStringLiteral("TEXT");
    case Kind::DateTime:
        return QStringLiteral("TIMESTAMP");
    case Kind::Binary:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    }
    return QStringLiteral("TEXT");
}

// The type a PostgreSQL placeholder is cast to, so that every driver's way of binding text,
// numbers and NULLs lands in the column's type.
QString castFor(const Column& c)
{
    Column plain = c;
    plain.precision = 0;
    plain.length = 0;
    return typeFor(plain, false);
}

QString quote(bool, const QString& name)
{
    return SqlSource::quoted(name);
}

// PostgreSQL folds unquoted names to lower case: a plain name is written that way there, so
// that SQL naming it without quotes (as Tarsel's does) finds it. Other names keep their case.
QString targetName(bool sqlite, const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return !sqlite && plain.match(name).hasMatch() ? name.toLower() : name;
}

QString quotedList(bool sqlite, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << quote(sqlite, n);
    return out.join(QStringLiteral(", "));
}

QVector<Planned> plan(const QVector<Table>& tables, bool sqlite)
{
    const QVector<Schema::DeclaredTable> schema = Schema::repositoryTables(sqlite);
    QVector<Planned> out;
    QSet<QString> seen;
    for (const Table& source : tables) {
        Planned p;
        p.source = source;
        p.target = source;
        const Schema::DeclaredTable* declared = nullptr;
        for (const Schema::DeclaredTable& d : schema)
            if (d.name.compare(source.name, Qt::CaseInsensitive) == 0)
                declared = &d;
        if (declared)
            p.target.name = declared->name;
        p.label = p.target.name;
        const QString folded = p.target.name.toLower();
        if (seen.contains(folded))
            throw DbError(QStringLiteral("The source holds two tables named %1 apart only by "
                                         "case; nothing was written.")
                              .arg(p.target.name));
        seen << folded;
        p.target.name = targetName(sqlite, p.target.name);
        QStringList definitions;
        bool keyDeclared = false;
        for (int i = 0; i < p.target.columns.size(); ++i) {
            Column& c = p.target.columns[i];
            QString type;
            if (declared) {
                for (const Schema::DeclaredColumn& dc : declared->columns)
                    if (dc.name.compare(c.name, Qt::CaseInsensitive) == 0) {
                        c.name = dc.name;
                        type = dc.type;
                    }
            }
            c.name = targetName(sqlite, c.name);
            if (type.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)) {
                keyDeclared = true;
            } else if (type.isEmpty()) {
                type = typeFor(c, sqlite);
                if (source.identity && source.key.size() == 1 &&
                    source.key.first().compare(source.columns[i].name, Qt::CaseInsensitive) == 0) {
                    const QString base = c.kind == Kind::BigInt ? QStringLiteral("BIGINT")
                                                                : QStringLiteral("INTEGER");
                    type = sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                  : base + QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY "
                                                          "PRIMARY KEY");
                    keyDeclared = true;
                }
            }
            p.types << type;
            p.mapping << QStringLiteral("%1.%2: %3 -> %4")
                             .arg(p.label, source.columns[i].name,
                                  source.columns[i].sourceType.isEmpty()
                                      ? kindName(source.columns[i])
                                      : source.columns[i].sourceType,
                                  type);
            definitions << QStringLiteral("    ") + quote(sqlite, c.name) + QLatin1Char(' ') + type;
        }
        // Key names follow the columns' new spelling.
        p.target.key.clear();
        for (const QString& k : source.key)
            p.target.key << p.target.columns[source.columnIndex(k)].name;
        if (declared) {
            // The schema's key column is the table's key, whatever the source declared.
            for (int i = 0; i < p.types.size(); ++i)
                if (p.types[i].contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)) {
                    p.target.key = QStringList{p.target.columns[i].name};
                    p.target.identity = true;
                }
        }
        if (!keyDeclared && !p.target.key.isEmpty())
            definitions << QStringLiteral("    PRIMARY KEY (") + quotedList(sqlite, p.target.key) +
                               QLatin1Char(')');
        p.create = QStringLiteral("CREATE TABLE ") + quote(sqlite, p.target.name) +
                   QStringLiteral(" (\n") + definitions.join(QStringLiteral(",\n")) +
                   QStringLiteral("\n)");
        out.push_back(p);
    }
    return out;
}

// The schema's indexes on the tables and columns the copy holds (the change history's among
// them, where the source keeps one).
QVector<Schema::Index> indexesFor(const QVector<Planned>& planned, bool sqlite)
{
    QVector<Schema::Index> out;
    for (const Schema::Index& index :
         Schema::repositoryIndexes(sqlite) + Schema::historyIndexes(sqlite)) {
        for (const Planned& p : planned) {
            if (p.target.name.compare(index.table, Qt::CaseInsensitive) != 0)
                continue;
            bool all = true;
            // "sProcessName COLLATE NOCASE", "LOWER(sProcessName)": the name
            for (QString c : index.columns) {
                if (const qsizetype open = c.indexOf(QLatin1Char('(')); open >= 0)
                    c = c.mid(open + 1).section(QLatin1Char(')'), 0, 0);
                all = all && p.target.columnIndex(c.trimmed().section(QLatin1Char(' '), 0, 0)) >= 0;
            }
            if (all)
                out.push_back(index);
        }
    }
    return out;
}

QVariant bindable(Kind kind, const QVariant& v)
{
    if (!v.isValid())
        return QVariant();
    switch (kind) {
    case Kind::Single:
        return double(v.toFloat()); // exact: every float is a double
    case Kind::Boolean:
        return v.toBool();
    default:
        return v;
    }
}

// Rows into PostgreSQL many thousand to a statement, each column's values as one array
// literal: psqlODBC converts and sends every bound value on its own, which would cost more than
// the rows' work. Each value is its text, read by the column type's own input in the cast.
// Groups of rows are turned into their arrays (and their checksum) on other cores while the
// source is read and earlier groups are sent.
class ArrayInsert {
public:
    ArrayInsert(Db& db, const Table& table, Checksum& sum)
        : m_db(db)
        , m_table(table)
        , m_sum(sum)
    {
        QStringList columns, arrays;
        for (int i = 0; i < table.columns.size(); ++i) {
            columns << quote(false, table.columns[i].name);
            arrays << QStringLiteral("CAST(? AS %1[])").arg(castFor(table.columns[i]));
        }
        m_sql = QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                    .arg(quote(false, table.name), columns.join(QStringLiteral(", ")),
                         arrays.join(QStringLiteral(", ")));
    }
    ~ArrayInsert()
    {
        for (QFuture<Group>& f : m_inFlight)
            f.waitForFinished();
    }
    void add(const Row& row)
    {
        m_rows.push_back(row);
        if (m_rows.size() >= kRows)
            dispatch();
    }
    void flush()
    {
        dispatch();
        while (!m_inFlight.isEmpty())
            sendOldest();
    }

private:
    static constexpr int kRows = 20000;
    static constexpr int kQueued = 4;

    struct Group {
        QVariantList arrays;
        Checksum sum;
        int rows = 0;
    };

    void dispatch()
    {
        if (m_rows.isEmpty())
            return;
        m_inFlight << QtConcurrent::run(&ArrayInsert::build, &m_table, std::move(m_rows));
        m_rows = {};
        while (m_inFlight.size() > kQueued)
            sendOldest();
    }
    void sendOldest()
    {
        const Group g = m_inFlight.takeFirst().result();
        m_sum.merge(g.sum);
        const int stored = m_db.execAffected(m_sql, g.arrays);
        if (stored >= 0 && stored != g.rows)
            throw DbError(
                QStringLiteral("%1 rows were sent, but %2 were stored").arg(g.rows).arg(stored));
    }
    static Group build(const Table* table, QVector<Row> rows)
    {
        const int n = int(table->columns.size());
        Group g;
        g.rows = int(rows.size());
        QVector<QByteArray> arrays(n), texts(n);
        for (const Row& row : rows) {
            for (int i = 0; i < n; ++i)
                texts[i] = canonical(table->columns[i].kind, row[i]);
            g.sum.addHash(Checksum::textsHash(texts));
            for (int i = 0; i < n; ++i) {
                QByteArray& a = arrays[i];
                a += a.isEmpty() ? '{' : ',';
                if (!row[i].isValid()) {
                    a += "NULL";
                    continue;
                }
                a += '"';
                if (table->columns[i].kind == Kind::Binary)
                    a += "\\\\x"; // the escaped backslash of bytea's hex form
                append(a, texts[i]);
                a += '"';
            }
        }
        for (QByteArray& a : arrays)
            g.arrays << QString::fromUtf8(a + '}');
        return g;
    }
    // An element's text, its quotes and backslashes escaped.
    static void append(QByteArray& a, const QByteArray& value)
    {
        if (!value.contains('"') && !value.contains('\\')) {
            a += value;
            return;
        }
        for (char c : value) {
            if (c == '"' || c == '\\')
                a += '\\';
            a += c;
        }
    }

    Db& m_db;
    const Table& m_table;
    Checksum& m_sum;
    QString m_sql;
    QVector<Row> m_rows;
    QList<QFuture<Group>> m_inFlight;
};

QString keyText(const Table& t, const Row& row)
{
    QStringList parts;
    for (const QString& k : t.key) {
        const int i = t.columnIndex(k);
        parts << t.columns[i].name + QStringLiteral(" = ") + display(t.columns[i].kind, row[i]);
    }
    return parts.join(QStringLiteral(", "));
}

QByteArray keyBytes(const Table& t, const Row& row)
{
    QByteArray out;
    for (const QString& k : t.key) {
        const int i = t.columnIndex(k);
        out += canonical(t.columns[i].kind, row[i]) + '\x1f';
    }
    return out;
}

QByteArray rowBytes(const Table& t, const Row& row)
{
    QByteArray out;
    for (int i = 0; i < row.size(); ++i)
        out += canonical(t.columns[i].kind, row[i]) + '\x1f';
    return out;
}

// Called when a table's checksum or count differs: reads both sides again to name the first
// row and column that differ.
QString locateDifference(Source& source, const Planned& p, Db& target)
{
    SqlSource readBack(target, QString());
    const Table& s = p.source;
    const Table& t = p.target;
    if (!s.key.isEmpty()) {
        QHash<QByteArray, Row> rows;
        source.read(s, [&](const Row& row) { rows.insert(keyBytes(s, row), row); });
        QString found;
        readBack.read(t, [&](const Row& row) {
            if (!found.isEmpty())
                return;
            const auto it = rows.find(keyBytes(t, row));
            if (it == rows.end()) {
                found = QStringLiteral("row %1 is in the target but not in the source")
                            .arg(keyText(t, row));
                return;
            }
            for (int i = 0; i < row.size(); ++i)
                if (canonical(t.columns[i].kind, row[i]) !=
                    canonical(s.columns[i].kind, it.value()[i])) {
                    found = QStringLiteral("row %1, column %2: the source holds %3, the target %4")
                                .arg(keyText(t, row), t.columns[i].name,
                                     display(s.columns[i].kind, it.value()[i]),
                                     display(t.columns[i].kind, row[i]));
                    return;
                }
            rows.erase(it);
        });
        if (found.isEmpty() && !rows.isEmpty())
            found = QStringLiteral("row %1 is missing from the target")
                        .arg(keyText(s, rows.begin().value()));
        return found;
    }
    QHash<QByteArray, qint64> counts;
    source.read(s, [&](const Row& row) { ++counts[rowBytes(s, row)]; });
    QString found;
    readBack.read(t, [&](const Row& row) {
        if (!found.isEmpty())
            return;
        auto it = counts.find(rowBytes(t, row));
        if (it == counts.end() || it.value() == 0)
            found = QStringLiteral("a row (no key) is in the target but not in the source: %1")
                        .arg(QString::fromUtf8(rowBytes(t, row))
                                 .replace(QChar(0x1f), QLatin1String(" | ")));
        else
            --it.value();
    });
    for (auto it = counts.cbegin(); found.isEmpty() && it != counts.cend(); ++it)
        if (it.value() > 0)
            found =
                QStringLiteral("a row (no key) is missing from the target: %1")
                    .arg(QString::fromUtf8(it.key()).replace(QChar(0x1f), QLatin1String(" | ")));
    return found.isEmpty() ? QStringLiteral("the values differ") : found;
}

// The new SQLite file is written under another name beside the final one and renamed at the
// end, so that no half-written repository ever carries the name.
class AsideFile {
public:
    explicit AsideFile(const QString& path)
        : m_path(path)
    {
        const QFileInfo info(path);
        m_aside = info.absoluteDir().filePath(QStringLiteral(".%1.copying-%2")
                                                  .arg(info.fileName())
                                                  .arg(QCoreApplication::applicationPid()));
        removeAll();
    }
    ~AsideFile()
    {
        if (!m_done)
            removeAll();
    }
    QString aside() const { return m_aside; }
    void moveIntoPlace()
    {
        // What SQLite wrote goes to the disk before the name says it is there.
        syncPath(m_aside, O_RDWR);
        if (!QFile::rename(m_aside, m_path))
            throw DbError(QStringLiteral("Could not name the new file %1 (it exists now, or the "
                                         "folder refused it); nothing was written.")
                              .arg(m_path));
        m_done = true;
        syncPath(QFileInfo(m_path).absolutePath(), O_RDONLY);
    }

private:
    static void syncPath(const QString& path, int flags)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), flags);
        if (fd < 0)
            return;
        ::fsync(fd);
        ::close(fd);
    }
    void removeAll()
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_aside + QLatin1String(suffix));
    }

    QString m_path;
    QString m_aside;
    bool m_done = false;
};

QStringList existingTables(Db& db, const QVector<Planned>& planned)
{
    QSet<QString> present;
    QSqlQuery q = db.exec(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                         "WHERE table_schema = current_schema()"));
    while (q.next())
        present << q.value(0).toString();
    QStringList out;
    for (const Planned& p : planned) {
        if (present.contains(p.target.name))
            out << p.label;
    }
    return out;
}

DbError inTable(const QString& table, const DbError& e)
{
    if (e.message() == stoppedMessage())
        return e;
    return DbError(QStringLiteral("Table %1: %2").arg(table, e.message()),
                   e.connectionLost() ? DbError::Kind::ConnectionLost : DbError::Kind::Failed);
}

void checkStop(const CopyOptions& options)
{
    if (options.stopRequested && options.stopRequested())
        throw DbError(stoppedMessage());
}

} // namespace

static CopyReport copyAll(Source& source, const Target& target, const CopyOptions& options)
{
    const bool sqlite = !target.sqlite.isEmpty();
    const auto progress = [&](const QString& line) {
        if (options.progress)
            options.progress(line);
    };
    std::unique_ptr<AsideFile> aside;
    std::unique_ptr<Db> db;
    if (sqlite) {
        Targets::requireNewFile(target.sqlite);
    } else {
        try {
            db = Db::openOdbcDsn(target.dsn, QStringLiteral("copy-target"));
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("Could not connect to the ODBC data source \"%1\": %2")
                              .arg(target.dsn, e.message()));
        }
        if (!db->isPostgres())
            throw DbError(QStringLiteral("The ODBC data source \"%1\" is no PostgreSQL database; "
                                         "only SQLite and PostgreSQL can be written.")
                              .arg(target.dsn));
    }

    progress(QStringLiteral("Reading the tables of the %1").arg(source.describe()));
    const QVector<Table> tables = source.tables();
    const QVector<Planned> planned = plan(tables, sqlite);
    if (db) {
        const QStringList clash = existingTables(*db, planned);
        if (!clash.isEmpty())
            throw DbError(QStringLiteral("The %1 already holds %2 %3; nothing was written. Copy "
                                         "into a data source that holds none of the tables.")
                              .arg(target.describe(),
                                   clash.size() == 1 ? QStringLiteral("the table")
                                                     : QStringLiteral("the tables"),
                                   clash.join(QStringLiteral(", "))));
    }

    CopyReport report;
    for (const Planned& p : planned) {
        report.statements << p.create + QLatin1Char(';');
        report.mapping << p.mapping;
    }

    if (options.dryRun) {
        // Everything read and mapped, nothing written.
        for (const Planned& p : planned) {
            Checksum sum;
            try {
                source.read(p.source, [&](const Row& row) {
                    sum.add(p.source, row);
                    if (sum.rows() % 1000 == 0)
                        checkStop(options);
                    if (sum.rows() % kProgressRows == 0)
                        progress(QStringLiteral("  %1: %2 rows read")
                                     .arg(p.source.name)
                                     .arg(sum.rows()));
                });
            } catch (const DbError& e) {
                throw inTable(p.source.name, e);
            }
            report.tables.push_back({p.label, sum.rows(), sum.text(), true});
        }
        for (const Schema::Index& index : indexesFor(planned, sqlite)) {
            report.indexes << index.name;
            report.statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3);")
                                     .arg(index.name, index.table,
                                          index.columns.join(QStringLiteral(", ")));
        }
        return report;
    }

    if (sqlite) {
        aside = std::make_unique<AsideFile>(target.sqlite);
        db = Db::createSqliteFile(aside->aside(), QStringLiteral("copy-target"));
        // The file is aside until it is complete: no journal needed, and one sync at the end.
        db->exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    {
        QSqlDatabase connection = db->database();
        connection.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }

    QVector<Checksum> sums(planned.size());
    {
        Transaction transaction(*db);
        for (int t = 0; t < planned.size(); ++t) {
            const Planned& p = planned[t];
            checkStop(options);
            db->exec(p.create);
            QStringList columns;
            for (int i = 0; i < p.target.columns.size(); ++i)
                columns << quote(sqlite, p.target.columns[i].name);
            if (columns.isEmpty())
                continue;
            // SQLite: one row a statement, prepared once (its driver looks each bound value of
            // a statement up among all of them, so long multi-row statements cost more).
            QString insertRow;
            std::unique_ptr<ArrayInsert> json;
            if (sqlite)
                insertRow =
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quote(sqlite, p.target.name), columns.join(QStringLiteral(", ")),
                             QStringList(columns.size(), QStringLiteral("?"))
                                 .join(QStringLiteral(", ")));
            else
                json = std::make_unique<ArrayInsert>(*db, p.target, sums[t]);
            Checksum& sum = sums[t];
            QVariantList values;
            QVector<QByteArray> texts(p.source.columns.size());
            qint64 rows = 0;
            try {
                source.read(p.source, [&](const Row& row) {
                    ++rows;
                    if (json) {
                        json->add(row);
                    } else {
                        for (int i = 0; i < row.size(); ++i)
                            texts[i] = canonical(p.source.columns[i].kind, row[i]);
                        sum.addHash(Checksum::textsHash(texts));
                        values.clear();
                        for (int i = 0; i < row.size(); ++i)
                            values << bindable(p.source.columns[i].kind, row[i]);
                        db->execCached(insertRow, values);
                    }
                    if (rows % 1000 == 0)
                        checkStop(options);
                    if (rows % kProgressRows == 0)
                        progress(QStringLiteral("  %1: %2 rows").arg(p.label).arg(rows));
                });
                if (json)
                    json->flush();
            } catch (const DbError& e) {
                throw inTable(p.label, e);
            }
            progress(QStringLiteral("  %1: %2 rows copied").arg(p.label).arg(sum.rows()));
        }

        // The counters go on after the largest key, so new rows get new keys.
        if (!sqlite) {
            for (const Planned& p : planned) {
                if (!p.target.identity || p.target.key.size() != 1)
                    continue;
                const QString table = quote(false, p.target.name);
                const QString key = quote(false, p.target.key.first());
                // The column name is taken literally, the table's as SQL reads a name.
                db->exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                        "COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
                             .arg(key, table),
                         {table, p.target.key.first()});
            }
        }

        for (const Schema::Index& index : indexesFor(planned, sqlite)) {
            checkStop(options);
            // Names come from the schema file, never from input.
            const QString statement =
                QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                    .arg(index.name, index.table, index.columns.join(QStringLiteral(", ")));
            db->exec(statement);
            report.indexes << index.name;
            report.statements << statement + QLatin1Char(';');
        }

        // Read back inside the transaction: a difference undoes everything.
        progress(QStringLiteral("Verifying"));
        SqlSource readBack(*db, target.describe());
        QStringList failed;
        for (int t = 0; t < planned.size(); ++t) {
            const Planned& p = planned[t];
            checkStop(options);
            Checksum back;
            if (!p.target.columns.isEmpty())
                back = readBack.checksum(p.target);
            const bool ok = back == sums[t];
            report.tables.push_back({p.label, back.rows(), back.text(), ok});
            if (!ok)
                failed << QStringLiteral("%1 (%2 rows in the source, %3 in the target): %4")
                              .arg(p.label)
                              .arg(sums[t].rows())
                              .arg(back.rows())
                              .arg(locateDifference(source, p, *db));
        }
        if (!failed.isEmpty())
            throw DbError(QStringLiteral("The copy differs from the source, so nothing was "
                                         "written: ") +
                          failed.join(QStringLiteral("; ")));
        checkStop(options);
        transaction.commit();
    }
    if (sqlite) {
        db.reset();
        aside->moveIntoPlace();
    }
    return report;
}

CopyReport copyRepository(Source& source, const Target& target, const CopyOptions& options)
{
    try {
        return copyAll(source, target, options);
    } catch (const DbError& e) {
        if (e.message().contains(QLatin1String("nothing was written")) ||
            e.message().contains(QLatin1String("nothing was changed")))
            throw;
        throw DbError(e.message() + QStringLiteral(" Nothing was written."),
                      e.connectionLost() ? DbError::Kind::ConnectionLost : DbError::Kind::Failed);
    }
}

} // namespace Transfer
