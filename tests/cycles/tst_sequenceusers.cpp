#include "MainWindowHarness.h"
#include "SequenceActions.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"
#include "schedules/ScheduleEditor.h"

#include <QPlainTextEdit>
#include <QSqlQuery>

// Two users on one repository, each with a window of their own on connections of their own:
// Jane Doe and Rick Roe edit the same cycle or schedule, its header and its sequence.
namespace {

enum class Kind { Cycle, Schedule };

// One user's window and what it shows of the record under edit.
struct Window {
    frmMainForm* w = nullptr;
    Kind kind = Kind::Cycle;

    CycleEditorForm cycle() const { return CycleEditorForm(&w->cycleEditor()); }
    ScheduleEditorForm schedule() const { return ScheduleEditorForm(&w->scheduleEditor()); }

    QAbstractItemView* records() const
    {
        return kind == Kind::Cycle ? static_cast<QAbstractItemView*>(cycle().lbCycleList)
                                   : schedule().lbScheduleList;
    }
    QAbstractItemView* sequence() const
    {
        return kind == Kind::Cycle ? static_cast<QAbstractItemView*>(cycle().lbSelectedProcesses)
                                   : schedule().lbSelectedCycles;
    }
    QAbstractItemView* available() const
    {
        return kind == Kind::Cycle ? static_cast<QAbstractItemView*>(cycle().lbAvailableProcesses)
                                   : schedule().lbAvailableCycles;
    }
    QPushButton* insertAfter() const
    {
        return kind == Kind::Cycle ? cycle().cmdInsertCycleProcessAfter
                                   : schedule().cmdInsertCycleAfter;
    }
    QPushButton* remove() const
    {
        return kind == Kind::Cycle ? cycle().cmdRemoveCycleProcess : schedule().cmdRemoveCycle;
    }
    QPushButton* moveUp() const
    {
        return kind == Kind::Cycle ? cycle().cmdMoveCycleProcessUp
                                   : schedule().cmdMoveScheduleCycleUp;
    }
    QPushButton* moveDown() const
    {
        return kind == Kind::Cycle ? cycle().cmdMoveCycleProcessDown
                                   : schedule().cmdMoveScheduleCycleDown;
    }
    QPushButton* undo() const
    {
        return kind == Kind::Cycle ? cycle().cmdUndoCycleProcess : schedule().cmdUndoScheduleCycle;
    }
    QPushButton* save() const
    {
        return kind == Kind::Cycle ? cycle().cmdSaveCycleHeader : schedule().cmdSaveSchedule;
    }
    QComboBox* status() const
    {
        return kind == Kind::Cycle ? cycle().cbCycleStatus : schedule().cbScheduleStatus;
    }

    // The record opened from its list, its sequence page in front.
    void open(const QString& name) const
    {
        MainWindowForm(w).SSMainTab->setCurrentIndex(kind == Kind::Cycle ? 2 : 3);
        const int row = ListIndexByText(records(), name);
        QVERIFY2(row >= 0, qPrintable("not listed: " + name));
        setCurrentRow(records(), row);
        showSequencePage();
    }
    void showSequencePage() const
    {
        if (kind == Kind::Cycle)
            cycle().SSCycleTab->setCurrentIndex(1);
        else
            schedule().SSScheduleTab->setCurrentIndex(1);
    }
    void showHeaderPage() const
    {
        if (kind == Kind::Cycle)
            cycle().SSCycleTab->setCurrentIndex(0);
        else
            schedule().SSScheduleTab->setCurrentIndex(0);
    }
    void typeDescription(const QString& text) const
    {
        showHeaderPage();
        if (kind == Kind::Cycle) {
            QPlainTextEdit* box = cycle().txtCycleDesc;
            box->selectAll();
            QTest::keyClicks(box, text);
        } else {
            QLineEdit* box = schedule().txtScheduleDesc;
            box->selectAll();
            QTest::keyClicks(box, text);
        }
    }
    void insertAfterRow(int row, const QString& name) const
    {
        selectRows(sequence(), {row});
        selectRows(available(), {ListIndexByText(available(), name)});
        click(insertAfter());
    }
    void removeRow(int row) const
    {
        selectRows(sequence(), {row});
        click(remove());
    }
    void moveRow(int row, bool up) const
    {
        selectRows(sequence(), {row});
        click(up ? moveUp() : moveDown());
    }
};

// Nightly holds A, B, C (a cycle's processes or a schedule's cycles), in Planning; X is
// available. The cycle's position A is bound to Customers / Set A. Jane's window and Rick's are
// open on the version.
class TwoUsers {
public:
    explicit TwoUsers(Kind kind)
        : kind(kind)
        , b(repo.seedBasics())
        , janeHarness(repo)
    {
        repo.globals().CurrentUserKey = b.user;
        customers = repo.insert(
            "tRecord", {{"sRecordName", "Customers"}, {"iRecordEnvironmentKey", 1}}, "iRecordKey");
        orders = repo.insert("tRecord", {{"sRecordName", "Orders"}, {"iRecordEnvironmentKey", 1}},
                             "iRecordKey");
        repo.insertTestData(customers, "Set A");
        repo.insertTestData(customers, "Set B");
        repo.insertTestData(orders, "Big orders");
        const QDateTime longAgo(QDate(2025, 1, 1), QTime(8, 0));
        QVector<int> items;
        for (const char* name : {"A", "B", "C", "X"}) {
            if (kind == Kind::Cycle)
                items << repo.addProcess(b.version, b.planning, name,
                                         {{"mProcessDesc", QVariant()},
                                          {"bProcessIsAutomated", QVariant()},
                                          {"bProcessCompiled", QVariant()}});
            else
                items << repo.insert("tCycle",
                                     {{"sCycleName", name},
                                      {"iCycleVerKey", b.version},
                                      {"iCycleStatusKey", b.planning}},
                                     "iCycleKey");
        }
        if (kind == Kind::Cycle) {
            nightly = repo.addCycle(b.version, b.planning, "Nightly",
                                    {{"mCycleDesc", "as stored"},
                                     {"iCycleCreatorKey", b.user},
                                     {"iCycleLastModifierKey", b.user},
                                     {"dCycleLastModifiedDate", longAgo}});
            for (int i = 0; i < 3; ++i)
                repo.addCyclePosition(nightly, items[i], i + 1,
                                      {{"iCycleProcessRecordKey", i == 0 ? customers : 0},
                                       {"sCycleProcessData", i == 0 ? "Set A" : ""}});
        } else {
            nightly = repo.addSchedule(b.environment, b.planning, "Nightly",
                                       {{"sScheduleDesc", "as stored"},
                                        {"iScheduleLastModifierKey", b.user},
                                        {"dScheduleLastModifiedDate", longAgo}});
            for (int i = 0; i < 3; ++i)
                repo.addSchedulePosition(nightly, items[i], b.version, i + 1);
        }
        rickGlobals = repo.otherUser(b.user2);
        rickHarness = std::make_unique<MainWindowHarness>(repo, *rickGlobals);
        jane = {janeHarness.open(b.version), kind};
        rick = {rickHarness->open(b.version), kind};
        for (frmMainForm* w : {jane.w, rick.w})
            if (w)
                w->resize(1000, 700);
    }
    ~TwoUsers()
    {
        rickHarness.reset();
        rickGlobals->closeDatabases();
        janeHarness.discard();
    }
    bool started() const { return jane.w && rick.w; }

    const char* table() const { return kind == Kind::Cycle ? "tCycle" : "tSchedule"; }
    const char* keyColumn() const { return kind == Kind::Cycle ? "iCycleKey" : "iScheduleKey"; }
    QVariant stored(const char* cycleColumn, const char* scheduleColumn)
    {
        return repo.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(kind == Kind::Cycle ? cycleColumn : scheduleColumn, table(),
                                   keyColumn()),
                          {nightly});
    }
    int storedStatus() { return stored("iCycleStatusKey", "iScheduleStatus").toInt(); }
    QString storedDescription() { return stored("mCycleDesc", "sScheduleDesc").toString(); }
    int storedModifier()
    {
        return stored("iCycleLastModifierKey", "iScheduleLastModifierKey").toInt();
    }
    // The stored sequence as "name(number)".
    QStringList storedSequence()
    {
        QSqlQuery q = repo.db().exec(
            kind == Kind::Cycle
                ? "SELECT p.sProcessName, s.iProcessSequenceNum FROM tCycleProcess s JOIN tProcess "
                  "p ON p.iProcessKey = s.iProcessKey WHERE s.iCycleKey = ? ORDER BY "
                  "s.iProcessSequenceNum, s.iCycleProcessKey"
                : "SELECT c.sCycleName, s.iCycleSequenceNum FROM tScheduleCycles s JOIN tCycle c "
                  "ON c.iCycleKey = s.iCycleKey WHERE s.iScheduleKey = ? ORDER BY "
                  "s.iCycleSequenceNum, s.iScheduleCycleKey",
            {nightly});
        QStringList out;
        while (q.next())
            out << QString("%1(%2)").arg(q.value(0).toString()).arg(q.value(1).toInt());
        return out;
    }
    int statusKey(const QString& name)
    {
        return repo.value("SELECT iStatusKey FROM tStatus WHERE sStatusName = ?", {name}).toInt();
    }

    Kind kind;
    TestRepo repo;
    TestRepo::Basics b;
    int customers = 0, orders = 0;
    int nightly = 0;
    MainWindowHarness janeHarness;
    std::unique_ptr<Globals> rickGlobals;
    std::unique_ptr<MainWindowHarness> rickHarness;
    Window jane, rick;
};

bool isChangedByRick(const QString& question)
{
    return question.startsWith("Nightly was changed by Rick Roe at ") &&
           question.endsWith(" since you opened it. Save your changes over theirs?");
}

void addKinds(const std::function<void(Kind, const char*)>& rows)
{
    rows(Kind::Cycle, "cycle");
    rows(Kind::Schedule, "schedule");
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_sequenceusers : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void sequenceEditAsksAtTheHeaderSave_data();
    void sequenceEditAsksAtTheHeaderSave();
    void ownSequenceEditsAskNothing_data();
    void ownSequenceEditsAskNothing();
    void bindingSavedOverAnotherUsersAsks_data();
    void bindingSavedOverAnotherUsersAsks();
    void failedUndoIsSaidOnceAndTheOthersStay_data();
    void failedUndoIsSaidOnceAndTheOthersStay();
    void undoGivesTheStatusBack_data();
    void undoGivesTheStatusBack();
};

void tst_sequenceusers::sequenceEditAsksAtTheHeaderSave_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<bool>("development");
    addKinds([](Kind kind, const char* name) {
        QTest::addRow("%s, insert", name)
            << kind << "insert" << QStringList{"A(1)", "X(2)", "B(3)", "C(4)"} << true;
        QTest::addRow("%s, remove", name)
            << kind << "remove" << QStringList{"A(1)", "C(2)"} << true;
        QTest::addRow("%s, move", name)
            << kind << "move" << QStringList{"A(1)", "C(2)", "B(3)"} << true;
        // Opened after his move, before his undo: the undo is a stored edit of its own.
        QTest::addRow("%s, undo", name)
            << kind << "undo" << QStringList{"A(1)", "B(2)", "C(3)"} << false;
    });
    QTest::addRow("cycle, binding")
        << Kind::Cycle << "binding" << QStringList{"A(1)", "B(2)", "C(3)"} << false;
}

// Rick edits the sequence of the record Jane has open; Jane then saves an edit of its header:
// she is asked, and No shows the record as Rick left it (its status included).
void tst_sequenceusers::sequenceEditAsksAtTheHeaderSave()
{
    QFETCH(Kind, kind);
    QFETCH(QString, edit);
    QFETCH(QStringList, sequence);
    QFETCH(bool, development);
    TwoUsers u(kind);
    QVERIFY(u.started());
    u.rick.open("Nightly");
    if (edit == "undo") {
        u.rick.moveRow(2, true);
        // A minute ago: stamps tell seconds apart, no less.
        u.repo.db().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                             .arg(u.table(),
                                  kind == Kind::Cycle ? "dCycleLastModifiedDate"
                                                      : "dScheduleLastModifiedDate",
                                  u.keyColumn()),
                         {QDateTime::currentDateTime().addSecs(-60), u.nightly});
    }
    u.jane.open("Nightly");
    if (edit == "insert") {
        u.rick.insertAfterRow(0, "X");
    } else if (edit == "remove") {
        u.rick.removeRow(1);
    } else if (edit == "move") {
        u.rick.moveRow(2, true);
    } else if (edit == "undo") {
        click(u.rick.undo());
    } else {
        selectRows(u.rick.sequence(), {0});
        choose(u.rick.cycle().cbCycleProcessFileInstance, "Set B");
        click(u.rick.cycle().cmdSaveCycleProcess);
    }
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(u.storedSequence(), sequence);
    QCOMPARE(u.storedModifier(), u.b.user2);

    u.jane.typeDescription("mine");
    Prompt::setNextAnswer(Prompt::Answer::No);
    click(u.jane.save());
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(isChangedByRick(Prompt::asked()[0]), qPrintable(Prompt::asked()[0]));
    // Nothing of Jane's went over Rick's edit: the status stays what his edit left.
    const int status = development ? u.b.development : u.b.planning;
    QCOMPARE(u.storedStatus(), status);
    QCOMPARE(u.storedDescription(), QString("as stored"));
    QCOMPARE(u.jane.status()->currentData().toInt(), status);
    QCOMPARE(u.storedSequence().size(), u.jane.sequence()->model()->rowCount());
    QCOMPARE(keysOf(u.jane.sequence()), keysOf(u.rick.sequence()));

    // Shown as stored now: her next edit saves without a question.
    Prompt::reset();
    u.jane.typeDescription("mine after all");
    click(u.jane.save());
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(u.storedDescription(), QString("mine after all"));
    QCOMPARE(u.storedStatus(), status);
}

void tst_sequenceusers::ownSequenceEditsAskNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("theirsFirst"); // Rick saved the header before Jane's edits
    addKinds([](Kind kind, const char* name) {
        QTest::addRow("%s, own edits", name) << kind << false;
        QTest::addRow("%s, another user's save before them", name) << kind << true;
    });
}

// The stamp Jane's own sequence edits write is hers: her header Save asks nothing, unless
// another user's save stood between her Open and her edits.
void tst_sequenceusers::ownSequenceEditsAskNothing()
{
    QFETCH(Kind, kind);
    QFETCH(bool, theirsFirst);
    TwoUsers u(kind);
    QVERIFY(u.started());
    u.jane.open("Nightly");
    if (theirsFirst) {
        u.rick.open("Nightly");
        u.rick.typeDescription("theirs");
        click(u.rick.save());
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    }
    u.jane.showSequencePage();
    u.jane.insertAfterRow(2, "X");
    u.jane.moveRow(3, true);
    click(u.jane.undo());
    u.jane.removeRow(0);
    if (kind == Kind::Cycle) {
        selectRows(u.jane.sequence(), {0});
        choose(u.jane.cycle().cbCycleProcessFileInstance, "None");
        click(u.jane.cycle().cmdSaveCycleProcess);
    }
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(u.storedModifier(), u.b.user);

    u.jane.typeDescription("mine");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(u.jane.save());
    if (theirsFirst) {
        QCOMPARE(Prompt::asked().size(), 1);
        QVERIFY2(Prompt::asked()[0].startsWith("Nightly was changed by Jane Doe at "),
                 qPrintable(Prompt::asked()[0]));
    } else {
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        Prompt::reset();
    }
    QCOMPARE(u.storedDescription(), QString("mine"));
    // Saved as she sees it: the status her edits left.
    QCOMPARE(u.storedStatus(), u.b.development);
}

void tst_sequenceusers::bindingSavedOverAnotherUsersAsks_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("Yes") << "Yes";
    QTest::newRow("No") << "No";
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("position removed") << "removed";
}

// Jane and Rick open the same position; Rick saves another binding, then Jane hers.
void tst_sequenceusers::bindingSavedOverAnotherUsersAsks()
{
    QFETCH(QString, then);
    TwoUsers u(Kind::Cycle);
    QVERIFY(u.started());
    const auto storedBinding = [&u] {
        QSqlQuery q = u.repo.db().exec(
            "SELECT cp.iCycleProcessRecordKey, cp.sCycleProcessData FROM tCycleProcess cp JOIN "
            "tProcess p ON p.iProcessKey = cp.iProcessKey WHERE p.sProcessName = 'A'");
        return q.next() ? QString("%1/%2").arg(q.value(0).toInt()).arg(q.value(1).toString())
                        : QString("gone");
    };
    const CycleEditorForm jane = u.jane.cycle();
    for (const Window* w : {&u.jane, &u.rick}) {
        w->open("Nightly");
        selectRows(w->sequence(), {0});
        QCOMPARE(w->cycle().cbCycleProcessFileInstance->currentText(), QString("Set A"));
    }
    if (then == "removed") {
        u.rick.removeRow(0);
    } else {
        choose(u.rick.cycle().cbCycleProcessFileInstance, "Set B");
        click(u.rick.cycle().cmdSaveCycleProcess);
    }
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    const QString theirs = storedBinding();

    choose(jane.cbCycleProcessFileLayout, "Orders");
    choose(jane.cbCycleProcessFileInstance, "Big orders");
    const QString mine = QString("%1/Big orders").arg(u.orders);
    if (then != "removed")
        Prompt::setNextAnswer(then == "Yes"  ? Prompt::Answer::Yes
                              : then == "No" ? Prompt::Answer::No
                                             : Prompt::Answer::Cancel);
    // The Save the button runs, with the focus a click gives it.
    QVERIFY(jane.cmdSaveCycleProcess->isEnabled());
    jane.cmdSaveCycleProcess->setFocus();
    const bool saved = u.jane.w->cycleEditor().SaveCycleProcess();
    QCOMPARE(Prompt::asked().size(), 1);
    if (then == "removed") {
        QCOMPARE(Prompt::asked()[0], QString("A was removed from the cycle by another user."));
        QCOMPARE(storedBinding(), QString("gone"));
        QCOMPARE(entries(jane.lbSelectedProcesses), (QStringList{"B", "C"}));
        QVERIFY(!modified(u.jane.w, PendingEdit::CyclePosition));
        QVERIFY(!jane.grpCycleProcessData->isEnabled());
        QVERIFY(!saved);
        return;
    }
    QCOMPARE(Prompt::asked()[0],
             QString("A was changed by another user since you opened it. Save your changes over "
                     "theirs?"));
    if (then == "Yes") {
        QCOMPARE(storedBinding(), mine);
        QVERIFY(saved);
        QVERIFY(!modified(u.jane.w, PendingEdit::CyclePosition));
        // Hers from now on: the next save asks nothing.
        Prompt::reset();
        choose(jane.cbCycleProcessFileInstance, "None");
        click(jane.cmdSaveCycleProcess);
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QCOMPARE(storedBinding(), QString("%1/").arg(u.orders));
    } else if (then == "No") {
        QCOMPARE(storedBinding(), theirs);
        QCOMPARE(jane.cbCycleProcessFileLayout->currentText(), QString("Customers"));
        QCOMPARE(jane.cbCycleProcessFileInstance->currentText(), QString("Set B"));
        QVERIFY(!modified(u.jane.w, PendingEdit::CyclePosition));
        QVERIFY(!saved);
    } else {
        QCOMPARE(storedBinding(), theirs);
        QCOMPARE(jane.cbCycleProcessFileInstance->currentText(), QString("Big orders"));
        QVERIFY(modified(u.jane.w, PendingEdit::CyclePosition));
        QVERIFY(!saved);
    }
}

void tst_sequenceusers::failedUndoIsSaidOnceAndTheOthersStay_data()
{
    QTest::addColumn<Kind>("kind");
    addKinds([](Kind kind, const char* name) { QTest::newRow(name) << kind; });
}

// Jane moves C up, then A down twice; Rick removes A; Jane's undo of the last move fails: she is
// told once, sees the sequence as stored, and the move of C (which A's moves do not touch) still
// undoes.
void tst_sequenceusers::failedUndoIsSaidOnceAndTheOthersStay()
{
    QFETCH(Kind, kind);
    TwoUsers u(kind);
    QVERIFY(u.started());
    u.jane.open("Nightly");
    u.jane.moveRow(2, true);
    u.jane.moveRow(0, false);
    u.jane.moveRow(1, false);
    QCOMPARE(entries(u.jane.sequence()), (QStringList{"C", "B", "A"}));
    u.rick.open("Nightly");
    u.rick.removeRow(2);
    QCOMPARE(u.storedSequence(), (QStringList{"C(1)", "B(2)"}));
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));

    click(u.jane.undo());
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith(kind == Kind::Cycle
                                               ? "Error while undoing Cycle Process: "
                                               : "Error while undoing Schedule Cycle: ") &&
                 Prompt::asked()[0].endsWith("The sequence is shown as stored now; that edit "
                                             "can no longer be undone."),
             qPrintable(Prompt::asked()[0]));
    QCOMPARE(entries(u.jane.sequence()), (QStringList{"C", "B"}));
    QCOMPARE(u.storedSequence(), (QStringList{"C(1)", "B(2)"}));
    QVERIFY(!u.jane.w->state().bRefreshing);

    Prompt::reset();
    QVERIFY(u.jane.undo()->isEnabled());
    click(u.jane.undo());
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(u.storedSequence(), (QStringList{"B(1)", "C(2)"}));
    QCOMPARE(entries(u.jane.sequence()), (QStringList{"B", "C"}));
    // The two moves of A went with the one that failed.
    QVERIFY(!u.jane.undo()->isEnabled());
}

void tst_sequenceusers::undoGivesTheStatusBack_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("theirStatus"); // Rick set another status between edit and undo
    addKinds([](Kind kind, const char* name) {
        QTest::addRow("%s", name) << kind << false;
        QTest::addRow("%s, another user's status since", name) << kind << true;
    });
}

// An Approved record, Move Down, Undo: Approved again, unless another user set a status since.
void tst_sequenceusers::undoGivesTheStatusBack()
{
    QFETCH(Kind, kind);
    QFETCH(bool, theirStatus);
    TwoUsers u(kind);
    const int approved = u.statusKey("Approved");
    const int review = u.statusKey("In Review");
    u.repo.db().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                         .arg(u.table(), kind == Kind::Cycle ? "iCycleStatusKey" : "iScheduleStatus",
                              u.keyColumn()),
                     {approved, u.nightly});
    QVERIFY(u.started());
    u.jane.open("Nightly");
    QCOMPARE(u.jane.status()->currentText(), QString("Approved"));
    u.jane.moveRow(0, false);
    QCOMPARE(u.storedStatus(), u.b.development);
    QCOMPARE(u.jane.status()->currentText(), QString("Development"));
    if (theirStatus) {
        u.rick.open("Nightly");
        u.rick.showHeaderPage();
        choose(u.rick.status(), "In Review");
        click(u.rick.save());
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    }
    click(u.jane.undo());
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(u.storedSequence(), (QStringList{"A(1)", "B(2)", "C(3)"}));
    QCOMPARE(u.storedStatus(), theirStatus ? review : approved);
    if (!theirStatus)
        QCOMPARE(u.jane.status()->currentText(), QString("Approved"));
    QVERIFY(!(kind == Kind::Cycle ? modified(u.jane.w, PendingEdit::Cycle)
                                  : modified(u.jane.w, PendingEdit::Schedule)));
    // The undo stamped the record as Jane's edit.
    QCOMPARE(u.storedModifier(), u.b.user);
}

TARSEL_TEST_MAIN(tst_sequenceusers)
#include "tst_sequenceusers.moc"
