#include "ScheduleFixture.h"

#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "data/Values.h"
#include "schedules/ScheduleCyclesPage.h"

#include <QApplication>

// The "Definition" page: open, new, save, delete and the copy under a new name.
class tst_scheduleeditor : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
        QCOMPARE(Prompt::pendingAnswers(), 0);
    }

    void openShowsTheSchedule();
    void openAnotherWithChangesAsks_data();
    void openAnotherWithChangesAsks();
    void newClearsTheEditor();
    void keywordRemovalIsStoredAtOnce();
    void saveRefuses_data();
    void saveRefuses();
    void saveStoresANewSchedule_data();
    void saveStoresANewSchedule();
    void saveKeepsTheCreatorAndStoresTheShownSpace();
    void saveFailureLeavesTheRepositoryAsBefore_data();
    void saveFailureLeavesTheRepositoryAsBefore();
    void deleteNeedsASelection();
    void deleteRemovesKeywordsAndSequence();
    void deleteAnsweredNoKeepsTheSchedule();
    void deleteIsOneTransaction();
    void saveAsCopiesKeywordsAndSequence();
    void saveAsRefuses_data();
    void saveAsRefuses();
    void saveAsFailureLeavesNothing_data();
    void saveAsFailureLeavesNothing();
    void longStoredNameIsShownWhole();
};

namespace {
QStringList keywordsOf(TestRepo& repo, int scheduleKey)
{
    QStringList out;
    QSqlQuery q = repo.db().exec("SELECT k.sKeywordName FROM tKeywordRel r JOIN tKeyword k ON "
                                 "k.iKeywordKey = r.iKeywordRelKeywordKey "
                                 "WHERE r.iKeywordRelScheduleKey = ? ORDER BY k.sKeywordName",
                                 {scheduleKey});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// (cycle, version, number) of each position, in number order.
QStringList positionsOf(TestRepo& repo, int scheduleKey)
{
    QStringList out;
    QSqlQuery q = repo.db().exec("SELECT iCycleKey, iCycleVerKey, iCycleSequenceNum FROM "
                                 "tScheduleCycles WHERE iScheduleKey = ? "
                                 "ORDER BY iCycleSequenceNum",
                                 {scheduleKey});
    while (q.next())
        out << QStringLiteral("%1/%2/%3")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toInt())
                   .arg(q.value(2).toInt());
    return out;
}

int scheduleNamed(TestRepo& repo, const QString& name, int environment)
{
    return repo
        .value("SELECT iScheduleKey FROM tSchedule WHERE sScheduleName = ? AND "
               "iScheduleEnvironKey = ?",
               {name, environment})
        .toInt();
}

// Moves an available keyword into the selected list with "Add >>".
void addKeyword(ScheduleFixture& f, const QString& name)
{
    auto& ui = f.ui();
    f.pick(ui.lbScheduleAvailableKeywords, ListIndexByText(ui.lbScheduleAvailableKeywords, name));
    f.press(ui.cmdAddScheduleKeyword);
}

void chooseStatus(ScheduleFixture& f, const QString& name)
{
    QComboBox* c = f.ui().cbScheduleStatus;
    const int i = ComboIndexByText(c, name);
    c->setCurrentIndex(i);
    emit c->activated(i);
}
} // namespace

void tst_scheduleeditor::openShowsTheSchedule()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    QVERIFY(!ui.SSScheduleTab->isTabEnabled(1));
    f.open("Nightly");
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Nightly"));
    QCOMPARE(ui.txtScheduleDesc->text(), QStringLiteral(" ")); // NULL in the row
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
    QCOMPARE(entries(ui.lbScheduleKeywords), QStringList{"Alpha"});
    QCOMPARE(entries(ui.lbScheduleAvailableKeywords), (QStringList{"Beta", "Gamma"}));
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C"}));
    QCOMPARE(ListFill::selectedRow(ui.lbSelectedCycles), -1);
    QVERIFY(ui.cmdScheduleInfo->isEnabled());
    QVERIFY(ui.cmdDeleteSchedule->isEnabled());
    QVERIFY(!ui.cmdSaveSchedule->isEnabled());
    QVERIFY(!ui.cmdSaveScheduleAs->isEnabled());
    QVERIFY(ui.SSScheduleTab->isTabEnabled(1));
    QCOMPARE(f.state().iCurrentScheduleKey, f.nightly);
    QCOMPARE(f.state().iScheduleListIndex, currentRow(ui.lbScheduleList));
    QVERIFY(!f.state().bNewSchedule);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    // Schedules of another environment are not listed.
    QCOMPARE(entries(ui.lbScheduleList), (QStringList{"Nightly", "Weekly"}));
    // A name edit enables both saves, a description edit only Save.
    f.type(ui.txtScheduleDesc, "d");
    QVERIFY(ui.cmdSaveSchedule->isEnabled());
    QVERIFY(!ui.cmdSaveScheduleAs->isEnabled());
    f.type(ui.txtScheduleName, "N");
    QVERIFY(ui.cmdSaveScheduleAs->isEnabled());
    QVERIFY(modified(f.w, PendingEdit::Schedule));
}

void tst_scheduleeditor::openAnotherWithChangesAsks_data()
{
    QTest::addColumn<int>("how");
    for (Pick how : {Pick::Program, Pick::Mouse, Pick::Key})
        QTest::newRow(pickName(how)) << int(how);
}

void tst_scheduleeditor::openAnotherWithChangesAsks()
{
    // Listed: Nightly, Weekly.
    QFETCH(int, how);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.w->resize(1000, 700);
    // The list marks the schedule shown, and only that one.
    auto marked = [&] { return selectedTexts(ui.lbScheduleList); };
    f.open("Nightly");
    f.type(ui.txtScheduleDesc, "edited");
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    f.open("Weekly", Pick(how));
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Schedule?"});
    QCOMPARE(currentText(ui.lbScheduleList), QStringLiteral("Nightly"));
    QCOMPARE(marked(), QStringList{"Nightly"});
    QCOMPARE(ui.txtScheduleDesc->text(), QStringLiteral("edited"));
    QCOMPARE(f.state().iCurrentScheduleKey, f.nightly);

    Prompt::setNextAnswer(Prompt::Answer::No);
    f.open("Weekly", Pick(how));
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Weekly"));
    QCOMPARE(ui.txtScheduleDesc->text(), QStringLiteral("weekly run"));
    QCOMPARE(marked(), QStringList{"Weekly"});
    QVERIFY(f.repo.value("SELECT sScheduleDesc FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
                .isNull());

    // Yes saves the rename, which moves "Nightly" behind "Weekly" as "Zed"; the click on
    // "Weekly" still opens "Weekly".
    f.open("Nightly");
    f.type(ui.txtScheduleName, "Zed");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    f.open("Weekly", Pick(how));
    QCOMPARE(f.repo.value("SELECT sScheduleName FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
                 .toString(),
             QStringLiteral("Zed"));
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Weekly"));
    QCOMPARE(f.state().iCurrentScheduleKey, f.weekly);
    QCOMPARE(marked(), QStringList{"Weekly"});

    // A Save that moves the schedule leaves the list marking nothing; a cancelled open then
    // marks the schedule shown, found by its key, not the entry that now stands where the
    // schedule stood.
    f.type(ui.txtScheduleName, "Zzz");
    f.press(ui.cmdSaveSchedule); // listed: Zed, Zzz
    f.type(ui.txtScheduleDesc, "edited again");
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    f.open("Zed");
    QCOMPARE(marked(), QStringList{"Zzz"});
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Zzz"));
    QCOMPARE(Prompt::asked().size(), 4);
}

void tst_scheduleeditor::newClearsTheEditor()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    chooseStatus(f, "Ready");
    // The edit is asked about: Cancel keeps it, No discards it.
    Prompt::setNextAnswer(Prompt::Answer::Cancel);
    f.press(ui.cmdNewSchedule);
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Nightly"));
    QCOMPARE(f.state().iCurrentScheduleKey, f.nightly);
    Prompt::setNextAnswer(Prompt::Answer::No);
    f.press(ui.cmdNewSchedule);
    QCOMPARE(Prompt::asked(),
             (QStringList{"Save changes to this Schedule?", "Save changes to this Schedule?"}));

    QCOMPARE(ui.txtScheduleName->text(), QString());
    QCOMPARE(ui.txtScheduleDesc->text(), QString());
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
    QCOMPARE(ui.lbScheduleKeywords->count(), 0);
    QCOMPARE(entries(ui.lbScheduleAvailableKeywords), (QStringList{"Alpha", "Beta", "Gamma"}));
    QCOMPARE(ListFill::count(ui.lbSelectedCycles), 0);
    QCOMPARE(ListFill::selectedRow(ui.lbScheduleList), -1);
    QVERIFY(!ui.cmdDeleteSchedule->isEnabled());
    QVERIFY(!ui.cmdScheduleInfo->isEnabled());
    QVERIFY(!ui.cmdSaveScheduleAs->isEnabled());
    QVERIFY(!ui.SSScheduleTab->isTabEnabled(1));
    QCOMPARE(f.state().iCurrentScheduleKey, 0);
    QCOMPARE(f.state().iScheduleListIndex, -1);
    QVERIFY(f.state().bNewSchedule);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    QCOMPARE(
        f.repo.value("SELECT iScheduleStatus FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
            .toInt(),
        f.b.planning);
}

void tst_scheduleeditor::keywordRemovalIsStoredAtOnce()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.pick(ui.lbScheduleKeywords, 0);
    f.press(ui.cmdRemoveScheduleKeyword);
    QCOMPARE(keywordsOf(f.repo, f.nightly), QStringList());
    QCOMPARE(entries(ui.lbScheduleAvailableKeywords), (QStringList{"Beta", "Gamma", "Alpha"}));
    QVERIFY(modified(f.w, PendingEdit::Schedule));
    QVERIFY(ui.cmdSaveSchedule->isEnabled());
    QVERIFY(!ui.cmdSaveScheduleAs->isEnabled());
}

void tst_scheduleeditor::saveRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withStatus");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The name is looked at before the status.
    QTest::newRow("blank name") << "" << false << "Schedule name cannot be blank"
                                << "txtScheduleName";
    QTest::newRow("blanks") << "   " << true << "Schedule name cannot be blank"
                            << "txtScheduleName";
    QTest::newRow("no status") << "Fresh" << false << "Status field is required"
                               << "cbScheduleStatus";
    QTest::newRow("name of the environment")
        << "Weekly" << true << "Weekly already exists - please choose another name"
        << "txtScheduleName";
}

void tst_scheduleeditor::saveRefuses()
{
    QFETCH(QString, name);
    QFETCH(bool, withStatus);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.type(ui.txtScheduleName, name);
    if (!withStatus)
        ui.cbScheduleStatus->setCurrentIndex(-1);
    setModified(f.w, PendingEdit::Schedule); // whatever the typing marked: a refusal keeps it
    ui.cmdSaveSchedule->setEnabled(true); // a blank name can be saved after it was typed away
    f.press(ui.cmdSaveSchedule);
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(f.w->focusWidget()->objectName(), focus);
    QVERIFY(modified(f.w, PendingEdit::Schedule));
    QCOMPARE(f.repo.count("tSchedule"), 3);
    QVERIFY(!f.repo.db().inTransaction());
}

void tst_scheduleeditor::saveStoresANewSchedule_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Monthly";
    QTest::newRow("name of another environment") << "Elsewhere";
    QTest::newRow("quotes") << "O'Brien's 'run'";
}

void tst_scheduleeditor::saveStoresANewSchedule()
{
    QFETCH(QString, name);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.type(ui.txtScheduleName, name);
    f.type(ui.txtScheduleDesc, "first");
    chooseStatus(f, "Ready");
    addKeyword(f, "Gamma");
    addKeyword(f, "Alpha");
    const QDateTime before = Values::now();
    f.press(ui.cmdSaveSchedule);

    QCOMPARE(Prompt::asked(), QStringList());
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    const int key = scheduleNamed(f.repo, name, f.b.environment);
    QVERIFY(key != 0);
    QCOMPARE(f.state().iCurrentScheduleKey, key);
    QSqlQuery q = f.repo.db().exec(
        "SELECT sScheduleDesc, iScheduleStatus, iScheduleCreatorKey, iScheduleLastModifierKey, "
        "dScheduleCreateDate, dScheduleLastModifiedDate FROM tSchedule WHERE iScheduleKey = ?",
        {key});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("first"));
    QCOMPARE(q.value(1).toInt(),
             ui.cbScheduleStatus->itemData(ComboIndexByText(ui.cbScheduleStatus, "Ready")).toInt());
    QCOMPARE(q.value(2).toInt(), f.b.user);
    QCOMPARE(q.value(3).toInt(), f.b.user);
    const QDateTime created = Values::dateTime(q.value(4));
    QVERIFY2(created >= before && created <= Values::now(), qPrintable(created.toString()));
    QCOMPARE(Values::dateTime(q.value(5)), created);
    QCOMPARE(keywordsOf(f.repo, key), (QStringList{"Alpha", "Gamma"}));

    // Listed, not selected; the keyword list emptied; the sequence page in front.
    QVERIFY(ListIndexByText(ui.lbScheduleList, name) >= 0);
    QCOMPARE(ListFill::selectedRow(ui.lbScheduleList), -1);
    QVERIFY(!ui.cmdDeleteSchedule->isEnabled());
    QCOMPARE(ui.lbScheduleKeywords->count(), 0);
    QVERIFY(ui.SSScheduleTab->isTabEnabled(1));
    QCOMPARE(ui.SSScheduleTab->currentIndex(), 1);
    QCOMPARE(f.w->focusWidget(), ui.lbAvailableCycles);
    QVERIFY(!f.state().bNewSchedule);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));

    // The new schedule takes cycles at once.
    f.pick(ui.lbAvailableCycles, 0);
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(f.stored(key), QStringList{"A"});
}

void tst_scheduleeditor::saveKeepsTheCreatorAndStoresTheShownSpace()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    const QDateTime old(QDate(2020, 5, 1), QTime(8, 0));
    f.repo.db().exec("UPDATE tSchedule SET dScheduleCreateDate = ?, dScheduleLastModifiedDate = ? "
                     "WHERE iScheduleKey = ?",
                     {old, old, f.nightly});
    f.open("Nightly");
    chooseStatus(f, "Ready");
    f.press(ui.cmdSaveSchedule); // under its own name
    QCOMPARE(Prompt::asked(), QStringList());
    QSqlQuery q = f.repo.db().exec(
        "SELECT sScheduleName, sScheduleDesc, iScheduleCreatorKey, iScheduleLastModifierKey, "
        "dScheduleCreateDate, dScheduleLastModifiedDate FROM tSchedule WHERE iScheduleKey = ?",
        {f.nightly});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Nightly"));
    QCOMPARE(q.value(1).toString(), QStringLiteral(" "));
    QCOMPARE(q.value(2).toInt(), f.b.user2);
    QCOMPARE(q.value(3).toInt(), f.b.user);
    QCOMPARE(Values::dateTime(q.value(4)), old);
    QVERIFY(Values::dateTime(q.value(5)) > old);
    QCOMPARE(keywordsOf(f.repo, f.nightly), QStringList{"Alpha"}); // no second row
    QCOMPARE(f.repo.count("tSchedule"), 3);
}

void tst_scheduleeditor::saveFailureLeavesTheRepositoryAsBefore_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("new schedule") << false;
    QTest::newRow("stored schedule") << true;
}

void tst_scheduleeditor::saveFailureLeavesTheRepositoryAsBefore()
{
    QFETCH(bool, stored);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    if (stored)
        f.open("Nightly");
    f.type(ui.txtScheduleName, "Renamed");
    addKeyword(f, "Beta");
    // The schedule row is written, then its keyword row fails.
    f.repo.failInsertsInto("tKeywordRel");
    f.press(ui.cmdSaveSchedule);

    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked().first().startsWith("Error while saving Schedule : "),
             qPrintable(Prompt::asked().first()));
    f.repo.clearFailures();
    QVERIFY(modified(f.w, PendingEdit::Schedule));
    QCOMPARE(scheduleNamed(f.repo, "Renamed", f.b.environment), 0);
    QCOMPARE(f.repo.count("tSchedule"), 3);
    QCOMPARE(keywordsOf(f.repo, f.nightly), QStringList{"Alpha"});
    QCOMPARE(f.state().iCurrentScheduleKey, stored ? f.nightly : 0);
    QCOMPARE(f.state().bNewSchedule, !stored);
    // Nothing was lost: the next Save stores it.
    f.press(ui.cmdSaveSchedule);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    const int key = scheduleNamed(f.repo, "Renamed", f.b.environment);
    QCOMPARE(key != f.nightly, !stored);
    QCOMPARE(keywordsOf(f.repo, key),
             stored ? (QStringList{"Alpha", "Beta"}) : QStringList{"Beta"});
}

void tst_scheduleeditor::deleteNeedsASelection()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    QVERIFY(!ui.cmdDeleteSchedule->isEnabled());
    f.open("Weekly");
    QVERIFY(ui.cmdDeleteSchedule->isEnabled());
    f.type(ui.txtScheduleDesc, "changed");
    f.press(ui.cmdSaveSchedule);
    // Save leaves no entry selected: Delete has nothing to act on.
    QCOMPARE(ListFill::selectedRow(ui.lbScheduleList), -1);
    QVERIFY(!ui.cmdDeleteSchedule->isEnabled());
    f.press(ui.cmdDeleteSchedule);
    QCOMPARE(Prompt::asked(), QStringList());
    QCOMPARE(f.repo.count("tSchedule"), 3);
}

void tst_scheduleeditor::deleteRemovesKeywordsAndSequence()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    f.type(ui.txtScheduleName, "Nightly edited"); // an edit of the schedule that goes
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    f.press(ui.cmdDeleteSchedule);

    // One question, about the deletion; none about saving the deleted schedule.
    QCOMPARE(Prompt::asked(), QStringList{"Are you sure you want to delete Nightly?"});
    QCOMPARE(f.repo.count("tSchedule", "iScheduleKey = ?", {f.nightly}), 0);
    QCOMPARE(f.repo.count("tKeywordRel", "iKeywordRelScheduleKey = ?", {f.nightly}), 0);
    QCOMPARE(f.repo.count("tScheduleCycles", "iScheduleKey = ?", {f.nightly}), 0);
    QCOMPARE(f.repo.count("tSchedule"), 2);
    QCOMPARE(entries(ui.lbScheduleList), QStringList{"Weekly"});
    QCOMPARE(ui.txtScheduleName->text(), QString());
    QCOMPARE(ListFill::count(ui.lbSelectedCycles), 0);
    QCOMPARE(f.state().iCurrentScheduleKey, 0);
    QVERIFY(f.state().bNewSchedule);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    QVERIFY(!ui.cmdDeleteSchedule->isEnabled());
    QVERIFY(!ui.SSScheduleTab->isTabEnabled(1));
}

void tst_scheduleeditor::deleteAnsweredNoKeepsTheSchedule()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    Prompt::setNextAnswer(Prompt::Answer::No);
    f.press(ui.cmdDeleteSchedule);
    QCOMPARE(Prompt::asked(), QStringList{"Are you sure you want to delete Nightly?"});
    QCOMPARE(f.repo.count("tSchedule"), 3);
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C"}));
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Nightly"));
}

void tst_scheduleeditor::deleteIsOneTransaction()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    // The schedule row goes last: its failure brings the keyword and sequence rows back.
    f.repo.failDeletesFrom("tSchedule");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    f.press(ui.cmdDeleteSchedule);
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY2(Prompt::asked().at(1).startsWith("Error while deleting Schedule: "),
             qPrintable(Prompt::asked().at(1)));
    f.repo.clearFailures();
    QCOMPARE(f.repo.count("tSchedule"), 3);
    QCOMPARE(keywordsOf(f.repo, f.nightly), QStringList{"Alpha"});
    QCOMPARE(f.stored(f.nightly), (QStringList{"A", "B", "C"}));
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Nightly"));
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C"}));
    QVERIFY(!f.repo.db().inTransaction());
}

void tst_scheduleeditor::saveAsCopiesKeywordsAndSequence()
{
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    // A position of another version: the copy keeps its version.
    const int y = f.repo.addSchedulePosition(f.nightly, f.cycleY, f.b.version2, 4);
    QVERIFY(y != 0);
    const QStringList sourcePositions = positionsOf(f.repo, f.nightly);
    const int sourceRows = f.repo.count("tScheduleCycles");
    f.open("Nightly");
    addKeyword(f, "Beta"); // shown, not stored for the source
    f.type(ui.txtScheduleName, "Nightly copy");
    chooseStatus(f, "Ready");
    const QDateTime before = Values::now();
    f.press(ui.cmdSaveScheduleAs);

    QCOMPARE(Prompt::asked(), QStringList());
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    const int copy = scheduleNamed(f.repo, "Nightly copy", f.b.environment);
    QVERIFY(copy != 0 && copy != f.nightly);
    QSqlQuery q = f.repo.db().exec(
        "SELECT sScheduleDesc, iScheduleStatus, iScheduleCreatorKey, iScheduleLastModifierKey, "
        "dScheduleCreateDate, dScheduleLastModifiedDate FROM tSchedule WHERE iScheduleKey = ?",
        {copy});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral(" "));
    QCOMPARE(q.value(1).toInt(),
             ui.cbScheduleStatus->itemData(ComboIndexByText(ui.cbScheduleStatus, "Ready")).toInt());
    QCOMPARE(q.value(2).toInt(), f.b.user);
    QCOMPARE(q.value(3).toInt(), f.b.user);
    QVERIFY(Values::dateTime(q.value(4)) >= before);
    QCOMPARE(Values::dateTime(q.value(5)), Values::dateTime(q.value(4)));

    QCOMPARE(keywordsOf(f.repo, copy), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(keywordsOf(f.repo, f.nightly), QStringList{"Alpha"});
    QCOMPARE(positionsOf(f.repo, copy), sourcePositions);
    QCOMPARE(positionsOf(f.repo, f.nightly), sourcePositions);
    QCOMPARE(f.repo.count("tScheduleCycles"), sourceRows + 4);
    QCOMPARE(
        f.repo.count("tScheduleCycles", "iScheduleKey = ? AND iScheduleCycleKey = ?", {copy, y}),
        0);
    QCOMPARE(f.repo.value("SELECT sScheduleName FROM tSchedule WHERE iScheduleKey = ?", {f.nightly})
                 .toString(),
             QStringLiteral("Nightly"));

    // The editor is cleared as by New; the copy is listed, not opened.
    QCOMPARE(ui.txtScheduleName->text(), QString());
    QCOMPARE(ui.cbScheduleStatus->currentText(), QStringLiteral("Planning"));
    QCOMPARE(ui.lbScheduleKeywords->count(), 0);
    QCOMPARE(ListFill::count(ui.lbSelectedCycles), 0);
    QCOMPARE(f.state().iCurrentScheduleKey, 0);
    QVERIFY(f.state().bNewSchedule);
    QVERIFY(!modified(f.w, PendingEdit::Schedule));
    QVERIFY(!ui.SSScheduleTab->isTabEnabled(1));
    QCOMPARE(entries(ui.lbScheduleList), (QStringList{"Nightly", "Nightly copy", "Weekly"}));
    f.open("Nightly copy");
    QCOMPARE(entries(ui.lbSelectedCycles), (QStringList{"A", "B", "C", "Y"}));
    QCOMPARE(entries(ui.lbScheduleKeywords), (QStringList{"Alpha", "Beta"}));
}

void tst_scheduleeditor::saveAsRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withStatus");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name") << "" << true << "Schedule name cannot be blank";
    QTest::newRow("no status") << "Copy" << false << "Status field is required";
    QTest::newRow("its own name") << "Nightly" << true
                                  << "Nightly already exists - please choose another name";
    QTest::newRow("another's name")
        << "Weekly" << true << "Weekly already exists - please choose another name";
}

void tst_scheduleeditor::saveAsRefuses()
{
    QFETCH(QString, name);
    QFETCH(bool, withStatus);
    QFETCH(QString, message);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    // Typed, so the button is available, then replaced by the name under test.
    f.type(ui.txtScheduleName, "x");
    QTest::keyClick(ui.txtScheduleName, Qt::Key_Backspace);
    QTest::keyClicks(ui.txtScheduleName, name);
    if (!withStatus)
        ui.cbScheduleStatus->setCurrentIndex(-1);
    f.press(ui.cmdSaveScheduleAs);
    QCOMPARE(Prompt::asked(), QStringList{message});
    QVERIFY(modified(f.w, PendingEdit::Schedule));
    QCOMPARE(f.repo.count("tSchedule"), 3);
    QCOMPARE(f.state().iCurrentScheduleKey, f.nightly);
    QCOMPARE(ui.txtScheduleName->text(), name);
    QVERIFY(!f.repo.db().inTransaction());
}

void tst_scheduleeditor::saveAsFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("failingTable");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("keywords") << "tKeywordRel"
                              << "Error while saving Schedule As: ";
    QTest::newRow("sequence") << "tScheduleCycles"
                              << "Error while copying Schedule Cycles: ";
}

void tst_scheduleeditor::saveAsFailureLeavesNothing()
{
    QFETCH(QString, failingTable);
    QFETCH(QString, prefix);
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    f.open("Nightly");
    addKeyword(f, "Beta");
    f.type(ui.txtScheduleName, "Copy");
    const int keywordRows = f.repo.count("tKeywordRel");
    const int positions = f.repo.count("tScheduleCycles");
    f.repo.failInsertsInto(failingTable);
    f.press(ui.cmdSaveScheduleAs);

    QCOMPARE(Prompt::asked().size(), 1);
    const QString shown = Prompt::asked().first();
    QVERIFY2(shown.startsWith(prefix) && shown.mid(prefix.size()).contains("Injected failure") &&
                 !shown.startsWith(prefix + ' '),
             qPrintable(shown));
    f.repo.clearFailures();
    QVERIFY(modified(f.w, PendingEdit::Schedule));
    QCOMPARE(f.repo.count("tSchedule"), 3);
    QCOMPARE(f.repo.count("tKeywordRel"), keywordRows);
    QCOMPARE(f.repo.count("tScheduleCycles"), positions);
    // The editor goes on with the schedule it showed, its fields as they were.
    QCOMPARE(f.state().iCurrentScheduleKey, f.nightly);
    QCOMPARE(ui.txtScheduleName->text(), QStringLiteral("Copy"));
    QCOMPARE(entries(ui.lbScheduleKeywords), (QStringList{"Alpha", "Beta"}));
    f.pick(ui.lbAvailableCycles, 0);
    f.press(ui.cmdInsertCycleAfter);
    QCOMPARE(f.stored(f.nightly), (QStringList{"A", "A", "B", "C"}));
}

void tst_scheduleeditor::longStoredNameIsShownWhole()
{
    // Another module may store a name beyond the 32 characters the box takes from the user: it
    // is shown whole, and saving another edit keeps it. A name typed takes 32 at most.
    ScheduleFixture f;
    QVERIFY(f.w);
    auto& ui = f.ui();
    const QString name = QStringLiteral("A name another module stored, beyond 32");
    f.repo.db().exec("UPDATE tSchedule SET sScheduleName = ? WHERE iScheduleKey = ?",
                     {name, f.weekly});
    f.w->RefreshSchedules();
    f.open(name);
    QCOMPARE(ui.txtScheduleName->text(), name);
    f.type(ui.txtScheduleDesc, "edited");
    f.press(ui.cmdSaveSchedule);
    QCOMPARE(f.repo.value("SELECT sScheduleName FROM tSchedule WHERE iScheduleKey = ?", {f.weekly})
                 .toString(),
             name);
    f.press(ui.cmdNewSchedule);
    QTest::keyClicks(ui.txtScheduleName, QString(40, 'n'));
    QCOMPARE(ui.txtScheduleName->text(), QString(32, 'n'));
}

TARSEL_TEST_MAIN(tst_scheduleeditor)
#include "tst_scheduleeditor.moc"
