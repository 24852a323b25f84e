#include "common/ListFill.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "processes/ProcessPageFixture.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>

namespace {

const QStringList kNames{"Billing", "Customer ORDERS", "Invoice print", "Order entry"};

// Processes, cycles and schedules of the same four names, and the window on the version.
struct FindFixture {
    FindFixture()
        : b(repo.seedBasics())
        , h(repo)
    {
        repo.globals().CurrentUserKey = b.user;
        for (const QString& name : kNames) {
            processes << repo.addProcess(b.version, b.planning, name);
            cycles << repo.addCycle(b.version, b.planning, name, {{"iCycleCreatorKey", b.user}});
            schedules << repo.addSchedule(
                b.environment, b.planning, name,
                {{"iScheduleCreatorKey", b.user}, {"iScheduleLastModifierKey", b.user}});
        }
        for (const char* requirement : {"R-100 Login", "R-200 Print layout"})
            repo.insert("tRequirement",
                        {{"iRequirementAppVerKey", b.version},
                         {"sRequirementName", requirement},
                         {"sRequirementDesc", "about it"}},
                        "iRequirementKey");
        w = h.open(b.version);
        // The editor tabs are built when first shown; the tests find their widgets by name.
        w->processEditor();
        w->cycleEditor();
        w->scheduleEditor();
    }

    template <typename T> T* widget(const char* name) { return child<T>(w, name); }
    QLineEdit* box(const char* name) { return widget<QLineEdit>(name); }
    // The tab showing `w`, as a user who goes there first.
    void show(QWidget* widget)
    {
        showPagesOf(widget);
        QApplication::processEvents();
    }
    void type(QLineEdit* box, const QString& text)
    {
        show(box);
        box->clear();
        QTest::keyClicks(box, text);
    }
    // A mouse click on the entry the list shows with that text.
    void click(QAbstractItemView* list, const QString& text)
    {
        const int row = ListIndexByText(list, text);
        QVERIFY2(row >= 0, qPrintable(list->objectName() + " shows no " + text));
        pickEntry(list, row, Pick::Mouse);
    }

    TestRepo repo;
    TestRepo::Basics b;
    MainWindowHarness h;
    frmMainForm* w = nullptr;
    QVector<int> processes, cycles, schedules;
};

// Every entry of a list as the handlers read it, whatever is shown.
QStringList allEntries(const QAbstractItemView* list)
{
    QStringList out;
    for (int i = 0; i < ListFill::count(list); ++i)
        out << ListFill::listText(list, i);
    return out;
}

bool isInSight(const QAbstractItemView* list, const QModelIndex& index)
{
    return list->viewport()->rect().intersects(list->visualRect(index));
}

// The drop-down of a choice box's find box.
QAbstractItemView* dropDownOf(QLineEdit* box)
{
    auto* completer = box->findChild<QCompleter*>();
    if (!completer)
        qFatal("%s has no drop-down", qPrintable(box->objectName()));
    return completer->popup();
}

// The widgets of `page` that Tab reaches, in the order it reaches them.
QStringList tabChain(QWidget* page)
{
    QStringList out;
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page))
            out << w->objectName();
    }
    return out;
}

} // namespace

class tst_findbox : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void typingNarrows_data();
    void typingNarrows();
    void editingTheTextFindsAgain();
    void clearingKeepsTheRecordAndItsSelection_data();
    void clearingKeepsTheRecordAndItsSelection();
    void clearingScrollsToTheSelectedEntry();
    void clickOnANarrowedEntryOpensItsRecord_data();
    void clickOnANarrowedEntryOpensItsRecord();
    void programSelectsAHiddenEntry();
    void saveWhileNarrowedLeavesNoStaleSelection_data();
    void saveWhileNarrowedLeavesNoStaleSelection();
    void cancelledOpenKeepsTheHiddenRecordSelected_data();
    void cancelledOpenKeepsTheHiddenRecordSelected();
    void comboSearchChoosesAsTheUserDoes_data();
    void comboSearchChoosesAsTheUserDoes();
    void escapeClears_data();
    void escapeClears();
    void ctrlFFocusesTheTabsList_data();
    void ctrlFFocusesTheTabsList();
    void dropDownIsAsWideAsItsEntries_data();
    void dropDownIsAsWideAsItsEntries();
    void enterInAChoiceBoxPicksTheOnlyMatch();
    void manyMatchesShowTheFirstAndHowManyMore();
    void downGoesToTheFirstMatch_data();
    void downGoesToTheFirstMatch();
    void enterOpensTheOnlyMatch_data();
    void enterOpensTheOnlyMatch();
    void countShowsTheMatches_data();
    void countShowsTheMatches();
    void countGroupsDigitsAsTheLocale_data();
    void countGroupsDigitsAsTheLocale();
    void sequencePagesTabLeftToRight_data();
    void sequencePagesTabLeftToRight();
};

void tst_findbox::typingNarrows_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("opened"); // the list a record is opened from first, if any
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QVector<std::tuple<const char*, const char*, const char*>> lists{
        {"txtFindProcessList", "lbProcessList", ""},
        {"txtFindCycleList", "lbCycleList", ""},
        {"txtFindScheduleList", "lbScheduleList", ""},
        {"txtFindAvailableProcesses", "lbAvailableProcesses", "lbCycleList"},
        {"txtFindAvailableCycles", "lbAvailableCycles", "lbScheduleList"}};
    for (const auto& [box, list, opened] : lists) {
        QTest::addRow("%s, any case", list)
            << box << list << opened << "oRdEr" << QStringList{"Customer ORDERS", "Order entry"};
        QTest::addRow("%s, inside a name", list)
            << box << list << opened << "voice" << QStringList{"Invoice print"};
        QTest::addRow("%s, no match", list) << box << list << opened << "zz" << QStringList{};
        QTest::addRow("%s, a space", list)
            << box << list << opened << "r e" << QStringList{"Order entry"};
    }
    // Its fixed entry "None" is not one of the list's entries.
    QTest::addRow("lbProcessList, not None") << "txtFindProcessList"
                                             << "lbProcessList"
                                             << ""
                                             << "no" << QStringList{};
}

void tst_findbox::typingNarrows()
{
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, opened);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    FindFixture f;
    QVERIFY(f.w);
    if (!opened.isEmpty())
        f.click(f.widget<QAbstractItemView>(qPrintable(opened)), "Billing");
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    QCOMPARE(entries(view), kNames);
    f.type(f.box(qPrintable(box)), text);
    QCOMPARE(entries(view), shown);
    // What the handlers read is the whole list still.
    QCOMPARE(allEntries(view), kNames);
    QCOMPARE(ListFill::count(view), kNames.size());
    QVERIFY(Prompt::asked().isEmpty());
}

// Typing on narrows what was shown; any other edit looks at every entry again, and so does a
// refill of the list.
void tst_findbox::editingTheTextFindsAgain()
{
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(1);
    auto* view = f.widget<QAbstractItemView>("lbProcessList");
    QLineEdit* find = f.box("txtFindProcessList");
    f.type(find, "ordx");
    QCOMPARE(entries(view), QStringList());
    QTest::keyClick(find, Qt::Key_Backspace);
    QCOMPARE(entries(view), QStringList({"Customer ORDERS", "Order entry"}));
    QTest::keyClick(find, Qt::Key_Home);
    QTest::keyClick(find, Qt::Key_Delete);
    QCOMPARE(find->text(), QString("rd"));
    QCOMPARE(entries(view), QStringList({"Customer ORDERS", "Order entry"}));
    find->selectAll();
    QTest::keyClicks(find, "in");
    QCOMPARE(entries(view), QStringList({"Billing", "Invoice print"}));
    // A process stored meanwhile by another user shows with the next refill, if it matches.
    f.repo.addProcess(f.b.version, f.b.planning, "Binding");
    f.repo.addProcess(f.b.version, f.b.planning, "Zeta");
    f.w->refresh(ReferenceList::Processes);
    QCOMPARE(entries(view), QStringList({"Billing", "Binding", "Invoice print"}));
    QTest::keyClicks(find, "d");
    QCOMPARE(entries(view), QStringList({"Binding"}));
    find->clear();
    QCOMPARE(entries(view).size(), 6);
}

void tst_findbox::clearingKeepsTheRecordAndItsSelection_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("deleteButton");
    QTest::newRow("processes") << 1 << "txtFindProcessList"
                               << "lbProcessList"
                               << "txtProcessName"
                               << "cmdDeleteProcessHeader";
    QTest::newRow("cycles") << 2 << "txtFindCycleList"
                            << "lbCycleList"
                            << "txtCycleName"
                            << "cmdDeleteCycleHeader";
    QTest::newRow("schedules") << 3 << "txtFindScheduleList"
                               << "lbScheduleList"
                               << "txtScheduleName"
                               << "cmdDeleteSchedule";
}

void tst_findbox::clearingKeepsTheRecordAndItsSelection()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, deleteButton);
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    auto* shownName = f.widget<QLineEdit>(qPrintable(name));
    auto* del = f.widget<QPushButton>(qPrintable(deleteButton));
    QLineEdit* find = f.box(qPrintable(box));
    f.click(view, "Invoice print");
    QCOMPARE(shownName->text(), QString("Invoice print"));
    QVERIFY(del->isEnabled());

    // Still shown: still selected.
    f.type(find, "INV");
    QCOMPARE(selectedTexts(view), QStringList{"Invoice print"});
    QCOMPARE(ListFill::selectedRow(view), 2);

    // Hidden: what the handlers read as selected stays, and nothing else is opened.
    f.type(find, "order");
    QCOMPARE(entries(view), QStringList({"Customer ORDERS", "Order entry"}));
    QCOMPARE(selectedTexts(view), QStringList());
    QCOMPARE(ListFill::selectedRow(view), 2);
    QCOMPARE(ListFill::currentRow(view), 2);
    QCOMPARE(ListFill::listText(view, ListFill::selectedRow(view)), QString("Invoice print"));
    QCOMPARE(shownName->text(), QString("Invoice print"));
    QVERIFY(del->isEnabled());

    // Cleared: everything again, the record's entry selected and in sight.
    find->clear();
    QCOMPARE(entries(view), kNames);
    QCOMPARE(selectedTexts(view), QStringList{"Invoice print"});
    QCOMPARE(currentText(view), QString("Invoice print"));
    QVERIFY(isInSight(view, view->currentIndex()));
    QCOMPARE(shownName->text(), QString("Invoice print"));
    QVERIFY(del->isEnabled());
    QVERIFY(!modified(f.w, PendingEdit::Process) && !modified(f.w, PendingEdit::Cycle) &&
            !modified(f.w, PendingEdit::Schedule));
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_findbox::clearingScrollsToTheSelectedEntry()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.globals().CurrentUserKey = b.user;
    for (int i = 0; i < 300; ++i)
        repo.addProcess(b.version, b.planning, QString("Step %1").arg(i, 3, 10, QChar('0')));
    ProcessPage page(repo, b);
    QVERIFY(page.w);
    QListView* list = page.ui().lbProcessList;
    pickEntry(list, 250, Pick::Mouse);
    QCOMPARE(page.ui().txtProcessName->text(), QString("Step 250"));
    auto* find = child<QLineEdit>(page.w, "txtFindProcessList");
    QTest::keyClicks(find, "step 00");
    QCOMPARE(entries(list).size(), 10);
    find->clear();
    QCOMPARE(currentText(list), QString("Step 250"));
    QApplication::processEvents();
    QVERIFY(isInSight(list, list->currentIndex()));
}

void tst_findbox::clickOnANarrowedEntryOpensItsRecord_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("processes") << 1 << "txtFindProcessList"
                               << "lbProcessList"
                               << "txtProcessName";
    QTest::newRow("cycles") << 2 << "txtFindCycleList"
                            << "lbCycleList"
                            << "txtCycleName";
    QTest::newRow("schedules") << 3 << "txtFindScheduleList"
                               << "lbScheduleList"
                               << "txtScheduleName";
}

void tst_findbox::clickOnANarrowedEntryOpensItsRecord()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, name);
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    // The last entry of the list stands first when narrowed.
    f.type(f.box(qPrintable(box)), "entry");
    QCOMPARE(entries(view), QStringList{"Order entry"});
    f.click(view, "Order entry");
    const MainState& s = f.w->state();
    const int opened = tab == 1   ? s.iCurrentProcessKey
                       : tab == 2 ? s.iCurrentCycleKey
                                  : s.iCurrentScheduleKey;
    const QVector<int>& keys = tab == 1 ? f.processes : tab == 2 ? f.cycles : f.schedules;
    QCOMPARE(opened, keys[3]);
    QCOMPARE(f.widget<QLineEdit>(qPrintable(name))->text(), QString("Order entry"));
    QCOMPARE(ListFill::selectedRow(view), 3);
    QCOMPARE(ListFill::rowOfIndex(view, view->currentIndex()), 3);
    QCOMPARE(ListFill::listKey(view, ListFill::selectedRow(view)), keys[3]);
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_findbox::programSelectsAHiddenEntry()
{
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(1);
    auto* view = f.widget<QAbstractItemView>("lbProcessList");
    f.type(f.box("txtFindProcessList"), "order");
    // Selected by the program while hidden: it counts as selected, and shows so once cleared.
    ListFill::select(view, ListFill::rowOfKey(view, f.processes[0]));
    QCOMPARE(ListFill::selectedRow(view), 0);
    QCOMPARE(selectedTexts(view), QStringList());
    f.box("txtFindProcessList")->clear();
    QCOMPARE(selectedTexts(view), QStringList{"Billing"});
    // A shown one is selected where it is shown.
    f.type(f.box("txtFindProcessList"), "order");
    ListFill::select(view, 3);
    QCOMPARE(selectedTexts(view), QStringList{"Order entry"});
    QCOMPARE(ListFill::selectedRow(view), 3);
    ListFill::select(view, -1);
    QCOMPARE(ListFill::selectedRow(view), -1);
    f.box("txtFindProcessList")->clear();
    QCOMPARE(selectedTexts(view), QStringList());
    QCOMPARE(f.w->state().iCurrentProcessKey, 0);
}

void tst_findbox::saveWhileNarrowedLeavesNoStaleSelection_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("deleteButton");
    QTest::newRow("processes") << 1 << "txtFindProcessList"
                               << "lbProcessList"
                               << "txtProcessDesc"
                               << "cmdSaveProcessHeader"
                               << "cmdDeleteProcessHeader";
    QTest::newRow("cycles") << 2 << "txtFindCycleList"
                            << "lbCycleList"
                            << "txtCycleDesc"
                            << "cmdSaveCycleHeader"
                            << "cmdDeleteCycleHeader";
    QTest::newRow("schedules") << 3 << "txtFindScheduleList"
                               << "lbScheduleList"
                               << "txtScheduleDesc"
                               << "cmdSaveSchedule"
                               << "cmdDeleteSchedule";
}

// A save refills the list, which stays narrowed, and starts a new record: nothing is selected
// then, narrowed or not, not even the hidden entry the saved record had.
void tst_findbox::saveWhileNarrowedLeavesNoStaleSelection()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, description);
    QFETCH(QString, save);
    QFETCH(QString, deleteButton);
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    auto* del = f.widget<QPushButton>(qPrintable(deleteButton));
    QLineEdit* find = f.box(qPrintable(box));
    f.click(view, "Invoice print");
    f.type(find, "order");
    QTest::keyClicks(f.widget<QWidget>(qPrintable(description)), " more");
    click(f.widget<QPushButton>(qPrintable(save)));
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(entries(view), QStringList({"Customer ORDERS", "Order entry"}));
    QCOMPARE(ListFill::selectedRow(view), -1);
    QVERIFY(!del->isEnabled());
    find->clear();
    QCOMPARE(entries(view), kNames);
    QCOMPARE(selectedTexts(view), QStringList());
    QCOMPARE(ListFill::selectedRow(view), -1);
}

void tst_findbox::cancelledOpenKeepsTheHiddenRecordSelected_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::newRow("processes") << 1 << "txtFindProcessList"
                               << "lbProcessList"
                               << "txtProcessName"
                               << "Save changes to this Process?";
    QTest::newRow("cycles") << 2 << "txtFindCycleList"
                            << "lbCycleList"
                            << "txtCycleName"
                            << "Save changes to this Cycle?";
}

// Another entry clicked while the record shown is hidden and holds edits; the question is
// cancelled: the record shown stays the selected entry, out of sight, and nothing else is.
void tst_findbox::cancelledOpenKeepsTheHiddenRecordSelected()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, question);
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    auto* shownName = f.widget<QLineEdit>(qPrintable(name));
    QLineEdit* find = f.box(qPrintable(box));
    f.click(view, "Invoice print");
    QTest::keyClicks(shownName, " 2");
    f.type(find, "order");
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    f.click(view, "Order entry");
    QCOMPARE(Prompt::asked(), QStringList{question});
    QCOMPARE(shownName->text(), QString("Invoice print 2"));
    QCOMPARE(ListFill::listText(view, ListFill::selectedRow(view)), QString("Invoice print"));
    QCOMPARE(selectedTexts(view), QStringList());
    find->clear();
    QCOMPARE(selectedTexts(view), QStringList{"Invoice print"});
    QCOMPARE(shownName->text(), QString("Invoice print 2"));
}

void tst_findbox::comboSearchChoosesAsTheUserDoes_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("process dependency") << 1 << "lbProcessList"
                                        << "cbProcessDependency"
                                        << "VOICE"
                                        << "Invoice print"
                                        << "cmdSaveProcessHeader" << QStringList();
    QTest::newRow("process owner") << 1 << "lbProcessList"
                                   << "cbProcessOwner"
                                   << "rick"
                                   << "Roe, Rick"
                                   << "cmdSaveProcessHeader" << QStringList();
    QTest::newRow("process requirement") << 1 << "lbProcessList"
                                         << "cbProcessRequirement"
                                         << "PRINT l"
                                         << "R-200 Print layout"
                                         << "cmdSaveProcessHeader" << QStringList();
    QTest::newRow("cycle dependency") << 2 << "lbCycleList"
                                      << "cbCycleDependency"
                                      << "billing"
                                      << "Billing"
                                      << "cmdSaveCycleHeader" << QStringList();
}

void tst_findbox::comboSearchChoosesAsTheUserDoes()
{
    QFETCH(int, tab);
    QFETCH(QString, list);
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, save);
    QFETCH(QStringList, asked);
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    auto* c = f.widget<QComboBox>(qPrintable(combo));
    f.click(f.widget<QAbstractItemView>(qPrintable(list)), "Order entry");
    const QStringList all = entries(c);
    QVERIFY(!f.widget<QPushButton>(qPrintable(save))->isEnabled());
    QLineEdit* find = f.box(qPrintable("txtFind" + combo.mid(2)));
    f.type(find, typed);
    QAbstractItemView* popup = dropDownOf(find);
    QTRY_VERIFY(popup->isVisible());
    QStringList offered;
    for (const QString& e : all) {
        if (e.contains(typed, Qt::CaseInsensitive))
            offered << e;
    }
    QCOMPARE(entries(popup), offered);
    QCOMPARE(offered.size(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(c->currentText(), chosen);
    QCOMPARE(Prompt::asked(), asked);
    QVERIFY(f.widget<QPushButton>(qPrintable(save))->isEnabled());
    QTRY_COMPARE(find->text(), QString());
    // The combo itself offers every entry again.
    QCOMPARE(entries(c), all);
}

void tst_findbox::escapeClears_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("opened");
    QTest::newRow("process list") << "txtFindProcessList"
                                  << "lbProcessList"
                                  << "";
    QTest::newRow("available cycles") << "txtFindAvailableCycles"
                                      << "lbAvailableCycles"
                                      << "lbScheduleList";
}

void tst_findbox::escapeClears()
{
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, opened);
    FindFixture f;
    QVERIFY(f.w);
    if (!opened.isEmpty())
        f.click(f.widget<QAbstractItemView>(qPrintable(opened)), "Billing");
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    QLineEdit* find = f.box(qPrintable(box));
    f.type(find, "print");
    QCOMPARE(entries(view).size(), 1);
    QTest::keyClick(find, Qt::Key_Escape);
    QCOMPARE(find->text(), QString());
    QCOMPARE(entries(view), kNames);
}

void tst_findbox::ctrlFFocusesTheTabsList_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("subTabs");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("page");
    // The page's own list where it has one (a sequence), the tab's record list otherwise.
    QTest::newRow("processes, from the keywords")
        << 1 << "SSProcessTab" << 1 << "txtFindProcessList"
        << "lbProcessList" << 0;
    QTest::newRow("processes, from where used") << 1 << "SSProcessTab" << 2 << "txtFindProcessList"
                                                << "lbProcessList" << 0;
    QTest::newRow("cycles") << 2 << "SSCycleTab" << 0 << "txtFindCycleList"
                            << "lbCycleList" << 0;
    QTest::newRow("cycle processes") << 2 << "SSCycleTab" << 1 << "txtFindSelectedProcesses"
                                     << "lbSelectedProcesses" << 1;
    QTest::newRow("schedules") << 3 << "SSScheduleTab" << 0 << "txtFindScheduleList"
                               << "lbScheduleList" << 0;
    QTest::newRow("schedule cycles") << 3 << "SSScheduleTab" << 1 << "txtFindSelectedCycles"
                                     << "lbSelectedCycles" << 1;
}

void tst_findbox::ctrlFFocusesTheTabsList()
{
    QFETCH(int, tab);
    QFETCH(QString, subTabs);
    QFETCH(int, fromPage);
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(int, page);
    FindFixture f;
    QVERIFY(f.w);
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w));
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(tab);
    // With a text typed before.
    auto* pages = f.widget<QTabWidget>(qPrintable(subTabs));
    pages->setTabEnabled(fromPage, true);
    pages->setCurrentIndex(fromPage);
    QLineEdit* find = f.box(qPrintable(box));
    find->setText("bill");
    QTest::keyClick(f.w->focusWidget() ? f.w->focusWidget() : f.w, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(f.w->focusWidget(), find);
    QCOMPARE(pages->currentIndex(), page);
    QCOMPARE(find->selectedText(), QString("bill"));
    // Tab goes on to the list it narrows.
    QTest::keyClick(find, Qt::Key_Tab);
    QCOMPARE(f.w->focusWidget(), f.widget<QWidget>(qPrintable(list)));
}

void tst_findbox::dropDownIsAsWideAsItsEntries_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>(
        "longest"); // the widest entry offered, empty: none wider than the box
    QTest::newRow("a long process name") << "cbProcessDependency"
                                         << "W"
                                         << "WWWW Quarterly WWWW reconcile WW";
    QTest::newRow("short names") << "cbProcessDependency"
                                 << "bill"
                                 << "";
    QTest::newRow("a long requirement name") << "cbProcessRequirement"
                                             << "r-"
                                             << "R-300 WWWW Very long WWWW WWWW";
}

// The drop-down of a choice box's find box spans the choice box and its find box, wider where an
// entry needs it, and stays on the screen.
void tst_findbox::dropDownIsAsWideAsItsEntries()
{
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(QString, longest);
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.globals().CurrentUserKey = b.user;
    for (const QString& name : {"Billing", "WWWW Quarterly WWWW reconcile WW",
                                "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", "Wide"})
        repo.addProcess(b.version, b.planning, name);
    for (const QString& name : {"R-100 Login", "R-300 WWWW Very long WWWW WWWW"})
        repo.insert("tRequirement",
                    {{"iRequirementAppVerKey", b.version},
                     {"sRequirementName", name},
                     {"sRequirementDesc", "about it"}},
                    "iRequirementKey");
    ProcessPage page(repo, b);
    QVERIFY(page.w);
    // On the screen whole, so that the drop-down has no reason to move.
    page.w->setGeometry(page.w->screen()->availableGeometry().adjusted(0, 0, -10, -10));
    auto* c = child<QComboBox>(page.w, qPrintable(combo));
    auto* find = child<QLineEdit>(page.w, qPrintable("txtFind" + combo.mid(2)));
    showPagesOf(find);
    QApplication::processEvents();
    QTest::keyClicks(find, typed);
    QAbstractItemView* popup = dropDownOf(find);
    QTRY_VERIFY(popup->isVisible());
    const QRect shown = popup->geometry();
    const QRect choiceBox(c->mapToGlobal(QPoint(0, 0)), c->size());
    const QRect findBox(find->mapToGlobal(QPoint(0, 0)), find->size());
    QVERIFY2(shown.width() >= c->width() && shown.left() <= choiceBox.left() &&
                 shown.right() >= findBox.right(),
             qPrintable(QString("drop-down %1..%2, choice box from %3, find box to %4")
                            .arg(shown.left())
                            .arg(shown.right())
                            .arg(choiceBox.left())
                            .arg(findBox.right())));
    QVERIFY(popup->screen()->availableGeometry().contains(shown));
    if (!longest.isEmpty()) {
        const int needed = popup->fontMetrics().horizontalAdvance(longest);
        QVERIFY2(popup->viewport()->width() >= needed,
                 qPrintable(QString("%1 wide for %2").arg(popup->viewport()->width()).arg(needed)));
    } else {
        QCOMPARE(shown.width(), findBox.right() - choiceBox.left() + 1);
    }
}

// Enter in a choice box's find box chooses the only entry that matches, as picking it does; with
// several it chooses nothing.
void tst_findbox::enterInAChoiceBoxPicksTheOnlyMatch()
{
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(1);
    f.click(f.widget<QAbstractItemView>("lbProcessList"), "Billing");
    auto* c = f.widget<QComboBox>("cbProcessDependency");
    QLineEdit* find = f.box("txtFindProcessDependency");
    QCOMPARE(c->currentText(), QString("None"));
    f.type(find, "order");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(c->currentText(), QString("None"));
    QVERIFY(dropDownOf(find)->isVisible());
    QVERIFY(!modified(f.w, PendingEdit::Process));
    f.type(find, "voic");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(c->currentText(), QString("Invoice print"));
    QVERIFY(modified(f.w, PendingEdit::Process));
    QTRY_COMPARE(find->text(), QString());
    QVERIFY(!dropDownOf(find)->isVisible());
}

// A text that many entries hold: the drop-down lists the first of them and says how many more,
// a line that is no choice; typing on narrows the matches found so far.
void tst_findbox::manyMatchesShowTheFirstAndHowManyMore()
{
    FindFixture f;
    QVERIFY(f.w);
    QStringList bulk;
    for (int i = 0; i < 450; ++i) {
        bulk << QStringLiteral("Bulk-%1").arg(i, 3, 10, QLatin1Char('0'));
        f.repo.insert("tRequirement",
                      {{"iRequirementAppVerKey", f.b.version},
                       {"sRequirementName", bulk.last()},
                       {"sRequirementDesc", "many"}},
                      "iRequirementKey");
    }
    f.w->requirementsPage().RefreshRequirements();
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(1);
    f.click(f.widget<QAbstractItemView>("lbProcessList"), "Order entry");
    auto* c = f.widget<QComboBox>("cbProcessRequirement");
    QLineEdit* find = f.box("txtFindProcessRequirement");
    f.type(find, "BULK");
    QAbstractItemView* popup = dropDownOf(find);
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(entries(popup), bulk.mid(0, 200) << "and 250 more");
    const QModelIndex more = popup->model()->index(200, 0);
    QVERIFY(!(more.flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)));
    popup->scrollTo(more);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(more).center());
    QCOMPARE(c->currentText(), QString("None"));
    QVERIFY(!modified(f.w, PendingEdit::Process));

    QTest::keyClicks(find, "-1");
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(entries(popup), bulk.mid(100, 100));
    QTest::keyClicks(find, "7");
    QCOMPARE(entries(popup), bulk.mid(170, 10));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(c->currentText(), QString("Bulk-170"));
    QVERIFY(modified(f.w, PendingEdit::Process));
}

void tst_findbox::downGoesToTheFirstMatch_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("opened"); // a list a record is opened from first, if any
    QTest::addColumn<QString>("name");   // the box showing the record the list opens, if any
    QTest::newRow("processes") << "txtFindProcessList"
                               << "lbProcessList"
                               << ""
                               << "txtProcessName";
    QTest::newRow("cycles") << "txtFindCycleList"
                            << "lbCycleList"
                            << ""
                            << "txtCycleName";
    QTest::newRow("available processes") << "txtFindAvailableProcesses"
                                         << "lbAvailableProcesses"
                                         << "lbCycleList"
                                         << "";
    QTest::newRow("process keywords") << "txtFindProcessAvailableKeywords"
                                      << "lbProcessAvailableKeywords"
                                      << "lbProcessList"
                                      << "";
}

// Down in a list's find box goes into the list on its first match, chosen as a click on it
// chooses it; without a text it only enters the list.
void tst_findbox::downGoesToTheFirstMatch()
{
    QFETCH(QString, box);
    QFETCH(QString, list);
    QFETCH(QString, opened);
    QFETCH(QString, name);
    FindFixture f;
    QVERIFY(f.w);
    for (const char* keyword : {"Batch", "Nightly", "Order flow", "Smoke order"})
        f.repo.insert("tKeyword", {{"sKeywordName", keyword}, {"iKeywordAppKey", f.b.app}},
                      "iKeywordKey");
    f.w->refresh(ReferenceList::ProcessKeywords);
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w));
    if (!opened.isEmpty())
        f.click(f.widget<QAbstractItemView>(qPrintable(opened)), "Billing");
    auto* view = f.widget<QAbstractItemView>(qPrintable(list));
    QLineEdit* find = f.box(qPrintable(box));
    f.type(find, "ORDER");
    find->setFocus();
    QTest::keyClick(find, Qt::Key_Down);
    QCOMPARE(f.w->focusWidget(), view);
    const QString first = list == "lbProcessAvailableKeywords" ? "Order flow" : "Customer ORDERS";
    QCOMPARE(currentText(view), first);
    QCOMPARE(selectedTexts(view), QStringList{first});
    if (!name.isEmpty())
        QCOMPARE(f.widget<QLineEdit>(qPrintable(name))->text(), first);
    // Without a text: into the list, nothing else chosen.
    find->clear();
    find->setFocus();
    QTest::keyClick(find, Qt::Key_Down);
    QCOMPARE(f.w->focusWidget(), view);
    QCOMPARE(selectedTexts(view), QStringList{first});
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_findbox::enterOpensTheOnlyMatch_data()
{
    QTest::addColumn<int>("answer"); // to the save question
    QTest::addColumn<QString>("shown");
    QTest::newRow("saved first") << int(Prompt::Answer::Yes) << "Order entry";
    QTest::newRow("changes dropped") << int(Prompt::Answer::No) << "Order entry";
    QTest::newRow("cancelled") << int(Prompt::Answer::Cancel) << "Billing 2";
}

// Enter opens the only match as a click on it would, through the save question; with several
// matches it opens none.
void tst_findbox::enterOpensTheOnlyMatch()
{
    QFETCH(int, answer);
    QFETCH(QString, shown);
    FindFixture f;
    QVERIFY(f.w);
    MainWindowForm(f.w).SSMainTab->setCurrentIndex(1);
    auto* view = f.widget<QAbstractItemView>("lbProcessList");
    auto* name = f.widget<QLineEdit>("txtProcessName");
    f.click(view, "Billing");
    QTest::keyClicks(name, " 2");
    QLineEdit* find = f.box("txtFindProcessList");
    f.type(find, "r");
    QTest::keyClick(find, Qt::Key_Return);
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(name->text(), QString("Billing 2"));
    f.type(find, "entry");
    Prompt::setNextAnswer(Prompt::Answer(answer));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Process?"});
    QCOMPARE(name->text(), shown);
    const bool opened = answer != int(Prompt::Answer::Cancel);
    QCOMPARE(f.w->state().iCurrentProcessKey, opened ? f.processes[3] : f.processes[0]);
    QCOMPARE(ListFill::listText(view, ListFill::selectedRow(view)),
             opened ? QString("Order entry") : QString("Billing"));
    QCOMPARE(f.repo.count("tProcess", "sProcessName = ?", {"Billing 2"}),
             answer == int(Prompt::Answer::Yes) ? 1 : 0);
}

void tst_findbox::countShowsTheMatches_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("count");
    QTest::newRow("processes") << "txtFindProcessList"
                               << ""
                               << "order"
                               << "2 of 4";
    QTest::newRow("schedules, none") << "txtFindScheduleList"
                                     << ""
                                     << "zz"
                                     << "0 of 4";
    QTest::newRow("available cycles") << "txtFindAvailableCycles"
                                      << "lbScheduleList"
                                      << "e"
                                      << "3 of 4";
    QTest::newRow("sequence") << "txtFindSelectedProcesses"
                              << "lbCycleList"
                              << "print"
                              << "2 of 3";
    QTest::newRow("keywords") << "txtFindCycleAvailableKeywords"
                              << "lbCycleList"
                              << "t"
                              << "2 of 3";
    QTest::newRow("requirements") << "txtFindRequirements"
                                  << ""
                                  << "login"
                                  << "1 of 2";
}

// Beside a list's find box, while a text is typed: how many entries hold it, of how many.
void tst_findbox::countShowsTheMatches()
{
    QFETCH(QString, box);
    QFETCH(QString, opened);
    QFETCH(QString, text);
    QFETCH(QString, count);
    FindFixture f;
    QVERIFY(f.w);
    for (const char* keyword : {"Batch", "Nightly", "Smoke order"})
        f.repo.insert("tKeyword", {{"sKeywordName", keyword}, {"iKeywordAppKey", f.b.app}},
                      "iKeywordKey");
    for (int i = 0; i < 3; ++i)
        f.repo.addCyclePosition(f.cycles[0], f.processes[i == 1 ? 0 : 2], i + 1);
    f.w->refresh(ReferenceList::CycleKeywords);
    if (!opened.isEmpty())
        f.click(f.widget<QAbstractItemView>(qPrintable(opened)), "Billing");
    QLineEdit* find = f.box(qPrintable(box));
    auto* label = f.widget<QLabel>(qPrintable("lblFound" + box.mid(7)));
    f.show(find);
    QVERIFY(!label->isVisible());
    f.type(find, text);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), count);
    // Beside the box, on its line.
    QVERIFY(label->geometry().left() > find->geometry().right());
    QVERIFY(qAbs(label->geometry().center().y() - find->geometry().center().y()) <= 2);
    find->clear();
    QVERIFY(!label->isVisible());
}

void tst_findbox::countGroupsDigitsAsTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("count");
    QTest::newRow("C") << QLocale::c() << "1,100 of 1,200";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << "1,100 of 1,200";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "1.100 of 1.200";
}

void tst_findbox::countGroupsDigitsAsTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, count);
    const QLocale before;
    QLocale::setDefault(locale);
    TestRepo repo;
    const auto b = repo.seedBasics();
    NamedKeys rows;
    for (int i = 0; i < 1200; ++i)
        repo.insert("tKeyword",
                    {{"sKeywordName", QString("%1 keyword").arg(i < 1100 ? "Kept" : "Other")},
                     {"iKeywordAppKey", b.app}},
                    "iKeywordKey");
    repo.addProcess(b.version, b.planning, "Login");
    ProcessPage page(repo, b);
    QVERIFY(page.w);
    page.open("Login");
    auto* find = child<QLineEdit>(page.w, "txtFindProcessAvailableKeywords");
    showPagesOf(find);
    QTest::keyClicks(find, "kept");
    QCOMPARE(child<QLabel>(page.w, "lblFoundProcessAvailableKeywords")->text(), count);
    QLocale::setDefault(before);
}

void tst_findbox::sequencePagesTabLeftToRight_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("cycle processes") << "lbCycleList"
                                     << "tabCycleProcesses"
                                     << QStringList{"cbCycleApp",
                                                    "txtFindAvailableProcesses",
                                                    "lbAvailableProcesses",
                                                    "cmdInsertCycleProcessBefore",
                                                    "cmdInsertCycleProcessAfter",
                                                    "cmdRemoveCycleProcess",
                                                    "cmdMoveCycleProcessUp",
                                                    "cmdMoveCycleProcessDown",
                                                    "cmdUndoCycleProcess",
                                                    "txtFindSelectedProcesses",
                                                    "lbSelectedProcesses",
                                                    "lbCycleFindings",
                                                    "cmdCheckCycle",
                                                    "cbCycleProcessFileLayout",
                                                    "cbCycleProcessFileInstance",
                                                    "cmdSaveCycleProcess",
                                                    "cmdExit_4"};
    QTest::newRow("schedule cycles")
        << "lbScheduleList"
        << "tabScheduleCycles" << QStringList{"cbScheduleApp",          "txtFindAvailableCycles",
                                              "lbAvailableCycles",      "cmdInsertCycleBefore",
                                              "cmdInsertCycleAfter",    "cmdRemoveCycle",
                                              "cmdMoveScheduleCycleUp", "cmdMoveScheduleCycleDown",
                                              "cmdUndoScheduleCycle",   "txtFindSelectedCycles",
                                              "lbSelectedCycles",       "lbScheduleFindings",
                                              "cmdCheckSchedule",       "cmdExit_7"};
}

// Column by column, each from the top: the available list, the buttons, the sequence and what
// belongs to it, then Exit.
void tst_findbox::sequencePagesTabLeftToRight()
{
    QFETCH(QString, list);
    QFETCH(QString, page);
    QFETCH(QStringList, order);
    FindFixture f;
    QVERIFY(f.w);
    f.click(f.widget<QAbstractItemView>(qPrintable(list)), "Billing");
    auto* shown = f.widget<QWidget>(qPrintable(page));
    f.show(shown);
    QCOMPARE(tabChain(shown).join(' '), order.join(' '));
}

TARSEL_TEST_MAIN(tst_findbox)
#include "tst_findbox.moc"
