#pragma once

#include <QString>
#include <functional>
#include <optional>

class Db;
struct Globals;
class frmMainForm;
class QWidget;

// The program's start: refuse a second instance, read the suite's settings, open the
// repository and the suite's two database files, find the signed-in user, show the main window.
namespace Initialize {

// The three ways to the repository, chosen from the settings.
enum class DatabaseCase {
    Tutorial,   // the tutorial database under ExePath
    LocalFile,  // a local database file
    DataSource, // an ODBC data source
};

enum class Database { Repository, TestData, UserData };

// Sees what start-up does, in order. Tests record it; the program passes none.
class StartupObserver {
public:
    virtual ~StartupObserver() = default;
    virtual void settingRead(const QString& valueName) { Q_UNUSED(valueName); }
    virtual void caseChosen(DatabaseCase c) { Q_UNUSED(c); }
    // Just before a database is opened: a file path, or the data source name.
    virtual void opening(Database which, const QString& location)
    {
        Q_UNUSED(which);
        Q_UNUSED(location);
    }
};

// The settings, the databases, the environment and the user, into `g`. On failure it shows
// why, leaves every database of `g` closed and returns false; the program then ends.
bool OpenDatabases(Globals& g, StartupObserver* observer = nullptr);

// The same for a program without windows: the user is `userId` when given (else the settings'
// UserID), and a failure's message goes to `tell` instead of a message box.
bool OpenDatabases(Globals& g, const std::optional<QString>& userId,
                   const std::function<void(const QString&)>& tell);

// The key of the tUser row whose sUserID is exactly `userId`; nullopt when none has it.
std::optional<int> UserKey(Db& db, const QString& userId);
// What start-up says, and then ends, for a user ID no tUser row has.
QString UserNotFoundMessage(const QString& userId);
// A value of the suite's settings key, as start-up reads it (empty or 0 when missing).
QString SettingText(const QString& valueName);
int SettingNumber(const QString& valueName);

struct Options {
    StartupObserver* observer = nullptr;
    // After the main window is shown.
    std::function<void(frmMainForm&)> onShown;
    // After a later instance had this one's window brought to the front.
    std::function<void(QWidget*)> onActivated;
};

// The whole start and run: the exit status of the program. 0 after a normal Exit, a Cancel in
// the version dialog, or handing over to an instance already running; non-zero when start-up
// failed.
int run(const Options& options = {});

} // namespace Initialize
