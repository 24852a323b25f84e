#include "ProcessPageFixture.h"
#include "common/Prompt.h"
#include "data/Values.h"
#include "processes/frmSetFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTimer>

using Prompt::Answer;

namespace {

// A Ctrl-click on the entry `text`, as a user adds it to the selection.
void ctrlClick(QAbstractItemView* list, const QString& text)
{
    const int row = ListIndexByText(list, text);
    QVERIFY2(row >= 0, qPrintable("not listed: " + text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(list->model()->index(row, 0)).center());
}

void plainClick(QAbstractItemView* list, const QString& text)
{
    const int row = ListIndexByText(list, text);
    QVERIFY2(row >= 0, qPrintable("not listed: " + text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
}

// Clicks Set Fields; `use` acts in the dialog while it is open (it is closed afterwards when
// `use` left it open). False when no dialog came.
bool setFields(ProcessPage& page, const std::function<void(QDialog*)>& use)
{
    bool came = false;
    // A timer of this call only: one that never found its dialog must not fire in a later one.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QLatin1String("frmSetFields"))
            return;
        came = true;
        use(d);
        if (d->isVisible())
            d->reject();
    });
    timer.start(0);
    click(child<QPushButton>(&page.w->processEditor(), "cmdSetProcessFields"));
    return came;
}

int status(TestRepo& repo, int key)
{
    return repo.value("SELECT iProcessStatusKey FROM tProcess WHERE iProcessKey = ?", {key})
        .toInt();
}

void clearKeptFilters()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
              QStringLiteral("Tarsel"))
        .remove(QStringLiteral("ProcessFilters"));
}

} // namespace

class tst_setfields : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Prompt::reset();
        clearKeptFilters();
    }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void ctrlAndShiftSelectWithoutOpening();
    void applySetsTheTickedFieldOnTheSelected();
    void theOpenRecordsEditIsAskedAboutFirst_data();
    void theOpenRecordsEditIsAskedAboutFirst();
    void rowsAnotherUserChangedAreAskedAbout_data();
    void rowsAnotherUserChangedAreAskedAbout();
    void aDatabaseErrorWritesNothing();
    void theQuestionNamesTwentyThenHowManyMore();
    void filtersNarrowTheListAndAreKept();
};

struct Four {
    TestRepo::Basics b;
    QMap<QString, int> key;
    explicit Four(TestRepo& repo)
        : b(repo.seedBasics())
    {
        for (const char* n : {"P1", "P2", "P3", "P4"})
            key[n] = repo.addProcess(
                b.version, b.planning, n,
                {{"iProcessLastModifierKey", b.user2},
                 {"dProcessLastModifyDate", QDateTime(QDate(2026, 5, 1), QTime(12, 0))}});
        repo.db().exec("UPDATE tProcess SET iProcessStatusKey = ? WHERE sProcessName = 'P4'",
                       {b.development});
    }
};

void tst_setfields::ctrlAndShiftSelectWithoutOpening()
{
    TestRepo repo;
    Four fx(repo);
    ProcessPage page(repo, fx.b);
    QVERIFY(page.w);
    QListView* list = page.ui().lbProcessList;
    auto* setButton = child<QPushButton>(&page.w->processEditor(), "cmdSetProcessFields");
    plainClick(list, "P1");
    QCOMPARE(page.ui().txtProcessName->text(), QString("P1"));
    QVERIFY(!setButton->isEnabled());
    ctrlClick(list, "P3");
    QCOMPARE(page.ui().txtProcessName->text(), QString("P1"));
    QCOMPARE(page.state().iCurrentProcessKey, fx.key["P1"]);
    QVERIFY(setButton->isEnabled());
    // Shift extends from the anchor; still nothing opens.
    const int p4 = ListIndexByText(list, "P4");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(list->model()->index(p4, 0)).center());
    QCOMPARE(page.ui().txtProcessName->text(), QString("P1"));
    QVERIFY(selectedTexts(list).contains("P3") && selectedTexts(list).contains("P4"));
    const QStringList selected = selectedTexts(list);
    // The find box narrows; what is selected stays selected.
    auto* find = list->parentWidget()->findChild<QLineEdit*>("txtFindProcessList");
    QVERIFY(find);
    QTest::keyClicks(find, "P4");
    QTest::keyClick(find, Qt::Key_Escape);
    QCOMPARE(selectedTexts(list), selected);
    // A plain click on the entry a Shift-click made current opens it.
    plainClick(list, "P4");
    QCOMPARE(page.ui().txtProcessName->text(), QString("P4"));
    QCOMPARE(selectedTexts(list), (QStringList{"P4"}));
    QVERIFY(!setButton->isEnabled());
}

void tst_setfields::applySetsTheTickedFieldOnTheSelected()
{
    TestRepo repo;
    Four fx(repo);
    const int ready = fx.b.statuses[2];
    ProcessPage page(repo, fx.b);
    QVERIFY(page.w);
    QListView* list = page.ui().lbProcessList;
    ctrlClick(list, "P1");
    ctrlClick(list, "P2");
    ctrlClick(list, "P3");
    QCOMPARE(page.ui().txtProcessName->text(), QString()); // nothing opened
    QString count;
    QVERIFY(setFields(page, [&](QDialog* d) {
        count = child<QLabel>(d, "lblSetCount")->text();
        // The status chooser holds the editor's statuses, "Planning" preselected, unticked.
        auto* status = child<QComboBox>(d, "cbSetStatus");
        QCOMPARE(entries(status), entries(page.ui().cbProcessStatus));
        QCOMPARE(status->currentText(), QString("Planning"));
        QVERIFY(!child<QPushButton>(d, "cmdSetApply")->isEnabled());
        choose(status, "Ready");
        QVERIFY(child<QCheckBox>(d, "ckSetStatus")->isChecked());
        click(child<QPushButton>(d, "cmdSetApply"));
        QVERIFY(!d->isVisible());
    }));
    QCOMPARE(count, QString("3 processes selected"));
    for (const char* n : {"P1", "P2", "P3"}) {
        QCOMPARE(status(repo, fx.key[n]), ready);
        QCOMPARE(repo.value("SELECT iProcessLastModifierKey FROM tProcess WHERE iProcessKey = ?",
                            {fx.key[n]})
                     .toInt(),
                 fx.b.user);
    }
    QCOMPARE(status(repo, fx.key["P4"]), fx.b.development);
    // The processes set stay selected for the next field.
    QCOMPARE(selectedTexts(list), (QStringList{"P1", "P2", "P3"}));
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_setfields::theOpenRecordsEditIsAskedAboutFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("no") << Answer::No;
    QTest::newRow("yes") << Answer::Yes;
    QTest::newRow("cancel") << Answer::Cancel;
}

void tst_setfields::theOpenRecordsEditIsAskedAboutFirst()
{
    QFETCH(Answer, answer);
    TestRepo repo;
    Four fx(repo);
    const int ready = fx.b.statuses[2];
    ProcessPage page(repo, fx.b);
    QVERIFY(page.w);
    QListView* list = page.ui().lbProcessList;
    plainClick(list, "P1");
    page.ui().txtProcessDesc->setPlainText("edited"); // a pending edit
    QVERIFY(modified(page.w, PendingEdit::Process));
    ctrlClick(list, "P2");
    Prompt::setNextAnswer(answer);
    const bool came = setFields(page, [&](QDialog* d) {
        choose(child<QComboBox>(d, "cbSetStatus"), "Ready");
        click(child<QPushButton>(d, "cmdSetApply"));
    });
    QCOMPARE(Prompt::asked(), QStringList{"Save changes to this Process?"});
    const QString stored =
        repo.value("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = ?", {fx.key["P1"]})
            .toString();
    if (answer == Answer::Cancel) {
        QVERIFY(!came);
        QCOMPARE(status(repo, fx.key["P1"]), fx.b.planning);
        QCOMPARE(page.ui().txtProcessDesc->toPlainText(), QString("edited"));
        return;
    }
    QVERIFY(came);
    QCOMPARE(status(repo, fx.key["P1"]), ready);
    QCOMPARE(status(repo, fx.key["P2"]), ready);
    QCOMPARE(stored, answer == Answer::Yes ? QString("edited") : QString("recorded"));
    if (answer == Answer::No) {
        // The record shown shows what is stored, its own edit dropped, and saves cleanly.
        QCOMPARE(page.ui().txtProcessName->text(), QString("P1"));
        QCOMPARE(page.ui().cbProcessStatus->currentText(), QString("Ready"));
        QCOMPARE(page.ui().txtProcessDesc->toPlainText(), QString("recorded"));
        QVERIFY(!modified(page.w, PendingEdit::Process));
        page.ui().txtProcessDesc->setPlainText("again");
        click(page.ui().cmdSaveProcessHeader);
        QCOMPARE(Prompt::asked().size(), 1); // no question of another user's change
        QCOMPARE(
            repo.value("SELECT mProcessDesc FROM tProcess WHERE iProcessKey = ?", {fx.key["P1"]})
                .toString(),
            QString("again"));
    }
}

void tst_setfields::rowsAnotherUserChangedAreAskedAbout_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("cancel") << false;
}

void tst_setfields::rowsAnotherUserChangedAreAskedAbout()
{
    QFETCH(bool, yes);
    TestRepo repo;
    Four fx(repo);
    const int ready = fx.b.statuses[2];
    ProcessPage page(repo, fx.b);
    QVERIFY(page.w);
    QListView* list = page.ui().lbProcessList;
    for (const char* n : {"P1", "P2", "P3"})
        ctrlClick(list, n);
    Prompt::setNextChoice(yes ? 0 : -1);
    bool stillOpen = false;
    QVERIFY(setFields(page, [&](QDialog* d) {
        // Another user saves P2 and deletes P3 while the dialog is open.
        auto other = repo.otherConnection();
        other->exec("UPDATE tProcess SET dProcessLastModifyDate = ? WHERE iProcessKey = ?",
                    {Values::now(), fx.key["P2"]});
        other->exec("DELETE FROM tProcess WHERE iProcessKey = ?", {fx.key["P3"]});
        other->close();
        choose(child<QComboBox>(d, "cbSetStatus"), "Ready");
        click(child<QPushButton>(d, "cmdSetApply"));
        stillOpen = d->isVisible();
    }));
    QCOMPARE(Prompt::asked(),
             QStringList{"These Processes were changed or deleted by another user since you "
                         "selected them:\n\nP2\nP3\n\nSet the fields on the other 1?"});
    QCOMPARE(stillOpen, !yes);
    QCOMPARE(status(repo, fx.key["P1"]), yes ? ready : fx.b.planning);
    QCOMPARE(status(repo, fx.key["P2"]), fx.b.planning);
}

void tst_setfields::aDatabaseErrorWritesNothing()
{
    TestRepo repo;
    Four fx(repo);
    ProcessPage page(repo, fx.b);
    QVERIFY(page.w);
    QListView* list = page.ui().lbProcessList;
    ctrlClick(list, "P1");
    ctrlClick(list, "P2");
    repo.failUpdatesOf("tProcess", "iProcessKey", fx.key["P2"]);
    const QStringList before = snapshot(repo);
    bool stillOpen = false;
    QVERIFY(setFields(page, [&](QDialog* d) {
        auto* manual = child<QRadioButton>(d, "optSetAutomated");
        QTest::mouseClick(manual, Qt::LeftButton, {}, QPoint(6, manual->height() / 2));
        click(child<QPushButton>(d, "cmdSetApply"));
        stillOpen = d->isVisible();
    }));
    QVERIFY(stillOpen);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while setting Process fields: "),
             qPrintable(Prompt::asked()[0]));
    repo.clearFailures();
    QCOMPARE(snapshot(repo), before);
}

void tst_setfields::theQuestionNamesTwentyThenHowManyMore()
{
    ProcessFieldsStore::Selection moved;
    QStringList names;
    for (int i = 1; i <= 1025; ++i) {
        moved.push_back({i, QString("P%1").arg(i), {}});
        if (i <= 20)
            names << QString("P%1").arg(i);
    }
    QCOMPARE(frmSetFields::changedQuestion(moved, 1234),
             "These Processes were changed or deleted by another user since you selected "
             "them:\n\n" +
                 names.join('\n') + "\nand 1,005 more\n\nSet the fields on the other 1,234?");
    moved.resize(20);
    QVERIFY(!frmSetFields::changedQuestion(moved, 35).contains("more"));
}

void tst_setfields::filtersNarrowTheListAndAreKept()
{
    TestRepo repo;
    Four fx(repo);
    {
        ProcessPage page(repo, fx.b);
        QVERIFY(page.w);
        QListView* list = page.ui().lbProcessList;
        QObject* editor = &page.w->processEditor();
        for (const char* n : {"P1", "P3", "P4"})
            ctrlClick(list, n);
        choose(child<QComboBox>(editor, "cbFilterStatus"), "Planning");
        QCOMPARE(entries(list), (QStringList{"P1", "P2", "P3"}));
        QCOMPARE(child<QLabel>(editor, "lblFilterCount")->text(), QString("3 of 4"));
        // The hidden entry is no longer selected: Set Fields acts on what is shown.
        QCOMPARE(selectedTexts(list), (QStringList{"P1", "P3"}));
        QString count;
        QVERIFY(setFields(page, [&](QDialog* d) {
            count = child<QLabel>(d, "lblSetCount")->text();
            auto* owner = child<QComboBox>(d, "cbSetOwner");
            choose(owner, "Roe, Rick");
            click(child<QPushButton>(d, "cmdSetApply"));
        }));
        QCOMPARE(count, QString("2 processes selected"));
        QCOMPARE(repo.count("tProcess", "iProcessOwnerKey = ?", {fx.b.user2}), 2);
        // Combined with the owner filter: the list follows what was just stored.
        choose(child<QComboBox>(editor, "cbFilterOwner"), "Roe, Rick");
        QCOMPARE(entries(list), (QStringList{"P1", "P3"}));
    }
    // Kept for the user: the next window starts with the same filters.
    {
        auto globals = repo.otherUser(fx.b.user);
        MainWindowHarness h(repo, *globals);
        frmMainForm* w = h.open(fx.b.version);
        QVERIFY(w);
        MainWindowForm(w).SSMainTab->setCurrentIndex(1);
        QObject* editor = &w->processEditor();
        auto* list = child<QListView>(editor, "lbProcessList");
        QCOMPARE(child<QComboBox>(editor, "cbFilterStatus")->currentText(), QString("Planning"));
        QCOMPARE(child<QComboBox>(editor, "cbFilterOwner")->currentText(), QString("Roe, Rick"));
        QCOMPARE(entries(list), (QStringList{"P1", "P3"}));
        click(child<QPushButton>(editor, "cmdClearFilters"));
        QCOMPARE(entries(list), (QStringList{"P1", "P2", "P3", "P4"}));
        QCOMPARE(child<QLabel>(editor, "lblFilterCount")->text(), QString());
        h.discard();
    }
}

TARSEL_TEST_MAIN(tst_setfields)
#include "tst_setfields.moc"
