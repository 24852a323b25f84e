#pragma once

#include "data/Db.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QVariant>
#include <QVector>
#include <utility>

// Settings files and suite folders for the start-up tests, made by code.
namespace StartupFixture {

using Settings = QVector<std::pair<QString, QVariant>>;

inline QString quoted(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// A REGEDIT4 settings file with the suite's key: text values as REG_SZ, integers as REG_DWORD.
inline bool writeSettings(const QString& path, const Settings& values)
{
    QString text =
        QStringLiteral("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\r\n");
    for (const auto& [name, v] : values) {
        text += quoted(name) + QLatin1Char('=');
        if (v.typeId() == QMetaType::Int)
            text += QStringLiteral("dword:%1").arg(quint32(v.toInt()), 8, 16, QLatin1Char('0'));
        else
            text += quoted(v.toString());
        text += QStringLiteral("\r\n");
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.toUtf8()) > 0;
}

inline void mkParent(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
}

// A repository file with the schema and one application version in environment 1, and the
// given users. Returns the key of the first user.
inline int makeRepository(const QString& path, const QStringList& userIds,
                          const QString& connection = QStringLiteral("fixture"))
{
    mkParent(path);
    auto db = Db::createSqliteFile(path, connection);
    Schema::createRepository(*db);
    const int app = db->insertReturningKey(
        QStringLiteral("INSERT INTO tApp (sAppName) VALUES (?) RETURNING iAppKey"),
        {QStringLiteral("Order Entry")});
    const int version =
        db->insertReturningKey(QStringLiteral("INSERT INTO tVersion (iVersionAppKey, sVersionID) "
                                              "VALUES (?, ?) RETURNING iVersionKey"),
                               {app, QStringLiteral("1.0")});
    db->exec(QStringLiteral(
                 "INSERT INTO tEnvironmentDetail (iEnvironKey, iEnvironVerKey) VALUES (?, ?)"),
             {1, version});
    db->exec(QStringLiteral("INSERT INTO tStatus (sStatusName, iStatusOrder) VALUES (?, ?)"),
             {QStringLiteral("Planning"), 1});
    int first = 0;
    for (const QString& id : userIds) {
        const int key =
            db->insertReturningKey(QStringLiteral("INSERT INTO tUser (sUserID, sUserFirst, "
                                                  "sUserLast) VALUES (?, ?, ?) RETURNING iUserKey"),
                                   {id, QStringLiteral("Test"), QStringLiteral("User")});
        if (!first)
            first = key;
    }
    return first;
}

inline void makeTestData(const QString& path, const QString& connection = QStringLiteral("fixture"))
{
    mkParent(path);
    auto db = Db::createSqliteFile(path, connection);
    Schema::createTestData(*db);
}

inline void makeEmptyFile(const QString& path,
                          const QString& connection = QStringLiteral("fixture"))
{
    mkParent(path);
    Db::createSqliteFile(path, connection);
}

// The tutorial's layout under `exePath`, as start-up looks for it.
inline int makeTutorial(const QString& exePath, const QStringList& userIds)
{
    const int user =
        makeRepository(exePath + QStringLiteral("/Tutorial/Database/Tutorial.mdb"), userIds);
    makeTestData(exePath + QStringLiteral("/Tutorial/TestData.mdb"));
    makeEmptyFile(exePath + QStringLiteral("/Tutorial/database/UserData.mdb"));
    return user;
}

} // namespace StartupFixture
