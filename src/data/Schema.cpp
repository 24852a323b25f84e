#include "data/Schema.h"

#include "data/Db.h"

#include <QFile>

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
} // namespace

void Schema::createRepository(Db& db)
{
    Transaction t(db);
    db.execScript(resource(db.engine() == Db::Engine::Sqlite
                               ? QStringLiteral("repository-sqlite.sql")
                               : QStringLiteral("repository-postgres.sql")));
    t.commit();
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
