#pragma once

#include <QString>
#include <QVector>

// Records the SELECTs a workload runs on SQLite, with their bound values written in, so that
// the floor can run the very same statements directly. Every SQLite connection the process
// opens after install() is traced (the toolkit's driver uses the same SQLite library).
namespace SqlTrace {

struct Statement {
    QString file; // the database file it ran on
    QString sql;
};

void install();
// Only statements run while recording count.
void setRecording(bool on);
QVector<Statement> recorded();

void save(const QString& path, const QVector<Statement>& statements);
QVector<Statement> load(const QString& path); // throws std::runtime_error

} // namespace SqlTrace
