#include "SqlTrace.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>
#include <stdexcept>

namespace SqlTrace {

namespace {

bool g_recording = false;
QVector<Statement>& statements()
{
    static QVector<Statement> s;
    return s;
}

bool isSelect(const char* sql)
{
    while (*sql == ' ' || *sql == '\n' || *sql == '\t' || *sql == '(')
        ++sql;
    return sqlite3_strnicmp(sql, "SELECT", 6) == 0 || sqlite3_strnicmp(sql, "WITH", 4) == 0;
}

int onTrace(unsigned type, void*, void* p, void* x)
{
    if (type != SQLITE_TRACE_STMT || !g_recording)
        return 0;
    const char* text = static_cast<const char*>(x);
    if (text && text[0] == '-' && text[1] == '-')
        return 0; // a trigger's statement
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    if (!isSelect(sqlite3_sql(stmt)))
        return 0;
    char* expanded = sqlite3_expanded_sql(stmt);
    const char* file = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
    statements().push_back({QFileInfo(QString::fromUtf8(file ? file : "")).canonicalFilePath(),
                            QString::fromUtf8(expanded ? expanded : sqlite3_sql(stmt))});
    sqlite3_free(expanded);
    return 0;
}

int onOpen(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onTrace, nullptr);
    return SQLITE_OK;
}

} // namespace

void install()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));
}

void setRecording(bool on)
{
    g_recording = on;
}

QVector<Statement> recorded()
{
    return statements();
}

void save(const QString& path, const QVector<Statement>& list)
{
    QJsonArray a;
    for (const Statement& s : list)
        a.append(QJsonArray{s.file, s.sql});
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(QJsonDocument(a).toJson()) < 0)
        throw std::runtime_error("Could not write " + path.toStdString());
}

QVector<Statement> load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + path.toStdString());
    QVector<Statement> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonArray pair = v.toArray();
        out.push_back({pair.at(0).toString(), pair.at(1).toString()});
    }
    return out;
}

} // namespace SqlTrace
