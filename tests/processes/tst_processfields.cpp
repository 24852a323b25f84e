#include "TestRepo.h"
#include "common/Prompt.h"
#include "data/Values.h"
#include "processes/ProcessFieldsStore.h"

#include <QSqlQuery>
#include <QSqlRecord>

using ProcessFieldsStore::Fields;
using ProcessFieldsStore::Filter;
using ProcessFieldsStore::Selection;

namespace {

// Every column of a process row as its text, by column name (lower case: PostgreSQL's).
QMap<QString, QString> row(TestRepo& repo, int key)
{
    QSqlQuery q =
        repo.db().exec(QStringLiteral("SELECT * FROM tProcess WHERE iProcessKey = ?"), {key});
    QMap<QString, QString> out;
    if (!q.next())
        return out;
    for (int i = 0; i < q.record().count(); ++i)
        out.insert(q.record().fieldName(i).toLower(),
                   q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
    return out;
}

QStringList keywordRows(TestRepo& repo)
{
    return repo.snapshot({{"tKeywordRel", "iKeywordRelKey"}});
}

QStringList names(const Selection& s)
{
    QStringList out;
    for (const auto& p : s)
        out << p.name;
    return out;
}

// Three processes with every column set to something of its own, so that a column written by
// mistake shows.
struct Fixture {
    TestRepo::Basics b;
    int role1 = 0, role2 = 0, req1 = 0, req2 = 0, kwSmoke = 0, kwSlow = 0, state = 0;
    QVector<int> keys;

    explicit Fixture(TestRepo& repo)
        : b(repo.seedBasics())
    {
        role1 = repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
        role2 = repo.insert("tRole", {{"sRoleName", "Manager"}}, "iRoleKey");
        req1 = repo.insert("tRequirement",
                           {{"iRequirementAppVerKey", b.version}, {"sRequirementName", "R-1"}},
                           "iRequirementKey");
        req2 = repo.insert("tRequirement",
                           {{"iRequirementAppVerKey", b.version}, {"sRequirementName", "R-2"}},
                           "iRequirementKey");
        kwSmoke = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "smoke"}},
                              "iKeywordKey");
        kwSlow = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "slow"}},
                             "iKeywordKey");
        state = repo.addProcess(b.version, b.planning, "Logon state", {{"iProcessType", 1}});
        for (const char* name : {"Enter order", "Cancel order", "Print invoice"}) {
            keys << repo.addProcess(
                b.version, b.planning, name,
                {{"mProcessDesc", QString("About ") + name},
                 {"iProcessRoleKey", role1},
                 {"iProcessOwnerKey", b.user2},
                 {"iProcessRequirementKey", req1},
                 {"iProcessDependencyKey", state},
                 {"iProcessStartStateKey", state},
                 {"iProcessRecordKey", 7},
                 {"sProcessData", "set A"},
                 {"bProcessIsAutomated", true},
                 {"bProcessCompiled", true},
                 {"iProcessCreatorKey", b.user2},
                 {"dProcessCreateDate", QDateTime(QDate(2026, 3, 1), QTime(8, 0))},
                 {"iProcessLastModifierKey", b.user2},
                 {"dProcessLastModifyDate", QDateTime(QDate(2026, 4, 2), QTime(9, 30, 15))}});
        }
    }
};

} // namespace

class tst_processfields : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }

    void applyWritesOnlyTheTickedFields_data();
    void applyWritesOnlyTheTickedFields();
    void keywordsAddedWhereMissingRemovedWherePresent();
    void rowsOfAnotherUserAreNamedAndNothingWritten();
    void aFailureRollsEverythingBack_data();
    void aFailureRollsEverythingBack();
    void filterNarrowsByEachAttribute_data();
    void filterNarrowsByEachAttribute();
};

void tst_processfields::applyWritesOnlyTheTickedFields_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("nothing but the stamp") << QStringList();
    for (const char* f :
         {"status", "role", "owner", "requirement", "manual", "addKeyword", "removeKeyword"})
        QTest::newRow(f) << QStringList{f};
    QTest::newRow("all") << QStringList{"status", "role",       "owner",        "requirement",
                                        "manual", "addKeyword", "removeKeyword"};
    QTest::newRow("to none") << QStringList{"role0", "owner0", "requirement0"};
}

void tst_processfields::applyWritesOnlyTheTickedFields()
{
    QFETCH(QStringList, ticked);
    TestRepo repo;
    Fixture fx(repo);
    // The first two selected, the third not: it must not change at all.
    const QVector<int> chosen{fx.keys[0], fx.keys[1]};
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", fx.kwSlow}, {"iKeywordRelProcessKey", fx.keys[0]}});
    QMap<int, QMap<QString, QString>> before;
    for (int k : fx.keys)
        before.insert(k, row(repo, k));

    Fields f;
    QMap<QString, QString> expected; // column -> new value's text
    const auto has = [&](const char* t) { return ticked.contains(QLatin1String(t)); };
    if (has("status")) {
        f.statusKey = fx.b.development;
        expected.insert("iprocessstatuskey", QString::number(fx.b.development));
    }
    if (has("role") || has("role0")) {
        f.roleKey = has("role") ? fx.role2 : 0;
        expected.insert("iprocessrolekey", QString::number(*f.roleKey));
    }
    if (has("owner") || has("owner0")) {
        f.ownerKey = has("owner") ? fx.b.user : 0;
        expected.insert("iprocessownerkey", QString::number(*f.ownerKey));
    }
    if (has("requirement") || has("requirement0")) {
        f.requirementKey = has("requirement") ? fx.req2 : 0;
        expected.insert("iprocessrequirementkey", QString::number(*f.requirementKey));
    }
    if (has("manual"))
        f.automated = false;
    if (has("addKeyword"))
        f.addKeyword = fx.kwSmoke;
    if (has("removeKeyword"))
        f.removeKeyword = fx.kwSlow;

    Db& db = repo.db();
    const Selection selection = ProcessFieldsStore::read(db, chosen);
    QCOMPARE(names(selection), (QStringList{"Enter order", "Cancel order"}));
    const QDateTime now(QDate(2027, 1, 3), QTime(10, 11, 12));
    QVERIFY(ProcessFieldsStore::apply(db, selection, f, fx.b.user, now).isEmpty());

    for (int k : chosen) {
        const auto after = row(repo, k);
        for (auto it = before[k].cbegin(); it != before[k].cend(); ++it) {
            const QString& column = it.key();
            if (column == "iprocesslastmodifierkey") {
                QCOMPARE(after[column], QString::number(fx.b.user));
            } else if (column == "dprocesslastmodifydate") {
                QCOMPARE(Values::dateTime(repo.value("SELECT dProcessLastModifyDate FROM tProcess "
                                                     "WHERE iProcessKey = ?",
                                                     {k})),
                         now);
            } else if (column == "bprocessisautomated" && f.automated) {
                QVERIFY2(!Values::flag(repo.value("SELECT bProcessIsAutomated FROM tProcess "
                                                  "WHERE iProcessKey = ?",
                                                  {k})),
                         "still automated");
            } else if (expected.contains(column)) {
                QCOMPARE(after[column], expected[column]);
            } else {
                QVERIFY2(after[column] == it.value(),
                         qPrintable(column + ": " + it.value() + " became " + after[column]));
            }
        }
    }
    QCOMPARE(row(repo, fx.keys[2]), before[fx.keys[2]]);
    const int smoke = repo.count("tKeywordRel", "iKeywordRelKeywordKey = ?", {fx.kwSmoke});
    QCOMPARE(smoke, has("addKeyword") ? 2 : 0);
    const int slow = repo.count("tKeywordRel", "iKeywordRelKeywordKey = ?", {fx.kwSlow});
    QCOMPARE(slow, has("removeKeyword") ? 0 : 1);
}

void tst_processfields::keywordsAddedWhereMissingRemovedWherePresent()
{
    TestRepo repo;
    Fixture fx(repo);
    // The first holds "smoke" already; another keyword of a cycle must stay untouched.
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", fx.kwSmoke}, {"iKeywordRelProcessKey", fx.keys[0]}});
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", fx.kwSlow}, {"iKeywordRelProcessKey", fx.keys[1]}});
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", fx.kwSlow}, {"iKeywordRelCycleKey", 99}});
    repo.insert("tKeywordRel",
                {{"iKeywordRelKeywordKey", fx.kwSlow}, {"iKeywordRelProcessKey", fx.keys[2]}});
    const QStringList untouched = keywordRows(repo);
    Db& db = repo.db();
    Fields f;
    f.addKeyword = fx.kwSmoke;
    f.removeKeyword = fx.kwSlow;
    QVERIFY(ProcessFieldsStore::apply(db, ProcessFieldsStore::read(db, {fx.keys[0], fx.keys[1]}), f,
                                      fx.b.user, Values::now())
                .isEmpty());
    const auto holds = [&](int keyword, int process) {
        return repo.count("tKeywordRel", "iKeywordRelKeywordKey = ? AND iKeywordRelProcessKey = ?",
                          {keyword, process});
    };
    QCOMPARE(holds(fx.kwSmoke, fx.keys[0]), 1); // not a second row
    QCOMPARE(holds(fx.kwSmoke, fx.keys[1]), 1);
    QCOMPARE(holds(fx.kwSmoke, fx.keys[2]), 0);
    QCOMPARE(holds(fx.kwSlow, fx.keys[1]), 0);
    QCOMPARE(holds(fx.kwSlow, fx.keys[2]), 1); // not selected
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelCycleKey = 99"), 1);
    // The rows written name one owner only, as the keyword page writes them.
    QCOMPARE(repo.count("tKeywordRel",
                        "iKeywordRelProcessKey = ? AND (iKeywordRelCycleKey IS "
                        "NOT NULL OR iKeywordRelScheduleKey IS NOT NULL)",
                        {fx.keys[1]}),
             0);
    QVERIFY(keywordRows(repo) != untouched);
}

void tst_processfields::rowsOfAnotherUserAreNamedAndNothingWritten()
{
    TestRepo repo;
    Fixture fx(repo);
    Db& db = repo.db();
    const Selection selection = ProcessFieldsStore::read(db, fx.keys);
    QVERIFY(ProcessFieldsStore::changedSince(db, selection).isEmpty());

    // Another user saves the second process and deletes the third meanwhile.
    {
        auto other = repo.otherConnection();
        other->exec("UPDATE tProcess SET iProcessLastModifierKey = ?, dProcessLastModifyDate = ? "
                    "WHERE iProcessKey = ?",
                    {fx.b.user, Values::now(), fx.keys[1]});
        other->exec("DELETE FROM tProcess WHERE iProcessKey = ?", {fx.keys[2]});
        other->close();
    }
    const QStringList before = repo.snapshot({{"tProcess", "iProcessKey"}});
    QCOMPARE(names(ProcessFieldsStore::changedSince(db, selection)),
             (QStringList{"Cancel order", "Print invoice"}));
    Fields f;
    f.statusKey = fx.b.development;
    f.addKeyword = fx.kwSmoke;
    // Written with the stale stamps, nothing is kept and the moved rows are named.
    QCOMPARE(names(ProcessFieldsStore::apply(db, selection, f, fx.b.user, Values::now())),
             (QStringList{"Cancel order", "Print invoice"}));
    QCOMPARE(repo.snapshot({{"tProcess", "iProcessKey"}}), before);
    QCOMPARE(repo.count("tKeywordRel"), 0);
    QVERIFY(!db.inTransaction());

    // The others, as the user agreed to: only they change.
    Selection rest{selection[0]};
    QVERIFY(ProcessFieldsStore::apply(db, rest, f, fx.b.user, Values::now()).isEmpty());
    QCOMPARE(
        repo.value("SELECT iProcessStatusKey FROM tProcess WHERE iProcessKey = ?", {fx.keys[0]})
            .toInt(),
        fx.b.development);
    QCOMPARE(
        repo.value("SELECT iProcessStatusKey FROM tProcess WHERE iProcessKey = ?", {fx.keys[1]})
            .toInt(),
        fx.b.planning);
}

void tst_processfields::aFailureRollsEverythingBack_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("the middle row's update") << "update";
    QTest::newRow("the keywords after the fields") << "keyword";
}

void tst_processfields::aFailureRollsEverythingBack()
{
    QFETCH(QString, failing);
    TestRepo repo;
    Fixture fx(repo);
    Db& db = repo.db();
    const Selection selection = ProcessFieldsStore::read(db, fx.keys);
    if (failing == "update")
        repo.failUpdatesOf("tProcess", "iProcessKey", fx.keys[1]);
    else
        repo.failInsertsInto("tKeywordRel");
    const QStringList before =
        repo.snapshot({{"tProcess", "iProcessKey"}, {"tKeywordRel", "iKeywordRelKey"}});
    Fields f;
    f.ownerKey = fx.b.user;
    f.addKeyword = fx.kwSmoke;
    QVERIFY_THROWS_EXCEPTION(DbError,
                             ProcessFieldsStore::apply(db, selection, f, fx.b.user, Values::now()));
    QVERIFY(!db.inTransaction());
    repo.clearFailures();
    QCOMPARE(repo.snapshot({{"tProcess", "iProcessKey"}, {"tKeywordRel", "iKeywordRelKey"}}),
             before);
}

void tst_processfields::filterNarrowsByEachAttribute_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << "" << QStringList{"A", "B", "C", "D"};
    QTest::newRow("status") << "status" << QStringList{"B"};
    QTest::newRow("owner") << "owner" << QStringList{"A", "C"};
    QTest::newRow("owner none") << "owner0" << QStringList{"B", "D"};
    QTest::newRow("role none") << "role0" << QStringList{"B", "C", "D"};
    QTest::newRow("keyword") << "keyword" << QStringList{"C"};
    QTest::newRow("requirement") << "requirement" << QStringList{"A"};
    QTest::newRow("requirement none") << "requirement0" << QStringList{"B", "C"};
    QTest::newRow("manual") << "manual" << QStringList{"B", "D"};
    QTest::newRow("automated") << "automated" << QStringList{"A", "C"};
    QTest::newRow("state") << "state" << QStringList{"D"};
    QTest::newRow("in no cycle") << "nocycle" << QStringList{"B", "C", "D"};
    QTest::newRow("names no requirement") << "noreq" << QStringList{"B", "C", "D"};
    QTest::newRow("owner and automated") << "owner,automated" << QStringList{"A", "C"};
    QTest::newRow("owner and keyword") << "owner,keyword" << QStringList{"C"};
}

void tst_processfields::filterNarrowsByEachAttribute()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int role = repo.insert("tRole", {{"sRoleName", "Clerk"}}, "iRoleKey");
    const int req = repo.insert("tRequirement",
                                {{"iRequirementAppVerKey", b.version}, {"sRequirementName", "R-1"}},
                                "iRequirementKey");
    const int kw = repo.insert("tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "smoke"}},
                               "iKeywordKey");
    QMap<int, QString> byKey;
    byKey.insert(repo.addProcess(b.version, b.planning, "A",
                                 {{"iProcessOwnerKey", b.user},
                                  {"iProcessRoleKey", role},
                                  {"iProcessRequirementKey", req},
                                  {"bProcessIsAutomated", true}}),
                 "A");
    byKey.insert(
        repo.addProcess(b.version, b.development, "B",
                        {{"iProcessOwnerKey", QVariant()}, {"bProcessIsAutomated", QVariant()}}),
        "B");
    const int c = repo.addProcess(b.version, b.planning, "C",
                                  {{"iProcessOwnerKey", b.user}, {"bProcessIsAutomated", true}});
    byKey.insert(c, "C");
    // D names a requirement that is gone, and is a state process.
    byKey.insert(repo.addProcess(b.version, b.planning, "D",
                                 {{"iProcessType", 1},
                                  {"iProcessRequirementKey", 4242},
                                  {"bProcessIsAutomated", false}}),
                 "D");
    repo.addProcess(b.version2, b.development, "other version");
    repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", kw}, {"iKeywordRelProcessKey", c}});
    const int cycle = repo.addCycle(b.version, b.planning, "Nightly");
    repo.addCyclePosition(cycle, byKey.key("A"), 1);
    // A position of a cycle that is gone holds nothing.
    repo.addCyclePosition(9999, byKey.key("B"), 1);

    Filter f;
    for (const QString& part : condition.split(',', Qt::SkipEmptyParts)) {
        if (part == "status")
            f.statusKey = b.development;
        if (part == "owner")
            f.ownerKey = b.user;
        if (part == "owner0")
            f.ownerKey = 0;
        if (part == "role0")
            f.roleKey = 0;
        if (part == "keyword")
            f.keywordKey = kw;
        if (part == "requirement")
            f.requirementKey = req;
        if (part == "requirement0")
            f.requirementKey = 0;
        if (part == "manual")
            f.automated = false;
        if (part == "automated")
            f.automated = true;
        if (part == "state")
            f.stateOnly = true;
        if (part == "nocycle")
            f.inNoCycle = true;
        if (part == "noreq")
            f.noRequirement = true;
    }
    QStringList got;
    for (int k : ProcessFieldsStore::filtered(repo.db(), b.version, f))
        got << byKey.value(k, "?");
    got.sort();
    QCOMPARE(got, expected);
}

TARSEL_TEST_MAIN(tst_processfields)
#include "tst_processfields.moc"
