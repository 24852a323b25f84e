#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real tarsel-admin program, built next to the test programs.
struct AdminRun {
    int status = -1;
    QString out;
    QString err;
};

QString adminProgram();
AdminRun runAdmin(const QStringList& args, const QString& workingDir = QString(),
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// An ODBC data source of its own for one test: a fresh PostgreSQL schema on the test server,
// reached through a private odbc.ini whose data source sets the search path to that schema.
// Also defines a data source on a port where no server listens. The schema is dropped again.
class PrivateDsn {
public:
    PrivateDsn();
    // The data sources for a schema that exists already (a TestRepo's); it stays when this goes.
    explicit PrivateDsn(const QString& existingSchema);
    ~PrivateDsn();
    QString name() const { return QStringLiteral("TarselToolsPrivate"); }
    QString downName() const { return QStringLiteral("TarselToolsDown"); }
    QString schema() const { return m_schema; }
    // The environment under which the private data sources are defined.
    QProcessEnvironment environment() const;
    bool hasTable(const QString& table) const;

private:
    void define();

    QTemporaryDir m_dir;
    QString m_schema;
    bool m_owned = true;
};
