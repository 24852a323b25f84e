#include "Floor.h"

#include "Context.h"
#include "Spawn.h"
#include "data/Db.h"
#include "sequence/ChainCheck.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace Floor {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString writeScript(const QString& folder, const QString& name, const QString& text)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        fail(QStringLiteral("Could not write ") + path);
    return path;
}

void requireSuccess(const Spawn::Run& r, const QString& what, const QString& log)
{
    if (!r.ok())
        fail(QStringLiteral("%1 failed (exit %2, signal %3):\n%4")
                 .arg(what)
                 .arg(r.exitCode)
                 .arg(r.signal)
                 .arg(Spawn::tail(log)));
}

} // namespace

QVector<Statement> parse(const QString& script)
{
    QVector<Statement> out;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        const bool gset = line.endsWith(QLatin1String("\\gset"));
        const bool end = gset || line.endsWith(QLatin1Char(';'));
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) +
                   (gset  ? line.chopped(5).trimmed()
                    : end ? line.chopped(1)
                          : line);
        if (end) {
            out.push_back({current, gset});
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        fail(QStringLiteral("A floor script ends inside a statement: ") + current);
    return out;
}

QString resource(const QString& name)
{
    QFile f(QStringLiteral(":/sql/") + name);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("No floor script ") + name);
    return QString::fromUtf8(f.readAll());
}

// ---- SQLite ----

Sqlite::Sqlite(const QString& path)
    : m_path(path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        fail(QStringLiteral("Could not open %1: %2").arg(path, msg));
    }
    sqlite3_busy_timeout(m_db, 5000);
}

Sqlite::~Sqlite()
{
    sqlite3_close(m_db);
}

double Sqlite::run(const QVector<Statement>& script, QVariantMap& values)
{
    // :'name' is psql's spelling of a text value, :name SQLite's for any.
    static const QRegularExpression quotedValue(QStringLiteral(":'(\\w+)'"));
    QVector<QByteArray> texts;
    for (const Statement& s : script) {
        QString sql = s.sql;
        sql.replace(quotedValue, QStringLiteral(":\\1"));
        texts.push_back(sql.toUtf8());
    }

    qint64 checksum = 0;
    sqlite3_stmt* stmt = nullptr;
    const auto failHere = [&](const QByteArray& sql) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(QStringLiteral("%1: %2 (%3)").arg(m_path, msg, QString::fromUtf8(sql)));
    };
    const double start = Spawn::now();
    for (int i = 0; i < texts.size(); ++i) {
        if (sqlite3_prepare_v2(m_db, texts[i].constData(), -1, &stmt, nullptr) != SQLITE_OK)
            failHere(texts[i]);
        for (int p = 1; p <= sqlite3_bind_parameter_count(stmt); ++p) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(stmt, p)).mid(1);
            if (!values.contains(name))
                fail(QStringLiteral("The floor script needs a value for :") + name);
            const QVariant v = values.value(name);
            if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(stmt, p, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, p, v.toLongLong());
            }
        }
        int rc;
        bool first = true;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int col = 0; col < n; ++col) {
                // Every value read out, as a program reading the rows would.
                if (sqlite3_column_type(stmt, col) == SQLITE_INTEGER)
                    checksum += sqlite3_column_int64(stmt, col);
                else
                    checksum +=
                        sqlite3_column_bytes(stmt, col) + (sqlite3_column_text(stmt, col) ? 1 : 0);
            }
            if (script[i].gset && first) {
                for (int col = 0; col < n; ++col) {
                    const QString name = QString::fromUtf8(sqlite3_column_name(stmt, col));
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                    values.insert(name, sqlite3_column_type(stmt, col) == SQLITE_INTEGER
                                            ? QVariant(sqlite3_column_int64(stmt, col))
                                            : QVariant(QString::fromUtf8(text)));
                }
            }
            first = false;
        }
        if (rc != SQLITE_DONE)
            failHere(texts[i]);
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    const double seconds = Spawn::now() - start;
    values.insert(QStringLiteral("_checksum"), checksum);
    return seconds;
}

// ---- psql ----

Psql::Psql(const Context& c, QString logFile)
    : m_scratch(c.scratch)
    , m_log(std::move(logFile))
{
    m_connection = {QStringLiteral("-X"), QStringLiteral("-q"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-h"), c.pgHost,
                    QStringLiteral("-p"), c.pgPort,
                    QStringLiteral("-U"), c.pgUser,
                    QStringLiteral("-d"), c.pgDatabase};
}

QString Psql::write(const QString& script) const
{
    return writeScript(m_scratch, QStringLiteral("floor.psql"), script);
}

QStringList Psql::arguments(const QString& scriptFile, const QVariantMap& values) const
{
    QStringList args = m_connection;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().startsWith(QLatin1Char('_')))
            continue;
        args << QStringLiteral("-v") << it.key() + QLatin1Char('=') + it.value().toString();
    }
    args << QStringLiteral("-f") << scriptFile;
    return args;
}

double Psql::timed(const QString& script, const QVariantMap& values) const
{
    const QString file = write(QStringLiteral("\\timing on\n\\o /dev/null\n") + script);
    const QString out = m_scratch + QStringLiteral("/floor.psql.out");
    Spawn::Options o;
    o.outputFile = m_log;
    o.stdoutFile = out;
    const Spawn::Run r = Spawn::run(QStringLiteral("psql"), arguments(file, values), o);
    requireSuccess(r, QStringLiteral("psql"), m_log);
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Could not read ") + out);
    static const QRegularExpression timing(QStringLiteral("^Time: ([0-9.]+) ms"),
                                           QRegularExpression::MultilineOption);
    double ms = 0;
    int n = 0;
    for (auto m = timing.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext(); ++n)
        ms += m.next().captured(1).toDouble();
    if (n == 0)
        fail(QStringLiteral("psql reported no timing for the floor script"));
    return ms / 1000.0;
}

double Psql::wall(const QString& script, const QVariantMap& values) const
{
    const QString file = write(script);
    Spawn::Options o;
    o.outputFile = m_log;
    o.stdoutFile = QStringLiteral("/dev/null");
    const Spawn::Run r = Spawn::run(QStringLiteral("psql"), arguments(file, values), o);
    requireSuccess(r, QStringLiteral("psql"), m_log);
    return r.seconds;
}

Spawn::Run Psql::wallAlone(const QString& script, const QVariantMap& values,
                           const QString& outputFile) const
{
    const QString file = write(script);
    Spawn::Options o;
    o.outputFile = m_log;
    o.stdoutFile = outputFile;
    const Spawn::Run r = Spawn::runAlone(QStringLiteral("psql"), arguments(file, values), o);
    requireSuccess(r, QStringLiteral("psql"), m_log);
    return r;
}

void Psql::run(const QString& script, const QVariantMap& values) const
{
    wall(script, values);
}

// ---- the sqlite3 shell ----

double sqliteShell(const QString& database, const QString& script, const QString& scratch,
                   const QString& logFile)
{
    Spawn::Options o;
    o.stdinFile =
        writeScript(scratch, QStringLiteral("floor.sqlite"), QStringLiteral(".bail on\n") + script);
    o.outputFile = logFile;
    o.stdoutFile = QStringLiteral("/dev/null");
    const Spawn::Run r =
        Spawn::run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database}, o);
    requireSuccess(r, QStringLiteral("sqlite3"), logFile);
    return r.seconds;
}

Spawn::Run sqliteShellAlone(const QString& database, const QStringList& options,
                            const QString& script, const QString& scratch, const QString& logFile,
                            const QString& outputFile)
{
    Spawn::Options o;
    o.stdinFile =
        writeScript(scratch, QStringLiteral("floor.sqlite"), QStringLiteral(".bail on\n") + script);
    o.outputFile = logFile;
    o.stdoutFile = outputFile;
    const Spawn::Run r =
        Spawn::runAlone(QStringLiteral("sqlite3"),
                        QStringList{QStringLiteral("-batch")} + options + QStringList{database}, o);
    requireSuccess(r, QStringLiteral("sqlite3"), logFile);
    return r;
}

} // namespace Floor

namespace Floor {

double requirementsPdf(Db& repo, int versionKey, const QString& path)
{
    const double start = Spawn::now();
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(96);
    QPainter painter(&pdf);
    const int line = painter.fontMetrics().height() + 6;
    const int height = painter.viewport().height();
    const int width = painter.viewport().width();
    int y = line;
    QSqlQuery q = repo.exec(QStringLiteral("SELECT sRequirementName, sRequirementDesc FROM "
                                           "tRequirement WHERE iRequirementAppVerKey = ? "
                                           "ORDER BY sRequirementName, iRequirementKey"),
                            {versionKey});
    while (q.next()) {
        if (y > height - line) {
            pdf.newPage();
            y = line;
        }
        painter.drawText(0, y, q.value(0).toString());
        painter.drawText(width / 3, y, q.value(1).toString());
        y += line;
    }
    painter.end();
    return Spawn::now() - start;
}

namespace {

// The rows of a plain table: numbers, no store behind them.
class PlainTable : public QAbstractTableModel {
public:
    explicit PlainTable(int rows)
        : m_rows(rows)
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return QString::number(index.row() * 3 + index.column());
    }

private:
    int m_rows;
};

} // namespace

double sortCounts(Db& repo, int versionKey)
{
    const QHash<int, int> coverage = ChainCheck::coverage(repo, versionKey);
    std::vector<int> counts;
    counts.reserve(coverage.size());
    for (auto i = coverage.cbegin(); i != coverage.cend(); ++i)
        counts.push_back(i.value());
    std::vector<int> rows(counts.size());
    std::iota(rows.begin(), rows.end(), 0);
    const double start = Spawn::now();
    std::sort(rows.begin(), rows.end(), [&](int a, int b) { return counts[a] < counts[b]; });
    std::sort(rows.begin(), rows.end(), [&](int a, int b) { return counts[a] > counts[b]; });
    const double seconds = Spawn::now() - start;
    if (!rows.empty() && counts[rows.front()] < counts[rows.back()])
        fail(QStringLiteral("The floor's sort left the counts unsorted"));
    return seconds;
}

double showTable(int rows)
{
    QTabWidget tabs;
    tabs.resize(1200, 800);
    auto* table = new QTableView;
    PlainTable model(rows);
    table->setModel(&model);
    tabs.addTab(table, QStringLiteral("Table"));
    tabs.addTab(new QWidget, QStringLiteral("Other"));
    tabs.show();
    QApplication::processEvents();
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    const double start = Spawn::now();
    tabs.setCurrentIndex(0);
    QApplication::processEvents();
    return Spawn::now() - start;
}

double findNames(Db& repo, int versionKey, const QStringList& texts)
{
    QStringList names{QStringLiteral("None")};
    QSqlQuery q = repo.exec(QStringLiteral("SELECT sRequirementName FROM tRequirement WHERE "
                                           "iRequirementAppVerKey = ? ORDER BY sRequirementName"),
                            {versionKey});
    while (q.next())
        names << q.value(0).toString();
    qint64 found = 0;
    const double start = Spawn::now();
    for (const QString& text : texts) {
        for (const QString& name : std::as_const(names))
            found += name.contains(text, Qt::CaseInsensitive) ? 1 : 0;
    }
    const double seconds = Spawn::now() - start;
    if (found == 0)
        fail(QStringLiteral("The floor found no name holding ") + texts.join(QLatin1Char(' ')));
    return seconds / qMax(1, int(texts.size()));
}

} // namespace Floor
