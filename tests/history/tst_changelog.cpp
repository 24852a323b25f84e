#include "TestRepo.h"
#include "carry/CarryStore.h"
#include "common/InfoStore.h"
#include "cycles/CycleStore.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "history/HistoryStore.h"
#include "keywords/KeywordStore.h"
#include "processes/ProcessFieldsStore.h"
#include "processes/ProcessStore.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsTransfer.h"
#include "requirements/clsNameDescPair.h"
#include "schedules/ScheduleStore.h"

#include <QFile>
#include <functional>

// The change history written by every store write path, on both engines: what each path logs,
// that nothing is logged (and nothing fails) without the tables, that a failing log write takes
// the save back with it, and what the history reads back.
namespace {

struct Seeded {
    TestRepo::Basics b;
    int keyword = 0, keyword2 = 0;
    int process = 0, process2 = 0, cycle = 0, schedule = 0;
    int position = 0, schedulePosition = 0;
    int requirement = 0;
};

Seeded seed(TestRepo& repo, bool withHistory)
{
    Seeded s;
    s.b = repo.seedBasics();
    Db& db = repo.db();
    if (withHistory)
        Schema::createHistory(db);
    ChangeLog::setSignedInUser(db, s.b.user);
    s.keyword = repo.insert("tKeyword", {{"iKeywordAppKey", s.b.app}, {"sKeywordName", "Smoke"}},
                            "iKeywordKey");
    s.keyword2 = repo.insert("tKeyword", {{"iKeywordAppKey", s.b.app}, {"sKeywordName", "Night"}},
                             "iKeywordKey");
    s.requirement = repo.insert("tRequirement",
                                {{"iRequirementAppVerKey", s.b.version},
                                 {"sRequirementName", "REQ-1"},
                                 {"sRequirementDesc", "Logs in"}},
                                "iRequirementKey");
    const QDateTime now = Values::now();
    ProcessStore::Header p;
    p.name = "Login";
    p.statusKey = s.b.planning;
    s.process = ProcessStore::insert(db, p, s.b.version, s.b.user, now);
    p.name = "Logout";
    s.process2 = ProcessStore::insert(db, p, s.b.version, s.b.user, now);
    CycleStore::Cycle c;
    c.name = "Nightly";
    c.statusKey = s.b.planning;
    s.cycle = CycleStore::insert(db, c, s.b.version, s.b.user, now);
    s.position = CycleStore::insertPosition(db, s.cycle, s.process, 0).key;
    s.schedule = ScheduleStore::insert(db, {"Weekend", QString("runs"), s.b.planning},
                                       s.b.environment, s.b.user, now);
    s.schedulePosition = ScheduleStore::insertPosition(db, s.schedule, s.cycle, s.b.version, 0);
    return s;
}

EditStamp stampOf(TestRepo& repo, const char* table, const char* key, const char* user,
                  const char* date, int k)
{
    QSqlQuery q = repo.db().exec(QStringLiteral("SELECT %1, CAST(%2 AS TEXT) FROM %3 WHERE %4 = ?")
                                     .arg(user, date, table, key),
                                 {k});
    q.next();
    return stampAt(q.value(0), q.value(1));
}

EditStamp cycleStamp(TestRepo& repo, int key)
{
    return stampOf(repo, "tCycle", "iCycleKey", "iCycleLastModifierKey", "dCycleLastModifiedDate",
                   key);
}
EditStamp scheduleStamp(TestRepo& repo, int key)
{
    return stampOf(repo, "tSchedule", "iScheduleKey", "iScheduleLastModifierKey",
                   "dScheduleLastModifiedDate", key);
}

// A sequence edit as the pages store it: the edit and the owner's stamp in one transaction.
void cycleEdit(TestRepo& repo, const Seeded& s, const std::function<void(Db&)>& edit)
{
    Db& db = repo.db();
    Transaction t(db);
    edit(db);
    CycleStore::stampEdit(db, s.cycle, s.b.user, Values::now(), cycleStamp(repo, s.cycle));
    t.commit();
}
void scheduleEdit(TestRepo& repo, const Seeded& s, const std::function<void(Db&)>& edit)
{
    Db& db = repo.db();
    Transaction t(db);
    edit(db);
    ScheduleStore::stampEdit(db, s.schedule, s.b.user, Values::now(),
                             scheduleStamp(repo, s.schedule));
    t.commit();
}

using WritePath = std::function<void(TestRepo&, const Seeded&)>;

// One change that a write path must have logged.
struct Expected {
    QString kind;
    QString action;    // the start of the action text
    QStringList shown; // "column=old>new" of each field, in order
};

} // namespace

Q_DECLARE_METATYPE(WritePath)
Q_DECLARE_METATYPE(Expected)

class tst_changelog : public QObject {
    Q_OBJECT

private slots:
    void writePathLogs_data();
    void writePathLogs();
    void importIsOneChange();
    void withoutTablesNothingIsLogged();
    void failingLogWriteTakesTheSaveBack_data();
    void failingLogWriteTakesTheSaveBack();
    void renamedAndDeletedStayReadable();
    void outsideChangeLine();
    void changedSinceNamesTheOtherUsersFields();
    void oneChangeOfManyRecords();
    void setFieldsIsOneChange();
    void carryIsOneChangePerCycle();
    void failingLogWriteTakesBulkWritesBack_data();
    void failingLogWriteTakesBulkWritesBack();
};

void tst_changelog::writePathLogs_data()
{
    QTest::addColumn<WritePath>("write");
    QTest::addColumn<Expected>("expected");
    const QDateTime now = Values::now();

    QTest::newRow("process created")
        << WritePath([](TestRepo& r, const Seeded& s) {
               ProcessStore::Header h;
               h.name = "Search";
               h.description = "finds";
               h.statusKey = s.b.planning;
               ProcessStore::insert(r.db(), h, s.b.version, s.b.user, Values::now());
           })
        << Expected{"Process",
                    "Created",
                    {"sProcessName=>Search", "mProcessDesc=>finds", "iProcessRoleKey=>None",
                     "iProcessStartStateKey=>None", "iProcessDependencyKey=>None",
                     "iProcessOwnerKey=>None", "iProcessStatusKey=>Planning",
                     "iProcessRequirementKey=>None", "iProcessType=>0", "bProcessIsAutomated=>Yes",
                     "iProcessRecordKey=>None", "sProcessData=>",
                     QStringLiteral("iProcessVerKey=>%1")}};
    QTest::newRow("process header changed")
        << WritePath([](TestRepo& r, const Seeded& s) {
               const ProcessStore::Stored before = ProcessStore::load(r.db(), s.process);
               ProcessStore::Header h;
               h.name = "Sign in";
               h.statusKey = s.b.development;
               h.requirementKey = s.requirement;
               h.dependencyKey = s.process2;
               Transaction t(r.db());
               QCOMPARE(ProcessStore::update(r.db(), s.process, h, s.b.version, s.b.user,
                                             Values::now(), before.modified)
                            .outcome,
                        StampedSave::Outcome::Saved);
               t.commit();
           })
        << Expected{"Process",
                    "Changed",
                    {"sProcessName=Login>Sign in", "iProcessDependencyKey=None>Logout",
                     "iProcessStatusKey=Planning>Development",
                     "iProcessRequirementKey=None>REQ-1"}};
    QTest::newRow("process saved as") << WritePath([](TestRepo& r, const Seeded& s) {
        ProcessStore::Header h;
        h.name = "Login 2";
        h.statusKey = s.b.planning;
        ProcessStore::saveAs(r.db(), s.process, h, s.b.version, s.b.user, Values::now());
    }) << Expected{"Process", "Created as a copy of Login", {}};
    QTest::newRow("process deleted") << WritePath([](TestRepo& r, const Seeded& s) {
        ProcessStore::deleteProcess(r.db(), s.process2);
    }) << Expected{"Process", "Deleted", {}};
    QTest::newRow("process keyword added") << WritePath([](TestRepo& r, const Seeded& s) {
        KeywordStore::addProcessKeywords(r.db(), {s.keyword}, s.process);
    }) << Expected{"Process", "Added 1 keyword", {"iKeywordKey=>Smoke"}};
    QTest::newRow("process keyword removed") << WritePath([](TestRepo& r, const Seeded& s) {
        const QVector<int> rel = KeywordStore::addProcessKeywords(r.db(), {s.keyword2}, s.process);
        KeywordStore::removeProcessKeywords(r.db(), rel);
    }) << Expected{"Process", "Removed 1 keyword", {"iKeywordKey=Night>"}};

    QTest::newRow("cycle header changed")
        << WritePath([](TestRepo& r, const Seeded& s) {
               CycleStore::Cycle c = CycleStore::read(r.db(), s.cycle);
               c.name = "Nightly run";
               c.automated = true;
               Transaction t(r.db());
               CycleStore::update(r.db(), s.cycle, c, s.b.version, s.b.user, Values::now(),
                                  cycleStamp(r, s.cycle));
               t.commit();
           })
        << Expected{
               "Cycle", "Changed", {"sCycleName=Nightly>Nightly run", "bCycleIsAutomated=No>Yes"}};
    QTest::newRow("cycle keywords saved") << WritePath([](TestRepo& r, const Seeded& s) {
        Transaction t(r.db());
        KeywordStore::synchronise(r.db(), KeywordStore::Owner::Cycle, s.cycle, {s.keyword});
        t.commit();
    }) << Expected{"Cycle", "Added 1 keyword", {"iKeywordKey=>Smoke"}};
    QTest::newRow("cycle keyword removed") << WritePath([](TestRepo& r, const Seeded& s) {
        KeywordStore::synchronise(r.db(), KeywordStore::Owner::Cycle, s.cycle, {s.keyword2});
        KeywordStore::removeKeywords(r.db(), KeywordStore::Owner::Cycle, {s.keyword2}, s.cycle);
    }) << Expected{"Cycle", "Removed 1 keyword", {"iKeywordKey=Night>"}};
    QTest::newRow("cycle saved as") << WritePath([](TestRepo& r, const Seeded& s) {
        CycleStore::Cycle c = CycleStore::read(r.db(), s.cycle);
        c.name = "Nightly 2";
        CycleStore::saveAs(r.db(), s.cycle, c, {}, s.b.version, s.b.user, Values::now());
    }) << Expected{"Cycle", "Created as a copy of Nightly", {}};
    QTest::newRow("cycle deleted") << WritePath([](TestRepo& r, const Seeded& s) {
        r.db().exec("DELETE FROM tScheduleCycles");
        CycleStore::deleteCycle(r.db(), s.cycle);
    }) << Expected{"Cycle", "Deleted", {}};
    QTest::newRow("cycle positions inserted")
        << WritePath([](TestRepo& r, const Seeded& s) {
               cycleEdit(r, s, [&](Db& db) {
                   CycleStore::insertPositions(db, s.cycle, {s.process2, s.process}, 0);
               });
           })
        << Expected{"Cycle", "Inserted 2 processes at position 1", {"iProcessKey=>Logout, Login"}};
    QTest::newRow("cycle position removed") << WritePath([](TestRepo& r, const Seeded& s) {
        cycleEdit(r, s, [&](Db& db) { CycleStore::removePositions(db, s.cycle, {s.position}); });
    }) << Expected{"Cycle", "Removed 1 process from position 1", {"iProcessKey=Login>"}};
    QTest::newRow("cycle removal undone") << WritePath([](TestRepo& r, const Seeded& s) {
        QVector<CycleStore::RemovedPosition> removed;
        cycleEdit(r, s, [&](Db& db) {
            removed = CycleStore::removePositions(db, s.cycle, {s.position});
        });
        cycleEdit(r, s, [&](Db& db) { CycleStore::restorePositions(db, s.cycle, removed); });
    }) << Expected{"Cycle", "Undid the removal of 1 process", {"iProcessKey=>Login"}};
    QTest::newRow("cycle position moved") << WritePath([](TestRepo& r, const Seeded& s) {
        cycleEdit(r, s, [&](Db& db) { CycleStore::insertPosition(db, s.cycle, s.process2, 1); });
        cycleEdit(r, s, [&](Db& db) {
            CycleStore::movePositions(db, s.cycle, {s.position}, Sequence::Move::down());
        });
    }) << Expected{"Cycle", "Moved Login", {"iProcessSequenceNum=1>2"}};
    QTest::newRow("cycle move undone") << WritePath([](TestRepo& r, const Seeded& s) {
        cycleEdit(r, s, [&](Db& db) { CycleStore::insertPosition(db, s.cycle, s.process2, 1); });
        cycleEdit(r, s,
                  [&](Db& db) { CycleStore::placePositions(db, s.cycle, {s.position}, {1}); });
    }) << Expected{"Cycle", "Undid the move of 1 position", {"iProcessSequenceNum=>2"}};
    QTest::newRow("cycle binding") << WritePath([](TestRepo& r, const Seeded& s) {
        const int layout = r.insert(
            "tRecord", {{"sRecordName", "Customer"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
        cycleEdit(r, s, [&](Db& db) {
            QCOMPARE(CycleStore::setPositionBindingOver(db, s.position, {layout, "Set A"}, {}),
                     CycleStore::BindingSave::Saved);
        });
    })
                                   << Expected{"Cycle",
                                               "Changed the binding of a position",
                                               {"iCycleProcessRecordKey=None>Customer",
                                                "sCycleProcessData=>Set A"}};

    QTest::newRow("cycle edit makes it Development")
        << WritePath([](TestRepo& r, const Seeded& s) {
               Db& db = r.db();
               Transaction t(db);
               CycleStore::insertPosition(db, s.cycle, s.process2, 1);
               CycleStore::stampEdit(db, s.cycle, s.b.user, Values::now(), cycleStamp(r, s.cycle));
               CycleStore::markInDevelopment(db, s.cycle);
               t.commit();
           })
        << Expected{"Cycle",
                    "Inserted 1 process at position 2",
                    {"iProcessKey=>Logout", "iCycleStatusKey=Planning>Development"}};
    QTest::newRow("cycle undo gives the status back")
        << WritePath([](TestRepo& r, const Seeded& s) {
               Db& db = r.db();
               QVector<CycleStore::RemovedPosition> removed;
               {
                   Transaction t(db);
                   removed = CycleStore::removePositions(db, s.cycle, {s.position});
                   CycleStore::stampEdit(db, s.cycle, s.b.user, Values::now(),
                                         cycleStamp(r, s.cycle));
                   CycleStore::markInDevelopment(db, s.cycle);
                   t.commit();
               }
               Transaction t(db);
               CycleStore::restorePositions(db, s.cycle, removed);
               CycleStore::stampEdit(db, s.cycle, s.b.user, Values::now(), cycleStamp(r, s.cycle));
               QVERIFY(CycleStore::restoreStatus(db, s.cycle, s.b.planning, s.b.development));
               t.commit();
           })
        << Expected{"Cycle",
                    "Undid the removal of 1 process",
                    {"iProcessKey=>Login", "iCycleStatusKey=Development>Planning"}};
    QTest::newRow("schedule edit makes it Development")
        << WritePath([](TestRepo& r, const Seeded& s) {
               Db& db = r.db();
               Transaction t(db);
               ScheduleStore::removePositions(db, s.schedule, {s.schedulePosition});
               ScheduleStore::stampEdit(db, s.schedule, s.b.user, Values::now(),
                                        scheduleStamp(r, s.schedule));
               ScheduleStore::markInDevelopment(db, s.schedule);
               t.commit();
           })
        << Expected{"Schedule",
                    "Removed 1 cycle",
                    {"iCycleKey=Nightly>", "iScheduleStatus=Planning>Development"}};

    QTest::newRow("schedule header changed")
        << WritePath([](TestRepo& r, const Seeded& s) {
               Transaction t(r.db());
               ScheduleStore::update(r.db(), s.schedule,
                                     {"Weekend", QString("all"), s.b.development}, s.b.user,
                                     Values::now(), scheduleStamp(r, s.schedule));
               t.commit();
           })
        << Expected{"Schedule",
                    "Changed",
                    {"sScheduleDesc=runs>all", "iScheduleStatus=Planning>Development"}};
    QTest::newRow("schedule saved as") << WritePath([](TestRepo& r, const Seeded& s) {
        ScheduleStore::saveAs(r.db(), s.schedule, {"Weekend 2", QString("runs"), s.b.planning}, {},
                              s.b.environment, s.b.user, Values::now());
    }) << Expected{"Schedule", "Created as a copy of Weekend", {}};
    QTest::newRow("schedule deleted") << WritePath([](TestRepo& r, const Seeded& s) {
        ScheduleStore::deleteSchedule(r.db(), s.schedule);
    }) << Expected{"Schedule", "Deleted", {}};
    QTest::newRow("schedule cycles inserted") << WritePath([](TestRepo& r, const Seeded& s) {
        scheduleEdit(r, s, [&](Db& db) {
            ScheduleStore::insertPositions(db, s.schedule, {{s.cycle, s.b.version}}, 1);
        });
    }) << Expected{"Schedule", "Inserted 1 cycle at position 2", {"iCycleKey=>Nightly"}};
    QTest::newRow("schedule cycle removed") << WritePath([](TestRepo& r, const Seeded& s) {
        scheduleEdit(r, s, [&](Db& db) {
            ScheduleStore::removePositions(db, s.schedule, {s.schedulePosition});
        });
    }) << Expected{"Schedule", "Removed 1 cycle", {"iCycleKey=Nightly>"}};
    QTest::newRow("schedule cycle moved") << WritePath([](TestRepo& r, const Seeded& s) {
        scheduleEdit(r, s, [&](Db& db) {
            ScheduleStore::insertPositions(db, s.schedule, {{s.cycle, s.b.version}}, 1);
        });
        scheduleEdit(r, s, [&](Db& db) {
            ScheduleStore::movePositions(db, s.schedule, {s.schedulePosition},
                                         Sequence::Move::down());
        });
    }) << Expected{"Schedule", "Moved Nightly", {"iCycleSequenceNum=1>2"}};

    QTest::newRow("requirement added in the grid") << WritePath([](TestRepo& r, const Seeded& s) {
        clsNameDescPair store;
        store.Add("REQ-2", "Pays", 0, true);
        RequirementStore::save(r.db(), s.b.version, store);
    }) << Expected{"Requirement", "Created", {"sRequirementName=>REQ-2", "sRequirementDesc=>Pays"}};
    QTest::newRow("requirement edited in the grid") << WritePath([](TestRepo& r, const Seeded& s) {
        clsNameDescPair store;
        store.Add("REQ-1", "Logs in", s.requirement, false);
        store.SetValue(0, clsNameDescPair::FieldDesc, "Logs in and out");
        RequirementStore::save(r.db(), s.b.version, store, {{s.requirement, {"REQ-1", "Logs in"}}});
    }) << Expected{"Requirement", "Changed", {"sRequirementDesc=Logs in>Logs in and out"}};
    QTest::newRow("requirement deleted in the grid")
        << WritePath([](TestRepo& r, const Seeded& s) {
               RequirementStore::remove(r.db(), s.requirement);
           })
        << Expected{
               "Requirement", "Deleted", {"sRequirementName=REQ-1>", "sRequirementDesc=Logs in>"}};
    Q_UNUSED(now);
}

void tst_changelog::writePathLogs()
{
    QFETCH(WritePath, write);
    QFETCH(Expected, expected);
    TestRepo repo;
    const Seeded s = seed(repo, true);
    const int before = repo.value("SELECT MAX(iChangeKey) FROM tChange").toInt();
    write(repo, s);
    // The newest change is the path's own; the ones a path's set-up wrote come before it.
    const QVector<HistoryStore::Line> lines = HistoryStore::lines(repo.db(), {});
    QVERIFY(!lines.isEmpty());
    const int newest = lines.first().changeKey;
    QVERIFY2(newest > before, "the write logged nothing");
    QStringList shown;
    for (const HistoryStore::Line& l : lines) {
        if (l.changeKey != newest)
            break;
        QCOMPARE(ChangeLog::kindName(l.kind), expected.kind);
        QVERIFY2(l.action.startsWith(expected.action), qPrintable(l.action));
        QCOMPARE(l.who, QStringLiteral("Jane Doe"));
        QVERIFY(l.recordKey != 0);
        QVERIFY(!l.recordName.isEmpty());
        if (!l.column.isEmpty())
            shown << l.column + "=" + l.oldShown + ">" + l.newShown;
    }
    if (!expected.shown.isEmpty() && expected.shown.last().contains("%1"))
        expected.shown.last() = expected.shown.last().arg(s.b.version);
    if (!expected.action.startsWith("Created as a copy"))
        QCOMPARE(shown, expected.shown);
    else
        QVERIFY(shown.contains(expected.kind == "Process" ? "sProcessName=>Login 2"
                               : expected.kind == "Cycle" ? "sCycleName=>Nightly 2"
                                                          : "sScheduleName=>Weekend 2"));
}

void tst_changelog::importIsOneChange()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    const QString path = repo.folder() + "/reqs.txt";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1200; ++i)
            f.write(QStringLiteral("IMP-%1\tImported %1\r\n").arg(i).toUtf8());
        f.write("REQ-1\tAgain\r\n");
    }
    const int changes = repo.count("tChange");
    const int fields = repo.count("tChangeField");
    auto reader =
        RequirementsTransfer::openReader(path, RequirementsTransfer::Format::TabDelimited);
    const RequirementsTransfer::ImportResult r = RequirementsTransfer::importFrom(
        repo.db(), s.b.version, *reader, {}, RequirementsTransfer::Existing::Add, "reqs.txt");
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.stored, 1201);
    QCOMPARE(repo.count("tChange"), changes + 1);
    QCOMPARE(repo.count("tChangeField"), fields);
    const HistoryStore::Line l = HistoryStore::lines(repo.db(), {}).first();
    QCOMPARE(l.kind, ChangeLog::Kind::Requirement);
    QCOMPARE(l.recordName, QStringLiteral("reqs.txt"));
    QCOMPARE(l.versionKey, s.b.version);
    QCOMPARE(l.action, QStringLiteral("Imported 1201 requirements from reqs.txt: 1200 added, 1 "
                                      "added again, 0 updated, 0 skipped"));
}

void tst_changelog::withoutTablesNothingIsLogged()
{
    TestRepo repo;
    const Seeded s = seed(repo, false);
    QVERIFY(!ChangeLog::isKept(repo.db()));
    // Every kind of write goes through as before.
    ProcessStore::deleteProcess(repo.db(), s.process2);
    cycleEdit(repo, s, [&](Db& db) { CycleStore::insertPosition(db, s.cycle, s.process, 1); });
    RequirementStore::remove(repo.db(), s.requirement);
    KeywordStore::addProcessKeywords(repo.db(), {s.keyword}, s.process);
    QCOMPARE(repo.count("tProcess"), 1);
    QCOMPARE(repo.count("tCycleProcess"), 2);
    QVERIFY(!repo.db().hasTable("tChange"));
    QVERIFY(HistoryStore::lines(repo.db(), {}).isEmpty());
    QCOMPARE(HistoryStore::outsideChangeLine(repo.db(), ChangeLog::Kind::Process, s.process),
             QString());
}

void tst_changelog::failingLogWriteTakesTheSaveBack_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("the change") << "tChange";
    QTest::newRow("its fields") << "tChangeField";
}

void tst_changelog::failingLogWriteTakesTheSaveBack()
{
    QFETCH(QString, table);
    TestRepo repo;
    const Seeded s = seed(repo, true);
    const QStringList before = repo.snapshot({{"tProcess", "iProcessKey"},
                                              {"tCycleProcess", "iCycleProcessKey"},
                                              {"tCycle", "iCycleKey"},
                                              {"tChange", "iChangeKey"},
                                              {"tChangeField", "iChangeFieldKey"}});
    repo.failInsertsInto(table);
    Db& db = repo.db();
    // A header save, as the editor writes it.
    const ProcessStore::Stored stored = ProcessStore::load(db, s.process);
    ProcessStore::Header h;
    h.name = "Renamed";
    h.statusKey = s.b.planning;
    try {
        Transaction t(db);
        ProcessStore::update(db, s.process, h, s.b.version, s.b.user, Values::now(),
                             stored.modified);
        t.commit();
        QFAIL("the save went through without its log");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("Injected failure"), qPrintable(e.message()));
    }
    // A sequence edit, whose log is written with the stamp.
    QVERIFY_THROWS_EXCEPTION(DbError, cycleEdit(repo, s, [&](Db& d) {
                                 CycleStore::insertPosition(d, s.cycle, s.process2, 0);
                             }));
    // A deletion logs no fields.
    if (table == "tChange")
        QVERIFY_THROWS_EXCEPTION(DbError, ProcessStore::deleteProcess(db, s.process2));
    repo.clearFailures();
    QCOMPARE(repo.snapshot({{"tProcess", "iProcessKey"},
                            {"tCycleProcess", "iCycleProcessKey"},
                            {"tCycle", "iCycleKey"},
                            {"tChange", "iChangeKey"},
                            {"tChangeField", "iChangeFieldKey"}}),
             before);
    QVERIFY(!db.inTransaction());
}

void tst_changelog::renamedAndDeletedStayReadable()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    ProcessStore::Header h;
    h.name = "Sign in";
    h.statusKey = s.b.development;
    {
        Transaction t(db);
        ProcessStore::update(db, s.process, h, s.b.version, s.b.user, Values::now(),
                             ProcessStore::load(db, s.process).modified);
        t.commit();
    }
    // The status the entry names is renamed, and the process deleted: the entry reads as before.
    db.exec("UPDATE tStatus SET sStatusName = 'Building' WHERE iStatusKey = ?", {s.b.development});
    db.exec("DELETE FROM tCycleProcess");
    ProcessStore::deleteProcess(db, s.process);
    QCOMPARE(repo.count("tProcess", "iProcessKey = ?", {s.process}), 0);

    const QVector<HistoryStore::Line> lines =
        HistoryStore::lines(db, {ChangeLog::Kind::Process, s.process, std::nullopt, {}});
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines.first().action, QStringLiteral("Deleted"));
    QCOMPARE(lines.first().recordName, QStringLiteral("Sign in"));
    QCOMPARE(lines.first().versionKey, s.b.version);
    bool renamed = false, status = false;
    for (const HistoryStore::Line& l : lines) {
        renamed |= l.column == "sProcessName" && l.oldShown == "Login" && l.newShown == "Sign in";
        status |= l.column == "iProcessStatusKey" && l.newShown == "Development" &&
                  l.newValue == QString::number(s.b.development);
    }
    QVERIFY(renamed);
    QVERIFY(status);
    // Found by its last name, in its version or in any.
    QCOMPARE(HistoryStore::recordsNamed(db, ChangeLog::Kind::Process, "Sign in", s.b.version),
             QVector<int>{s.process});
    QCOMPARE(HistoryStore::recordsNamed(db, ChangeLog::Kind::Process, "Sign in", std::nullopt),
             QVector<int>{s.process});
    QVERIFY(HistoryStore::recordsNamed(db, ChangeLog::Kind::Process, "Sign in", s.b.version2)
                .isEmpty());
}

void tst_changelog::outsideChangeLine()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    // As Tarsel saved it last: nothing to say.
    QCOMPARE(HistoryStore::outsideChangeLine(db, ChangeLog::Kind::Cycle, s.cycle), QString());
    // Another module of the suite changes the row later, and logs nothing.
    const QDateTime later = Values::now().addSecs(90);
    db.exec("UPDATE tCycle SET iCycleLastModifierKey = ?, dCycleLastModifiedDate = ? "
            "WHERE iCycleKey = ?",
            {s.b.user2, later, s.cycle});
    QCOMPARE(HistoryStore::outsideChangeLine(db, ChangeLog::Kind::Cycle, s.cycle),
             QStringLiteral("Changed outside Tarsel by Rick Roe at ") + InfoStore::dateText(later));
    // Tarsel's next save is logged: the line goes.
    CycleStore::Cycle c = CycleStore::read(db, s.cycle);
    {
        Transaction t(db);
        CycleStore::update(db, s.cycle, c, s.b.version, s.b.user, later.addSecs(1),
                           cycleStamp(repo, s.cycle));
        t.commit();
    }
    QCOMPARE(HistoryStore::outsideChangeLine(db, ChangeLog::Kind::Cycle, s.cycle), QString());
}

void tst_changelog::changedSinceNamesTheOtherUsersFields()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    const QDateTime opened = Values::now();
    // The other user, on a connection of their own, changes the status twice and the name once.
    auto other = repo.otherUser(s.b.user2);
    Db& theirs = other->repo();
    for (const int status : {s.b.development, s.b.statuses.last()}) {
        CycleStore::Cycle c = CycleStore::read(theirs, s.cycle);
        c.statusKey = status;
        c.name = "Nightly run";
        Transaction t(theirs);
        CycleStore::update(theirs, s.cycle, c, s.b.version, s.b.user2, opened.addSecs(2),
                           cycleStamp(repo, s.cycle));
        t.commit();
    }
    other.reset();
    const QVector<HistoryStore::Theirs> changed =
        HistoryStore::changedSince(db, ChangeLog::Kind::Cycle, s.cycle, opened, s.b.user);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[0].column, QStringLiteral("sCycleName"));
    QCOMPARE(changed[0].shown, QStringLiteral("Nightly run"));
    QCOMPARE(changed[1].column, QStringLiteral("iCycleStatusKey"));
    QCOMPARE(changed[1].who, QStringLiteral("Rick Roe"));
    QVERIFY(changed[1].shown != QStringLiteral("Development")); // the newest of the two
    // The user's own changes are no conflict.
    QVERIFY(HistoryStore::changedSince(db, ChangeLog::Kind::Cycle, s.cycle, opened, s.b.user2)
                .isEmpty());
}

// A write of many records at once (a bulk edit, say) is one change whose fields name their own
// records: each record's history shows its own fields of it, and only those.
void tst_changelog::oneChangeOfManyRecords()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    const int changes = repo.count("tChange");
    ChangeLog::Change c{ChangeLog::Kind::Process,        0, "Set Fields", s.b.version,
                        "Set the status of 2 processes", {}};
    ChangeLog::addField(c, "iProcessStatusKey", s.b.planning, s.b.development, {}, {}, s.process);
    ChangeLog::addField(c, "iProcessStatusKey", s.b.planning, s.b.development, {}, {}, s.process2);
    {
        Transaction t(db);
        ChangeLog::record(db, s.b.user, Values::now(), c);
        t.commit();
    }
    QCOMPARE(repo.count("tChange"), changes + 1);
    for (const int key : {s.process, s.process2}) {
        const QVector<HistoryStore::Line> own =
            HistoryStore::lines(db, {ChangeLog::Kind::Process, key, std::nullopt, {}});
        QCOMPARE(own.first().action, QStringLiteral("Set the status of 2 processes"));
        QCOMPARE(own.first().recordKey, key);
        QCOMPARE(own.first().newShown, QStringLiteral("Development"));
        QVERIFY(own.size() < 2 || own[1].changeKey != own.first().changeKey);
        // The creation is the older entry, with its own fields only.
        for (const HistoryStore::Line& l : own)
            QCOMPARE(l.recordKey, key);
    }
    const QVector<HistoryStore::Line> all = HistoryStore::lines(db, {});
    QCOMPARE(all[0].recordKey, s.process);
    QCOMPARE(all[1].recordKey, s.process2);
    QCOMPARE(all[0].changeKey, all[1].changeKey);
}

namespace {

// The fields of the newest change, as "record:column=old>new", in the order it logged them.
QStringList newestFields(Db& db, int* changeKey = nullptr, QString* action = nullptr)
{
    const QVector<HistoryStore::Line> lines = HistoryStore::lines(db, {});
    QStringList out;
    if (lines.isEmpty())
        return out;
    if (changeKey)
        *changeKey = lines.first().changeKey;
    if (action)
        *action = lines.first().action;
    for (const HistoryStore::Line& l : lines) {
        if (l.changeKey != lines.first().changeKey)
            break;
        if (!l.column.isEmpty())
            out << QStringLiteral("%1:%2=%3>%4")
                       .arg(l.recordKey)
                       .arg(l.column, l.oldShown, l.newShown);
    }
    return out;
}

// The old version's cycle Nightly holds Login; the new version has a Login of its own.
int seedNewVersion(TestRepo& repo, const Seeded& s)
{
    ProcessStore::Header p;
    p.name = "Login";
    p.statusKey = s.b.planning;
    const int login2 = ProcessStore::insert(repo.db(), p, s.b.version2, s.b.user, Values::now());
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", s.keyword}, {"iKeywordRelCycleKey", s.cycle}},
                "iKeywordRelKey");
    return login2;
}

} // namespace

// A Set Fields is one change of the processes it wrote: a field change only where the stored
// value differed from the one set, and a keyword only where it was added or taken away.
void tst_changelog::setFieldsIsOneChange()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    // Logout is already in Development and has both keywords; Login has none.
    db.exec("UPDATE tProcess SET iProcessStatusKey = ? WHERE iProcessKey = ?",
            {s.b.development, s.process2});
    KeywordStore::addProcessKeywords(db, {s.keyword, s.keyword2}, s.process2);
    const int changes = repo.count("tChange");
    ProcessFieldsStore::Fields f;
    f.statusKey = s.b.development;
    f.ownerKey = s.b.user2;
    f.addKeyword = s.keyword;
    f.removeKeyword = s.keyword2;
    const ProcessFieldsStore::Selection selection =
        ProcessFieldsStore::read(db, {s.process, s.process2});
    QVERIFY(ProcessFieldsStore::apply(db, selection, f, s.b.user, Values::now()).isEmpty());
    QCOMPARE(repo.count("tChange"), changes + 1);
    QString action;
    const QStringList fields = newestFields(db, nullptr, &action);
    QCOMPARE(action, QStringLiteral("Set Fields on 2 processes: status, owner, keyword added, "
                                    "keyword removed"));
    const QString login = QString::number(s.process), logout = QString::number(s.process2);
    QCOMPARE(fields, (QStringList{login + ":iProcessStatusKey=Planning>Development",
                                  login + ":iProcessOwnerKey=None>Rick Roe",
                                  logout + ":iProcessOwnerKey=None>Rick Roe",
                                  login + ":iKeywordKey=>Smoke", logout + ":iKeywordKey=Night>"}));
    // As stored: keys, not names.
    QCOMPARE(repo.value("SELECT mChangeFieldOldValue || '>' || mChangeFieldNewValue FROM "
                        "tChangeField WHERE sChangeFieldColumn = 'iProcessStatusKey' AND "
                        "iChangeFieldRecordKey = ? AND iChangeFieldChangeKey = "
                        "(SELECT MAX(iChangeKey) FROM tChange)",
                        {s.process})
                 .toString(),
             QStringLiteral("%1>%2").arg(s.b.planning).arg(s.b.development));
    const HistoryStore::Line l = HistoryStore::lines(db, {}).first();
    QCOMPARE(l.kind, ChangeLog::Kind::Process);
    QCOMPARE(l.recordName, QStringLiteral("Set Fields"));
    QCOMPARE(l.versionKey, s.b.version);
    QCOMPARE(l.who, QStringLiteral("Jane Doe"));
    // Each process's History shows its own part of it.
    const QVector<HistoryStore::Line> own =
        HistoryStore::lines(db, {ChangeLog::Kind::Process, s.process2, std::nullopt, {}});
    QCOMPARE(own.first().action, action);
    QCOMPARE(own.first().recordKey, s.process2);

    // A flag and a reference: "Yes"/"No", a name, each as record() shows them.
    f = {};
    f.automated = false;
    f.requirementKey = s.requirement;
    QVERIFY(ProcessFieldsStore::apply(db, ProcessFieldsStore::read(db, {s.process}), f, s.b.user,
                                      Values::now())
                .isEmpty());
    const QStringList set = newestFields(db, nullptr, &action);
    QVERIFY2(set == (QStringList{login + ":iProcessRequirementKey=None>REQ-1",
                                 login + ":bProcessIsAutomated=Yes>No"}),
             qPrintable(set.join(" | ")));
    QCOMPARE(action, QStringLiteral("Set Fields on 1 process: requirement, manual"));

    // A row another user changed meanwhile: nothing is written, nothing is logged.
    const ProcessFieldsStore::Selection stale = ProcessFieldsStore::read(db, {s.process});
    db.exec("UPDATE tProcess SET dProcessLastModifyDate = ? WHERE iProcessKey = ?",
            {Values::now().addSecs(60), s.process});
    f = {};
    f.statusKey = s.b.planning;
    QCOMPARE(ProcessFieldsStore::apply(db, stale, f, s.b.user, Values::now()).size(), 1);
    QCOMPARE(repo.count("tChange"), changes + 2);
}

// Each carried cycle is one change of the new cycle naming the one it came from, with its
// header, keywords and positions; the schedule carry likewise.
void tst_changelog::carryIsOneChangePerCycle()
{
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    const int login2 = seedNewVersion(repo, s);
    const QString oldVersion =
        repo.value("SELECT sVersionID FROM tVersion WHERE iVersionKey = ?", {s.b.version})
            .toString();
    const QString newVersion =
        repo.value("SELECT sVersionID FROM tVersion WHERE iVersionKey = ?", {s.b.version2})
            .toString();
    const int changes = repo.count("tChange");
    const CarryStore::CycleResult r =
        CarryStore::carryCycle(db, s.cycle, s.b.version, s.b.version2, {}, s.b.user, Values::now());
    QCOMPARE(int(r.status), int(CarryStore::CycleResult::Status::Carried));
    QCOMPARE(repo.count("tChange"), changes + 1);
    QString action;
    QStringList fields = newestFields(db, nullptr, &action);
    QCOMPARE(action, QStringLiteral("Carried forward from Nightly of version ") + oldVersion);
    const QString cycle = QString::number(r.newKey);
    QVERIFY2(fields.contains(cycle + ":sCycleName=>Nightly"), qPrintable(fields.join('\n')));
    QVERIFY(fields.contains(cycle + ":iKeywordKey=>Smoke"));
    QCOMPARE(fields.last(), cycle + ":iProcessKey=>Login");
    QCOMPARE(HistoryStore::lines(db, {}).first().versionKey, s.b.version2);
    QCOMPARE(repo.value("SELECT mChangeFieldNewValue FROM tChangeField WHERE "
                        "sChangeFieldColumn = 'iProcessKey' AND iChangeFieldRecordKey = ?",
                        {r.newKey})
                 .toString(),
             QString::number(login2));

    const CarryStore::ScheduleResult sr = CarryStore::carrySchedule(
        db, s.schedule, s.b.version2, "Weekend 2", s.b.environment, s.b.user, Values::now());
    QVERIFY2(sr.carried, qPrintable(sr.reason));
    QCOMPARE(repo.count("tChange"), changes + 2);
    fields = newestFields(db, nullptr, &action);
    QCOMPARE(action, QStringLiteral("Carried to version %1 from Weekend").arg(newVersion));
    const QString schedule = QString::number(sr.newKey);
    QVERIFY2(fields.contains(schedule + ":sScheduleName=>Weekend 2"),
             qPrintable(fields.join('\n')));
    QCOMPARE(fields.last(), schedule + ":iCycleKey=>Nightly");
}

// A failing log write fails a Set Fields, a carried cycle and a carried schedule with the first
// error, and stores nothing of them.
void tst_changelog::failingLogWriteTakesBulkWritesBack_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("the change") << "tChange";
    QTest::newRow("its fields") << "tChangeField";
}

void tst_changelog::failingLogWriteTakesBulkWritesBack()
{
    QFETCH(QString, table);
    TestRepo repo;
    const Seeded s = seed(repo, true);
    Db& db = repo.db();
    seedNewVersion(repo, s);
    const QVector<std::pair<QString, QString>> tables{
        {"tProcess", "iProcessKey"},   {"tKeywordRel", "iKeywordRelKey"},
        {"tCycle", "iCycleKey"},       {"tCycleProcess", "iCycleProcessKey"},
        {"tSchedule", "iScheduleKey"}, {"tScheduleCycles", "iScheduleCycleKey"},
        {"tChange", "iChangeKey"},     {"tChangeField", "iChangeFieldKey"}};
    const QStringList before = repo.snapshot(tables);
    const ProcessFieldsStore::Selection selection =
        ProcessFieldsStore::read(db, {s.process, s.process2});
    repo.failInsertsInto(table);
    ProcessFieldsStore::Fields f;
    f.statusKey = s.b.development;
    f.addKeyword = s.keyword;
    try {
        ProcessFieldsStore::apply(db, selection, f, s.b.user, Values::now());
        QFAIL("the fields were set without their log");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains("Injected failure"), qPrintable(e.message()));
    }
    const CarryStore::CycleResult r =
        CarryStore::carryCycle(db, s.cycle, s.b.version, s.b.version2, {}, s.b.user, Values::now());
    QCOMPARE(int(r.status), int(CarryStore::CycleResult::Status::Failed));
    QVERIFY2(r.reason.contains("Injected failure"), qPrintable(r.reason));
    QCOMPARE(r.newKey, 0);
    const CarryStore::ScheduleResult sr = CarryStore::carrySchedule(
        db, s.schedule, s.b.version2, "Weekend 2", s.b.environment, s.b.user, Values::now());
    QVERIFY(!sr.carried);
    QVERIFY2(sr.reason.contains("Injected failure"), qPrintable(sr.reason));
    repo.clearFailures();
    QCOMPARE(repo.snapshot(tables), before);
    QVERIFY(!db.inTransaction());
}

TARSEL_TEST_MAIN(tst_changelog)
#include "tst_changelog.moc"
