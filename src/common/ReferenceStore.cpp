#include "common/ReferenceStore.h"

#include "data/Db.h"
#include "data/TextRows.h"
#include "data/Values.h"

#include <QHash>
#include <QSqlQuery>

using namespace Values;

namespace {

// Key and name columns of a simple list query, in this order. The lists run to 100,000
// entries: read as UTF-8 on the connection's handle, not a QVariant per value.
void namedKeys(Db& db, const QString& sql, const QVariantList& values,
               const ReferenceStore::NamedKeyRow& each)
{
    TextRows::select(db, sql, values, [&each](const TextRow& row) {
        each({row.requireInt(0), row.requireString(1)});
    });
}

NamedKeys namedKeys(Db& db, const QString& sql, const QVariantList& values)
{
    NamedKeys out;
    namedKeys(db, sql, values, [&out](const NamedKey& k) { out.push_back(k); });
    return out;
}

const QString CyclesSql =
    QStringLiteral("SELECT iCycleKey, sCycleName FROM tCycle WHERE iCycleVerKey = ? "
                   "ORDER BY sCycleName");
const QString SchedulesSql = QStringLiteral("SELECT iScheduleKey, sScheduleName FROM tSchedule "
                                            "WHERE iScheduleEnvironKey = ? ORDER BY sScheduleName");
const QString KeywordsSql =
    QStringLiteral("SELECT iKeywordKey, sKeywordName FROM tKeyword WHERE iKeywordAppKey = ?");

} // namespace

namespace ReferenceStore {

NamedKeys roles(Db& db)
{
    return namedKeys(db, QStringLiteral("SELECT iRoleKey, sRoleName FROM tRole ORDER BY sRoleName"),
                     {});
}

QVector<Requirement> requirements(Db& db, int versionKey)
{
    QVector<Requirement> out;
    requirements(db, versionKey, [&out](const Requirement& r) { out.push_back(r); });
    return out;
}

void requirements(Db& db, int versionKey, const std::function<void(const Requirement&)>& each)
{
    TextRows::select(
        db,
        QStringLiteral("SELECT iRequirementKey, sRequirementName, sRequirementDesc "
                       "FROM tRequirement WHERE iRequirementAppVerKey = ? "
                       "ORDER BY sRequirementName"),
        {versionKey}, [&each](const TextRow& row) {
            each({row.requireInt(0), row.requireString(1), row.requireString(2)});
        });
}

NamedKeys stateProcesses(Db& db, int versionKey)
{
    return namedKeys(
        db,
        QStringLiteral("SELECT iProcessKey, sProcessName FROM tProcess "
                       "WHERE iProcessVerKey = ? AND iProcessType = 1 ORDER BY sProcessName"),
        {versionKey});
}

NamedKeys statuses(Db& db)
{
    return namedKeys(
        db, QStringLiteral("SELECT iStatusKey, sStatusName FROM tStatus ORDER BY iStatusOrder"),
        {});
}

NamedKeys users(Db& db)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT iUserKey, sUserFirst, sUserLast FROM tUser ORDER BY sUserLast"));
    NamedKeys out;
    while (q.next())
        out.push_back({requireInt(q.value(0)),
                       textOr(q.value(2)) + QStringLiteral(", ") + textOr(q.value(1))});
    return out;
}

void eachProcess(Db& db, int versionKey, const std::function<void(Process&&)>& each)
{
    // Every page of the table is read once: the connection's cache keeps none of them.
    TextRows::selectAll(
        db,
        QStringLiteral("SELECT iProcessKey, sProcessName, iProcessType FROM tProcess "
                       "WHERE iProcessVerKey = ? ORDER BY sProcessName"),
        {versionKey}, [&each](const TextRow& row) {
            each({row.requireInt(0), row.requireString(1),
                  !row.isNull(2) && row.requireInt(2) == 1});
        });
}

QVector<Process> processes(Db& db, int versionKey)
{
    QVector<Process> out;
    eachProcess(db, versionKey, [&out](Process&& p) { out.push_back(std::move(p)); });
    return out;
}

NamedKeys cycles(Db& db, int versionKey)
{
    return namedKeys(db, CyclesSql, {versionKey});
}

void cycles(Db& db, int versionKey, const NamedKeyRow& row)
{
    namedKeys(db, CyclesSql, {versionKey}, row);
}

NamedKeys schedules(Db& db, int environmentKey)
{
    return namedKeys(db, SchedulesSql, {environmentKey});
}

void schedules(Db& db, int environmentKey, const NamedKeyRow& row)
{
    namedKeys(db, SchedulesSql, {environmentKey}, row);
}

NamedKeys layouts(Db& db, int environmentKey)
{
    return namedKeys(db,
                     QStringLiteral("SELECT iRecordKey, sRecordName FROM tRecord "
                                    "WHERE iRecordEnvironmentKey = ?"),
                     {environmentKey});
}

NamedKeys keywords(Db& db, int appKey)
{
    return namedKeys(db, KeywordsSql, {appKey});
}

void keywords(Db& db, int appKey, const NamedKeyRow& row)
{
    namedKeys(db, KeywordsSql, {appKey}, row);
}

QVector<EnvironmentVersion> environmentVersions(Db& db, int environmentKey,
                                                QVector<EnvironmentVersion>* partial)
{
    // Two statements whatever the number of versions: the environment's rows in their own
    // order, then every version named there with its application.
    QVector<QVariant> order;
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT iEnvironVerKey FROM tEnvironmentDetail WHERE iEnvironKey = ?"),
            {environmentKey});
        while (q.next())
            order.push_back(q.value(0));
    }
    QHash<int, EnvironmentVersion> found;
    {
        QSqlQuery q = db.exec(
            QStringLiteral(
                "SELECT v.iVersionKey, v.iVersionAppKey, v.sVersionID, a.iAppKey, a.sAppName "
                "FROM tVersion v LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
                "WHERE v.iVersionKey IN (SELECT iEnvironVerKey FROM tEnvironmentDetail "
                "WHERE iEnvironKey = ?)"),
            {environmentKey});
        while (q.next()) {
            const int key = requireInt(q.value(0));
            if (isNull(q.value(3)))
                continue; // application missing: reported where the row is shown
            found.insert(key,
                         {key, requireInt(q.value(3)), textOr(q.value(4)), textOr(q.value(2))});
        }
    }
    QVector<EnvironmentVersion> out;
    for (const QVariant& v : order) {
        if (isNull(v)) {
            if (partial)
                *partial = out;
            throw DbError(QStringLiteral("Invalid use of Null"));
        }
        const int key = requireInt(v);
        auto it = found.constFind(key);
        if (it == found.cend()) {
            if (partial)
                *partial = out;
            throw DbError(noCurrentRecordMessage());
        }
        out.push_back(*it);
    }
    if (partial)
        *partial = out;
    return out;
}

int appOfVersion(Db& db, int versionKey)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.iAppKey FROM tVersion v "
                                         "LEFT JOIN tApp a ON a.iAppKey = v.iVersionAppKey "
                                         "WHERE v.iVersionKey = ?"),
                          {versionKey});
    if (!q.next() || isNull(q.value(0)))
        throw DbError(noCurrentRecordMessage());
    return requireInt(q.value(0));
}

QStringList recordSets(Db& testData, int recordKey, RecordSetOrder order)
{
    QString sql = QStringLiteral(
        "SELECT sFileInstanceName FROM tFileInstance WHERE iFileInstanceRecordKey = ?");
    if (order == RecordSetOrder::ByName)
        sql += QStringLiteral(" ORDER BY sFileInstanceName");
    QSqlQuery q = testData.exec(sql, {recordKey});
    QStringList out;
    while (q.next())
        out << requireText(q.value(0));
    return out;
}

} // namespace ReferenceStore
