#include "MainWindowHarness.h"
#include "common/ListFill.h"
#include "common/Prompt.h"
#include "cycles/CycleEditor.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "schedules/ScheduleEditor.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

// The limited boxes of the three editors, driven with real keys and a real paste.
namespace {

const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
const QString Nul(1, QChar(u'\0'));
const QString Flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); // two regional indicators

struct Box {
    int tab;
    const char* list;
    const char* name; // the record's name box
    const char* box;  // the box under test
    const char* save;
    const char* table;
    const char* key;
    const char* column;
};

const Box Boxes[] = {
    {1, "lbProcessList", "txtProcessName", "txtProcessName", "cmdSaveProcessHeader", "tProcess",
     "iProcessKey", "sProcessName"},
    {1, "lbProcessList", "txtProcessName", "txtProcessDesc", "cmdSaveProcessHeader", "tProcess",
     "iProcessKey", "mProcessDesc"},
    {2, "lbCycleList", "txtCycleName", "txtCycleName", "cmdSaveCycleHeader", "tCycle", "iCycleKey",
     "sCycleName"},
    {2, "lbCycleList", "txtCycleName", "txtCycleDesc", "cmdSaveCycleHeader", "tCycle", "iCycleKey",
     "mCycleDesc"},
    {3, "lbScheduleList", "txtScheduleName", "txtScheduleName", "cmdSaveSchedule", "tSchedule",
     "iScheduleKey", "sScheduleName"},
    {3, "lbScheduleList", "txtScheduleName", "txtScheduleDesc", "cmdSaveSchedule", "tSchedule",
     "iScheduleKey", "sScheduleDesc"},
};

QString textOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
}

void cursorToEnd(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->end(false);
    else
        qobject_cast<QPlainTextEdit*>(w)->moveCursor(QTextCursor::End);
}

void paste(QWidget* w, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// The last row written to the box's table.
QString storedText(TestRepo& repo, const Box& b)
{
    return repo
        .value(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC").arg(b.column, b.table, b.key))
        .toString();
}

class Page {
public:
    Page(TestRepo& repo, const TestRepo::Basics& b, const Box& box)
        : m_harness(repo)
        , m_box(box)
    {
        repo.globals().CurrentUserKey = b.user;
        w = m_harness.open(b.version);
        if (!w)
            return;
        MainWindowForm(w).SSMainTab->setCurrentIndex(box.tab);
        w->activateWindow();
        active = QTest::qWaitForWindowActive(w);
    }
    QWidget* widget(const char* name) { return w->findChild<QWidget*>(QLatin1String(name)); }
    QWidget* box() { return widget(m_box.box); }
    void type(QWidget* target, const QString& text)
    {
        target->setFocus();
        QTest::keyClicks(target, text);
    }
    void save() { QTest::mouseClick(widget(m_box.save), Qt::LeftButton); }
    void open(int key)
    {
        auto* list = w->findChild<QAbstractItemView*>(QLatin1String(m_box.list));
        pickEntry(list, ListFill::rowOfKey(list, key), Pick::Mouse);
    }

    frmMainForm* w = nullptr;
    bool active = false;

private:
    MainWindowHarness m_harness;
    const Box& m_box;
};

} // namespace

class tst_textlimits : public QObject {
    Q_OBJECT
private slots:
    void init() { Prompt::reset(); }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
    }
    void longStoredTextStaysWhole_data();
    void longStoredTextStaysWhole();
    void pastedTextFits_data();
    void pastedTextFits();
};

void tst_textlimits::longStoredTextStaysWhole_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("limit");
    // The schedule's description column holds no more than its box (255 characters).
    const int limits[] = {32, 255, 32, 255, 32};
    for (int i = 0; i < 5; ++i)
        QTest::newRow(Boxes[i].box) << i << limits[i];
}

// Another module stored more than the box takes: typing adds nothing, and what the user removes
// is gone, but the rest stays whole, also in what Save stores.
void tst_textlimits::longStoredTextStaysWhole()
{
    QFETCH(int, box);
    QFETCH(int, limit);
    const Box& b = Boxes[box];
    TestRepo repo;
    const auto basics = repo.seedBasics();
    const bool nameBox = QByteArray(b.box) == b.name;
    const QString longText = QString(limit + 45, 'l') + "end";
    const QString name = nameBox ? longText : QStringLiteral("Long");
    const QString desc = nameBox ? QStringLiteral("about") : longText;
    int key = 0;
    if (b.tab == 1)
        key = repo.addProcess(basics.version, basics.planning, name, {{"mProcessDesc", desc}});
    else if (b.tab == 2)
        key = repo.addCycle(basics.version, basics.planning, name,
                            {{"mCycleDesc", desc}, {"iCycleCreatorKey", basics.user}});
    else
        key = repo.addSchedule(basics.environment, basics.planning, name,
                               {{"sScheduleDesc", desc},
                                {"iScheduleCreatorKey", basics.user},
                                {"iScheduleLastModifierKey", basics.user}});
    Page page(repo, basics, b);
    QVERIFY(page.w);
    QVERIFY(page.active);
    page.open(key);
    QWidget* w = page.box();
    QCOMPARE(textOf(w), longText);

    w->setFocus();
    cursorToEnd(w);
    QTest::keyClick(w, Qt::Key_X);
    QCOMPARE(textOf(w), longText);
    QTest::keyClick(w, Qt::Key_Backspace);
    const QString shorter = longText.chopped(1);
    QCOMPARE(textOf(w), shorter);
    QTest::keyClick(w, Qt::Key_Y); // the room the user made is not taken back by typing
    QCOMPARE(textOf(w), shorter);
    // Removing from the middle keeps the end.
    w->setFocus();
    cursorToEnd(w);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w, Qt::Key_Left);
    QTest::keyClick(w, Qt::Key_Backspace);
    const QString edited = longText.left(limit + 44) + "en";
    QCOMPARE(textOf(w), edited);

    page.save();
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(storedText(repo, b), edited);
}

void tst_textlimits::pastedTextFits_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    const int limits[] = {32, 255, 32, 255, 32, 255};
    for (int i = 0; i < 6; ++i) {
        const QString before(limits[i] - 1, 'a');
        // The emoji is the last character that fits: whole, and nothing after it.
        QTest::addRow("%s emoji at the limit", Boxes[i].box)
            << i << before << Emoji + "bc" << before + Emoji;
        QTest::addRow("%s emoji past the limit", Boxes[i].box)
            << i << before + "a" << Emoji << before + "a";
        QTest::addRow("%s NUL", Boxes[i].box) << i << "ab" << Nul + "c" + Nul + "d"
                                              << "abcd";
        // Characters as people see them stay whole: none of a flag (two characters) or of a
        // letter and its accent goes in when all of it does not fit.
        QTest::addRow("%s flag past the limit", Boxes[i].box)
            << i << before << Flag << before;
        QTest::addRow("%s accent past the limit", Boxes[i].box)
            << i << before << QStringLiteral("e\u0301") << before;
    }
}

// Typed and pasted text counts in characters, never cut inside one; NULs never get in, so both
// engines store the same text.
void tst_textlimits::pastedTextFits()
{
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    const Box& b = Boxes[box];
    TestRepo repo;
    const auto basics = repo.seedBasics();
    Page page(repo, basics, b);
    QVERIFY(page.w);
    QVERIFY(page.active);
    QWidget* w = page.box();
    if (QByteArray(b.box) != b.name)
        page.type(page.widget(b.name), "Fresh");
    page.type(w, typed);
    paste(w, pasted);
    QCOMPARE(textOf(w), expected);
    page.save();
    QVERIFY2(Prompt::asked().isEmpty(), qPrintable(Prompt::asked().join('|')));
    QCOMPARE(storedText(repo, b), expected);
}

TARSEL_TEST_MAIN(tst_textlimits)
#include "tst_textlimits.moc"
