#pragma once

#include "data/Db.h"

#include <QString>
#include <memory>

class QSqlQuery;

// What start-up fixes for the whole run and every editor reads. One object, made by start-up
// (or by a test) and handed down.
struct Globals {
    std::unique_ptr<Db> RepositoryConnection;
    std::unique_ptr<Db> TestDataDatabase;
    std::unique_ptr<Db> UserDataDatabase;
    QString SharedResourcePath;

    int CurrentEnvironmentKey = 0;
    int CurrentUserKey = 0;
    // Fixed by the version dialog.
    int CurrentVersionKey = 0;
    int CurrentAppKey = 0;
    QString CurrentAppVersionText;

    Db& repo() const { return *RepositoryConnection; }
    Db& testData() const { return *TestDataDatabase; }

    // Exit closes them in this order: test data, repository, user data.
    void closeDatabases();
};

// Doubles every single quote. Values reach the database bound, so this is for the rare text
// that must be spliced (and is tested as such).
QString SqlQuote(const QString& text);

// Rows of a query, counted by walking it; the query is positioned on its first row afterwards.
// 0 for an inactive query or one without rows. Needs a scrollable (not forward-only) query.
int CountRecords(QSqlQuery& query);
