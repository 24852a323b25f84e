#include "TestRepo.h"
#include "cycles/CycleStore.h"
#include "schedules/ScheduleStore.h"

#include <QMutex>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <functional>

// Two users editing one cycle's or one schedule's sequence at the same time, each on a
// connection of their own: the numbers stay 1..n whatever the order the edits meet in.
class tst_sequenceconcurrency : public QObject {
    Q_OBJECT
private slots:
    void interleavedEditsKeepNumbersWhole_data();
    void interleavedEditsKeepNumbersWhole();
    void simultaneousInsertsAtTheTopQueue_data();
    void simultaneousInsertsAtTheTopQueue();
};

namespace {

// One owner with its sequence: a cycle's processes or a schedule's cycles.
struct Owner {
    QString table, key, parent, number;
    int ownerKey = 0, itemKey = 0, versionKey = 0;

    int insert(Db& db, int listPosition) const
    {
        if (table == QLatin1String("tCycleProcess"))
            return CycleStore::insertPosition(db, ownerKey, itemKey, listPosition).key;
        return ScheduleStore::insertPosition(db, ownerKey, itemKey, versionKey, listPosition);
    }
    void remove(Db& db, int positionKey) const
    {
        if (table == QLatin1String("tCycleProcess"))
            CycleStore::removePosition(db, ownerKey, positionKey);
        else
            ScheduleStore::removePosition(db, ownerKey, positionKey);
    }
    // The stored numbers, and the position keys, in list order.
    QVector<int> numbers(Db& db) const { return inListOrder(db, number); }
    QVector<int> keys(Db& db) const { return inListOrder(db, key); }
    QVector<int> inListOrder(Db& db, const QString& column) const
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4, %5")
                                  .arg(column, table, parent, number, key),
                              {ownerKey});
        QVector<int> out;
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

Owner makeOwner(TestRepo& repo, const QString& kind)
{
    const TestRepo::Basics b = repo.seedBasics();
    const int process = repo.addProcess(b.version, b.planning, "P",
                                        {{"mProcessDesc", QVariant()},
                                         {"bProcessIsAutomated", QVariant()},
                                         {"bProcessCompiled", QVariant()}});
    const int cycle = repo.addCycle(b.version, b.planning, "C",
                                    {{"mCycleDesc", QVariant()}, {"iCycleCreatorKey", b.user}});
    if (kind == QLatin1String("cycle"))
        return {"tCycleProcess",
                "iCycleProcessKey",
                "iCycleKey",
                "iProcessSequenceNum",
                cycle,
                process,
                0};
    const int schedule = repo.addSchedule(
        1, b.planning, "S", {{"sScheduleDesc", QVariant()}, {"iScheduleCreatorKey", b.user}});
    return {"tScheduleCycles", "iScheduleCycleKey",
            "iScheduleKey",    "iCycleSequenceNum",
            schedule,          cycle,
            b.version};
}

// Another user's connection to the same repository: what it takes to open one, found on the
// test's own connection (a connection belongs to the thread that opened it).
struct Place {
    QString sqlitePath, schema;
};

Place placeOf(TestRepo& repo)
{
    if (!repo.isPostgres())
        return {repo.sqlitePath(), {}};
    return {{}, repo.value(QStringLiteral("SELECT current_schema()")).toString()};
}

std::unique_ptr<Db> openAt(const Place& place, const QString& name)
{
    if (!place.sqlitePath.isEmpty())
        return Db::openSqliteFile(place.sqlitePath, name);
    auto db = Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"), name);
    db->exec(QStringLiteral("SET search_path TO ") + place.schema);
    return db;
}

QVector<int> oneToN(qsizetype n)
{
    QVector<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

void edit(Db& db, const std::function<void()>& step)
{
    Transaction t(db);
    step();
    t.commit();
}

} // namespace

void tst_sequenceconcurrency::interleavedEditsKeepNumbersWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("cycle") << "cycle";
    QTest::newRow("schedule") << "schedule";
}

void tst_sequenceconcurrency::interleavedEditsKeepNumbersWhole()
{
    QFETCH(QString, kind);
    TestRepo repo;
    const Owner o = makeOwner(repo, kind);
    auto other = openAt(placeOf(repo), QStringLiteral("other_") + kind);
    Db& a = repo.db();
    Db& b = *other;
    // Each user works from the sequence as it last saw it; the other's edits came between.
    for (int round = 0; round < 6; ++round) {
        edit(a, [&] { o.insert(a, 0); });
        edit(b, [&] { o.insert(b, 0); });
        edit(b, [&] { o.insert(b, 1); });
        edit(a, [&] { o.insert(a, 99); }); // past the end the list it saw had
        QCOMPARE(o.numbers(a), oneToN(o.numbers(a).size()));
        const QVector<int> keys = o.keys(b);
        edit(a, [&] { o.remove(a, keys.first()); });
        edit(b, [&] { o.remove(b, keys[keys.size() / 2]); });
        QCOMPARE(o.numbers(b), oneToN(o.numbers(b).size()));
    }
    QCOMPARE(o.numbers(a).size(), 12);
}

void tst_sequenceconcurrency::simultaneousInsertsAtTheTopQueue_data()
{
    interleavedEditsKeepNumbersWhole_data();
}

void tst_sequenceconcurrency::simultaneousInsertsAtTheTopQueue()
{
    QFETCH(QString, kind);
    TestRepo repo;
    const Owner o = makeOwner(repo, kind);
    constexpr int kEach = 25;
    QSemaphore ready, go;
    QStringList errors;
    QMutex errorsLock;
    // Each user inserts at the top as fast as it can; the two start together.
    const Place place = placeOf(repo);
    auto user = [&](int id) {
        try {
            std::unique_ptr<Db> db;
            try {
                db = openAt(place, QStringLiteral("user%1_%2").arg(id).arg(kind));
            } catch (const DbError&) {
                ready.release();
                throw;
            }
            ready.release();
            go.acquire();
            for (int i = 0; i < kEach; ++i)
                edit(*db, [&] { o.insert(*db, 0); });
        } catch (const DbError& e) {
            const QMutexLocker lock(&errorsLock);
            errors << e.message();
        }
    };
    std::unique_ptr<QThread> one(QThread::create(user, 1));
    std::unique_ptr<QThread> two(QThread::create(user, 2));
    one->start();
    two->start();
    ready.acquire(2);
    go.release(2);
    QVERIFY(one->wait(120000));
    QVERIFY(two->wait(120000));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
    QCOMPARE(o.numbers(repo.db()), oneToN(2 * kEach));
}

TARSEL_TEST_MAIN(tst_sequenceconcurrency)
#include "tst_sequenceconcurrency.moc"
