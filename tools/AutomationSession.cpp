#include "AutomationSession.h"

#include "AdminArguments.h"
#include "common/ReferenceStore.h"
#include "history/ChangeLog.h"
#include "startup/Initialize.h"

namespace AutomationSession {

QStringList options()
{
    return {QStringLiteral("sqlite"), QStringLiteral("dsn"), QStringLiteral("user"),
            QStringLiteral("environment")};
}

QString optionsUsage()
{
    return QStringLiteral(
        "  The repository is the one the settings file names ($QUILLON_REGISTRY, else\n"
        "  /etc/orvanta/quillon.reg), opened as Tarsel opens it at start-up; --sqlite FILE or\n"
        "  --dsn NAME opens that repository instead. The command signs in as the settings'\n"
        "  UserID, or as --user ID, which must be a user of tUser; it works in the settings'\n"
        "  EnvironmentKey, or in --environment KEY.\n");
}

int keyOption(const AdminCli::Arguments& a, const QString& name)
{
    const QString text = a.value(name);
    bool ok = false;
    const int key = text.toInt(&ok);
    if (!ok || key <= 0)
        throw AdminCli::UsageError{
            QStringLiteral("--%1 needs a key, a whole number above 0, not '%2'.").arg(name, text)};
    return key;
}

std::unique_ptr<Globals> signIn(const AdminCli::Arguments& a)
{
    const QString sqlite = a.value(QStringLiteral("sqlite"));
    const QString dsn = a.value(QStringLiteral("dsn"));
    if (!sqlite.isEmpty() && !dsn.isEmpty())
        throw AdminCli::UsageError{QStringLiteral("Give either --sqlite FILE or --dsn NAME.")};
    const std::optional<QString> user = a.isSet(QStringLiteral("user"))
                                            ? std::optional(a.value(QStringLiteral("user")))
                                            : std::nullopt;
    const std::optional<int> environment =
        a.isSet(QStringLiteral("environment"))
            ? std::optional(keyOption(a, QStringLiteral("environment")))
            : std::nullopt;

    auto g = std::make_unique<Globals>();
    if (sqlite.isEmpty() && dsn.isEmpty()) {
        QString message;
        if (!Initialize::OpenDatabases(*g, user, [&message](const QString& m) { message = m; }))
            throw Refused{message};
    } else {
        try {
            g->RepositoryConnection =
                sqlite.isEmpty() ? Db::openOdbcDsn(dsn, QStringLiteral("Repository"))
                                 : Db::openSqliteFile(sqlite, QStringLiteral("Repository"));
            g->CurrentEnvironmentKey = Initialize::SettingNumber(QStringLiteral("EnvironmentKey"));
            const QString id = user ? *user : Initialize::SettingText(QStringLiteral("UserID"));
            const std::optional<int> key = Initialize::UserKey(g->repo(), id);
            if (!key)
                throw Refused{Initialize::UserNotFoundMessage(id)};
            g->CurrentUserKey = *key;
            ChangeLog::setSignedInUser(g->repo(), *key);
        } catch (const DbError& e) {
            throw Refused{QStringLiteral("Could not open database: ") + e.message()};
        }
    }
    if (environment)
        g->CurrentEnvironmentKey = *environment;
    return g;
}

void useVersion(Globals& g, const AdminCli::Arguments& a)
{
    if (!a.isSet(QStringLiteral("version")))
        throw AdminCli::UsageError{QStringLiteral("This needs --version KEY.")};
    const int key = keyOption(a, QStringLiteral("version"));
    for (const auto& v : ReferenceStore::environmentVersions(g.repo(), g.CurrentEnvironmentKey)) {
        if (v.versionKey == key) {
            g.CurrentVersionKey = key;
            g.CurrentAppKey = v.appKey;
            g.CurrentAppVersionText = v.appName + QStringLiteral(" - ") + v.versionId;
            return;
        }
    }
    throw Refused{QStringLiteral("Environment %1 has no version with the key %2.")
                      .arg(g.CurrentEnvironmentKey)
                      .arg(key)};
}

} // namespace AutomationSession
