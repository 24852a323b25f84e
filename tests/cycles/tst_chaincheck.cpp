#include "TestRepo.h"
#include "cycles/CycleStore.h"
#include "sequence/ChainCheck.h"

#include <QHash>
#include <QSqlQuery>

using ChainCheck::Finding;
using ChainCheck::Kind;

namespace {

QString kindName(Kind k)
{
    switch (k) {
    case Kind::ProcessGone:
        return "ProcessGone";
    case Kind::DependencyLater:
        return "DependencyLater";
    case Kind::DependencyAbsent:
        return "DependencyAbsent";
    case Kind::DependencyGone:
        return "DependencyGone";
    case Kind::DependencyLoop:
        return "DependencyLoop";
    case Kind::StartStateGone:
        return "StartStateGone";
    case Kind::StartStateNotState:
        return "StartStateNotState";
    case Kind::CycleGone:
        return "CycleGone";
    case Kind::CycleDependencyLater:
        return "CycleDependencyLater";
    case Kind::CycleDependencyAbsent:
        return "CycleDependencyAbsent";
    case Kind::CycleDependencyGone:
        return "CycleDependencyGone";
    }
    return "?";
}

// A small repository described in a few words. A process is "Name", with ">Dep" for its
// dependency and "@State" for its starting state ("-" stores NULL), and a leading "*" makes it
// a state process. A cycle is "Name=A,B" with an optional ">Cycle" for its own dependency.
// References are set after every row exists, so they may point forward or loop.
class Chains {
public:
    Chains()
        : b(repo.seedBasics())
    {
    }

    void processes(const QStringList& entries)
    {
        QVector<std::pair<QString, QString>> deps, starts;
        for (QString entry : entries) {
            const bool state = entry.startsWith('*');
            if (state)
                entry.remove(0, 1);
            QString start, dep;
            if (const int at = entry.indexOf('@'); at >= 0) {
                start = entry.mid(at + 1);
                entry.truncate(at);
            }
            if (const int gt = entry.indexOf('>'); gt >= 0) {
                dep = entry.mid(gt + 1);
                entry.truncate(gt);
            }
            process[entry] = repo.insert("tProcess",
                                        {{"sProcessName", entry},
                                         {"iProcessVerKey", b.version},
                                         {"iProcessType", state ? 1 : 0},
                                         {"iProcessStatusKey", b.planning},
                                         {"iProcessDependencyKey", 0},
                                         {"iProcessStartStateKey", 0}},
                                        "iProcessKey");
            if (!dep.isEmpty())
                deps.push_back({entry, dep});
            if (!start.isEmpty())
                starts.push_back({entry, start});
        }
        auto link = [&](const char* column, const auto& refs) {
            for (const auto& [name, target] : refs)
                repo.db().exec(
                    QString("UPDATE tProcess SET %1 = ? WHERE iProcessKey = ?").arg(column),
                    {target == "-" ? QVariant() : QVariant(process.value(target)),
                     process.value(name)});
        };
        link("iProcessDependencyKey", deps);
        link("iProcessStartStateKey", starts);
    }

    void cycles(const QStringList& entries)
    {
        QVector<std::pair<QString, QString>> deps;
        for (QString entry : entries) {
            QString dep;
            if (const int gt = entry.indexOf('>'); gt >= 0) {
                dep = entry.mid(gt + 1);
                entry.truncate(gt);
            }
            const QString name = entry.section('=', 0, 0);
            const QStringList members = entry.section('=', 1).split(',', Qt::SkipEmptyParts);
            const int c = repo.insert("tCycle",
                                      {{"sCycleName", name},
                                       {"iCycleVerKey", b.version},
                                       {"iCycleStatusKey", b.planning},
                                       {"iCycleDependencyKey", 0}},
                                      "iCycleKey");
            cycle[name] = c;
            int n = 0;
            for (const QString& m : members)
                repo.insert("tCycleProcess", {{"iCycleKey", c},
                                              {"iProcessKey", process.value(m)},
                                              {"iProcessSequenceNum", ++n}});
            if (!dep.isEmpty())
                deps.push_back({name, dep});
        }
        for (const auto& [name, target] : deps)
            repo.db().exec("UPDATE tCycle SET iCycleDependencyKey = ? WHERE iCycleKey = ?",
                           {cycle.value(target), cycle.value(name)});
    }

    int schedule(const QStringList& members)
    {
        const int s = repo.insert(
            "tSchedule", {{"sScheduleName", "Release"}, {"iScheduleEnvironKey", b.environment}},
            "iScheduleKey");
        int n = 0;
        for (const QString& m : members)
            repo.addSchedulePosition(s, cycle.value(m), b.version, ++n);
        return s;
    }

    // Removes rows the way another module would: what names them keeps the key.
    void removeProcess(const QString& name)
    {
        repo.db().exec("DELETE FROM tProcess WHERE iProcessKey = ?", {process.value(name)});
    }
    void removeCycle(const QString& name)
    {
        repo.db().exec("DELETE FROM tCycle WHERE iCycleKey = ?", {cycle.value(name)});
    }

    // "#Name" in an expected text stands for "key N" of that (removed) row.
    QString expand(QString text) const
    {
        for (auto it = process.cbegin(); it != process.cend(); ++it)
            text.replace("#" + it.key() + ")", QString("key %1)").arg(it.value()));
        for (auto it = cycle.cbegin(); it != cycle.cend(); ++it)
            text.replace("#" + it.key() + ")", QString("key %1)").arg(it.value()));
        return text;
    }
    QStringList expand(const QStringList& texts) const
    {
        QStringList out;
        for (const QString& t : texts)
            out << expand(t);
        return out;
    }

    TestRepo repo;
    TestRepo::Basics b;
    QHash<QString, int> process, cycle;
};

// "row kind: text" per finding, in the order given.
QStringList described(const ChainCheck::Findings& findings)
{
    QStringList out;
    for (const Finding& f : findings)
        out << QString("%1 %2: %3").arg(f.row).arg(kindName(f.kind), f.text);
    return out;
}

QStringList names(const NamedKeys& keys)
{
    QStringList out;
    for (const auto& k : keys)
        out << k.name;
    return out;
}

} // namespace

class tst_chaincheck : public QObject {
    Q_OBJECT
private slots:
    void cycleRules_data();
    void cycleRules();
    void heldCycleFindsWhatTheStoredCheckFinds_data() { cycleRules_data(); }
    void heldCycleFindsWhatTheStoredCheckFinds();
    void findingCarriesItsPosition();
    void findingsFollowSequenceEdits();
    void recheckAfterAnEditFindsWhatTheWholeCheckFinds_data();
    void recheckAfterAnEditFindsWhatTheWholeCheckFinds();
    void manyCyclesAtOnce();
    void scheduleRules_data();
    void scheduleRules();
    void scheduleFindingCarriesBothPositions();
    void cyclesUsingAProcess();
    void dependentsOfAProcess();
    void coverageCounts();
};

void tst_chaincheck::cycleRules_data()
{
    QTest::addColumn<QStringList>("processes");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("expected");

    const QStringList openSearch{"Open", "Search>Open"};
    QTest::newRow("dependency earlier")
        << openSearch << QStringList{"Open", "Search"} << QStringList{} << QStringList{};
    QTest::newRow("dependency later")
        << openSearch << QStringList{"Search", "Open"} << QStringList{}
        << QStringList{"0 DependencyLater: Search depends on Open, which comes later in the cycle"};
    QTest::newRow("dependency both earlier and later")
        << openSearch << QStringList{"Open", "Search", "Open"} << QStringList{} << QStringList{};
    QTest::newRow("dependency absent")
        << openSearch << QStringList{"Search"} << QStringList{}
        << QStringList{"0 DependencyAbsent: Search depends on Open, which is not in the cycle"};
    QTest::newRow("dependency vanished")
        << openSearch << QStringList{"Search"} << QStringList{"Open"}
        << QStringList{"0 DependencyGone: Search depends on a process that no longer exists "
                       "(#Open)"};
    QTest::newRow("NULL references are none")
        << QStringList{"Open>-@-"} << QStringList{"Open"} << QStringList{} << QStringList{};
    QTest::newRow("loop of two")
        << QStringList{"A>B", "B>A"} << QStringList{"A", "B"} << QStringList{}
        << QStringList{"0 DependencyLater: A depends on B, which comes later in the cycle",
                       "0 DependencyLoop: A depends on itself: A \u2192 B \u2192 A",
                       "1 DependencyLoop: B depends on itself: B \u2192 A \u2192 B"};
    QTest::newRow("loop of three through a process outside the cycle")
        << QStringList{"A>B", "B>C", "C>A"} << QStringList{"B", "A"} << QStringList{}
        << QStringList{"0 DependencyAbsent: B depends on C, which is not in the cycle",
                       "0 DependencyLoop: B depends on itself: B \u2192 C \u2192 A \u2192 B",
                       "1 DependencyLoop: A depends on itself: A \u2192 B \u2192 C \u2192 A"};
    QTest::newRow("depends on itself") << QStringList{"A>A"} << QStringList{"A"} << QStringList{}
                                       << QStringList{"0 DependencyLoop: A depends on itself"};
    // Only the loop's members are in a loop; a process leading into it is not.
    QTest::newRow("chain into a loop")
        << QStringList{"A>B", "B>C", "C>B"} << QStringList{"A"} << QStringList{}
        << QStringList{"0 DependencyAbsent: A depends on B, which is not in the cycle"};
    QTest::newRow("starting state anywhere")
        << QStringList{"*Login", "Search@Login"} << QStringList{"Search"} << QStringList{}
        << QStringList{};
    QTest::newRow("starting state no longer a state process")
        << QStringList{"Login", "Search@Login"} << QStringList{"Login", "Search"} << QStringList{}
        << QStringList{"1 StartStateNotState: Search starts from Login, which is no longer a state "
                       "process"};
    QTest::newRow("starting state vanished")
        << QStringList{"*Login", "Search@Login"} << QStringList{"Search"} << QStringList{"Login"}
        << QStringList{"0 StartStateGone: Search starts from a state process that no longer "
                       "exists (#Login)"};
    QTest::newRow("process of the position vanished")
        << QStringList{"Open", "Search>Open"} << QStringList{"Open", "Search"}
        << QStringList{"Open"}
        << QStringList{"0 ProcessGone: The process at this position no longer exists (#Open)",
                       "1 DependencyGone: Search depends on a process that no longer exists "
                       "(#Open)"};
    QTest::newRow("several at one position, in a fixed order")
        << QStringList{"Open", "State", "Search>Open@State"} << QStringList{"Search", "Open"}
        << QStringList{}
        << QStringList{"0 DependencyLater: Search depends on Open, which comes later in the cycle",
                       "0 StartStateNotState: Search starts from State, which is no longer a "
                       "state process"};
}

void tst_chaincheck::cycleRules()
{
    QFETCH(QStringList, processes);
    QFETCH(QStringList, members);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, expected);
    Chains c;
    c.processes(processes);
    c.cycles({"Nightly=" + members.join(',')});
    for (const QString& name : removed)
        c.removeProcess(name);
    QCOMPARE(described(ChainCheck::checkCycle(c.repo.db(), c.cycle["Nightly"])),
             c.expand(expected));
}

// The check of a cycle its caller holds (a carry just wrote it) finds what the check of the
// stored cycle finds, at the same positions: with the positions' processes held, and with none
// held (each read by its key, a gone one found gone).
void tst_chaincheck::heldCycleFindsWhatTheStoredCheckFinds()
{
    QFETCH(QStringList, processes);
    QFETCH(QStringList, members);
    QFETCH(QStringList, removed);
    Chains c;
    c.processes(processes);
    c.cycles({"Nightly=" + members.join(',')});
    for (const QString& name : removed)
        c.removeProcess(name);
    Db& db = c.repo.db();
    const int cycle = c.cycle["Nightly"];
    const ChainCheck::Findings stored = ChainCheck::checkCycle(db, cycle);

    QVector<ChainCheck::HeldPosition> positions;
    QSqlQuery q = db.exec("SELECT iCycleProcessKey, iProcessSequenceNum, iProcessKey FROM "
                          "tCycleProcess WHERE iCycleKey = ? ORDER BY iProcessSequenceNum, "
                          "iCycleProcessKey",
                          {cycle});
    while (q.next())
        positions.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    QHash<int, ChainCheck::HeldProcess> all;
    QSqlQuery p = db.exec("SELECT p.iProcessKey, p.iProcessDependencyKey, p.iProcessStartStateKey, "
                          "p.iProcessType, p.sProcessName FROM tProcess p JOIN tCycleProcess cp "
                          "ON cp.iProcessKey = p.iProcessKey WHERE cp.iCycleKey = ?",
                          {cycle});
    while (p.next())
        all.insert(p.value(0).toInt(), {p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt(),
                                        p.value(3).toInt(), p.value(4).toString()});
    for (const auto& held : {all, QHash<int, ChainCheck::HeldProcess>{}}) {
        const ChainCheck::Findings found = ChainCheck::checkHeldCycle(db, positions, held);
        QCOMPARE(described(found), described(stored));
        for (qsizetype i = 0; i < stored.size(); ++i) {
            QCOMPARE(found[i].positionKey, stored[i].positionKey);
            QCOMPARE(found[i].sequence, stored[i].sequence);
            QCOMPARE(found[i].names, stored[i].names);
        }
    }
}

void tst_chaincheck::findingCarriesItsPosition()
{
    Chains c;
    c.processes({"Open", "Search>Open"});
    c.cycles({"Nightly=Open"});
    // Numbers as another module left them: gaps, and the list order from them.
    const int search = c.repo.insert("tCycleProcess",
                                     {{"iCycleKey", c.cycle["Nightly"]},
                                      {"iProcessKey", c.process["Search"]},
                                      {"iProcessSequenceNum", 0}},
                                     "iCycleProcessKey");
    c.repo.db().exec("UPDATE tCycleProcess SET iProcessSequenceNum = 7 WHERE iProcessKey = ?",
                     {c.process["Open"]});
    const auto findings = ChainCheck::checkCycle(c.repo.db(), c.cycle["Nightly"]);
    QCOMPARE(findings.size(), 1);
    const Finding& f = findings[0];
    QCOMPARE(f.positionKey, search);
    QCOMPARE(f.row, 0);
    QCOMPARE(f.sequence, 0);
    QCOMPARE(f.cyclePositionKey, 0);
    QCOMPARE(f.kind, Kind::DependencyLater);
    QCOMPARE(f.names, QStringList({"Search", "Open"}));
}

void tst_chaincheck::findingsFollowSequenceEdits()
{
    Chains c;
    c.processes({"Open", "Search>Open", "Close>Search"});
    c.cycles({"Nightly=Search,Close"});
    Db& db = c.repo.db();
    const int nightly = c.cycle["Nightly"];
    QCOMPARE(
        described(ChainCheck::checkCycle(db, nightly)),
        QStringList({"0 DependencyAbsent: Search depends on Open, which is not in the cycle"}));

    Transaction t(db);
    const auto open = CycleStore::insertPosition(db, nightly, c.process["Open"], 0);
    QCOMPARE(described(ChainCheck::checkCycle(db, nightly)), QStringList());

    CycleStore::removePosition(db, nightly, open.key);
    CycleStore::insertPosition(db, nightly, c.process["Open"], 2);
    QCOMPARE(described(ChainCheck::checkCycle(db, nightly)),
             QStringList({"0 DependencyLater: Search depends on Open, which comes later in the "
                          "cycle"}));
    t.commit();
}

void tst_chaincheck::recheckAfterAnEditFindsWhatTheWholeCheckFinds_data()
{
    // An edit of the long cycle below; `names` are the processes inserted, or those whose first
    // positions are removed or moved; `row` where they go.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("row");
    QTest::newRow("dependency inserted before its dependent")
        << "insert" << QStringList{"Open"} << 0;
    QTest::newRow("dependency inserted after it") << "insert" << QStringList{"Open"} << 700;
    QTest::newRow("dependent inserted before the dependency")
        << "insert" << QStringList{"Search"} << 0;
    QTest::newRow("several, one naming a process gone")
        << "insert" << QStringList{"Close", "Orphan", "Start"} << 300;
    QTest::newRow("a loop's member inserted") << "insert" << QStringList{"A"} << 5;
    QTest::newRow("the only dependency removed") << "remove" << QStringList{"Open"} << 0;
    QTest::newRow("a dependent and a loop's member removed")
        << "remove" << QStringList{"Search", "B"} << 0;
    QTest::newRow("dependency moved to the end") << "move" << QStringList{"Open"} << 10000;
    QTest::newRow("dependent moved to the top") << "move" << QStringList{"Close"} << 0;
    QTest::newRow("a position whose process is gone moved") << "move" << QStringList{"Gone"} << 2;
}

void tst_chaincheck::recheckAfterAnEditFindsWhatTheWholeCheckFinds()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, names);
    QFETCH(int, row);
    Chains c;
    c.processes({"Open", "Search>Open", "Close>Search", "A>B", "B>A", "Login", "Start@Login",
                 "*State", "Ready@State", "Gone", "Lost", "Orphan>Lost", "Filler"});
    // Long enough to be judged in part; the processes with findings spread among the fillers.
    QStringList members;
    const QStringList spread{"Close", "Search", "Open", "B", "Start", "Ready", "Gone", "Search"};
    for (int i = 0; i < 640; ++i)
        members << (i % 80 == 40 ? spread[i / 80] : QStringLiteral("Filler"));
    c.cycles({"Long=" + members.join(',')});
    c.removeProcess("Gone");
    c.removeProcess("Lost");
    Db& db = c.repo.db();
    const int cycle = c.cycle["Long"];
    const ChainCheck::Findings before = ChainCheck::checkCycle(db, cycle);
    QVERIFY(before.size() >= 6);

    const QVector<int> order = CycleStore::sequenceKeys(db, cycle);
    const auto firstOf = [&](const QString& name) {
        QSqlQuery q = db.exec("SELECT iCycleProcessKey FROM tCycleProcess WHERE iCycleKey = ? AND "
                              "iProcessKey = ? ORDER BY iProcessSequenceNum, iCycleProcessKey",
                              {cycle, c.process.value(name)});
        return q.next() ? q.value(0).toInt() : 0;
    };
    ChainCheck::Edit done;
    Transaction t(db);
    if (edit == "insert") {
        QVector<int> processes;
        for (const QString& n : names)
            processes << c.process.value(n);
        for (const auto& p : CycleStore::insertPositions(db, cycle, processes, row))
            done.positions << p.key;
        done.processes = processes;
    } else {
        QVector<int> positions;
        for (const QString& n : names)
            positions << firstOf(n);
        QVERIFY(!positions.contains(0));
        if (edit == "remove") {
            for (const auto& r : CycleStore::removePositions(db, cycle, positions))
                done.processes << r.processKey;
        } else {
            done.positions =
                CycleStore::movePositions(db, cycle, positions, Sequence::Move::toRow(row)).keys;
        }
    }
    const QVector<int> after = CycleStore::sequenceKeys(db, cycle);
    QVERIFY(after != order);
    const ChainCheck::Findings whole = ChainCheck::checkCycle(db, cycle);
    const ChainCheck::Findings judged = ChainCheck::recheckCycle(db, cycle, before, after, done);
    QCOMPARE(described(judged), described(whole));
    for (qsizetype i = 0; i < whole.size(); ++i) {
        QCOMPARE(judged[i].positionKey, whole[i].positionKey);
        QCOMPARE(judged[i].sequence, whole[i].sequence);
        QCOMPARE(judged[i].names, whole[i].names);
    }
    t.commit();
}

void tst_chaincheck::manyCyclesAtOnce()
{
    Chains c;
    c.processes({"Open", "Search>Open"});
    c.cycles({"Good=Open,Search", "Bad=Search", "Empty="});
    const auto all =
        ChainCheck::checkCycles(c.repo.db(), {c.cycle["Good"], c.cycle["Bad"], c.cycle["Empty"]});
    // The dependency in another cycle does not count; cycles without findings are left out.
    QCOMPARE(all.keys(), QList<int>({c.cycle["Bad"]}));
    QCOMPARE(
        described(all.value(c.cycle["Bad"])),
        QStringList({"0 DependencyAbsent: Search depends on Open, which is not in the cycle"}));
}

void tst_chaincheck::scheduleRules_data()
{
    QTest::addColumn<QStringList>("processes");
    QTest::addColumn<QStringList>("cycles");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("expected");

    const QStringList openSearch{"Open", "Search>Open"};
    const QStringList split{"First=Open", "Second=Search"};
    QTest::newRow("dependency in an earlier cycle")
        << openSearch << split << QStringList{"First", "Second"} << QStringList{} << QStringList{};
    QTest::newRow("dependency in a later cycle")
        << openSearch << split << QStringList{"Second", "First"} << QStringList{}
        << QStringList{"0 DependencyLater: In Second: Search depends on Open, which comes later "
                       "in the schedule"};
    QTest::newRow("dependency in no cycle of the schedule")
        << openSearch << split << QStringList{"Second"} << QStringList{}
        << QStringList{"0 DependencyAbsent: In Second: Search depends on Open, which is not in "
                       "the schedule"};
    QTest::newRow("a cycle again later is no fault")
        << openSearch << split << QStringList{"Second", "First", "Second"} << QStringList{}
        << QStringList{"0 DependencyLater: In Second: Search depends on Open, which comes later "
                       "in the schedule"};
    QTest::newRow("loop across cycles")
        << QStringList{"A>B", "B>A"} << QStringList{"First=A", "Second=B"}
        << QStringList{"First", "Second"} << QStringList{}
        << QStringList{"0 DependencyLater: In First: A depends on B, which comes later in the "
                       "schedule",
                       "0 DependencyLoop: In First: A depends on itself: A \u2192 B \u2192 A",
                       "1 DependencyLoop: In Second: B depends on itself: B \u2192 A \u2192 B"};

    const QStringList chained{"Nightly=", "Weekly=>Nightly"};
    QTest::newRow("cycle dependency earlier")
        << QStringList{} << chained << QStringList{"Nightly", "Weekly"} << QStringList{}
        << QStringList{};
    QTest::newRow("cycle dependency later")
        << QStringList{} << chained << QStringList{"Weekly", "Nightly"} << QStringList{}
        << QStringList{"0 CycleDependencyLater: Weekly depends on the cycle Nightly, which comes "
                       "later in the schedule"};
    QTest::newRow("cycle dependency absent")
        << QStringList{} << chained << QStringList{"Weekly"} << QStringList{}
        << QStringList{"0 CycleDependencyAbsent: Weekly depends on the cycle Nightly, which is "
                       "not in the schedule"};
    QTest::newRow("cycle dependency vanished")
        << QStringList{} << chained << QStringList{"Weekly"} << QStringList{"Nightly"}
        << QStringList{"0 CycleDependencyGone: Weekly depends on a cycle that no longer exists "
                       "(#Nightly)"};
    QTest::newRow("cycle depends on itself")
        << QStringList{} << QStringList{"Nightly=>Nightly"} << QStringList{"Nightly"}
        << QStringList{} << QStringList{"0 CycleDependencyLater: Nightly depends on itself"};
    // A cycle that is gone runs nothing: its positions left behind do not count.
    QTest::newRow("cycle of the position vanished")
        << openSearch << QStringList{"First=Open", "Second=Search>First"}
        << QStringList{"First", "Second"} << QStringList{"First"}
        << QStringList{"0 CycleGone: The cycle at this position no longer exists (#First)",
                       "1 CycleDependencyGone: Second depends on a cycle that no longer exists "
                       "(#First)",
                       "1 DependencyAbsent: In Second: Search depends on Open, which is not in "
                       "the schedule"};
}

void tst_chaincheck::scheduleRules()
{
    QFETCH(QStringList, processes);
    QFETCH(QStringList, cycles);
    QFETCH(QStringList, members);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, expected);
    Chains c;
    c.processes(processes);
    c.cycles(cycles);
    const int s = c.schedule(members);
    for (const QString& name : removed)
        c.removeCycle(name);
    QCOMPARE(described(ChainCheck::checkSchedule(c.repo.db(), s)), c.expand(expected));
}

void tst_chaincheck::scheduleFindingCarriesBothPositions()
{
    Chains c;
    c.processes({"Open", "Search>Open", "Close"});
    c.cycles({"First=Close,Search", "Second=Open"});
    const int s = c.schedule({"First", "Second"});
    const auto findings = ChainCheck::checkSchedule(c.repo.db(), s);
    QCOMPARE(findings.size(), 1);
    const Finding& f = findings[0];
    QCOMPARE(f.positionKey, c.repo
                                .value("SELECT iScheduleCycleKey FROM tScheduleCycles "
                                       "WHERE iCycleKey = ?",
                                       {c.cycle["First"]})
                                .toInt());
    QCOMPARE(f.row, 0);
    QCOMPARE(f.sequence, 1);
    QCOMPARE(f.cyclePositionKey,
             c.repo
                 .value("SELECT iCycleProcessKey FROM tCycleProcess WHERE iProcessKey = ?",
                        {c.process["Search"]})
                 .toInt());
    QCOMPARE(f.cycleSequence, 2);
    QCOMPARE(f.names, QStringList({"Search", "Open"}));
}

void tst_chaincheck::cyclesUsingAProcess()
{
    Chains c;
    c.processes({"Open", "Other"});
    c.cycles({"Weekly=Open,Other,Open", "Nightly=Open", "Gone=Open", "Unrelated=Other"});
    c.removeCycle("Gone");
    // Each cycle once, by name; positions of a cycle that is gone do not count.
    QCOMPARE(names(ChainCheck::cyclesUsing(c.repo.db(), c.process["Open"])),
             QStringList({"Nightly", "Weekly"}));
    QCOMPARE(ChainCheck::cyclesUsing(c.repo.db(), c.process["Open"]).first().key,
             c.cycle["Nightly"]);
}

void tst_chaincheck::dependentsOfAProcess()
{
    Chains c;
    c.processes({"*Login", "Search>Login", "Report@Login", "Both>Login@Login", "Else>Search"});
    const auto found = ChainCheck::dependents(c.repo.db(), c.process["Login"]);
    QStringList shown;
    for (const auto& d : found)
        shown << QString("%1 %2 %3").arg(d.name).arg(d.asDependency).arg(d.asStartState);
    QCOMPARE(shown, QStringList({"Both 1 1", "Report 0 1", "Search 1 0"}));
    QCOMPARE(found.first().key, c.process["Both"]);
    QVERIFY(ChainCheck::dependents(c.repo.db(), c.process["Else"]).isEmpty());
}

void tst_chaincheck::coverageCounts()
{
    Chains c;
    auto requirement = [&](const char* name, int version) {
        return c.repo.insert("tRequirement",
                             {{"sRequirementName", name}, {"iRequirementAppVerKey", version}},
                             "iRequirementKey");
    };
    const int logIn = requirement("Log in", c.b.version);
    const int search = requirement("Search", c.b.version);
    const int none = requirement("Print", c.b.version);
    const int other = requirement("Elsewhere", c.b.version2);
    c.processes({"A", "B", "C"});
    auto names = [&](const char* process, int req) {
        c.repo.db().exec("UPDATE tProcess SET iProcessRequirementKey = ? WHERE iProcessKey = ?",
                         {req, c.process[process]});
    };
    names("A", logIn);
    names("B", logIn);
    names("C", search);
    const QHash<int, int> expected{{logIn, 2}, {search, 1}, {none, 0}};
    QCOMPARE(ChainCheck::coverage(c.repo.db(), c.b.version), expected);
    QCOMPARE(ChainCheck::coverage(c.repo.db(), c.b.version2), (QHash<int, int>{{other, 0}}));
}

TARSEL_TEST_MAIN(tst_chaincheck)
#include "tst_chaincheck.moc"
