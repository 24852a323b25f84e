-- The first position of the large cycle moved to the end (the others move up by one), then
-- back to the top, each with the cycle's stamp and status in its own transaction.
BEGIN;
UPDATE tCycleProcess SET iProcessSequenceNum = CASE WHEN iProcessSequenceNum = 1
    THEN :cycle_positions ELSE iProcessSequenceNum - 1 END WHERE iCycleKey = :cycle;
UPDATE tCycle SET iCycleStatusKey = 6, iCycleLastModifierKey = :user,
    dCycleLastModifiedDate = :'now' WHERE iCycleKey = :cycle;
COMMIT;
BEGIN;
UPDATE tCycleProcess SET iProcessSequenceNum = CASE WHEN iProcessSequenceNum = :cycle_positions
    THEN 1 ELSE iProcessSequenceNum + 1 END WHERE iCycleKey = :cycle;
UPDATE tCycle SET iCycleStatusKey = 6, iCycleLastModifierKey = :user,
    dCycleLastModifiedDate = :'now' WHERE iCycleKey = :cycle;
COMMIT;
-- Then every position removed at once, and the removal undone: the rows put back by one
-- INSERT ... SELECT from a copy laid aside before the run (under the cycle's key negated), each
-- joined to its process, as a position comes back only for a process that still exists; each
-- step with the stamp and status.
BEGIN;
DELETE FROM tCycleProcess WHERE iCycleKey = :cycle;
UPDATE tCycle SET iCycleStatusKey = 6, iCycleLastModifierKey = :user,
    dCycleLastModifiedDate = :'now' WHERE iCycleKey = :cycle;
COMMIT;
BEGIN;
INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey,
    sCycleProcessData)
SELECT :cycle, p.iProcessKey, s.iProcessSequenceNum, s.iCycleProcessRecordKey,
    s.sCycleProcessData
FROM tCycleProcess s JOIN tProcess p ON p.iProcessKey = s.iProcessKey
WHERE s.iCycleKey = :saved_cycle;
UPDATE tCycle SET iCycleLastModifierKey = :user, dCycleLastModifiedDate = :'now'
    WHERE iCycleKey = :cycle;
COMMIT;
