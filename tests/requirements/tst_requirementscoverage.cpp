#include "MainWindowHarness.h"
#include "RequirementsFixture.h"
#include "RequirementsGrid.h"
#include "WindowFixture.h"
#include "common/Prompt.h"
#include "mainwindow/frmMainForm.h"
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
    void countsFollowWhenThePageIsShownAgain();
};

namespace {

// Each row as "name|description|count"; the new-row line as "*".
constexpr int WithCounts = 3;

void addNaming(TestRepo& repo, const TestRepo::Basics& b, const QString& name, int requirement)
{
    repo.insert("tProcess", {{"sProcessName", name},
                             {"iProcessVerKey", b.version},
                             {"iProcessType", 0},
                             {"iProcessStatusKey", b.planning},
                             {"iProcessRequirementKey", requirement},
                             {"iProcessRecordKey", 0},
                             {"sProcessData", ""}});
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
    QVERIFY(!w->state().bRequirementsChanged);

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
    QVERIFY(!w->state().bRequirementsChanged);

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

void tst_requirementscoverage::countsFollowWhenThePageIsShownAgain()
{
    WindowFixture f;
    const Seeded s = seed(f.repo, f.b);
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    MainWindowForm(w).SSMainTab->setCurrentIndex(1);
    addNaming(f.repo, f.b, "P4", s.beta);
    MainWindowForm(w).SSMainTab->setCurrentIndex(0);
    QCOMPARE(shown(g, WithCounts),
             QStringList({"Alpha|first|2", "Beta|second|1", "Gamma|third|1", "*"}));
}

TARSEL_TEST_MAIN(tst_requirementscoverage)
#include "tst_requirementscoverage.moc"
