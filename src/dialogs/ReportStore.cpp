#include "dialogs/ReportStore.h"

#include "common/InfoStore.h"
#include "data/Db.h"
#include "data/Values.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

using namespace Values;

namespace {

// Keys per statement: well inside every engine's limit on bound values.
constexpr int kChunk = 500;

struct Filter {
    QString sql;
    QVariantList values;
};

// The scope's condition once, or once per chunk of keys. Every chunk has the same number of
// keys (the last one repeats its last key), so each statement is prepared once and reused.
void forEachFilter(const char* scopeColumn, int scopeKey, const char* keyColumn,
                   const std::optional<QVector<int>>& keys,
                   const std::function<void(const Filter&)>& body)
{
    const QString scope = QLatin1String(scopeColumn) + QStringLiteral(" = ?");
    if (!keys) {
        body({scope, {scopeKey}});
        return;
    }
    const QString chunk = scope + QStringLiteral(" AND ") + QLatin1String(keyColumn) +
                          QStringLiteral(" IN (") + QStringLiteral("?, ").repeated(kChunk - 1) +
                          QStringLiteral("?)");
    for (qsizetype i = 0; i < keys->size(); i += kChunk) {
        Filter f{chunk, {scopeKey}};
        for (qsizetype j = i; j < i + kChunk; ++j)
            f.values << keys->at(std::min(j, keys->size() - 1));
        body(f);
    }
}

// Reads the columns of a row in the order the statement names them.
class Row {
public:
    explicit Row(const QSqlQuery& q)
        : m_q(q)
    {
    }
    QVariant next() { return m_q.value(m_i++); }
    int key() { return requireInt(next()); }
    QString text() { return textOr(next()); }
    // A reference column, the referenced row's key (NULL when there is none) and its name.
    QString reference()
    {
        const int key = intOr(next());
        const QVariant found = next();
        const QString name = text();
        if (key == 0)
            return QStringLiteral("None");
        if (isNull(found))
            return QStringLiteral("(not found: key %1)").arg(key);
        return name;
    }
    // A recordset name; empty is none.
    QString recordSet()
    {
        const QString name = text();
        return name.isEmpty() ? QStringLiteral("None") : name;
    }
    // An optional reference to a user, shown as the editor's user list shows it: "Last, First".
    QString listedUser()
    {
        const int key = intOr(next());
        const QVariant found = next();
        const QString first = text();
        const QString last = text();
        if (key == 0)
            return QStringLiteral("None");
        if (isNull(found))
            return QStringLiteral("(not found: key %1)").arg(key);
        return last + QStringLiteral(", ") + first;
    }
    // The user's key found by the join, first and last name.
    QString user()
    {
        const QVariant found = next();
        const QVariant first = next();
        const QVariant last = next();
        return InfoStore::userName(found, first, last);
    }
    ReportStore::Audit audit()
    {
        ReportStore::Audit a;
        a.createdBy = user();
        a.created = dateTime(next());
        a.modifiedBy = user();
        a.modified = dateTime(next());
        return a;
    }

private:
    const QSqlQuery& m_q;
    int m_i = 0;
};

QString auditColumns(const char* creatorDate, const char* modifierDate)
{
    return QStringLiteral("cu.iUserKey, cu.sUserFirst, cu.sUserLast, r.%1, "
                          "mu.iUserKey, mu.sUserFirst, mu.sUserLast, r.%2")
        .arg(QLatin1String(creatorDate), QLatin1String(modifierDate));
}

QString auditJoins(const char* creator, const char* modifier)
{
    return QStringLiteral("LEFT JOIN tUser cu ON cu.iUserKey = r.%1 "
                          "LEFT JOIN tUser mu ON mu.iUserKey = r.%2 ")
        .arg(QLatin1String(creator), QLatin1String(modifier));
}

// The records in the order the caller chose them (the chooser's list order); the whole scope
// comes in the statement's name order already.
template <typename T>
void keepChosenOrder(QVector<T>& records, const std::optional<QVector<int>>& keys)
{
    if (!keys)
        return;
    QHash<int, qsizetype> rank;
    for (qsizetype i = 0; i < keys->size(); ++i)
        rank.insert(keys->at(i), i);
    std::stable_sort(records.begin(), records.end(),
                     [&](const T& a, const T& b) { return rank.value(a.key) < rank.value(b.key); });
}

// Keywords of the filtered records: the owner's key and the keyword's name, in row order.
void readKeywords(Db& db, const char* relColumn, const QString& ownerJoin, const Filter& f,
                  const std::function<void(int, const QString&)>& add)
{
    QSqlQuery& q = db.execCached(
        QStringLiteral("SELECT kr.%1, kr.iKeywordRelKeywordKey, k.iKeywordKey, k.sKeywordName "
                       "FROM tKeywordRel kr %2 = kr.%1 "
                       "LEFT JOIN tKeyword k ON k.iKeywordKey = kr.iKeywordRelKeywordKey "
                       "WHERE %3 ORDER BY kr.%1, kr.iKeywordRelKey")
            .arg(QLatin1String(relColumn), ownerJoin, f.sql),
        f.values);
    while (q.next()) {
        Row row(q);
        const int owner = row.key();
        add(owner, row.reference());
    }
}

// The check of every record read, for all of them at once.
template <typename T>
void addFindings(QVector<T>& records,
                 QHash<int, ChainCheck::Findings> (*check)(Db&, const QVector<int>&), Db& db)
{
    QVector<int> keys;
    keys.reserve(records.size());
    for (const T& r : records)
        keys << r.key;
    const QHash<int, ChainCheck::Findings> found = check(db, keys);
    for (T& r : records)
        r.findings = found.value(r.key);
}

template <typename T> T* byKey(QVector<T>& records, const QHash<int, qsizetype>& index, int key)
{
    const auto it = index.constFind(key);
    return it == index.cend() ? nullptr : &records[*it];
}

} // namespace

namespace ReportStore {

QString versionText(Db& db, int versionKey)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT a.iAppKey, a.sAppName, v.sVersionID FROM tVersion v "
                               "LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
                               "WHERE v.iVersionKey = ?"),
                {versionKey});
    if (!q.next() || isNull(q.value(0)))
        throw DbError(noCurrentRecordMessage());
    return textOr(q.value(1)) + QStringLiteral(" - ") + textOr(q.value(2));
}

namespace {
int keyByName(Db& db, const QString& sql, int scopeKey, const QString& name)
{
    if (name.isEmpty())
        return 0;
    return intOr(db.scalar(sql, {scopeKey, name}));
}
} // namespace

int processByName(Db& db, int versionKey, const QString& name)
{
    return keyByName(db,
                     QStringLiteral("SELECT iProcessKey FROM tProcess WHERE iProcessVerKey = ? "
                                    "AND sProcessName = ? ORDER BY iProcessKey"),
                     versionKey, name);
}

int cycleByName(Db& db, int versionKey, const QString& name)
{
    return keyByName(db,
                     QStringLiteral("SELECT iCycleKey FROM tCycle WHERE iCycleVerKey = ? "
                                    "AND sCycleName = ? ORDER BY iCycleKey"),
                     versionKey, name);
}

int scheduleByName(Db& db, int environmentKey, const QString& name)
{
    return keyByName(
        db,
        QStringLiteral("SELECT iScheduleKey FROM tSchedule WHERE iScheduleEnvironKey = ? "
                       "AND sScheduleName = ? ORDER BY iScheduleKey"),
        environmentKey, name);
}

QVector<Process> processes(Db& db, int versionKey, const std::optional<QVector<int>>& keys)
{
    const QString main =
        QStringLiteral("SELECT r.iProcessKey, r.sProcessName, r.mProcessDesc, r.iProcessType, "
                       "r.bProcessIsAutomated, "
                       "r.iProcessStatusKey, st.iStatusKey, st.sStatusName, "
                       "r.iProcessRoleKey, ro.iRoleKey, ro.sRoleName, "
                       "r.iProcessOwnerKey, ow.iUserKey, ow.sUserFirst, ow.sUserLast, "
                       "r.iProcessDependencyKey, de.iProcessKey, de.sProcessName, "
                       "r.iProcessStartStateKey, ss.iProcessKey, ss.sProcessName, "
                       "r.iProcessRequirementKey, rq.iRequirementKey, rq.sRequirementName, "
                       "r.iProcessRecordKey, rc.iRecordKey, rc.sRecordName, r.sProcessData, %1 "
                       "FROM tProcess r "
                       "LEFT JOIN tStatus st ON st.iStatusKey = r.iProcessStatusKey "
                       "LEFT JOIN tRole ro ON ro.iRoleKey = r.iProcessRoleKey "
                       "LEFT JOIN tUser ow ON ow.iUserKey = r.iProcessOwnerKey "
                       "LEFT JOIN tProcess de ON de.iProcessKey = r.iProcessDependencyKey "
                       "LEFT JOIN tProcess ss ON ss.iProcessKey = r.iProcessStartStateKey "
                       "LEFT JOIN tRequirement rq ON rq.iRequirementKey = r.iProcessRequirementKey "
                       "LEFT JOIN tRecord rc ON rc.iRecordKey = r.iProcessRecordKey %2"
                       "WHERE %3 ORDER BY r.sProcessName, r.iProcessKey")
            .arg(auditColumns("dProcessCreateDate", "dProcessLastModifyDate"),
                 auditJoins("iProcessCreatorKey", "iProcessLastModifierKey"));
    const QString steps = QStringLiteral(
        "SELECT w.iStepWindowProcessKey, w.iStepWindowKey, w.iStepWindowSequenceNum, "
        "w.iStepWindowWindowKey, s.iStepWindowKey, s.iStepSequenceNum, s.sStepNarrative, "
        "s.sStepArguments FROM tStepWindow w JOIN tProcess r ON r.iProcessKey = "
        "w.iStepWindowProcessKey "
        "LEFT JOIN tStep s ON s.iStepWindowKey = w.iStepWindowKey WHERE %1 "
        "ORDER BY w.iStepWindowProcessKey, w.iStepWindowSequenceNum, w.iStepWindowKey, "
        "s.iStepSequenceNum");

    QVector<Process> out;
    QHash<int, qsizetype> index;
    const auto fetch = [&](const Filter& f) {
        {
            QSqlQuery& q = db.execCached(main.arg(f.sql), f.values);
            while (q.next()) {
                Row row(q);
                Process p;
                p.key = row.key();
                p.name = row.text();
                p.description = row.text();
                p.isState = intOr(row.next()) == 1;
                p.isManual = !flag(row.next());
                p.status = row.reference();
                p.role = row.reference();
                p.owner = row.listedUser();
                p.dependency = row.reference();
                p.startState = row.reference();
                p.requirement = row.reference();
                p.layout = row.reference();
                p.recordSet = row.recordSet();
                p.audit = row.audit();
                index.insert(p.key, out.size());
                out.push_back(std::move(p));
            }
        }
        readKeywords(db, "iKeywordRelProcessKey",
                     QStringLiteral("JOIN tProcess r ON r.iProcessKey"), f,
                     [&](int owner, const QString& name) {
                         if (Process* p = byKey(out, index, owner))
                             p->keywords << name;
                     });
        QSqlQuery& q = db.execCached(steps.arg(f.sql), f.values);
        while (q.next()) {
            Row row(q);
            Process* p = byKey(out, index, row.key());
            if (!p)
                continue;
            StepWindow w;
            w.key = row.key();
            w.sequence = intOr(row.next());
            w.windowKey = intOr(row.next());
            if (p->windows.isEmpty() || p->windows.constLast().key != w.key)
                p->windows.push_back(w);
            if (isNull(row.next()))
                continue; // a window without steps
            Step s;
            s.sequence = intOr(row.next());
            s.narrative = row.text();
            s.arguments = row.text();
            p->windows.last().steps.push_back(s);
        }
    };
    forEachFilter("r.iProcessVerKey", versionKey, "r.iProcessKey", keys, fetch);
    keepChosenOrder(out, keys);
    return out;
}

QVector<Cycle> cycles(Db& db, int versionKey, const std::optional<QVector<int>>& keys)
{
    const QString main =
        QStringLiteral("SELECT r.iCycleKey, r.sCycleName, r.mCycleDesc, r.bCycleIsAutomated, "
                       "r.iCycleStatusKey, st.iStatusKey, st.sStatusName, "
                       "r.iCycleDependencyKey, de.iCycleKey, de.sCycleName, "
                       "r.iCycleStartStateKey, ss.iProcessKey, ss.sProcessName, "
                       "r.iCycleRecordKey, rc.iRecordKey, rc.sRecordName, r.sCycleData, %1 "
                       "FROM tCycle r "
                       "LEFT JOIN tStatus st ON st.iStatusKey = r.iCycleStatusKey "
                       "LEFT JOIN tCycle de ON de.iCycleKey = r.iCycleDependencyKey "
                       "LEFT JOIN tProcess ss ON ss.iProcessKey = r.iCycleStartStateKey "
                       "LEFT JOIN tRecord rc ON rc.iRecordKey = r.iCycleRecordKey %2"
                       "WHERE %3 ORDER BY r.sCycleName, r.iCycleKey")
            .arg(auditColumns("dCycleCreateDate", "dCycleLastModifiedDate"),
                 auditJoins("iCycleCreatorKey", "iCycleLastModifierKey"));
    const QString positions = QStringLiteral(
        "SELECT cp.iCycleKey, cp.iProcessSequenceNum, cp.iProcessKey, p.iProcessKey, "
        "p.sProcessName, cp.iCycleProcessRecordKey, rc.iRecordKey, rc.sRecordName, "
        "cp.sCycleProcessData FROM tCycleProcess cp JOIN tCycle r ON r.iCycleKey = cp.iCycleKey "
        "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey "
        "LEFT JOIN tRecord rc ON rc.iRecordKey = cp.iCycleProcessRecordKey WHERE %1 "
        "ORDER BY cp.iCycleKey, cp.iProcessSequenceNum, cp.iCycleProcessKey");

    QVector<Cycle> out;
    QHash<int, qsizetype> index;
    const auto fetch = [&](const Filter& f) {
        {
            QSqlQuery& q = db.execCached(main.arg(f.sql), f.values);
            while (q.next()) {
                Row row(q);
                Cycle c;
                c.key = row.key();
                c.name = row.text();
                c.description = row.text();
                c.isManual = !flag(row.next());
                c.status = row.reference();
                c.dependency = row.reference();
                c.startState = row.reference();
                c.layout = row.reference();
                c.recordSet = row.recordSet();
                c.audit = row.audit();
                index.insert(c.key, out.size());
                out.push_back(std::move(c));
            }
        }
        readKeywords(db, "iKeywordRelCycleKey", QStringLiteral("JOIN tCycle r ON r.iCycleKey"), f,
                     [&](int owner, const QString& name) {
                         if (Cycle* c = byKey(out, index, owner))
                             c->keywords << name;
                     });
        QSqlQuery& q = db.execCached(positions.arg(f.sql), f.values);
        while (q.next()) {
            Row row(q);
            Cycle* c = byKey(out, index, row.key());
            if (!c)
                continue;
            CyclePosition p;
            p.sequence = intOr(row.next());
            p.process = row.reference();
            p.layout = row.reference();
            p.recordSet = row.recordSet();
            c->positions.push_back(p);
        }
    };
    forEachFilter("r.iCycleVerKey", versionKey, "r.iCycleKey", keys, fetch);
    keepChosenOrder(out, keys);
    addFindings(out, &ChainCheck::checkCycles, db);
    return out;
}

QVector<Schedule> schedules(Db& db, int environmentKey, const std::optional<QVector<int>>& keys)
{
    const QString main =
        QStringLiteral(
            "SELECT r.iScheduleKey, r.sScheduleName, r.sScheduleDesc, "
            "r.iScheduleStatus, st.iStatusKey, st.sStatusName, %1 "
            "FROM tSchedule r LEFT JOIN tStatus st ON st.iStatusKey = r.iScheduleStatus %2"
            "WHERE %3 ORDER BY r.sScheduleName, r.iScheduleKey")
            .arg(auditColumns("dScheduleCreateDate", "dScheduleLastModifiedDate"),
                 auditJoins("iScheduleCreatorKey", "iScheduleLastModifierKey"));
    const QString cycles = QStringLiteral(
        "SELECT sc.iScheduleKey, sc.iCycleSequenceNum, sc.iCycleKey, c.iCycleKey, c.sCycleName, "
        "sc.iCycleVerKey, v.iVersionKey, v.sVersionID, v.iVersionAppKey, a.iAppKey, a.sAppName "
        "FROM tScheduleCycles sc JOIN tSchedule r ON r.iScheduleKey = sc.iScheduleKey "
        "LEFT JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
        "LEFT JOIN tVersion v ON v.iVersionKey = sc.iCycleVerKey "
        "LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey WHERE %1 "
        "ORDER BY sc.iScheduleKey, sc.iCycleSequenceNum, sc.iScheduleCycleKey");

    QVector<Schedule> out;
    QHash<int, qsizetype> index;
    const auto fetch = [&](const Filter& f) {
        {
            QSqlQuery& q = db.execCached(main.arg(f.sql), f.values);
            while (q.next()) {
                Row row(q);
                Schedule s;
                s.key = row.key();
                s.name = row.text();
                s.description = row.text();
                s.status = row.reference();
                s.audit = row.audit();
                index.insert(s.key, out.size());
                out.push_back(std::move(s));
            }
        }
        readKeywords(db, "iKeywordRelScheduleKey",
                     QStringLiteral("JOIN tSchedule r ON r.iScheduleKey"), f,
                     [&](int owner, const QString& name) {
                         if (Schedule* s = byKey(out, index, owner))
                             s->keywords << name;
                     });
        QSqlQuery& q = db.execCached(cycles.arg(f.sql), f.values);
        while (q.next()) {
            Row row(q);
            Schedule* s = byKey(out, index, row.key());
            if (!s)
                continue;
            ScheduleCycle c;
            c.sequence = intOr(row.next());
            c.cycle = row.reference();
            const bool versionFound = !isNull(q.value(6)); // v.iVersionKey
            c.version = row.reference();
            c.application = row.reference();
            if (!versionFound)
                c.application.clear(); // unknown along with its version
            s->cycles.push_back(c);
        }
    };
    forEachFilter("r.iScheduleEnvironKey", environmentKey, "r.iScheduleKey", keys, fetch);
    keepChosenOrder(out, keys);
    addFindings(out, &ChainCheck::checkSchedules, db);
    return out;
}

QVector<Requirement> requirements(Db& db, int versionKey)
{
    QVector<Requirement> out;
    QHash<int, qsizetype> index;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT iRequirementKey, sRequirementName, "
                                             "sRequirementDesc FROM tRequirement "
                                             "WHERE iRequirementAppVerKey = ? "
                                             "ORDER BY sRequirementName, iRequirementKey"),
                              {versionKey});
        while (q.next()) {
            Row row(q);
            Requirement r;
            r.key = row.key();
            r.name = row.text();
            r.description = row.text();
            index.insert(r.key, out.size());
            out.push_back(r);
        }
    }
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT r.iRequirementKey, p.sProcessName FROM tProcess p "
                       "JOIN tRequirement r ON r.iRequirementKey = p.iProcessRequirementKey "
                       "WHERE r.iRequirementAppVerKey = ? ORDER BY p.sProcessName, p.iProcessKey"),
        {versionKey});
    while (q.next()) {
        Row row(q);
        if (Requirement* r = byKey(out, index, row.key()))
            r->processes << row.text();
    }
    return out;
}

} // namespace ReportStore
