-- Import: the file loaded by the shell's .import into a staging table, moved into the version
-- with one INSERT ... SELECT, then the version's requirements read in name order to the end
-- (the grid's reload).
.mode tabs
.parameter set :version {version}
BEGIN;
CREATE TEMP TABLE bench_import (sRequirementName TEXT, sRequirementDesc TEXT);
.import {file} bench_import
INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, sRequirementDesc)
SELECT :version, sRequirementName, sRequirementDesc FROM bench_import;
COMMIT;
SELECT iRequirementKey, sRequirementName, sRequirementDesc FROM tRequirement
WHERE iRequirementAppVerKey = :version ORDER BY sRequirementName;
