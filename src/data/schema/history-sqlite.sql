-- The change history, kept only where an administrator added it: who changed which record,
-- when, and each column from what to what. Values are kept as stored and as shown, so an
-- entry stays readable after the record is renamed or deleted. A field names its own record
-- (kind and key): the change's own, or, for a change of many records at once, the one it is of.

CREATE TABLE IF NOT EXISTS tChange (
    iChangeKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iChangeUserKey INTEGER,
    dChangeDate TIMESTAMP,
    sChangeRecordKind VARCHAR(32),
    iChangeRecordKey INTEGER,
    iChangeVerKey INTEGER,
    sChangeRecordName VARCHAR(255),
    mChangeAction TEXT
);
CREATE TABLE IF NOT EXISTS tChangeField (
    iChangeFieldKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iChangeFieldChangeKey INTEGER,
    sChangeFieldRecordKind VARCHAR(32),
    iChangeFieldRecordKey INTEGER,
    sChangeFieldColumn VARCHAR(64),
    mChangeFieldOldValue TEXT,
    mChangeFieldNewValue TEXT,
    mChangeFieldOldShown TEXT,
    mChangeFieldNewShown TEXT
);
CREATE INDEX IF NOT EXISTS ix_tChange_sChangeRecordKind_iChangeRecordKey ON tChange (sChangeRecordKind, iChangeRecordKey, iChangeKey);
CREATE INDEX IF NOT EXISTS ix_tChange_dChangeDate ON tChange (dChangeDate);
CREATE INDEX IF NOT EXISTS ix_tChangeField_iChangeFieldChangeKey ON tChangeField (iChangeFieldChangeKey);
CREATE INDEX IF NOT EXISTS ix_tChangeField_sChangeFieldRecordKind_iChangeFieldRecordKey ON tChangeField (sChangeFieldRecordKind, iChangeFieldRecordKey);
