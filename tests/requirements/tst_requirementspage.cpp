#include "MainWindowHarness.h"
#include "ReaderTesting.h"
#include "RequirementsFixture.h"
#include "RequirementsGrid.h"
#include "WindowFixture.h"
#include "common/ListFill.h"
#include "common/ListLookup.h"
#include "common/Prompt.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

const QString SaveQuestion = QStringLiteral("Save changes to Requirements?");
const QString ImportCaption =
    QStringLiteral("Import Requirements From Tab-Delimited Text or CSV File");
const QString ExportCaption = QStringLiteral("Export Requirements to Tab-Delimited Text File");
const QString Exported = QStringLiteral(
    "The Requirements have been exported to tab delimited text format in the file you selected");

QComboBox* requirementCombo(frmMainForm* w)
{
    return ProcessEditorForm(&w->processEditor()).cbProcessRequirement;
}

QStringList comboEntries(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i) + '=' + QString::number(c->itemData(i).toInt());
    return out;
}

int rowWith(QTableView* g, const QString& description)
{
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, 1).data().toString() == description)
            return r;
    return -1;
}

// A click on the row's header selects the row; Delete deletes the rows selected so.
void pressDelete(QTableView* g, int row)
{
    QHeaderView* header = g->verticalHeader();
    QApplication::processEvents();
    g->scrollTo(g->model()->index(row, 0));
    const int y = header->sectionViewportPosition(row) + header->sectionSize(row) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->width() / 2, y));
    QTest::keyClick(g, Qt::Key_Delete);
}

// Types and pastes into a cell's editor as a user does, then presses Enter.
void typeIntoCell(QTableView* g, int row, int column, const QString& typed, const QString& pasted)
{
    const QModelIndex index = g->model()->index(row, column);
    g->setCurrentIndex(index);
    g->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(index));
    QVERIFY2(editor, "no editor opened");
    editor->setFocus();
    QTest::keyClicks(editor, typed);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void click(frmMainForm* w, const char* button)
{
    QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class tst_requirementspage : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }

    void showsTheVersionsRequirements();
    void editsWaitForSave();
    void addedRows();
    void refillKeepsTheShownProcessRequirement();
    void refusedEdits_data();
    void refusedEdits();
    void caseOnlyRenames();
    void deleteStoredAndNewRows();
    void deleteOfAVanishedRow();
    void deleteNeedsRowsSelectedAsRows_data();
    void deleteNeedsRowsSelectedAsRows();
    void deletedRequirementIsNoChoice();
    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void cellsTakeCharacters_data();
    void cellsTakeCharacters();
    void saveWritesOnlyNewAndDirty();
    void failedSaveKeepsEdits();
    void exitPromptSaves();
    void exportThenImport();
    void formatByFilterAndExtension_data();
    void formatByFilterAndExtension();
    void reimportAsksOnce_data();
    void reimportAsksOnce();
    void filesOtherProgramsWrite_data();
    void filesOtherProgramsWrite();
    void tabExportBlanksLineBreaks();
    void importShowsEveryFormatFirst_data();
    void importShowsEveryFormatFirst();
    void importAsksFirstWhenEdited_data();
    void importAsksFirstWhenEdited();
    void importOfAMissingFile();
    void importErrorKeepsEarlierRows();
    void importCancelKeepsStoredRows();
    void exportReplacesAndReportsErrors();
    void cancelledChoicesChangeNothing();
    void findNarrowsTheGrid();
    void editAndDeleteWhileNarrowed();
};

void tst_requirementspage::showsTheVersionsRequirements()
{
    WindowFixture f;
    const int r2 = addRequirement(f.repo, f.b.version, "R2", "two");
    const int r1 = addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version2, "R9", "other version");
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    QCOMPARE(shown(g), QStringList({"R1|one", "R2|two", "*"}));
    QCOMPARE(g->model()->headerData(0, Qt::Horizontal).toString(), QString("Requirement"));
    QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString(), QString("Description"));
    QComboBox* c = requirementCombo(w);
    QCOMPARE(comboEntries(c), QStringList({"None=0", QStringLiteral("R1=%1").arg(r1),
                                           QStringLiteral("R2=%1").arg(r2)}));
    QCOMPARE(c->currentIndex(), -1);
    QCOMPARE(ComboIndexByItemData(c, r2), 2);
    QCOMPARE(c->findData(r1), 1);
    QCOMPARE(c->findData(0), 0);
    QVERIFY(!modified(w, PendingEdit::Requirements));
    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT")) {
        w->resize(900, 500);
        g->setCurrentIndex(g->model()->index(1, 1));
        w->grab().save(qEnvironmentVariable("TARSEL_SCREENSHOT") + "/requirements.png");
    }
}

void tst_requirementspage::editsWaitForSave()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    editCell(grid(w), 0, 1, "one edited");
    editCell(grid(w), 0, 0, "R1 renamed");
    QVERIFY(modified(w, PendingEdit::Requirements));
    QVERIFY(w->requirementsPage().store().IsDirty(0));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one"}));
    QCOMPARE(comboEntries(requirementCombo(w)).at(1).section('=', 0, 0),
             QString("R1")); // until saved

    click(w, "cmdSaveRequirements");
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1 renamed|one edited"}));
    QVERIFY(!modified(w, PendingEdit::Requirements));
    QVERIFY(!w->requirementsPage().store().IsDirty(0));
    QCOMPARE(comboEntries(requirementCombo(w)).at(1).section('=', 0, 0), QString("R1 renamed"));
    QCOMPARE(requirementCombo(w)->currentIndex(), -1);
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_requirementspage::addedRows()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    editCell(g, 1, 0, "R3");
    QCOMPARE(shown(g), QStringList({"R1|one", "R3| ", "*"}));
    QCOMPARE(g->currentIndex().row(), 1); // still on the added row
    const clsNameDescPair& s = w->requirementsPage().store();
    QVERIFY(s.IsNew(1));
    QCOMPARE(s.KeyOf(1), 0);
    editCell(g, 2, 0, "R4");
    editCell(g, 2, 1, "four");
    QCOMPARE(shown(g), QStringList({"R1|one", "R3| ", "R4|four", "*"}));
    QVERIFY(modified(w, PendingEdit::Requirements));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one"}));

    click(w, "cmdSaveRequirements");
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one", "R3| ", "R4|four"}));
    QVERIFY(!s.IsNew(1) && !s.IsNew(2));
    QVERIFY(s.KeyOf(1) > 0 && s.KeyOf(2) > 0);
    QCOMPARE(requirementCombo(w)->count(), 4);
}

// The process editor's choice survives a save of the requirements, unless it was deleted.
void tst_requirementspage::refillKeepsTheShownProcessRequirement()
{
    WindowFixture f;
    const int r1 = addRequirement(f.repo, f.b.version, "R1", "one");
    const int r2 = addRequirement(f.repo, f.b.version, "R2", "two");
    frmMainForm* w = f.open(f.b.version);
    QComboBox* c = requirementCombo(w);
    ListFill::select(c, ComboIndexByItemData(c, r2));
    editCell(grid(w), 0, 0, "R0");
    click(w, "cmdSaveRequirements");
    QCOMPARE(c->currentIndex(), 2);
    QCOMPARE(c->currentData().toInt(), r2);
    pressDelete(grid(w), 1);
    // The deleted requirement is no choice any more, at once; the process shows none.
    QCOMPARE(comboEntries(c), QStringList({"None=0", "R0=" + QString::number(r1)}));
    QCOMPARE(c->currentIndex(), -1);
    click(w, "cmdSaveRequirements");
    QCOMPARE(comboEntries(c).size(), 2);
    QCOMPARE(c->currentIndex(), -1);
    QVERIFY(!modified(w, PendingEdit::Process));
}

void tst_requirementspage::refusedEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Rows: 0 a stored row without a name, 1 R1, 2 R2, 3 the new-row line.
    const QString blank = "Requirement name cannot be blank";
    QTest::newRow("blank name") << 1 << 0 << "" << blank;
    QTest::newRow("another row's name") << 1 << 0 << "R2"
                                        << "R2 already exists!";
    QTest::newRow("description of a row without a name") << 0 << 1 << "x" << blank;
    QTest::newRow("description on the new line") << 3 << 1 << "x" << blank;
    QTest::newRow("existing name on the new line") << 3 << 0 << "R1"
                                                   << "R1 already exists!";
}

void tst_requirementspage::refusedEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, message);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version, "R2", "two");
    addRequirement(f.repo, f.b.version, "", "nameless");
    frmMainForm* w = f.open(f.b.version);
    const QStringList before = shown(grid(w));
    QCOMPARE(before, QStringList({"|nameless", "R1|one", "R2|two", "*"}));
    editCell(grid(w), row, column, text);
    QCOMPARE(Prompt::asked(), QStringList{message});
    QCOMPARE(shown(grid(w)), before);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!w->requirementsPage().store().IsDirty(i));
    QVERIFY(modified(w, PendingEdit::Requirements)); // set before the check
}

void tst_requirementspage::caseOnlyRenames()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "Alpha", "a");
    addRequirement(f.repo, f.b.version, "Beta", "b");
    frmMainForm* w = f.open(f.b.version);
    editCell(grid(w), 1, 0, "ALPHA"); // another row's name in other letters
    editCell(grid(w), 0, 0, "alpha"); // its own name in other letters
    QVERIFY(Prompt::asked().isEmpty());
    click(w, "cmdSaveRequirements");
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"alpha|a", "ALPHA|b"}));
}

void tst_requirementspage::deleteStoredAndNewRows()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "Dup", "first");
    addRequirement(f.repo, f.b.version, "Dup", "second");
    addRequirement(f.repo, f.b.version, "O'Brien", "quote");
    addRequirement(f.repo, f.b.version2, "Dup", "other version");
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);

    pressDelete(g, rowWith(g, "second"));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"Dup|first", "O'Brien|quote"}));
    QCOMPARE(shown(g), QStringList({"Dup|first", "O'Brien|quote", "*"}));
    pressDelete(g, rowWith(g, "quote"));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"Dup|first"}));

    editCell(g, 1, 0, "Unsaved");
    pressDelete(g, 1);
    QCOMPARE(shown(g), QStringList({"Dup|first", "*"}));
    pressDelete(g, 1); // the new-row line
    QCOMPARE(shown(g), QStringList({"Dup|first", "*"}));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"Dup|first"}));
    QCOMPARE(f.repo.count("tRequirement"), 2);
    QVERIFY(Prompt::asked().isEmpty());
    // Deleting needs no Save; the edit before it still does.
    QVERIFY(modified(w, PendingEdit::Requirements));
}

void tst_requirementspage::deleteOfAVanishedRow()
{
    WindowFixture f;
    const int key = addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    f.repo.db().exec("DELETE FROM tRequirement WHERE iRequirementKey = ?", {key});
    pressDelete(grid(w), 0);
    QCOMPARE(Prompt::asked(),
             QStringList{"Error removing Requirement: The record no longer exists: "
                         "another user may have deleted it."});
    QCOMPARE(shown(grid(w)), QStringList({"R1|one", "*"}));
    QVERIFY(!modified(w, PendingEdit::Requirements));
}

void tst_requirementspage::deleteNeedsRowsSelectedAsRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("column header") << "column";
    QTest::newRow("one cell") << "cell";
}

// A whole column or a cell selected is no row selected: Delete removes nothing.
void tst_requirementspage::deleteNeedsRowsSelectedAsRows()
{
    QFETCH(QString, how);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version, "R2", "two");
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    QApplication::processEvents();
    g->setFocus();
    if (how == "column") {
        // A click on its header sorts the grid: the column is selected directly.
        g->selectColumn(1);
        QVERIFY(g->selectionModel()->isColumnSelected(1, QModelIndex()));
    } else {
        const QRect cell = g->visualRect(g->model()->index(1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QVERIFY(g->currentIndex().isValid());
    QTest::keyClick(g, Qt::Key_Delete);
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one", "R2|two"}));
    QCOMPARE(shown(g), QStringList({"R1|one", "R2|two", "*"}));

    // The row selected by its header goes.
    pressDelete(g, 0);
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R2|two"}));
    QCOMPARE(shown(g), QStringList({"R2|two", "*"}));
    QVERIFY(Prompt::asked().isEmpty());
}

// The process editor offers what the grid holds: a row deleted there is gone from its choices
// at once, and a process saved afterwards cannot name it.
void tst_requirementspage::deletedRequirementIsNoChoice()
{
    WindowFixture f;
    const int r1 = addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version, "R2", "two");
    frmMainForm* w = f.open(f.b.version);
    QComboBox* c = requirementCombo(w);
    pressDelete(grid(w), 1);
    QCOMPARE(comboEntries(c), QStringList({"None=0", "R1=" + QString::number(r1)}));
    QCOMPARE(c->findText("R2"), -1);
}

void tst_requirementspage::tabLeavesTheGrid_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("leaves");
    // The last cell is the read-only Processes count of the add line.
    QTest::newRow("Tab from the last cell") << 2 << 2 << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+Tab from the first cell") << 0 << 0 << int(Qt::ControlModifier) << true;
    QTest::newRow("Tab inside") << 0 << 1 << int(Qt::NoModifier) << false;
}

// Tab goes round the cells, and from the last one (or with Ctrl from any) on to the buttons.
void tst_requirementspage::tabLeavesTheGrid()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, modifiers);
    QFETCH(bool, leaves);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version, "R2", "two");
    frmMainForm* w = f.open(f.b.version);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTableView* g = grid(w);
    g->setFocus();
    g->setCurrentIndex(g->model()->index(row, column));
    QTest::keyClick(g, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
    QWidget* focus = QApplication::focusWidget();
    if (!leaves) {
        QCOMPARE(focus, g);
        return;
    }
    QVERIFY(focus && focus != g && !g->isAncestorOf(focus));
    QVERIFY2(qobject_cast<QPushButton*>(focus), focus->metaObject()->className());
    QVERIFY(w->requirementsPage().isAncestorOf(focus));
}

void tst_requirementspage::cellsTakeCharacters_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString nul(1, QChar(u'\0'));
    QTest::newRow("name, emoji at the limit")
        << 0 << QString(31, 'n') << emoji + "xy" << QString(31, 'n') + emoji;
    QTest::newRow("description, emoji at the limit")
        << 1 << QString(63, 'd') << emoji + "xy" << QString(63, 'd') + emoji;
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("name, a family that does not fit whole")
        << 0 << QString(28, 'n') << family << QString(28, 'n');
    QTest::newRow("name, NUL") << 0 << "ab" << nul + "c" + nul << "abc";
    QTest::newRow("description, NUL") << 1 << "ab" << nul + "c"
                                      << "abc";
}

// Cells take what the import takes, in characters, never half of one, and no NULs.
void tst_requirementspage::cellsTakeCharacters()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTableView* g = grid(w);
    typeIntoCell(g, 0, column, typed, pasted); // the editor opens with its text selected
    QCOMPARE(g->model()->index(0, column).data().toString(), expected);
    click(w, "cmdSaveRequirements");
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(stored(f.repo, f.b.version),
             QStringList{column == 0 ? expected + "|one" : "R1|" + expected});
}

void tst_requirementspage::saveWritesOnlyNewAndDirty()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version, "R2", "two");
    frmMainForm* w = f.open(f.b.version);
    Db& db = f.repo.db();
    qint64 before = db.statementCount();
    click(w, "cmdSaveRequirements");
    const qint64 nothingToWrite = db.statementCount() - before;
    QVERIFY(!modified(w, PendingEdit::Requirements));

    editCell(grid(w), 0, 1, "one edited");
    editCell(grid(w), 2, 0, "R3");
    db.exec("UPDATE tRequirement SET sRequirementDesc = 'changed elsewhere' WHERE sRequirementName "
            "= 'R2'");
    before = db.statementCount();
    click(w, "cmdSaveRequirements");
    // The update, the insert, and the check of the one name given (R3).
    QCOMPARE(db.statementCount() - before, nothingToWrite + 3);
    QCOMPARE(stored(f.repo, f.b.version),
             QStringList({"R1|one edited", "R2|changed elsewhere", "R3| "}));
    QCOMPARE(shown(grid(w)), QStringList({"R1|one edited", "R2|changed elsewhere", "R3| ", "*"}));

    before = db.statementCount();
    click(w, "cmdSaveRequirements");
    QCOMPARE(db.statementCount() - before, nothingToWrite);
    QVERIFY(!modified(w, PendingEdit::Requirements));
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_requirementspage::failedSaveKeepsEdits()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    editCell(grid(w), 0, 1, "one edited"); // written before the failing insert
    editCell(grid(w), 1, 0, "R2");
    f.repo.failInsertsInto("tRequirement");
    click(w, "cmdSaveRequirements");
    QCOMPARE(Prompt::asked().size(), 1);
    QVERIFY2(Prompt::asked().first().startsWith("Error while saving Requirements: ") &&
                 Prompt::asked().first().contains("Injected failure"),
             qPrintable(Prompt::asked().first()));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one"}));
    QCOMPARE(shown(grid(w)), QStringList({"R1|one edited", "R2| ", "*"}));
    const clsNameDescPair& s = w->requirementsPage().store();
    QVERIFY(s.IsDirty(0) && s.IsNew(1));
    QVERIFY(modified(w, PendingEdit::Requirements));
    // Through the exit prompt the failure stops the exit.
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    QVERIFY(w->saveOrCancel(PendingEdit::Requirements));

    f.repo.clearFailures();
    Prompt::reset();
    click(w, "cmdSaveRequirements");
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one edited", "R2| "}));
}

void tst_requirementspage::exitPromptSaves()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    editCell(grid(w), 0, 1, "one edited");
    Prompt::setNextAnswer(Prompt::Answer::Yes);
    QVERIFY(!w->saveOrCancel(PendingEdit::Requirements));
    QCOMPARE(Prompt::asked(), QStringList{SaveQuestion});
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one edited"}));
    QVERIFY(!modified(w, PendingEdit::Requirements));
    QVERIFY(!w->state().bRefreshing);
}

void tst_requirementspage::exportThenImport()
{
    WindowFixture f;
    const QString longDesc(70, 'd');
    addRequirement(f.repo, f.b.version, "R2", longDesc);
    addRequirement(f.repo, f.b.version, "R1", QVariant());
    addRequirement(f.repo, f.b.version, QString::fromUtf8("R3 café"), "€");
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/requirements.txt";

    Prompt::setNextFileName(path);
    click(w, "cmdExportRequirements");
    QCOMPARE(Prompt::asked(), QStringList({ExportCaption, Exported}));
    QCOMPARE(readFile(path), "R1\t\r\nR2\t" + longDesc.toUtf8() + "\r\n" +
                                 QString::fromUtf8("R3 café\t€\r\n").toUtf8());

    Prompt::reset();
    Prompt::setNextFileName(path);
    Prompt::setNextChoice(1); // add them again
    click(w, "cmdImportRequirements");
    QCOMPARE(Prompt::asked(),
             QStringList({ImportCaption, "3 of the 3 requirements in the file already exist:",
                          "Imported 3 Requirements, 3 of them again: they already existed.\n"
                          "1 line(s) were shortened to fit (names to 32 characters, "
                          "descriptions to 64, NUL characters removed), the first at line 2."}));
    QCOMPARE(stored(f.repo, f.b.version).mid(3),
             QStringList({"R1|", "R2|" + longDesc.left(64), QString::fromUtf8("R3 café|€")}));
    QCOMPARE(grid(w)->model()->rowCount(), 7);
    QCOMPARE(requirementCombo(w)->count(), 7);
    QCOMPARE(requirementCombo(w)->currentIndex(), -1);
    QVERIFY(!modified(w, PendingEdit::Requirements));
}

void tst_requirementspage::formatByFilterAndExtension_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("csv");
    const QString tab = QStringLiteral("Tab-delimited text (*.txt)");
    const QString csv = QStringLiteral("CSV (*.csv)");
    QTest::newRow("csv filter, no extension") << "reqs" << csv << true;
    QTest::newRow("csv filter, .csv") << "reqs.csv" << csv << true;
    QTest::newRow("tab filter, .csv typed") << "reqs.csv" << tab << true;
    QTest::newRow("csv filter, .txt typed") << "reqs.txt" << csv << false;
    QTest::newRow("tab filter, no extension") << "reqs" << tab << false;
    QTest::newRow("upper-case extension") << "REQS.CSV" << tab << true;
}

// The dialogs offer both formats; the extension typed decides, else the filter chosen.
void tst_requirementspage::formatByFilterAndExtension()
{
    QFETCH(QString, file);
    QFETCH(QString, filter);
    QFETCH(bool, csv);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "a, \"b\"");
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + '/' + file;

    Prompt::setNextFileName(path, filter);
    click(w, "cmdExportRequirements");
    QCOMPARE(Prompt::asked(),
             QStringList(
                 {ExportCaption, csv ? QStringLiteral("The Requirements have been exported to CSV "
                                                      "format in the file you selected")
                                     : Exported}));
    QCOMPARE(readFile(path), csv ? QByteArray("\xEF\xBB\xBFRequirement,Description\r\n"
                                              "R1,\"a, \"\"b\"\"\"\r\n")
                                 : QByteArray("R1\ta, \"b\"\r\n"));

    Prompt::reset();
    Prompt::setNextFileName(path, filter);
    Prompt::setNextChoice(1); // add it again
    click(w, "cmdImportRequirements");
    QCOMPARE(
        Prompt::asked(),
        QStringList({ImportCaption, "1 of the 1 requirements in the file already exist:",
                     "Imported 1 Requirements, 1 of them again: they already existed." +
                         QString(csv ? "\nThe fields were read as separated by commas." : "")}));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|a, \"b\"", "R1|a, \"b\""}));
}

void tst_requirementspage::reimportAsksOnce_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("told");
    QTest::newRow("update their descriptions")
        << 0 << QStringList{"R1|file one", "R2|file two", "N1|new"}
        << "Imported 1 Requirements; 2 that already existed got their descriptions from the file.";
    QTest::newRow("add them again")
        << 1 << QStringList{"R1|one", "R2|two", "R1|file one", "N1|new", "R2|file two"}
        << "Imported 3 Requirements, 2 of them again: they already existed.";
    QTest::newRow("skip them") << 2 << QStringList{"R1|one", "R2|two", "N1|new"}
                               << "Imported 1 Requirements; 2 that already existed were skipped.";
    QTest::newRow("cancel writes nothing") << -1 << QStringList{"R1|one", "R2|two"} << QString();
}

// A file naming requirements the version has: one question before anything is written.
void tst_requirementspage::reimportAsksOnce()
{
    QFETCH(int, choice);
    QFETCH(QStringList, rows);
    QFETCH(QString, told);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    addRequirement(f.repo, f.b.version, "R2", "two");
    addRequirement(f.repo, f.b.version2, "N1", "another version's");
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/again.txt";
    writeFile(path, "R1\tfile one\r\nN1\tnew\r\nR2\tfile two\r\n");
    Prompt::setNextFileName(path);
    Prompt::setNextChoice(choice);
    click(w, "cmdImportRequirements");
    QStringList asked{ImportCaption, "2 of the 3 requirements in the file already exist:"};
    if (!told.isEmpty())
        asked << told;
    QCOMPARE(Prompt::asked(), asked);
    QCOMPARE(stored(f.repo, f.b.version), rows);
    QStringList grid = shown(::grid(w));
    QCOMPARE(grid.takeLast(), QString("*"));
    grid.sort(); // rows of one name come in either order
    rows.sort();
    QCOMPARE(grid, rows);
}

void tst_requirementspage::filesOtherProgramsWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("semicolon CSV")
        << "eu.csv" << QByteArray("Requirement;Description\r\nR-1;Order, then pay\r\nR-2;x\r\n")
        << QStringList{"R-1|Order, then pay", "R-2|x"}
        << QStringList{"Imported 2 Requirements.\nThe fields were read as separated by "
                       "semicolons."};
    QTest::newRow("a quote never closed")
        << "open.csv" << QByteArray("A,x\r\nB,\"open\r\nC,z\r\nD,w\r\n")
        << QStringList{"A|x", "C|z", "D|w"}
        << QStringList{"Imported 3 Requirements.\nThe fields were read as separated by commas.\n"
                       "1 record(s) with a quote that is never closed were not imported, the "
                       "first at line 2, where its quote opens; the lines after it were read as "
                       "records."};
    QTest::newRow("UTF-16 text") << "unicode.txt"
                                 << ReaderTesting::utf16(QString::fromUtf8("Café\t€ 5\r\nB\ty\r\n"))
                                 << QStringList{QString::fromUtf8("Café|€ 5"), "B|y"}
                                 << QStringList{};
    QTest::newRow("UTF-16 big-endian CSV")
        << "unicode.csv" << ReaderTesting::utf16(QString::fromUtf8("Café,\"€, 5\"\r\n"), true)
        << QStringList{QString::fromUtf8("Café|€, 5")}
        << QStringList{"Imported 1 Requirements.\nThe fields were read as separated by commas."};
}

// What spreadsheets and other programs write, read through the page as the user imports it.
void tst_requirementspage::filesOtherProgramsWrite()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, told);
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + '/' + file;
    writeFile(path, bytes);
    Prompt::setNextFileName(path);
    click(w, "cmdImportRequirements");
    QCOMPARE(Prompt::asked(), QStringList{ImportCaption} + told);
    QCOMPARE(stored(f.repo, f.b.version), rows);
}

// The tab format has no way to carry a line break: each one is written as a blank, and said.
void tst_requirementspage::tabExportBlanksLineBreaks()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "two\nlines");
    addRequirement(f.repo, f.b.version, "R2", "a\r\nb\rc");
    addRequirement(f.repo, f.b.version, "R3", "plain");
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/out.txt";
    Prompt::setNextFileName(path);
    click(w, "cmdExportRequirements");
    QCOMPARE(Prompt::asked(),
             QStringList({ExportCaption, Exported + "\n2 descriptions held line breaks, written as "
                                                    "blanks; CSV keeps them"}));
    QCOMPARE(readFile(path), QByteArray("R1\ttwo lines\r\nR2\ta b c\r\nR3\tplain\r\n"));

    // Read back, it is three requirements again.
    Prompt::reset();
    Prompt::setNextFileName(path);
    Prompt::setNextChoice(2); // skip them
    click(w, "cmdImportRequirements");
    QCOMPARE(Prompt::asked().mid(1, 1),
             QStringList{"3 of the 3 requirements in the file already exist:"});
    QCOMPARE(f.repo.count("tRequirement"), 3);
}

void tst_requirementspage::importShowsEveryFormatFirst_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("csv") << "reqs.csv" << QByteArray("Requirement,Description\r\nN1,\"a, b\"\r\n");
    QTest::newRow("tab-delimited") << "reqs.txt" << QByteArray("N1\ta, b\r\n");
}

// The chooser opens on a filter that shows both kinds of file, and a file chosen under it is
// read in the format its extension names.
void tst_requirementspage::importShowsEveryFormatFirst()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + '/' + file;
    writeFile(path, content);
    Prompt::setNextFileName(path); // under the filter the chooser opened on
    click(w, "cmdImportRequirements");
    // A CSV file's import says which separator it read.
    QCOMPARE(Prompt::asked().value(0), ImportCaption);
    QCOMPARE(Prompt::asked().size(), file.endsWith(".csv") ? 2 : 1);
    QCOMPARE(Prompt::fileFilters(),
             QStringList({"All supported (*.txt *.csv);;Tab-delimited text (*.txt);;CSV (*.csv)"}));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"N1|a, b"}));
}

void tst_requirementspage::importAsksFirstWhenEdited_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<bool>("changed");
    QTest::newRow("yes saves, then imports")
        << int(Prompt::Answer::Yes) << QStringList{SaveQuestion, ImportCaption}
        << QStringList{"R1|edited", "N1|D1"} << QStringList{"N1|D1", "R1|edited", "*"} << false;
    QTest::newRow("no drops the edit")
        << int(Prompt::Answer::No) << QStringList{SaveQuestion, ImportCaption}
        << QStringList{"R1|one", "N1|D1"} << QStringList{"N1|D1", "R1|one", "*"} << false;
    QTest::newRow("cancel stops the import")
        << int(Prompt::Answer::Cancel) << QStringList{SaveQuestion} << QStringList{"R1|one"}
        << QStringList{"R1|edited", "*"} << true;
}

void tst_requirementspage::importAsksFirstWhenEdited()
{
    QFETCH(int, answer);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, grid);
    QFETCH(bool, changed);
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/in.txt";
    writeFile(path, "N1\tD1\r\n");
    editCell(::grid(w), 0, 1, "edited");
    Prompt::setNextAnswer(Prompt::Answer(answer));
    if (asked.contains(ImportCaption))
        Prompt::setNextFileName(path);
    click(w, "cmdImportRequirements");
    QCOMPARE(Prompt::asked(), asked);
    QCOMPARE(stored(f.repo, f.b.version), rows);
    QCOMPARE(shown(::grid(w)), grid);
    QCOMPARE(modified(w, PendingEdit::Requirements), changed);
}

void tst_requirementspage::importOfAMissingFile()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/missing.txt";
    Prompt::setNextFileName(path);
    click(w, "cmdImportRequirements");
    QCOMPARE(Prompt::asked(), QStringList({ImportCaption, "Error while initializing Requirement "
                                                          "import: No such file or directory"}));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(f.repo.count("tRequirement"), 0);
}

void tst_requirementspage::importErrorKeepsEarlierRows()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/in.txt";
    writeFile(path, "N1\tD1\r\nN2\tD2\r\nN3\tD3\r\nN4\tD4\r\n\tskipped\r\n");
    f.repo.failInsertsInto("tRequirement", "sRequirementName", "N3");
    Prompt::setNextFileName(path);
    click(w, "cmdImportRequirements");
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY2(Prompt::asked().at(1).startsWith("Error while Importing Requirements: ") &&
                 Prompt::asked().at(1).contains("Injected failure"),
             qPrintable(Prompt::asked().at(1)));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"N1|D1", "N2|D2"}));
    QCOMPARE(shown(grid(w)), QStringList({"N1|D1", "N2|D2", "*"}));
}

// A file large enough for the progress dialog; its Cancel keeps what was stored.
void tst_requirementspage::importCancelKeepsStoredRows()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/big.txt";
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += QStringLiteral("Requirement %1\tDescription of requirement %1\r\n")
                     .arg(i, 6, 10, QChar('0'))
                     .toUtf8();
    writeFile(path, bytes);
    bool cancelled = false;
    QTimer::singleShot(0, w, [&] {
        if (auto* d = w->findChild<QProgressDialog*>()) {
            d->cancel();
            cancelled = true;
        }
    });
    Prompt::setNextFileName(path);
    click(w, "cmdImportRequirements");
    QVERIFY(cancelled);
    const int rows = f.repo.count("tRequirement");
    QVERIFY(rows > 0 && rows < 40000);
    QCOMPARE(Prompt::asked(),
             QStringList({ImportCaption, QStringLiteral("The import was cancelled. %1 "
                                                        "Requirements were stored.")
                                             .arg(rows)}));
    QCOMPARE(grid(w)->model()->rowCount(), rows + 1);
}

void tst_requirementspage::exportReplacesAndReportsErrors()
{
    WindowFixture f;
    frmMainForm* w = f.open(f.b.version);
    const QString path = f.repo.folder() + "/old.txt";
    writeFile(path, QByteArray(4096, 'o'));
    Prompt::setNextFileName(path);
    click(w, "cmdExportRequirements"); // a version without requirements
    QCOMPARE(Prompt::asked(), QStringList({ExportCaption, Exported}));
    QCOMPARE(readFile(path), QByteArray());

    Prompt::reset();
    Prompt::setNextFileName(f.repo.folder() + "/no/such/folder.txt");
    click(w, "cmdExportRequirements");
    QCOMPARE(Prompt::asked().size(), 2);
    QVERIFY2(Prompt::asked().at(1).startsWith("Error while exporting Requirements: "),
             qPrintable(Prompt::asked().at(1)));
}

void tst_requirementspage::cancelledChoicesChangeNothing()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R1", "one");
    frmMainForm* w = f.open(f.b.version);
    editCell(grid(w), 0, 1, "edited");
    Prompt::setNextAnswer(Prompt::Answer::No);
    Prompt::setNextFileName(QString()); // cancelled
    click(w, "cmdImportRequirements");
    Prompt::setNextFileName(QString());
    click(w, "cmdExportRequirements");
    QCOMPARE(Prompt::asked(), QStringList({SaveQuestion, ImportCaption, ExportCaption}));
    QCOMPARE(shown(grid(w)), QStringList({"R1|edited", "*"})); // nothing reloaded
    QVERIFY(modified(w, PendingEdit::Requirements));
    QCOMPARE(stored(f.repo, f.b.version), QStringList({"R1|one"}));
}

// The find box above the grid: the requirements whose name or description holds the text, the
// line for a new one always last, the vertical header still numbering the whole list.
void tst_requirementspage::findNarrowsTheGrid()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "R-100 Login", "sign in");
    addRequirement(f.repo, f.b.version, "R-200 Print", "the LOGIN page printed");
    addRequirement(f.repo, f.b.version, "R-300 Export", "to a file");
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    auto* find = child<QLineEdit>(w, "txtFindRequirements");
    auto* count = child<QLabel>(w, "lblFoundRequirements");
    QTest::keyClicks(find, "login");
    QCOMPARE(shown(g),
             QStringList({"R-100 Login|sign in", "R-200 Print|the LOGIN page printed", "*"}));
    QCOMPARE(count->text(), QString("2 of 3"));
    QCOMPARE(g->model()->headerData(1, Qt::Vertical).toString(), QString("2"));
    QTest::keyClicks(find, " p");
    QCOMPARE(shown(g), QStringList({"R-200 Print|the LOGIN page printed", "*"}));
    QCOMPARE(count->text(), QString("1 of 3"));
    // A name and a description are not one text.
    find->clear();
    QTest::keyClicks(find, "login sign");
    QCOMPARE(shown(g), QStringList({"*"}));
    QCOMPARE(count->text(), QString("0 of 3"));
    // Sorted while narrowed: still narrowed.
    find->clear();
    QTest::keyClicks(find, "R-");
    g->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    QCOMPARE(shown(g, 1), QStringList({"R-300 Export", "R-200 Print", "R-100 Login", "*"}));
    QTest::keyClicks(find, "1");
    QCOMPARE(shown(g, 1), QStringList({"R-100 Login", "*"}));
    // Down goes to the first match, Enter to the only one.
    find->setFocus();
    QTest::keyClick(find, Qt::Key_Down);
    QCOMPARE(g->currentIndex().data().toString(), QString("R-100 Login"));
    find->clear();
    QCOMPARE(shown(g, 1), QStringList({"R-300 Export", "R-200 Print", "R-100 Login", "*"}));
    QVERIFY(!count->isVisible());
    QVERIFY(Prompt::asked().isEmpty());
    QVERIFY(!modified(w, PendingEdit::Requirements));
}

// Edits and deletions in a narrowed grid go to the requirement shown, not to the one at the same
// place of the whole list; an edited row stays in sight.
void tst_requirementspage::editAndDeleteWhileNarrowed()
{
    WindowFixture f;
    addRequirement(f.repo, f.b.version, "A first", "one");
    addRequirement(f.repo, f.b.version, "B second", "two");
    addRequirement(f.repo, f.b.version, "C third", "three");
    addRequirement(f.repo, f.b.version, "D fourth", "four");
    frmMainForm* w = f.open(f.b.version);
    QTableView* g = grid(w);
    auto* find = child<QLineEdit>(w, "txtFindRequirements");
    QTest::keyClicks(find, "th");
    QCOMPARE(shown(g), QStringList({"C third|three", "D fourth|four", "*"}));
    editCell(g, 0, 1, "3");
    QCOMPARE(shown(g), QStringList({"C third|3", "D fourth|four", "*"}));
    // A new requirement typed on the last line.
    editCell(g, 2, 0, "E new");
    QCOMPARE(shown(g), QStringList({"C third|3", "D fourth|four", "E new| ", "*"}));
    pressDelete(g, 1);
    QCOMPARE(stored(f.repo, f.b.version),
             QStringList({"A first|one", "B second|two", "C third|three"}));
    click(w, "cmdSaveRequirements");
    QVERIFY(Prompt::asked().isEmpty());
    QCOMPARE(stored(f.repo, f.b.version),
             QStringList({"A first|one", "B second|two", "C third|3", "E new| "}));
    find->clear();
    QCOMPARE(shown(g), QStringList({"A first|one", "B second|two", "C third|3", "E new| ", "*"}));
}

TARSEL_TEST_MAIN(tst_requirementspage)
#include "tst_requirementspage.moc"
