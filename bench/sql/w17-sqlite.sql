-- The version's processes as JSON: the listing's own SELECT, each row written by the shell's
-- JSON mode (sqlite3 -json) as it comes, to the file standard output goes to.
.parameter set :version {version}
SELECT iProcessKey, sProcessName, iProcessType FROM tProcess
WHERE iProcessVerKey = :version ORDER BY sProcessName;
