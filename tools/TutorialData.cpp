#include "TutorialData.h"

#include "BatchInsert.h"
#include "Prng.h"
#include "RowInsert.h"
#include "TutorialCatalog.h"
#include "data/Db.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace TutorialData {

namespace {

using namespace TutorialCatalog;

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The statuses each tier of version mostly carries, most frequent first: old versions are
// automated and approved, the newest is still being developed.
const std::vector<const char*>& statusPool(int tier)
{
    static const std::vector<const char*> core{"Automated", "Approved", "Retired"};
    static const std::vector<const char*> main{"Automated", "Approved", "Ready for Review",
                                               "On Hold"};
    static const std::vector<const char*> newest{"Development", "Planning", "Ready for Review",
                                                 "Approved", "Automated"};
    return tier == Newest ? newest : tier == Main ? main : core;
}

constexpr int kDevelopmentKey = 6;

class Writer {
public:
    Writer(Db& repo, Db& testData)
        : m_repo(repo)
        , m_testData(testData)
        , m_process(repo, QStringLiteral("tProcess"),
                    {"sProcessName", "mProcessDesc", "iProcessVerKey", "iProcessType",
                     "iProcessStatusKey", "iProcessRoleKey", "iProcessStartStateKey",
                     "iProcessDependencyKey", "iProcessOwnerKey", "iProcessRequirementKey",
                     "iProcessCreatorKey", "dProcessCreateDate", "iProcessLastModifierKey",
                     "dProcessLastModifyDate", "bProcessIsAutomated", "bProcessCompiled",
                     "iProcessRecordKey", "sProcessData"},
                    QStringLiteral("iProcessKey"))
        , m_keywordRel(repo, QStringLiteral("tKeywordRel"),
                       {"iKeywordRelKeywordKey", "iKeywordRelProcessKey", "iKeywordRelCycleKey",
                        "iKeywordRelScheduleKey"})
        , m_window(repo, QStringLiteral("tStepWindow"),
                   {"iStepWindowProcessKey", "iStepWindowSequenceNum", "iStepWindowWindowKey",
                    "iStepWindowEnvironmentKey", "iStepWindowVerKey", "iStepWindowUpdateStatusKey"},
                   QStringLiteral("iStepWindowKey"))
        , m_step(repo, QStringLiteral("tStep"),
                 {"iStepWindowKey", "iStepSequenceNum", "iStepObjectKey", "iStepActionKey",
                  "iStepRecoveryKey", "iStepUpdateStatusKey", "sStepNarrative", "sStepArguments"})
    {
    }

    Summary run()
    {
        refuseData();
        Transaction repoTx(m_repo);
        Transaction testDataTx(m_testData);
        writeUsersRolesStatuses();
        writeApps();
        writeLayouts();
        writeVersions();
        for (const Version& v : versions())
            writeVersionContent(v);
        writeSchedules();
        testDataTx.commit();
        repoTx.commit();
        for (const auto& [table, expected] :
             {std::pair{"tProcess", m_summary.processes}, std::pair{"tStep", m_summary.steps},
              std::pair{"tCycleProcess", m_summary.cyclePositions},
              std::pair{"tScheduleCycles", m_summary.schedulePositions}})
            BatchInsert::verifyStored(m_repo, QLatin1String(table), expected);
        BatchInsert::verifyStored(m_testData, QStringLiteral("tFileInstance"),
                                  m_summary.recordSets);
        m_summary.userId = text(kTutorialUserId);
        m_summary.userKey = m_users.value(m_summary.userId);
        m_summary.environment = kTutorialEnvironment;
        return m_summary;
    }

private:
    // No binding is layout 0 and the empty name, as the editors store "None".
    struct Binding {
        int layout = 0;
        QString recordSet = QStringLiteral("");
    };

    void refuseData()
    {
        for (const char* table : {"tApp", "tStatus", "tUser", "tProcess"})
            if (m_repo.exists(QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(table))))
                throw DbError(QStringLiteral("The repository already holds data (%1 has rows); "
                                             "the tutorial is written into an empty one.")
                                  .arg(QLatin1String(table)));
    }

    void writeUsersRolesStatuses()
    {
        RowInsert user(m_repo, "tUser", {"sUserID", "sUserFirst", "sUserLast"}, "iUserKey");
        for (const User& u : users()) {
            m_users.insert(text(u.userId), user.add({text(u.userId), text(u.first), text(u.last)}));
            m_userKeys << m_users.value(text(u.userId));
        }
        m_summary.users = int(users().size());
        RowInsert role(m_repo, "tRole", {"sRoleName"}, "iRoleKey");
        for (const char* r : roles())
            m_roles.insert(text(r), role.add({text(r)}));
        RowInsert status(m_repo, "tStatus", {"sStatusName", "iStatusOrder"}, "iStatusKey");
        for (const Status& s : statuses())
            m_statuses.insert(text(s.name), status.add({text(s.name), s.order}));
        // Sequence edits store key 6 and show it as "Development".
        if (m_statuses.value(QStringLiteral("Development")) != kDevelopmentKey)
            throw DbError(QStringLiteral("The database gave the status \"Development\" key %1, "
                                         "not 6; write the tutorial into a new repository.")
                              .arg(m_statuses.value(QStringLiteral("Development"))));
    }

    void writeApps()
    {
        RowInsert app(m_repo, "tApp", {"sAppName"}, "iAppKey");
        RowInsert keyword(m_repo, "tKeyword", {"iKeywordAppKey", "sKeywordName"}, "iKeywordKey");
        for (const App& a : apps()) {
            const int key = app.add({text(a.name)});
            m_apps.insert(text(a.name), key);
            for (const char* k : a.keywords)
                m_keywords.insert(keywordId(key, text(k)), keyword.add({key, text(k)}));
            m_summary.keywords += int(a.keywords.size());
        }
        m_summary.apps = int(apps().size());
    }

    void writeLayouts()
    {
        RowInsert record(m_repo, "tRecord", {"sRecordName", "iRecordEnvironmentKey"}, "iRecordKey");
        RowInsert instance(m_testData, "tFileInstance",
                           {"iFileInstanceRecordKey", "sFileInstanceName"});
        for (const Layout& l : layouts())
            for (int env : l.environments) {
                const int key = record.add({text(l.name), env});
                m_layouts.insert(layoutId(env, text(l.name)), key);
                ++m_summary.layouts;
                for (const char* set : l.recordSets) {
                    instance.add({key, text(set)});
                    ++m_summary.recordSets;
                }
            }
    }

    void writeVersions()
    {
        RowInsert version(m_repo, "tVersion", {"iVersionAppKey", "sVersionID"}, "iVersionKey");
        for (const Version& v : versions())
            m_versions.insert(versionId(v.app, v.versionId),
                              version.add({m_apps.value(text(v.app)), text(v.versionId)}));
        m_summary.versions = int(versions().size());
        RowInsert detail(m_repo, "tEnvironmentDetail", {"iEnvironKey", "iEnvironVerKey"});
        for (const Environment& e : environments())
            for (const auto& [app, id] : e.versions)
                detail.add({e.key, versionKey(app, id)});
    }

    void writeVersionContent(const Version& v)
    {
        const App& app = *findApp(v.app);
        const int verKey = versionKey(v.app, v.versionId);
        const int appKey = m_apps.value(text(v.app));
        QDateTime day(QDate(v.createdYear, v.createdMonth, v.createdDay), QTime(9, 0));
        m_versionStart = day;

        QHash<QString, int> requirements;
        RowInsert requirement(m_repo, "tRequirement",
                              {"iRequirementAppVerKey", "sRequirementName", "sRequirementDesc"},
                              "iRequirementKey");
        for (const Requirement& r : app.requirements)
            requirements.insert(text(r.name),
                                requirement.add({verKey, text(r.name), text(r.description)}));
        m_summary.requirements += int(app.requirements.size());

        // State processes first: the others start from them.
        QHash<QString, int> processes;
        QHash<QString, Binding> bindings;
        int stateKeys[5] = {0, 0, 0, 0, 0};
        int login = 0, other = 0;
        for (const StateProcess& s : app.states) {
            const int key = insertProcess(v, verKey, text(s.name), text(s.description), 1,
                                          pickStatus(Core), 0, 0, 0, 0, false, {});
            processes.insert(text(s.name), key);
            if (s.slot != NoSlot)
                stateKeys[s.slot] = key;
            if (s.slot == Login)
                login = key;
            if (s.slot == NoSlot)
                other = key;
            writeSteps(app, key, verKey, v.homeEnvironment, s.slot);
            ++m_summary.stateProcesses;
        }
        m_repo.execOneRow(
            QStringLiteral("UPDATE tVersion SET iVersionLoadProcess = ?, iVersionLoginProcess = ?, "
                           "iVersionLogoutProcess = ?, iVersionTerminateProcess = ?, "
                           "iVersionRecoverProcess = ? WHERE iVersionKey = ?"),
            {stateKeys[Load], stateKeys[Login], stateKeys[Logout], stateKeys[Terminate],
             stateKeys[Recover], verKey});

        for (const Process& p : app.processes) {
            if (p.tier > v.tier)
                continue;
            const Binding binding = bindingOf(v.homeEnvironment, p.layout, p.recordSet);
            const int start = m_rng.chance(0.15) ? 0 : (m_rng.chance(0.8) ? login : other);
            const int dependency = p.dependsOn ? require(processes, p.dependsOn, "process") : 0;
            const int requirementKey =
                p.requirement ? require(requirements, p.requirement, "requirement") : 0;
            const int roleKey = p.role ? require(m_roles, p.role, "role") : 0;
            const int key =
                insertProcess(v, verKey, text(p.name), text(p.description), 0, pickStatus(v.tier),
                              roleKey, start, dependency, requirementKey, p.manual, binding);
            processes.insert(text(p.name), key);
            bindings.insert(text(p.name), binding);
            for (const QString& k : keywordList(p.keywords))
                m_keywordRel.add({require(m_keywords, keywordId(appKey, k), "keyword"), key, 0, 0});
            writeSteps(app, key, verKey, v.homeEnvironment, NoSlot);
        }

        writeCycles(app, v, verKey, appKey, processes, bindings);
    }

    int insertProcess(const Version& v, int verKey, const QString& name, const QString& desc,
                      int type, int status, int role, int start, int dependency, int requirement,
                      bool manual, const Binding& binding)
    {
        const auto [created, modified] = dates();
        const int owner = m_rng.chance(0.2) ? 0 : someUser();
        ++m_summary.processes;
        return m_process.add({name, desc, verKey, type, status, role, start, dependency, owner,
                              requirement, someUser(), created, someUser(), modified, !manual,
                              v.tier != Newest, binding.layout, binding.recordSet});
    }

    // A recorded process visits its application's windows: state processes the sign-on or
    // home window, the others the home window and one to three windows of the work.
    void writeSteps(const App& app, int processKey, int verKey, int environment, int slot)
    {
        std::vector<int> visited;
        if (slot == Load || slot == Login) {
            visited.push_back(0);
        } else {
            visited.push_back(1);
            if (slot == NoSlot && m_rng.chance(0.9)) {
                const int extra = m_rng.between(1, 3);
                for (int i = 0; i < extra; ++i)
                    visited.push_back(m_rng.between(2, int(app.windows.size()) - 1));
            }
        }
        int sequence = 0;
        for (int index : visited) {
            const Window& w = app.windows.at(index);
            const int windowKey =
                m_window.add({processKey, ++sequence, w.windowKey, environment, verKey, 0});
            ++m_summary.stepWindows;
            int stepNo = 0;
            const auto addStep = [&](int object, int action, int recovery, const QString& narrative,
                                     const QString& args) {
                m_step.add({windowKey, ++stepNo, object, action, recovery, 0, narrative, args});
                ++m_summary.steps;
            };
            addStep(w.windowKey * 100, kVerify, 0,
                    QStringLiteral("Verify that the %1 window is shown").arg(text(w.title)),
                    text(w.title));
            int object = 0;
            for (const Field& f : w.fields)
                addStep(w.windowKey * 100 + ++object, kType, 0,
                        QStringLiteral("Enter %1").arg(text(f.label)), text(f.value));
            addStep(w.windowKey * 100 + 99, kClick, 1, QStringLiteral("Click OK"), QString());
        }
    }

    void writeCycles(const App& app, const Version& v, int verKey, int appKey,
                     const QHash<QString, int>& processes, const QHash<QString, Binding>& bindings)
    {
        RowInsert cycle(m_repo, "tCycle",
                        {"sCycleName", "mCycleDesc", "iCycleVerKey", "iCycleStatusKey",
                         "iCycleDependencyKey", "iCycleStartStateKey", "bCycleIsAutomated",
                         "iCycleRecordKey", "sCycleData", "iCycleCreatorKey", "dCycleCreateDate",
                         "iCycleLastModifierKey", "dCycleLastModifiedDate"},
                        "iCycleKey");
        RowInsert position(m_repo, "tCycleProcess",
                           {"iCycleKey", "iProcessKey", "iProcessSequenceNum",
                            "iCycleProcessRecordKey", "sCycleProcessData"});
        QHash<QString, int> cycles;
        for (const Cycle& c : app.cycles) {
            if (c.tier > v.tier)
                continue;
            const Binding binding = bindingOf(v.homeEnvironment, c.layout, c.recordSet);
            const auto [created, modified] = dates();
            const char* status = v.tier == Newest ? "Development" : "Approved";
            const int key = cycle.add(
                {text(c.name), text(c.description), verKey, m_statuses.value(text(status)),
                 c.dependsOn ? require(cycles, c.dependsOn, "cycle") : 0,
                 c.startState ? require(processes, c.startState, "state process") : 0, !c.manual,
                 binding.layout, binding.recordSet, someUser(), created, someUser(), modified});
            cycles.insert(text(c.name), key);
            m_cycles.insert(versionId(v.app, v.versionId) + QLatin1Char('/') + text(c.name), key);
            ++m_summary.cycles;
            int sequence = 0;
            for (const Position& p : c.positions) {
                const Binding own = p.layout ? bindingOf(v.homeEnvironment, p.layout, p.recordSet)
                                             : bindings.value(text(p.process));
                position.add({key, require(processes, p.process, "process"), ++sequence, own.layout,
                              own.recordSet});
                ++m_summary.cyclePositions;
            }
            for (const QString& k : keywordList(c.keywords))
                m_keywordRel.add({require(m_keywords, keywordId(appKey, k), "keyword"), 0, key, 0});
        }
    }

    void writeSchedules()
    {
        RowInsert schedule(m_repo, "tSchedule",
                           {"sScheduleName", "sScheduleDesc", "iScheduleStatus",
                            "iScheduleEnvironKey", "iScheduleCreatorKey", "dScheduleCreateDate",
                            "iScheduleLastModifierKey", "dScheduleLastModifiedDate"},
                           "iScheduleKey");
        RowInsert position(m_repo, "tScheduleCycles",
                           {"iScheduleKey", "iCycleKey", "iCycleVerKey", "iCycleSequenceNum"});
        m_versionStart = QDateTime(QDate(2026, 1, 19), QTime(9, 0));
        for (const Schedule& s : schedules()) {
            const auto [created, modified] = dates();
            const int key = schedule.add({text(s.name), text(s.description),
                                          require(m_statuses, s.status, "status"), s.environment,
                                          someUser(), created, someUser(), modified});
            ++m_summary.schedules;
            int sequence = 0;
            for (const ScheduleCycle& c : s.cycles) {
                const QString version = versionId(c.app, c.versionId);
                position.add(
                    {key, require(m_cycles, version + QLatin1Char('/') + text(c.cycle), "cycle"),
                     m_versions.value(version), ++sequence});
                ++m_summary.schedulePositions;
            }
            for (const auto& [app, keyword] : s.keywords)
                m_keywordRel.add(
                    {require(m_keywords, keywordId(m_apps.value(text(app)), text(keyword)),
                             "keyword"),
                     0, 0, key});
        }
    }

    // Created within six weeks of the version's start, changed up to four months later.
    std::pair<QDateTime, QDateTime> dates()
    {
        const QDateTime created =
            m_versionStart.addDays(m_rng.below(42)).addSecs(60 * m_rng.between(0, 8 * 60));
        const QDateTime modified = created.addDays(m_rng.below(120)).addSecs(60 * m_rng.below(480));
        return {created, modified};
    }

    int someUser() { return m_userKeys.at(m_rng.skewed(int(m_userKeys.size()), 1.6)); }
    int pickStatus(int tier)
    {
        const auto& pool = statusPool(tier);
        return m_statuses.value(text(pool.at(m_rng.skewed(int(pool.size()), 1.5))));
    }

    Binding bindingOf(int environment, const char* layout, const char* recordSet)
    {
        if (!layout)
            return {};
        return {require(m_layouts, layoutId(environment, text(layout)), "record layout"),
                text(recordSet)};
    }

    const App* findApp(const char* name) const
    {
        for (const App& a : apps())
            if (text(a.name) == text(name))
                return &a;
        throw DbError(QStringLiteral("No sample application ") + text(name));
    }

    int versionKey(const char* app, const char* id) const
    {
        return require(m_versions, versionId(app, id), "version");
    }

    // The key of a row the catalog names; a name the catalog lacks is a mistake in it.
    static int require(const QHash<QString, int>& map, const QString& key, const char* what)
    {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            throw DbError(QStringLiteral("The sample data names a missing %1 \"%2\"")
                              .arg(QLatin1String(what), key));
        return it.value();
    }

    static QString versionId(const char* app, const char* id)
    {
        return text(app) + QLatin1Char(' ') + text(id);
    }
    static QString keywordId(int app, const QString& name)
    {
        return QString::number(app) + QLatin1Char('/') + name;
    }
    static QString layoutId(int env, const QString& name)
    {
        return QString::number(env) + QLatin1Char('/') + name;
    }
    static QStringList keywordList(const char* list)
    {
        return text(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    static constexpr int kType = 1, kClick = 2, kVerify = 5;

    Db& m_repo;
    Db& m_testData;
    Prng m_rng{20260302};
    RowInsert m_process;
    RowInsert m_keywordRel;
    RowInsert m_window;
    RowInsert m_step;
    QHash<QString, int> m_users, m_roles, m_statuses, m_apps, m_keywords, m_layouts, m_versions,
        m_cycles;
    QList<int> m_userKeys;
    QDateTime m_versionStart;
    Summary m_summary;
};

} // namespace

Summary write(Db& repository, Db& testData)
{
    return Writer(repository, testData).run();
}

} // namespace TutorialData
