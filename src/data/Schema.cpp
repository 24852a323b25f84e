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
QString repositoryScript(const Db& db)
{
    return resource(db.engine() == Db::Engine::Sqlite ? QStringLiteral("repository-sqlite.sql")
                                                      : QStringLiteral("repository-postgres.sql"));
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
    // The schema file is the one list of them, so what a new repository gets and what
    // tarsel-admin adds to an old one never drift apart.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(\w+)\s+ON\s+(\w+)\s*\(([^)]*)\)\s*;)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QVector<Index> out;
    auto it = line.globalMatch(repositoryScript(db));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QStringList columns;
        for (const QString& c : m.captured(3).split(QLatin1Char(',')))
            columns << c.trimmed();
        out.push_back({m.captured(1), m.captured(2), columns});
    }
    return out;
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
