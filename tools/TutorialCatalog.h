#pragma once

#include <utility>
#include <vector>

// The tutorial's sample content: three applications under test as a test team would have
// recorded them. Plain data; TutorialData writes it into a repository. Names refer to each
// other by text (a process's requirement, a cycle's processes), resolved when written.
namespace TutorialCatalog {

// Version tiers: a process or cycle of tier t is in every version of tier t or above, so
// older versions hold the core and the newest holds everything.
enum Tier { Core = 0, Main = 1, Newest = 2 };

// Which column of tVersion names a state process.
enum Slot { NoSlot = -1, Load, Login, Logout, Terminate, Recover };

struct StateProcess {
    const char* name;
    const char* description;
    Slot slot;
};

struct Process {
    const char* name;
    const char* description;
    const char* role;        // nullptr: none
    const char* requirement; // requirement name, or nullptr
    const char* layout;      // record layout name, or nullptr
    const char* recordSet;   // recordset of that layout
    const char* keywords;    // comma-separated keyword names, or ""
    const char* dependsOn;   // an earlier process of this list, or nullptr
    int tier;
    bool manual;
};

struct Requirement {
    const char* name;
    const char* description;
};

// A field of a recorded window: the step types the value into it.
struct Field {
    const char* label;
    const char* value;
};

struct Window {
    int windowKey;
    const char* title;
    std::vector<Field> fields;
};

struct Position {
    const char* process;
    const char* layout = nullptr; // a binding of the position's own, else the process's
    const char* recordSet = nullptr;
};

struct Cycle {
    const char* name;
    const char* description;
    const char* startState; // a state process, or nullptr
    const char* dependsOn;  // an earlier cycle of this list, or nullptr
    const char* layout;
    const char* recordSet;
    const char* keywords;
    int tier;
    bool manual;
    std::vector<Position> positions;
};

struct App {
    const char* name;
    std::vector<const char*> keywords;
    std::vector<StateProcess> states;
    std::vector<Requirement> requirements;
    std::vector<Process> processes;
    std::vector<Window> windows; // the first is the sign-on window, the second the home window
    std::vector<Cycle> cycles;
};

struct Version {
    const char* app;
    const char* versionId;
    int tier;
    int homeEnvironment; // whose record layouts its processes are bound to
    int createdYear, createdMonth, createdDay;
};

// The versions an environment offers, in the order the version dialog lists them.
struct Environment {
    int key;
    std::vector<std::pair<const char*, const char*>> versions; // application, version id
};

struct Layout {
    const char* name;
    std::vector<const char*> recordSets;
    std::vector<int> environments;
};

struct ScheduleCycle {
    const char* app;
    const char* versionId;
    const char* cycle;
};

struct Schedule {
    const char* name;
    const char* description;
    int environment;
    const char* status;
    std::vector<ScheduleCycle> cycles;
    std::vector<std::pair<const char*, const char*>> keywords; // application, keyword
};

struct User {
    const char* userId;
    const char* first;
    const char* last;
};

struct Status {
    const char* name;
    int order;
};

const std::vector<App>& apps();
const std::vector<Version>& versions();
const std::vector<Environment>& environments();
const std::vector<Layout>& layouts();
const std::vector<Schedule>& schedules();
const std::vector<User>& users();
const std::vector<const char*>& roles();
// In key order: the sixth is "Development", and display order differs from key order.
const std::vector<Status>& statuses();

// The user the tutorial's settings sign in as, and its environment.
inline constexpr const char* kTutorialUserId = "tutorial";
inline constexpr int kTutorialEnvironment = 1;

} // namespace TutorialCatalog
