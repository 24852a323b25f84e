#include "MainWindowHarness.h"
#include "ProcessPageFixture.h"
#include "WindowFixture.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "mainwindow/frmMainForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

// The keyword lists of the three editors, driven through the real window: each move takes
// every selected entry, in one statement, and appends them at the end of the other list in the
// order they stood.

namespace {

// The entries a list shows, its rows hidden by a find box left out.
QStringList shownEntries(const QListWidget* list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r) {
        if (!list->isRowHidden(r))
            out << list->item(r)->text();
    }
    return out;
}

enum class Kind { Process, Cycle, Schedule };

// The names one editor's keyword lists go by.
struct Editor {
    int tab;
    const char* records;
    const char* available;
    const char* selected;
    const char* add;
    const char* remove;
    const char* save; // none for processes: their moves are stored at once
    const char* ownerColumn;
};

Editor editorOf(Kind kind)
{
    switch (kind) {
    case Kind::Process:
        return {1,
                "lbProcessList",
                "lbProcessAvailableKeywords",
                "lbProcessKeywords",
                "cmdAddProcessKeyword",
                "cmdRemoveProcessKeyword",
                nullptr,
                "iKeywordRelProcessKey"};
    case Kind::Cycle:
        return {2,
                "lbCycleList",
                "lbCycleAvailableKeywords",
                "lbCycleKeywords",
                "cmdAddCycleKeyword",
                "cmdRemoveCycleKeyword",
                "cmdSaveCycleHeader",
                "iKeywordRelCycleKey"};
    case Kind::Schedule:
        return {3,
                "lbScheduleList",
                "lbScheduleAvailableKeywords",
                "lbScheduleKeywords",
                "cmdAddScheduleKeyword",
                "cmdRemoveScheduleKeyword",
                "cmdSaveSchedule",
                "iKeywordRelScheduleKey"};
    }
    return {};
}

// How the user picks several entries: Ctrl+clicks one by one, or a click and a Shift+click
// for the range between.
enum class Gesture { CtrlClicks, ShiftRange };

// The window on one stored record of `kind` with the keywords Alpha to Epsilon, the ones in
// `assigned` already assigned to it; the record opened by a click.
class KeywordPage {
public:
    KeywordPage(Kind kind, const QStringList& assigned)
        : editor(editorOf(kind))
    {
        TestRepo& repo = f.repo;
        for (const char* name : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"})
            keywords.insert(name, repo.insert("tKeyword",
                                              {{"iKeywordAppKey", f.b.app}, {"sKeywordName", name}},
                                              "iKeywordKey"));
        switch (kind) {
        case Kind::Process:
            record = repo.addProcess(f.b.version, f.b.planning, "Login");
            break;
        case Kind::Cycle:
            record = repo.addCycle(f.b.version, f.b.planning, "Nightly",
                                   {{"mCycleDesc", "every night"}, {"iCycleCreatorKey", f.b.user}});
            break;
        case Kind::Schedule:
            record = repo.addSchedule(f.b.environment, f.b.planning, "Weekend",
                                      {{"sScheduleDesc", "every weekend"},
                                       {"iScheduleCreatorKey", f.b.user},
                                       {"iScheduleLastModifierKey", f.b.user}});
            break;
        }
        for (const QString& name : assigned)
            repo.insert("tKeywordRel", {{"iKeywordRelKeywordKey", keywords.value(name)},
                                        {editor.ownerColumn, record}});
        repo.globals().CurrentUserKey = f.b.user;
        w = f.open(f.b.version);
        if (!w)
            return;
        MainWindowForm(w).SSMainTab->setCurrentIndex(editor.tab);
        auto* records = child<QAbstractItemView>(w, editor.records);
        pickEntry(records, 0, Pick::Mouse); // the one record of its kind
        available = child<QListWidget>(w, editor.available);
        selected = child<QListWidget>(w, editor.selected);
    }

    // A click on the entry `text` of `list`, with the keys a user holds down.
    void clickEntry(QListWidget* list, const QString& text, Qt::KeyboardModifiers keys = {})
    {
        const int row = ListIndexByText(list, text);
        QVERIFY2(row >= 0, qPrintable(list->objectName() + " has no entry " + text));
        showPagesOf(list);
        QApplication::processEvents();
        QListWidgetItem* entry = list->item(row);
        list->scrollToItem(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                          list->visualItemRect(entry).center());
        QApplication::processEvents();
    }

    // Picks the entries `texts` of `list` (a range: the first and the last of them).
    void pickSeveral(QListWidget* list, const QStringList& texts, Gesture how)
    {
        clickEntry(list, texts.first());
        if (how == Gesture::ShiftRange) {
            clickEntry(list, texts.last(), Qt::ShiftModifier);
            return;
        }
        for (const QString& t : texts.mid(1))
            clickEntry(list, t, Qt::ControlModifier);
    }

    // The button clicked; returns how many statements it sent to the repository.
    qint64 press(const char* button)
    {
        const qint64 before = f.repo.db().statementCount();
        click(child<QPushButton>(w, button));
        return f.repo.db().statementCount() - before;
    }

    // The names of the record's stored keywords, in row order.
    QStringList stored()
    {
        QSqlQuery q =
            f.repo.db().exec(QString("SELECT k.sKeywordName FROM tKeywordRel r JOIN tKeyword k "
                                     "ON k.iKeywordKey = r.iKeywordRelKeywordKey WHERE r.%1 = ? "
                                     "ORDER BY r.iKeywordRelKey")
                                 .arg(editor.ownerColumn),
                             {record});
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The keys the entries carry: row keys for a process, keyword keys for the others.
    QVector<int> carried(const QListWidget* list)
    {
        QVector<int> out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->data(Qt::UserRole).toInt();
        return out;
    }

    QVector<int> keysOf(const QStringList& names)
    {
        QVector<int> out;
        for (const QString& n : names)
            out << keywords.value(n);
        return out;
    }

    WindowFixture f;
    Editor editor;
    QHash<QString, int> keywords;
    int record = 0;
    frmMainForm* w = nullptr;
    QListWidget* available = nullptr;
    QListWidget* selected = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Gesture)

class tst_keywordlists : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void addTakesEverySelectedEntry_data();
    void addTakesEverySelectedEntry();
    void removeTakesEverySelectedEntry_data();
    void removeTakesEverySelectedEntry();
    void processRemoveKeepsWhatAnotherUserRemoved();
    void processAddThatFailsMovesNothing();
    void findNarrowsBothLists_data();
    void findNarrowsBothLists();
};

void tst_keywordlists::addTakesEverySelectedEntry_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QStringList>("moved"); // in the order they stood
    const QStringList clicks{"Gamma", "Alpha", "Epsilon"};
    const QStringList range{"Alpha", "Gamma"};
    const QStringList inOrder{"Alpha", "Gamma", "Epsilon"};
    const QStringList rangeMoved{"Alpha", "Beta", "Gamma"};
    QTest::newRow("process, Ctrl+clicks")
        << Kind::Process << Gesture::CtrlClicks << clicks << inOrder;
    QTest::newRow("cycle, Ctrl+clicks") << Kind::Cycle << Gesture::CtrlClicks << clicks << inOrder;
    QTest::newRow("schedule, Ctrl+clicks")
        << Kind::Schedule << Gesture::CtrlClicks << clicks << inOrder;
    QTest::newRow("process, Shift range")
        << Kind::Process << Gesture::ShiftRange << range << rangeMoved;
    QTest::newRow("cycle, Shift range")
        << Kind::Cycle << Gesture::ShiftRange << range << rangeMoved;
    QTest::newRow("schedule, Shift range")
        << Kind::Schedule << Gesture::ShiftRange << range << rangeMoved;
}

void tst_keywordlists::addTakesEverySelectedEntry()
{
    QFETCH(Kind, kind);
    QFETCH(Gesture, gesture);
    QFETCH(QStringList, picked);
    QFETCH(QStringList, moved);
    KeywordPage p(kind, {"Delta"});
    QVERIFY(p.w);
    QCOMPARE(entries(p.selected), QStringList({"Delta"}));
    QCOMPARE(entries(p.available), QStringList({"Alpha", "Beta", "Gamma", "Epsilon"}));

    p.pickSeveral(p.available, picked, gesture);
    QCOMPARE(selectedTexts(p.available), moved);
    const qint64 statements = p.press(p.editor.add);

    QCOMPARE(entries(p.selected), QStringList({"Delta"}) + moved);
    QStringList left{"Alpha", "Beta", "Gamma", "Epsilon"};
    for (const QString& m : moved)
        left.removeOne(m);
    QCOMPARE(entries(p.available), left);
    QVERIFY(p.available->selectedItems().isEmpty());
    QVERIFY(p.selected->selectedItems().isEmpty());
    QVERIFY(Prompt::asked().isEmpty());

    if (kind == Kind::Process) {
        // Stored at once, in one statement, each entry carrying its own new row.
        QCOMPARE(statements, 1);
        QCOMPARE(p.stored(), QStringList({"Delta"}) + moved);
        const QVector<int> rows = p.carried(p.selected);
        for (qsizetype i = 0; i < moved.size(); ++i)
            QCOMPARE(p.f.repo.count("tKeywordRel",
                                    "iKeywordRelKey = ? AND iKeywordRelKeywordKey = ? AND "
                                    "iKeywordRelProcessKey = ?",
                                    {rows[i + 1], p.keywords.value(moved[i]), p.record}),
                     1);
        return;
    }
    // Cycles and schedules: moved only, the record marked changed; Save stores them.
    QCOMPARE(statements, 0);
    QCOMPARE(p.stored(), QStringList({"Delta"}));
    QCOMPARE(p.carried(p.selected), p.keysOf(QStringList({"Delta"}) + moved));
    auto* save = child<QPushButton>(p.w, p.editor.save);
    QVERIFY(save->isEnabled());
    p.press(p.editor.save);
    QCOMPARE(p.stored(), QStringList({"Delta"}) + moved);
}

void tst_keywordlists::removeTakesEverySelectedEntry_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("process") << Kind::Process;
    QTest::newRow("cycle") << Kind::Cycle;
    QTest::newRow("schedule") << Kind::Schedule;
}

void tst_keywordlists::removeTakesEverySelectedEntry()
{
    QFETCH(Kind, kind);
    KeywordPage p(kind, {"Delta", "Alpha", "Gamma", "Beta"});
    QVERIFY(p.w);
    QCOMPARE(entries(p.selected), QStringList({"Delta", "Alpha", "Gamma", "Beta"}));

    p.pickSeveral(p.selected, {"Beta", "Delta", "Gamma"}, Gesture::CtrlClicks);
    // Removals are stored at once on every editor, in one statement.
    QCOMPARE(p.press(p.editor.remove), 1);

    QCOMPARE(entries(p.selected), QStringList({"Alpha"}));
    QCOMPARE(entries(p.available), QStringList({"Epsilon", "Delta", "Gamma", "Beta"}));
    QCOMPARE(p.carried(p.available), p.keysOf({"Epsilon", "Delta", "Gamma", "Beta"}));
    QVERIFY(p.available->selectedItems().isEmpty());
    QVERIFY(p.selected->selectedItems().isEmpty());
    QCOMPARE(p.stored(), QStringList({"Alpha"}));
    QVERIFY(!p.w->state().bRefreshing);
    QVERIFY(Prompt::asked().isEmpty());
    if (p.editor.save)
        QVERIFY(child<QPushButton>(p.w, p.editor.save)->isEnabled());

    // What went back can be added again.
    p.pickSeveral(p.available, {"Delta", "Beta"}, Gesture::CtrlClicks);
    p.press(p.editor.add);
    QCOMPARE(entries(p.selected), QStringList({"Alpha", "Delta", "Beta"}));
    QCOMPARE(entries(p.available), QStringList({"Epsilon", "Gamma"}));
}

void tst_keywordlists::processRemoveKeepsWhatAnotherUserRemoved()
{
    KeywordPage p(Kind::Process, {"Alpha", "Beta", "Gamma"});
    QVERIFY(p.w);
    p.f.repo.db().exec("DELETE FROM tKeywordRel WHERE iKeywordRelKeywordKey = ?",
                       {p.keywords.value("Beta")});
    p.pickSeveral(p.selected, {"Alpha", "Gamma"}, Gesture::ShiftRange);
    QCOMPARE(selectedTexts(p.selected), QStringList({"Alpha", "Beta", "Gamma"}));
    p.press(p.editor.remove);
    // The rows still there are removed; the one already gone is reported and its entry stays.
    QCOMPARE(Prompt::asked(),
             QStringList({"Error while removing Process Keyword: " + noCurrentRecordMessage()}));
    QCOMPARE(entries(p.selected), QStringList({"Beta"}));
    QCOMPARE(entries(p.available), QStringList({"Delta", "Epsilon", "Alpha", "Gamma"}));
    QCOMPARE(p.stored(), QStringList());
    QVERIFY(!p.w->state().bRefreshing);
}

void tst_keywordlists::processAddThatFailsMovesNothing()
{
    KeywordPage p(Kind::Process, {});
    QVERIFY(p.w);
    p.f.repo.failInsertsInto("tKeywordRel", "iKeywordRelKeywordKey", p.keywords.value("Gamma"));
    p.pickSeveral(p.available, {"Beta", "Gamma", "Delta"}, Gesture::CtrlClicks);
    p.press(p.editor.add);
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked()[0].startsWith("Error while adding process keyword: "),
             qPrintable(Prompt::asked()[0]));
    // One statement for the set: none of them was stored, none moved.
    QCOMPARE(p.stored(), QStringList());
    QCOMPARE(entries(p.selected), QStringList());
    QCOMPARE(entries(p.available), QStringList({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}));
    p.f.repo.clearFailures();
}

void tst_keywordlists::findNarrowsBothLists_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("process") << Kind::Process;
    QTest::newRow("cycle") << Kind::Cycle;
    QTest::newRow("schedule") << Kind::Schedule;
}

// Each keyword list has its find box; Select All takes only what it shows, and entries moved
// into a narrowed list are narrowed as they come.
void tst_keywordlists::findNarrowsBothLists()
{
    QFETCH(Kind, kind);
    KeywordPage p(kind, {"Delta"});
    QVERIFY(p.w);
    const QString available = QString(p.editor.available).mid(2);
    const QString selected = QString(p.editor.selected).mid(2);
    auto* findAvailable = child<QLineEdit>(p.w, qPrintable("txtFind" + available));
    auto* findSelected = child<QLineEdit>(p.w, qPrintable("txtFind" + selected));
    auto* count = child<QLabel>(p.w, qPrintable("lblFound" + available));
    showPagesOf(findAvailable);
    QTest::keyClicks(findAvailable, "A");
    QCOMPARE(shownEntries(p.available), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(count->text(), QString("3 of 4"));
    QTest::keyClicks(findSelected, "gam");
    QCOMPARE(shownEntries(p.selected), QStringList());
    p.available->setFocus();
    QTest::keyClick(p.available, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedTexts(p.available), QStringList({"Alpha", "Beta", "Gamma"}));
    p.press(p.editor.add);
    QCOMPARE(entries(p.selected), QStringList({"Delta", "Alpha", "Beta", "Gamma"}));
    QCOMPARE(shownEntries(p.selected), QStringList({"Gamma"}));
    QCOMPARE(entries(p.available), QStringList({"Epsilon"}));
    QCOMPARE(shownEntries(p.available), QStringList());
    QCOMPARE(count->text(), QString("0 of 1"));
    if (kind == Kind::Process)
        QCOMPARE(p.stored(), QStringList({"Delta", "Alpha", "Beta", "Gamma"}));
    findAvailable->clear();
    findSelected->clear();
    QCOMPARE(shownEntries(p.selected), QStringList({"Delta", "Alpha", "Beta", "Gamma"}));
    QCOMPARE(shownEntries(p.available), QStringList({"Epsilon"}));
    QVERIFY(!count->isVisible());
    QVERIFY(Prompt::asked().isEmpty());
}

TARSEL_TEST_MAIN(tst_keywordlists)
#include "tst_keywordlists.moc"
