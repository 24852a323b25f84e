#include "Generator.h"

#include "BatchInsert.h"
#include "GeneratorNames.h"
#include "Prng.h"
#include "RowInsert.h"
#include "Targets.h"
#include "TutorialCatalog.h"
#include "data/AtomicFile.h"
#include "data/Db.h"

#include <QDateTime>
#include <QHash>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace Generator {

namespace {

int scaled(double base, double scale)
{
    return int(std::max<long long>(1, std::llround(base * scale)));
}

// Rows are sent in chunks; a process or cycle depends only on one of an earlier chunk, whose
// keys are known by then. A tenth of the rows, between 50 and 1000, so that small scales
// have dependencies too.
int chunkSize(int rows)
{
    return std::clamp(rows / 10, 50, 1000);
}

const QStringList kProcessColumns{"sProcessName",
                                  "mProcessDesc",
                                  "iProcessVerKey",
                                  "iProcessType",
                                  "iProcessStatusKey",
                                  "iProcessRoleKey",
                                  "iProcessStartStateKey",
                                  "iProcessDependencyKey",
                                  "iProcessOwnerKey",
                                  "iProcessRequirementKey",
                                  "iProcessCreatorKey",
                                  "dProcessCreateDate",
                                  "iProcessLastModifierKey",
                                  "dProcessLastModifyDate",
                                  "bProcessIsAutomated",
                                  "bProcessCompiled",
                                  "iProcessRecordKey",
                                  "sProcessData"};
const QStringList kCycleColumns{"sCycleName",
                                "mCycleDesc",
                                "iCycleVerKey",
                                "iCycleStatusKey",
                                "iCycleDependencyKey",
                                "iCycleStartStateKey",
                                "bCycleIsAutomated",
                                "iCycleRecordKey",
                                "sCycleData",
                                "iCycleCreatorKey",
                                "dCycleCreateDate",
                                "iCycleLastModifierKey",
                                "dCycleLastModifiedDate"};
const QStringList kKeywordRelColumns{"iKeywordRelKeywordKey", "iKeywordRelProcessKey",
                                     "iKeywordRelCycleKey", "iKeywordRelScheduleKey"};

// The names the version's five state-process columns point at, in column order.
const char* const kVersionStates[] = {"Load Application", "Login", "Logout",
                                      "Terminate Application", "Recover Application"};

// How often each status occurs: most of a mature repository is automated and approved.
const std::pair<const char*, int> kStatusWeights[] = {
    {"Automated", 35}, {"Approved", 20}, {"Development", 15}, {"Ready for Review", 10},
    {"Planning", 10},  {"On Hold", 5},   {"Retired", 5}};

// The list position of a row whose key came back from RETURNING, found by its name.
int takeIndex(QHash<QString, int>& pending, const QString& name)
{
    const auto it = pending.find(name);
    if (it == pending.end())
        throw DbError(QStringLiteral("The database returned a row that was not sent: ") + name);
    const int index = it.value();
    pending.erase(it);
    return index;
}

// No binding is layout 0 and the empty name, as the editors store "None".
struct Binding {
    int layout = 0;
    QString recordSet = QStringLiteral("");
};

// What the filler keeps of one version while it writes it.
struct VersionRows {
    int key = 0;
    QVector<int> states;
    QVector<int> ordinary;
    QVector<int> ordinaryBinding; // index into the bindings, or -1
    QVector<int> requirements;
    QVector<int> cycles;
};

class Filler {
public:
    Filler(Db& repo, Db& testData, double scale, std::uint64_t seed)
        : m_repo(repo)
        , m_testData(testData)
        , m_seed(seed)
    {
        m_result.plan = plan(scale);
    }

    Result run()
    {
        for (const char* table : {"tApp", "tProcess", "tUser", "tStatus"})
            if (m_repo.exists(QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(table))))
                throw DbError(QStringLiteral("The repository already holds data (%1 has rows); "
                                             "generated data goes into an empty one.")
                                  .arg(QLatin1String(table)));
        const qint64 statementsBefore = m_repo.statementCount();
        const Plan& p = m_result.plan;
        Transaction repoTx(m_repo);
        Transaction testDataTx(m_testData);
        writeReferenceRows();
        writeLayouts();
        writeVersions();
        m_big.key = m_result.versionKey;
        m_other.key = m_result.otherVersionKey;
        writeVersion(m_big, p.stateProcesses, p.processes - p.stateProcesses, p.requirements,
                     p.cycles, true);
        const int otherStates = std::max(5, p.otherProcesses / 10);
        writeVersion(m_other, otherStates, p.otherProcesses - otherStates, p.otherRequirements,
                     p.otherCycles, false);
        writeSchedules();
        testDataTx.commit();
        repoTx.commit();
        verifyStored();
        if (m_repo.isPostgres())
            m_repo.exec(QStringLiteral("ANALYZE")); // fresh statistics after a bulk load
        m_result.statements = m_repo.statementCount() - statementsBefore;
        return m_result;
    }

private:
    void verifyStored()
    {
        const Result& r = m_result;
        const std::pair<const char*, qint64> tables[] = {{"tUser", r.users},
                                                         {"tKeyword", r.keywords},
                                                         {"tRequirement", r.requirements},
                                                         {"tProcess", r.processes},
                                                         {"tStepWindow", r.stepWindows},
                                                         {"tStep", r.steps},
                                                         {"tKeywordRel", r.keywordRels},
                                                         {"tCycle", r.cycles},
                                                         {"tCycleProcess", r.cyclePositions},
                                                         {"tSchedule", r.schedules},
                                                         {"tScheduleCycles", r.schedulePositions}};
        for (const auto& [table, expected] : tables)
            BatchInsert::verifyStored(m_repo, QLatin1String(table), expected);
        BatchInsert::verifyStored(m_testData, QStringLiteral("tFileInstance"), r.recordSets);
    }

    // Independent streams per part, so that the parts do not shift each other.
    Prng stream(std::uint64_t part) { return Prng(m_seed ^ (part * 0xD1B54A32D192ED03ull)); }

    void writeReferenceRows()
    {
        Prng rng = stream(1);
        const Plan& p = m_result.plan;
        RowInsert user(m_repo, "tUser", {"sUserID", "sUserFirst", "sUserLast"}, "iUserKey");
        m_result.userKey = user.add(
            {QString::fromUtf8(kUserId), QStringLiteral("Bench"), QStringLiteral("Runner")});
        m_users << m_result.userKey;
        if (p.users > 1) {
            BatchInsert users(m_repo, "tUser", {"sUserID", "sUserFirst", "sUserLast"}, "iUserKey",
                              [this](const QSqlQuery& q) { m_users << q.value(0).toInt(); });
            for (int i = 1; i < p.users; ++i) {
                const QString first = GeneratorNames::firstName(rng);
                const QString last = GeneratorNames::lastName(rng);
                QString id = (first.left(1) + last).toLower();
                id.remove(QLatin1Char('\''));
                users.add({id + QString::number(i), first, last});
            }
            users.flush();
            std::sort(m_users.begin(), m_users.end()); // RETURNING order is the engine's
        }
        m_result.users = m_users.size();

        RowInsert role(m_repo, "tRole", {"sRoleName"}, "iRoleKey");
        for (const char* r : TutorialCatalog::roles())
            m_roles << role.add({QString::fromUtf8(r)});
        m_result.roles = m_roles.size();
        RowInsert status(m_repo, "tStatus", {"sStatusName", "iStatusOrder"}, "iStatusKey");
        QHash<QString, int> statusKeys;
        for (const auto& s : TutorialCatalog::statuses())
            statusKeys.insert(QString::fromUtf8(s.name),
                              status.add({QString::fromUtf8(s.name), s.order}));
        if (statusKeys.value(QStringLiteral("Development")) != 6)
            throw DbError(QStringLiteral("The database gave the status \"Development\" key %1, "
                                         "not 6; generate into a new repository.")
                              .arg(statusKeys.value(QStringLiteral("Development"))));
        for (const auto& [name, weight] : kStatusWeights)
            for (int i = 0; i < weight; ++i)
                m_statusPool << statusKeys.value(QString::fromUtf8(name));
        m_result.statuses = statusKeys.size();

        RowInsert app(m_repo, "tApp", {"sAppName"}, "iAppKey");
        m_result.appKey = app.add({QString::fromUtf8(kAppName)});
        BatchInsert keywords(m_repo, "tKeyword", {"iKeywordAppKey", "sKeywordName"}, "iKeywordKey",
                             [this](const QSqlQuery& q) { m_keywords << q.value(0).toInt(); });
        for (int i = 0; i < p.keywords; ++i)
            keywords.add({m_result.appKey, GeneratorNames::keywordName(i)});
        keywords.flush();
        // RETURNING order is the engine's; the popular keywords are the first names.
        std::sort(m_keywords.begin(), m_keywords.end());
        m_result.keywords = m_keywords.size();
    }

    void writeLayouts()
    {
        const Plan& p = m_result.plan;
        QHash<QString, int> index;
        QVector<int> keys(p.layouts);
        BatchInsert layouts(m_repo, "tRecord", {"sRecordName", "iRecordEnvironmentKey"},
                            "iRecordKey, sRecordName", [&](const QSqlQuery& q) {
                                keys[takeIndex(index, q.value(1).toString())] = q.value(0).toInt();
                            });
        for (int i = 0; i < p.layouts; ++i) {
            index.insert(GeneratorNames::layoutName(i), i);
            layouts.add({GeneratorNames::layoutName(i), kEnvironment});
        }
        layouts.flush();
        BatchInsert sets(m_testData, "tFileInstance",
                         {"iFileInstanceRecordKey", "sFileInstanceName"});
        for (int i = 0; i < p.layouts; ++i)
            for (int s = 0; s < GeneratorNames::kRecordSetsPerLayout; ++s) {
                const QString name =
                    GeneratorNames::recordSetName(GeneratorNames::layoutName(i), s);
                sets.add({keys[i], name});
                m_bindings.push_back({keys[i], name});
            }
        sets.flush();
        m_result.layouts = p.layouts;
        m_result.recordSets = sets.rowCount();
    }

    void writeVersions()
    {
        RowInsert version(m_repo, "tVersion", {"iVersionAppKey", "sVersionID"}, "iVersionKey");
        m_result.versionKey = version.add({m_result.appKey, QString::fromUtf8(kVersionId)});
        m_result.otherVersionKey =
            version.add({m_result.appKey, QString::fromUtf8(kOtherVersionId)});
        RowInsert detail(m_repo, "tEnvironmentDetail", {"iEnvironKey", "iEnvironVerKey"});
        detail.add({kEnvironment, m_result.versionKey});
        detail.add({kEnvironment, m_result.otherVersionKey});
    }

    void writeVersion(VersionRows& v, int states, int ordinary, int requirements, int cycles,
                      bool big)
    {
        const std::uint64_t part = big ? 10 : 20;
        writeRequirements(v, requirements, big ? "REQ-" : "OLD-", stream(part + 1));
        writeProcesses(v, states, ordinary, big, stream(part + 2));
        writeProcessKeywords(v, stream(part + 3));
        writeSteps(v, big, stream(part + 4));
        writeCycles(v, cycles, big, stream(part + 5));
    }

    void writeRequirements(VersionRows& v, int count, const char* prefix, Prng rng)
    {
        BatchInsert rows(m_repo, "tRequirement",
                         {"iRequirementAppVerKey", "sRequirementName", "sRequirementDesc"},
                         "iRequirementKey",
                         [&](const QSqlQuery& q) { v.requirements << q.value(0).toInt(); });
        for (int i = 1; i <= count; ++i)
            rows.add({v.key, GeneratorNames::requirementName(prefix, i),
                      GeneratorNames::requirementDescription(rng)});
        rows.flush();
        std::sort(v.requirements.begin(), v.requirements.end());
        m_result.requirements += rows.rowCount();
    }

    void writeProcesses(VersionRows& v, int states, int ordinary, bool big, Prng rng)
    {
        QHash<QString, int> pending; // name -> index in the list being written
        QVector<int>* target = &v.states;
        BatchInsert rows(m_repo, "tProcess", kProcessColumns, "iProcessKey, sProcessName",
                         [&](const QSqlQuery& q) {
                             (*target)[takeIndex(pending, q.value(1).toString())] =
                                 q.value(0).toInt();
                         });
        v.states.resize(states);
        for (int i = 0; i < states; ++i) {
            const QString name = i < 5 ? QString::fromUtf8(kVersionStates[i])
                                       : GeneratorNames::stateProcessName(rng, i);
            pending.insert(name, i);
            rows.add(processRow(rng, v, name, 1, 0, 0, {}));
        }
        rows.flush();
        m_repo.execOneRow(
            QStringLiteral("UPDATE tVersion SET iVersionLoadProcess = ?, iVersionLoginProcess = ?, "
                           "iVersionLogoutProcess = ?, iVersionTerminateProcess = ?, "
                           "iVersionRecoverProcess = ? WHERE iVersionKey = ?"),
            {v.states[0], v.states[1 % states], v.states[2 % states], v.states[3 % states],
             v.states[4 % states], v.key});

        target = &v.ordinary;
        v.ordinary.resize(ordinary);
        v.ordinaryBinding.resize(ordinary);
        const int chunk = chunkSize(ordinary);
        for (int j = 0; j < ordinary; ++j) {
            if (j > 0 && j % chunk == 0)
                rows.flush();
            const QString name = big && j == 0 ? QString::fromUtf8(kBigProcess)
                                               : GeneratorNames::processName(rng, j);
            // A start state for most, from the few popular ones; a dependency for a few.
            const int start = rng.chance(0.6) ? v.states[rng.skewed(states, 2.0)] : 0;
            const int chunkStart = j - j % chunk;
            const int dependency =
                chunkStart > 0 && rng.chance(0.05) ? v.ordinary[rng.below(chunkStart)] : 0;
            const int binding = rng.chance(0.25) ? rng.below(int(m_bindings.size())) : -1;
            v.ordinaryBinding[j] = binding;
            pending.insert(name, j);
            rows.add(processRow(rng, v, name, 0, start, dependency,
                                binding < 0 ? Binding{} : m_bindings[binding]));
        }
        rows.flush();
        m_result.processes += rows.rowCount();
        m_result.stateProcesses += states;
        if (big)
            m_result.bigProcessKey = v.ordinary[0];
    }

    QVariantList processRow(Prng& rng, const VersionRows& v, const QString& name, int type,
                            int start, int dependency, const Binding& binding)
    {
        const auto [created, modified] = dates(rng);
        const int role = rng.chance(0.1) ? 0 : m_roles[rng.skewed(int(m_roles.size()), 1.5)];
        const int owner = rng.chance(0.15) ? 0 : someUser(rng);
        const int requirement = !v.requirements.isEmpty() && rng.chance(0.3)
                                    ? v.requirements[rng.below(int(v.requirements.size()))]
                                    : 0;
        const QString description =
            type == 1 ? QStringLiteral("Brings the application to a known state: ") + name
                      : GeneratorNames::processDescription(rng);
        return {name,
                description,
                v.key,
                type,
                someStatus(rng),
                role,
                start,
                dependency,
                owner,
                requirement,
                someUser(rng),
                created,
                someUser(rng),
                modified,
                !rng.chance(0.08),
                rng.chance(0.7),
                binding.layout,
                binding.recordSet};
    }

    void writeProcessKeywords(const VersionRows& v, Prng rng)
    {
        BatchInsert rels(m_repo, "tKeywordRel", kKeywordRelColumns);
        const auto assign = [&](int process) {
            const int r = rng.below(10);
            const int n = r < 3 ? 0 : r < 7 ? 1 : r < 9 ? 2 : 3;
            for (int keyword : someKeywords(rng, n))
                rels.add({keyword, process, 0, 0});
        };
        for (int k : v.states)
            assign(k);
        for (int k : v.ordinary)
            assign(k);
        rels.flush();
        m_result.keywordRels += rels.rowCount();
    }

    // The big process records bigProcessWindows windows of 50 steps; about one process in ten
    // has one to four windows of two to eight steps; the rest were never recorded.
    void writeSteps(const VersionRows& v, bool big, Prng rng)
    {
        struct Window {
            int process, sequence, steps;
        };
        QVector<Window> windows;
        for (int j = 0; j < v.ordinary.size(); ++j) {
            if (big && j == 0) {
                for (int w = 1; w <= m_result.plan.bigProcessWindows; ++w)
                    windows.push_back({v.ordinary[j], w, kStepsPerWindow});
            } else if (rng.chance(0.1)) {
                const int n = rng.between(1, 4);
                for (int w = 1; w <= n; ++w)
                    windows.push_back({v.ordinary[j], w, rng.between(2, 8)});
            }
        }
        QHash<qint64, int> keys;
        const auto id = [](qint64 process, qint64 sequence) { return (process << 32) | sequence; };
        BatchInsert rows(
            m_repo, "tStepWindow",
            {"iStepWindowProcessKey", "iStepWindowSequenceNum", "iStepWindowWindowKey",
             "iStepWindowEnvironmentKey", "iStepWindowVerKey", "iStepWindowUpdateStatusKey"},
            "iStepWindowKey, iStepWindowProcessKey, iStepWindowSequenceNum",
            [&](const QSqlQuery& q) {
                keys.insert(id(q.value(1).toInt(), q.value(2).toInt()), q.value(0).toInt());
            });
        for (const Window& w : windows)
            rows.add({w.process, w.sequence, 5000 + rng.below(60), kEnvironment, v.key, 0});
        rows.flush();
        BatchInsert steps(m_repo, "tStep",
                          {"iStepWindowKey", "iStepSequenceNum", "iStepObjectKey", "iStepActionKey",
                           "iStepRecoveryKey", "iStepUpdateStatusKey", "sStepNarrative",
                           "sStepArguments"});
        for (const Window& w : windows) {
            const int window = keys.value(id(w.process, w.sequence));
            for (int s = 1; s <= w.steps; ++s) {
                const GeneratorNames::Step step = GeneratorNames::step(rng);
                steps.add({window, s, 100000 + rng.below(5000), step.action,
                           rng.chance(0.1) ? 1 : 0, 0, step.narrative, step.arguments});
            }
        }
        steps.flush();
        m_result.stepWindows += rows.rowCount();
        m_result.steps += steps.rowCount();
    }

    void writeCycles(VersionRows& v, int count, bool big, Prng rng)
    {
        QHash<QString, int> pending;
        v.cycles.resize(count);
        BatchInsert rows(
            m_repo, "tCycle", kCycleColumns, "iCycleKey, sCycleName", [&](const QSqlQuery& q) {
                v.cycles[takeIndex(pending, q.value(1).toString())] = q.value(0).toInt();
            });
        const int chunk = chunkSize(count);
        for (int c = 0; c < count; ++c) {
            if (c > 0 && c % chunk == 0)
                rows.flush();
            const QString name =
                big && c == 0 ? QString::fromUtf8(kBigCycle) : GeneratorNames::cycleName(rng, c);
            const int chunkStart = c - c % chunk;
            const int dependency =
                chunkStart > 0 && rng.chance(0.05) ? v.cycles[rng.below(chunkStart)] : 0;
            const int start = rng.chance(0.5) ? v.states[rng.skewed(int(v.states.size()), 2.0)] : 0;
            const Binding binding =
                rng.chance(0.15) ? m_bindings[rng.below(int(m_bindings.size()))] : Binding{};
            const auto [created, modified] = dates(rng);
            pending.insert(name, c);
            rows.add({name, GeneratorNames::cycleDescription(rng), v.key, someStatus(rng),
                      dependency, start, !rng.chance(0.05), binding.layout, binding.recordSet,
                      someUser(rng), created, someUser(rng), modified});
        }
        rows.flush();
        m_result.cycles += count;
        if (big)
            m_result.bigCycleKey = v.cycles[0];

        BatchInsert positions(m_repo, "tCycleProcess",
                              {"iCycleKey", "iProcessKey", "iProcessSequenceNum",
                               "iCycleProcessRecordKey", "sCycleProcessData"});
        BatchInsert rels(m_repo, "tKeywordRel", kKeywordRelColumns);
        for (int c = 0; c < count; ++c) {
            const int n = big && c == 0 ? m_result.plan.bigCyclePositions : rng.between(2, 12);
            for (int s = 1; s <= n; ++s) {
                const int j = rng.below(int(v.ordinary.size()));
                // A position takes its process's binding, a few carry one of their own.
                const int b =
                    rng.chance(0.1) ? rng.below(int(m_bindings.size())) : v.ordinaryBinding[j];
                const Binding binding = b < 0 ? Binding{} : m_bindings[b];
                positions.add({v.cycles[c], v.ordinary[j], s, binding.layout, binding.recordSet});
            }
            for (int keyword : someKeywords(rng, rng.below(3)))
                rels.add({keyword, 0, v.cycles[c], 0});
        }
        positions.flush();
        rels.flush();
        m_result.cyclePositions += positions.rowCount();
        m_result.keywordRels += rels.rowCount();
    }

    // Schedules of the environment, mostly of the large version's cycles, a few of the other's.
    void writeSchedules()
    {
        Prng rng = stream(30);
        const int count = m_result.plan.schedules;
        QVector<int> keys(count);
        QHash<QString, int> pending;
        BatchInsert rows(m_repo, "tSchedule",
                         {"sScheduleName", "sScheduleDesc", "iScheduleStatus",
                          "iScheduleEnvironKey", "iScheduleCreatorKey", "dScheduleCreateDate",
                          "iScheduleLastModifierKey", "dScheduleLastModifiedDate"},
                         "iScheduleKey, sScheduleName", [&](const QSqlQuery& q) {
                             keys[takeIndex(pending, q.value(1).toString())] = q.value(0).toInt();
                         });
        QVector<int> sizes(count);
        for (int s = 0; s < count; ++s) {
            sizes[s] = s == 0 ? m_result.plan.bigSchedulePositions : rng.between(1, 8);
            const QString name =
                s == 0 ? QString::fromUtf8(kBigSchedule) : GeneratorNames::scheduleName(rng, s);
            const auto [created, modified] = dates(rng);
            pending.insert(name, s);
            rows.add({name, GeneratorNames::scheduleDescription(rng, sizes[s]), someStatus(rng),
                      kEnvironment, someUser(rng), created, someUser(rng), modified});
        }
        rows.flush();
        m_result.schedules = count;
        m_result.bigScheduleKey = keys[0];

        BatchInsert positions(m_repo, "tScheduleCycles",
                              {"iScheduleKey", "iCycleKey", "iCycleVerKey", "iCycleSequenceNum"});
        BatchInsert rels(m_repo, "tKeywordRel", kKeywordRelColumns);
        for (int s = 0; s < count; ++s) {
            for (int n = 1; n <= sizes[s]; ++n) {
                const VersionRows& v = rng.chance(0.05) ? m_other : m_big;
                positions.add({keys[s], v.cycles[rng.below(int(v.cycles.size()))], v.key, n});
            }
            for (int keyword : someKeywords(rng, rng.below(2)))
                rels.add({keyword, 0, 0, keys[s]});
        }
        positions.flush();
        rels.flush();
        m_result.schedulePositions = positions.rowCount();
        m_result.keywordRels += rels.rowCount();
    }

    // Created over seven years of testing, changed up to a year later, in office hours.
    static std::pair<QDateTime, QDateTime> dates(Prng& rng)
    {
        static const QDateTime start(QDate(2019, 1, 7), QTime(8, 0));
        const QDateTime created = start.addDays(rng.below(2600)).addSecs(rng.below(36000));
        const QDateTime modified = created.addDays(rng.below(400)).addSecs(rng.below(3600));
        return {created, modified};
    }

    int someUser(Prng& rng) { return m_users[rng.skewed(int(m_users.size()), 2.0)]; }
    int someStatus(Prng& rng) { return m_statusPool[rng.below(int(m_statusPool.size()))]; }
    // n different keywords, the first few far more often than the rest.
    QVector<int> someKeywords(Prng& rng, int n)
    {
        QVector<int> picked;
        n = std::min<int>(n, int(m_keywords.size()));
        while (picked.size() < n) {
            const int k = m_keywords[rng.skewed(int(m_keywords.size()), 3.0)];
            if (!picked.contains(k))
                picked << k;
        }
        return picked;
    }

    Db& m_repo;
    Db& m_testData;
    std::uint64_t m_seed;
    Result m_result;
    QVector<int> m_users, m_roles, m_statusPool, m_keywords;
    std::vector<Binding> m_bindings;
    VersionRows m_big, m_other;
};

} // namespace

Plan plan(double scale)
{
    Plan p;
    p.processes = std::max(10, scaled(100000, scale));
    p.stateProcesses = std::max(5, int(std::lround(p.processes / 10.0)));
    p.cycles = scaled(10000, scale);
    p.schedules = scaled(2000, scale);
    p.requirements = scaled(20000, scale);
    p.keywords = scaled(500, scale);
    p.users = scaled(200, scale);
    p.layouts = scaled(100, scale);
    p.bigProcessWindows = scaled(2000, scale);
    p.bigCyclePositions = scaled(10000, scale);
    p.bigSchedulePositions = scaled(5000, scale);
    p.fileRequirements = std::max<qint64>(1, std::llround(1000000.0 * scale));
    p.otherProcesses = std::max(20, scaled(1000, scale));
    p.otherCycles = scaled(100, scale);
    p.otherRequirements = scaled(200, scale);
    return p;
}

Result fill(Db& repository, Db& testData, double scale, std::uint64_t seed)
{
    return Filler(repository, testData, scale, seed).run();
}

int secondVersionKey(Db& repository)
{
    return repository
        .scalar(QStringLiteral("SELECT MIN(v.iVersionKey) FROM tVersion v JOIN tApp a ON "
                               "a.iAppKey = v.iVersionAppKey WHERE a.sAppName = ? AND "
                               "v.sVersionID = ?"),
                {QString::fromUtf8(kAppName), QString::fromUtf8(kSecondVersionId)})
        .toInt();
}

SecondVersion addSecondVersion(Db& repo, int firstVersionKey)
{
    if (secondVersionKey(repo) != 0)
        throw DbError(QStringLiteral("The repository already holds version %1.")
                          .arg(QString::fromUtf8(kSecondVersionId)));
    SecondVersion s;
    Transaction t(repo);
    const int app = repo.scalar(QStringLiteral("SELECT iVersionAppKey FROM tVersion WHERE "
                                               "iVersionKey = ?"),
                                {firstVersionKey})
                        .toInt();
    s.versionKey = repo.insertReturningKey(
        QStringLiteral("INSERT INTO tVersion (iVersionAppKey, sVersionID) VALUES (?, ?) "
                       "RETURNING iVersionKey"),
        {app, QString::fromUtf8(kSecondVersionId)});
    repo.exec(QStringLiteral("INSERT INTO tEnvironmentDetail (iEnvironKey, iEnvironVerKey) "
                             "VALUES (?, ?)"),
              {kEnvironment, s.versionKey});
    // What becomes of an ordinary process, by its key: 1 missing, 2 renamed, 3 upper case,
    // 4 another layout.
    const QString ordinary =
        QStringLiteral("(COALESCE(iProcessType, 0) <> 1 AND sProcessName <> '%1')")
            .arg(QString::fromUtf8(kBigProcess));
    const QString kind =
        QStringLiteral("(CASE WHEN %1 THEN iProcessKey % 50 ELSE 0 END)").arg(ordinary);
    QStringList columns = kProcessColumns;
    QStringList select = kProcessColumns;
    select[0] = QStringLiteral("CASE %1 WHEN 2 THEN sProcessName || ' II' WHEN 3 THEN "
                               "UPPER(sProcessName) ELSE sProcessName END")
                    .arg(kind);
    select[2] = QStringLiteral("CAST(? AS INTEGER)");
    select[16] = QStringLiteral("CASE %1 WHEN 4 THEN (CASE WHEN COALESCE(iProcessRecordKey, 0) = "
                                "0 THEN (SELECT MIN(iRecordKey) FROM tRecord) ELSE 0 END) ELSE "
                                "iProcessRecordKey END")
                     .arg(kind);
    select[17] = QStringLiteral("CASE %1 WHEN 4 THEN '' ELSE sProcessData END").arg(kind);
    repo.exec(QStringLiteral("INSERT INTO tProcess (%1) SELECT %2 FROM tProcess WHERE "
                             "iProcessVerKey = ? AND %3 <> 1 ORDER BY iProcessKey")
                  .arg(columns.join(QStringLiteral(", ")), select.join(QStringLiteral(", ")), kind),
              {s.versionKey, firstVersionKey});
    // The planner must know the new rows before the look-ups by name below (it would otherwise
    // scan the whole version for each); ANALYZE counts this transaction's own rows.
    if (repo.isPostgres())
        repo.exec(QStringLiteral("ANALYZE tProcess"));
    // The copies' links: to the copy of the same name, none where it is missing.
    for (const char* link : {"iProcessStartStateKey", "iProcessDependencyKey"})
        repo.exec(QStringLiteral("UPDATE tProcess SET %1 = COALESCE((SELECT n.iProcessKey FROM "
                                 "tProcess o JOIN tProcess n ON n.iProcessVerKey = ? AND "
                                 "n.sProcessName = o.sProcessName WHERE o.iProcessKey = "
                                 "tProcess.%1), 0) WHERE iProcessVerKey = ? AND %1 <> 0")
                      .arg(QLatin1String(link)),
                  {s.versionKey, s.versionKey});
    QStringList states;
    for (const char* column :
         {"iVersionLoadProcess", "iVersionLoginProcess", "iVersionLogoutProcess",
          "iVersionTerminateProcess", "iVersionRecoverProcess"})
        states << QStringLiteral("%1 = (SELECT MIN(n.iProcessKey) FROM tProcess n JOIN tProcess o "
                                 "ON o.sProcessName = n.sProcessName JOIN tVersion f ON "
                                 "o.iProcessKey = f.%1 WHERE n.iProcessVerKey = %2 AND "
                                 "f.iVersionKey = %3)")
                      .arg(QLatin1String(column))
                      .arg(s.versionKey)
                      .arg(firstVersionKey);
    repo.execOneRow(QStringLiteral("UPDATE tVersion SET %1 WHERE iVersionKey = ?")
                        .arg(states.join(QStringLiteral(", "))),
                    {s.versionKey});
    const auto count = [&](int k) {
        return repo
            .scalar(QStringLiteral("SELECT COUNT(*) FROM tProcess WHERE iProcessVerKey = ? AND "
                                   "%1 = ?")
                        .arg(kind),
                    {firstVersionKey, k})
            .toLongLong();
    };
    s.missing = count(1);
    s.renamed = count(2);
    s.otherCase = count(3);
    s.otherLayout = count(4);
    s.processes = repo.scalar(QStringLiteral("SELECT COUNT(*) FROM tProcess WHERE "
                                             "iProcessVerKey = ?"),
                              {s.versionKey})
                      .toLongLong();
    t.commit();
    return s;
}

qint64 writeRequirementsFile(const QString& path, qint64 lines, std::uint64_t seed)
{
    Targets::requireNewFile(path);
    AtomicFile file(path);
    if (!file.open())
        throw DbError(QStringLiteral("Could not create %1: %2").arg(path, file.errorString()));
    Prng rng(seed ^ 0x5EEDF11Eull);
    QByteArray buffer;
    buffer.reserve(1 << 20);
    qint64 written = 0;
    const auto spill = [&] {
        if (!file.write(buffer))
            throw DbError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        written += buffer.size();
        buffer.clear();
    };
    for (qint64 i = 1; i <= lines; ++i) {
        buffer += "IMP-";
        buffer += QByteArray::number(i).rightJustified(7, '0');
        buffer += '\t';
        buffer += GeneratorNames::requirementDescription(rng).toUtf8();
        buffer += "\r\n";
        if (buffer.size() >= (1 << 20) - 256)
            spill();
    }
    spill();
    if (!file.commit())
        throw DbError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    return written;
}

} // namespace Generator
