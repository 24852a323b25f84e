#include "Forms.h"
#include "MainWindowHarness.h"
#include "UserActions.h"
#include "common/InfoStore.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "cycles/CycleStore.h"
#include "data/Schema.h"
#include "data/Values.h"
#include "history/ChangeLog.h"
#include "history/HistoryPanel.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "processes/ProcessStore.h"
#include "requirements/RequirementStore.h"
#include "requirements/RequirementsPage.h"
#include "requirements/clsNameDescPair.h"
#include "schedules/ScheduleEditor.h"
#include "schedules/ScheduleStore.h"

#include <QDialog>
#include <QTreeView>

// The History pages of the three editors and the requirement's history, in the real window:
// what they show with and without the tables, the line about a change made outside Tarsel, and
// the conflict question comparing the other user's logged change with the user's own.
namespace {

enum class Kind { Process, Cycle, Schedule };

struct Page {
    const char* list;
    const char* line;
    const char* tabs;
    const char* historyTab;
    const char* mainTab;
};

Page pageOf(Kind k)
{
    switch (k) {
    case Kind::Process:
        return {"lbProcessHistory", "lblProcessHistoryLine", "SSProcessTab", "tabProcessHistory",
                "tabProcess"};
    case Kind::Cycle:
        return {"lbCycleHistory", "lblCycleHistoryLine", "SSCycleTab", "tabCycleHistory",
                "tabCycle"};
    default:
        return {"lbScheduleHistory", "lblScheduleHistoryLine", "SSScheduleTab",
                "tabScheduleHistory", "tabSchedule"};
    }
}

class Fixture {
public:
    Fixture(Kind kind, bool withHistory)
        : kind(kind)
        , b(repo.seedBasics())
        , harness(repo)
    {
        if (withHistory)
            Schema::createHistory(repo.db());
        repo.globals().CurrentUserKey = b.user;
        ChangeLog::setSignedInUser(repo.db(), b.user);
        const QDateTime longAgo(QDate(2025, 1, 1), QTime(8, 0));
        Db& db = repo.db();
        // Created through the stores, so the history holds the creation.
        if (kind == Kind::Process) {
            ProcessStore::Header h;
            h.name = "Alpha";
            h.description = "as stored";
            h.statusKey = b.planning;
            key = ProcessStore::insert(db, h, b.version, b.user, longAgo);
        } else if (kind == Kind::Cycle) {
            CycleStore::Cycle c;
            c.name = "Alpha";
            c.description = "as stored";
            c.statusKey = b.planning;
            key = CycleStore::insert(db, c, b.version, b.user, longAgo);
        } else {
            key = ScheduleStore::insert(db, {"Alpha", QString("as stored"), b.planning},
                                        b.environment, b.user, longAgo);
        }
        w = harness.open(b.version);
        if (w)
            child<QTabWidget>(w, "SSMainTab")
                ->setCurrentWidget(child<QWidget>(w, pageOf(kind).mainTab));
    }
    ~Fixture() { harness.discard(); }

    QWidget* editor()
    {
        return kind == Kind::Process ? static_cast<QWidget*>(&w->processEditor())
               : kind == Kind::Cycle ? static_cast<QWidget*>(&w->cycleEditor())
                                     : static_cast<QWidget*>(&w->scheduleEditor());
    }
    QAbstractItemView* recordList()
    {
        return child<QAbstractItemView>(editor(), kind == Kind::Process ? "lbProcessList"
                                                  : kind == Kind::Cycle ? "lbCycleList"
                                                                        : "lbScheduleList");
    }
    void open()
    {
        const int row = ListIndexByText(recordList(), "Alpha");
        QVERIFY(row >= 0);
        setCurrentRow(recordList(), row);
    }
    void showHistory()
    {
        auto* tabs = child<QTabWidget>(editor(), pageOf(kind).tabs);
        tabs->setCurrentWidget(child<QWidget>(editor(), pageOf(kind).historyTab));
    }
    QTreeView* history() { return child<QTreeView>(editor(), pageOf(kind).list); }
    QLabel* line() { return child<QLabel>(editor(), pageOf(kind).line); }
    QString cell(int row, int column)
    {
        return history()->model()->index(row, column).data().toString();
    }

    // Rick's save of a new description, through his own connection and the stores, logged.
    void theySave(const QString& description, const QDateTime& when)
    {
        auto g = repo.otherUser(b.user2);
        Db& theirs = g->repo();
        Transaction t(theirs);
        if (kind == Kind::Process) {
            const ProcessStore::Stored s = ProcessStore::load(theirs, key);
            ProcessStore::Header h;
            h.name = s.name;
            h.description = description;
            h.statusKey = *s.statusKey;
            h.automated = s.automated;
            QCOMPARE(
                ProcessStore::update(theirs, key, h, b.version, b.user2, when, s.modified).outcome,
                StampedSave::Outcome::Saved);
        } else if (kind == Kind::Cycle) {
            EditStamp stamp;
            CycleStore::Cycle c = CycleStore::read(theirs, key, nullptr, &stamp);
            c.description = description;
            CycleStore::update(theirs, key, c, b.version, b.user2, when, stamp);
        } else {
            EditStamp stamp;
            ScheduleStore::Schedule s = ScheduleStore::read(theirs, key, &stamp);
            s.description = description;
            ScheduleStore::update(theirs, key, s, b.user2, when, stamp);
        }
        t.commit();
    }
    void typeDescription(const QString& text)
    {
        if (kind == Kind::Schedule) {
            auto* box = child<QLineEdit>(editor(), "txtScheduleDesc");
            box->selectAll();
            QTest::keyClicks(box, text);
            return;
        }
        auto* box = child<QPlainTextEdit>(editor(), kind == Kind::Process ? "txtProcessDesc"
                                                                          : "txtCycleDesc");
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void save()
    {
        child<QPushButton>(editor(), kind == Kind::Process ? "cmdSaveProcessHeader"
                                     : kind == Kind::Cycle ? "cmdSaveCycleHeader"
                                                           : "cmdSaveSchedule")
            ->click();
    }
    const char* descriptionColumn()
    {
        return kind == Kind::Process ? "mProcessDesc"
               : kind == Kind::Cycle ? "mCycleDesc"
                                     : "sScheduleDesc";
    }

    Kind kind;
    TestRepo repo;
    TestRepo::Basics b;
    MainWindowHarness harness;
    int key = 0;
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

class tst_historypage : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void showsTheChangesNewestFirst_data() { addKinds(); }
    void showsTheChangesNewestFirst();
    void withoutTablesSaysHowToTurnItOn_data() { addKinds(); }
    void withoutTablesSaysHowToTurnItOn();
    void conflictQuestionComparesTheirsWithYours_data() { addKinds(); }
    void conflictQuestionComparesTheirsWithYours();
    void requirementHistory();
};

void tst_historypage::showsTheChangesNewestFirst()
{
    QFETCH(Kind, kind);
    Fixture f(kind, true);
    QVERIFY(f.w);
    f.theySave("theirs", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    f.open();
    f.showHistory();
    // Rick's change on top, then the creation's fields.
    QCOMPARE(f.cell(0, 1), QStringLiteral("Rick Roe"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("Changed: Description"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("as stored"));
    QCOMPARE(f.cell(0, 4), QStringLiteral("theirs"));
    QCOMPARE(f.cell(1, 1), QStringLiteral("Jane Doe"));
    QVERIFY(f.cell(1, 2).startsWith("Created: "));
    QVERIFY(f.line()->isHidden());
    const int all = f.history()->model()->rowCount();
    // The Find box narrows the list to the lines holding the text, in any column.
    auto* find =
        child<QLineEdit>(f.editor(), qPrintable("txtFind" + QString(pageOf(kind).list).mid(2)));
    QTest::keyClicks(find, "rick");
    QCOMPARE(f.history()->model()->rowCount(), 1);
    find->clear();
    QCOMPARE(f.history()->model()->rowCount(), all);

    // Another module of the suite changes the row and logs nothing: the first line says so.
    const QDateTime outside(QDate(2026, 5, 6), QTime(7, 8, 9));
    const char* table = kind == Kind::Process ? "tProcess"
                        : kind == Kind::Cycle ? "tCycle"
                                              : "tSchedule";
    const char* keyColumn = kind == Kind::Process ? "iProcessKey"
                            : kind == Kind::Cycle ? "iCycleKey"
                                                  : "iScheduleKey";
    const char* modifier = kind == Kind::Process ? "iProcessLastModifierKey"
                           : kind == Kind::Cycle ? "iCycleLastModifierKey"
                                                 : "iScheduleLastModifierKey";
    const char* modified = kind == Kind::Process ? "dProcessLastModifyDate"
                           : kind == Kind::Cycle ? "dCycleLastModifiedDate"
                                                 : "dScheduleLastModifiedDate";
    f.repo.db().exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                         .arg(table, modifier, modified, keyColumn),
                     {f.b.user2, outside, f.key});
    // Shown again, as a user brings the page to the front.
    child<QTabWidget>(f.editor(), pageOf(kind).tabs)->setCurrentIndex(0);
    f.showHistory();
    QVERIFY(!f.line()->isHidden());
    QCOMPARE(f.line()->text(), QStringLiteral("Changed outside Tarsel by Rick Roe at ") +
                                   InfoStore::dateText(outside));
}

void tst_historypage::withoutTablesSaysHowToTurnItOn()
{
    QFETCH(Kind, kind);
    Fixture f(kind, false);
    QVERIFY(f.w);
    f.open();
    f.showHistory();
    QCOMPARE(f.history()->model()->rowCount(), 0);
    QVERIFY(!f.line()->isHidden());
    QCOMPARE(f.line()->text(),
             QStringLiteral("This repository keeps no history of changes. An administrator turns "
                            "it on with: tarsel-admin add-history (--sqlite FILE | --dsn NAME)"));
}

void tst_historypage::conflictQuestionComparesTheirsWithYours()
{
    QFETCH(Kind, kind);
    Fixture f(kind, true);
    QVERIFY(f.w);
    f.open();
    f.typeDescription("mine");
    const QDateTime theirTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    f.theySave("theirs", theirTime);
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    f.save();
    QCOMPARE(Prompt::asked(),
             QStringList{"Alpha was changed by Rick Roe at " + InfoStore::dateText(theirTime) +
                         " since you opened it. They changed Description to \"theirs\" (yours: "
                         "\"mine\"). Save your changes over theirs?"});
    // Kept editing: theirs stays stored.
    QCOMPARE(f.repo
                 .value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(f.descriptionColumn(),
                                 kind == Kind::Process ? "tProcess"
                                 : kind == Kind::Cycle ? "tCycle"
                                                       : "tSchedule",
                                 kind == Kind::Process ? "iProcessKey"
                                 : kind == Kind::Cycle ? "iCycleKey"
                                                       : "iScheduleKey"),
                        {f.key})
                 .toString(),
             QStringLiteral("theirs"));
}

void tst_historypage::requirementHistory()
{
    Fixture f(Kind::Process, true);
    QVERIFY(f.w);
    const int req = f.repo.insert("tRequirement",
                                  {{"iRequirementAppVerKey", f.b.version},
                                   {"sRequirementName", "REQ-1"},
                                   {"sRequirementDesc", "old"}},
                                  "iRequirementKey");
    // The button with no saved requirement current says what to do.
    child<QTabWidget>(f.w, "SSMainTab")->setCurrentWidget(child<QWidget>(f.w, "tabRequirements"));
    auto* button = child<QPushButton>(f.w, "cmdRequirementHistory");
    QStringList seen;
    HistoryPanel::setDialogTestDriver([&](QDialog& d) {
        auto* list = child<QTreeView>(&d, "lbRequirementHistory");
        for (int r = 0; r < list->model()->rowCount(); ++r)
            seen << list->model()->index(r, 2).data().toString() + "|" +
                        list->model()->index(r, 3).data().toString() + "|" +
                        list->model()->index(r, 4).data().toString();
    });
    Db& db = f.repo.db();
    clsNameDescPair store;
    store.Add("REQ-1", "old", req, false);
    store.SetValue(0, clsNameDescPair::FieldDesc, "new");
    RequirementStore::save(db, f.b.version, store, {{req, {"REQ-1", "old"}}});
    f.w->refresh(ReferenceList::Requirements);
    auto* grid = child<QTableView>(f.w, "TDBGridRequirements");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    button->click();
    HistoryPanel::setDialogTestDriver({});
    QCOMPARE(seen, QStringList{"Changed: Description|old|new"});
}

TARSEL_TEST_MAIN(tst_historypage)
#include "tst_historypage.moc"
