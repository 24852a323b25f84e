-- Save As of the large cycle: the name checked, then the header, its keywords and its
-- sequence copied by INSERT ... SELECT in one transaction.
SELECT iCycleKey FROM tCycle WHERE sCycleName = :'name' AND iCycleVerKey = :version;
BEGIN;
INSERT INTO tCycle (sCycleName, mCycleDesc, iCycleVerKey, iCycleStatusKey, iCycleDependencyKey,
    iCycleStartStateKey, bCycleIsAutomated, iCycleRecordKey, sCycleData, iCycleCreatorKey,
    dCycleCreateDate, iCycleLastModifierKey, dCycleLastModifiedDate)
SELECT :'name', mCycleDesc, iCycleVerKey, iCycleStatusKey, iCycleDependencyKey,
    iCycleStartStateKey, bCycleIsAutomated, iCycleRecordKey, sCycleData, :user, :'now', :user,
    :'now'
FROM tCycle WHERE iCycleKey = :cycle
RETURNING iCycleKey AS copy_key \gset
INSERT INTO tKeywordRel (iKeywordRelKeywordKey, iKeywordRelCycleKey)
SELECT iKeywordRelKeywordKey, :copy_key FROM tKeywordRel WHERE iKeywordRelCycleKey = :cycle;
INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey,
    sCycleProcessData)
SELECT :copy_key, iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey, sCycleProcessData
FROM tCycleProcess WHERE iCycleKey = :cycle ORDER BY iProcessSequenceNum, iCycleProcessKey;
COMMIT;
