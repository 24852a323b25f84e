-- Carry Forward of the large cycle into the next version: the header copied into that version,
-- its keywords, and its positions by one INSERT ... SELECT joined by process name, numbered
-- 1..n, in one transaction. Positions whose process has no namesake are left out.
BEGIN;
INSERT INTO tCycle (sCycleName, mCycleDesc, iCycleVerKey, iCycleStatusKey, iCycleDependencyKey,
    iCycleStartStateKey, bCycleIsAutomated, iCycleRecordKey, sCycleData, iCycleCreatorKey,
    dCycleCreateDate, iCycleLastModifierKey, dCycleLastModifiedDate)
SELECT sCycleName, mCycleDesc, :second, iCycleStatusKey, 0, 0, bCycleIsAutomated,
    iCycleRecordKey, sCycleData, :user, :'now', :user, :'now'
FROM tCycle WHERE iCycleKey = :cycle
RETURNING iCycleKey AS copy_key \gset
INSERT INTO tKeywordRel (iKeywordRelKeywordKey, iKeywordRelCycleKey)
SELECT iKeywordRelKeywordKey, :copy_key FROM tKeywordRel WHERE iKeywordRelCycleKey = :cycle;
INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey,
    sCycleProcessData)
SELECT :copy_key, n.iProcessKey,
    row_number() OVER (ORDER BY cp.iProcessSequenceNum, cp.iCycleProcessKey),
    cp.iCycleProcessRecordKey, cp.sCycleProcessData
FROM tCycleProcess cp
JOIN tProcess o ON o.iProcessKey = cp.iProcessKey
JOIN tProcess n ON n.iProcessVerKey = :second AND n.sProcessName = o.sProcessName
WHERE cp.iCycleKey = :cycle;
COMMIT;
