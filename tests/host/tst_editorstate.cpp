#include "Forms.h"
#include "RequirementsFixture.h"
#include "RequirementsGrid.h"
#include "TestRepo.h"
#include "common/MainState.h"
#include "common/Prompt.h"
#include "common/ReferenceStore.h"
#include "cycles/CycleEditor.h"
#include "host/EditState.h"
#include "host/EditorHost.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QPushButton>
#include <QSignalSpy>
#include <functional>
#include <memory>

namespace {

enum class Editor { Process, Cycle, Schedule, Requirements };

// A window of the test's own: it keeps the form-wide state, asks the save question over the
// one editor it holds as the window asks it, and notes every list it is asked to refill, with
// whether the handlers were kept quiet then.
class FakeHost : public EditorHost {
public:
    explicit FakeHost(Globals& globals)
        : m_globals(globals)
    {
        m_state.bNewProcess = m_state.bNewCycle = m_state.bNewSchedule = true;
    }

    Globals& globals() override { return m_globals; }
    MainState& state() override { return m_state; }
    bool saveOrCancel(PendingEdit edit) override
    {
        return edit == pending && editor && askToSave(*editor, m_state);
    }
    void refresh(ReferenceList list) override
    {
        refreshed.push_back({list, m_state.bRefreshing});
        if (onRefresh)
            onRefresh(list);
    }

    PendingEdit pending = PendingEdit::Process;
    EditState* editor = nullptr;
    QVector<std::pair<ReferenceList, bool>> refreshed;
    std::function<void(ReferenceList)> onRefresh;

private:
    Globals& m_globals;
    MainState m_state;
};

QString refreshText(const QVector<std::pair<ReferenceList, bool>>& refreshed)
{
    QStringList out;
    for (const auto& [list, quiet] : refreshed)
        out << QString::number(int(list)) + (quiet ? " quiet" : "");
    return out.join(',');
}

} // namespace

Q_DECLARE_METATYPE(Editor)

class tst_editorstate : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void editorReportsAndStoresItsEdits_data();
    void editorReportsAndStoresItsEdits();
};

void tst_editorstate::editorReportsAndStoresItsEdits_data()
{
    QTest::addColumn<Editor>("editor");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("failure");   // the message of a save the database refuses
    QTest::addColumn<QString>("refreshed"); // after the stored save, in order
    QTest::addColumn<QString>("name");      // as nameShown() gives it
    QTest::addColumn<bool>("hasInfo");
    const auto lists = [](std::initializer_list<std::pair<ReferenceList, bool>> l) {
        return refreshText(QVector<std::pair<ReferenceList, bool>>(l));
    };
    // The process save runs without the quiet flag; the New that empties the editor after it
    // sets the flag for the keywords it refills and clears it as it ends.
    QTest::newRow("process") << Editor::Process << "Save changes to this Process?"
                             << "tProcess"
                             << "Error while saving Process : "
                             << lists({{ReferenceList::ProcessKeywords, true},
                                       {ReferenceList::Processes, false},
                                       {ReferenceList::States, false}})
                             << "Order entry" << true;
    QTest::newRow("cycle") << Editor::Cycle << "Save changes to this Cycle?"
                           << "tCycle"
                           << "Error while saving Cycle : "
                           << lists({{ReferenceList::Cycles, true}}) << "Order entry" << true;
    QTest::newRow("schedule") << Editor::Schedule << "Save changes to this Schedule?"
                              << "tSchedule"
                              << "Error while saving Schedule : "
                              << lists({{ReferenceList::Schedules, true}}) << "Order entry" << true;
    QTest::newRow("requirements") << Editor::Requirements << "Save changes to Requirements?"
                                  << "tRequirement"
                                  << "Error while saving Requirements: "
                                  << lists({{ReferenceList::Requirements, true}}) << QString()
                                  << false;
}

// Each editor alone behind a host: it says when it holds edits, its save says whether it
// stored them (a failed one keeps them), the host's question runs that save under the editor's
// own rule, and its buttons reach the host as its signals.
void tst_editorstate::editorReportsAndStoresItsEdits()
{
    QFETCH(Editor, editor);
    QFETCH(QString, question);
    QFETCH(QString, table);
    QFETCH(QString, failure);
    QFETCH(QString, refreshed);
    QFETCH(QString, name);
    QFETCH(bool, hasInfo);
    TestRepo repo;
    const auto b = repo.seedBasics();
    Globals& g = repo.globals();
    g.CurrentVersionKey = b.version;
    g.CurrentAppKey = b.app;
    g.CurrentUserKey = b.user;
    g.CurrentEnvironmentKey = b.environment;
    FakeHost host(g);
    const NamedKeys statuses = ReferenceStore::statuses(repo.db());

    std::unique_ptr<RecordEditor> shown;
    // The user's edit, as typed into the editor.
    std::function<void()> edit;
    switch (editor) {
    case Editor::Process: {
        auto* e = new ProcessEditor(host);
        shown.reset(e);
        e->showStatuses(statuses);
        e->showRoles({});
        e->showUsers({});
        e->showLayouts({});
        host.pending = PendingEdit::Process;
        edit = [e] { QTest::keyClicks(ProcessEditorForm(e).txtProcessName, "Order entry"); };
        break;
    }
    case Editor::Cycle: {
        auto* e = new CycleEditor(host);
        shown.reset(e);
        e->showStatuses(statuses);
        e->showLayouts({});
        host.pending = PendingEdit::Cycle;
        edit = [e] { QTest::keyClicks(CycleEditorForm(e).txtCycleName, "Order entry"); };
        break;
    }
    case Editor::Schedule: {
        auto* e = new ScheduleEditor(host);
        shown.reset(e);
        e->showStatuses(statuses);
        host.pending = PendingEdit::Schedule;
        edit = [e] { QTest::keyClicks(ScheduleEditorForm(e).txtScheduleName, "Order entry"); };
        break;
    }
    case Editor::Requirements: {
        addRequirement(repo, b.version, "R1", "one");
        auto* e = new RequirementsPage(host);
        shown.reset(e);
        e->RefreshRequirements();
        // The window reloads the grid after its save; so does this host.
        host.onRefresh = [e](ReferenceList list) {
            if (list == ReferenceList::Requirements)
                e->RefreshRequirements();
        };
        host.pending = PendingEdit::Requirements;
        edit = [e] { editCell(RequirementsPageForm(e).TDBGridRequirements, 0, 1, "one edited"); };
        break;
    }
    }
    RecordEditor& e = *shown;
    host.editor = &e;
    e.show();
    const int before = repo.count(table);

    QVERIFY(!e.isModified());
    QVERIFY(!host.saveOrCancel(host.pending)); // nothing to ask about
    edit();
    QVERIFY(e.isModified());
    QCOMPARE(e.nameShown(), name);

    // A save the database refuses stores nothing, keeps the edits and stops the caller.
    if (editor == Editor::Requirements)
        repo.failUpdatesOf(table);
    else
        repo.failInsertsInto(table);
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    QVERIFY(host.saveOrCancel(host.pending));
    QCOMPARE(Prompt::asked().size(), 2);
    QCOMPARE(Prompt::asked()[0], question);
    QVERIFY2(Prompt::asked()[1].startsWith(failure), qPrintable(Prompt::asked()[1]));
    QVERIFY(e.isModified());
    QVERIFY(!host.state().bRefreshing);
    QCOMPARE(refreshText(host.refreshed), QString());
    QCOMPARE(repo.count(table), before);
    repo.clearFailures();

    // Yes again: stored, nothing left to ask about, the lists it shows refilled.
    Prompt::reset();
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    QVERIFY(!host.saveOrCancel(host.pending));
    QCOMPARE(Prompt::asked(), QStringList{question});
    QVERIFY(!e.isModified());
    QVERIFY(!host.state().bRefreshing);
    QCOMPARE(refreshText(host.refreshed), refreshed);
    if (editor == Editor::Requirements)
        QCOMPARE(stored(repo, b.version), QStringList{"R1|one edited"});
    else
        QCOMPARE(repo.count(table), before + 1);

    // Its buttons reach the host as its commands, whatever they are enabled for.
    QSignalSpy info(&e, &RecordEditor::infoRequested);
    QSignalSpy print(&e, &RecordEditor::printRequested);
    QSignalSpy exit(&e, &RecordEditor::exitRequested);
    const auto press = [&e](const QString& prefix) {
        int pressed = 0;
        for (QPushButton* button : e.findChildren<QPushButton*>()) {
            if (button->objectName().startsWith(prefix)) {
                emit button->clicked();
                ++pressed;
            }
        }
        return pressed;
    };
    const int exits = press("cmdExit_");
    QVERIFY(exits > 0);
    QCOMPARE(exit.count(), exits);
    QCOMPARE(press("cmdPrint"), 1);
    QCOMPARE(print.count(), 1);
    press(QStringLiteral("cmd%1Info")
              .arg(editor == Editor::Process    ? "Process"
                   : editor == Editor::Cycle    ? "Cycle"
                   : editor == Editor::Schedule ? "Schedule"
                                                : "Requirements"));
    QCOMPARE(info.count(), hasInfo ? 1 : 0);
    QVERIFY2(Prompt::asked().size() == 1, qPrintable(Prompt::asked().join('|')));
}

TARSEL_TEST_MAIN(tst_editorstate)
#include "tst_editorstate.moc"
