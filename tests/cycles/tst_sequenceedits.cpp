#include "TestRepo.h"
#include "cycles/CycleStore.h"
#include "data/Sequence.h"
#include "schedules/ScheduleStore.h"
#include "sequence/SequenceUndo.h"

#include <QSqlQuery>

// Moves, several inserts and removals at once, and their undo, on a cycle's processes and a
// schedule's cycles: positions keep their keys and their own data, numbers stay 1..n, and a
// failed edit leaves the repository as it was.
class tst_sequenceedits : public QObject {
    Q_OBJECT
private slots:
    void moveKeepsKeysDataAndOrder_data();
    void moveKeepsKeysDataAndOrder();
    void moveMakesStoredNumbersWhole_data();
    void moveMakesStoredNumbersWhole();
    void severalInsertedAtOnePlace_data();
    void severalInsertedAtOnePlace();
    void severalRemovedComeBackWithTheirData_data();
    void severalRemovedComeBackWithTheirData();
    void undoWalksBackThroughMixedEdits_data();
    void undoWalksBackThroughMixedEdits();
    void failedEditChangesNothing_data();
    void failedEditChangesNothing();
    void removedPositionComesBackWhenItsItemIsGone_data();
    void removedPositionComesBackWhenItsItemIsGone();
    void editsOfThousandsAtOnce_data();
    void editsOfThousandsAtOnce();
};

namespace {

// One owner with a sequence of positions named A, B, C, ... each with data of its own: a
// cycle's processes (binding) or a schedule's cycles (version).
struct Fixture {
    TestRepo repo;
    bool cycle = true;
    int owner = 0, otherOwner = 0;
    QHash<QString, int> items; // process or cycle by name
    TestRepo::Basics b;

    explicit Fixture(const QString& kind, const QString& names = QStringLiteral("ABCDE"))
        : cycle(kind == QLatin1String("cycle"))
    {
        b = repo.seedBasics();
        for (const QChar c : QStringLiteral("ABCDEXYZ"))
            items.insert(QString(c), cycle ? process(QString(c)) : cycleRow(QString(c)));
        owner = cycle ? cycleRow(QStringLiteral("Main")) : scheduleRow(QStringLiteral("Main"));
        otherOwner =
            cycle ? cycleRow(QStringLiteral("Other")) : scheduleRow(QStringLiteral("Other"));
        for (qsizetype i = 0; i < names.size(); ++i)
            position(QString(names[i]), int(i) + 1);
    }

    int process(const QString& name)
    {
        return repo.addProcess(b.version, b.planning, name,
                               {{"mProcessDesc", QVariant()},
                                {"bProcessIsAutomated", QVariant()},
                                {"bProcessCompiled", QVariant()}});
    }
    int cycleRow(const QString& name)
    {
        return repo.addCycle(b.version, b.planning, name,
                             {{"mCycleDesc", QVariant()}, {"iCycleCreatorKey", b.user}});
    }
    int scheduleRow(const QString& name)
    {
        return repo.addSchedule(1, b.planning, name,
                                {{"sScheduleDesc", QVariant()}, {"iScheduleCreatorKey", b.user}});
    }
    // The position's own data names it, so a test sees it travel with its position.
    static int dataOf(const QString& name) { return 100 + name[0].unicode(); }
    int position(const QString& name, int number)
    {
        if (cycle)
            return repo.addCyclePosition(
                owner, items[name], number,
                {{"iCycleProcessRecordKey", dataOf(name)}, {"sCycleProcessData", "Set " + name}});
        return repo.addSchedulePosition(owner, items[name], dataOf(name), number);
    }

    NamedKeys sequence()
    {
        return cycle ? CycleStore::sequence(repo.db(), owner)
                     : ScheduleStore::sequence(repo.db(), owner);
    }
    QString names()
    {
        QString s;
        for (const NamedKey& e : sequence())
            s += e.name;
        return s;
    }
    QVector<int> keys()
    {
        QVector<int> k;
        for (const NamedKey& e : sequence())
            k << e.key;
        return k;
    }
    QVector<int> keysAt(const QVector<int>& rows)
    {
        const QVector<int> all = keys();
        QVector<int> k;
        for (int r : rows)
            k << all.value(r, 999999);
        return k;
    }
    // Every position as "name:number:data", in list order: numbers 1..n and each position's
    // data still its own.
    QStringList rows()
    {
        QSqlQuery q =
            cycle ? repo.db().exec("SELECT p.sProcessName, cp.iProcessSequenceNum, "
                                   "cp.iCycleProcessRecordKey, cp.sCycleProcessData "
                                   "FROM tCycleProcess cp JOIN tProcess p ON p.iProcessKey = "
                                   "cp.iProcessKey WHERE cp.iCycleKey = ? "
                                   "ORDER BY cp.iProcessSequenceNum, cp.iCycleProcessKey",
                                   {owner})
                  : repo.db().exec("SELECT c.sCycleName, sc.iCycleSequenceNum, "
                                   "sc.iCycleVerKey, 'v' FROM tScheduleCycles sc "
                                   "JOIN tCycle c ON c.iCycleKey = sc.iCycleKey "
                                   "WHERE sc.iScheduleKey = ? "
                                   "ORDER BY sc.iCycleSequenceNum, sc.iScheduleCycleKey",
                                   {owner});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    }
    static QStringList expectedRows(const QString& names, bool cycle)
    {
        QStringList out;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString n(names[i]);
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(n)
                       .arg(i + 1)
                       .arg(dataOf(n))
                       .arg(cycle ? "Set " + n : QStringLiteral("v"));
        }
        return out;
    }
    void checkRows(const QString& names) { QCOMPARE(rows(), expectedRows(names, cycle)); }

    Sequence::Moved move(const QVector<int>& keys, Sequence::Move how)
    {
        return cycle ? CycleStore::movePositions(repo.db(), owner, keys, how)
                     : ScheduleStore::movePositions(repo.db(), owner, keys, how);
    }
    QVector<int> insert(const QString& names, int row)
    {
        if (cycle) {
            QVector<int> processes;
            for (const QChar c : names)
                processes << items[QString(c)];
            QVector<int> keys;
            for (const auto& p : CycleStore::insertPositions(repo.db(), owner, processes, row))
                keys << p.key;
            return keys;
        }
        QVector<ScheduleStore::CycleAt> cycles;
        for (const QChar c : names)
            cycles.push_back({items[QString(c)], dataOf(QString(c))});
        return ScheduleStore::insertPositions(repo.db(), owner, cycles, row);
    }
    // A removal recorded in the undo history.
    void remove(const QVector<int>& keys, SequenceUndo& undo)
    {
        if (cycle)
            undo.recordRemove(std::make_unique<CycleStore::RemovedPositions>(
                CycleStore::removePositions(repo.db(), owner, keys)));
        else
            undo.recordRemove(std::make_unique<ScheduleStore::RemovedPositions>(
                ScheduleStore::removePositions(repo.db(), owner, keys)));
    }
    SequenceUndo undo()
    {
        SequenceUndo u(cycle ? CycleStore::positionStore() : ScheduleStore::positionStore());
        u.open(owner);
        return u;
    }
    // One undo as a page runs it: its own transaction, forgotten once committed.
    QVector<int> undoLast(SequenceUndo& u)
    {
        Transaction t(repo.db());
        const QVector<int> keys = u.undoLast(repo.db());
        t.commit();
        u.undoCommitted();
        return keys;
    }
    QStringList snapshot()
    {
        return repo.snapshot({{"tCycleProcess", "iCycleProcessKey"},
                              {"tScheduleCycles", "iScheduleCycleKey"},
                              {"tCycle", "iCycleKey"},
                              {"tSchedule", "iScheduleKey"}});
    }
};

// Each case on a cycle's sequence and on a schedule's.
void addKinds(const std::function<void(const QString&)>& rowsFor)
{
    rowsFor(QStringLiteral("cycle"));
    rowsFor(QStringLiteral("schedule"));
}

} // namespace

void tst_sequenceedits::moveKeepsKeysDataAndOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVector<int>>("rows"); // the rows of the positions moved
    QTest::addColumn<int>("how");           // -1 up, -2 down, else the target row
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QVector<int>>("toRows");
    addKinds([](const QString& kind) {
        auto row = [&](const char* name, QVector<int> rows, int how, const char* expected,
                       QVector<int> toRows) {
            QTest::newRow(qPrintable(kind + ": " + name))
                << kind << rows << how << QString(expected) << toRows;
        };
        row("one up", {2}, -1, "ACBDE", {1});
        row("one down", {2}, -2, "ABDCE", {3});
        row("the first up stays", {0}, -1, "ABCDE", {0});
        row("the last down stays", {4}, -2, "ABCDE", {4});
        row("two apart up", {1, 3}, -1, "BADCE", {0, 2});
        row("top block up stays, the other moves", {0, 1, 3}, -1, "ABDCE", {0, 1, 2});
        row("down, the last stays", {2, 4}, -2, "ABDCE", {3, 4});
        row("first to the end", {0}, 99, "BCDEA", {4});
        row("last to the top", {4}, 0, "EABCD", {0});
        row("scattered gathered", {0, 2, 4}, 1, "BACED", {1, 2, 3});
        row("given out of order, list order kept", {4, 0}, 0, "AEBCD", {0, 1});
        row("a block past the end stops at the end", {1, 2}, 4, "ADEBC", {3, 4});
    });
}

void tst_sequenceedits::moveKeepsKeysDataAndOrder()
{
    QFETCH(QString, kind);
    QFETCH(QVector<int>, rows);
    QFETCH(int, how);
    QFETCH(QString, expected);
    QFETCH(QVector<int>, toRows);
    Fixture f(kind);
    const QHash<QString, int> keyOf = [&] {
        QHash<QString, int> h;
        for (const NamedKey& e : f.sequence())
            h.insert(e.name, e.key);
        return h;
    }();
    const QVector<int> moving = f.keysAt(rows);
    const Sequence::Move move = how == -1   ? Sequence::Move::up()
                                : how == -2 ? Sequence::Move::down()
                                            : Sequence::Move::toRow(how);
    Sequence::Moved moved;
    {
        Transaction t(f.repo.db());
        moved = f.move(moving, move);
        t.commit();
    }
    QCOMPARE(f.names(), expected);
    f.checkRows(expected);
    // Each position keeps its key.
    for (const NamedKey& e : f.sequence())
        QCOMPARE(e.key, keyOf.value(e.name));
    QCOMPARE(moved.toRows, toRows);
    QVector<int> sortedRows = rows;
    std::sort(sortedRows.begin(), sortedRows.end());
    QCOMPARE(moved.fromRows, sortedRows);
    QCOMPARE(moved.keys, f.keysAt(toRows));

    // Undone, every position is where it was, with its key.
    SequenceUndo undo = f.undo();
    undo.recordMove(moved);
    f.undoLast(undo);
    f.checkRows(QStringLiteral("ABCDE"));
    for (const NamedKey& e : f.sequence())
        QCOMPARE(e.key, keyOf.value(e.name));
    QVERIFY(!undo.canUndo());
}

void tst_sequenceedits::moveMakesStoredNumbersWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("nullNumber");
    addKinds([](const QString& kind) {
        QTest::newRow(qPrintable(kind + ": gaps and repeats")) << kind << false;
        QTest::newRow(qPrintable(kind + ": a NULL number")) << kind << true;
    });
}

void tst_sequenceedits::moveMakesStoredNumbersWhole()
{
    // Other modules' data: numbers with gaps, repeats, even NULL. A move keeps the list order
    // the list showed (each engine's own for a NULL) and leaves the numbers 1..n.
    QFETCH(QString, kind);
    QFETCH(bool, nullNumber);
    Fixture f(kind);
    const char* table = f.cycle ? "tCycleProcess" : "tScheduleCycles";
    const char* number = f.cycle ? "iProcessSequenceNum" : "iCycleSequenceNum";
    const QVector<int> keys = f.keys();
    const QVector<QVariant> numbers{7, 7, 3, nullNumber ? QVariant() : QVariant(20), 40};
    for (int i = 0; i < keys.size(); ++i)
        f.repo.db().exec(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(table, number, f.cycle ? "iCycleProcessKey" : "iScheduleCycleKey"),
            {numbers[i].isValid() ? numbers[i] : QVariant(QMetaType(QMetaType::Int)), keys[i]});
    const QString shown = f.names();
    QCOMPARE(shown.size(), 5);
    {
        Transaction t(f.repo.db());
        f.move(f.keysAt({0}), Sequence::Move::toRow(99));
        t.commit();
    }
    const QString expected = shown.mid(1) + shown[0];
    f.checkRows(expected);
}

void tst_sequenceedits::severalInsertedAtOnePlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    addKinds([](const QString& kind) {
        QTest::newRow(qPrintable(kind + ": at the top")) << kind << "ABC" << 0 << "XYZABC";
        QTest::newRow(qPrintable(kind + ": in the middle")) << kind << "ABC" << 1 << "AXYZBC";
        QTest::newRow(qPrintable(kind + ": at the end")) << kind << "ABC" << 3 << "ABCXYZ";
        QTest::newRow(qPrintable(kind + ": past the end")) << kind << "ABC" << 40 << "ABCXYZ";
        QTest::newRow(qPrintable(kind + ": into an empty list")) << kind << "" << 0 << "XYZ";
    });
}

void tst_sequenceedits::severalInsertedAtOnePlace()
{
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(int, row);
    QFETCH(QString, expected);
    Fixture f(kind, start);
    const QVector<int> before = f.keys();
    QVector<int> inserted;
    {
        Transaction t(f.repo.db());
        inserted = f.insert(QStringLiteral("XYZ"), row);
        t.commit();
    }
    QCOMPARE(f.names(), expected);
    const QVector<int> after = f.keys();
    const int first = int(expected.indexOf('X'));
    QCOMPARE(after.mid(first, 3), inserted);
    QVector<int> others = after;
    others.remove(first, 3);
    QCOMPARE(others, before);
    const QStringList stored = f.rows();
    for (qsizetype i = 0; i < stored.size(); ++i)
        QCOMPARE(stored[i].section(':', 1, 1).toInt(), int(i) + 1);

    // Undone, the inserted positions go and the others stand as before.
    SequenceUndo undo = f.undo();
    undo.recordInsert(inserted);
    f.undoLast(undo);
    f.checkRows(start);
    QCOMPARE(f.keys(), before);
}

void tst_sequenceedits::severalRemovedComeBackWithTheirData_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<QString>("expected");
    addKinds([](const QString& kind) {
        QTest::newRow(qPrintable(kind + ": one")) << kind << QVector<int>{2} << "ABDE";
        QTest::newRow(qPrintable(kind + ": the ends")) << kind << QVector<int>{4, 0} << "BCD";
        QTest::newRow(qPrintable(kind + ": scattered")) << kind << QVector<int>{1, 3} << "ACE";
        QTest::newRow(qPrintable(kind + ": all")) << kind << QVector<int>{0, 1, 2, 3, 4} << "";
    });
}

void tst_sequenceedits::severalRemovedComeBackWithTheirData()
{
    QFETCH(QString, kind);
    QFETCH(QVector<int>, rows);
    QFETCH(QString, expected);
    Fixture f(kind);
    SequenceUndo undo = f.undo();
    {
        Transaction t(f.repo.db());
        f.remove(f.keysAt(rows), undo);
        t.commit();
    }
    f.checkRows(expected);
    QVERIFY(undo.canUndo());

    QVector<int> back = f.undoLast(undo);
    f.checkRows(QStringLiteral("ABCDE"));
    std::sort(rows.begin(), rows.end());
    QCOMPARE(back, f.keysAt(rows));
    QVERIFY(!undo.canUndo());
}

void tst_sequenceedits::undoWalksBackThroughMixedEdits_data()
{
    QTest::addColumn<QString>("kind");
    addKinds([](const QString& kind) { QTest::newRow(qPrintable(kind)) << kind; });
}

void tst_sequenceedits::undoWalksBackThroughMixedEdits()
{
    QFETCH(QString, kind);
    Fixture f(kind);
    SequenceUndo undo = f.undo();
    const QVector<int> original = f.keys();
    auto inTransaction = [&](const std::function<void()>& edit) {
        Transaction t(f.repo.db());
        edit();
        t.commit();
    };
    QStringList seen{f.names()};
    // Move B to the end, remove it, put X before C, move A down: each undone in turn.
    inTransaction([&] { undo.recordMove(f.move(f.keysAt({1}), Sequence::Move::toRow(99))); });
    seen << f.names();
    inTransaction([&] { f.remove(f.keysAt({4}), undo); });
    seen << f.names();
    inTransaction([&] { undo.recordInsert(f.insert(QStringLiteral("X"), 1)); });
    seen << f.names();
    inTransaction([&] { undo.recordMove(f.move(f.keysAt({0}), Sequence::Move::down())); });
    QCOMPARE(f.names(), QStringLiteral("XACDE"));
    while (!seen.isEmpty()) {
        QVERIFY(undo.canUndo());
        f.undoLast(undo);
        QCOMPARE(f.names(), seen.takeLast());
    }
    QVERIFY(!undo.canUndo());
    f.checkRows(QStringLiteral("ABCDE"));
    // B came back under a new key; the others kept theirs.
    const QVector<int> now = f.keys();
    QCOMPARE(now.size(), original.size());
    for (int i : {0, 2, 3, 4})
        QCOMPARE(now[i], original[i]);

    // The history is the open record's: another record drops it.
    inTransaction([&] { undo.recordMove(f.move(f.keysAt({0}), Sequence::Move::down())); });
    QVERIFY(undo.canUndo());
    undo.open(f.owner);
    QVERIFY(undo.canUndo());
    undo.open(f.otherOwner);
    QVERIFY(!undo.canUndo());
}

void tst_sequenceedits::failedEditChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("edit");
    addKinds([](const QString& kind) {
        for (const char* edit : {"move a vanished position", "move another owner's position",
                                 "insert a vanished item", "undo a move of a vanished position"})
            QTest::newRow(qPrintable(kind + ": " + edit)) << kind << QString(edit);
        if (kind == QLatin1String("cycle"))
            QTest::newRow("cycle: remove a vanished position") << kind << "remove";
    });
}

void tst_sequenceedits::failedEditChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, edit);
    Fixture f(kind);
    const QVector<int> keys = f.keys();
    SequenceUndo undo = f.undo();
    const int vanished = keys[3];
    if (edit.startsWith("undo a move")) {
        Transaction t(f.repo.db());
        undo.recordMove(f.move({vanished}, Sequence::Move::toRow(0)));
        t.commit();
    }
    if (edit.startsWith("undo a removal")) {
        Transaction t(f.repo.db());
        f.remove({keys[1], keys[2]}, undo);
        t.commit();
    }
    // Another user takes the row away.
    if (edit.contains("vanished position") || edit == QLatin1String("remove"))
        f.repo.db().exec(f.cycle ? "DELETE FROM tCycleProcess WHERE iCycleProcessKey = ?"
                                 : "DELETE FROM tScheduleCycles WHERE iScheduleCycleKey = ?",
                         {vanished});
    if (edit.contains("vanished item"))
        f.repo.db().exec(f.cycle ? "DELETE FROM tProcess WHERE sProcessName = 'C'"
                                 : "DELETE FROM tCycle WHERE sCycleName = 'C'");
    int otherPosition = 0;
    if (edit.contains("another owner")) {
        otherPosition = f.cycle ? f.repo.insert("tCycleProcess",
                                                {{"iCycleKey", f.otherOwner},
                                                 {"iProcessKey", f.items["A"]},
                                                 {"iProcessSequenceNum", 1}},
                                                "iCycleProcessKey")
                                : f.repo.insert("tScheduleCycles",
                                                {{"iScheduleKey", f.otherOwner},
                                                 {"iCycleKey", f.items["A"]},
                                                 {"iCycleSequenceNum", 1}},
                                                "iScheduleCycleKey");
    }
    const QStringList before = f.snapshot();

    bool failed = false;
    try {
        Transaction t(f.repo.db());
        if (edit == QLatin1String("move a vanished position"))
            f.move({keys[0], vanished}, Sequence::Move::toRow(4));
        else if (edit.contains("another owner"))
            f.move({keys[0], otherPosition}, Sequence::Move::down());
        else if (edit.startsWith("insert"))
            f.insert(QStringLiteral("XCY"), 1);
        else if (edit.startsWith("undo"))
            undo.undoLast(f.repo.db());
        else
            f.remove({keys[0], vanished}, undo);
        t.commit();
    } catch (const DbError& e) {
        failed = true;
        QVERIFY2(!e.message().isEmpty(), "the error says what went wrong");
    }
    QVERIFY2(failed, "the edit is refused");
    QCOMPARE(f.snapshot(), before);
    // A failed undo keeps the edit, to be tried again.
    if (edit.startsWith("undo"))
        QVERIFY(undo.canUndo());
}

void tst_sequenceedits::removedPositionComesBackWhenItsItemIsGone_data()
{
    QTest::addColumn<QString>("kind");
    addKinds([](const QString& kind) { QTest::newRow(qPrintable(kind)) << kind; });
}

// Undo gives the positions back as they were, also one whose process (or cycle) was deleted
// after the removal: it shows as gone, where it stood, with its own data.
void tst_sequenceedits::removedPositionComesBackWhenItsItemIsGone()
{
    QFETCH(QString, kind);
    Fixture f(kind);
    SequenceUndo undo = f.undo();
    const QVector<int> keys = f.keys();
    {
        Transaction t(f.repo.db());
        f.remove({keys[1], keys[2]}, undo);
        t.commit();
    }
    const int c = f.items["C"];
    f.repo.db().exec(f.cycle ? "DELETE FROM tProcess WHERE iProcessKey = ?"
                             : "DELETE FROM tCycle WHERE iCycleKey = ?",
                     {c});
    const QVector<int> back = f.undoLast(undo);
    QCOMPARE(back.size(), 2);
    const QString gone = f.cycle ? CycleStore::goneProcessName(c) : ScheduleStore::goneCycleName(c);
    QStringList shown;
    for (const NamedKey& e : f.sequence())
        shown << e.name;
    QCOMPARE(shown, (QStringList{"A", "B", gone, "D", "E"}));
    QCOMPARE(f.keysAt({1, 2}), back);
    const QVariant data = f.repo.value(
        f.cycle ? "SELECT iProcessSequenceNum * 1000 + iCycleProcessRecordKey FROM tCycleProcess "
                  "WHERE iCycleProcessKey = ? AND iProcessKey = ?"
                : "SELECT iCycleSequenceNum * 1000 + iCycleVerKey FROM tScheduleCycles "
                  "WHERE iScheduleCycleKey = ? AND iCycleKey = ?",
        {back[1], c});
    QCOMPARE(data.toInt(), 3000 + Fixture::dataOf("C"));
}

void tst_sequenceedits::editsOfThousandsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("repeats"); // of ABCDE
    QTest::addColumn<int>("removed"); // the first positions, removed at once
    addKinds([](const QString& kind) {
        QTest::newRow(qPrintable(kind)) << kind << 1000 << 3000;
        // Dozens: more than a few are placed from the sequence read once, their values bound.
        QTest::newRow(qPrintable(kind + ", dozens")) << kind << 20 << 60;
    });
}

// A user may select every position of a long sequence: more keys than an engine binds in one
// statement still make one edit, and undo.
void tst_sequenceedits::editsOfThousandsAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(int, repeats);
    QFETCH(int, removed);
    Fixture f(kind, QString());
    const QString names = QStringLiteral("ABCDE").repeated(repeats);
    // New positions take their process's binding: each process gets its own.
    for (const QChar c : QStringLiteral("ABCDE"))
        f.repo.db().exec("UPDATE tProcess SET iProcessRecordKey = ?, sProcessData = ? "
                         "WHERE iProcessKey = ?",
                         {Fixture::dataOf(QString(c)), "Set " + QString(c), f.items[QString(c)]});
    {
        Transaction t(f.repo.db());
        f.insert(names, 0);
        t.commit();
    }
    SequenceUndo undo = f.undo();
    auto inTransaction = [&](const std::function<void()>& edit) {
        Transaction t(f.repo.db());
        edit();
        t.commit();
    };

    // Every other position to the end: 2,500 keys, four values each.
    QVector<int> everyOther;
    QString odd, even;
    for (int r = 0; r < names.size(); ++r) {
        if (r % 2 == 0)
            everyOther << r;
        (r % 2 == 0 ? even : odd) += names[r];
    }
    inTransaction(
        [&] { undo.recordMove(f.move(f.keysAt(everyOther), Sequence::Move::toRow(999999))); });
    f.checkRows(odd + even);

    // 3,000 keys: more than one statement binds, so the numbers are written out.
    QVector<int> first;
    for (int r = 0; r < removed; ++r)
        first << r;
    inTransaction([&] { f.remove(f.keysAt(first), undo); });
    f.checkRows((odd + even).mid(removed));

    f.undoLast(undo);
    f.checkRows(odd + even);
    f.undoLast(undo);
    f.checkRows(names);
}

TARSEL_TEST_MAIN(tst_sequenceedits)
#include "tst_sequenceedits.moc"
