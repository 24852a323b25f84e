#include "CyclePageFixture.h"
#include "ScheduleFixture.h"
#include "SequenceActions.h"
#include "SequenceCases.h"

#include "cycles/CycleStore.h"
#include "data/Sequence.h"
#include "schedules/ScheduleStore.h"
#include "sequence/SequenceList.h"

#include <QDataStream>
#include <QPushButton>

using SequenceCases::Edit;
using SequenceCases::MoveBy;

// Arranging a sequence on its page, a cycle's processes or a schedule's cycles: positions
// numbered, moved by the buttons or dragged, several inserted or removed at once, and the last
// edits undone. Every position keeps what it holds (a cycle position its own binding, a schedule
// position the version its cycle was taken from) through all of it. The cases both pages
// promise run on each (rows "cycle: ..." and "schedule: ..."); those of the cycle's Data frame,
// and the cycle's own, on the cycle.
class tst_sequencearrange : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void positionsAreNumbered_data();
    void positionsAreNumbered();
    void moveKeepsKeysAndData_data();
    void moveKeepsKeysAndData();
    void moveThatChangesNothingStoresNothing_data();
    void moveThatChangesNothingStoresNothing();
    void insertOfSeveralAvailable_data();
    void insertOfSeveralAvailable();
    void removeOfSeveralPositions_data();
    void removeOfSeveralPositions();
    void undoPutsTheSequenceBack_data();
    void undoPutsTheSequenceBack();
    void undoHistoryBelongsToTheOpenRecord_data();
    void undoHistoryBelongsToTheOpenRecord();
    void failedMoveLeavesRepositoryAsBefore_data();
    void failedMoveLeavesRepositoryAsBefore();
    void hiddenSelectedPositionsCount_data();
    void hiddenSelectedPositionsCount();
    void sourceVersionThatCannotBeReadShowsNothing_data();
    void sourceVersionThatCannotBeReadShowsNothing();
    void removeOfThousandsAndItsUndo_data();
    void removeOfThousandsAndItsUndo();
    void selectedRowsWhateverTheRanges_data();
    void selectedRowsWhateverTheRanges();
    void dropOfOtherDataMovesNothing_data();
    void dropOfOtherDataMovesNothing();
    void undoGoesBackEditByEdit_data();
    void undoGoesBackEditByEdit();
    void failedUndoIsGivenUpOnce_data();
    void failedUndoIsGivenUpOnce();
    void moveAfterAnotherUsersEditShowsTheStoredSequence_data();
    void moveAfterAnotherUsersEditShowsTheStoredSequence();
    void editsWhileBothListsAreNarrowed_data();
    void editsWhileBothListsAreNarrowed();

    // The cycle's.
    void dataFrameOnlyWhileOnePositionIsSelected();
    void pendingBindingFollowsItsMovedPosition();
    void findingsFollowMovesAndUndo();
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

namespace {

// The row's sequence page, the cycle's or the schedule's, on one record holding A, B, C. A
// cycle: "Main" as seed() leaves it, "Other" holding A. A schedule: "Nightly" of the schedule
// fixture with B's position taken from the second version, so a lost version shows; "Weekly"
// holding none.
class Owner {
public:
    // `instead`: what the record holds in place of the seed, laid down before the window opens
    // (the cycle's) or once it has (the schedule's).
    explicit Owner(const QString& kind, const std::function<void(Owner&)>& instead = {})
        : cycle(kind == QLatin1String("cycle"))
    {
        for (const SequenceCases::Owner& o : SequenceCases::kOwners) {
            if (o.kind == kind) {
                x = o.x;
                y = o.y;
            }
        }
        if (cycle) {
            c = std::make_unique<CyclePage>();
            if (instead)
                instead(*this);
            else
                seeded = seed(*c);
            started = c->start();
        } else {
            s = std::make_unique<ScheduleFixture>();
            started = s->w != nullptr;
            if (started && instead)
                instead(*this);
        }
    }

    // The window shown big enough for every entry, the record open on its sequence page.
    void openMain()
    {
        if (cycle)
            return ::openMain(*c);
        s->repo.db().exec("UPDATE tScheduleCycles SET iCycleVerKey = ? WHERE iScheduleKey = ? "
                          "AND iCycleKey = ?",
                          {s->b.version2, s->nightly, s->cycleB});
        s->w->resize(1000, 700);
        s->open("Nightly");
        s->ui().SSScheduleTab->setCurrentIndex(1);
    }
    void open(const QString& name)
    {
        if (cycle)
            c->open(name);
        else
            s->open(name);
    }
    QString name() const { return cycle ? "Main" : "Nightly"; }
    QString otherName() const { return cycle ? "Other" : "Weekly"; }
    int key() const { return cycle ? seeded.cycle : s->nightly; }
    int otherKey() const { return cycle ? seeded.other : s->weekly; }

    TestRepo& repo() { return cycle ? c->repo : s->repo; }
    MainState& state() { return cycle ? c->state() : s->state(); }
    int planning() const { return cycle ? c->b.planning : s->b.planning; }
    bool recordChanged()
    {
        return cycle ? modified(c->w, PendingEdit::Cycle) : modified(s->w, PendingEdit::Schedule);
    }

    QAbstractItemView* list()
    {
        return cycle ? c->ui().lbSelectedProcesses : s->ui().lbSelectedCycles;
    }
    QAbstractItemView* available()
    {
        return cycle ? c->ui().lbAvailableProcesses : s->ui().lbAvailableCycles;
    }
    QPushButton* insertBefore()
    {
        return cycle ? c->ui().cmdInsertCycleProcessBefore : s->ui().cmdInsertCycleBefore;
    }
    QPushButton* insertAfter()
    {
        return cycle ? c->ui().cmdInsertCycleProcessAfter : s->ui().cmdInsertCycleAfter;
    }
    QPushButton* remove() { return cycle ? c->ui().cmdRemoveCycleProcess : s->ui().cmdRemoveCycle; }
    QPushButton* up()
    {
        return cycle ? c->ui().cmdMoveCycleProcessUp : s->ui().cmdMoveScheduleCycleUp;
    }
    QPushButton* down()
    {
        return cycle ? c->ui().cmdMoveCycleProcessDown : s->ui().cmdMoveScheduleCycleDown;
    }
    QPushButton* undo()
    {
        return cycle ? c->ui().cmdUndoCycleProcess : s->ui().cmdUndoScheduleCycle;
    }
    QPushButton* saveRecord()
    {
        return cycle ? c->ui().cmdSaveCycleHeader : s->ui().cmdSaveSchedule;
    }
    QComboBox* status() { return cycle ? c->ui().cbCycleStatus : s->ui().cbScheduleStatus; }
    QTabWidget* tabs() { return cycle ? c->ui().SSCycleTab : s->ui().SSScheduleTab; }
    QLineEdit* find(const char* cycleName, const char* scheduleName)
    {
        return window()->findChild<QLineEdit*>(cycle ? cycleName : scheduleName);
    }
    SequencePage page()
    {
        return {list(),
                available(),
                find("txtFindSelectedProcesses", "txtFindSelectedCycles"),
                find("txtFindAvailableProcesses", "txtFindAvailableCycles"),
                insertBefore(),
                insertAfter(),
                remove(),
                up(),
                down()};
    }
    frmMainForm* window() { return cycle ? c->w : s->w; }

    // The record's positions in number order: "name(number) data", keys left out; the data is a
    // cycle position's binding ("layout/recordset"), a schedule position's version.
    QStringList positions() { return positionsOf(key()); }
    // A record's positions as "name(number)" in number order.
    QStringList stored(int ownerKey)
    {
        QStringList out;
        for (const QString& p : positionsOf(ownerKey))
            out << p.section(')', 0, 0) + ')';
        return out;
    }
    // A record's positions as "name(number) data" in number order.
    QStringList positionsOf(int ownerKey)
    {
        if (cycle)
            return bindings(*c, ownerKey);
        QSqlQuery q = s->repo.db().exec(
            "SELECT c.sCycleName, sc.iCycleSequenceNum, sc.iCycleVerKey FROM tScheduleCycles sc "
            "JOIN tCycle c ON c.iCycleKey = sc.iCycleKey WHERE sc.iScheduleKey = ? "
            "ORDER BY sc.iCycleSequenceNum, sc.iScheduleCycleKey",
            {ownerKey});
        QStringList out;
        while (q.next())
            out << QString("%1(%2) %3")
                       .arg(q.value(0).toString())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt());
        return out;
    }
    int statusOf()
    {
        return cycle ? ::statusOf(*c, key())
                     : s->repo
                           .value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?",
                                  {key()})
                           .toInt();
    }
    // The list and the table in step for the record shown: numbers 1..n, entry i the row
    // numbered i + 1.
    void checkInStep()
    {
        if (cycle)
            c->checkInStep(c->state().iCurrentCycleKey);
        else
            QVERIFY2(s->outOfStep().isEmpty(), qPrintable(s->outOfStep()));
    }
    // Every row of the tables the record's editor writes.
    QStringList snapshot()
    {
        if (cycle)
            return c->snapshot();
        return s->repo.snapshot({{"tSchedule", "iScheduleKey"},
                                 {"tScheduleCycles", "iScheduleCycleKey"},
                                 {"tKeywordRel", "iKeywordRelKey"}});
    }
    QString positionTable() const { return cycle ? "tCycleProcess" : "tScheduleCycles"; }
    int positionCount(int ownerKey)
    {
        return repo().count(positionTable(), cycle ? "iCycleKey = ?" : "iScheduleKey = ?",
                            {ownerKey});
    }
    // How the page's error messages name a position.
    QString positionWord() const { return cycle ? "Cycle Process" : "Schedule Cycle"; }

    void pickAvailable(const QStringList& names)
    {
        QVector<int> rows;
        for (const QString& n : names)
            rows << ListIndexByText(available(), n);
        std::sort(rows.begin(), rows.end());
        selectRows(available(), rows);
    }
    void undoByKey()
    {
        QAbstractItemView* l = list();
        showPagesOf(l);
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // A new record, not stored yet.
    void newRecord()
    {
        if (cycle)
            click(c->ui().cmdNewCycleHeader);
        else
            s->press(s->ui().cmdNewSchedule);
    }
    // The record saved under another name, from its first page.
    void saveAs2()
    {
        tabs()->setCurrentIndex(0);
        if (cycle) {
            c->typeName("Main 2");
        } else {
            s->type(s->ui().txtScheduleName, "Nightly 2");
        }
        click(saveRecord());
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    const bool cycle;
    QString x, y;
    bool started = false;
    std::unique_ptr<CyclePage> c;
    std::unique_ptr<ScheduleFixture> s;
    Seeded seeded{};
};

} // namespace

namespace {

// A row for each owner, the kind its only column.
void eachOwner()
{
    QTest::addColumn<QString>("kind");
    for (const SequenceCases::Owner& o : SequenceCases::kOwners)
        QTest::newRow(qPrintable(o.kind)) << o.kind;
}

} // namespace

void tst_sequencearrange::positionsAreNumbered_data()
{
    eachOwner();
}

void tst_sequencearrange::positionsAreNumbered()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* list = o.list();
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

    // Numbers follow a move, an insert and a removal.
    selectRows(list, {2});
    click(o.up());
    QCOMPARE(entries(list), (QStringList{"A", "C", "B"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3}));
    o.pickAvailable({o.y});
    click(o.insertBefore());
    QCOMPARE(entries(list), (QStringList{"A", o.y, "C", "B"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3, 4}));
    selectRows(list, {0});
    click(o.remove());
    QCOMPARE(entries(list), (QStringList{o.y, "C", "B"}));
    QCOMPARE(numbers(), (QList<int>{1, 2, 3}));
    o.checkInStep();
}

void tst_sequencearrange::moveKeepsKeysAndData_data()
{
    SequenceCases::moves();
}

void tst_sequencearrange::moveKeepsKeysAndData()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, selected);
    QFETCH(int, by);
    QFETCH(int, dropAt);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, selectedAfter);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    const QStringList before = o.positions();
    QAbstractItemView* list = o.list();
    QVector<int> keysBefore = keysOf(list);
    std::sort(keysBefore.begin(), keysBefore.end());
    selectRows(list, selected);
    switch (MoveBy(by)) {
    case MoveBy::Up:
        click(o.up());
        break;
    case MoveBy::Down:
        click(o.down());
        break;
    case MoveBy::Drop:
        dropRows(list, selected, dropAt);
        break;
    }

    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(entries(list), expected);
    // Every position keeps its key and its own data; only the numbers change, 1..n.
    QCOMPARE(o.positions(), reordered(before, expected));
    QVector<int> keys = keysOf(list);
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, keysBefore);
    o.checkInStep();
    QCOMPARE(toList(selectedRowsOf(list)), selectedAfter);
    // "Development", stored and shown, without marking the record changed.
    QCOMPARE(o.statusOf(), 6);
    QCOMPARE(o.status()->currentText(), QString("Development"));
    QVERIFY(!o.saveRecord()->isEnabled());
    QVERIFY(!o.recordChanged());
    QVERIFY(!o.state().bRefreshing);
    QVERIFY(o.undo()->isEnabled());
    // Reopening shows what the list showed.
    o.open(o.name());
    QCOMPARE(entries(o.list()), expected);
}

void tst_sequencearrange::moveThatChangesNothingStoresNothing_data()
{
    SequenceCases::movesThatChangeNothing();
}

void tst_sequencearrange::moveThatChangesNothingStoresNothing()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, selected);
    QFETCH(int, dropAt);
    QFETCH(bool, upEnabled);
    QFETCH(bool, downEnabled);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* list = o.list();
    selectRows(list, selected);
    QCOMPARE(o.up()->isEnabled(), upEnabled);
    QCOMPARE(o.down()->isEnabled(), downEnabled);
    const QStringList before = o.snapshot();
    const qint64 statements = o.repo().db().statementCount();
    if (dropAt >= 0)
        dropRows(list, selected, dropAt);
    QCOMPARE(o.repo().db().statementCount(), statements);
    QCOMPARE(o.snapshot(), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QVERIFY(!o.undo()->isEnabled());
    QCOMPARE(o.statusOf(), o.planning());
}

void tst_sequencearrange::insertOfSeveralAvailable_data()
{
    SequenceCases::multiInserts();
}

void tst_sequencearrange::insertOfSeveralAvailable()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, selected);
    QFETCH(bool, after);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, newRows);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    const QStringList before = o.positions();
    QAbstractItemView* list = o.list();
    selectRows(list, selected);
    o.pickAvailable({o.y, o.x}); // in list order, whatever order they were picked in
    const qint64 statements = o.repo().db().statementCount();
    click(after ? o.insertAfter() : o.insertBefore());
    QVERIFY(Prompt::asked().isEmpty());
    // A few statements for the whole insert, not a renumbering per process.
    if (o.cycle)
        QVERIFY2(o.repo().db().statementCount() - statements <= 12,
                 qPrintable(QString::number(o.repo().db().statementCount() - statements)));

    QCOMPARE(entries(list), expected);
    o.checkInStep();
    QCOMPARE(toList(selectedRowsOf(list)), newRows);
    QCOMPARE(o.statusOf(), 6);
    QVERIFY(!o.state().bRefreshing);
    if (o.cycle) {
        // The old positions keep their bindings, the new ones take their processes'.
        QStringList withNew = before;
        withNew << QString("X(0) %1/Big orders").arg(o.c->layout2) << "Y(0) 0/";
        QCOMPARE(o.positions(), reordered(withNew, expected));
        // Several new positions: the Data frame refers to none of them.
        QCOMPARE(o.state().iCycleProcessListIndex, -1);
        QVERIFY(!o.c->ui().grpCycleProcessData->isEnabled());
    } else {
        // The new positions come from the source version; B keeps its own.
        for (const int row : newRows)
            QCOMPARE(o.repo()
                         .value("SELECT iCycleVerKey FROM tScheduleCycles WHERE "
                                "iScheduleCycleKey = ?",
                                {ListFill::listKey(list, row)})
                         .toInt(),
                     o.s->b.version);
        QCOMPARE(o.repo()
                     .value("SELECT iCycleVerKey FROM tScheduleCycles WHERE iScheduleCycleKey = ?",
                            {ListFill::listKey(list, expected.indexOf("B"))})
                     .toInt(),
                 o.s->b.version2);
    }
}

void tst_sequencearrange::removeOfSeveralPositions_data()
{
    SequenceCases::multiRemoves();
}

void tst_sequencearrange::removeOfSeveralPositions()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    const QStringList before = o.positions();
    const QStringList other = o.stored(o.otherKey());
    QAbstractItemView* list = o.list();
    selectRows(list, selected);
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(o.remove());
    // Asked first, No the default.
    QCOMPARE(
        Prompt::asked(),
        QStringList{QString("Remove %1 positions from %2?").arg(selected.size()).arg(o.name())});
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::No});

    QCOMPARE(entries(list), expected);
    QCOMPARE(o.positions(), reordered(before, expected));
    o.checkInStep();
    QCOMPARE(ListFill::selectedRow(list), selectedAfter);
    QCOMPARE(selectedRowsOf(list).size(), selectedAfter < 0 ? 0 : 1);
    QCOMPARE(o.statusOf(), 6);
    // The record's positions only.
    QCOMPARE(o.stored(o.otherKey()), other);
    if (o.cycle) {
        QCOMPARE(o.c->ui().cbCycleProcessFileLayout->currentText(), QString("None"));
        QVERIFY(!o.c->ui().grpCycleProcessData->isEnabled());
    }
}

void tst_sequencearrange::undoPutsTheSequenceBack_data()
{
    SequenceCases::undoableEdits();
}

void tst_sequencearrange::undoPutsTheSequenceBack()
{
    QFETCH(QString, kind);
    QFETCH(int, edit);
    QFETCH(bool, byKey);
    QFETCH(QStringList, edited);
    QFETCH(QList<int>, selectedAfterUndo);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    const QStringList before = o.positions();
    QAbstractItemView* list = o.list();
    QVERIFY(!o.undo()->isEnabled());
    switch (Edit(edit)) {
    case Edit::Insert:
        selectRows(list, {1});
        o.pickAvailable({o.x});
        click(o.insertBefore());
        break;
    case Edit::InsertSeveral:
        selectRows(list, {1});
        o.pickAvailable({o.x, o.y});
        click(o.insertBefore());
        break;
    case Edit::Remove:
        selectRows(list, {1});
        click(o.remove());
        break;
    case Edit::RemoveSeveral:
        selectRows(list, {0, 2});
        Prompt::setNextAnswer(Prompt::Answer::Yes);
        click(o.remove());
        QCOMPARE(Prompt::asked(),
                 QStringList{QString("Remove 2 positions from %1?").arg(o.name())});
        Prompt::reset();
        break;
    case Edit::MoveUp:
        selectRows(list, {2});
        click(o.up());
        break;
    case Edit::Drop:
        selectRows(list, {0});
        dropRows(list, {0}, 3);
        break;
    }
    QCOMPARE(entries(list), edited);
    QVERIFY(o.undo()->isEnabled());
    QCOMPARE(o.statusOf(), 6);

    if (byKey)
        o.undoByKey();
    else
        click(o.undo());
    QVERIFY(Prompt::asked().isEmpty());
    // As it was: the same entries at the same numbers, each with its own data (a removed
    // position comes back with the data it had).
    QCOMPARE(o.positions(), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    o.checkInStep();
    QCOMPARE(toList(selectedRowsOf(list)), selectedAfterUndo);
    // The status as before the edit, which had set it as part of its transaction.
    QCOMPARE(o.statusOf(), o.planning());
    QCOMPARE(o.status()->currentText(), QString("Planning"));
    QVERIFY(!o.recordChanged());
    QVERIFY(!o.state().bRefreshing);
    // One edit, undone: nothing more to undo.
    QVERIFY(!o.undo()->isEnabled());
    const QStringList after = o.snapshot();
    o.undoByKey();
    QCOMPARE(o.snapshot(), after);
}

void tst_sequencearrange::undoHistoryBelongsToTheOpenRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("kept");
    for (const SequenceCases::Owner& o : SequenceCases::kOwners) {
        auto row = [&o](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(o.kind + ": " + name)) << o.kind;
        };
        row("another record opened") << "open other" << false;
        row("another record opened, then this one again") << "open other, this" << false;
        row("a new record") << "new" << false;
        row("the record saved") << "save" << true;
    }
}

void tst_sequencearrange::undoHistoryBelongsToTheOpenRecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, then);
    QFETCH(bool, kept);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    const QStringList other = o.stored(o.otherKey());
    selectRows(o.list(), {2});
    click(o.up());
    QVERIFY(o.undo()->isEnabled());

    if (then == "open other") {
        o.open(o.otherName());
    } else if (then == "open other, this") {
        o.open(o.otherName());
        o.open(o.name());
    } else if (then == "new") {
        o.newRecord();
    } else {
        o.saveAs2();
    }
    QCOMPARE(o.undo()->isEnabled(), kept);
    const QStringList before = o.snapshot();
    o.tabs()->setCurrentIndex(1);
    o.undoByKey();
    if (kept) {
        QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "B(2)", "C(3)"}));
    } else {
        QCOMPARE(o.snapshot(), before);
        QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "C(2)", "B(3)"}));
    }
    QCOMPARE(o.stored(o.otherKey()), other);
}

void tst_sequencearrange::failedMoveLeavesRepositoryAsBefore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    for (const SequenceCases::Owner& o : SequenceCases::kOwners) {
        QTest::newRow(qPrintable(o.kind + ": the last up")) << o.kind << 2 << true;
        QTest::newRow(qPrintable(o.kind + ": the first down")) << o.kind << 0 << false;
    }
}

void tst_sequencearrange::failedMoveLeavesRepositoryAsBefore()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(bool, up);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* list = o.list();
    selectRows(list, {row});
    const QStringList before = o.snapshot();
    o.repo().failUpdatesOf(o.positionTable());
    click(up ? o.up() : o.down());
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while moving " + o.positionWord() + ": ") &&
                 Prompt::asked()[0].contains("Injected failure"),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(o.snapshot(), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    o.checkInStep();
    QCOMPARE(toList(selectedRowsOf(list)), QList<int>{row});
    QVERIFY(!o.state().bRefreshing);
    QCOMPARE(o.status()->currentText(), QString("Planning"));
    // Nothing was stored, so nothing is to be undone.
    QVERIFY(!o.undo()->isEnabled());
}

void tst_sequencearrange::hiddenSelectedPositionsCount_data()
{
    SequenceCases::hiddenSelections();
}

void tst_sequencearrange::hiddenSelectedPositionsCount()
{
    QFETCH(QString, kind);
    QFETCH(int, edit);
    QFETCH(int, click);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, selectedAfter);
    // A record holding the names, with two more entries available: the cycle "Main", the
    // schedule "Weekly".
    int record = 0;
    Owner o(kind, [&record](Owner& o) {
        if (o.cycle) {
            CyclePage& p = *o.c;
            QVector<int> processes;
            for (const QString& name : SequenceCases::kHiddenCaseNames)
                processes << p.process(name);
            p.process("Extra one");
            p.process("Extra two");
            record = p.cycle("Main", processes);
            return;
        }
        ScheduleFixture& f = *o.s;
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
        record = f.weekly;
    });
    QVERIFY(o.started);
    o.window()->resize(1000, 700);
    o.open(o.cycle ? "Main" : "Weekly");
    o.tabs()->setCurrentIndex(1);
    const SequencePage page = o.page();
    QVERIFY(page.findList && page.findAvailable);
    editWithHiddenSelection(page, SequenceCases::HiddenEdit(edit),
                            SequenceCases::ClickOnBravo(click));
    if (QTest::currentTestFailed())
        return;
    QStringList stored;
    for (const QString& position : o.stored(record))
        stored << position.section('(', 0, 0);
    QCOMPARE(stored, expected);
    QTest::keyClick(page.findList, Qt::Key_Escape);
    QCOMPARE(selectedTexts(page.list), selectedAfter);
    o.checkInStep();
}

void tst_sequencearrange::dropOfOtherDataMovesNothing_data()
{
    eachOwner();
}

void tst_sequencearrange::dropOfOtherDataMovesNothing()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* list = o.list();
    const QStringList before = o.snapshot();
    const qint64 statements = o.repo().db().statementCount();
    // Available entries dragged over: only the list's own positions move.
    QAbstractItemModel* available = o.available()->model();
    const std::unique_ptr<QMimeData> dragged(available->mimeData({available->index(0, 0)}));
    dropData(list, dragged.get(), 0);
    // The positions' own kind of data, naming keys of this list, but not dragged from it.
    QMimeData forged;
    QByteArray keys;
    QDataStream out(&keys, QIODevice::WriteOnly);
    out << qint64(QCoreApplication::applicationPid()) << quint64(0) << qint32(1)
        << qint32(ListFill::listKey(list, 2));
    forged.setData(list->model()->mimeTypes().value(0), keys);
    dropData(list, &forged, 0);
    QCOMPARE(o.repo().db().statementCount(), statements);
    QCOMPARE(o.snapshot(), before);
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "B(2)", "C(3)"}));
}

void tst_sequencearrange::undoGoesBackEditByEdit_data()
{
    eachOwner();
}

void tst_sequencearrange::undoGoesBackEditByEdit()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* list = o.list();
    QList<QStringList> states{o.positions()};
    // C up, then C removed (its undo brings it back under a new key, which the undo of the
    // move must then find), x inserted first and moved down, B dragged to the front.
    selectRows(list, {2});
    click(o.up());
    states << o.positions();
    click(o.remove());
    states << o.positions();
    selectRows(list, {0});
    o.pickAvailable({o.x});
    click(o.insertBefore());
    states << o.positions();
    click(o.down());
    states << o.positions();
    selectRows(list, {2});
    dropRows(list, {2}, 0);
    QCOMPARE(entries(list), (QStringList{"B", "A", o.x}));
    while (!states.isEmpty()) {
        QVERIFY(o.undo()->isEnabled());
        click(o.undo());
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QCOMPARE(o.positions(), states.takeLast());
        o.checkInStep();
    }
    QCOMPARE(entries(list), (QStringList{"A", "B", "C"}));
    QVERIFY(!o.undo()->isEnabled());
}

void tst_sequencearrange::failedUndoIsGivenUpOnce_data()
{
    eachOwner();
}

void tst_sequencearrange::failedUndoIsGivenUpOnce()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* list = o.list();
    // A down, then C removed.
    selectRows(list, {0});
    click(o.down());
    selectRows(list, {2});
    click(o.remove());
    QCOMPARE(entries(list), (QStringList{"B", "A"}));
    const QStringList removed = o.snapshot();
    o.repo().failInsertsInto(o.positionTable());
    click(o.undo());
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while undoing " + o.positionWord() + ": ") &&
                 Prompt::asked()[0].contains("Injected failure") &&
                 Prompt::asked()[0].endsWith(
                     "The sequence is shown as stored now; that edit can no longer be undone."),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(o.snapshot(), removed);
    o.checkInStep();
    QVERIFY(!o.state().bRefreshing);
    QCOMPARE(o.status()->currentText(), QString("Development"));

    // The removal is given up; the move before it still undoes, without a word.
    o.repo().clearFailures();
    Prompt::reset();
    QVERIFY(o.undo()->isEnabled());
    click(o.undo());
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "B(2)"}));
    o.checkInStep();
    QVERIFY(!o.undo()->isEnabled());
}

void tst_sequencearrange::moveAfterAnotherUsersEditShowsTheStoredSequence_data()
{
    eachOwner();
}

void tst_sequencearrange::moveAfterAnotherUsersEditShowsTheStoredSequence()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    {
        // X first, inserted by another user.
        Transaction t(o.repo().db());
        if (o.cycle)
            CycleStore::insertPosition(o.repo().db(), o.key(), o.seeded.x, 0);
        else
            ScheduleStore::insertPosition(o.repo().db(), o.key(), o.s->cycleX, o.s->b.version, 0);
        t.commit();
    }
    QAbstractItemView* list = o.list();
    selectRows(list, {2});
    const int c = ListFill::listKey(list, 2);
    click(o.up());
    QCOMPARE(Prompt::asked(), QStringList{Sequence::changedByAnotherUserMessage()});
    // C moved one place up in the stored sequence, and the list shows that sequence.
    QCOMPARE(o.stored(o.key()), (QStringList{"X(1)", "A(2)", "C(3)", "B(4)"}));
    o.checkInStep();
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{ListFill::rowOfKey(list, c)});
}

void tst_sequencearrange::editsWhileBothListsAreNarrowed_data()
{
    eachOwner();
}

// The find boxes of both lists narrow what they show; the entries clicked there are the ones
// inserted, moved and removed, at their places in the whole sequence.
void tst_sequencearrange::editsWhileBothListsAreNarrowed()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QAbstractItemView* available = o.available();
    QAbstractItemView* list = o.list();
    const SequencePage page = o.page();
    QVERIFY(page.findAvailable && page.findList);
    auto clickFirstShown = [](QAbstractItemView* view) {
        showPagesOf(view);
        QApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center());
        QApplication::processEvents();
    };
    // y, found by its name typed in lower case.
    QTest::keyClicks(page.findAvailable, o.y.toLower());
    QCOMPARE(entries(available), QStringList{o.y});
    clickFirstShown(available);
    QTest::keyClicks(page.findList, "C");
    QCOMPARE(entries(list), QStringList{"C"});
    clickFirstShown(list);
    QCOMPARE(ListFill::selectedRow(list), 2);
    click(o.insertAfter());
    const QString y = o.y;
    QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "B(2)", "C(3)", y + "(4)"}));

    clickFirstShown(list);
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{2});
    click(o.up());
    QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "C(2)", "B(3)", y + "(4)"}));
    QCOMPARE(ListFill::selectedRows(list), QVector<int>{1});

    click(o.remove());
    QCOMPARE(o.stored(o.key()), (QStringList{"A(1)", "B(2)", y + "(3)"}));

    // Cleared, the list shows the whole sequence again, numbered as stored.
    QTest::keyClick(page.findList, Qt::Key_Escape);
    QCOMPARE(entries(list), (QStringList{"A", "B", y}));
    o.checkInStep();
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_sequencearrange::sourceVersionThatCannotBeReadShowsNothing_data()
{
    eachOwner();
}

// Another version chosen as the source whose entries cannot be read: said once, and the
// available list shows none rather than the version shown before.
void tst_sequencearrange::sourceVersionThatCannotBeReadShowsNothing()
{
    QFETCH(QString, kind);
    Owner o(kind);
    QVERIFY(o.started);
    o.openMain();
    QVERIFY(ListFill::count(o.available()) > 0);
    const QString table = o.cycle ? "tProcess" : "tCycle";
    o.repo().db().exec("ALTER TABLE " + table + " RENAME TO " + table + "Gone");
    QComboBox* source = o.cycle ? (QComboBox*)o.c->ui().cbCycleApp : o.s->ui().cbScheduleApp;
    const int other = source->findData(o.cycle ? o.c->b.version2 : o.s->b.version2);
    QVERIFY(other >= 0);
    source->setCurrentIndex(other);
    emit source->activated(other);
    o.repo().db().exec("ALTER TABLE " + table + "Gone RENAME TO " + table);
    QCOMPARE(Prompt::asked().size(), 1);
    const QString prefix = o.cycle ? "Error while changing applications for Cycle Processes: "
                                   : "Error while changing applications for schedule ";
    QVERIFY2(Prompt::asked()[0].startsWith(prefix), qPrintable(Prompt::asked()[0]));
    QCOMPARE(ListFill::count(o.available()), 0);
    QCOMPARE(entries(o.list()), (QStringList{"A", "B", "C"}));
}

void tst_sequencearrange::removeOfThousandsAndItsUndo_data()
{
    eachOwner();
}

// Ctrl+A and Remove on a long sequence: asked first, naming the count; the undo brings every
// position back at its place with what it held, all of them selected.
void tst_sequencearrange::removeOfThousandsAndItsUndo()
{
    QFETCH(QString, kind);
    constexpr int kPositions = 2600;
    int record = 0;
    // The cycle "Nightly" of A and B, every other position with a binding of its own; the
    // schedule "Weekly" of A and B, every other one taken from the second version.
    Owner o(kind, [&record](Owner& o) {
        TestRepo& repo = o.repo();
        Transaction t(repo.db());
        if (o.cycle) {
            CyclePage& p = *o.c;
            const int a = p.process("A", 0, p.layout, "Set A");
            const int b = p.process("B");
            record = p.cycle("Nightly");
            for (int i = 0; i < kPositions; ++i)
                p.position(record, i % 3 ? a : b, i + 1, i % 2 ? p.layout : 0,
                           i % 2 ? QString("Set %1").arg(i % 7) : QString(""));
        } else {
            ScheduleFixture& f = *o.s;
            record = f.weekly;
            for (int i = 0; i < kPositions; ++i)
                repo.addSchedulePosition(record, i % 3 ? f.cycleA : f.cycleB,
                                         i % 2 ? f.b.version2 : f.b.version, i + 1);
        }
        t.commit();
    });
    QVERIFY(o.started);
    const QString name = o.cycle ? "Nightly" : "Weekly";
    const QStringList before = o.positionsOf(record);
    o.window()->resize(1000, 700);
    o.open(name);
    o.tabs()->setCurrentIndex(1);
    QAbstractItemView* list = o.list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ListFill::selectedRows(list).size(), kPositions);

    // No, the default, keeps them all.
    const QString question = QString("Remove %1 positions from %2?").arg(kPositions).arg(name);
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(o.remove());
    QCOMPARE(Prompt::asked(), QStringList{question});
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::No});
    QCOMPARE(o.positionCount(record), kPositions);

    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(o.remove());
    QCOMPARE(o.positionCount(record), 0);
    QCOMPARE(ListFill::count(list), 0);

    click(o.undo());
    QCOMPARE(Prompt::asked(), QStringList{question});
    QCOMPARE(o.positionsOf(record), before);
    o.checkInStep();
    QCOMPARE(ListFill::selectedRows(list).size(), kPositions);
}

void tst_sequencearrange::selectedRowsWhateverTheRanges_data()
{
    // Steps on the selection of 12 positions: "+a-b" selects rows a..b, "-a-b" deselects them,
    // "^a-b" toggles them, "=a-b" selects them alone.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("steps");
    for (const SequenceCases::Owner& o : SequenceCases::kOwners) {
        auto row = [&o](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(o.kind + ": " + name)) << o.kind;
        };
        row("one range") << QStringList{"=2-9"};
        row("overlapping ranges") << QStringList{"=1-5", "+3-8", "+8-8", "+0-1"};
        row("a hole taken out") << QStringList{"=0-11", "-4-6"};
        row("toggled across the edges") << QStringList{"=2-6", "^5-9", "^0-0"};
        row("rows one by one, out of order")
            << QStringList{"=7-7", "+3-3", "+11-11", "+0-0", "+4-4", "-3-3"};
        row("all taken out again") << QStringList{"=0-5", "-0-11"};
    }
}

// The rows the buttons act on, read range by range, are the rows the selection holds, however
// the ranges overlap, split or were toggled.
void tst_sequencearrange::selectedRowsWhateverTheRanges()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, steps);
    // Twelve positions: the cycle "Long", the schedule "Weekly".
    Owner o(kind, [](Owner& o) {
        if (o.cycle) {
            QVector<int> twelve;
            for (int i = 0; i < 12; ++i)
                twelve << o.c->process(QString("P%1").arg(i));
            o.c->cycle("Long", twelve);
            return;
        }
        ScheduleFixture& f = *o.s;
        for (int i = 0; i < 12; ++i)
            f.position(f.weekly, i % 2 ? f.cycleA : f.cycleB, i + 1);
    });
    QVERIFY(o.started);
    o.open(o.cycle ? "Long" : "Weekly");
    QAbstractItemView* list = o.list();
    QItemSelectionModel* s = list->selectionModel();
    QAbstractItemModel* m = list->model();
    QCOMPARE(m->rowCount(), 12);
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

// ---- the cycle's own ----

void tst_sequencearrange::dataFrameOnlyWhileOnePositionIsSelected()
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

void tst_sequencearrange::pendingBindingFollowsItsMovedPosition()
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

void tst_sequencearrange::findingsFollowMovesAndUndo()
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

TARSEL_TEST_MAIN(tst_sequencearrange)
#include "tst_sequencearrange.moc"
