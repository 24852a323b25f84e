#include "data/Schema.h"

#include "data/Db.h"

#include <QFile>
#include <QRegularExpression>

static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema);
}

namespace {
QString resource(const QString& name)
{
    initSchemaResources();
    QFile f(QStringLiteral(":/schema/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing schema resource ") + name);
    return QString::fromUtf8(f.readAll());
}
QString repositoryScript(bool sqlite)
{
    return resource(sqlite ? QStringLiteral("repository-sqlite.sql")
                           : QStringLiteral("repository-postgres.sql"));
}
QString repositoryScript(const Db& db)
{
    return repositoryScript(db.engine() == Db::Engine::Sqlite);
}
} // namespace

void Schema::createRepository(Db& db)
{
    Transaction t(db);
    db.execScript(repositoryScript(db));
    t.commit();
}

QVector<Schema::Index> Schema::repositoryIndexes(const Db& db)
{
    return repositoryIndexes(db.engine() == Db::Engine::Sqlite);
}

namespace {
// The indexes a schema script creates ("CREATE INDEX [IF NOT EXISTS] name ON table (...)"). A
// column may be an expression ("LOWER(sProcessName)"): the list runs to the line's last ')' and
// splits at the commas outside parentheses.
QVector<Schema::Index> indexesOf(const QString& script)
{
    static const QRegularExpression line(
        QStringLiteral(
            R"(^\s*CREATE\s+INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+)\s+ON\s+(\w+)\s*\((.*)\)\s*;)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QVector<Schema::Index> out;
    auto it = line.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QStringList columns;
        QString column;
        int depth = 0;
        for (const QChar c : m.captured(3)) {
            if (c == QLatin1Char(',') && depth == 0) {
                columns << column.trimmed();
                column.clear();
                continue;
            }
            depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
            column += c;
        }
        columns << column.trimmed();
        out.push_back({m.captured(1), m.captured(2), columns});
    }
    return out;
}
} // namespace

QVector<Schema::Index> Schema::repositoryIndexes(bool sqlite)
{
    // The schema file is the one list of them, so what a new repository gets and what
    // tarsel-admin adds to an old one never drift apart.
    return indexesOf(repositoryScript(sqlite));
}

QVector<Schema::DeclaredTable> Schema::repositoryTables(bool sqlite)
{
    static const QRegularExpression table(
        QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\((.*?)\n\);)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QVector<DeclaredTable> out;
    auto it = table.globalMatch(repositoryScript(sqlite));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        DeclaredTable t{m.captured(1), {}};
        for (QString line : m.captured(2).split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.endsWith(QLatin1Char(',')))
                line.chop(1);
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            if (line.isEmpty() || line.startsWith(QLatin1String("--")) || space < 0)
                continue;
            t.columns.push_back({line.left(space), line.mid(space + 1).trimmed()});
        }
        out.push_back(t);
    }
    return out;
}

void Schema::createHistory(Db& db)
{
    Transaction t(db);
    db.execScript(resource(db.engine() == Db::Engine::Sqlite
                               ? QStringLiteral("history-sqlite.sql")
                               : QStringLiteral("history-postgres.sql")));
    t.commit();
    db.forgetTables();
}

QVector<Schema::Index> Schema::historyIndexes(bool sqlite)
{
    return indexesOf(resource(sqlite ? QStringLiteral("history-sqlite.sql")
                                     : QStringLiteral("history-postgres.sql")));
}

void Schema::createTestData(Db& db)
{
    Transaction t(db);
    db.execScript(resource(QStringLiteral("testdata.sql")));
    t.commit();
}

bool Schema::hasRepositoryTables(Db& db)
{
    try {
        db.exec(QStringLiteral("SELECT 1 FROM tProcess WHERE 1 = 0"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}
