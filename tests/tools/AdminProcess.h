#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TestRepo;

// Runs the real tarsel-admin program, built next to the test programs.
struct AdminRun {
    int status = -1;
    QString out;
    QString err;
};

QString adminProgram();
// `input` goes to its standard input, which is closed after it.
AdminRun runAdmin(const QStringList& args, const QString& workingDir = QString(),
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                  const QByteArray& input = QByteArray());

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

// A test's repository as the real tarsel-admin reaches it: the options that name it (a private
// data source on PostgreSQL) and an environment with no settings file, so that everything a
// command needs is given on its command line.
class AdminSite {
public:
    explicit AdminSite(const TestRepo& repo);
    QStringList target() const;
    // The sign-in of the seeded user, as the automation commands take it.
    static QStringList signIn();
    // `args`, the target and `extra`.
    AdminRun run(const QStringList& args, const QStringList& extra = signIn(),
                 const QByteArray& input = QByteArray()) const;

    const TestRepo& repo;
    std::unique_ptr<PrivateDsn> dsn; // on PostgreSQL only
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};
