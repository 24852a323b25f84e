#include "MainWindowHarness.h"
#include "RequirementsFixture.h"
#include "RequirementsGrid.h"
#include "UserActions.h"
#include "WindowFixture.h"
#include "common/Prompt.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementModels.h"
#include "requirements/RequirementsPage.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

// The grid's "Processes" column: how many processes name each requirement, read-only and
// sortable, without disturbing the two edited columns.
class tst_requirementscoverage : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void countsAreShownAndReadOnly();
    void sortedGridStillEditsTheRightRows();
    void countsFollowTheProcessesSavedHere();
    void othersChangesShowAtTheReload();
    void sortKeepsTheCurrentEntry_data();
    void sortKeepsTheCurrentEntry();
    void textsSortByTheirCharacters_data();
    void textsSortByTheirCharacters();
};

namespace {

// Each row as "name|description|count"; the new-row line as "*".
constexpr int WithCounts = 3;

void addNaming(TestRepo& repo, const TestRepo::Basics& b, const QString& name, int requirement)
{
    // Every reference but the requirement set to none, so the process editor can open it.
    repo.addProcess(b.version, b.planning, name, {{"iProcessRequirementKey", requirement}});
}

void clickHeader(QTableView* g, int section)
{
    QHeaderView* h = g->horizontalHeader();
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
}

struct Seeded {
    int alpha, beta, gamma;
};

// Alpha is named by two processes, Beta by none, Gamma by one.
Seeded seed(TestRepo& repo, const TestRepo::Basics& b)
{
    const Seeded s{addRequirement(repo, b.version, "Alpha", "first"),
                   addRequirement(repo, b.version, "Beta", "second"),
                   addRequirement(repo, b.version, "Gamma", "third")};
    addNaming(repo, b, "P1", s.alpha);
    addNaming(repo, b, "P2", s.alpha);
    addNaming(repo, b, "P3", s.gamma);
    return s;
}

} // namespace

void tst_requirementscoverage::countsAreShownAndReadOnly()
{
    WindowFixture f;
    seed(f.repo, f.b);
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    QCOMPARE(g->model()->headerData(2, Qt::Horizontal).toString(), QString("Processes"));
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|0", "Gamma|third|1", "*"}));

    const QModelIndex count = g->model()->index(0, 2);
    QVERIFY(!(count.flags() & Qt::ItemIsEditable));
    QVERIFY(!g->model()->setData(count, "7"));
    g->setCurrentIndex(count);
    g->edit(count);
    QVERIFY(!g->indexWidget(count));
    QVERIFY(!modified(w, PendingEdit::Requirements));

    // A row typed on the new line is not stored yet: no count until it is saved.
    editCell(g, 3, 0, "Delta");
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|0", "Gamma|third|1", "Delta| |", "*"}));
    QTest::mouseClick(RequirementsPageForm(&w->requirementsPage()).cmdSaveRequirements,
                      Qt::LeftButton);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|0", "Delta| |0", "Gamma|third|1", "*"}));
}

void tst_requirementscoverage::sortedGridStillEditsTheRightRows()
{
    WindowFixture f;
    const Seeded s = seed(f.repo, f.b);
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);

    clickHeader(g, 2);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Beta|second|0", "Gamma|third|1", "Alpha|first|2", "*"}));
    clickHeader(g, 2);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Gamma|third|1", "Beta|second|0", "*"}));
    clickHeader(g, 1);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|0", "Gamma|third|1", "*"}));
    clickHeader(g, 1);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Gamma|third|1", "Beta|second|0", "Alpha|first|2", "*"}));
    QVERIFY(!modified(w, PendingEdit::Requirements));

    // Edits and Delete reach the row the user sees.
    editCell(g, 0, 1, "third, edited");
    // Delete takes the rows selected by their headers.
    QHeaderView* rows = g->verticalHeader();
    const int y = rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(rows->width() / 2, y));
    QTest::keyClick(g, Qt::Key_Delete);
    QCOMPARE(shown(g, WithCounts), QStringList({"Gamma|third, edited|1", "Alpha|first|2", "*"}));
    QCOMPARE(f.repo.count("tRequirement", "iRequirementKey = ?", {s.beta}), 0);
    QTest::mouseClick(RequirementsPageForm(&w->requirementsPage()).cmdSaveRequirements,
                      Qt::LeftButton);
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"Alpha|first", "Gamma|third, edited"}));
    // The reload after Save keeps the order the user chose.
    QCOMPARE(shown(g, WithCounts), QStringList({"Gamma|third, edited|1", "Alpha|first|2", "*"}));
}

// Save, Save As and Delete of a process in the Process tab: the rows of the requirements it
// named before and after show their new counts, with no other row read again.
void tst_requirementscoverage::countsFollowTheProcessesSavedHere()
{
    WindowFixture f;
    seed(f.repo, f.b);
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    clickHeader(g, 2); // sorted by the counts: a count that changes stays in its row
    ProcessEditorForm ui(&w->processEditor());
    MainWindowForm(w).SSMainTab->setCurrentIndex(1);

    pick(ui.lbProcessList, "P1");
    choose(ui.cbProcessRequirement, "Beta");
    click(ui.cmdSaveProcessHeader);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Beta|second|1", "Gamma|third|1", "Alpha|first|1", "*"}));

    pick(ui.lbProcessList, "P3");
    ui.txtProcessName->setFocus();
    ui.txtProcessName->selectAll();
    QTest::keyClicks(ui.txtProcessName, "P3 copy");
    click(ui.cmdSaveProcessAs);
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Beta|second|1", "Gamma|third|2", "Alpha|first|1", "*"}));

    pick(ui.lbProcessList, "P2");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    click(ui.cmdDeleteProcessHeader);
    QCOMPARE(Prompt::asked().size(), 1);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Beta|second|1", "Gamma|third|2", "Alpha|first|0", "*"}));
}

// Another user's process reaches the counts when the grid is reloaded (its Save), not at every
// show of the tab, which reads nothing.
void tst_requirementscoverage::othersChangesShowAtTheReload()
{
    WindowFixture f;
    const Seeded s = seed(f.repo, f.b);
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    addNaming(f.repo, f.b, "P4", s.beta);
    const qint64 before = w->globals().repo().statementCount();
    MainWindowForm(w).SSMainTab->setCurrentIndex(0);
    QCOMPARE(w->globals().repo().statementCount(), before);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|0", "Gamma|third|1", "*"}));
    QTest::mouseClick(RequirementsPageForm(&w->requirementsPage()).cmdSaveRequirements,
                      Qt::LeftButton);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|1", "Gamma|third|1", "*"}));
}

void tst_requirementscoverage::sortKeepsTheCurrentEntry_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("expected");
    // Rows by the counts: Beta, Gamma, Alpha, then the new line.
    QTest::newRow("a stored row") << 2 << 0 << "" << 2;
    QTest::newRow("another column") << 1 << 2 << "" << 1;
    QTest::newRow("the new line") << 2 << 3 << "" << 3;
    // Narrowed to Alpha and Gamma ("first", "third").
    QTest::newRow("narrowed") << 2 << 0 << "ir" << 1;
}

void tst_requirementscoverage::sortKeepsTheCurrentEntry()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, find);
    QFETCH(int, expected);
    WindowFixture f;
    seed(f.repo, f.b);
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    if (!find.isEmpty())
        QTest::keyClicks(w->requirementsPage().findChild<QLineEdit*>("txtFindRequirements"), find);
    const QModelIndex current = g->model()->index(row, column);
    const QString text = current.data().toString();
    const bool addLine = g->model()->headerData(row, Qt::Vertical).toString() == "*";
    g->setCurrentIndex(current);
    clickHeader(g, 2);
    QCOMPARE(g->currentIndex().row(), expected);
    QCOMPARE(g->currentIndex().column(), column);
    // Narrowed, the rows found are still the ones shown, in the new order.
    if (!find.isEmpty())
        QCOMPARE(shown(g, 1), QStringList({"Gamma", "Alpha", "*"}));
    // What was selected would name other entries now: nothing stays selected.
    QVERIFY(g->selectionModel()->selectedIndexes().isEmpty());
    if (addLine)
        QCOMPARE(g->model()->headerData(expected, Qt::Vertical).toString(), QString("*"));
    else
        QCOMPARE(g->currentIndex().data().toString(), text);
}

void tst_requirementscoverage::textsSortByTheirCharacters_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("ascending") << int(Qt::AscendingOrder);
    QTest::newRow("descending") << int(Qt::DescendingOrder);
}

// Texts alike in their first bytes, texts repeated, letters beyond ASCII: in the order of their
// characters, and equal texts in the order they stood, whichever way.
void tst_requirementscoverage::textsSortByTheirCharacters()
{
    QFETCH(int, order);
    const QStringList texts{"Login: users must sign in again",
                            "Login: users must sign in",
                            "Login: users must sign in again",
                            "Login: users must",
                            QString::fromUtf8("\xc3\x84rger \xc3\xbcber Umlaute"),
                            "Login: users must sign in again!",
                            "",
                            "a",
                            "Login: users must sign in again",
                            "login: lower case",
                            QString::fromUtf8("Login: users must sign in \xc3\xa0 gain")};
    clsNameDescPair store;
    for (int i = 0; i < texts.size(); ++i)
        store.Add(QString("R%1").arg(i), texts[i], i + 1, false);
    RequirementsGridModel grid(store, [](int, int, const QString&) { return true; });
    grid.sort(clsNameDescPair::FieldDesc, Qt::SortOrder(order));

    QList<int> expected;
    for (int i = 0; i < texts.size(); ++i)
        expected << i;
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const int c = texts[a].toUtf8().compare(texts[b].toUtf8());
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QStringList shownOrder, expectedOrder;
    for (int i = 0; i < texts.size(); ++i) {
        shownOrder << QString::number(store.KeyOf(i) - 1) + ' ' + store.GetValue(i, 1);
        expectedOrder << QString::number(expected[i]) + ' ' + texts[expected[i]];
    }
    QCOMPARE(shownOrder, expectedOrder);
}

TARSEL_TEST_MAIN(tst_requirementscoverage)
#include "tst_requirementscoverage.moc"
