-- A cycle inserted at the first position of the large schedule (the later ones move down),
-- then removed again (they move back), each with the schedule's status in its own transaction.
BEGIN;
UPDATE tScheduleCycles SET iCycleSequenceNum = iCycleSequenceNum + 1 WHERE iScheduleKey = :schedule;
INSERT INTO tScheduleCycles (iScheduleKey, iCycleKey, iCycleVerKey, iCycleSequenceNum)
VALUES (:schedule, :cycle_to_insert, :version, 1)
RETURNING iScheduleCycleKey AS position_key \gset
UPDATE tSchedule SET iScheduleStatus = 6 WHERE iScheduleKey = :schedule;
COMMIT;
BEGIN;
DELETE FROM tScheduleCycles WHERE iScheduleCycleKey = :position_key;
UPDATE tScheduleCycles SET iCycleSequenceNum = iCycleSequenceNum - 1 WHERE iScheduleKey = :schedule;
UPDATE tSchedule SET iScheduleStatus = 6 WHERE iScheduleKey = :schedule;
COMMIT;
