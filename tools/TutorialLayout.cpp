#include "TutorialLayout.h"

#include "RegExport.h"
#include "Targets.h"
#include "TutorialCatalog.h"
#include "data/Db.h"
#include "data/Schema.h"

#include <QDir>
#include <QFileInfo>

namespace TutorialLayout {

namespace {

// Creates `path` and any missing parents, registering each new folder for clean-up.
void makeFolder(const QString& path, Targets::CreatedFiles& created)
{
    QStringList missing;
    for (QString p = QDir::cleanPath(path); !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (p == QFileInfo(p).path())
            break;
    }
    for (const QString& p : missing) {
        if (!QDir().mkdir(p))
            throw DbError(QStringLiteral("Could not create the folder %1.").arg(p));
        created.addFolder(p);
    }
}

void requireEmptyFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return;
    if (!info.isDir())
        throw DbError(
            QStringLiteral("%1 exists and is not a folder; nothing was changed.").arg(folder));
    const QDir dir(folder);
    if (!dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
             .isEmpty())
        throw DbError(QStringLiteral("The folder %1 is not empty; nothing was changed. "
                                     "Choose a new or empty folder for the tutorial.")
                          .arg(folder));
}

} // namespace

Result layOut(const QString& folder)
{
    requireEmptyFolder(folder);
    Targets::CreatedFiles created;
    makeFolder(folder, created);
    Result result;
    result.folder = QDir(folder).absolutePath();
    const QDir root(result.folder);
    for (const char* sub : {"Tutorial", "Tutorial/Database", "Tutorial/database"})
        makeFolder(root.filePath(QLatin1String(sub)), created);

    const QString repoPath = root.filePath(QLatin1String(kRepository));
    const QString testDataPath = root.filePath(QLatin1String(kTestData));
    const QString userDataPath = root.filePath(QLatin1String(kUserData));
    {
        auto repo = Db::createSqliteFile(repoPath, QStringLiteral("tutorial-repository"));
        created.add(repoPath);
        auto testData = Db::createSqliteFile(testDataPath, QStringLiteral("tutorial-testdata"));
        created.add(testDataPath);
        Schema::createRepository(*repo);
        Schema::createTestData(*testData);
        result.summary = TutorialData::write(*repo, *testData);
        auto userData = Db::createSqliteFile(userDataPath, QStringLiteral("tutorial-userdata"));
        created.add(userDataPath);
    }

    result.settingsFile = root.filePath(QLatin1String(kSettingsFile));
    RegExport::write(result.settingsFile,
                     {{QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon"),
                       {{QStringLiteral("ActiveDB"), QStringLiteral("Tutorial")},
                        {QStringLiteral("ExePath"), result.folder},
                        {QStringLiteral("EnvironmentKey"), result.summary.environment},
                        {QStringLiteral("UserID"), result.summary.userId},
                        {QStringLiteral("IsLocalDatabase"), 0}}}});
    created.add(result.settingsFile);
    created.keep();
    return result;
}

} // namespace TutorialLayout
