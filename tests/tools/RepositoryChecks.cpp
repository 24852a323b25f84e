#include "RepositoryChecks.h"

#include "data/Db.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace RepositoryChecks {

namespace {
// Each of the five state-process columns names a state process of the version itself.
QString versionStates()
{
    QStringList missing;
    for (const char* column :
         {"iVersionLoadProcess", "iVersionLoginProcess", "iVersionLogoutProcess",
          "iVersionTerminateProcess", "iVersionRecoverProcess"})
        missing << QStringLiteral("NOT EXISTS (SELECT 1 FROM tProcess p WHERE p.iProcessKey = v.%1 "
                                  "AND p.iProcessVerKey = v.iVersionKey AND p.iProcessType = 1)")
                       .arg(QLatin1String(column));
    return QStringLiteral("SELECT count(*) FROM tVersion v WHERE ") +
           missing.join(QStringLiteral(" OR "));
}
} // namespace

QVector<std::pair<QString, QString>> orphanQueries()
{
    return {
        {"process version", "SELECT count(*) FROM tProcess p LEFT JOIN tVersion v "
                            "ON v.iVersionKey = p.iProcessVerKey WHERE v.iVersionKey IS NULL"},
        {"process status", "SELECT count(*) FROM tProcess p LEFT JOIN tStatus s "
                           "ON s.iStatusKey = p.iProcessStatusKey WHERE s.iStatusKey IS NULL"},
        {"process owner",
         "SELECT count(*) FROM tProcess p LEFT JOIN tUser u ON u.iUserKey = "
         "p.iProcessOwnerKey WHERE p.iProcessOwnerKey <> 0 AND u.iUserKey IS NULL"},
        {"process role", "SELECT count(*) FROM tProcess p LEFT JOIN tRole r ON r.iRoleKey = "
                         "p.iProcessRoleKey WHERE p.iProcessRoleKey <> 0 AND r.iRoleKey IS NULL"},
        {"process creator", "SELECT count(*) FROM tProcess p LEFT JOIN tUser u "
                            "ON u.iUserKey = p.iProcessCreatorKey WHERE u.iUserKey IS NULL"},
        {"process modifier", "SELECT count(*) FROM tProcess p LEFT JOIN tUser u "
                             "ON u.iUserKey = p.iProcessLastModifierKey WHERE u.iUserKey IS NULL"},
        {"process nulls", "SELECT count(*) FROM tProcess WHERE iProcessOwnerKey IS NULL OR "
                          "iProcessRoleKey IS NULL OR iProcessStartStateKey IS NULL OR "
                          "iProcessDependencyKey IS NULL OR iProcessRequirementKey IS NULL OR "
                          "iProcessRecordKey IS NULL OR sProcessData IS NULL OR "
                          "bProcessIsAutomated IS NULL OR bProcessCompiled IS NULL OR "
                          "iProcessType IS NULL OR mProcessDesc IS NULL"},
        {"process dates",
         "SELECT count(*) FROM tProcess WHERE dProcessCreateDate IS NULL OR "
         "dProcessLastModifyDate IS NULL OR dProcessLastModifyDate < dProcessCreateDate"},
        {"process requirement of the version",
         "SELECT count(*) FROM tProcess p LEFT JOIN tRequirement r ON r.iRequirementKey = "
         "p.iProcessRequirementKey AND r.iRequirementAppVerKey = p.iProcessVerKey "
         "WHERE p.iProcessRequirementKey <> 0 AND r.iRequirementKey IS NULL"},
        {"process start state of the version",
         "SELECT count(*) FROM tProcess p LEFT JOIN tProcess s ON s.iProcessKey = "
         "p.iProcessStartStateKey AND s.iProcessVerKey = p.iProcessVerKey AND s.iProcessType = 1 "
         "WHERE p.iProcessStartStateKey <> 0 AND s.iProcessKey IS NULL"},
        {"process dependency ordinary, same version",
         "SELECT count(*) FROM tProcess p LEFT JOIN tProcess d ON d.iProcessKey = "
         "p.iProcessDependencyKey AND d.iProcessVerKey = p.iProcessVerKey AND d.iProcessType <> 1 "
         "AND d.iProcessKey <> p.iProcessKey WHERE p.iProcessDependencyKey <> 0 AND d.iProcessKey "
         "IS NULL"},
        {"process names unique in version",
         "SELECT count(*) FROM (SELECT 1 FROM tProcess GROUP BY iProcessVerKey, sProcessName "
         "HAVING count(*) > 1) t"},
        {"entry limits", "SELECT count(*) FROM tProcess WHERE length(sProcessName) > 32 "
                         "OR length(mProcessDesc) > 255"},
        {"version state processes", versionStates()},
        {"version application", "SELECT count(*) FROM tVersion v LEFT JOIN tApp a ON a.iAppKey = "
                                "v.iVersionAppKey WHERE a.iAppKey IS NULL"},
        {"environment versions", "SELECT count(*) FROM tEnvironmentDetail e LEFT JOIN tVersion v "
                                 "ON v.iVersionKey = e.iEnvironVerKey WHERE v.iVersionKey IS NULL"},
        {"cycle position process of the cycle's version",
         "SELECT count(*) FROM tCycleProcess cp LEFT JOIN tCycle c ON c.iCycleKey = cp.iCycleKey "
         "LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey AND p.iProcessVerKey = "
         "c.iCycleVerKey "
         "WHERE p.iProcessKey IS NULL"},
        {"cycle status", "SELECT count(*) FROM tCycle c LEFT JOIN tStatus s ON s.iStatusKey = "
                         "c.iCycleStatusKey WHERE s.iStatusKey IS NULL"},
        {"cycle users", "SELECT count(*) FROM tCycle c WHERE c.iCycleCreatorKey NOT IN "
                        "(SELECT iUserKey FROM tUser) OR c.iCycleLastModifierKey NOT IN "
                        "(SELECT iUserKey FROM tUser) OR c.dCycleCreateDate IS NULL"},
        {"cycle dependency", "SELECT count(*) FROM tCycle c LEFT JOIN tCycle d ON d.iCycleKey = "
                             "c.iCycleDependencyKey AND d.iCycleVerKey = c.iCycleVerKey AND "
                             "d.iCycleKey <> c.iCycleKey WHERE c.iCycleDependencyKey <> 0 AND "
                             "d.iCycleKey IS NULL"},
        {"cycle start state",
         "SELECT count(*) FROM tCycle c LEFT JOIN tProcess s ON s.iProcessKey = "
         "c.iCycleStartStateKey AND s.iProcessVerKey = c.iCycleVerKey AND "
         "s.iProcessType = 1 WHERE c.iCycleStartStateKey <> 0 AND s.iProcessKey IS NULL"},
        {"cycle names",
         "SELECT count(*) FROM (SELECT 1 FROM tCycle GROUP BY iCycleVerKey, sCycleName "
         "HAVING count(*) > 1) t"},
        {"cycle entry limits", "SELECT count(*) FROM tCycle WHERE length(sCycleName) > 32 OR "
                               "length(mCycleDesc) > 255 OR mCycleDesc IS NULL"},
        {"schedule position of the cycle's version",
         "SELECT count(*) FROM tScheduleCycles sc LEFT JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
         "AND c.iCycleVerKey = sc.iCycleVerKey WHERE c.iCycleKey IS NULL"},
        {"schedule version offered in its environment",
         "SELECT count(*) FROM tScheduleCycles sc JOIN tSchedule s ON s.iScheduleKey = "
         "sc.iScheduleKey "
         "LEFT JOIN tEnvironmentDetail e ON e.iEnvironKey = s.iScheduleEnvironKey "
         "AND e.iEnvironVerKey = sc.iCycleVerKey WHERE e.iEnvironKey IS NULL"},
        {"schedule status and users",
         "SELECT count(*) FROM tSchedule s LEFT JOIN tStatus st ON st.iStatusKey = "
         "s.iScheduleStatus "
         "WHERE st.iStatusKey IS NULL OR s.iScheduleCreatorKey NOT IN (SELECT iUserKey FROM tUser) "
         "OR s.iScheduleLastModifierKey NOT IN (SELECT iUserKey FROM tUser)"},
        {"schedule names", "SELECT count(*) FROM (SELECT 1 FROM tSchedule GROUP BY "
                           "iScheduleEnvironKey, sScheduleName HAVING count(*) > 1) t"},
        {"schedule entry limits", "SELECT count(*) FROM tSchedule WHERE length(sScheduleName) > 32 "
                                  "OR length(sScheduleDesc) > 255"},
        {"requirement names", "SELECT count(*) FROM (SELECT 1 FROM tRequirement GROUP BY "
                              "iRequirementAppVerKey, sRequirementName HAVING count(*) > 1) t"},
        {"requirement limits",
         "SELECT count(*) FROM tRequirement WHERE length(sRequirementName) > 32 "
         "OR length(sRequirementDesc) > 64"},
        {"step window process", "SELECT count(*) FROM tStepWindow w LEFT JOIN tProcess p ON "
                                "p.iProcessKey = w.iStepWindowProcessKey AND p.iProcessVerKey = "
                                "w.iStepWindowVerKey WHERE p.iProcessKey IS NULL"},
        {"step window",
         "SELECT count(*) FROM tStep s LEFT JOIN tStepWindow w ON w.iStepWindowKey = "
         "s.iStepWindowKey WHERE w.iStepWindowKey IS NULL"},
        {"keyword of the process's application",
         "SELECT count(*) FROM tKeywordRel r JOIN tKeyword k ON k.iKeywordKey = "
         "r.iKeywordRelKeywordKey "
         "JOIN tProcess p ON p.iProcessKey = r.iKeywordRelProcessKey "
         "JOIN tVersion v ON v.iVersionKey = p.iProcessVerKey WHERE k.iKeywordAppKey <> "
         "v.iVersionAppKey"},
        {"keyword of the cycle's application",
         "SELECT count(*) FROM tKeywordRel r JOIN tKeyword k ON k.iKeywordKey = "
         "r.iKeywordRelKeywordKey "
         "JOIN tCycle c ON c.iCycleKey = r.iKeywordRelCycleKey "
         "JOIN tVersion v ON v.iVersionKey = c.iCycleVerKey WHERE k.iKeywordAppKey <> "
         "v.iVersionAppKey"},
        {"keyword assignment names one record",
         "SELECT count(*) FROM tKeywordRel r LEFT JOIN tKeyword k ON k.iKeywordKey = "
         "r.iKeywordRelKeywordKey WHERE k.iKeywordKey IS NULL OR "
         "(CASE WHEN r.iKeywordRelProcessKey IN (SELECT iProcessKey FROM tProcess) THEN 1 ELSE 0 "
         "END) + "
         "(CASE WHEN r.iKeywordRelCycleKey IN (SELECT iCycleKey FROM tCycle) THEN 1 ELSE 0 END) + "
         "(CASE WHEN r.iKeywordRelScheduleKey IN (SELECT iScheduleKey FROM tSchedule) THEN 1 ELSE "
         "0 END) <> 1"},
        {"keyword assigned twice",
         "SELECT count(*) FROM (SELECT 1 FROM tKeywordRel GROUP BY iKeywordRelKeywordKey, "
         "iKeywordRelProcessKey, iKeywordRelCycleKey, iKeywordRelScheduleKey HAVING count(*) > 1) "
         "t"},
        {"status Development is key 6",
         "SELECT CASE WHEN (SELECT sStatusName FROM tStatus WHERE iStatusKey = 6) = 'Development' "
         "THEN 0 ELSE 1 END"},
        {"status Planning", "SELECT CASE WHEN (SELECT count(*) FROM tStatus WHERE sStatusName = "
                            "'Planning') = 1 THEN 0 ELSE 1 END"},
    };
}

namespace {
void gaps(Db& repo, const QString& what, const QString& table, const QString& parent,
          const QString& sequence, QStringList& problems)
{
    QSqlQuery q =
        repo.exec(QStringLiteral("SELECT %1, count(*), min(%2), max(%2), count(DISTINCT %2) "
                                 "FROM %3 GROUP BY %1")
                      .arg(parent, sequence, table));
    while (q.next()) {
        const int n = q.value(1).toInt();
        if (q.value(2).toInt() != 1 || q.value(3).toInt() != n || q.value(4).toInt() != n)
            problems << QStringLiteral("%1 %2: %3 rows numbered %4..%5")
                            .arg(what, q.value(0).toString())
                            .arg(n)
                            .arg(q.value(2).toInt())
                            .arg(q.value(3).toInt());
    }
}
} // namespace

QStringList numberingGaps(Db& repo)
{
    QStringList problems;
    gaps(repo, "cycle", "tCycleProcess", "iCycleKey", "iProcessSequenceNum", problems);
    gaps(repo, "schedule", "tScheduleCycles", "iScheduleKey", "iCycleSequenceNum", problems);
    gaps(repo, "process", "tStepWindow", "iStepWindowProcessKey", "iStepWindowSequenceNum",
         problems);
    gaps(repo, "step window", "tStep", "iStepWindowKey", "iStepSequenceNum", problems);
    return problems;
}

QStringList unresolvedBindings(Db& repo, Db& testData)
{
    QSet<QString> recordSets;
    QSqlQuery td =
        testData.exec("SELECT iFileInstanceRecordKey, sFileInstanceName FROM tFileInstance");
    while (td.next())
        recordSets << td.value(0).toString() + QLatin1Char('|') + td.value(1).toString();
    // Layouts each version may use: those of the environments that offer it.
    QSet<QString> layouts;
    QSqlQuery l = repo.exec("SELECT r.iRecordKey, e.iEnvironVerKey FROM tRecord r JOIN "
                            "tEnvironmentDetail e ON e.iEnvironKey = r.iRecordEnvironmentKey");
    while (l.next())
        layouts << l.value(0).toString() + QLatin1Char('|') + l.value(1).toString();

    const QStringList queries{
        "SELECT iProcessRecordKey, sProcessData, iProcessVerKey FROM tProcess",
        "SELECT iCycleRecordKey, sCycleData, iCycleVerKey FROM tCycle",
        "SELECT cp.iCycleProcessRecordKey, cp.sCycleProcessData, c.iCycleVerKey FROM tCycleProcess "
        "cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey"};
    QStringList problems;
    for (const QString& sql : queries) {
        QSqlQuery q = repo.exec(sql);
        while (q.next()) {
            const QString layout = q.value(0).toString();
            const QString name = q.value(1).toString();
            if (q.value(0).toInt() == 0) {
                if (!name.isEmpty())
                    problems << QStringLiteral("record set \"%1\" without a layout").arg(name);
                continue;
            }
            if (!recordSets.contains(layout + QLatin1Char('|') + name))
                problems << QStringLiteral("layout %1 has no record set \"%2\"").arg(layout, name);
            if (!layouts.contains(layout + QLatin1Char('|') + q.value(2).toString()))
                problems << QStringLiteral("layout %1 is not in an environment of version %2")
                                .arg(layout, q.value(2).toString());
        }
    }
    return problems;
}

QString dump(Db& db, const QStringList& tables)
{
    QString out;
    for (const QString& table : tables) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM ") + table);
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out += table + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace RepositoryChecks
