#include "ScheduleFixture.h"
#include "SequenceActions.h"
#include "SequenceCases.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "sequence/SequenceList.h"

using SequenceCases::Edit;
using SequenceCases::MoveBy;

// Arranging the "Schedule Cycles" sequence: positions numbered, moved by the buttons or
// dragged, several inserted or removed at once, and the last edits undone. Every position
// keeps the version its cycle was taken from.
class tst_schedulearrange : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void positionsAreNumbered();
    void moveKeepsKeysAndVersions_data();
    void moveKeepsKeysAndVersions();
    void moveThatChangesNothingStoresNothing_data();
    void moveThatChangesNothingStoresNothing();
    void insertOfSeveralAvailable_data();
    void insertOfSeveralAvailable();
    void removeOfSeveralPositions_data();
    void removeOfSeveralPositions();
    void undoPutsTheSequenceBack_data();
    void undoPutsTheSequenceBack();
    void undoHistoryBelongsToTheOpenSchedule_data();
    void undoHistoryBelongsToTheOpenSchedule();
    void failedMoveLeavesRepositoryAsBefore();
    void hiddenSelectedPositionsCount_data();
    void hiddenSelectedPositionsCount();
};

namespace {

// Nightly's positions in number order: "cycle(number) version", keys left out. B's position
// holds B as taken from the second version, so a lost version shows.
QStringList positions(ScheduleFixture& f)
{
    QSqlQuery q = f.repo.db().exec(
        "SELECT c.sCycleName, sc.iCycleSequenceNum, sc.iCycleVerKey FROM tScheduleCycles sc "
        "JOIN tCycle c ON c.iCycleKey = sc.iCycleKey WHERE sc.iScheduleKey = ? "
        "ORDER BY sc.iCycleSequenceNum, sc.iScheduleCycleKey",
        {f.nightly});
    QStringList out;
    while (q.next())
        out << QString("%1(%2) %3")
                   .arg(q.value(0).toString())
                   .arg(q.value(1).toInt())
                   .arg(q.value(2).toInt());
    return out;
}

// The same positions as `lines` in the order of `names` (each name once), renumbered.
QStringList reordered(const QStringList& lines, const QStringList& names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i) {
        for (const QString& line : lines) {
            if (line.startsWith(names[i] + "(")) {
                out << QString("%1(%2) %3").arg(names[i]).arg(i + 1).arg(line.section(' ', 1));
                break;
            }
        }
    }
    return out;
}

QList<int> toList(const QVector<int>& v)
{
    return QList<int>(v.begin(), v.end());
}

int statusOf(ScheduleFixture& f)
{
    return f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
        .toInt();
}

// Nightly open on its cycles, B's position taken from the second version.
void openNightly(ScheduleFixture& f)
{
    f.repo.db().exec("UPDATE tScheduleCycles SET iCycleVerKey = ? WHERE iScheduleKey = ? AND "
                     "iCycleKey = ?",
                     {f.b.version2, f.nightly, f.cycleB});
    f.w->resize(1000, 700);
    f.open("Nightly");
    f.ui().SSScheduleTab->setCurrentIndex(1);
}

void pickAvailable(ScheduleFixture& f, const QStringList& names)
{
    QVector<int> rows;
    for (const QString& n : names)
        rows << ListIndexByText(f.ui().lbAvailableCycles, n);
    std::sort(rows.begin(), rows.end());
    selectRows(f.ui().lbAvailableCycles, rows);
}

void undoByKey(ScheduleFixture& f)
{
    QAbstractItemView* list = f.ui().lbSelectedCycles;
    showPagesOf(list);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
}

} // namespace

void tst_schedulearrange::positionsAreNumbered()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    QVERIFY(qobject_cast<SequenceNumberDelegate*>(list->itemDelegate()));
    auto numbers = [list] {
        QList<int> out;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            out << list->model()->index(i, 0).data(SequenceModel::NumberRole).toInt();
        return out;
    };
    QCOMPARE(numbers(), (QList<int>{1, 2, 3}));
    selectRows(list, {2});
    click(ui.cmdMoveScheduleCycleUp);
    QCOMPARE(entries(list), (QStringList{"A", "C", "B"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3}));
    pickAvailable(f, {"X"});
    click(ui.cmdInsertCycleBefore);
    QCOMPARE(entries(list), (QStringList{"A", "X", "C", "B"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4}));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
}

void tst_schedulearrange::moveKeepsKeysAndVersions_data()
{
    SequenceCases::moves();
}

void tst_schedulearrange::moveKeepsKeysAndVersions()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, by);
    QFETCH(int, dropAt);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, selectedAfter);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    const QStringList before = positions(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    QVector<int> keysBefore = keysOf(list);
    std::sort(keysBefore.begin(), keysBefore.end());
    selectRows(list, selected);
    switch (MoveBy(by)) {
    case MoveBy::Up:
        click(ui.cmdMoveScheduleCycleUp);
        break;
    case MoveBy::Down:
        click(ui.cmdMoveScheduleCycleDown);
        break;
    case MoveBy::Drop:
        dropRows(list, selected, dropAt);
        break;
    }

    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(entries(list), expected);
    QCOMPARE(positions(f), reordered(before, expected));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QVector<int> keys = keysOf(list);
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, keysBefore);
    QCOMPARE(toList(selectedRowsOf(list)), selectedAfter);
    QCOMPARE(statusOf(f), 6);
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Development"));
    QVERIFY(!ui.cmdSaveSchedule->isEnabled());
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    QVERIFY(!f.state().bRefreshing);
    QVERIFY(ui.cmdUndoScheduleCycle->isEnabled());
}

void tst_schedulearrange::moveThatChangesNothingStoresNothing_data()
{
    SequenceCases::movesThatChangeNothing();
}

void tst_schedulearrange::moveThatChangesNothingStoresNothing()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, dropAt);
    QFETCH(bool, upEnabled);
    QFETCH(bool, downEnabled);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    selectRows(list, selected);
    QCOMPARE(ui.cmdMoveScheduleCycleUp->isEnabled(), upEnabled);
    QCOMPARE(ui.cmdMoveScheduleCycleDown->isEnabled(), downEnabled);
    const QStringList before = positions(f);
    const qint64 statements = f.repo.db().statementCount();
    if (dropAt >= 0)
        dropRows(list, selected, dropAt);
    QCOMPARE(f.repo.db().statementCount(), statements);
    QCOMPARE(positions(f), before);
    QCOMPARE(statusOf(f), f.b.planning);
    QVERIFY(!ui.cmdUndoScheduleCycle->isEnabled());
}

void tst_schedulearrange::insertOfSeveralAvailable_data()
{
    SequenceCases::multiInserts("A", "X");
}

void tst_schedulearrange::insertOfSeveralAvailable()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, after);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, newRows);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    selectRows(list, selected);
    pickAvailable(f, {"X", "A"});
    click(after ? ui.cmdInsertCycleAfter : ui.cmdInsertCycleBefore);
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(entries(list), expected);
    QCOMPARE(f.stored(f.nightly), expected);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(toList(selectedRowsOf(list)), newRows);
    // The new positions come from the source version; B keeps its own.
    for (const int row : newRows)
        QCOMPARE(f.repo
                     .value("SELECT iCycleVerKey FROM tScheduleCycles WHERE iScheduleCycleKey = ?",
                            {ListFill::listKey(list, row)})
                     .toInt(),
                 f.b.version);
    QCOMPARE(f.repo
                 .value("SELECT iCycleVerKey FROM tScheduleCycles WHERE iScheduleCycleKey = ?",
                        {ListFill::listKey(list, expected.indexOf("B"))})
                 .toInt(),
             f.b.version2);
    QCOMPARE(statusOf(f), 6);
}

void tst_schedulearrange::removeOfSeveralPositions_data()
{
    SequenceCases::multiRemoves();
}

void tst_schedulearrange::removeOfSeveralPositions()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    const QStringList before = positions(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    selectRows(list, selected);
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdRemoveCycle);
    // Asked first, No the default.
    QCOMPARE(Prompt::asked(),
             QStringList{QString("Remove %1 positions from Nightly?").arg(selected.size())});
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::No});
    QCOMPARE(entries(list), expected);
    QCOMPARE(positions(f), reordered(before, expected));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(ListFill::selectedRow(list), selectedAfter);
    QCOMPARE(selectedRowsOf(list).size(), selectedAfter < 0 ? 0 : 1);
    QCOMPARE(statusOf(f), 6);
}

void tst_schedulearrange::undoPutsTheSequenceBack_data()
{
    SequenceCases::undoableEdits("A", "X");
}

void tst_schedulearrange::undoPutsTheSequenceBack()
{
    QFETCH(int, edit);
    QFETCH(bool, byKey);
    QFETCH(QStringList, edited);
    QFETCH(QList<int>, selectedAfterUndo);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    const QStringList before = positions(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    QVERIFY(!ui.cmdUndoScheduleCycle->isEnabled());
    switch (Edit(edit)) {
    case Edit::Insert:
        selectRows(list, {1});
        pickAvailable(f, {"A"});
        click(ui.cmdInsertCycleBefore);
        break;
    case Edit::InsertSeveral:
        selectRows(list, {1});
        pickAvailable(f, {"X", "A"});
        click(ui.cmdInsertCycleBefore);
        break;
    case Edit::Remove:
        selectRows(list, {1});
        click(ui.cmdRemoveCycle);
        break;
    case Edit::RemoveSeveral:
        selectRows(list, {0, 2});
        Prompt::setNextAnswer(Prompt::Answer::Yes);
        click(ui.cmdRemoveCycle);
        QCOMPARE(Prompt::asked(), QStringList{"Remove 2 positions from Nightly?"});
        Prompt::reset();
        break;
    case Edit::MoveUp:
        selectRows(list, {2});
        click(ui.cmdMoveScheduleCycleUp);
        break;
    case Edit::Drop:
        selectRows(list, {0});
        dropRows(list, {0}, 3);
        break;
    }
    QCOMPARE(entries(list), edited);
    QVERIFY(ui.cmdUndoScheduleCycle->isEnabled());
    QCOMPARE(statusOf(f), 6);

    if (byKey)
        undoByKey(f);
    else
        click(ui.cmdUndoScheduleCycle);
    QVERIFY(Prompt::asked().isEmpty());
    // As it was, a removed position back with the version it had.
    QCOMPARE(positions(f), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
    QCOMPARE(toList(selectedRowsOf(list)), selectedAfterUndo);
    // The status as before the edit, which had set it as part of its transaction.
    QCOMPARE(statusOf(f), f.b.planning);
    QCOMPARE(ui.cbScheduleStatus->currentText(), QString("Planning"));
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    QVERIFY(!f.state().bRefreshing);
    QVERIFY(!ui.cmdUndoScheduleCycle->isEnabled());
}

void tst_schedulearrange::undoHistoryBelongsToTheOpenSchedule_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("kept");
    QTest::newRow("another schedule opened") << "open Weekly" << false;
    QTest::newRow("another schedule opened, then this one again")
        << "open Weekly, Nightly" << false;
    QTest::newRow("a new schedule") << "new" << false;
    QTest::newRow("the schedule saved") << "save" << true;
}

void tst_schedulearrange::undoHistoryBelongsToTheOpenSchedule()
{
    QFETCH(QString, then);
    QFETCH(bool, kept);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    selectRows(list, {2});
    click(ui.cmdMoveScheduleCycleUp);
    QVERIFY(ui.cmdUndoScheduleCycle->isEnabled());
    if (then == "open Weekly") {
        f.open("Weekly");
    } else if (then == "open Weekly, Nightly") {
        f.open("Weekly");
        f.open("Nightly");
    } else if (then == "new") {
        f.press(ui.cmdNewSchedule);
    } else {
        ui.SSScheduleTab->setCurrentIndex(0);
        f.type(ui.txtScheduleName, "Nightly 2");
        click(ui.cmdSaveSchedule);
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }
    QCOMPARE(ui.cmdUndoScheduleCycle->isEnabled(), kept);
    undoByKey(f);
    QCOMPARE(f.stored(f.nightly),
             kept ? QStringList({"A", "B", "C"}) : QStringList({"A", "C", "B"}));
    QCOMPARE(f.stored(f.weekly), QStringList());
}

void tst_schedulearrange::failedMoveLeavesRepositoryAsBefore()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    openNightly(f);
    const QStringList before = positions(f);
    QAbstractItemView* list = ui.lbSelectedCycles;
    selectRows(list, {0});
    f.repo.failUpdatesOf("tScheduleCycles");
    click(ui.cmdMoveScheduleCycleDown);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while moving Schedule Cycle: ") &&
                 Prompt::asked()[0].contains("Injected failure"),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(positions(f), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QCOMPARE(toList(selectedRowsOf(list)), QList<int>{0});
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
    QVERIFY(!f.state().bRefreshing);
    QVERIFY(!ui.cmdUndoScheduleCycle->isEnabled());
}

void tst_schedulearrange::hiddenSelectedPositionsCount_data()
{
    SequenceCases::hiddenSelections();
}

void tst_schedulearrange::hiddenSelectedPositionsCount()
{
    QFETCH(int, edit);
    QFETCH(int, click);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, selectedAfter);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto cycle = [&](const QString& name) {
        return f.repo.insert("tCycle",
                             {{"sCycleName", name},
                              {"iCycleVerKey", f.b.version},
                              {"iCycleStatusKey", f.b.planning}},
                             "iCycleKey");
    };
    int n = 0;
    for (const QString& name : SequenceCases::kHiddenCaseNames)
        f.position(f.weekly, cycle(name), ++n);
    cycle("Extra one");
    cycle("Extra two");
    f.w->refresh(ReferenceList::Cycles);
    f.w->resize(1000, 700);
    f.open("Weekly");
    auto& ui = f.ui();
    ui.SSScheduleTab->setCurrentIndex(1);
    QAbstractItemView* list = ui.lbSelectedCycles;
    const SequencePage page{list,
                            ui.lbAvailableCycles,
                            f.w->findChild<QLineEdit*>("txtFindSelectedCycles"),
                            f.w->findChild<QLineEdit*>("txtFindAvailableCycles"),
                            ui.cmdInsertCycleBefore,
                            ui.cmdInsertCycleAfter,
                            ui.cmdRemoveCycle,
                            ui.cmdMoveScheduleCycleUp,
                            ui.cmdMoveScheduleCycleDown};
    QVERIFY(page.findList && page.findAvailable);
    editWithHiddenSelection(page, SequenceCases::HiddenEdit(edit),
                            SequenceCases::ClickOnBravo(click));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(f.stored(f.weekly), expected);
    QTest::keyClick(page.findList, Qt::Key_Escape);
    QCOMPARE(selectedTexts(list), selectedAfter);
    QVERIFY2(f.outOfStep().isEmpty(), qPrintable(f.outOfStep()));
}

TARSEL_TEST_MAIN(tst_schedulearrange)
#include "tst_schedulearrange.moc"
