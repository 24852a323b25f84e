-- The trace of the requirements as the view opens it: the version's requirements with the
-- number of processes that name each, of cycles that run those and of schedules that hold the
-- cycles.
WITH vp AS (SELECT iProcessKey, iProcessRequirementKey AS rk FROM tProcess
    WHERE iProcessVerKey = :version AND iProcessRequirementKey <> 0),
pos AS (SELECT DISTINCT vp.rk, cp.iCycleKey FROM vp
    JOIN tCycleProcess cp ON cp.iProcessKey = vp.iProcessKey
    JOIN tCycle c ON c.iCycleKey = cp.iCycleKey),
sch AS (SELECT DISTINCT pos.rk, sc.iScheduleKey FROM pos
    JOIN tScheduleCycles sc ON sc.iCycleKey = pos.iCycleKey
    JOIN tSchedule s ON s.iScheduleKey = sc.iScheduleKey WHERE s.iScheduleEnvironKey = :environment)
SELECT r.iRequirementKey, r.sRequirementName, pc.n, cc.n, sn.n FROM tRequirement r
LEFT JOIN (SELECT rk, COUNT(*) AS n FROM vp GROUP BY rk) pc ON pc.rk = r.iRequirementKey
LEFT JOIN (SELECT rk, COUNT(*) AS n FROM pos GROUP BY rk) cc ON cc.rk = r.iRequirementKey
LEFT JOIN (SELECT rk, COUNT(*) AS n FROM sch GROUP BY rk) sn ON sn.rk = r.iRequirementKey
WHERE r.iRequirementAppVerKey = :version ORDER BY r.sRequirementName, r.iRequirementKey;
