-- The check of the large cycle: its positions in list order with their processes, then every
-- process their dependencies and starting states name, and the dependencies of those in turn.
SELECT cp.iCycleKey, cp.iCycleProcessKey, cp.iProcessSequenceNum, cp.iProcessKey,
    p.iProcessKey, p.iProcessDependencyKey, p.sProcessName, p.iProcessType,
    p.iProcessStartStateKey FROM tCycleProcess cp
LEFT JOIN tProcess p ON p.iProcessKey = cp.iProcessKey WHERE cp.iCycleKey IN (:cycle)
ORDER BY cp.iCycleKey, cp.iProcessSequenceNum, cp.iCycleProcessKey;
WITH RECURSIVE named(k) AS (SELECT p.iProcessDependencyKey FROM tCycleProcess cp
    JOIN tProcess p ON p.iProcessKey = cp.iProcessKey WHERE cp.iCycleKey = :cycle
    UNION SELECT p.iProcessStartStateKey FROM tCycleProcess cp
    JOIN tProcess p ON p.iProcessKey = cp.iProcessKey WHERE cp.iCycleKey = :cycle),
reach(k) AS (SELECT k FROM named WHERE COALESCE(k, 0) <> 0
    UNION SELECT p.iProcessDependencyKey FROM reach r JOIN tProcess p ON p.iProcessKey = r.k
    WHERE COALESCE(p.iProcessDependencyKey, 0) <> 0)
SELECT p.iProcessKey, p.iProcessDependencyKey, p.sProcessName, p.iProcessType,
    p.iProcessStartStateKey FROM reach r JOIN tProcess p ON p.iProcessKey = r.k;
