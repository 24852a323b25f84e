#include "Targets.h"

#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Targets {

void requireNewFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        throw DbError(
            QStringLiteral("%1 already exists; nothing was changed. Choose a new file name.")
                .arg(path));
    if (!info.absoluteDir().exists())
        throw DbError(QStringLiteral("The folder of %1 does not exist.").arg(path));
}

std::unique_ptr<Db> newSqliteFile(const QString& path, const QString& connectionName)
{
    requireNewFile(path);
    return Db::createSqliteFile(path, connectionName);
}

std::unique_ptr<Db> odbcWithoutRepository(const QString& dsn, const QString& connectionName)
{
    std::unique_ptr<Db> db;
    try {
        db = Db::openOdbcDsn(dsn, connectionName);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Could not connect to the ODBC data source \"%1\": %2")
                          .arg(dsn, e.message()));
    }
    if (Schema::hasRepositoryTables(*db))
        throw DbError(QStringLiteral("The ODBC data source \"%1\" already holds a repository "
                                     "(its table tProcess exists); nothing was changed.")
                          .arg(dsn));
    return db;
}

CreatedFiles::~CreatedFiles()
{
    if (m_keep)
        return;
    for (auto it = m_files.crbegin(); it != m_files.crend(); ++it)
        QFile::remove(*it);
    for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
        QDir().rmdir(*it);
}

} // namespace Targets
