-- Export: the version's requirements in name order, written by the shell as the program
-- writes them (name TAB description CR LF).
.mode list
.headers off
.separator "\t" "\r\n"
.parameter set :version {version}
.output {file}
SELECT sRequirementName, sRequirementDesc FROM tRequirement
WHERE iRequirementAppVerKey = :version ORDER BY sRequirementName;
.output stdout
