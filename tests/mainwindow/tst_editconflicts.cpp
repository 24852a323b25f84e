#include "MainWindowHarness.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QLocale>
#include <QPlainTextEdit>

// Two users on one repository: the window saves as Jane Doe while a second connection writes
// as Rick Roe, as his own Tarsel would.
namespace {

enum class Kind { Process, Cycle, Schedule };

// Where each editor keeps its record, in the window and in the repository.
struct Record {
    const char* table;
    const char* key;
    const char* description;
    const char* modifier;
    const char* modified;
    int tab;
};

Record record(Kind k)
{
    switch (k) {
    case Kind::Process:
        return {"tProcess",
                "iProcessKey",
                "mProcessDesc",
                "iProcessLastModifierKey",
                "dProcessLastModifyDate",
                1};
    case Kind::Cycle:
        return {
            "tCycle", "iCycleKey", "mCycleDesc", "iCycleLastModifierKey", "dCycleLastModifiedDate",
            2};
    default:
        return {"tSchedule",
                "iScheduleKey",
                "sScheduleDesc",
                "iScheduleLastModifierKey",
                "dScheduleLastModifiedDate",
                3};
    }
}

const QDateTime kTheirTime(QDate(2026, 3, 4), QTime(5, 6, 7));

QString changedQuestion(const QString& name,
                        const QString& question = "Save your changes over theirs?")
{
    return name + " was changed by Rick Roe at " +
           QLocale().toString(kTheirTime, QLocale::ShortFormat) + " since you opened it. " +
           question;
}

// One editor of the real window on a small repository: records "Alpha" and "Beta" of its
// kind, stored by Jane Doe a while ago.
class Fixture {
public:
    explicit Fixture(Kind kind)
        : kind(kind)
        , rec(record(kind))
        , b(repo.seedBasics())
        , harness(repo)
    {
        const QDateTime long_ago(QDate(2025, 1, 1), QTime(8, 0));
        for (const char* name : {"Alpha", "Beta"}) {
            const Columns stored{
                {rec.description, "as stored"}, {rec.modifier, b.user}, {rec.modified, long_ago}};
            if (kind == Kind::Process)
                keys << repo.addProcess(b.version, b.planning, name, stored);
            else if (kind == Kind::Cycle)
                keys << repo.addCycle(b.version, b.planning, name, stored);
            else
                keys << repo.addSchedule(b.environment, b.planning, name, stored);
        }
        other = repo.otherConnection();
        repo.globals().CurrentUserKey = b.user;
        w = harness.open(b.version);
        if (w)
            MainWindowForm(w).SSMainTab->setCurrentIndex(rec.tab);
    }
    ~Fixture()
    {
        other.reset();
        harness.discard();
    }

    QAbstractItemView* list()
    {
        return kind == Kind::Process ? static_cast<QAbstractItemView*>(
                                           ProcessEditorForm(&w->processEditor()).lbProcessList)
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).lbCycleList
                                     : ScheduleEditorForm(&w->scheduleEditor()).lbScheduleList;
    }
    QPushButton* saveButton()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdSaveProcessHeader
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdSaveCycleHeader
                                     : ScheduleEditorForm(&w->scheduleEditor()).cmdSaveSchedule;
    }
    QPushButton* deleteButton()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdDeleteProcessHeader
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdDeleteCycleHeader
                                     : ScheduleEditorForm(&w->scheduleEditor()).cmdDeleteSchedule;
    }
    QLineEdit* nameBox()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).txtProcessName
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).txtCycleName
                                     : ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName;
    }
    QString deleteQuestion(const QString& name)
    {
        return "Are you sure you want to delete " + name +
               (kind == Kind::Process ? " and all its steps?" : "?");
    }
    QPushButton* saveAsButton()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdSaveProcessAs
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdSaveCycleAs
                                     : ScheduleEditorForm(&w->scheduleEditor()).cmdSaveScheduleAs;
    }
    bool changed()
    {
        return modified(w, kind == Kind::Process ? PendingEdit::Process
                           : kind == Kind::Cycle ? PendingEdit::Cycle
                                                 : PendingEdit::Schedule);
    }
    int currentKey()
    {
        const MainState& s = w->state();
        return kind == Kind::Process ? s.iCurrentProcessKey
               : kind == Kind::Cycle ? s.iCurrentCycleKey
                                     : s.iCurrentScheduleKey;
    }

    void open(const QString& name)
    {
        const int row = ListIndexByText(list(), name);
        QVERIFY2(row >= 0, qPrintable("not listed: " + name));
        setCurrentRow(list(), row);
    }
    // The description as the user types it.
    void typeDescription(const QString& text)
    {
        if (kind == Kind::Schedule) {
            QLineEdit* box = ScheduleEditorForm(&w->scheduleEditor()).txtScheduleDesc;
            box->selectAll();
            QTest::keyClicks(box, text);
            return;
        }
        QPlainTextEdit* box = kind == Kind::Process
                                  ? ProcessEditorForm(&w->processEditor()).txtProcessDesc
                                  : CycleEditorForm(&w->cycleEditor()).txtCycleDesc;
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    QString descriptionShown()
    {
        if (kind == Kind::Schedule)
            return ScheduleEditorForm(&w->scheduleEditor()).txtScheduleDesc->text();
        return (kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).txtProcessDesc
                                      : CycleEditorForm(&w->cycleEditor()).txtCycleDesc)
            ->toPlainText();
    }
    // The Save the button runs; `saved` says whether it stored the record.
    void save()
    {
        QVERIFY2(saveButton()->isEnabled(), "Save is disabled");
        saved = kind == Kind::Process ? w->processEditor().SaveProcessHeader()
                : kind == Kind::Cycle ? w->cycleEditor().SaveCycleHeader()
                                      : w->scheduleEditor().SaveSchedule();
    }
    bool saved = false;

    // Rick's save of the record, through his own connection.
    void theyChange(int key, const QString& description)
    {
        other->exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ? WHERE %5 = ?")
                        .arg(rec.table, rec.description, rec.modifier, rec.modified, rec.key),
                    {description, b.user2, kTheirTime, key});
    }
    void theyDelete(int key)
    {
        other->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(rec.table, rec.key), {key});
    }
    QString storedDescription(int key)
    {
        return repo
            .value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                       .arg(rec.description, rec.table, rec.key),
                   {key})
            .toString();
    }
    int storedModifier(int key)
    {
        return repo
            .value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                       .arg(rec.modifier, rec.table, rec.key),
                   {key})
            .toInt();
    }

    Kind kind;
    Record rec;
    TestRepo repo;
    TestRepo::Basics b;
    MainWindowHarness harness;
    std::unique_ptr<Db> other;
    QVector<int> keys; // Alpha, Beta
    frmMainForm* w = nullptr;
};

void addKinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("process") << Kind::Process;
    QTest::newRow("cycle") << Kind::Cycle;
    QTest::newRow("schedule") << Kind::Schedule;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_editconflicts : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }

    void saveAfterAnotherUsersSave_data();
    void saveAfterAnotherUsersSave();
    void saveAfterAnotherUserDeleted_data() { addKinds(); }
    void saveAfterAnotherUserDeleted();
    void deleteAfterAnotherUsersSave_data();
    void deleteAfterAnotherUsersSave();
    void deleteAfterAnotherUserDeleted_data() { addKinds(); }
    void deleteAfterAnotherUserDeleted();
    void ownSavesNeverConflict_data();
    void ownSavesNeverConflict();
    void conflictInTheLeavingQuestion_data();
    void conflictInTheLeavingQuestion();

    void gridAsksOnceForRowsChangedOrDeleted_data();
    void gridAsksOnceForRowsChangedOrDeleted();
    void gridOwnSavesNeverConflict();
};

void tst_editconflicts::saveAfterAnotherUsersSave_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Prompt::Answer>("answer");
    for (const auto& [kind, name] :
         {std::pair{Kind::Process, "process"}, std::pair{Kind::Cycle, "cycle"},
          std::pair{Kind::Schedule, "schedule"}}) {
        QTest::addRow("%s, Yes", name) << kind << Prompt::Answer::Yes;
        QTest::addRow("%s, No", name) << kind << Prompt::Answer::No;
        QTest::addRow("%s, Cancel", name) << kind << Prompt::Answer::Cancel;
    }
}

void tst_editconflicts::saveAfterAnotherUsersSave()
{
    QFETCH(Kind, kind);
    QFETCH(Prompt::Answer, answer);
    Fixture f(kind);
    QVERIFY(f.w);
    const int alpha = f.keys[0];
    f.open("Alpha");
    f.typeDescription("mine");
    f.theyChange(alpha, "theirs");

    Prompt::setNextAnswer(answer);
    // Saved as a user does, the button taking the focus.
    f.saveButton()->setFocus();
    f.save();
    QCOMPARE(Prompt::asked(), QStringList{changedQuestion("Alpha")});
    QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    // Enter writes nothing over the other user's work.
    QCOMPARE(Prompt::defaults(), QList<Prompt::Answer>{Prompt::Answer::Cancel});

    switch (answer) {
    case Prompt::Answer::Yes: // over theirs
        QCOMPARE(f.storedDescription(alpha), QString("mine"));
        QCOMPARE(f.storedModifier(alpha), f.b.user);
        QVERIFY(f.saved);
        break;
    case Prompt::Answer::No: { // theirs shown, the edits dropped
        QCOMPARE(f.storedDescription(alpha), QString("theirs"));
        QCOMPARE(f.storedModifier(alpha), f.b.user2);
        QCOMPARE(f.descriptionShown(), QString("theirs"));
        QVERIFY(!f.changed());
        QVERIFY(!f.saveButton()->isEnabled());
        QVERIFY(!f.saved);
        // The focus leaves the disabled Save for the editor, not for Delete.
        QCOMPARE(f.w->focusWidget(), f.nameBox());
        // What is shown now is what is stored: editing it saves without a question.
        Prompt::reset();
        f.typeDescription("mine after all");
        f.save();
        QCOMPARE(Prompt::asked(), QStringList());
        QCOMPARE(f.storedDescription(alpha), QString("mine after all"));
        QCOMPARE(f.storedModifier(alpha), f.b.user);
        break;
    }
    default: // nothing written, still editing
        QCOMPARE(f.storedDescription(alpha), QString("theirs"));
        QCOMPARE(f.storedModifier(alpha), f.b.user2);
        QCOMPARE(f.descriptionShown(), QString("mine"));
        QVERIFY(f.changed());
        QVERIFY(f.saveButton()->isEnabled());
        QVERIFY(!f.saved);
        QCOMPARE(f.currentKey(), alpha);
        break;
    }
    QCOMPARE(f.storedDescription(f.keys[1]), QString("as stored")); // Beta untouched
}

void tst_editconflicts::saveAfterAnotherUserDeleted()
{
    QFETCH(Kind, kind);
    Fixture f(kind);
    QVERIFY(f.w);
    f.open("Alpha");
    f.typeDescription("mine");
    f.theyDelete(f.keys[0]);

    f.save();
    QCOMPARE(Prompt::asked(), QStringList{"Alpha was deleted by another user."});
    QVERIFY(!f.saved);
    QCOMPARE(f.descriptionShown(), QString("mine"));
    QVERIFY(f.changed());
    QCOMPARE(f.repo.count(f.rec.table), 1);

    // The edits are not lost: Save As stores them under a new name.
    QVERIFY(f.saveAsButton()->isEnabled());
    QLineEdit* name = f.w->findChild<QLineEdit*>(kind == Kind::Process ? "txtProcessName"
                                                 : kind == Kind::Cycle ? "txtCycleName"
                                                                       : "txtScheduleName");
    QVERIFY(name);
    name->setText("Alpha again");
    Prompt::reset();
    f.saveAsButton()->click();
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(f.repo.count(f.rec.table, QStringLiteral("%1 = ?").arg(f.rec.description), {"mine"}),
             1);
}

void tst_editconflicts::deleteAfterAnotherUsersSave_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("theyChanged");
    QTest::addColumn<Prompt::Answer>("answer"); // to the question about their change
    for (const auto& [kind, name] :
         {std::pair{Kind::Process, "process"}, std::pair{Kind::Cycle, "cycle"},
          std::pair{Kind::Schedule, "schedule"}}) {
        QTest::addRow("%s, unchanged", name) << kind << false << Prompt::Answer::Yes;
        QTest::addRow("%s, Yes", name) << kind << true << Prompt::Answer::Yes;
        QTest::addRow("%s, No", name) << kind << true << Prompt::Answer::No;
        QTest::addRow("%s, Cancel", name) << kind << true << Prompt::Answer::Cancel;
    }
}

// A record another user saved since it was opened is not deleted unknowingly: the question
// about their change comes before the usual one. Yes goes on to it, No shows their version,
// Cancel leaves everything as it is.
void tst_editconflicts::deleteAfterAnotherUsersSave()
{
    QFETCH(Kind, kind);
    QFETCH(bool, theyChanged);
    QFETCH(Prompt::Answer, answer);
    Fixture f(kind);
    QVERIFY(f.w);
    const int alpha = f.keys[0];
    f.open("Alpha");
    if (theyChanged)
        f.theyChange(alpha, "theirs");

    if (theyChanged)
        Prompt::setNextAnswer(answer);
    if (answer == Prompt::Answer::Yes)
        Prompt::setNextAnswer(Prompt::Answer::Yes); // sure
    f.deleteButton()->setFocus();
    f.deleteButton()->click();
    QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    QStringList asked;
    if (theyChanged)
        asked << changedQuestion("Alpha", "Delete it anyway?");
    if (answer == Prompt::Answer::Yes)
        asked << f.deleteQuestion("Alpha");
    QCOMPARE(Prompt::asked(), asked);
    QCOMPARE(Prompt::defaults().value(0),
             theyChanged ? Prompt::Answer::Cancel : Prompt::Answer::No);

    QCOMPARE(f.repo.count(f.rec.table, QStringLiteral("%1 = ?").arg(f.rec.key), {alpha}),
             answer == Prompt::Answer::Yes ? 0 : 1);
    QCOMPARE(f.repo.count(f.rec.table), answer == Prompt::Answer::Yes ? 1 : 2);
    if (answer == Prompt::Answer::Yes)
        return;
    QCOMPARE(f.currentKey(), alpha);
    QCOMPARE(f.descriptionShown(), answer == Prompt::Answer::No ? "theirs" : "as stored");
    if (answer == Prompt::Answer::No)
        QCOMPARE(f.w->focusWidget(), f.nameBox());
    // Shown as stored now: a second Delete asks only whether the user is sure.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::No);
    f.deleteButton()->click();
    QCOMPARE(Prompt::asked(), answer == Prompt::Answer::No
                                  ? QStringList{f.deleteQuestion("Alpha")}
                                  : QStringList{changedQuestion("Alpha", "Delete it anyway?")});
}

// Another user deleted the record shown: Delete says so and finishes as a delete does, with the
// record out of the list and the editor empty.
void tst_editconflicts::deleteAfterAnotherUserDeleted()
{
    QFETCH(Kind, kind);
    Fixture f(kind);
    QVERIFY(f.w);
    f.open("Alpha");
    f.typeDescription("mine");
    f.theyDelete(f.keys[0]);
    f.deleteButton()->click();
    QCOMPARE(Prompt::asked(), QStringList{"Alpha was deleted by another user."});
    QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    QCOMPARE(ListIndexByText(f.list(), "Alpha"), -1);
    QVERIFY(ListIndexByText(f.list(), "Beta") >= 0);
    QCOMPARE(f.nameBox()->text(), QString());
    QVERIFY(!f.changed());
    QCOMPARE(f.repo.count(f.rec.table), 1);
}

enum class StoredStamp { AsTarselWrites, Null, DatabaseClock };
Q_DECLARE_METATYPE(StoredStamp)

void tst_editconflicts::ownSavesNeverConflict_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<StoredStamp>("stamp");
    for (const auto& [kind, name] :
         {std::pair{Kind::Process, "process"}, std::pair{Kind::Cycle, "cycle"},
          std::pair{Kind::Schedule, "schedule"}}) {
        QTest::addRow("%s, stored by Tarsel", name) << kind << StoredStamp::AsTarselWrites;
        // Rows other modules wrote: no modifier and no date, or the database's own clock
        // (microseconds on PostgreSQL).
        QTest::addRow("%s, NULL stamp", name) << kind << StoredStamp::Null;
        QTest::addRow("%s, database clock", name) << kind << StoredStamp::DatabaseClock;
    }
}

void tst_editconflicts::ownSavesNeverConflict()
{
    // The stamp remembered after a save is the one stored: PostgreSQL keeps the date as a
    // timestamp, SQLite as text, and neither may make the user's next save look like another's.
    QFETCH(Kind, kind);
    QFETCH(StoredStamp, stamp);
    Fixture f(kind);
    QVERIFY(f.w);
    const int alpha = f.keys[0];
    if (stamp != StoredStamp::AsTarselWrites)
        f.other->exec(QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5 WHERE %6 = ?")
                          .arg(f.rec.table, f.rec.modifier,
                               stamp == StoredStamp::Null ? "NULL" : QString::number(f.b.user2),
                               f.rec.modified,
                               stamp == StoredStamp::Null ? "NULL" : "CURRENT_TIMESTAMP",
                               f.rec.key),
                      {alpha});
    for (const QString text : {"first", "second", "third"}) {
        // The process editor empties itself after a save: it is opened again each time.
        if (kind == Kind::Process || text == QLatin1String("first"))
            f.open("Alpha");
        f.typeDescription(text);
        f.save();
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QVERIFY(f.saved);
        QCOMPARE(f.storedDescription(alpha), text);
    }
    // After Yes over another user's save, the next save is the user's own again.
    if (kind == Kind::Process)
        f.open("Alpha");
    f.typeDescription("fourth");
    f.theyChange(alpha, "theirs");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    f.save();
    QCOMPARE(Prompt::asked(), QStringList{changedQuestion("Alpha")});
    Prompt::reset();
    if (kind == Kind::Process)
        f.open("Alpha");
    f.typeDescription("fifth");
    f.save();
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(f.storedDescription(alpha), QString("fifth"));
}

void tst_editconflicts::conflictInTheLeavingQuestion_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("exit"); // else: opening the other record
    QTest::addColumn<Prompt::Answer>("answer");
    for (const auto& [kind, name] :
         {std::pair{Kind::Process, "process"}, std::pair{Kind::Cycle, "cycle"},
          std::pair{Kind::Schedule, "schedule"}}) {
        QTest::addRow("%s, open another, Yes", name) << kind << false << Prompt::Answer::Yes;
        for (const Prompt::Answer a : {Prompt::Answer::No, Prompt::Answer::Cancel}) {
            const char* answer = a == Prompt::Answer::No ? "No" : "Cancel";
            QTest::addRow("%s, open another, %s", name, answer) << kind << false << a;
            QTest::addRow("%s, exit, %s", name, answer) << kind << true << a;
        }
    }
}

void tst_editconflicts::conflictInTheLeavingQuestion()
{
    QFETCH(Kind, kind);
    QFETCH(bool, exit);
    QFETCH(Prompt::Answer, answer);
    Fixture f(kind);
    QVERIFY(f.w);
    const int alpha = f.keys[0];
    f.open("Alpha");
    f.typeDescription("mine");
    f.theyChange(alpha, "theirs");

    // Yes to saving, then the answer to writing over the other user's save.
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    Prompt::setNextAnswer(answer);
    if (exit)
        f.w->cmdExit_Click();
    else
        f.open("Beta");
    const QString kindName = kind == Kind::Process ? "Process"
                             : kind == Kind::Cycle ? "Cycle"
                                                   : "Schedule";
    QCOMPARE(Prompt::asked(),
             (QStringList{"Save changes to this " + kindName + "?", changedQuestion("Alpha")}));
    QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    if (answer == Prompt::Answer::Yes) { // saved over theirs, then on to the other record
        QCOMPARE(f.storedDescription(alpha), QString("mine"));
        QCOMPARE(f.currentKey(), f.keys[1]);
        return;
    }
    // No and Cancel keep the user on the record, to see what is stored or go on editing.
    QVERIFY(f.w->isVisible());
    QCOMPARE(f.currentKey(), alpha);
    QCOMPARE(f.storedDescription(alpha), QString("theirs"));
    QCOMPARE(f.descriptionShown(), answer == Prompt::Answer::No ? "theirs" : "mine");
    QCOMPARE(f.changed(), answer == Prompt::Answer::Cancel);
}

// ---- the requirements grid ----

namespace {

class GridFixture {
public:
    GridFixture()
        : b(repo.seedBasics())
        , harness(repo)
    {
        for (const char* name : {"one", "two", "three"})
            repo.insert("tRequirement",
                        {{"iRequirementAppVerKey", b.version},
                         {"sRequirementName", name},
                         {"sRequirementDesc", QString(name) + " as stored"}},
                        "iRequirementKey");
        other = repo.otherConnection();
        repo.globals().CurrentUserKey = b.user;
        w = harness.open(b.version);
        if (w)
            MainWindowForm(w).SSMainTab->setCurrentIndex(0);
    }
    ~GridFixture()
    {
        other.reset();
        harness.discard();
    }

    QAbstractItemModel* grid()
    {
        return RequirementsPageForm(&w->requirementsPage()).TDBGridRequirements->model();
    }
    int row(const QString& name)
    {
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (grid()->index(r, 0).data().toString() == name)
                return r;
        return -1;
    }
    // A description typed into the grid.
    void edit(const QString& name, const QString& description)
    {
        const int r = row(name);
        QVERIFY2(r >= 0, qPrintable("not in the grid: " + name));
        QVERIFY(grid()->setData(grid()->index(r, 1), description));
    }
    QString shown(const QString& name) { return grid()->index(row(name), 1).data().toString(); }
    // name|description of every stored row, by name.
    QStringList stored()
    {
        QStringList out;
        QSqlQuery q = repo.db().exec("SELECT sRequirementName, sRequirementDesc FROM tRequirement "
                                     "WHERE iRequirementAppVerKey = ? ORDER BY sRequirementName",
                                     {b.version});
        while (q.next())
            out << q.value(0).toString() + '|' + q.value(1).toString();
        return out;
    }
    // The Save the button runs; `saved` says whether it stored the grid's edits.
    void save()
    {
        QVERIFY2(RequirementsPageForm(&w->requirementsPage()).cmdSaveRequirements->isEnabled(),
                 "Save is disabled");
        saved = w->requirementsPage().SaveRequirements();
    }
    bool saved = false;

    TestRepo repo;
    TestRepo::Basics b;
    MainWindowHarness harness;
    std::unique_ptr<Db> other;
    frmMainForm* w = nullptr;
};

} // namespace

void tst_editconflicts::gridAsksOnceForRowsChangedOrDeleted_data()
{
    QTest::addColumn<Prompt::Answer>("answer");
    QTest::addColumn<QStringList>("expected");
    // Yes writes every edit, the deleted row stored again; No keeps the other user's rows and
    // still writes the rest; Cancel writes nothing.
    QTest::newRow("Yes") << Prompt::Answer::Yes
                         << QStringList{"one|mine 1", "three|mine 3", "two|mine 2"};
    QTest::newRow("No") << Prompt::Answer::No << QStringList{"one|theirs", "three|mine 3"};
    QTest::newRow("Cancel") << Prompt::Answer::Cancel
                            << QStringList{"one|theirs", "three|three as stored"};
}

void tst_editconflicts::gridAsksOnceForRowsChangedOrDeleted()
{
    QFETCH(Prompt::Answer, answer);
    QFETCH(QStringList, expected);
    GridFixture f;
    QVERIFY(f.w);
    f.edit("one", "mine 1");
    f.edit("two", "mine 2");
    f.edit("three", "mine 3");
    f.other->exec("UPDATE tRequirement SET sRequirementDesc = ? WHERE sRequirementName = ?",
                  {"theirs", "one"});
    f.other->exec("DELETE FROM tRequirement WHERE sRequirementName = ?", {"two"});

    Prompt::setNextAnswer(answer);
    f.save();
    QCOMPARE(Prompt::asked(),
             QStringList{"These Requirements were changed or deleted by another user since you "
                         "opened them:\none (changed)\ntwo (deleted)\nSave your changes over "
                         "theirs?"});
    QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    QCOMPARE(f.stored(), expected);
    if (answer == Prompt::Answer::Cancel) {
        // Still editing: every edit on screen and still to be saved.
        QVERIFY(!f.saved);
        QVERIFY(modified(f.w, PendingEdit::Requirements));
        QCOMPARE(f.shown("one"), QString("mine 1"));
        QCOMPARE(f.shown("two"), QString("mine 2"));
        QCOMPARE(f.shown("three"), QString("mine 3"));
    } else {
        QVERIFY(f.saved);
        QVERIFY(!modified(f.w, PendingEdit::Requirements));
        QCOMPARE(f.shown("one"), answer == Prompt::Answer::Yes ? "mine 1" : "theirs");
    }
}

void tst_editconflicts::gridOwnSavesNeverConflict()
{
    GridFixture f;
    QVERIFY(f.w);
    for (const QString text : {"first", "second"}) {
        f.edit("one", text);
        f.save();
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QVERIFY(f.saved);
    }
    // Another user's change of a row this user did not edit asks nothing.
    f.other->exec("UPDATE tRequirement SET sRequirementDesc = ? WHERE sRequirementName = ?",
                  {"theirs", "two"});
    f.edit("one", "third");
    f.save();
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(f.stored(), (QStringList{"one|third", "three|three as stored", "two|theirs"}));
}

TARSEL_TEST_MAIN(tst_editconflicts)
#include "tst_editconflicts.moc"
