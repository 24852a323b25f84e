-- The undo of the removal of the large cycle's first :removed positions: the positions left move
-- down to make room, then the removed ones come back by one INSERT ... SELECT from a copy laid
-- aside before the run (under the cycle's key negated), each joined to its process, with the
-- cycle's stamp, in one transaction.
BEGIN;
UPDATE tCycleProcess SET iProcessSequenceNum = iProcessSequenceNum + :removed
    WHERE iCycleKey = :cycle;
INSERT INTO tCycleProcess (iCycleKey, iProcessKey, iProcessSequenceNum, iCycleProcessRecordKey,
    sCycleProcessData)
SELECT :cycle, p.iProcessKey, s.iProcessSequenceNum, s.iCycleProcessRecordKey,
    s.sCycleProcessData
FROM tCycleProcess s JOIN tProcess p ON p.iProcessKey = s.iProcessKey
WHERE s.iCycleKey = :saved_cycle AND s.iProcessSequenceNum <= :removed;
UPDATE tCycle SET iCycleLastModifierKey = :user, dCycleLastModifiedDate = :'now'
    WHERE iCycleKey = :cycle;
COMMIT;
