#include "ProcessPageFixture.h"
#include "common/Prompt.h"
#include "data/Values.h"
#include "processes/frmSetFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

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

QSettings keptFilters()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                     QStringLiteral("Tarsel"));
}

// The controls Tab stops at from `from` up to `to`, as a user tabs through what is shown.
QStringList tabStops(QWidget* root, QWidget* from, QWidget* to)
{
    QStringList out;
    QWidget* x = from;
    for (int guard = 0; guard < 2000 && x != to; ++guard) {
        if ((x->focusPolicy() & Qt::TabFocus) && x->isVisibleTo(root) && x->isEnabled())
            out << x->objectName();
        x = x->nextInFocusChain();
    }
    return out;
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
        clearKeptFilters();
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
    void theFilterRowFoldsAndIsKeptSo_data();
    void theFilterRowFoldsAndIsKeptSo();
    void tabReachesTheFilterRowBeforeFindAndList();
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

void tst_setfields::theFilterRowFoldsAndIsKeptSo_data()
{
    // What the user's settings hold when the window opens, whether the user then clicks the
    // toggle, and how the row shows then and in the user's next window.
    QTest::addColumn<QVariant>("kept");
    QTest::addColumn<bool>("filters");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("nextOpen");
    const QVariant never;
    QTest::newRow("first time: folded") << never << false << false << false << false;
    QTest::newRow("filters kept: folded, naming them") << never << true << false << false << false;
    QTest::newRow("left open: open") << QVariant(true) << false << false << true << true;
    QTest::newRow("left open with filters") << QVariant(true) << true << false << true << true;
    QTest::newRow("left folded with filters") << QVariant(false) << true << false << false << false;
    QTest::newRow("unfolded: open next time") << never << false << true << true << true;
    QTest::newRow("unfolded with filters") << never << true << true << true << true;
    QTest::newRow("folded: folded next time") << QVariant(true) << true << true << false << false;
}

void tst_setfields::theFilterRowFoldsAndIsKeptSo()
{
    QFETCH(QVariant, kept);
    QFETCH(bool, filters);
    QFETCH(bool, toggle);
    QFETCH(bool, open);
    QFETCH(bool, nextOpen);
    TestRepo repo;
    Four fx(repo);
    {
        QSettings s = keptFilters();
        if (kept.isValid())
            s.setValue("ProcessFilters/expanded", kept);
        if (filters) {
            s.setValue("ProcessFilters/status", fx.b.planning);
            s.setValue("ProcessFilters/inNoCycle", true);
        }
    }
    const QString summary = filters ? "Status: Planning; In no cycle" : "";
    const auto shows = [&](QObject* editor, bool unfolded) {
        auto* root = qobject_cast<QWidget*>(editor);
        auto* toggle = child<QToolButton>(editor, "cmdShowFilters");
        QCOMPARE(toggle->text(), QString("Show &only"));
        QCOMPARE(toggle->isChecked(), unfolded);
        QCOMPARE(toggle->arrowType(), unfolded ? Qt::DownArrow : Qt::RightArrow);
        QCOMPARE(child<QWidget>(editor, "grpAttributeFilter")->isVisibleTo(root), unfolded);
        auto* line = child<QLabel>(editor, "lblFilterSummary");
        QCOMPARE(line->isVisibleTo(root), !unfolded);
        QCOMPARE(line->toolTip(), summary);
        QVERIFY2(summary.startsWith(line->text().chopped(line->text().endsWith(QChar(0x2026)))),
                 qPrintable(line->text()));
        // The count and the way back to every process stay in sight either way.
        QVERIFY(child<QLabel>(editor, "lblFilterCount")->isVisibleTo(root));
        QCOMPARE(child<QLabel>(editor, "lblFilterCount")->text(),
                 filters ? QString("3 of 4") : QString());
        QVERIFY(child<QPushButton>(editor, "cmdClearFilters")->isVisibleTo(root));
        const QStringList all{"P1", "P2", "P3", "P4"};
        QCOMPARE(entries(child<QListView>(editor, "lbProcessList")), filters ? all.mid(0, 3) : all);
    };
    {
        ProcessPage page(repo, fx.b);
        QVERIFY(page.w);
        page.w->show();
        QObject* editor = &page.w->processEditor();
        QListView* list = page.ui().lbProcessList;
        const bool before = kept.toBool();
        shows(editor, before);
        if (toggle) {
            QApplication::processEvents();
            const int height = list->height();
            const int width = list->width();
            // Its mnemonic clicks it where the focus is: in a box that folds away, the focus
            // comes back to the toggle.
            child<QWidget>(editor, "cbFilterStatus")->setFocus();
            child<QToolButton>(editor, "cmdShowFilters")->click();
            QApplication::processEvents();
            shows(editor, open);
            // Folded, the list takes the room the boxes leave.
            QVERIFY2(open ? list->height() < height : list->height() > height,
                     qPrintable(QString("%1 then %2").arg(height).arg(list->height())));
            // And the page keeps its columns: nothing beside the list moves.
            QCOMPARE(list->width(), width);
            QCOMPARE(page.focus()->objectName(),
                     QString(open ? "cbFilterStatus" : "cmdShowFilters"));
        }
        QCOMPARE(child<QToolButton>(editor, "cmdShowFilters")->isChecked(), open);
    }
    {
        auto globals = repo.otherUser(fx.b.user);
        MainWindowHarness h(repo, *globals);
        frmMainForm* w = h.open(fx.b.version);
        QVERIFY(w);
        MainWindowForm(w).SSMainTab->setCurrentIndex(1);
        shows(&w->processEditor(), nextOpen);
        h.discard();
    }
}

void tst_setfields::tabReachesTheFilterRowBeforeFindAndList()
{
    TestRepo repo;
    Four fx(repo);
    ProcessPage page(repo, fx.b);
    QVERIFY(page.w);
    QObject* editor = &page.w->processEditor();
    // In reading order: the row heads the list's group; Tab from the Find box still goes on
    // to the list it narrows, and the editor's fields come after the group below it.
    const QStringList row{"cmdShowFilters", "cmdClearFilters"};
    const QStringList boxes{"cbFilterStatus",      "cbFilterOwner",
                            "cbFilterRole",        "cbFilterKeyword",
                            "cbFilterManual",      "ckFilterState",
                            "cbFilterRequirement", "txtFindFilterRequirement",
                            "ckFilterNoCycle",     "ckFilterNoRequirement"};
    const QStringList after{"txtFindProcessList", "lbProcessList", "cbUserFilter",
                            "txtProcessName"};
    const auto order = [&] {
        QStringList out;
        QWidget* x = page.w;
        for (int guard = 0; guard < 2000; ++guard) {
            x = x->nextInFocusChain();
            if (x == page.w)
                break;
            if ((row + boxes + after).contains(x->objectName()) &&
                (x->focusPolicy() & Qt::TabFocus) && x->isVisibleTo(page.w))
                out << x->objectName();
        }
        return out;
    };
    QCOMPARE(order(), row + after);
    QTest::mouseClick(child<QToolButton>(editor, "cmdShowFilters"), Qt::LeftButton);
    QCOMPARE(order(), row + boxes + after);
    // Nothing of the row stands between the Find box and its list.
    auto* find = child<QWidget>(editor, "txtFindProcessList");
    QCOMPARE(tabStops(page.w, find, page.ui().lbProcessList), QStringList{"txtFindProcessList"});
}

TARSEL_TEST_MAIN(tst_setfields)
#include "tst_setfields.moc"
