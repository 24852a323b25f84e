#include "CyclePageFixture.h"
#include "SequenceActions.h"
#include "SequenceCases.h"

#include "data/Sequence.h"
#include "sequence/SequenceList.h"

#include <QDataStream>
#include <QPushButton>

using SequenceCases::Edit;
using SequenceCases::MoveBy;

// Arranging the "Cycle Processes" sequence: positions numbered, moved by the buttons or
// dragged, several inserted or removed at once, and the last edits undone. Every position
// keeps its own binding through all of it.
class tst_cyclearrange : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void positionsAreNumbered();
    void moveKeepsKeysAndBindings_data();
    void moveKeepsKeysAndBindings();
    void moveThatChangesNothingStoresNothing_data();
    void moveThatChangesNothingStoresNothing();
    void dropOfOtherDataMovesNothing();
    void insertOfSeveralAvailable_data();
    void insertOfSeveralAvailable();
    void removeOfSeveralPositions_data();
    void removeOfSeveralPositions();
    void undoPutsTheSequenceBack_data();
    void undoPutsTheSequenceBack();
    void undoGoesBackEditByEdit();
    void undoHistoryBelongsToTheOpenCycle_data();
    void undoHistoryBelongsToTheOpenCycle();
    void dataFrameOnlyWhileOnePositionIsSelected();
    void pendingBindingFollowsItsMovedPosition();
    void findingsFollowMovesAndUndo();
    void failedMoveLeavesRepositoryAsBefore();
    void failedUndoIsGivenUpOnce();
    void moveAfterAnotherUsersEditShowsTheStoredSequence();
    void editsWhileBothListsAreNarrowed();
    void hiddenSelectedPositionsCount_data();
    void hiddenSelectedPositionsCount();
    void removeOfThousandsAndItsUndo();
    void selectedRowsWhateverTheRanges_data();
    void selectedRowsWhateverTheRanges();
};

namespace {

struct Seeded {
    int a, b, c, x, y;
    int cycle, other;
};

// Main holds A, B, C, each position with a binding of its own (not its process's); X and Y are
// available, X with a binding. Other holds A.
Seeded seed(CyclePage& p)
{
    Seeded s{};
    s.a = p.process("A", 0, p.layout, "Set A");
    s.b = p.process("B");
    s.c = p.process("C");
    s.x = p.process("X", 0, p.layout2, "Big orders");
    s.y = p.process("Y");
    s.cycle = p.cycle("Main");
    p.position(s.cycle, s.a, 1, p.layout, "Set B");
    p.position(s.cycle, s.b, 2, p.layout2, "Big orders");
    p.position(s.cycle, s.c, 3, 0, "");
    s.other = p.cycle("Other", {s.a});
    return s;
}

// The stored positions in number order: "name(number) layout/recordset", keys left out.
QStringList bindings(CyclePage& p, int cycle)
{
    QSqlQuery q = p.repo.db().exec(
        "SELECT p.sProcessName, cp.iProcessSequenceNum, cp.iCycleProcessRecordKey, "
        "cp.sCycleProcessData FROM tCycleProcess cp JOIN tProcess p ON p.iProcessKey = "
        "cp.iProcessKey WHERE cp.iCycleKey = ? ORDER BY cp.iProcessSequenceNum, "
        "cp.iCycleProcessKey",
        {cycle});
    QStringList out;
    while (q.next())
        out << QString("%1(%2) %3/%4")
                   .arg(q.value(0).toString())
                   .arg(q.value(1).toInt())
                   .arg(q.value(2).toInt())
                   .arg(q.value(3).toString());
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

int statusOf(CyclePage& p, int cycle)
{
    return p.repo.value("SELECT iCycleStatusKey FROM tCycle WHERE iCycleKey = ?", {cycle}).toInt();
}

// The window shown big enough for every entry, Main open on its sequence page.
void openMain(CyclePage& p)
{
    p.w->resize(1000, 700);
    p.open("Main");
    p.ui().SSCycleTab->setCurrentIndex(1);
}

void pickAvailable(CyclePage& p, const QStringList& names)
{
    QVector<int> rows;
    for (const QString& n : names)
        rows << ListIndexByText(p.ui().lbAvailableProcesses, n);
    std::sort(rows.begin(), rows.end());
    selectRows(p.ui().lbAvailableProcesses, rows);
}

void undoByKey(CyclePage& p)
{
    QAbstractItemView* list = p.ui().lbSelectedProcesses;
    showPagesOf(list);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
}

} // namespace

void tst_cyclearrange::positionsAreNumbered()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    QVERIFY(qobject_cast<SequenceNumberDelegate*>(list->itemDelegate()));
    auto numbers = [list] {
        QList<int> out;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            out << list->model()->index(i, 0).data(SequenceModel::NumberRole).toInt();
        return out;
    };
    QCOMPARE(numbers(), (QList<int>{1, 2, 3}));
    // The number is painted beside the name, which stays the entry's text.
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QStyleOptionViewItem option;
    option.initFrom(list);
    const QSize plain = QStyledItemDelegate().sizeHint(option, list->model()->index(0, 0));
    QVERIFY(list->itemDelegate()->sizeHint(option, list->model()->index(0, 0)).width() >
            plain.width() + option.fontMetrics.horizontalAdvance("9"));

    // Numbers follow an insert, a move and a removal.
    selectRows(list, {0});
    pickAvailable(p, {"X"});
    click(ui.cmdInsertCycleProcessBefore);
    QCOMPARE(entries(list), (QStringList{"X", "A", "B", "C"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4}));
    click(ui.cmdMoveCycleProcessDown);
    QCOMPARE(entries(list), (QStringList{"A", "X", "B", "C"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4}));
    selectRows(list, {0});
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(numbers(), (QList<int>{1, 2, 3}));
    p.checkInStep(s.cycle);
}

void tst_cyclearrange::moveKeepsKeysAndBindings_data()
{
    SequenceCases::moves();
}

void tst_cyclearrange::moveKeepsKeysAndBindings()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, by);
    QFETCH(int, dropAt);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, selectedAfter);
    CyclePage p;
    const Seeded s = seed(p);
    const QStringList before = bindings(p, s.cycle);
    const QVector<int> keysBefore = p.storedKeys(s.cycle);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, selected);
    switch (MoveBy(by)) {
    case MoveBy::Up:
        click(ui.cmdMoveCycleProcessUp);
        break;
    case MoveBy::Down:
        click(ui.cmdMoveCycleProcessDown);
        break;
    case MoveBy::Drop:
        dropRows(list, selected, dropAt);
        break;
    }

    QCOMPARE(entries(list), expected);
    // Every position keeps its key and its own binding; only the numbers change, 1..n.
    QCOMPARE(bindings(p, s.cycle), reordered(before, expected));
    QVector<int> keys = p.storedKeys(s.cycle);
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, keysBefore);
    p.checkInStep(s.cycle);
    QCOMPARE(toList(selectedRowsOf(list)), selectedAfter);
    // "Development", stored and shown, without marking the cycle changed.
    QCOMPARE(statusOf(p, s.cycle), 6);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Development"));
    QVERIFY(!ui.cmdSaveCycleHeader->isEnabled());
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
    QVERIFY(!p.state().bRefreshing);
    QVERIFY(ui.cmdUndoCycleProcess->isEnabled());
    // Reopening shows what the list showed.
    p.open("Main");
    QCOMPARE(entries(list), expected);
}

void tst_cyclearrange::moveThatChangesNothingStoresNothing_data()
{
    SequenceCases::movesThatChangeNothing();
}

void tst_cyclearrange::moveThatChangesNothingStoresNothing()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, dropAt);
    QFETCH(bool, upEnabled);
    QFETCH(bool, downEnabled);
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, selected);
    QCOMPARE(ui.cmdMoveCycleProcessUp->isEnabled(), upEnabled);
    QCOMPARE(ui.cmdMoveCycleProcessDown->isEnabled(), downEnabled);
    const QStringList before = p.snapshot();
    const qint64 statements = p.repo.db().statementCount();
    if (dropAt >= 0)
        dropRows(list, selected, dropAt);
    QCOMPARE(p.repo.db().statementCount(), statements);
    QCOMPARE(p.snapshot(), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QVERIFY(!ui.cmdUndoCycleProcess->isEnabled());
    QCOMPARE(statusOf(p, s.cycle), p.b.planning);
}

void tst_cyclearrange::dropOfOtherDataMovesNothing()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    const QStringList before = p.snapshot();
    const qint64 statements = p.repo.db().statementCount();
    // Available processes dragged over: only the list's own positions move.
    QAbstractItemModel* available = ui.lbAvailableProcesses->model();
    const std::unique_ptr<QMimeData> processes(available->mimeData({available->index(0, 0)}));
    dropData(list, processes.get(), 0);
    // The positions' own kind of data, naming keys of this list, but not dragged from it.
    QMimeData forged;
    QByteArray keys;
    QDataStream out(&keys, QIODevice::WriteOnly);
    out << qint64(QCoreApplication::applicationPid()) << quint64(0) << qint32(1)
        << qint32(ListFill::listKey(list, 2));
    forged.setData(list->model()->mimeTypes().value(0), keys);
    dropData(list, &forged, 0);
    QCOMPARE(p.repo.db().statementCount(), statements);
    QCOMPARE(p.snapshot(), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "B(2)", "C(3)"}));
}

void tst_cyclearrange::insertOfSeveralAvailable_data()
{
    SequenceCases::multiInserts();
}

void tst_cyclearrange::insertOfSeveralAvailable()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, after);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, newRows);
    CyclePage p;
    const Seeded s = seed(p);
    const QStringList before = bindings(p, s.cycle);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, selected);
    pickAvailable(p, {"Y", "X"}); // in list order, whatever order they were picked in
    const qint64 statements = p.repo.db().statementCount();
    click(after ? ui.cmdInsertCycleProcessAfter : ui.cmdInsertCycleProcessBefore);
    QVERIFY(Prompt::asked().isEmpty());
    // A few statements for the whole insert, not a renumbering per process.
    QVERIFY2(p.repo.db().statementCount() - statements <= 12,
             qPrintable(QString::number(p.repo.db().statementCount() - statements)));

    QCOMPARE(entries(list), expected);
    p.checkInStep(s.cycle);
    QCOMPARE(toList(selectedRowsOf(list)), newRows);
    // The old positions keep their bindings, the new ones take their processes'.
    QStringList withNew = before;
    withNew << QString("X(0) %1/Big orders").arg(p.layout2) << "Y(0) 0/";
    QCOMPARE(bindings(p, s.cycle), reordered(withNew, expected));
    // Several new positions: the Data frame refers to none of them.
    QCOMPARE(p.state().iCycleProcessListIndex, -1);
    QVERIFY(!ui.grpCycleProcessData->isEnabled());
    QCOMPARE(statusOf(p, s.cycle), 6);
    QVERIFY(!p.state().bRefreshing);
}

void tst_cyclearrange::removeOfSeveralPositions_data()
{
    SequenceCases::multiRemoves();
}

void tst_cyclearrange::removeOfSeveralPositions()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);
    CyclePage p;
    const Seeded s = seed(p);
    const QStringList before = bindings(p, s.cycle);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, selected);
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdRemoveCycleProcess);
    // Asked first, No the default.
    QCOMPARE(Prompt::asked(),
             QStringList{QString("Remove %1 positions from Main?").arg(selected.size())});
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::No});

    QCOMPARE(entries(list), expected);
    QCOMPARE(bindings(p, s.cycle), reordered(before, expected));
    p.checkInStep(s.cycle);
    QCOMPARE(ListFill::selectedRow(list), selectedAfter);
    QCOMPARE(selectedRowsOf(list).size(), selectedAfter < 0 ? 0 : 1);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("None"));
    QVERIFY(!ui.grpCycleProcessData->isEnabled());
    QCOMPARE(statusOf(p, s.cycle), 6);
    // Main's positions only.
    QCOMPARE(p.stored(s.other), QStringList{"A(1)"});
}

void tst_cyclearrange::undoPutsTheSequenceBack_data()
{
    SequenceCases::undoableEdits();
}

void tst_cyclearrange::undoPutsTheSequenceBack()
{
    QFETCH(int, edit);
    QFETCH(bool, byKey);
    QFETCH(QStringList, edited);
    QFETCH(QList<int>, selectedAfterUndo);
    CyclePage p;
    const Seeded s = seed(p);
    const QStringList before = bindings(p, s.cycle);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    QVERIFY(!ui.cmdUndoCycleProcess->isEnabled());
    switch (Edit(edit)) {
    case Edit::Insert:
        selectRows(list, {1});
        pickAvailable(p, {"X"});
        click(ui.cmdInsertCycleProcessBefore);
        break;
    case Edit::InsertSeveral:
        selectRows(list, {1});
        pickAvailable(p, {"X", "Y"});
        click(ui.cmdInsertCycleProcessBefore);
        break;
    case Edit::Remove:
        selectRows(list, {1});
        click(ui.cmdRemoveCycleProcess);
        break;
    case Edit::RemoveSeveral:
        selectRows(list, {0, 2});
        Prompt::setNextAnswer(Prompt::Answer::Yes);
        click(ui.cmdRemoveCycleProcess);
        QCOMPARE(Prompt::asked(), QStringList{"Remove 2 positions from Main?"});
        Prompt::reset();
        break;
    case Edit::MoveUp:
        selectRows(list, {2});
        click(ui.cmdMoveCycleProcessUp);
        break;
    case Edit::Drop:
        selectRows(list, {0});
        dropRows(list, {0}, 3);
        break;
    }
    QCOMPARE(entries(list), edited);
    QVERIFY(ui.cmdUndoCycleProcess->isEnabled());
    QCOMPARE(statusOf(p, s.cycle), 6);

    if (byKey)
        undoByKey(p);
    else
        click(ui.cmdUndoCycleProcess);
    QVERIFY(Prompt::asked().isEmpty());
    // As it was: the same processes at the same numbers, each with its own binding (a removed
    // position comes back with the binding it had).
    QCOMPARE(bindings(p, s.cycle), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    p.checkInStep(s.cycle);
    QCOMPARE(toList(selectedRowsOf(list)), selectedAfterUndo);
    // The status as before the edit, which had set it as part of its transaction.
    QCOMPARE(statusOf(p, s.cycle), p.b.planning);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Planning"));
    QVERIFY(!modified(p.w, PendingEdit::Cycle));
    QVERIFY(!p.state().bRefreshing);
    // One edit, undone: nothing more to undo.
    QVERIFY(!ui.cmdUndoCycleProcess->isEnabled());
    const QStringList after = p.snapshot();
    undoByKey(p);
    QCOMPARE(p.snapshot(), after);
}

void tst_cyclearrange::undoGoesBackEditByEdit()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    QList<QStringList> states{bindings(p, s.cycle)};
    // C up, then C removed (its undo brings it back under a new key, which the undo of the
    // move must then find), X inserted first and moved down, B dragged to the front.
    selectRows(list, {2});
    click(ui.cmdMoveCycleProcessUp);
    states << bindings(p, s.cycle);
    click(ui.cmdRemoveCycleProcess);
    states << bindings(p, s.cycle);
    selectRows(list, {0});
    pickAvailable(p, {"X"});
    click(ui.cmdInsertCycleProcessBefore);
    states << bindings(p, s.cycle);
    click(ui.cmdMoveCycleProcessDown);
    states << bindings(p, s.cycle);
    selectRows(list, {2});
    dropRows(list, {2}, 0);
    QCOMPARE(entries(list), (QStringList{"B", "A", "X"}));
    while (!states.isEmpty()) {
        QVERIFY(ui.cmdUndoCycleProcess->isEnabled());
        click(ui.cmdUndoCycleProcess);
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QCOMPARE(bindings(p, s.cycle), states.takeLast());
        p.checkInStep(s.cycle);
    }
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QVERIFY(!ui.cmdUndoCycleProcess->isEnabled());
}

void tst_cyclearrange::undoHistoryBelongsToTheOpenCycle_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("kept");
    QTest::newRow("another cycle opened") << "open Other" << false;
    QTest::newRow("another cycle opened, then this one again") << "open Other, Main" << false;
    QTest::newRow("a new cycle") << "new" << false;
    QTest::newRow("the cycle saved") << "save" << true;
}

void tst_cyclearrange::undoHistoryBelongsToTheOpenCycle()
{
    QFETCH(QString, then);
    QFETCH(bool, kept);
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, {2});
    click(ui.cmdMoveCycleProcessUp);
    QVERIFY(ui.cmdUndoCycleProcess->isEnabled());

    if (then == "open Other") {
        p.open("Other");
    } else if (then == "new") {
        click(ui.cmdNewCycleHeader);
    } else if (then == "open Other, Main") {
        p.open("Other");
        p.open("Main");
    } else {
        ui.SSCycleTab->setCurrentIndex(0);
        p.typeName("Main 2");
        click(ui.cmdSaveCycleHeader);
    }
    QCOMPARE(ui.cmdUndoCycleProcess->isEnabled(), kept);
    const QStringList before = p.snapshot();
    ui.SSCycleTab->setCurrentIndex(1);
    undoByKey(p);
    if (kept) {
        QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "B(2)", "C(3)"}));
    } else {
        QCOMPARE(p.snapshot(), before);
        QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "C(2)", "B(3)"}));
        QCOMPARE(p.stored(s.other), QStringList{"A(1)"});
    }
}

void tst_cyclearrange::dataFrameOnlyWhileOnePositionIsSelected()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    pickEntry(list, 0, Pick::Mouse);
    QVERIFY(ui.grpCycleProcessData->isEnabled());
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set B"));

    // A second position added with Ctrl+click: the frame refers to none and shows none.
    ctrlClick(list, 2);
    QCOMPARE(toList(selectedRowsOf(list)), (QList<int>{0, 2}));
    QVERIFY(!ui.grpCycleProcessData->isEnabled());
    QCOMPARE(p.state().iCycleProcessListIndex, -1);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("None"));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("None"));
    const QStringList before = p.snapshot();
    p.w->cycleEditor().SaveCycleProcess();
    QCOMPARE(p.snapshot(), before);

    // Back to one (the first taken out again): that one opens.
    ctrlClick(list, 0);
    QCOMPARE(toList(selectedRowsOf(list)), QList<int>{2});
    QVERIFY(ui.grpCycleProcessData->isEnabled());
    QCOMPARE(p.state().iCycleProcessListIndex, 2);
    QCOMPARE(ui.cbCycleProcessFileLayout->currentText(), QString("None"));

    // A pending binding is offered for saving before a second position joins; Cancel keeps the
    // one position selected and its edit.
    pickEntry(list, 1, Pick::Mouse);
    choose(ui.cbCycleProcessFileInstance, "Big orders");
    choose(ui.cbCycleProcessFileLayout, "Customers");
    choose(ui.cbCycleProcessFileInstance, "Set A");
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    ctrlClick(list, 2);
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle Process?"});
    QCOMPARE(toList(selectedRowsOf(list)), QList<int>{1});
    QCOMPARE(p.state().iCycleProcessListIndex, 1);
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));
    QCOMPARE(ui.cbCycleProcessFileInstance->currentText(), QString("Set A"));
    // Yes stores it in its own position, then both are selected.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    ctrlClick(list, 2);
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Cycle Process?"});
    QCOMPARE(toList(selectedRowsOf(list)), (QList<int>{1, 2}));
    QVERIFY(!ui.grpCycleProcessData->isEnabled());
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {p.storedKeys(s.cycle)[1]})
                 .toString(),
             QString("Set A"));
}

void tst_cyclearrange::pendingBindingFollowsItsMovedPosition()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    pickEntry(list, 0, Pick::Mouse);
    const int moved = p.storedKeys(s.cycle)[0];
    choose(ui.cbCycleProcessFileInstance, "Set A");
    click(ui.cmdMoveCycleProcessDown);
    click(ui.cmdMoveCycleProcessDown);
    QCOMPARE(entries(list), (QStringList{"B", "C", "A"}));
    // Still the same position, edit pending: Save writes it there.
    QCOMPARE(p.state().iCycleProcessListIndex, 2);
    QVERIFY(modified(p.w, PendingEdit::CyclePosition));
    QVERIFY(ui.grpCycleProcessData->isEnabled());
    click(ui.cmdSaveCycleProcess);
    QCOMPARE(p.repo
                 .value("SELECT sCycleProcessData FROM tCycleProcess WHERE iCycleProcessKey = ?",
                        {moved})
                 .toString(),
             QString("Set A"));
    QCOMPARE(bindings(p, s.cycle),
             (QStringList{QString("B(1) %1/Big orders").arg(p.layout2), "C(2) 0/",
                          QString("A(3) %1/Set A").arg(p.layout)}));
}

void tst_cyclearrange::findingsFollowMovesAndUndo()
{
    CyclePage p;
    const Seeded s = seed(p);
    p.repo.db().exec("UPDATE tProcess SET iProcessDependencyKey = ? WHERE iProcessKey = ?",
                     {s.a, s.b});
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    auto marked = [list] {
        QList<int> rows;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            if (!list->model()->index(i, 0).data(Qt::ToolTipRole).toString().isEmpty())
                rows << i;
        }
        return rows;
    };
    QCOMPARE(ui.lbCycleFindings->count(), 0);
    // B before the A it depends on: marked at its new place.
    selectRows(list, {1});
    click(ui.cmdMoveCycleProcessUp);
    QCOMPARE(entries(list), (QStringList{"B", "A", "C"}));
    QCOMPARE(ui.lbCycleFindings->count(), 1);
    QCOMPARE(marked(), QList<int>{0});
    QVERIFY(list->model()->index(0, 0).data(Qt::ToolTipRole).toString().contains("comes later"));
    // Undone: nothing to find.
    undoByKey(p);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QCOMPARE(ui.lbCycleFindings->count(), 0);
    QCOMPARE(marked(), QList<int>{});
}

void tst_cyclearrange::failedMoveLeavesRepositoryAsBefore()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, {2});
    const QStringList before = p.snapshot();
    p.repo.failUpdatesOf("tCycleProcess");
    click(ui.cmdMoveCycleProcessUp);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while moving Cycle Process: ") &&
                 Prompt::asked()[0].contains("Injected failure"),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(p.snapshot(), before);
    p.checkInStep(s.cycle);
    QCOMPARE(toList(selectedRowsOf(list)), QList<int>{2});
    QVERIFY(!p.state().bRefreshing);
    QCOMPARE(ui.cbCycleStatus->currentText(), QString("Planning"));
    // Nothing was stored, so nothing is to be undone.
    QVERIFY(!ui.cmdUndoCycleProcess->isEnabled());
}

void tst_cyclearrange::failedUndoIsGivenUpOnce()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    // A down, then C removed.
    selectRows(list, {0});
    click(ui.cmdMoveCycleProcessDown);
    selectRows(list, {2});
    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(entries(list), (QStringList{"B", "A"}));
    const QStringList removed = p.snapshot();
    p.repo.failInsertsInto("tCycleProcess");
    click(ui.cmdUndoCycleProcess);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while undoing Cycle Process: ") &&
                 Prompt::asked()[0].contains("Injected failure") &&
                 Prompt::asked()[0].endsWith(
                     "The sequence is shown as stored now; that edit can no longer be undone."),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(p.snapshot(), removed);
    p.checkInStep(s.cycle);
    QVERIFY(!p.state().bRefreshing);

    // The removal is given up; the move before it still undoes, without a word.
    p.repo.clearFailures();
    Prompt::reset();
    QVERIFY(ui.cmdUndoCycleProcess->isEnabled());
    click(ui.cmdUndoCycleProcess);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "B(2)"}));
    p.checkInStep(s.cycle);
    QVERIFY(!ui.cmdUndoCycleProcess->isEnabled());
}

void tst_cyclearrange::moveAfterAnotherUsersEditShowsTheStoredSequence()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    {
        Transaction t(p.repo.db());
        CycleStore::insertPosition(p.repo.db(), s.cycle, s.x, 0);
        t.commit();
    }
    QAbstractItemView* list = ui.lbSelectedProcesses;
    selectRows(list, {2});
    const int c = ListFill::listKey(list, 2);
    click(ui.cmdMoveCycleProcessUp);
    QCOMPARE(Prompt::asked(), QStringList{Sequence::changedByAnotherUserMessage()});
    // C moved one place up in the stored sequence, and the list shows that sequence.
    QCOMPARE(p.stored(s.cycle), (QStringList{"X(1)", "A(2)", "C(3)", "B(4)"}));
    p.checkInStep(s.cycle);
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{ListFill::rowOfKey(list, c)});
}

// The find boxes of both lists narrow what they show; the entries clicked there are the ones
// inserted, moved and removed, at their places in the whole sequence.
void tst_cyclearrange::editsWhileBothListsAreNarrowed()
{
    CyclePage p;
    const Seeded s = seed(p);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* available = ui.lbAvailableProcesses;
    QAbstractItemView* list = ui.lbSelectedProcesses;
    auto* findAvailable = p.w->findChild<QLineEdit*>("txtFindAvailableProcesses");
    auto* findSequence = p.w->findChild<QLineEdit*>("txtFindSelectedProcesses");
    QVERIFY(findAvailable && findSequence);
    auto clickFirstShown = [](QAbstractItemView* view) {
        showPagesOf(view);
        QApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center());
        QApplication::processEvents();
    };

    QTest::keyClicks(findAvailable, "y");
    QCOMPARE(entries(available), QStringList{"Y"});
    clickFirstShown(available);
    QTest::keyClicks(findSequence, "C");
    QCOMPARE(entries(list), QStringList{"C"});
    clickFirstShown(list);
    QCOMPARE(ListFill::selectedRow(list), 2);
    click(ui.cmdInsertCycleProcessAfter);
    QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "B(2)", "C(3)", "Y(4)"}));

    clickFirstShown(list);
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{2});
    click(ui.cmdMoveCycleProcessUp);
    QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "C(2)", "B(3)", "Y(4)"}));
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{1});

    click(ui.cmdRemoveCycleProcess);
    QCOMPARE(p.stored(s.cycle), (QStringList{"A(1)", "B(2)", "Y(3)"}));

    // Cleared, the list shows the whole sequence again, numbered as stored.
    QTest::keyClick(findSequence, Qt::Key_Escape);
    QCOMPARE(entries(list), (QStringList{"A", "B", "Y"}));
    p.checkInStep(s.cycle);
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_cyclearrange::hiddenSelectedPositionsCount_data()
{
    SequenceCases::hiddenSelections();
}

void tst_cyclearrange::hiddenSelectedPositionsCount()
{
    QFETCH(int, edit);
    QFETCH(int, click);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, selectedAfter);
    CyclePage p;
    QVector<int> processes;
    for (const QString& name : SequenceCases::kHiddenCaseNames)
        processes << p.process(name);
    p.process("Extra one");
    p.process("Extra two");
    const int cycle = p.cycle("Main", processes);
    QVERIFY(p.start());
    auto& ui = p.ui();
    openMain(p);
    QAbstractItemView* list = ui.lbSelectedProcesses;
    const SequencePage page{list,
                            ui.lbAvailableProcesses,
                            p.w->findChild<QLineEdit*>("txtFindSelectedProcesses"),
                            p.w->findChild<QLineEdit*>("txtFindAvailableProcesses"),
                            ui.cmdInsertCycleProcessBefore,
                            ui.cmdInsertCycleProcessAfter,
                            ui.cmdRemoveCycleProcess,
                            ui.cmdMoveCycleProcessUp,
                            ui.cmdMoveCycleProcessDown};
    QVERIFY(page.findList && page.findAvailable);
    editWithHiddenSelection(page, SequenceCases::HiddenEdit(edit),
                            SequenceCases::ClickOnBravo(click));
    if (QTest::currentTestFailed())
        return;
    QStringList stored;
    for (const QString& position : p.stored(cycle))
        stored << position.section('(', 0, 0);
    QCOMPARE(stored, expected);
    QTest::keyClick(page.findList, Qt::Key_Escape);
    QCOMPARE(selectedTexts(list), selectedAfter);
    p.checkInStep(cycle);
}

// Ctrl+A and Remove on a long cycle: asked first, naming the count; the undo brings every
// position back at its place with its binding, all of them selected.
void tst_cyclearrange::removeOfThousandsAndItsUndo()
{
    CyclePage p;
    const int a = p.process("A", 0, p.layout, "Set A");
    const int b = p.process("B");
    const int cycle = p.cycle("Nightly");
    constexpr int kPositions = 2600;
    {
        Transaction t(p.repo.db());
        for (int i = 0; i < kPositions; ++i)
            p.position(cycle, i % 3 ? a : b, i + 1, i % 2 ? p.layout : 0,
                       i % 2 ? QString("Set %1").arg(i % 7) : QString(""));
        t.commit();
    }
    const QStringList before = bindings(p, cycle);
    QVERIFY(p.start());
    p.w->resize(1000, 700);
    p.open("Nightly");
    p.ui().SSCycleTab->setCurrentIndex(1);
    QAbstractItemView* list = p.ui().lbSelectedProcesses;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ListFill::selectedRows(list).size(), kPositions);

    // No, the default, keeps them all.
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(p.ui().cmdRemoveCycleProcess);
    QCOMPARE(Prompt::asked(), QStringList{"Remove 2600 positions from Nightly?"});
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::No});
    QCOMPARE(p.repo.count("tCycleProcess"), kPositions);

    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(p.ui().cmdRemoveCycleProcess);
    QCOMPARE(p.repo.count("tCycleProcess"), 0);
    QCOMPARE(ListFill::count(list), 0);

    click(p.ui().cmdUndoCycleProcess);
    QCOMPARE(Prompt::asked(), QStringList{"Remove 2600 positions from Nightly?"});
    QCOMPARE(bindings(p, cycle), before);
    p.checkInStep(cycle);
    QCOMPARE(ListFill::selectedRows(list).size(), kPositions);
}

TARSEL_TEST_MAIN(tst_cyclearrange)
void tst_cyclearrange::selectedRowsWhateverTheRanges_data()
{
    // Steps on the selection of 12 positions: "+a-b" selects rows a..b, "-a-b" deselects them,
    // "^a-b" toggles them, "=a-b" selects them alone.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("one range") << QStringList{"=2-9"};
    QTest::newRow("overlapping ranges") << QStringList{"=1-5", "+3-8", "+8-8", "+0-1"};
    QTest::newRow("a hole taken out") << QStringList{"=0-11", "-4-6"};
    QTest::newRow("toggled across the edges") << QStringList{"=2-6", "^5-9", "^0-0"};
    QTest::newRow("rows one by one, out of order")
        << QStringList{"=7-7", "+3-3", "+11-11", "+0-0", "+4-4", "-3-3"};
    QTest::newRow("all taken out again") << QStringList{"=0-5", "-0-11"};
}

// The rows the buttons act on, read range by range, are the rows the selection holds, however
// the ranges overlap, split or were toggled.
void tst_cyclearrange::selectedRowsWhateverTheRanges()
{
    QFETCH(QStringList, steps);
    CyclePage p;
    QVector<int> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << p.process(QString("P%1").arg(i));
    p.cycle("Long", twelve);
    QVERIFY(p.start());
    auto& ui = p.ui();
    p.open("Long");
    QAbstractItemView* list = ui.lbSelectedProcesses;
    QItemSelectionModel* s = list->selectionModel();
    QAbstractItemModel* m = list->model();
    for (const QString& step : steps) {
        const QStringList ends = step.mid(1).split('-');
        const QItemSelection rows(m->index(ends[0].toInt(), 0), m->index(ends[1].toInt(), 0));
        const QChar how = step[0];
        s->select(rows, how == '+'   ? QItemSelectionModel::Select
                        : how == '-' ? QItemSelectionModel::Deselect
                        : how == '^' ? QItemSelectionModel::Toggle
                                     : QItemSelectionModel::ClearAndSelect);
        QCOMPARE(ListFill::selectedRows(list), selectedRowsOf(list));
    }
}

#include "tst_cyclearrange.moc"
