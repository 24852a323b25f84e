#pragma once

#include "data/Db.h"

#include <QString>
#include <QStringList>
#include <memory>

// Opening the places the companion command writes to, refusing any that already hold data:
// it never overwrites anything.
namespace Targets {

// A repository to fill: a new SQLite file, or an ODBC data source without the repository's
// tables. Throws DbError with a message that names the target.
std::unique_ptr<Db> newSqliteFile(const QString& path, const QString& connectionName);
std::unique_ptr<Db> odbcWithoutRepository(const QString& dsn, const QString& connectionName);

// Throws DbError when a file or folder already stands at path, or its folder is missing.
void requireNewFile(const QString& path);

// Removes the files a command created when the command fails half way; keep() when it
// succeeded. Files are removed in reverse order, then any folders it was told it made.
class CreatedFiles {
public:
    ~CreatedFiles();
    void add(const QString& path) { m_files << path; }
    void addFolder(const QString& path) { m_folders << path; }
    void keep() { m_keep = true; }

private:
    QStringList m_files;
    QStringList m_folders;
    bool m_keep = false;
};

} // namespace Targets
