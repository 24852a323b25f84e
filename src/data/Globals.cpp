#include "data/Globals.h"

#include <QSqlQuery>

void Globals::closeDatabases()
{
    TestDataDatabase.reset();
    RepositoryConnection.reset();
    UserDataDatabase.reset();
}

QString SqlQuote(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QLatin1String("''");
        else
            out += c;
    }
    return out;
}

int CountRecords(QSqlQuery& query)
{
    if (!query.isActive() || !query.isSelect())
        return 0;
    if (!query.first())
        return 0;
    int n = 1;
    while (query.next())
        ++n;
    query.first();
    return n;
}
