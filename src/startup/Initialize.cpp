#include "startup/Initialize.h"

#include "common/Prompt.h"
#include "data/Globals.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "mainwindow/frmMainForm.h"
#include "settings/ModRegistry.h"
#include "startup/SingleInstance.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>
#include <exception>

namespace Initialize {

namespace {

const QString kSuiteKey = QStringLiteral("SOFTWARE\\Orvanta\\Quillon");

// A repository file that is a Jet database from a Windows installation of the suite: say how
// to bring it along, since Tarsel opens SQLite files only.
QString jetFileAdvice(const QString& path)
{
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    if (head.mid(4, 15) != "Standard Jet DB" && head.mid(4, 15) != "Standard ACE DB")
        return {};
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QStringLiteral(". It is a Jet database from a Windows installation: copy it into a "
                          "new repository with tarsel-admin copy-repository --from --jet '%1' "
                          "--to --sqlite NEW-FILE and point the settings at the new file.")
        .arg(quoted);
}

class Steps {
public:
    Steps(Globals& g, StartupObserver* observer)
        : m_g(g)
        , m_observer(observer)
    {
    }

    void run()
    {
        const int isLocalDatabase = number(QStringLiteral("IsLocalDatabase"));
        const QString activeDb = text(QStringLiteral("ActiveDB"));

        // Exactly "Tutorial" (case matters), or any non-zero IsLocalDatabase.
        DatabaseCase c = DatabaseCase::DataSource;
        if (activeDb == QLatin1String("Tutorial") || isLocalDatabase != 0)
            c = activeDb == QLatin1String("Tutorial") ? DatabaseCase::Tutorial
                                                      : DatabaseCase::LocalFile;
        if (m_observer)
            m_observer->caseChosen(c);

        // Paths are joined as the settings give them, with "/" between: nothing normalised.
        switch (c) {
        case DatabaseCase::Tutorial: {
            const QString exePath = text(QStringLiteral("ExePath"));
            openFile(Database::Repository,
                     exePath + QStringLiteral("/Tutorial/Database/Tutorial.mdb"));
            m_g.SharedResourcePath = exePath + QStringLiteral("/Tutorial");
            openFile(Database::UserData,
                     m_g.SharedResourcePath + QStringLiteral("/database/UserData.mdb"));
            openFile(Database::TestData, m_g.SharedResourcePath + QStringLiteral("/TestData.mdb"));
            break;
        }
        case DatabaseCase::LocalFile: {
            const QString folder = text(QStringLiteral("LocalDatabasePath"));
            const QString name = text(QStringLiteral("LocalDatabaseName"));
            openFile(Database::Repository, folder + QLatin1Char('/') + name);
            m_g.SharedResourcePath = text(QStringLiteral("SharedResourcePath"));
            openFile(Database::TestData, m_g.SharedResourcePath + QStringLiteral("/testdata.mdb"));
            const QString exePath = text(QStringLiteral("ExePath"));
            openFile(Database::UserData, exePath + QStringLiteral("/UserData.mdb"));
            break;
        }
        case DatabaseCase::DataSource: {
            const QString dsn = text(QStringLiteral("ActiveDSN"));
            // A connection string here could name any driver library, and it would be loaded.
            if (!Db::isDataSourceName(dsn))
                throw DbError(QStringLiteral("ActiveDSN holds \"=\" or \";\": it must be the "
                                             "name of an ODBC data source that odbc.ini defines, "
                                             "not a connection string."));
            if (m_observer)
                m_observer->opening(Database::Repository, dsn);
            m_g.RepositoryConnection = Db::openOdbcDsn(dsn, QStringLiteral("Repository"));
            m_g.SharedResourcePath = text(QStringLiteral("SharedResourcePath"));
            openFile(Database::TestData, m_g.SharedResourcePath + QStringLiteral("/testdata.mdb"));
            const QString exePath = text(QStringLiteral("ExePath"));
            openFile(Database::UserData, exePath + QStringLiteral("/UserData.mdb"));
            break;
        }
        }

        m_g.CurrentEnvironmentKey = number(QStringLiteral("EnvironmentKey"));
    }

    // False when no user has that ID. A given ID stands in for the settings' one.
    bool findUser(QString& userId, const std::optional<QString>& given = std::nullopt)
    {
        userId = given ? *given : text(QStringLiteral("UserID"));
        const std::optional<int> key = UserKey(m_g.repo(), userId);
        if (!key)
            return false;
        m_g.CurrentUserKey = *key;
        ChangeLog::setSignedInUser(m_g.repo(), *key);
        return true;
    }

private:
    QString text(const QString& name)
    {
        if (m_observer)
            m_observer->settingRead(name);
        return SettingText(name);
    }

    int number(const QString& name)
    {
        if (m_observer)
            m_observer->settingRead(name);
        return SettingNumber(name);
    }

    void openFile(Database which, const QString& path)
    {
        if (m_observer)
            m_observer->opening(which, path);
        switch (which) {
        case Database::Repository:
            try {
                m_g.RepositoryConnection = Db::openSqliteFile(path, QStringLiteral("Repository"));
            } catch (const DbError& e) {
                throw DbError(e.message() + jetFileAdvice(path));
            }
            break;
        case Database::TestData:
            m_g.TestDataDatabase = Db::openSqliteFile(path, QStringLiteral("TestData"));
            break;
        case Database::UserData:
            m_g.UserDataDatabase = Db::openSqliteFile(path, QStringLiteral("UserData"));
            break;
        }
    }

    Globals& m_g;
    StartupObserver* m_observer;
};

} // namespace

namespace {

bool openDatabases(Globals& g, StartupObserver* observer, const std::optional<QString>& givenUser,
                   const std::function<void(const QString&)>& tell)
{
    Steps steps(g, observer);
    QString userId;
    bool found = false;
    try {
        steps.run();
        found = steps.findUser(userId, givenUser);
    } catch (const DbError& e) {
        g.closeDatabases();
        tell(QStringLiteral("Could not open database: ") + e.message());
        return false;
    } catch (const std::exception& e) {
        g.closeDatabases();
        tell(QStringLiteral("Could not open database: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (!found) {
        g.closeDatabases();
        tell(UserNotFoundMessage(userId));
        return false;
    }
    return true;
}

} // namespace

bool OpenDatabases(Globals& g, StartupObserver* observer)
{
    return openDatabases(g, observer, std::nullopt, &Prompt::error);
}

bool OpenDatabases(Globals& g, const std::optional<QString>& userId,
                   const std::function<void(const QString&)>& tell)
{
    return openDatabases(g, nullptr, userId, tell);
}

std::optional<int> UserKey(Db& db, const QString& userId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM tUser WHERE sUserID = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    return Values::requireInt(q.value(Values::column(q, "iUserKey")));
}

QString UserNotFoundMessage(const QString& userId)
{
    return QStringLiteral("User ID ") + userId + QStringLiteral(" not found - exiting");
}

QString SettingText(const QString& valueName)
{
    return ModRegistry::ReadRegString(ModRegistry::HKEY_LOCAL_MACHINE, kSuiteKey, valueName)
        .value_or(QString());
}

int SettingNumber(const QString& valueName)
{
    return ModRegistry::ReadRegNumber(ModRegistry::HKEY_LOCAL_MACHINE, kSuiteKey, valueName)
        .value_or(0);
}

int run(const Options& options)
{
    SingleInstance instance(ModRegistry::settingsFilePath());
    if (instance.ActivateInstance())
        return 0;
    // Listening from here on: an instance started while this one opens its databases or
    // shows the version dialog hands over to it, too.
    instance.listen();
    // Tarsel starts all the same; the user may find a second window, and here is why.
    if (!instance.problem().isEmpty())
        std::fprintf(stderr, "tarsel: %s\n", instance.problem().toLocal8Bit().constData());
    instance.setActivatedHandler(options.onActivated);

    Globals globals;
    if (!OpenDatabases(globals, options.observer))
        return 1;

    frmMainForm window(globals);
    instance.setMainWindow(&window);
    if (!window.Load())
        return 0; // Cancel in the version dialog
    if (options.onShown)
        options.onShown(window);
    const int status = QApplication::exec();
    globals.closeDatabases();
    return status;
}

} // namespace Initialize
