#include "ScheduleFixture.h"
#include "SequenceCases.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "cycles/CycleEditor.h"
#include "data/DbError.h"
#include "data/Sequence.h"
#include "schedules/ScheduleCyclesPage.h"
#include "schedules/ScheduleStore.h"

// The "Schedule Cycles" page: inserts and removes stored at once, the list and the table in
// step, the status "Development" stored with every edit.
class tst_schedulecycles : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void anotherUsersEditIsShownAsStored_data();
    void anotherUsersEditIsShownAsStored();
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void insertNumbersPositions_data();
    void insertNumbersPositions();
    void insertIntoAnEmptySchedule();
    void insertWithoutAnAvailableCycleDoesNothing();
    void removeSelectsThePositionBefore_data();
    void removeSelectsThePositionBefore();
    void sameCycleTwice();
    void cycleOfAnotherVersionKeepsItsVersion();
    void sourceVersionFollowsTheRefilledList();
    void reopenShowsTheOrderTheListShowed();
    void failureHalfWayLeavesTheRepositoryAsBefore_data();
    void failureHalfWayLeavesTheRepositoryAsBefore();
    void failedStatusUpdateKeepsTheEdit();
    void positionWhoseCycleIsGone();
    void insertOfACycleDeletedMeanwhileIsRefused();
    void firstPositionWithCycleZeroShowsNoSequence();
};

namespace {
int row(const QAbstractItemView* list, const QString& text)
{
    return ListIndexByText(list, text);
}
} // namespace

void tst_schedulecycles::insertNumbersPositions_data()
{
    QTest::addColumn<int>("selected"); // position selected in the sequence; -1 for none
    QTest::addColumn<bool>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("newRow");
    const QStringList first{"X", "A", "B", "C"};
    QTest::newRow("before B") << 1 << false << QStringList{"A", "X", "B", "C"} << 1;
    QTest::newRow("after B") << 1 << true << QStringList{"A", "B", "X", "C"} << 2;
    QTest::newRow("before, nothing selected") << -1 << false << first << 0;
    QTest::newRow("after, nothing selected") << -1 << true << first << 0;
    QTest::newRow("before the first") << 0 << false << first << 0;
    QTest::newRow("after the last") << 2 << true << QStringList{"A", "B", "C", "X"} << 3;
}

void tst_schedulecycles::insertNumbersPositions()
{
    QFETCH(int, selected);
    QFETCH(bool, after);
    QFETCH(QStringList, expected);
    QFETCH(int, newRow);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "X"));
    f.pick(ui.lbSelectedCycles, selected);

    f.press(after ? ui.cmdInsertCycleAfter : ui.cmdInsertCycleBefore);

    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(entries(ui.lbSelectedCycles), expected);
    QCOMPARE(f.stored(f.nightly), expected);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedCycles), newRow);
    const QVariant newKey = ui.lbSelectedCycles->model()->index(newRow, 0).data(Qt::UserRole);
    QCOMPARE(
        f.repo.value("SELECT iCycleKey FROM tScheduleCycles WHERE iScheduleCycleKey = ?", {newKey})
            .toInt(),
        f.cycleX);
    QCOMPARE(
        f.repo
            .value("SELECT iCycleVerKey FROM tScheduleCycles WHERE iScheduleCycleKey = ?", {newKey})
            .toInt(),
        f.b.version);
    // The status: key 6 stored and "Development" shown, without the edit counting as a change.
    QCOMPARE(
        f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
            .toInt(),
        6);
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Development"));
    QVERIFY(!ui.cmdSaveSchedule->isEnabled());
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    QVERIFY(!f.state().bRefreshing);
}

void tst_schedulecycles::insertIntoAnEmptySchedule()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Weekly");
    QCOMPARE(ListFill::count(ui.lbSelectedCycles), 0);
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "B"));
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(entries(ui.lbSelectedCycles), QStringList{"B"});
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedCycles), 0);
    QCOMPARE(f.repo
                 .value("SELECT iCycleSequenceNum FROM tScheduleCycles WHERE iScheduleKey = ?",
                        {f.weekly})
                 .toInt(),
             1);
}

void tst_schedulecycles::insertWithoutAnAvailableCycleDoesNothing()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.pick(ui.lbSelectedCycles, 1);
    const qint64 statements = f.repo.db().statementCount();
    f.press(ui.cmdInsertCycleBefore);
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(f.repo.db().statementCount(), statements);
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C"}));
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
}

void tst_schedulecycles::removeSelectsThePositionBefore_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("first") << 0 << QStringList{"B", "C"} << -1;
    QTest::newRow("middle") << 1 << QStringList{"A", "C"} << 0;
    QTest::newRow("last") << 2 << QStringList{"A", "B"} << 1;
}

void tst_schedulecycles::removeSelectsThePositionBefore()
{
    QFETCH(int, removed);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    const QVariant gone = ui.lbSelectedCycles->model()->index(removed, 0).data(Qt::UserRole);
    f.pick(ui.lbSelectedCycles, removed);

    f.press(ui.cmdRemoveCycle);

    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(entries(ui.lbSelectedCycles), expected);
    QCOMPARE(f.stored(f.nightly), expected);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(f.repo.count("tScheduleCycles", "iScheduleCycleKey = ?", {gone}), 0);
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedCycles), selectedAfter);
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Development"));
    QCOMPARE(
        f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
            .toInt(),
        6);
    QVERIFY(!ui.cmdSaveSchedule->isEnabled());

    // Nothing selected: Remove does nothing.
    f.pick(ui.lbSelectedCycles, -1);
    f.press(ui.cmdRemoveCycle);
    QCOMPARE(entries(ui.lbSelectedCycles), expected);
}

void tst_schedulecycles::sameCycleTwice()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "A"));
    f.pick(ui.lbSelectedCycles, 2);
    f.press(ui.cmdInsertCycleAfter);
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C", "A", "A"}));
    QCOMPARE(f.stored(f.nightly), entries(ui.lbSelectedCycles));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(f.repo.count("tScheduleCycles", "iScheduleKey = ? AND iCycleKey = ?",
                          {f.nightly, f.cycleA}),
             3);
    QVERIFY(ui.lbSelectedCycles->model()->index(3, 0).data(Qt::UserRole) !=
            ui.lbSelectedCycles->model()->index(4, 0).data(Qt::UserRole));
}

void tst_schedulecycles::cycleOfAnotherVersionKeepsItsVersion()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    ui.SSScheduleTab->setCurrentIndex(1);
    const int other = ComboIndexByItemData(ui.cbScheduleApp, f.b.version2);
    QVERIFY(other >= 0);
    ui.cbScheduleApp->setCurrentIndex(other);
    emit ui.cbScheduleApp->activated(other);
    QCOMPARE(f.state().iScheduleSourceVerKey, f.b.version2);
    QCOMPARE(entries(ui.lbAvailableCycles), QStringList{"Y"});

    f.pick(ui.lbAvailableCycles, 0);
    f.pick(ui.lbSelectedCycles, 0);
    f.press(ui.cmdInsertCycleAfter);

    QCOMPARE(f.stored(f.nightly), (QStringList{"A", "Y", "B", "C"}));
    const QVariant key = ui.lbSelectedCycles->model()->index(1, 0).data(Qt::UserRole);
    QCOMPARE(
        f.repo.value("SELECT iCycleVerKey FROM tScheduleCycles WHERE iScheduleCycleKey = ?", {key})
            .toInt(),
        f.b.version2);
    // The schedule shows it again when opened.
    f.open("Weekly");
    f.open("Nightly");
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "Y", "B", "C"}));
}

void tst_schedulecycles::sourceVersionFollowsTheRefilledList()
{
    // A cycle saved on the Cycle tab refills the available cycles with the current version's:
    // the source version shown is that version again, and an insert stores it.
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Weekly");
    ui.SSScheduleTab->setCurrentIndex(1);
    const int other = ComboIndexByItemData(ui.cbScheduleApp, f.b.version2);
    ui.cbScheduleApp->setCurrentIndex(other);
    emit ui.cbScheduleApp->activated(other);
    QCOMPARE(entries(ui.lbAvailableCycles), QStringList{"Y"});

    const CycleEditorForm cycle(&f.w->cycleEditor());
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(2);
    QTest::keyClicks(cycle.txtCycleName, "N");
    QTest::mouseClick(cycle.cmdSaveCycleHeader, Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList());
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(3);
    QCOMPARE(entries(ui.lbAvailableCycles), (QStringList{"A", "B", "C", "N", "X"}));
    QCOMPARE(ui.cbScheduleApp->currentData().toInt(), f.b.version);
    QCOMPARE(f.state().iScheduleSourceVerKey, f.b.version);

    f.pick(ui.lbAvailableCycles, 3);
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(f.stored(f.weekly), QStringList{"N"});
    QCOMPARE(
        f.repo.value("SELECT iCycleVerKey FROM tScheduleCycles WHERE iScheduleKey = ?", {f.weekly})
            .toInt(),
        f.b.version);
}

void tst_schedulecycles::reopenShowsTheOrderTheListShowed()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    // Numbers other modules left with a gap and a repeat: the list order is number, then key.
    f.repo.db().exec("UPDATE tScheduleCycles SET iCycleSequenceNum = 7 WHERE iScheduleKey = ?",
                     {f.nightly});
    f.open("Nightly");
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C"}));
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "X"));
    f.pick(ui.lbSelectedCycles, 1);
    f.press(ui.cmdInsertCycleBefore); // A X B C
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    f.pick(ui.lbSelectedCycles, 0);
    f.press(ui.cmdRemoveCycle); // X B C
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "C"));
    f.pick(ui.lbSelectedCycles, 2);
    f.press(ui.cmdInsertCycleAfter); // X B C C
    f.pick(ui.lbSelectedCycles, 1);
    f.press(ui.cmdRemoveCycle); // X C C
    const QStringList shown = entries(ui.lbSelectedCycles);
    QCOMPARE(shown, (QStringList{"X", "C", "C"}));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));

    f.open("Weekly");
    f.open("Nightly");
    QCOMPARE(entries(ui.lbSelectedCycles), shown);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
}

void tst_schedulecycles::failureHalfWayLeavesTheRepositoryAsBefore_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("insert before") << "before"
                                   << "Error while inserting Schedule Cycle: ";
    QTest::newRow("insert after") << "after"
                                  << "Error while appending Schedule Cycle: ";
    QTest::newRow("remove") << "remove"
                            << "Error while removing schedule cycle: ";
}

void tst_schedulecycles::failureHalfWayLeavesTheRepositoryAsBefore()
{
    QFETCH(QString, operation);
    QFETCH(QString, prefix);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    const QStringList before = entries(ui.lbSelectedCycles);
    // Inserts fail after the later positions were renumbered; a removal fails renumbering
    // after its row was deleted.
    if (operation == QLatin1String("remove"))
        f.repo.failUpdatesOf("tScheduleCycles");
    else
        f.repo.failInsertsInto("tScheduleCycles");
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "X"));
    f.pick(ui.lbSelectedCycles, 0);

    f.press(operation == QLatin1String("before")  ? ui.cmdInsertCycleBefore
            : operation == QLatin1String("after") ? ui.cmdInsertCycleAfter
                                                  : ui.cmdRemoveCycle);

    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked().first().startsWith(prefix), qPrintable(Prompt::asked().first()));
    QVERIFY2(Prompt::asked().first().contains("Injected failure"),
             qPrintable(Prompt::asked().first()));
    f.repo.clearFailures();
    QCOMPARE(entries(ui.lbSelectedCycles), before);
    QCOMPARE(f.stored(f.nightly), before);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(
        f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
            .toInt(),
        f.b.planning);
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
    QVERIFY(!f.state().bRefreshing);
    QVERIFY(!f.repo.db().inTransaction());
}

void tst_schedulecycles::insertOfACycleDeletedMeanwhileIsRefused()
{
    // Another user deleted the cycle after it was listed: inserting it stores nothing, rather
    // than a position that would make the schedule fail to open.
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.repo.db().exec("DELETE FROM tCycle WHERE iCycleKey = ?", {f.cycleX});
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "X"));
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(Prompt::asked(),
             QStringList{"Error while appending Schedule Cycle: " + noCurrentRecordMessage()});
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C"}));
    QCOMPARE(f.stored(f.nightly), (QStringList{"A", "B", "C"}));
    QCOMPARE(f.repo.count("tScheduleCycles", "iScheduleKey = ?", {f.nightly}), 3);
    f.open("Weekly");
    f.open("Nightly");
    QCOMPARE(Prompt::asked().size(), 1); // opens without an error
}

void tst_schedulecycles::failedStatusUpdateKeepsTheEdit()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    // On PostgreSQL a failed statement aborts the whole transaction (psqlODBC's default
    // protocol would quietly undo only the statement): the status has its own savepoint.
    std::unique_ptr<Db> statementRollback;
    if (f.repo.isPostgres()) {
        const QString schema = f.repo.value("SELECT current_schema()").toString();
        auto strict = Db::openOdbcConnectionString(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN") +
                                                       QStringLiteral(";Protocol=7.4-0"),
                                                   QStringLiteral("strict"));
        strict->exec(QStringLiteral("SET search_path TO ") + schema);
        statementRollback = std::exchange(f.repo.globals().RepositoryConnection, std::move(strict));
    }
    f.open("Nightly");
    // The status change alone fails: the stamp of the same row leaves the status as it is.
    f.repo.failUpdatesOf("tSchedule", "iScheduleStatus", 6);
    f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "X"));
    f.pick(ui.lbSelectedCycles, 2);
    f.press(ui.cmdInsertCycleAfter);

    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked().first().startsWith("Error while updating Schedule status: "),
             qPrintable(Prompt::asked().first()));
    f.repo.clearFailures();
    QCOMPARE(f.stored(f.nightly), (QStringList{"A", "B", "C", "X"}));
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C", "X"}));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(
        f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
            .toInt(),
        f.b.planning);
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
}

// A position whose cycle another module deleted: the schedule opens, the position shows by the
// cycle's key with its finding, and Remove and Undo work on it.
void tst_schedulecycles::positionWhoseCycleIsGone()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    const int gone = f.cycleC + 1000;
    f.position(f.nightly, gone, 4);
    f.position(f.nightly, f.cycleB, 5);
    f.open("Nightly");
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(f.state().iCurrentScheduleKey, f.nightly);
    QVERIFY(!f.state().bRefreshing && !modified(f.w, PendingEdit::Schedule));
    const QString name = QString("(cycle %1 no longer exists)").arg(gone);
    const QString finding =
        QString("The cycle at this position no longer exists (key %1)").arg(gone);
    QAbstractItemView* list = ui.lbSelectedCycles;
    QCOMPARE(entries(list), (QStringList{"A", "B", "C", name, "B"}));
    QCOMPARE(list->model()->index(3, 0).data(Qt::ToolTipRole).toString(), finding);
    QCOMPARE(entries(ui.lbScheduleFindings), QStringList{"4. " + finding});

    f.pick(list, 3);
    f.press(ui.cmdRemoveCycle);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C", "B"}));
    QCOMPARE(f.repo.count("tScheduleCycles", "iCycleKey = ?", {gone}), 0);
    QCOMPARE(ui.lbScheduleFindings->count(), 0);

    f.press(ui.cmdUndoScheduleCycle);
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(entries(list), (QStringList{"A", "B", "C", name, "B"}));
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{3});
    QCOMPARE(f.repo
                 .value("SELECT iCycleSequenceNum FROM tScheduleCycles WHERE iCycleKey = ? "
                        "AND iCycleVerKey = ?",
                        {gone, f.b.version})
                 .toInt(),
             4);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(entries(ui.lbScheduleFindings), QStringList{"4. " + finding});
}

void tst_schedulecycles::firstPositionWithCycleZeroShowsNoSequence()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    f.position(f.weekly, 0, 1);
    f.position(f.weekly, f.cycleA, 2);
    f.open("Weekly");
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(ListFill::count(f.ui().lbSelectedCycles), 0);
}

void tst_schedulecycles::anotherUsersEditIsShownAsStored_data()
{
    SequenceCases::anotherUsersEdit();
}

void tst_schedulecycles::anotherUsersEditIsShownAsStored()
{
    QFETCH(bool, remove);
    QFETCH(bool, otherRemoves);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    // Another user edits the sequence after this one was shown.
    {
        Db& db = f.repo.db();
        Transaction t(db);
        if (otherRemoves)
            ScheduleStore::removePosition(db, f.nightly,
                                          ui.lbSelectedCycles->model()->index(2, 0).data(Qt::UserRole).toInt());
        else
            ScheduleStore::insertPosition(db, f.nightly, f.cycleX, f.b.version, 0);
        t.commit();
    }
    f.pick(ui.lbSelectedCycles, 1);
    if (remove) {
        f.press(ui.cmdRemoveCycle);
    } else {
        f.pick(ui.lbAvailableCycles, row(ui.lbAvailableCycles, "X"));
        f.press(ui.cmdInsertCycleAfter);
    }
    QCOMPARE(Prompt::asked(), QStringList{Sequence::changedByAnotherUserMessage()});
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(entries(ui.lbSelectedCycles), f.stored(f.nightly));
}

TARSEL_TEST_MAIN(tst_schedulecycles)
#include "tst_schedulecycles.moc"
