-- Set Fields on the version's first 10,000 processes by name: status and owner, with the
-- modifier and the date, in one UPDATE.
BEGIN;
UPDATE tProcess SET iProcessStatusKey = :status, iProcessOwnerKey = :owner,
    iProcessLastModifierKey = :user, dProcessLastModifyDate = :'now'
WHERE iProcessKey IN (SELECT iProcessKey FROM tProcess WHERE iProcessVerKey = :version
    ORDER BY sProcessName LIMIT 10000);
COMMIT;
