#include "Dataset.h"

#include "Generator.h"
#include "Operations.h"
#include "RegExport.h"
#include "Spawn.h"
#include "cycles/CycleStore.h"
#include "data/Db.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "schedules/ScheduleStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <stdexcept>

namespace Dataset {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString requirementsFile(const Settings& s)
{
    return s.work + QStringLiteral("/requirements.txt");
}

// What the folder's marker says was generated there.
QJsonObject marker(const Settings& s, const QString& target)
{
    return {{QStringLiteral("scale"), s.scale},
            {QStringLiteral("seed"), QString::number(s.seed)},
            {QStringLiteral("target"), target}};
}

bool hasMarker(const QString& folder, const QJsonObject& expected)
{
    QFile f(folder + QStringLiteral("/dataset.json"));
    return f.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(f.readAll()).object() == expected;
}

void writeMarker(const QString& folder, const QJsonObject& m)
{
    QFile f(folder + QStringLiteral("/dataset.json"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(QJsonDocument(m).toJson()) < 0)
        fail(QStringLiteral("Could not write ") + f.fileName());
}

// The folder emptied of an earlier data set (only the files this benchmark puts there).
void clearFolder(const QString& folder)
{
    QDir().mkpath(folder);
    for (const char* name :
         {"dataset.json", "repository.db", "testdata.mdb", "UserData.mdb", "quillon.reg"})
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(name));
}

void generate(const Settings& s, QStringList target, const QString& testData)
{
    QStringList args{QStringLiteral("generate"),
                     QStringLiteral("--scale"),
                     QString::number(s.scale),
                     QStringLiteral("--seed"),
                     QString::number(s.seed),
                     QStringLiteral("--testdata"),
                     testData};
    args += target;
    if (!QFile::exists(requirementsFile(s)))
        args << QStringLiteral("--requirements-file") << requirementsFile(s);
    Spawn::Options o;
    o.outputFile = s.log;
    const Spawn::Run r = Spawn::run(s.adminProgram, args, o);
    if (!r.ok())
        fail(QStringLiteral("tarsel-admin generate failed:\n") + Spawn::tail(s.log));
}

// The files start-up needs beside the repository: an (empty) user-data file and the settings.
void completeFolder(const Context& c)
{
    if (!QFile::exists(c.userData())) {
        auto db = Db::createSqliteFile(c.userData(), QStringLiteral("bench-userdata"));
        db->exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    RegExport::Values v{{QStringLiteral("UserID"), QString::fromUtf8(Generator::kUserId)},
                        {QStringLiteral("EnvironmentKey"), Generator::kEnvironment},
                        {QStringLiteral("SharedResourcePath"), c.folder},
                        {QStringLiteral("ExePath"), c.folder}};
    if (c.isPostgres()) {
        v.push_back({QStringLiteral("IsLocalDatabase"), 0});
        v.push_back({QStringLiteral("ActiveDB"), QStringLiteral("Repository")});
        v.push_back({QStringLiteral("ActiveDSN"), c.dsn});
    } else {
        v.push_back({QStringLiteral("IsLocalDatabase"), 1});
        v.push_back({QStringLiteral("ActiveDB"), QStringLiteral("Local")});
        v.push_back({QStringLiteral("LocalDatabasePath"), c.folder});
        v.push_back({QStringLiteral("LocalDatabaseName"), QStringLiteral("repository.db")});
    }
    QFile::remove(c.settingsFile());
    RegExport::write(c.settingsFile(),
                     {{QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon"), v}});
}

int key(Db& db, const QString& sql, const QVariantList& values, const char* what)
{
    const int k = Values::intOr(db.scalar(sql, values));
    if (k == 0)
        fail(QStringLiteral("The data set has no %1; generate it again (remove the work folder).")
                 .arg(QLatin1String(what)));
    return k;
}

int count(Db& db, const QString& sql, int k)
{
    return Values::intOr(db.scalar(sql, {k}));
}

// The keys of the rows the workloads use, found by the generator's names.
void findRows(Db& db, Context& c, const Settings& s)
{
    const QString kName = QString::fromUtf8(Generator::kAppName);
    c.environment = Generator::kEnvironment;
    c.app = key(db, QStringLiteral("SELECT iAppKey FROM tApp WHERE sAppName = ?"), {kName},
                "application");
    c.version = key(db,
                    QStringLiteral("SELECT iVersionKey FROM tVersion WHERE iVersionAppKey = ? AND "
                                   "sVersionID = ?"),
                    {c.app, QString::fromUtf8(Generator::kVersionId)}, "large version");
    c.user = key(db, QStringLiteral("SELECT iUserKey FROM tUser WHERE sUserID = ?"),
                 {QString::fromUtf8(Generator::kUserId)}, "user");
    c.bigProcess = key(db,
                       QStringLiteral("SELECT iProcessKey FROM tProcess WHERE iProcessVerKey = ? "
                                      "AND sProcessName = ?"),
                       {c.version, QString::fromUtf8(Generator::kBigProcess)}, "big process");
    c.bigCycle = key(db,
                     QStringLiteral("SELECT iCycleKey FROM tCycle WHERE iCycleVerKey = ? AND "
                                    "sCycleName = ?"),
                     {c.version, QString::fromUtf8(Generator::kBigCycle)}, "big cycle");
    c.bigSchedule =
        key(db,
            QStringLiteral("SELECT iScheduleKey FROM tSchedule WHERE "
                           "iScheduleEnvironKey = ? AND sScheduleName = ?"),
            {c.environment, QString::fromUtf8(Generator::kBigSchedule)}, "big schedule");
    // What the sequence workloads insert: the process and cycle at each sequence's end.
    c.cycleInsertProcess = key(db,
                               QStringLiteral("SELECT iProcessKey FROM tCycleProcess WHERE "
                                              "iCycleKey = ? ORDER BY iProcessSequenceNum DESC, "
                                              "iCycleProcessKey DESC LIMIT 1"),
                               {c.bigCycle}, "position in the big cycle");
    c.scheduleInsertCycle = key(db,
                                QStringLiteral("SELECT iCycleKey FROM tScheduleCycles WHERE "
                                               "iScheduleKey = ? AND iCycleVerKey = ? ORDER BY "
                                               "iCycleSequenceNum DESC LIMIT 1"),
                                {c.bigSchedule, c.version}, "position in the big schedule");
    const Generator::Plan p = Generator::plan(s.scale);
    c.bigProcessWindows = p.bigProcessWindows;
    c.bigCyclePositions = p.bigCyclePositions;
    c.bigSchedulePositions = p.bigSchedulePositions;
    c.fileLines = p.fileRequirements;
    c.requirementsFile = requirementsFile(s);
    const int windows = count(
        db, QStringLiteral("SELECT COUNT(*) FROM tStepWindow WHERE iStepWindowProcessKey = ?"),
        c.bigProcess);
    c.bigProcessSteps = count(db,
                              QStringLiteral("SELECT COUNT(*) FROM tStep s JOIN tStepWindow w ON "
                                             "w.iStepWindowKey = s.iStepWindowKey WHERE "
                                             "w.iStepWindowProcessKey = ?"),
                              c.bigProcess);
    if (windows != p.bigProcessWindows)
        fail(QStringLiteral("The big process has %1 step windows, not %2: the data set is not "
                            "the generated one.")
                 .arg(windows)
                 .arg(p.bigProcessWindows));
}

void removeExtraFirstPosition(Db& db, const Context& c)
{
    const int cycleCount = count(
        db, QStringLiteral("SELECT COUNT(*) FROM tCycleProcess WHERE iCycleKey = ?"), c.bigCycle);
    if (cycleCount > c.bigCyclePositions) {
        const int first = Values::intOr(db.scalar(
            QStringLiteral("SELECT iCycleProcessKey FROM tCycleProcess WHERE iCycleKey = ? ORDER "
                           "BY iProcessSequenceNum, iCycleProcessKey LIMIT 1"),
            {c.bigCycle}));
        Transaction t(db);
        CycleStore::removePosition(db, c.bigCycle, first);
        t.commit();
    }
    const int scheduleCount =
        count(db, QStringLiteral("SELECT COUNT(*) FROM tScheduleCycles WHERE iScheduleKey = ?"),
              c.bigSchedule);
    if (scheduleCount > c.bigSchedulePositions) {
        const int first = Values::intOr(db.scalar(
            QStringLiteral("SELECT iScheduleCycleKey FROM tScheduleCycles WHERE iScheduleKey = ? "
                           "ORDER BY iCycleSequenceNum, iScheduleCycleKey LIMIT 1"),
            {c.bigSchedule}));
        Transaction t(db);
        ScheduleStore::removePosition(db, c.bigSchedule, first);
        t.commit();
    }
}

} // namespace

void saveCyclePositions(Db& db, const Context& c)
{
    dropSavedCyclePositions(db, c);
    db.exec(QStringLiteral("INSERT INTO tCycleProcess (iCycleKey, iProcessKey, "
                           "iProcessSequenceNum, iCycleProcessRecordKey, sCycleProcessData) "
                           "SELECT CAST(? AS INTEGER), iProcessKey, iProcessSequenceNum, "
                           "iCycleProcessRecordKey, sCycleProcessData FROM tCycleProcess "
                           "WHERE iCycleKey = ?"),
            {-c.bigCycle, c.bigCycle});
}

void dropSavedCyclePositions(Db& db, const Context& c)
{
    db.exec(QStringLiteral("DELETE FROM tCycleProcess WHERE iCycleKey = ?"), {-c.bigCycle});
}

void removeSecondVersion(Db& db)
{
    const int version = Generator::secondVersionKey(db);
    if (version == 0)
        return;
    Transaction t(db);
    for (const char* sql :
         {"DELETE FROM tKeywordRel WHERE iKeywordRelCycleKey IN (SELECT iCycleKey FROM tCycle "
          "WHERE iCycleVerKey = ?)",
          "DELETE FROM tCycleProcess WHERE iCycleKey IN (SELECT iCycleKey FROM tCycle WHERE "
          "iCycleVerKey = ?)",
          "DELETE FROM tCycle WHERE iCycleVerKey = ?",
          "DELETE FROM tProcess WHERE iProcessVerKey = ?",
          "DELETE FROM tEnvironmentDetail WHERE iEnvironVerKey = ?",
          "DELETE FROM tVersion WHERE iVersionKey = ?"})
        db.exec(QLatin1String(sql), {version});
    t.commit();
}

int carriedCycle(Db& db, const Context& c)
{
    return Values::intOr(db.scalar(QStringLiteral("SELECT MIN(iCycleKey) FROM tCycle WHERE "
                                                  "iCycleVerKey = ? AND sCycleName = ?"),
                                   {c.secondVersion, QString::fromUtf8(Generator::kBigCycle)}));
}

void restore(Db& db, const Context& c)
{
    dropSavedCyclePositions(db, c);
    removeSecondVersion(db);
    for (const QString& name : {Operations::kProcessCopy, Operations::kProcessFloorCopy}) {
        while (const int k = Operations::processByName(db, c, name))
            Operations::deleteProcess(db, c, k);
    }
    for (const QString& name : {Operations::kCycleCopy, Operations::kCycleFloorCopy}) {
        while (const int k = Operations::cycleByName(db, c, name))
            Operations::deleteCycle(db, k);
    }
    db.exec(QStringLiteral("DELETE FROM tRequirement WHERE iRequirementAppVerKey = ? AND "
                           "sRequirementName LIKE ?"),
            {c.version, QStringLiteral("IMP-%")});
    removeExtraFirstPosition(db, c);
}

Context sqlite(const Settings& s)
{
    Context c;
    c.engine = Context::Engine::Sqlite;
    c.folder = QDir(s.work).absoluteFilePath(QStringLiteral("sqlite"));
    c.repository = c.folder + QStringLiteral("/repository.db");
    c.scratch = QDir(s.work).absoluteFilePath(QStringLiteral("scratch"));
    const QJsonObject m = marker(s, QStringLiteral("sqlite"));
    if (!hasMarker(c.folder, m) || !QFile::exists(c.repository)) {
        clearFolder(c.folder);
        generate(s, {QStringLiteral("--sqlite"), c.repository}, c.testData());
        writeMarker(c.folder, m);
    }
    completeFolder(c);
    auto db = c.openRepository(QStringLiteral("bench-lookup"));
    findRows(*db, c, s);
    restore(*db, c);
    return c;
}

Context postgres(const Settings& s, const QString& dsn)
{
    Context c;
    c.engine = Context::Engine::Postgres;
    c.dsn = dsn;
    c.folder = QDir(s.work).absoluteFilePath(QStringLiteral("postgres-") + dsn);
    c.scratch = QDir(s.work).absoluteFilePath(QStringLiteral("scratch"));
    {
        std::unique_ptr<Db> db;
        try {
            db = c.openRepository(QStringLiteral("bench-lookup"));
        } catch (const DbError& e) {
            fail(QStringLiteral("Could not connect to the data source %1 (ODBCINI is '%2'): %3")
                     .arg(dsn, qEnvironmentVariable("ODBCINI"), e.message()));
        }
        if (!db->isPostgres())
            fail(QStringLiteral("The data source %1 is no PostgreSQL database.").arg(dsn));
        QSqlQuery q = db->exec(QStringLiteral(
            "SELECT current_database(), current_user, inet_server_addr(), inet_server_port()"));
        q.next();
        c.pgDatabase = q.value(0).toString();
        c.pgUser = q.value(1).toString();
        c.pgHost = q.value(2).isNull() ? qEnvironmentVariable("PGHOST") : q.value(2).toString();
        c.pgPort = q.value(3).isNull() ? qEnvironmentVariable("PGPORT", QStringLiteral("5432"))
                                       : q.value(3).toString();
        const QJsonObject m = marker(s, QStringLiteral("postgres:") + c.pgDatabase);
        if (Schema::hasRepositoryTables(*db)) {
            if (!hasMarker(c.folder, m))
                fail(QStringLiteral("The data source %1 (database %2) already holds a repository "
                                    "that this benchmark did not generate at scale %3 with seed "
                                    "%4. Give it an empty database, e.g. psql -c 'DROP DATABASE "
                                    "%2' -c 'CREATE DATABASE %2'.")
                         .arg(dsn, c.pgDatabase)
                         .arg(s.scale)
                         .arg(s.seed));
        } else {
            db.reset();
            clearFolder(c.folder);
            generate(s, {QStringLiteral("--dsn"), dsn}, c.testData());
            writeMarker(c.folder, m);
        }
    }
    completeFolder(c);
    auto db = c.openRepository(QStringLiteral("bench-lookup"));
    findRows(*db, c, s);
    restore(*db, c);
    return c;
}

} // namespace Dataset
