-- The suite's test-data file: the record-set names of each record layout.
CREATE TABLE tFileInstance (
    iFileInstanceRecordKey INTEGER,
    sFileInstanceName VARCHAR(255)
);
CREATE INDEX ix_tFileInstance_iFileInstanceRecordKey ON tFileInstance (iFileInstanceRecordKey);
