-- Repository tables Tarsel reads and writes. Keys are assigned by the database; the
-- program relies on no default, trigger or constraint beyond the key columns.

CREATE TABLE tApp (
    iAppKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sAppName TEXT
);
CREATE TABLE tVersion (
    iVersionKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iVersionAppKey INTEGER,
    sVersionID TEXT,
    iVersionLoadProcess INTEGER,
    iVersionLoginProcess INTEGER,
    iVersionLogoutProcess INTEGER,
    iVersionTerminateProcess INTEGER,
    iVersionRecoverProcess INTEGER
);
CREATE TABLE tEnvironmentDetail (
    iEnvironKey INTEGER,
    iEnvironVerKey INTEGER
);
CREATE TABLE tUser (
    iUserKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sUserID TEXT,
    sUserFirst TEXT,
    sUserLast TEXT
);
CREATE TABLE tRole (
    iRoleKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sRoleName TEXT
);
CREATE TABLE tStatus (
    iStatusKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sStatusName TEXT,
    iStatusOrder INTEGER
);
CREATE TABLE tKeyword (
    iKeywordKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iKeywordAppKey INTEGER,
    sKeywordName TEXT
);
CREATE TABLE tKeywordRel (
    iKeywordRelKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iKeywordRelKeywordKey INTEGER,
    iKeywordRelProcessKey INTEGER,
    iKeywordRelCycleKey INTEGER,
    iKeywordRelScheduleKey INTEGER
);
CREATE TABLE tRequirement (
    iRequirementKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iRequirementAppVerKey INTEGER,
    sRequirementName VARCHAR(255),
    sRequirementDesc VARCHAR(255)
);
CREATE TABLE tProcess (
    iProcessKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sProcessName VARCHAR(255),
    mProcessDesc TEXT,
    iProcessVerKey INTEGER,
    iProcessType INTEGER,
    iProcessStatusKey INTEGER,
    iProcessRoleKey INTEGER,
    iProcessStartStateKey INTEGER,
    iProcessDependencyKey INTEGER,
    iProcessOwnerKey INTEGER,
    iProcessRequirementKey INTEGER,
    iProcessCreatorKey INTEGER,
    dProcessCreateDate TIMESTAMP,
    iProcessLastModifierKey INTEGER,
    dProcessLastModifyDate TIMESTAMP,
    bProcessIsAutomated BOOLEAN,
    bProcessCompiled BOOLEAN,
    iProcessRecordKey INTEGER,
    sProcessData VARCHAR(255)
);
CREATE TABLE tStepWindow (
    iStepWindowKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iStepWindowProcessKey INTEGER,
    iStepWindowSequenceNum INTEGER,
    iStepWindowWindowKey INTEGER,
    iStepWindowEnvironmentKey INTEGER,
    iStepWindowVerKey INTEGER,
    iStepWindowUpdateStatusKey INTEGER
);
CREATE TABLE tStep (
    iStepKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iStepWindowKey INTEGER,
    iStepSequenceNum INTEGER,
    iStepObjectKey INTEGER,
    iStepActionKey INTEGER,
    iStepRecoveryKey INTEGER,
    iStepUpdateStatusKey INTEGER,
    sStepNarrative TEXT,
    sStepArguments TEXT
);
CREATE TABLE tCycle (
    iCycleKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sCycleName VARCHAR(255),
    mCycleDesc TEXT,
    iCycleVerKey INTEGER,
    iCycleStatusKey INTEGER,
    iCycleDependencyKey INTEGER,
    iCycleStartStateKey INTEGER,
    bCycleIsAutomated BOOLEAN,
    iCycleRecordKey INTEGER,
    sCycleData VARCHAR(255),
    iCycleCreatorKey INTEGER,
    dCycleCreateDate TIMESTAMP,
    iCycleLastModifierKey INTEGER,
    dCycleLastModifiedDate TIMESTAMP
);
CREATE TABLE tCycleProcess (
    iCycleProcessKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iCycleKey INTEGER,
    iProcessKey INTEGER,
    iProcessSequenceNum INTEGER,
    iCycleProcessRecordKey INTEGER,
    sCycleProcessData VARCHAR(255)
);
CREATE TABLE tSchedule (
    iScheduleKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sScheduleName VARCHAR(255),
    sScheduleDesc VARCHAR(255),
    iScheduleStatus INTEGER,
    iScheduleEnvironKey INTEGER,
    iScheduleCreatorKey INTEGER,
    dScheduleCreateDate TIMESTAMP,
    iScheduleLastModifierKey INTEGER,
    dScheduleLastModifiedDate TIMESTAMP
);
CREATE TABLE tScheduleCycles (
    iScheduleCycleKey INTEGER PRIMARY KEY AUTOINCREMENT,
    iScheduleKey INTEGER,
    iCycleKey INTEGER,
    iCycleVerKey INTEGER,
    iCycleSequenceNum INTEGER
);
CREATE TABLE tRecord (
    iRecordKey INTEGER PRIMARY KEY AUTOINCREMENT,
    sRecordName VARCHAR(255),
    iRecordEnvironmentKey INTEGER
);

CREATE INDEX ix_tVersion_iVersionAppKey ON tVersion (iVersionAppKey);
CREATE INDEX ix_tEnvironmentDetail_iEnvironKey ON tEnvironmentDetail (iEnvironKey);
CREATE INDEX ix_tUser_sUserID ON tUser (sUserID);
CREATE INDEX ix_tKeyword_iKeywordAppKey ON tKeyword (iKeywordAppKey);
CREATE INDEX ix_tKeywordRel_iKeywordRelProcessKey ON tKeywordRel (iKeywordRelProcessKey);
CREATE INDEX ix_tKeywordRel_iKeywordRelCycleKey ON tKeywordRel (iKeywordRelCycleKey);
CREATE INDEX ix_tKeywordRel_iKeywordRelScheduleKey ON tKeywordRel (iKeywordRelScheduleKey);
CREATE INDEX ix_tKeywordRel_iKeywordRelKeywordKey ON tKeywordRel (iKeywordRelKeywordKey);
CREATE INDEX ix_tRequirement_iRequirementAppVerKey_sRequirementName ON tRequirement (iRequirementAppVerKey, sRequirementName);
-- Covers both process list queries (the type decides the starting-state lists), so they
-- read no table row.
CREATE INDEX ix_tProcess_iProcessVerKey_sProcessName_iProcessType ON tProcess (iProcessVerKey, sProcessName, iProcessType);
CREATE INDEX ix_tProcess_iProcessRequirementKey ON tProcess (iProcessRequirementKey);
-- Covers what the check of a sequence reads of each process by its key (dependency,
-- starting state, type, name), so a large cycle's thousands of processes are found in the
-- index alone. Named shorter than its columns: PostgreSQL cuts names at 63 characters.
CREATE INDEX ix_tProcess_iProcessKey_chain ON tProcess (iProcessKey, iProcessDependencyKey, iProcessStartStateKey, iProcessType, sProcessName);
-- The names ignoring case, as a carry into another version looks up those without an exact
-- namesake (PostgreSQL's is on LOWER(sProcessName)).
CREATE INDEX ix_tProcess_sProcessName_nocase ON tProcess (sProcessName COLLATE NOCASE, iProcessVerKey);
-- Who depends on a process, or starts from its state: asked before a delete or a rename.
CREATE INDEX ix_tProcess_iProcessDependencyKey ON tProcess (iProcessDependencyKey);
CREATE INDEX ix_tProcess_iProcessStartStateKey ON tProcess (iProcessStartStateKey);
CREATE INDEX ix_tStepWindow_iStepWindowProcessKey_iStepWindowSequenceNum ON tStepWindow (iStepWindowProcessKey, iStepWindowSequenceNum);
CREATE INDEX ix_tStep_iStepWindowKey_iStepSequenceNum ON tStep (iStepWindowKey, iStepSequenceNum);
CREATE INDEX ix_tCycle_iCycleVerKey_sCycleName ON tCycle (iCycleVerKey, sCycleName);
CREATE INDEX ix_tCycleProcess_iCycleKey_iProcessSequenceNum ON tCycleProcess (iCycleKey, iProcessSequenceNum);
CREATE INDEX ix_tCycleProcess_iProcessKey ON tCycleProcess (iProcessKey);
CREATE INDEX ix_tSchedule_iScheduleEnvironKey_sScheduleName ON tSchedule (iScheduleEnvironKey, sScheduleName);
CREATE INDEX ix_tScheduleCycles_iScheduleKey_iCycleSequenceNum ON tScheduleCycles (iScheduleKey, iCycleSequenceNum);
CREATE INDEX ix_tScheduleCycles_iCycleKey ON tScheduleCycles (iCycleKey);
CREATE INDEX ix_tRecord_iRecordEnvironmentKey ON tRecord (iRecordEnvironmentKey);
