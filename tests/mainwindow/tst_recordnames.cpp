#include "MainWindowHarness.h"
#include "RequirementsFixture.h"
#include "RequirementsGrid.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QLineEdit>
#include <QSemaphore>
#include <QThread>

// The names of records as the window takes them: what a name may hold, and a name taken by
// another user at the same moment, for every editor and the requirements grid.
namespace {

enum class Kind { Process, Cycle, Schedule };
enum class Way { New, Rename, SaveAs };

struct Names {
    const char* table;
    const char* column;
    const char* word; // as the messages name the kind
    int tab;
};

Names names(Kind k)
{
    switch (k) {
    case Kind::Process:
        return {"tProcess", "sProcessName", "Process", 1};
    case Kind::Cycle:
        return {"tCycle", "sCycleName", "Cycle", 2};
    default:
        return {"tSchedule", "sScheduleName", "Schedule", 3};
    }
}

// The columns of a record named `name` as another user's Tarsel stores it.
Columns recordColumns(Kind k, const QString& name, const TestRepo::Basics& b)
{
    switch (k) {
    case Kind::Process:
        return {{"sProcessName", name},        {"iProcessVerKey", b.version},
                {"iProcessType", 0},           {"iProcessStatusKey", b.planning},
                {"iProcessRoleKey", 0},        {"iProcessStartStateKey", 0},
                {"iProcessDependencyKey", 0},  {"iProcessOwnerKey", 0},
                {"iProcessRequirementKey", 0}, {"bProcessIsAutomated", true},
                {"bProcessCompiled", false},   {"iProcessRecordKey", 0},
                {"sProcessData", ""},          {"mProcessDesc", "stored"}};
    case Kind::Cycle:
        return {{"sCycleName", name},
                {"iCycleVerKey", b.version},
                {"iCycleStatusKey", b.planning},
                {"iCycleDependencyKey", 0},
                {"iCycleStartStateKey", 0},
                {"bCycleIsAutomated", true},
                {"iCycleRecordKey", 0},
                {"sCycleData", ""},
                {"mCycleDesc", "stored"}};
    default:
        return {{"sScheduleName", name},
                {"iScheduleStatus", b.planning},
                {"iScheduleEnvironKey", b.environment},
                {"sScheduleDesc", "stored"}};
    }
}

// Where a second connection reaches the repository from a thread of its own.
struct Place {
    QString sqlitePath, schema;
};

std::unique_ptr<Db> openAt(const Place& place, const QString& name)
{
    if (!place.sqlitePath.isEmpty())
        return Db::openSqliteFile(place.sqlitePath, name);
    auto db = Db::openOdbcDsn(qEnvironmentVariable("TARSEL_TEST_ODBC_DSN"), name);
    db->exec(QStringLiteral("SET search_path TO ") + place.schema);
    return db;
}

// One editor of the real window on a repository holding "Alpha" of its kind, and the
// requirements given (name, description).
class Fixture {
public:
    explicit Fixture(Kind kind, const QVector<std::pair<QString, QString>>& requirements = {})
        : kind(kind)
        , n(names(kind))
        , b(repo.seedBasics())
        , harness(repo)
    {
        repo.insert(n.table, recordColumns(kind, "Alpha", b));
        for (const auto& [name, description] : requirements)
            addRequirement(repo, b.version, name, description);
        repo.globals().CurrentUserKey = b.user;
        w = harness.open(b.version);
        if (w)
            MainWindowForm(w).SSMainTab->setCurrentIndex(n.tab);
    }
    ~Fixture() { harness.discard(); }

    QAbstractItemView* list()
    {
        return kind == Kind::Process ? static_cast<QAbstractItemView*>(
                                           ProcessEditorForm(&w->processEditor()).lbProcessList)
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).lbCycleList
                                     : ScheduleEditorForm(&w->scheduleEditor()).lbScheduleList;
    }
    QLineEdit* nameBox()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).txtProcessName
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).txtCycleName
                                     : ScheduleEditorForm(&w->scheduleEditor()).txtScheduleName;
    }
    QPushButton* newButton()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdNewProcessHeader
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdNewCycleHeader
                                     : ScheduleEditorForm(&w->scheduleEditor()).cmdNewSchedule;
    }
    QPushButton* saveButton()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdSaveProcessHeader
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdSaveCycleHeader
                                     : ScheduleEditorForm(&w->scheduleEditor()).cmdSaveSchedule;
    }
    QPushButton* saveAsButton()
    {
        return kind == Kind::Process ? ProcessEditorForm(&w->processEditor()).cmdSaveProcessAs
               : kind == Kind::Cycle ? CycleEditorForm(&w->cycleEditor()).cmdSaveCycleAs
                                     : ScheduleEditorForm(&w->scheduleEditor()).cmdSaveScheduleAs;
    }

    // Types `name` over the name box, as a new record (New first) or over the opened "Alpha".
    void typeName(Way way, const QString& name)
    {
        if (way == Way::New) {
            click(newButton());
        } else {
            pick(list(), "Alpha");
        }
        QLineEdit* box = nameBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "x");
        // What keys cannot type (a TAB moves the focus) goes in as a paste puts it.
        box->selectAll();
        box->insert(name);
    }
    // Saves the typed name the way given.
    void save(Way way) { click(way == Way::SaveAs ? saveAsButton() : saveButton()); }

    int countNamed(const QString& name)
    {
        return repo.count(n.table, QString(n.column) + " = ?", {name});
    }
    QStringList storedNames()
    {
        QStringList out;
        QSqlQuery q = repo.db().exec(QString("SELECT %1 FROM %2").arg(n.column, n.table));
        while (q.next())
            out << q.value(0).toString();
        out.sort(); // as the program compares, not as an engine's collation orders
        return out;
    }
    // The edit the editor of the fixture's kind holds.
    PendingEdit pending() const
    {
        return kind == Kind::Process ? PendingEdit::Process
               : kind == Kind::Cycle ? PendingEdit::Cycle
                                     : PendingEdit::Schedule;
    }
    Place place()
    {
        if (!repo.isPostgres())
            return {repo.sqlitePath(), {}};
        return {{}, repo.value("SELECT current_schema()").toString()};
    }

    Kind kind;
    Names n;
    TestRepo repo;
    TestRepo::Basics b;
    MainWindowHarness harness;
    frmMainForm* w = nullptr;
};

// Another user's save of a record named `name`, taking the lock of the name's scope as every
// writer does (the version's row, the environment's rows; SQLite's write lock) and committing
// only after the window has had time to try its own save.
class HeldSave {
public:
    // A record of the fixture's kind.
    HeldSave(Fixture& f, const QString& name)
        : HeldSave(f, f.n.table, recordColumns(f.kind, name, f.b))
    {
    }
    // A row of `table`: a schedule's name is the environment's, any other the version's.
    HeldSave(Fixture& f, const QString& table, const Columns& columns)
        : m_columns(columns)
        , m_kind(table == "tSchedule" ? Kind::Schedule : Kind::Process)
        , m_place(f.place())
        , m_table(table)
        , m_environment(f.b.environment)
        , m_version(f.b.version)
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
        m_ready.acquire();
    }
    ~HeldSave() { m_thread->wait(60000); }
    QString error() const { return m_error; }

private:
    void run()
    {
        try {
            auto db = openAt(m_place, QStringLiteral("held_save"));
            {
                Transaction t(*db);
                if (db->isPostgres())
                    db->exec(m_kind == Kind::Schedule
                                 ? QStringLiteral("SELECT iEnvironKey FROM tEnvironmentDetail "
                                                  "WHERE iEnvironKey = ? FOR UPDATE")
                                 : QStringLiteral("SELECT iVersionKey FROM tVersion WHERE "
                                                  "iVersionKey = ? FOR UPDATE"),
                             {m_kind == Kind::Schedule ? m_environment : m_version});
                QStringList cols, marks;
                QVariantList values;
                for (const auto& [column, value] : m_columns) {
                    cols << column;
                    marks << "?";
                    values << value;
                }
                db->exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(m_table, cols.join(','), marks.join(',')),
                         values);
                m_ready.release();
                QThread::msleep(700);
                t.commit();
            }
        } catch (const DbError& e) {
            m_error = e.message();
            m_ready.release();
        }
    }

    Columns m_columns;
    Kind m_kind;
    Place m_place;
    QString m_table;
    int m_environment, m_version;
    QSemaphore m_ready;
    QString m_error;
    std::unique_ptr<QThread> m_thread;
};

QString wayName(Way w)
{
    return w == Way::New ? "new" : w == Way::Rename ? "rename" : "Save As";
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Way)

class tst_recordnames : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }

    void refusedNames_data();
    void refusedNames();
    void gridRefusesNames_data();
    void gridRefusesNames();
    void nameTakenWhileSaving_data();
    void nameTakenWhileSaving();
    void gridRefusesNamesStoredMeanwhile_data();
    void gridRefusesNamesStoredMeanwhile();
    void gridNameTakenWhileSaving();
};

// Names and what the window says of them (empty: stored); "%1" stands for the kind of record
// ("Process", "Requirement", ...).
struct NameCase {
    const char* tag;
    QString name;
    QString message;
};

QVector<NameCase> nameCases()
{
    const auto refused = [](const char* shown, const char* what) {
        return QString::fromUtf8("%1 name \"") + QString::fromUtf8(shown) + "\" holds " + what +
               " - please choose another name";
    };
    return {
        {"blanks", "   ", "%1 name cannot be blank"},
        {"no-break, zero-width and ideographic spaces", QString::fromUtf8("\u00A0\u200B\u3000"),
         "%1 name cannot be blank"},
        {"line break", "Night\nRun", refused("Night\u240ARun", "a line break")},
        {"carriage return", "Night\r", refused("Night\u240D", "a line break")},
        {"line separator", QString::fromUtf8("Night\u2028Run"),
         refused("Night\u2424Run", "a line break")},
        {"TAB", " \tNight", refused(" \u2409Night", "a TAB")},
        {"bell", "Night\x07", refused("Night\u2407", "a control character")},
        {"blanks around a name", "  Night  ", ""},
        // A family of four: the joiners between its people are part of the name.
        {"joined emoji",
         QString::fromUtf8("Family \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
         ""},
    };
}

void tst_recordnames::refusedNames_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    for (const auto& [kind, kindName] :
         {std::pair{Kind::Process, "process"}, std::pair{Kind::Cycle, "cycle"},
          std::pair{Kind::Schedule, "schedule"}})
        for (Way way : {Way::New, Way::SaveAs})
            for (const NameCase& c : nameCases())
                QTest::addRow("%s, %s, %s", kindName, qPrintable(wayName(way)), c.tag)
                    << kind << way << c.name << c.message.arg(names(kind).word);
}

// Each editor refuses such a name before anything is written, on Save and on Save As, says why
// and keeps the name typed; blanks or joiners among visible characters are a name.
void tst_recordnames::refusedNames()
{
    QFETCH(Kind, kind);
    QFETCH(Way, way);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture f(kind);
    QVERIFY(f.w);
    f.typeName(way == Way::SaveAs ? Way::Rename : Way::New, name);
    f.save(way);
    if (message.isEmpty()) {
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QStringList expected{"Alpha", name};
        expected.sort();
        QCOMPARE(f.storedNames(), expected);
        return;
    }
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(f.storedNames(), QStringList{"Alpha"});
    QCOMPARE(f.nameBox()->text(), name);
    QCOMPARE(f.w->focusWidget(), f.nameBox());
    QVERIFY(modified(f.w, f.pending()));
}

void tst_recordnames::gridRefusesNames_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    for (const NameCase& c : nameCases()) {
        // Rows: 0 R1, 1 the new-row line.
        QTest::addRow("renamed, %s", c.tag) << 0 << c.name << c.message.arg("Requirement");
        QTest::addRow("added, %s", c.tag) << 1 << c.name << c.message.arg("Requirement");
    }
}

// The grid's cell check refuses the same names, with the same words, and cancels the edit.
void tst_recordnames::gridRefusesNames()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture f(Kind::Process, {{"R1", "one"}});
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(0);
    QTableView* g = grid(f.w);
    editCell(g, row, 0, name);
    if (message.isEmpty()) {
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        click(RequirementsPageForm(&f.w->requirementsPage()).cmdSaveRequirements);
        QVERIFY(!modified(f.w, PendingEdit::Requirements));
        QVERIFY(stored(f.repo, f.b.version).contains(name + (row == 0 ? "|one" : "| ")));
        return;
    }
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(shown(g), QStringList({"R1|one", "*"}));
    click(RequirementsPageForm(&f.w->requirementsPage()).cmdSaveRequirements);
    QCOMPARE(stored(f.repo, f.b.version), QStringList{"R1|one"});
}

void tst_recordnames::nameTakenWhileSaving_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Way>("way");
    for (const auto& [kind, kindName] :
         {std::pair{Kind::Process, "process"}, std::pair{Kind::Cycle, "cycle"},
          std::pair{Kind::Schedule, "schedule"}})
        for (Way way : {Way::New, Way::Rename, Way::SaveAs})
            QTest::addRow("%s, %s", kindName, qPrintable(wayName(way))) << kind << way;
}

// Another user stores "Tonight" while this user saves under the same name: this save waits for
// the other one and then finds the name taken, so the name is stored once.
void tst_recordnames::nameTakenWhileSaving()
{
    QFETCH(Kind, kind);
    QFETCH(Way, way);
    Fixture f(kind);
    QVERIFY(f.w);
    f.typeName(way, "Tonight");
    {
        HeldSave theirs(f, "Tonight");
        QVERIFY2(theirs.error().isEmpty(), qPrintable(theirs.error()));
        f.save(way);
    }
    QCOMPARE(Prompt::asked(), QStringList{"Tonight already exists - please choose another name"});
    QCOMPARE(f.countNamed("Tonight"), 1);
    QCOMPARE(f.countNamed("Alpha"), 1); // a rename stored nothing either
    // The edits stay for the user to choose another name.
    QCOMPARE(f.nameBox()->text(), QString("Tonight"));
    QVERIFY(modified(f.w, f.pending()));
}

void tst_recordnames::gridRefusesNamesStoredMeanwhile_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("theirs"); // the name another user adds after the grid loaded
    QTest::addColumn<QString>("refusal");
    // Rows: 0 R1, 1 R2, 2 the new-row line.
    QTest::newRow("added row") << 2 << "R9"
                               << "R9"
                               << "R9 already exists!";
    QTest::newRow("renamed row") << 0 << "R9"
                                 << "R9"
                                 << "R9 already exists!";
    // Names are told apart as the grid tells its own rows apart: by case too.
    QTest::newRow("other letters") << 2 << "r9"
                                   << "R9"
                                   << "";
    // A row keeping its name is no new name, though another user doubled it.
    QTest::newRow("description only") << -1 << "R1"
                                      << "R1"
                                      << "";
}

// Another user adds a requirement after this grid loaded; the grid's save gives a row that
// name: refused with the grid's own message, nothing written, every edit still in the grid.
void tst_recordnames::gridRefusesNamesStoredMeanwhile()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, theirs);
    QFETCH(QString, refusal);
    Fixture f(Kind::Process, {{"R1", "one"}, {"R2", "two"}});
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(0);
    QTableView* g = grid(f.w);
    QCOMPARE(shown(g), QStringList({"R1|one", "R2|two", "*"}));
    if (row >= 0)
        editCell(g, row, 0, typed);
    editCell(g, 1, 1, "two edited");
    if (row < 0)
        editCell(g, 0, 1, "one edited");
    const QStringList onScreen = shown(g);
    auto other = f.repo.otherConnection();
    other->exec("INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, "
                "sRequirementDesc) VALUES (?, ?, ?)",
                {f.b.version, theirs, "theirs"});
    const QStringList before = stored(f.repo, f.b.version);
    other.reset();

    click(RequirementsPageForm(&f.w->requirementsPage()).cmdSaveRequirements);
    if (refusal.isEmpty()) {
        QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
        QVERIFY(!modified(f.w, PendingEdit::Requirements));
        QCOMPARE(stored(f.repo, f.b.version).size(), before.size() + (row == 2 ? 1 : 0));
        return;
    }
    QCOMPARE(Prompt::asked(), QStringList{refusal});
    QCOMPARE(stored(f.repo, f.b.version), before);
    QCOMPARE(shown(g), onScreen);
    QVERIFY(modified(f.w, PendingEdit::Requirements));
    // The row that gives the name is the one shown.
    QCOMPARE(g->currentIndex().row(), row);
    QCOMPARE(g->currentIndex().column(), 0);
}

// Another user stores a requirement while this grid saves a row of the same name: the grid's
// save waits for theirs, then refuses.
void tst_recordnames::gridNameTakenWhileSaving()
{
    Fixture f(Kind::Process, {{"R1", "one"}});
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(0);
    QTableView* g = grid(f.w);
    editCell(g, 1, 0, "R9");
    {
        HeldSave theirs(f, "tRequirement",
                        {{"iRequirementAppVerKey", f.b.version},
                         {"sRequirementName", "R9"},
                         {"sRequirementDesc", "theirs"}});
        QVERIFY2(theirs.error().isEmpty(), qPrintable(theirs.error()));
        click(RequirementsPageForm(&f.w->requirementsPage()).cmdSaveRequirements);
    }
    QCOMPARE(Prompt::asked(), QStringList{"R9 already exists!"});
    QCOMPARE(stored(f.repo, f.b.version), (QStringList{"R1|one", "R9|theirs"}));
    QCOMPARE(shown(g), (QStringList{"R1|one", "R9| ", "*"}));
    QVERIFY(modified(f.w, PendingEdit::Requirements));
}

TARSEL_TEST_MAIN(tst_recordnames)
#include "tst_recordnames.moc"
