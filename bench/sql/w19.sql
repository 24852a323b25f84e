-- A process inserted at the first position of the large cycle (the later ones move down),
-- then removed again (they move back), each with the cycle's stamp and status in its own
-- transaction.
BEGIN;
UPDATE tCycleProcess SET iProcessSequenceNum = iProcessSequenceNum + 1 WHERE iCycleKey = :cycle;
INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey,
    sCycleProcessData)
SELECT :cycle, iProcessKey, 1, iProcessRecordKey, sProcessData FROM tProcess
WHERE iProcessKey = :process_to_insert
RETURNING iCycleProcessKey AS position_key \gset
UPDATE tCycle SET iCycleStatusKey = 6, iCycleLastModifierKey = :user,
    dCycleLastModifiedDate = :'now' WHERE iCycleKey = :cycle;
COMMIT;
BEGIN;
DELETE FROM tCycleProcess WHERE iCycleProcessKey = :position_key;
UPDATE tCycleProcess SET iProcessSequenceNum = iProcessSequenceNum - 1 WHERE iCycleKey = :cycle;
UPDATE tCycle SET iCycleStatusKey = 6, iCycleLastModifierKey = :user,
    dCycleLastModifiedDate = :'now' WHERE iCycleKey = :cycle;
COMMIT;
