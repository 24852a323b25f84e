#include "TestRepo.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "keywords/KeywordLists.h"
#include "keywords/KeywordStore.h"

#include <QListWidget>
#include <QSet>
#include <QSqlQuery>

using KeywordStore::Owner;

namespace {

QStringList texts(const QListWidget& l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i)
        out << l.item(i)->text();
    return out;
}

QStringList names(const NamedKeys& keys)
{
    QStringList out;
    for (const auto& k : keys)
        out << k.name;
    return out;
}

QString ownerColumn(Owner owner)
{
    return owner == Owner::Process ? "iKeywordRelProcessKey"
           : owner == Owner::Cycle ? "iKeywordRelCycleKey"
                                   : "iKeywordRelScheduleKey";
}

// Keywords of the application: Alpha, Beta, Gamma, a second "Beta", and one of another app.
struct Keywords {
    int alpha, beta, gamma, beta2, foreign;
};

Keywords seedKeywords(TestRepo& repo, const TestRepo::Basics& b)
{
    auto kw = [&](int app, const char* name) {
        return repo.insert("tKeyword", {{"iKeywordAppKey", app}, {"sKeywordName", name}},
                           "iKeywordKey");
    };
    Keywords k;
    k.alpha = kw(b.app, "Alpha");
    k.beta = kw(b.app, "Beta");
    k.gamma = kw(b.app, "Gamma");
    k.beta2 = kw(b.app, "Beta");
    k.foreign = kw(b.otherApp, "Foreign");
    return k;
}

int rel(TestRepo& repo, Owner owner, int keyword, int ownerKey)
{
    return repo.insert("tKeywordRel",
                       {{"iKeywordRelKeywordKey", keyword}, {ownerColumn(owner), ownerKey}},
                       "iKeywordRelKey");
}

} // namespace

Q_DECLARE_METATYPE(KeywordStore::Owner)

class tst_keywordstore : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void fillListsRowsAndLeavesOutByName_data();
    void fillListsRowsAndLeavesOutByName();
    void fillReportsAMissingKeyword();
    void processAddTakesItsOwnRow();
    void processAddWritesTheSetInOneStatement();
    void processRemoveDeletesTheRow();
    void processRemoveDeletesTheSetInOneStatement();
    void removeDeletesOneRowOfTheRecord();
    void removeDeletesTheSetInOneStatement_data();
    void removeDeletesTheSetInOneStatement();
    void largeSetsOfEveryMove();
    void synchroniseAddsOnlyMissingRows_data();
    void synchroniseAddsOnlyMissingRows();
    void deleteAndCopyAll();
    void listsForACycle();
    void listsForAProcess();
};

void tst_keywordstore::fillListsRowsAndLeavesOutByName_data()
{
    QTest::addColumn<Owner>("owner");
    QTest::newRow("process") << Owner::Process;
    QTest::newRow("cycle") << Owner::Cycle;
    QTest::newRow("schedule") << Owner::Schedule;
}

void tst_keywordstore::fillListsRowsAndLeavesOutByName()
{
    QFETCH(Owner, owner);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const int r1 = rel(repo, owner, k.gamma, 7);
    const int r2 = rel(repo, owner, k.beta, 7);
    rel(repo, owner, k.alpha, 8); // another record of the same kind
    rel(repo, owner == Owner::Process ? Owner::Cycle : Owner::Process, k.alpha, 7); // other kind

    const auto lists = KeywordStore::fill(repo.db(), owner, 7, b.app);
    QCOMPARE(lists.selected.size(), 2);
    QCOMPARE(lists.selected[0].relKey, r1);
    QCOMPARE(lists.selected[0].keywordKey, k.gamma);
    QCOMPARE(lists.selected[0].name, QString("Gamma"));
    QCOMPARE(lists.selected[1].relKey, r2);
    QCOMPARE(lists.selected[1].name, QString("Beta"));
    // Both keywords named "Beta" are hidden; the other application's keyword never shows.
    QCOMPARE(names(lists.available), QStringList({"Alpha"}));
    QCOMPARE(lists.available[0].key, k.alpha);

    const auto none = KeywordStore::fill(repo.db(), owner, 99, b.app);
    QVERIFY(none.selected.isEmpty());
    QCOMPARE(names(none.available), QStringList({"Alpha", "Beta", "Gamma", "Beta"}));
}

void tst_keywordstore::fillReportsAMissingKeyword()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    rel(repo, Owner::Process, k.alpha, 7);
    rel(repo, Owner::Process, 12345, 7);
    rel(repo, Owner::Process, k.beta, 7);
    KeywordStore::Lists partial;
    try {
        KeywordStore::fill(repo.db(), Owner::Process, 7, b.app, &partial);
        QFAIL("a row whose keyword is gone must be an error");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), noCurrentRecordMessage());
    }
    QCOMPARE(partial.selected.size(), 1);
    QCOMPARE(partial.selected[0].name, QString("Alpha"));
}

void tst_keywordstore::processAddTakesItsOwnRow()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    // Another user assigned the same keyword meanwhile: the new entry must carry its own row.
    const int theirs = rel(repo, Owner::Process, k.alpha, 7);
    const QVector<int> mine = KeywordStore::addProcessKeywords(repo.db(), {k.alpha}, 7);
    QCOMPARE(mine.size(), 1);
    QVERIFY(mine[0] != theirs);
    QCOMPARE(repo.count("tKeywordRel",
                        "iKeywordRelKey = ? AND iKeywordRelKeywordKey = ? AND "
                        "iKeywordRelProcessKey = ? AND iKeywordRelCycleKey IS NULL "
                        "AND iKeywordRelScheduleKey IS NULL",
                        {mine[0], k.alpha, 7}),
             1);
}

void tst_keywordstore::processAddWritesTheSetInOneStatement()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const qint64 before = repo.db().statementCount();
    const QVector<int> keys =
        KeywordStore::addProcessKeywords(repo.db(), {k.gamma, k.alpha, k.beta2, k.gamma}, 7);
    QCOMPARE(repo.db().statementCount() - before, 1);
    // Each key is the row of the keyword at its place in the set.
    const QVector<int> keywords{k.gamma, k.alpha, k.beta2, k.gamma};
    QCOMPARE(keys.size(), keywords.size());
    QCOMPARE(QSet<int>(keys.cbegin(), keys.cend()).size(), 4);
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(repo.count("tKeywordRel",
                            "iKeywordRelKey = ? AND iKeywordRelKeywordKey = ? AND "
                            "iKeywordRelProcessKey = 7",
                            {keys[i], keywords[i]}),
                 1);
    QCOMPARE(repo.count("tKeywordRel"), 4);
    // Nothing to add: no statement.
    const qint64 beforeNone = repo.db().statementCount();
    QVERIFY(KeywordStore::addProcessKeywords(repo.db(), {}, 7).isEmpty());
    QCOMPARE(repo.db().statementCount(), beforeNone);
}

void tst_keywordstore::processRemoveDeletesTheRow()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const int r = rel(repo, Owner::Process, k.gamma, 7);
    const int other = rel(repo, Owner::Process, k.gamma, 7);
    QCOMPARE(KeywordStore::removeProcessKeywords(repo.db(), {r}), (QHash<int, int>{{r, k.gamma}}));
    QCOMPARE(repo.count("tKeywordRel"), 1);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelKey = ?", {other}), 1);
    // Removed meanwhile by another user: missing from the result, for the caller to report.
    QVERIFY(KeywordStore::removeProcessKeywords(repo.db(), {r}).isEmpty());
    QCOMPARE(repo.count("tKeywordRel"), 1);
}

void tst_keywordstore::processRemoveDeletesTheSetInOneStatement()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const int r1 = rel(repo, Owner::Process, k.alpha, 7);
    const int r2 = rel(repo, Owner::Process, k.beta, 7);
    const int r3 = rel(repo, Owner::Process, k.gamma, 7);
    const int kept = rel(repo, Owner::Process, k.beta2, 7);
    const int gone = rel(repo, Owner::Process, k.beta2, 7);
    repo.db().exec("DELETE FROM tKeywordRel WHERE iKeywordRelKey = ?", {gone});
    const qint64 before = repo.db().statementCount();
    const QHash<int, int> removed =
        KeywordStore::removeProcessKeywords(repo.db(), {r3, r1, gone, r2});
    QCOMPARE(repo.db().statementCount() - before, 1);
    QCOMPARE(removed, (QHash<int, int>{{r1, k.alpha}, {r2, k.beta}, {r3, k.gamma}}));
    QCOMPARE(repo.count("tKeywordRel"), 1);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelKey = ?", {kept}), 1);
}

void tst_keywordstore::removeDeletesOneRowOfTheRecord()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const int first = rel(repo, Owner::Cycle, k.beta, 3);
    rel(repo, Owner::Cycle, k.beta, 3);
    rel(repo, Owner::Cycle, k.beta, 4);
    rel(repo, Owner::Schedule, k.beta, 3);
    KeywordStore::removeKeywords(repo.db(), Owner::Cycle, {k.beta}, 3);
    QCOMPARE(repo.count("tKeywordRel"), 3);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelKey = ?", {first}), 0);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelCycleKey = 3"), 1);
    // No row of that keyword: nothing happens.
    KeywordStore::removeKeywords(repo.db(), Owner::Cycle, {k.gamma}, 3);
    QCOMPARE(repo.count("tKeywordRel"), 3);
}

void tst_keywordstore::removeDeletesTheSetInOneStatement_data()
{
    QTest::addColumn<Owner>("owner");
    QTest::newRow("cycle") << Owner::Cycle;
    QTest::newRow("schedule") << Owner::Schedule;
}

void tst_keywordstore::removeDeletesTheSetInOneStatement()
{
    QFETCH(Owner, owner);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const QString col = ownerColumn(owner);
    const int alpha1 = rel(repo, owner, k.alpha, 5);
    const int alpha2 = rel(repo, owner, k.alpha, 5);
    const int alpha3 = rel(repo, owner, k.alpha, 5);
    rel(repo, owner, k.gamma, 5);
    const int beta = rel(repo, owner, k.beta, 5);
    const int elsewhere = rel(repo, owner, k.gamma, 6);
    const int otherKind =
        rel(repo, owner == Owner::Cycle ? Owner::Schedule : Owner::Cycle, k.gamma, 5);
    const qint64 before = repo.db().statementCount();
    // Alpha listed twice takes its first two rows, Gamma its one; Beta2 has none.
    KeywordStore::removeKeywords(repo.db(), owner, {k.gamma, k.alpha, k.beta2, k.alpha}, 5);
    QCOMPARE(repo.db().statementCount() - before, 1);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelKey IN (?, ?)", {alpha1, alpha2}), 0);
    QCOMPARE(repo.count("tKeywordRel", col + " = 5"), 2);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelKey IN (?, ?, ?, ?)",
                        {alpha3, beta, elsewhere, otherKind}),
             4);
}

void tst_keywordstore::largeSetsOfEveryMove()
{
    // More entries than one statement takes: several statements, all or nothing.
    TestRepo repo;
    const auto b = repo.seedBasics();
    QVector<int> keywords;
    {
        Transaction t(repo.db());
        for (int i = 0; i < 1100; ++i)
            keywords << repo.insert(
                "tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", QString::number(i)}},
                "iKeywordKey");
        t.commit();
    }
    repo.failInsertsInto("tKeywordRel", "iKeywordRelKeywordKey", keywords.last());
    QVERIFY_THROWS_EXCEPTION(DbError, KeywordStore::addProcessKeywords(repo.db(), keywords, 7));
    QCOMPARE(repo.count("tKeywordRel"), 0);
    repo.clearFailures();

    const QVector<int> rels = KeywordStore::addProcessKeywords(repo.db(), keywords, 7);
    QCOMPARE(rels.size(), keywords.size());
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = 7"), 1100);
    QCOMPARE(repo.value("SELECT iKeywordRelKeywordKey FROM tKeywordRel WHERE iKeywordRelKey = ?",
                        {rels.last()})
                 .toInt(),
             keywords.last());
    QCOMPARE(KeywordStore::removeProcessKeywords(repo.db(), rels).size(), 1100);
    QCOMPARE(repo.count("tKeywordRel"), 0);

    {
        Transaction t(repo.db());
        KeywordStore::synchronise(repo.db(), Owner::Cycle, 3, keywords);
        t.commit();
    }
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelCycleKey = 3"), 1100);
    KeywordStore::removeKeywords(repo.db(), Owner::Cycle, keywords.mid(50), 3);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelCycleKey = 3"), 50);
}

void tst_keywordstore::synchroniseAddsOnlyMissingRows_data()
{
    QTest::addColumn<Owner>("owner");
    QTest::newRow("cycle") << Owner::Cycle;
    QTest::newRow("schedule") << Owner::Schedule;
}

void tst_keywordstore::synchroniseAddsOnlyMissingRows()
{
    QFETCH(Owner, owner);
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    const QString col = ownerColumn(owner);
    rel(repo, owner, k.alpha, 5);
    rel(repo, owner, k.beta, 5); // kept although not in the list: never deleted here
    rel(repo, owner, k.gamma, 6);
    {
        Transaction t(repo.db());
        const qint64 before = repo.db().statementCount();
        KeywordStore::synchronise(repo.db(), owner, 5, {k.alpha, k.gamma, k.alpha});
        QCOMPARE(repo.db().statementCount() - before, 1);
        t.commit();
    }
    QCOMPARE(repo.count("tKeywordRel", col + " = 5"), 3);
    QCOMPARE(repo.count("tKeywordRel", col + " = 5 AND iKeywordRelKeywordKey = ?", {k.alpha}), 1);
    QCOMPARE(repo.count("tKeywordRel", col + " = 5 AND iKeywordRelKeywordKey = ?", {k.gamma}), 1);
    QCOMPARE(repo.count("tKeywordRel", col + " = 6"), 1);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey IS NOT NULL"), 0);
    // A second save adds nothing.
    KeywordStore::synchronise(repo.db(), owner, 5, {k.alpha, k.gamma});
    QCOMPARE(repo.count("tKeywordRel", col + " = 5"), 3);
    // New rows follow the list's order.
    KeywordStore::synchronise(repo.db(), owner, 7, {k.gamma, k.beta2, k.alpha, k.beta2});
    QSqlQuery q = repo.db().exec("SELECT iKeywordRelKeywordKey FROM tKeywordRel WHERE " + col +
                                 " = 7 ORDER BY iKeywordRelKey");
    QVector<int> order;
    while (q.next())
        order << q.value(0).toInt();
    QCOMPARE(order, (QVector<int>{k.gamma, k.beta2, k.alpha}));
}

void tst_keywordstore::deleteAndCopyAll()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    rel(repo, Owner::Process, k.gamma, 1);
    rel(repo, Owner::Process, k.alpha, 1);
    rel(repo, Owner::Cycle, k.beta, 1);
    KeywordStore::copyAll(repo.db(), Owner::Process, 1, 2);
    const auto copy = KeywordStore::fill(repo.db(), Owner::Process, 2, b.app);
    QCOMPARE(copy.selected.size(), 2);
    QCOMPARE(copy.selected[0].keywordKey, k.gamma);
    QCOMPARE(copy.selected[1].keywordKey, k.alpha);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = 2 AND iKeywordRelCycleKey IS NULL"),
             2);

    KeywordStore::deleteAll(repo.db(), Owner::Process, 1);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = 1"), 0);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelProcessKey = 2"), 2);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelCycleKey = 1"), 1);
}

void tst_keywordstore::listsForACycle()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    repo.globals().CurrentAppKey = b.app;
    rel(repo, Owner::Cycle, k.gamma, 4);
    MainState state;
    QListWidget available, selected;
    int changes = 0;
    KeywordLists lists(repo.globals(), state, &available, &selected, Owner::Cycle,
                       [&] { ++changes; });
    lists.fill(4);
    QCOMPARE(texts(selected), QStringList({"Gamma"}));
    QCOMPARE(texts(available), QStringList({"Alpha", "Beta", "Beta"}));

    // Nothing selected: nothing moves.
    lists.add(4);
    lists.remove(4);
    QCOMPARE(changes, 0);

    // Add moves only and marks the record changed; nothing is written.
    available.setCurrentRow(0);
    lists.add(4);
    QCOMPARE(texts(selected), QStringList({"Gamma", "Alpha"}));
    QCOMPARE(texts(available), QStringList({"Beta", "Beta"}));
    QCOMPARE(selected.item(1)->data(Qt::UserRole).toInt(), k.alpha);
    QCOMPARE(available.currentRow(), -1);
    QCOMPARE(changes, 1);
    QCOMPARE(repo.count("tKeywordRel"), 1);

    // Remove deletes at once and returns the entry to the end of the available list.
    selected.setCurrentRow(0);
    lists.remove(4);
    QCOMPARE(texts(selected), QStringList({"Alpha"}));
    QCOMPARE(texts(available), QStringList({"Beta", "Beta", "Gamma"}));
    QCOMPARE(available.item(2)->data(Qt::UserRole).toInt(), k.gamma);
    QCOMPARE(repo.count("tKeywordRel"), 0);
    QCOMPARE(changes, 2);
    QVERIFY(!state.bRefreshing);

    QCOMPARE(lists.selectedKeywordKeys(), QVector<int>({k.alpha}));
    lists.synchronise(4);
    lists.synchronise(4);
    QCOMPARE(repo.count("tKeywordRel", "iKeywordRelCycleKey = 4 AND iKeywordRelKeywordKey = ?",
                        {k.alpha}),
             1);

    lists.clearSelected();
    QCOMPARE(selected.count(), 0);
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_keywordstore::listsForAProcess()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const Keywords k = seedKeywords(repo, b);
    repo.globals().CurrentAppKey = b.app;
    MainState state;
    QListWidget available, selected;
    KeywordLists lists(repo.globals(), state, &available, &selected, Owner::Process,
                       [] { QFAIL("process moves never mark the process changed"); });
    lists.fill(9);
    available.setCurrentRow(2); // Gamma
    lists.add(9);
    QCOMPARE(texts(selected), QStringList({"Gamma"}));
    const int relKey = selected.item(0)->data(Qt::UserRole).toInt();
    QCOMPARE(repo.count("tKeywordRel",
                        "iKeywordRelKey = ? AND iKeywordRelProcessKey = 9 AND "
                        "iKeywordRelKeywordKey = ?",
                        {relKey, k.gamma}),
             1);

    // A failing write shows its message and moves nothing.
    repo.failInsertsInto("tKeywordRel");
    available.setCurrentRow(0);
    lists.add(9);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY(Prompt::asked()[0].startsWith("Error while adding process keyword: "));
    QCOMPARE(texts(selected), QStringList({"Gamma"}));
    QCOMPARE(texts(available), QStringList({"Alpha", "Beta", "Beta"}));
    repo.clearFailures();

    selected.setCurrentRow(0);
    lists.remove(9);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(texts(available), QStringList({"Alpha", "Beta", "Beta", "Gamma"}));
    QCOMPARE(repo.count("tKeywordRel"), 0);

    // Removed by another user meanwhile: reported, the entry stays.
    available.setCurrentRow(0);
    lists.add(9);
    repo.db().exec("DELETE FROM tKeywordRel");
    selected.setCurrentRow(0);
    lists.remove(9);
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY(Prompt::asked()[1].startsWith("Error while removing Process Keyword: "));
    QCOMPARE(texts(selected), QStringList({"Alpha"}));
    QVERIFY(!state.bRefreshing);
}

TARSEL_TEST_MAIN(tst_keywordstore)
#include "tst_keywordstore.moc"
