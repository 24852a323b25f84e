-- The version's processes as JSON: the listing's own SELECT, each row made a JSON object by
-- the server (row_to_json) and written by COPY to standard output as it comes, a row a line
-- (what \copy ... TO does).
COPY (SELECT row_to_json(r) FROM (SELECT iProcessKey, sProcessName, iProcessType FROM tProcess
WHERE iProcessVerKey = :version ORDER BY sProcessName) r) TO STDOUT;
