-- Save As of the large process: the name checked, then the header, its step windows, their
-- steps and its keywords copied by INSERT ... SELECT in one transaction.
SELECT 1 FROM tProcess WHERE sProcessName = :'name';
BEGIN;
INSERT INTO tProcess (iProcessCreatorKey, dProcessCreateDate, iProcessLastModifierKey,
    dProcessLastModifyDate, sProcessName, mProcessDesc, iProcessRoleKey, iProcessStartStateKey,
    iProcessDependencyKey, iProcessOwnerKey, iProcessStatusKey, iProcessRequirementKey,
    iProcessType, bProcessIsAutomated, iProcessRecordKey, sProcessData, iProcessVerKey,
    bProcessCompiled)
SELECT :user, :'now', :user, :'now', :'name', mProcessDesc, iProcessRoleKey,
    iProcessStartStateKey, iProcessDependencyKey, iProcessOwnerKey, iProcessStatusKey,
    iProcessRequirementKey, iProcessType, bProcessIsAutomated, iProcessRecordKey, sProcessData,
    iProcessVerKey, FALSE
FROM tProcess WHERE iProcessKey = :process
RETURNING iProcessKey AS copy_key \gset
INSERT INTO tStepWindow (iStepWindowWindowKey, iStepWindowSequenceNum, iStepWindowProcessKey,
    iStepWindowEnvironmentKey, iStepWindowVerKey, iStepWindowUpdateStatusKey)
SELECT iStepWindowWindowKey, iStepWindowSequenceNum, :copy_key, iStepWindowEnvironmentKey,
    iStepWindowVerKey, iStepWindowUpdateStatusKey
FROM tStepWindow WHERE iStepWindowProcessKey = :process ORDER BY iStepWindowSequenceNum;
INSERT INTO tStep (iStepWindowKey, iStepObjectKey, iStepActionKey, sStepNarrative,
    iStepRecoveryKey, sStepArguments, iStepSequenceNum, iStepUpdateStatusKey)
SELECT n.iStepWindowKey, s.iStepObjectKey, s.iStepActionKey, s.sStepNarrative,
    s.iStepRecoveryKey, s.sStepArguments, s.iStepSequenceNum, s.iStepUpdateStatusKey
FROM tStepWindow o
JOIN tStepWindow n ON n.iStepWindowProcessKey = :copy_key
    AND n.iStepWindowSequenceNum = o.iStepWindowSequenceNum
JOIN tStep s ON s.iStepWindowKey = o.iStepWindowKey
WHERE o.iStepWindowProcessKey = :process;
INSERT INTO tKeywordRel (iKeywordRelKeywordKey, iKeywordRelProcessKey)
SELECT iKeywordRelKeywordKey, :copy_key FROM tKeywordRel WHERE iKeywordRelProcessKey = :process;
COMMIT;
