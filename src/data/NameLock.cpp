#include "data/NameLock.h"

#include "data/Db.h"

namespace NameLock {

namespace {
void lockRows(Db& db, const QString& sql, const QVariantList& values)
{
    if (db.engine() == Db::Engine::Sqlite)
        return;
    // Only inside the transaction that writes does the lock mean anything.
    Q_ASSERT(db.inTransaction());
    db.execCached(sql, values).finish();
}
} // namespace

void version(Db& db, int versionKey)
{
    lockRows(db,
             QStringLiteral("SELECT iVersionKey FROM tVersion WHERE iVersionKey = ? FOR UPDATE"),
             {versionKey});
}

void everyVersion(Db& db)
{
    // In key order, as every writer locking more than one row takes them, so two never wait
    // on each other.
    lockRows(db, QStringLiteral("SELECT iVersionKey FROM tVersion ORDER BY iVersionKey FOR UPDATE"),
             {});
}

void environment(Db& db, int environmentKey)
{
    lockRows(db,
             QStringLiteral("SELECT iEnvironKey FROM tEnvironmentDetail WHERE iEnvironKey = ? "
                            "ORDER BY iEnvironVerKey FOR UPDATE"),
             {environmentKey});
}

} // namespace NameLock
