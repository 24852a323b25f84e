#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <QVariant>
#include <functional>

class Db;
struct sqlite3;
struct sqlite3_stmt;

// One row of a TextStatement, valid only while the row handler runs. Columns count from 0;
// text comes as UTF-8 bytes.
class TextRow {
public:
    int size() const { return m_columns; }
    bool isNull(int column) const;
    // The column's text; empty for NULL.
    QByteArrayView text(int column) const;
    // The same as a QString (null for NULL), as Qt's drivers read it.
    QString string(int column) const;
    // As Values::requireText and requireInt: NULL is "Invalid use of Null".
    QByteArrayView requireText(int column) const;
    QString requireString(int column) const;
    int requireInt(int column) const;

    // UTF-8 to a QString keeping a leading U+FEFF, which QString::fromUtf8 would drop.
    static QString toString(QByteArrayView utf8);

private:
    friend class TextStatement;
    void checkColumn(int column) const;

    int m_columns = 0;
    sqlite3_stmt* m_stmt = nullptr; // SQLite
    // ODBC with UTF-8 text: each column's bytes where the fetch left them (the block's array,
    // or m_texts for a value longer than its binding), m_lengths long.
    bool m_odbc = false;
    QVarLengthArray<const char*, 4> m_data;
    QVarLengthArray<qsizetype, 4> m_lengths;
    QVarLengthArray<bool, 4> m_nulls;
    // Other engines: the row's values, each converted to UTF-8 when first asked for.
    QVarLengthArray<QVariant, 4> m_values;
    mutable QVarLengthArray<QByteArray, 4> m_texts;
    mutable QVarLengthArray<bool, 4> m_converted;
    mutable QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// A statement whose text goes in and comes out as UTF-8, with no QVariant per value on
// SQLite and on PostgreSQL through psqlODBC's Unicode driver: there it runs on the
// connection's own handle, through the SQLite library or as 8-bit ODBC text (Qt's drivers
// would convert every text to UTF-16 and back, through unixODBC's iconv on ODBC, and wrap
// each value in a QVariant). Other engines run it through Db's prepared, forward-only queries.
// Prepared once, run any number of times with new values; values are bound by position, from 0.
// Counted in Db::statementCount(); a failure throws DbError with the database's message.
class TextStatement {
public:
    using RowHandler = std::function<void(const TextRow& row)>;
    // Many: a statement run in a loop; other engines keep it prepared for the connection, as
    // Db::execCached does. SQLite keeps it prepared for this object's life either way.
    enum class Runs { Once, Many };

    TextStatement(Db& db, const QString& sql, Runs runs = Runs::Once);
    ~TextStatement();
    TextStatement(const TextStatement&) = delete;
    TextStatement& operator=(const TextStatement&) = delete;

    // UTF-8 text. The bytes are not copied: they must stay as they are until run() returns.
    void bindText(int index, QByteArrayView utf8);
    void bindInt(int index, qint64 value);
    void bindNull(int index);
    // A value as Db binds it: integers, text (a null QString is NULL), NULL. Text is copied.
    void bind(int index, const QVariant& value);

    // Runs the statement with the values bound since the last run (they stay bound); each row
    // goes to `row`. An exception from `row` stops the run and passes on.
    void run(const RowHandler& row = {});

    // For a read of very many rows, each wanted once (a whole grid, an export): on SQLite the
    // pages the read brought into the connection's page cache are given back every `rows`
    // rows, so the cache does not hold the table a second time beside what the caller builds.
    void releaseCacheEvery(int rows) { m_releaseEvery = rows; }

    // True when the statement runs on the connection's own handle (SQLite, or 8-bit ODBC
    // text), false when it goes through Qt's driver.
    bool onConnectionHandle() const { return m_stmt || m_odbcStmt; }

private:
    [[noreturn]] void fail();
    [[noreturn]] void failOdbc();
    void checkIndex(int index) const;
    void runOdbc(const RowHandler& row);

    Db& m_db;
    QString m_sql;
    Runs m_runs;
    int m_releaseEvery = 0;
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QList<QByteArray> m_copies; // texts bind() copied, by index, for SQLite and ODBC
    QVariantList m_values;      // other engines
    // ODBC: the statement handle (SQLHSTMT) and the values to bind at each run.
    void* m_odbcStmt = nullptr;
    struct OdbcValue {
        enum Kind { Null, Int, Double, Text } kind = Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView text;
    };
    QList<OdbcValue> m_odbcValues;
};

namespace TextRows {

// Runs a SELECT once with `values` bound and hands each row to `row`.
void select(Db& db, const QString& sql, const QVariantList& values,
            const TextStatement::RowHandler& row);
// The same for a read of very many rows, each wanted once (TextStatement::releaseCacheEvery).
void selectAll(Db& db, const QString& sql, const QVariantList& values,
               const TextStatement::RowHandler& row);

} // namespace TextRows
