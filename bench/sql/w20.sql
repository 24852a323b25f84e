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
