#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

// Single-row inserts into one table with the statement prepared once: for the few rows of
// small tables, where the new key is needed at once.
class RowInsert {
public:
    // keyColumn empty: no key is asked for and add() returns 0.
    RowInsert(Db& db, const QString& table, const QStringList& columns,
              const QString& keyColumn = QString());
    int add(const QVariantList& values);

private:
    Db& m_db;
    QString m_sql;
    bool m_returnsKey;
};
