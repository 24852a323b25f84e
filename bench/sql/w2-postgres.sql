-- Import: the file loaded by \copy into a staging table, moved into the version with one
-- INSERT ... SELECT, then the version's requirements read in name order to the end (the
-- grid's reload).
BEGIN;
CREATE TEMP TABLE bench_import (sRequirementName TEXT, sRequirementDesc TEXT) ON COMMIT DROP;
\copy bench_import FROM {file}
INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, sRequirementDesc)
SELECT :version, sRequirementName, sRequirementDesc FROM bench_import;
COMMIT;
\o /dev/null
SELECT iRequirementKey, sRequirementName, sRequirementDesc FROM tRequirement
WHERE iRequirementAppVerKey = :version ORDER BY sRequirementName;
