-- Export: the version's requirements in name order, written by psql's COPY to a file (what
-- \copy ... TO does, with the version as a psql variable).
\o {file}
COPY (SELECT sRequirementName, sRequirementDesc FROM tRequirement
WHERE iRequirementAppVerKey = :version ORDER BY sRequirementName) TO STDOUT;
\o
