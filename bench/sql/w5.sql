-- Deletion of the copy: the three checks (a cycle using it, a state process of the version,
-- the processes depending on it), then its steps, step windows, keywords and header.
SELECT c.sCycleName FROM tCycleProcess cp JOIN tCycle c ON c.iCycleKey = cp.iCycleKey
WHERE cp.iProcessKey = :copy LIMIT 1;
SELECT 1 FROM tVersion WHERE iVersionKey = :version AND (iVersionLoadProcess = :copy
    OR iVersionLoginProcess = :copy OR iVersionLogoutProcess = :copy
    OR iVersionTerminateProcess = :copy OR iVersionRecoverProcess = :copy);
SELECT iProcessKey, sProcessName, iProcessDependencyKey, iProcessStartStateKey FROM tProcess
WHERE iProcessDependencyKey = :copy OR iProcessStartStateKey = :copy
ORDER BY sProcessName, iProcessKey;
BEGIN;
DELETE FROM tStep WHERE iStepWindowKey IN
    (SELECT iStepWindowKey FROM tStepWindow WHERE iStepWindowProcessKey = :copy);
DELETE FROM tStepWindow WHERE iStepWindowProcessKey = :copy;
DELETE FROM tKeywordRel WHERE iKeywordRelProcessKey = :copy;
DELETE FROM tProcess WHERE iProcessKey = :copy;
COMMIT;
