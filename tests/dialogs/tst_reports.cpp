#include "FullDisk.h"
#include "MainWindowHarness.h"
#include "ReportFixture.h"
#include "common/Prompt.h"
#include "common/WaitCursor.h"
#include "cycles/CycleEditor.h"
#include "dialogs/ReportBuilder.h"
#include "dialogs/ReportChoice.h"
#include "dialogs/ReportComponent.h"
#include "dialogs/ReportPrinter.h"
#include "dialogs/frmPrintChoice.h"
#include "mainwindow/frmMainForm.h"
#include "processes/ProcessEditor.h"
#include "requirements/RequirementsPage.h"
#include "schedules/ScheduleEditor.h"

#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using ReportChoice::Choice;
using ReportChoice::Scope;
using ReportPrinter::Output;

namespace {

QString date(const QDateTime& dt)
{
    return QLocale().toString(dt, QLocale::ShortFormat);
}

// The first of `parts` that is not found in `text` after the one before it; empty when all are.
QString missingInOrder(const QString& text, const QStringList& parts)
{
    qsizetype at = 0;
    for (const QString& part : parts) {
        const qsizetype found = text.indexOf(part, at);
        if (found < 0)
            return part;
        at = found + part.size();
    }
    return QString();
}

QString pdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        qWarning("pdftotext is not installed (poppler-utils)");
        return QString();
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of a PDF with its box, in points from the page's top left.
struct Word {
    int page = 0;
    QRectF box;
    QString text;
};

QVector<Word> pdfWords(const QString& path)
{
    QVector<Word> words;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        qWarning("pdftotext is not installed (poppler-utils)");
        return words;
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return words;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                       "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page,
                         QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                         m.captured(5)});
    }
    return words;
}

const Word* findWord(const QVector<Word>& words, const QString& text, int page = 1)
{
    for (const Word& w : words) {
        if (w.page == page && w.text == text)
            return &w;
    }
    return nullptr;
}

Choice choice(Scope scope, Output output = Output::Preview, QVector<int> keys = {})
{
    Choice c;
    c.scope = scope;
    c.output = output;
    c.keys = std::move(keys);
    return c;
}

// One request answered with `answer`; the document's text comes back through the recorder.
bool request(ReportComponent& rc, int kind, const QString& name, const Choice& answer)
{
    ReportChoice::setNextChoice(answer);
    return rc.PrintRequest(kind, name, 0, 0, 0, 0, 0, 0);
}

// On its indicator: a radio button takes clicks on its indicator and text only.
void clickRadio(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

const ReportChoice::Request zeros(int kind, const QString& name)
{
    return {kind, name, {}};
}

} // namespace

class tst_reports : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Prompt::reset();
        ReportChoice::reset();
        ReportPrinter::reset();
    }
    void cleanup()
    {
        QVERIFY2(Prompt::unexpected().isEmpty(), qPrintable(Prompt::unexpected().join('|')));
        QVERIFY(ReportChoice::unexpected().isEmpty());
        QVERIFY2(!QApplication::overrideCursor(), "the wait cursor was left on");
    }

    void reportText_data();
    void reportText();
    void pdfCarriesThePageFrame_data();
    void pdfCarriesThePageFrame();
    void groupsInListOrder();
    void largeGroupFetchedSetBased();
    void missingRowsShowNotFound();
    void storedTextIsNotMarkup();
    void failuresAreReported_data();
    void failuresAreReported();
    void cancelPrintsNothing();
    void chooserOffersTheNamedRecordAndTheGroup();
    void chooserDialog();
    void printButtons();
    void printRequestFromEachTab_data();
    void printRequestFromEachTab();
    void requirementsReportInParts();
    void requirementsPrintStopsWhileLayingOut();
    void pdfOnAFullDiskKeepsTheOldFile();
    void stoppedPdfKeepsTheOldFile();
    void wrappedCellStaysInItsColumn_data();
    void wrappedCellStaysInItsColumn();
    void rowTallerThanAPageGoesOn();
    void rowsStayWholeOnTheirPage();
    void textOfEveryScriptReadsBack_data();
    void textOfEveryScriptReadsBack();
};

void tst_reports::reportText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("expected"); // in this order
    QTest::addColumn<QStringList>("absent");
    const QDateTime created(QDate(2026, 3, 14), QTime(9, 26, 53));
    const QDateTime modified(QDate(2026, 11, 2), QTime(17, 5, 0));
    QTest::newRow("process") << ReportComponent::ProcessReport << "Enter Order"
                             << "Process Report"
                             << QStringList{"Process: Enter Order",
                                            "Enter Order description",
                                            "Status:",
                                            "Development",
                                            "Role:",
                                            "Clerk",
                                            "Assigned to:",
                                            "Roe, Rick",
                                            "Dependency:",
                                            "Check Stock",
                                            "Starting State:",
                                            "Login",
                                            "Requirement:",
                                            "REQ-1",
                                            "Layout:",
                                            "Customers",
                                            "Recordset:",
                                            "Big customers",
                                            "State process:",
                                            "No",
                                            "Manual:",
                                            "Yes",
                                            "Keywords",
                                            "smoke, orders",
                                            "History",
                                            "Created by:",
                                            "Solo",
                                            "Date Created:",
                                            date(created),
                                            "Last modified by:",
                                            "Rick Roe",
                                            "Date last modified:",
                                            date(modified),
                                            "Steps",
                                            "Step window 1 (window 30)",
                                            "No steps in this window.",
                                            "Step window 2 (window 31)",
                                            "1",
                                            "Type customer",
                                            "text=ACME",
                                            "2",
                                            "Click Save",
                                            "button=Save"}
                             << QStringList{"Process: Login", "Process: Check Stock"};
    QTest::newRow("cycle") << ReportComponent::CycleReport << "Nightly"
                           << "Cycle Report"
                           << QStringList{"Cycle: Nightly",
                                          "Nightly description",
                                          "Status:",
                                          "Development",
                                          "Dependency:",
                                          "None",
                                          "Starting State:",
                                          "Login",
                                          "Layout:",
                                          "Customers",
                                          "Recordset:",
                                          "Small customers",
                                          "Manual Cycle:",
                                          "No",
                                          "Keywords",
                                          "nightly",
                                          "History",
                                          "Created by:",
                                          "Jane Doe",
                                          date(created),
                                          "Last modified by:",
                                          "Jane Doe",
                                          date(modified),
                                          "Processes",
                                          "1",
                                          "Enter Order",
                                          "Customers",
                                          "Big customers",
                                          "2",
                                          "Check Stock",
                                          "None",
                                          "None",
                                          "Check",
                                          "1",
                                          "Enter Order depends on Check Stock, which comes later "
                                          "in the cycle"}
                           << QStringList{"Regression", "No findings."};
    QTest::newRow("schedule")
        << ReportComponent::ScheduleReport << "Weekend"
        << "Schedule Report"
        << QStringList{"Schedule: Weekend",
                       "Weekend run",
                       "Status:",
                       "Planning",
                       "Keywords",
                       "nightly",
                       "History",
                       "Created by:",
                       "Rick Roe",
                       "Cycles",
                       "1",
                       "Nightly",
                       "Order Entry",
                       "1.0",
                       "2",
                       "Regression",
                       "Order Entry",
                       "2.0",
                       "Check",
                       "1",
                       "In Nightly: Enter Order depends on Check Stock, which comes later in the "
                       "schedule"}
        << QStringList{"No findings."};
    QTest::newRow("requirements") << ReportComponent::RequirementsReport << ""
                                  << "Requirements Report"
                                  << QStringList{"Requirements",
                                                 "REQ-1",
                                                 "Orders are saved",
                                                 "Enter Order",
                                                 "REQ-2",
                                                 "Stock is checked",
                                                 "None",
                                                 "Coverage",
                                                 "1 of 2 requirements are named by a process.",
                                                 "Requirements no process names:",
                                                 "REQ-2"}
                                  << QStringList{"REQ-OTHER", "Login"};
}

void tst_reports::reportText()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    TestRepo repo;
    ReportFixture f(repo);
    repo.globals().CurrentEnvironmentKey = f.b.environment;
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    QVERIFY(request(rc, kind, name, choice(Scope::Named)));
    QCOMPARE(ReportPrinter::printed().size(), 1);
    const ReportPrinter::Printed p = ReportPrinter::printed().constFirst();
    QCOMPARE(p.output, Output::Preview);
    QVERIFY(p.waitCursor);
    QCOMPARE(p.title, title);
    QCOMPARE(p.pages, 1);
    const QString missing = missingInOrder(p.text, expected);
    QVERIFY2(missing.isEmpty(), qPrintable("missing \"" + missing + "\" in:\n" + p.text));
    for (const QString& a : absent)
        QVERIFY2(!p.text.contains(a), qPrintable(a));
    QVERIFY(Prompt::asked().isEmpty());
}

void tst_reports::pdfCarriesThePageFrame_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<int>("pages");
    QTest::newRow("one process") << ReportComponent::ProcessReport << int(Scope::Named)
                                 << "Process Report"
                                 << QStringList{"Process: Enter Order", "Type customer"} << 1;
    QTest::newRow("all processes, a page each")
        << ReportComponent::ProcessReport << int(Scope::All) << "Process Report"
        << QStringList{"Process: Check Stock", "Process: Enter Order", "Process: Login"} << 3;
    QTest::newRow("cycle") << ReportComponent::CycleReport << int(Scope::Named) << "Cycle Report"
                           << QStringList{"Cycle: Nightly", "Check Stock"} << 1;
    QTest::newRow("schedule") << ReportComponent::ScheduleReport << int(Scope::Named)
                              << "Schedule Report" << QStringList{"Schedule: Weekend", "Regression"}
                              << 1;
    QTest::newRow("requirements") << ReportComponent::RequirementsReport << int(Scope::All)
                                  << "Requirements Report"
                                  << QStringList{"REQ-1", "Orders are saved", "Coverage"} << 1;
}

void tst_reports::pdfCarriesThePageFrame()
{
    QFETCH(int, kind);
    QFETCH(int, scope);
    QFETCH(QString, title);
    QFETCH(QStringList, body);
    QFETCH(int, pages);
    TestRepo repo;
    ReportFixture f(repo);
    repo.globals().CurrentEnvironmentKey = f.b.environment;
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    const QString name = kind == ReportComponent::ProcessReport    ? "Enter Order"
                         : kind == ReportComponent::CycleReport    ? "Nightly"
                         : kind == ReportComponent::ScheduleReport ? "Weekend"
                                                                   : "";
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    Prompt::setNextFileName(path);
    QVERIFY(request(rc, kind, name, choice(Scope(scope), Output::Pdf)));
    QCOMPARE(Prompt::asked(), QStringList{"Save Report as PDF"});
    QCOMPARE(ReportPrinter::printed().size(), 1);
    QCOMPARE(ReportPrinter::printed().constFirst().file, path);
    QCOMPARE(ReportPrinter::printed().constFirst().pages, pages);

    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    const QString printed =
        "Printed " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int page = 1; page <= pages; ++page) {
        // Every page: the version, the report, the date printed and its number.
        const QString pageText = text.section(QChar('\f'), page - 1, page - 1);
        const QString missing =
            missingInOrder(pageText, {"Order Entry - 1.0", title, printed,
                                      QStringLiteral("Page %1 of %2").arg(page).arg(pages)});
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QString("page %1 lacks \"%2\":\n%3").arg(page).arg(missing, pageText)));
    }
    const QString missing = missingInOrder(text, body);
    QVERIFY2(missing.isEmpty(), qPrintable("missing \"" + missing + "\" in:\n" + text));

    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT"))
        QFile::copy(path,
                    QStringLiteral("%1/%2.pdf")
                        .arg(qEnvironmentVariable("TARSEL_SCREENSHOT"), QTest::currentDataTag()));
}

void tst_reports::groupsInListOrder()
{
    TestRepo repo;
    ReportFixture f(repo);
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    QVERIFY(request(rc, ReportComponent::ProcessReport, "", choice(Scope::All)));
    QVERIFY(request(rc, ReportComponent::ProcessReport, "",
                    choice(Scope::Chosen, Output::Preview, {f.checkStock, f.login})));
    const auto printed = ReportPrinter::printed();
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed[0].pages, 3);
    QVERIFY(missingInOrder(printed[0].text,
                           {"Process: Check Stock", "Process: Enter Order", "Process: Login"})
                .isEmpty());
    QCOMPARE(printed[1].pages, 2);
    QVERIFY(missingInOrder(printed[1].text, {"Process: Check Stock", "Process: Login"}).isEmpty());
    QVERIFY(!printed[1].text.contains("Process: Enter Order"));
    // The cycles of the version and the schedules of the environment only.
    repo.insert("tSchedule",
                {{"sScheduleName", "Elsewhere"}, {"iScheduleEnvironKey", f.b.otherEnvironment}});
    repo.globals().CurrentEnvironmentKey = f.b.environment;
    QVERIFY(request(rc, ReportComponent::CycleReport, "", choice(Scope::All)));
    QVERIFY(request(rc, ReportComponent::ScheduleReport, "", choice(Scope::All)));
    QCOMPARE(ReportPrinter::printed()[2].pages, 1);
    QVERIFY(!ReportPrinter::printed()[2].text.contains("Regression"));
    QCOMPARE(ReportPrinter::printed()[3].pages, 1);
    QVERIFY(!ReportPrinter::printed()[3].text.contains("Elsewhere"));
}

void tst_reports::largeGroupFetchedSetBased()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    const int keyword = repo.insert(
        "tKeyword", {{"iKeywordAppKey", b.app}, {"sKeywordName", "bulk"}}, "iKeywordKey");
    // More processes than one statement takes keys, so the chosen set goes in several.
    const int n = 520;
    QVector<int> keys;
    {
        Transaction t(repo.db());
        for (int i = 0; i < n; ++i) {
            const int p =
                repo.insert("tProcess",
                            {{"sProcessName", QStringLiteral("P%1").arg(i, 4, 10, QChar('0'))},
                             {"iProcessVerKey", b.version},
                             {"iProcessStatusKey", b.planning}},
                            "iProcessKey");
            const int w = repo.insert("tStepWindow",
                                      {{"iStepWindowProcessKey", p},
                                       {"iStepWindowSequenceNum", 1},
                                       {"iStepWindowWindowKey", 7}},
                                      "iStepWindowKey");
            repo.insert("tStep", {{"iStepWindowKey", w},
                                  {"iStepSequenceNum", 1},
                                  {"sStepNarrative", QStringLiteral("Step of P%1").arg(i)}});
            repo.insert("tKeywordRel",
                        {{"iKeywordRelKeywordKey", keyword}, {"iKeywordRelProcessKey", p}});
            keys << p;
        }
        t.commit();
    }
    ReportComponent rc(repo.globals());
    rc.Initialize(b.version);
    // Chosen in reverse list order: the report keeps the order it was handed.
    QVector<int> chosen(keys.rbegin(), keys.rend());
    const qint64 before = repo.db().statementCount();
    QVERIFY(request(rc, ReportComponent::ProcessReport, "",
                    choice(Scope::Chosen, Output::Preview, chosen)));
    const qint64 statements = repo.db().statementCount() - before;
    // The version, the list offered, and three statements per 500 keys.
    QVERIFY2(statements <= 2 + 3 * 2, qPrintable(QString::number(statements)));
    const ReportPrinter::Printed p = ReportPrinter::printed().constFirst();
    QCOMPARE(p.pages, n);
    QStringList order;
    for (int i = n - 1; i >= 0; --i)
        order << QStringLiteral("Process: P%1").arg(i, 4, 10, QChar('0'));
    QVERIFY(missingInOrder(p.text, order).isEmpty());
    QCOMPARE(p.text.count("Step of P"), n);
    QCOMPARE(p.text.count("bulk"), n);
}

void tst_reports::missingRowsShowNotFound()
{
    TestRepo repo;
    ReportFixture f(repo);
    repo.globals().CurrentEnvironmentKey = f.b.environment;
    // Another user removed rows the records still name.
    repo.db().exec("DELETE FROM tProcess WHERE iProcessKey = ?", {f.checkStock});
    repo.db().exec("DELETE FROM tKeyword WHERE iKeywordKey = ?", {f.nightlyKeyword});
    repo.db().exec("UPDATE tScheduleCycles SET iCycleVerKey = 777 WHERE iCycleKey = ?",
                   {f.regression});
    repo.insert("tProcess", {{"sProcessName", "Orphan"},
                             {"iProcessVerKey", f.b.version},
                             {"iProcessRoleKey", 999},
                             {"iProcessOwnerKey", 998},
                             {"iProcessCreatorKey", 997}});
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    QVERIFY(request(rc, ReportComponent::ProcessReport, "Orphan", choice(Scope::Named)));
    QVERIFY(request(rc, ReportComponent::CycleReport, "Nightly", choice(Scope::Named)));
    QVERIFY(request(rc, ReportComponent::ScheduleReport, "Weekend", choice(Scope::Named)));
    const auto printed = ReportPrinter::printed();
    QCOMPARE(printed.size(), 3);
    QVERIFY(missingInOrder(printed[0].text, {"Role:", "(not found: key 999)", "Assigned to:",
                                             "(not found: key 998)", "Created by:", "Unknown User"})
                .isEmpty());
    const QString gone = QStringLiteral("(not found: key %1)").arg(f.checkStock);
    QVERIFY2(
        missingInOrder(printed[1].text,
                       {"Keywords", QStringLiteral("(not found: key %1)").arg(f.nightlyKeyword),
                        "1", "Enter Order", "2", gone})
            .isEmpty(),
        qPrintable(printed[1].text));
    QVERIFY(missingInOrder(printed[2].text, {"1", "Nightly", "Order Entry", "1.0", "2",
                                             "Regression", "(not found: key 777)"})
                .isEmpty());
}

void tst_reports::storedTextIsNotMarkup()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    repo.insert("tProcess", {{"sProcessName", "<b>Bold</b> & co"},
                             {"mProcessDesc", "<table>not a table</table>"},
                             {"iProcessVerKey", b.version}});
    ReportComponent rc(repo.globals());
    rc.Initialize(b.version);
    QVERIFY(request(rc, ReportComponent::ProcessReport, "<b>Bold</b> & co", choice(Scope::Named)));
    const QString text = ReportPrinter::printed().constFirst().text;
    QVERIFY(text.contains("Process: <b>Bold</b> & co"));
    QVERIFY(text.contains("<table>not a table</table>"));
}

void tst_reports::failuresAreReported_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    const QString prefix = "The report could not be printed: ";
    QTest::newRow("unknown kind") << "kind" << prefix + "there is no report of kind 5.";
    QTest::newRow("PDF not writable")
        << "pdf"
        << prefix + "The file /nonexistent-folder/report.pdf could not be written: No such file "
                    "or directory.";
    QTest::newRow("database error") << "database" << prefix;
    QTest::newRow("no record of that name")
        << "named" << prefix + "no stored Process is named \"Gone\".";
}

void tst_reports::failuresAreReported()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    TestRepo repo;
    ReportFixture f(repo);
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    bool ok = true;
    if (failure == "kind") {
        ok = rc.PrintRequest(5, "Enter Order", 0, 0, 0, 0, 0, 0);
    } else if (failure == "pdf") {
        Prompt::setNextFileName("/nonexistent-folder/report.pdf");
        ok = request(rc, ReportComponent::ProcessReport, "Enter Order",
                     choice(Scope::Named, Output::Pdf));
    } else if (failure == "database") {
        repo.db().exec("DROP TABLE tStep");
        ok = request(rc, ReportComponent::ProcessReport, "Enter Order", choice(Scope::Named));
    } else {
        ok = request(rc, ReportComponent::ProcessReport, "Gone", choice(Scope::Named));
    }
    QVERIFY(!ok);
    QVERIFY(ReportPrinter::printed().isEmpty());
    const QStringList messages = Prompt::asked().filter(message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(message), qPrintable(messages[0]));
    if (failure == "database")
        QVERIFY2(messages[0].size() > message.size(), "the database's own text follows the prefix");
}

void tst_reports::cancelPrintsNothing()
{
    TestRepo repo;
    ReportFixture f(repo);
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    ReportChoice::setNextCancel();
    QVERIFY(!rc.PrintRequest(ReportComponent::ProcessReport, "Enter Order", 0, 0, 0, 0, 0, 0));
    Prompt::setNextFileName(""); // the file choice cancelled
    QVERIFY(
        !request(rc, ReportComponent::CycleReport, "Nightly", choice(Scope::Named, Output::Pdf)));
    QVERIFY(ReportPrinter::printed().isEmpty());
    QCOMPARE(Prompt::asked(), QStringList{"Save Report as PDF"});
}

void tst_reports::chooserOffersTheNamedRecordAndTheGroup()
{
    TestRepo repo;
    ReportFixture f(repo);
    repo.insert("tProcess", {{"sProcessName", "Enter Order"}, {"iProcessVerKey", f.b.version2}});
    repo.globals().CurrentEnvironmentKey = f.b.environment;
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    for (const auto& [kind, name] :
         QVector<std::pair<int, QString>>{{ReportComponent::ProcessReport, "Enter Order"},
                                          {ReportComponent::ProcessReport, "enter order"},
                                          {ReportComponent::CycleReport, "Nightly"},
                                          {ReportComponent::ScheduleReport, "Weekend"},
                                          {ReportComponent::RequirementsReport, ""}}) {
        ReportChoice::setNextCancel();
        QVERIFY(!rc.PrintRequest(kind, name, 0, 0, 0, 0, 0, 0));
    }
    const auto offers = ReportChoice::offered();
    QCOMPARE(offers.size(), 5);
    QCOMPARE(offers[0].namedKey, f.enterOrder); // the one of this version
    QCOMPARE(offers[0].records, NamedKeys({{f.checkStock, "Check Stock"},
                                           {f.enterOrder, "Enter Order"},
                                           {f.login, "Login"}}));
    QCOMPARE(offers[0].title, QString("Print Processes"));
    QCOMPARE(offers[0].scope, QString("of Order Entry - 1.0"));
    QCOMPARE(offers[1].namedKey, 0); // names match exactly
    QCOMPARE(offers[2].namedKey, f.nightly);
    QCOMPARE(offers[2].records, NamedKeys({{f.nightly, "Nightly"}}));
    QCOMPARE(offers[3].namedKey, f.weekend);
    QCOMPARE(offers[3].records, NamedKeys({{f.weekend, "Weekend"}}));
    QCOMPARE(offers[3].scope, QString("of this environment"));
    QVERIFY(!offers[4].groups);
    QCOMPARE(ReportChoice::asked(), QVector<ReportChoice::Request>(
                                        {zeros(7, "Enter Order"), zeros(7, "enter order"),
                                         zeros(6, "Nightly"), zeros(20, "Weekend"), zeros(3, "")}));
    ReportChoice::reset(); // the requests above were meant to go unanswered
}

void tst_reports::chooserDialog()
{
    ReportChoice::Offer offer;
    offer.title = "Print Processes";
    offer.singular = "Process";
    offer.plural = "Processes";
    offer.scope = "of Order Entry - 1.0";
    offer.name = "Enter Order";
    offer.namedKey = 12;
    offer.records = {{11, "Check Stock"}, {12, "Enter Order"}, {13, "Login"}};
    frmPrintChoice d(offer);
    d.show();
    QCOMPARE(d.windowTitle(), QString("Print Processes"));
    QCOMPARE(PrintChoiceForm(&d).optPrintThis->text(), QString("&This Process: Enter Order"));
    QVERIFY(PrintChoiceForm(&d).optPrintThis->isChecked());
    QCOMPARE(PrintChoiceForm(&d).optPrintAll->text(),
             QString("&All Processes of Order Entry - 1.0 (3)"));
    QVERIFY(!PrintChoiceForm(&d).lbPrintRecords->isEnabled());
    QCOMPARE(d.choice().scope, Scope::Named);
    QCOMPARE(d.choice().output, Output::Preview);

    clickRadio(PrintChoiceForm(&d).optPrintChosen);
    QVERIFY(PrintChoiceForm(&d).lbPrintRecords->isEnabled());
    QTest::mouseClick(PrintChoiceForm(&d).cmdPrintOK, Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList{"Select at least one Process to print."});
    QVERIFY(d.isVisible());
    PrintChoiceForm(&d).lbPrintRecords->item(2)->setSelected(true);
    PrintChoiceForm(&d).lbPrintRecords->item(0)->setSelected(true);
    clickRadio(PrintChoiceForm(&d).optPdf);
    if (qEnvironmentVariableIsSet("TARSEL_SCREENSHOT"))
        d.grab().save(qEnvironmentVariable("TARSEL_SCREENSHOT") + "/frmPrintChoice.png");
    QTest::mouseClick(PrintChoiceForm(&d).cmdPrintOK, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.choice().scope, Scope::Chosen);
    QCOMPARE(d.choice().keys, QVector<int>({11, 13}));
    QCOMPARE(d.choice().output, Output::Pdf);

    // A name no stored record has, and the requirements: no group to choose.
    offer.namedKey = 0;
    frmPrintChoice unsaved(offer);
    QVERIFY(!PrintChoiceForm(&unsaved).optPrintThis->isEnabled());
    QVERIFY(PrintChoiceForm(&unsaved).optPrintAll->isChecked());
    offer.groups = false;
    offer.records.clear();
    frmPrintChoice requirements(offer);
    requirements.show();
    QVERIFY(!PrintChoiceForm(&requirements).grpPrintWhat->isVisible());
    QCOMPARE(requirements.choice().scope, Scope::All);
}

void tst_reports::printButtons()
{
    TestRepo repo;
    const auto b = repo.seedBasics();
    MainWindowHarness h(repo);
    frmMainForm* w = h.open(b.version);
    QVERIFY(w);
    // The editor tabs' buttons are there once the tabs were shown.
    for (int tab : {1, 2, 3})
        MainWindowForm(w).SSMainTab->setCurrentIndex(tab);
    const QVector<std::pair<const char*, QString>> buttons{
        {"cmdPrintProcess", "Press Print to print this Process or a group of Processes"},
        {"cmdPrintCycle", "Press Print to print this Cycle or a group of Cycles"},
        {"cmdPrintSchedule", "Press Print to print this Schedule or a group of Schedules"},
        {"cmdPrintRequirement", "Print requirements"}};
    for (const auto& [name, tip] : buttons) {
        auto* button = child<QPushButton>(w, name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), QString("&Print"));
        QCOMPARE(button->toolTip(), tip);
        QVERIFY2(button->isEnabled(), name); // usable whatever the tab's record
    }
}

void tst_reports::printRequestFromEachTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("typed"); // appended to the stored name the editor shows
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("named"); // the chooser offers the stored record
    QTest::newRow("process as stored") << "process"
                                       << "" << 7 << "Enter Order" << true;
    QTest::newRow("process, unsaved edit") << "process"
                                           << " (edited)" << 7 << "Enter Order (edited)" << false;
    QTest::newRow("cycle, unsaved edit") << "cycle"
                                         << "2" << 6 << "Nightly2" << false;
    QTest::newRow("schedule as stored") << "schedule"
                                        << "" << 20 << "Weekend" << true;
    QTest::newRow("schedule after New") << "new schedule"
                                        << "" << 20 << "" << false;
    QTest::newRow("requirements") << "requirements"
                                  << "" << 3 << "" << false;
}

void tst_reports::printRequestFromEachTab()
{
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, named);
    TestRepo repo;
    ReportFixture f(repo);
    MainWindowHarness h(repo, f.b.environment);
    frmMainForm* w = h.open(f.b.version);
    QVERIFY(w);
    // Opens the stored record as the user does, from its editor's list, and types after its name.
    auto openAndType = [&](int page, QAbstractItemView* list, const QString& stored,
                           QLineEdit* box) {
        MainWindowForm(w).SSMainTab->setCurrentIndex(page);
        const int row = ListIndexByText(list, stored);
        QVERIFY(row >= 0);
        setCurrentRow(list, row);
        QCOMPARE(box->text(), stored);
        QTest::keyClicks(box, typed);
    };
    QPushButton* print = nullptr;
    if (tab == "process") {
        const ProcessEditorForm ui(&w->processEditor());
        openAndType(1, ui.lbProcessList, "Enter Order", ui.txtProcessName);
        print = ui.cmdPrintProcess;
    } else if (tab == "cycle") {
        const CycleEditorForm ui(&w->cycleEditor());
        openAndType(2, ui.lbCycleList, "Nightly", ui.txtCycleName);
        print = ui.cmdPrintCycle;
    } else if (tab.endsWith("schedule")) {
        const ScheduleEditorForm ui(&w->scheduleEditor());
        openAndType(3, ui.lbScheduleList, "Weekend", ui.txtScheduleName);
        if (tab == "new schedule") {
            QTest::mouseClick(ui.cmdNewSchedule, Qt::LeftButton);
            QCOMPARE(ui.txtScheduleName->text(), QString());
        }
        print = ui.cmdPrintSchedule;
    } else {
        MainWindowForm(w).SSMainTab->setCurrentIndex(0);
        QTableView* grid = RequirementsPageForm(&w->requirementsPage()).TDBGridRequirements;
        QVERIFY(grid->model() && grid->model()->rowCount() > 1);
        grid->selectRow(1);
        print = RequirementsPageForm(&w->requirementsPage()).cmdPrintRequirement;
    }
    QVERIFY(!QTest::currentTestFailed());
    Prompt::reset();
    ReportChoice::setNextCancel();
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(ReportChoice::asked(), QVector<ReportChoice::Request>({zeros(kind, name)}));
    // The hourglass is off while the user chooses, and off again once the request is done.
    QCOMPARE(ReportChoice::waitCursorWhenAsked(), QVector<bool>{false});
    QCOMPARE(ReportChoice::offered().constFirst().namedKey != 0, named);
    QVERIFY(ReportPrinter::printed().isEmpty());
    QVERIFY(Prompt::asked().isEmpty());

    // The same request answered prints the report of the record named.
    if (named) {
        ReportChoice::setNextChoice(choice(Scope::Named));
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(ReportPrinter::printed().size(), 1);
        QVERIFY(ReportPrinter::printed().constFirst().text.contains(": " + name));
    }
}

namespace {
// Requirements for many pages, numbered so that name order is number order.
constexpr int ManyRequirements = 757;
int addManyRequirements(TestRepo& repo, int version)
{
    const int n = ManyRequirements;
    Transaction t(repo.db());
    for (int i = 0; i < n; ++i)
        repo.db().exec("INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, "
                       "sRequirementDesc) VALUES (?, ?, ?)",
                       {version, QStringLiteral("RQ-%1").arg(i, 5, 10, QChar('0')),
                        QStringLiteral("described %1").arg(i)});
    t.commit();
    return n;
}
} // namespace

// A version's requirements over many pages: every one of them, in name order, the coverage
// after them, each page framed and numbered.
void tst_reports::requirementsReportInParts()
{
    TestRepo repo;
    ReportFixture f(repo);
    const int n = addManyRequirements(repo, f.b.version);
    MainWindowHarness h(repo, f.b.environment);
    frmMainForm* w = h.open(f.b.version);
    QVERIFY(w);
    QTemporaryDir dir;
    const QString path = dir.filePath("requirements.pdf");
    Prompt::reset();
    Prompt::setNextFileName(path);
    ReportChoice::setNextChoice(choice(Scope::All, Output::Pdf));
    QTest::mouseClick(RequirementsPageForm(&w->requirementsPage()).cmdPrintRequirement,
                      Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList{"Save Report as PDF"});
    QCOMPARE(ReportPrinter::printed().size(), 1);
    const int pages = ReportPrinter::printed().constFirst().pages;
    QVERIFY(pages > 4);
    const QString text = pdfText(path);
    QStringList order{"Requirements", "REQ-1"};
    for (int i = 0; i < n; i += 97)
        order << QStringLiteral("RQ-%1").arg(i, 5, 10, QChar('0'));
    order << QStringLiteral("RQ-%1").arg(n - 1, 5, 10, QChar('0')) << "Coverage"
          << QStringLiteral("1 of %1 requirements are named by a process.").arg(n + 2);
    const QString missing = missingInOrder(text, order);
    QVERIFY2(missing.isEmpty(), qPrintable("missing \"" + missing + "\""));
    QCOMPARE(text.count("Requirements Report"), pages);
    QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
}

// The progress moves while the requirements are laid out, row by row, and Cancel there stops
// the print before anything is painted.
void tst_reports::requirementsPrintStopsWhileLayingOut()
{
    QVector<ReportStore::Requirement> requirements;
    for (int i = 0; i < ManyRequirements; ++i)
        requirements.push_back({i + 1, QStringLiteral("RQ-%1").arg(i), "described", {}});
    const ReportPrinter::Report report{{}, ReportBuilder::requirements(requirements)};

    QTemporaryDir dir;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("r.pdf"));
    // Cancel once the layout has moved on: nothing is painted.
    QStringList asked;
    QList<int> done;
    QList<int> totals;
    const int pages = ReportPrinter::paint(report, printer, {"Requirements Report", "v", "d"},
                                           [&](const QString& label, int d, int total) {
                                               asked << label;
                                               done << d;
                                               totals << total;
                                               return d == 0;
                                           });
    QCOMPARE(pages, 0);
    QCOMPARE(asked, QStringList({"Laying out the report...", "Laying out the report..."}));
    QCOMPARE(done.constFirst(), 0);
    QVERIFY(done.constLast() > 0 && done.constLast() < ManyRequirements);
    // The rows of the grid and of the list of requirements no process names.
    QCOMPARE(totals, QList<int>({2 * ManyRequirements, 2 * ManyRequirements}));
}

namespace {

// The files of a folder but the full disk's filler: what a print left behind.
QStringList filesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("filler"));
    return files;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QByteArray OldReport("%PDF-1.4 the report printed last week\n");

} // namespace

// Print to PDF from the window onto a disk without room: the system's reason, the old file as
// it was, and nothing else left there.
void tst_reports::pdfOnAFullDiskKeepsTheOldFile()
{
    TestRepo repo;
    ReportFixture f(repo);
    MainWindowHarness h(repo, f.b.environment);
    frmMainForm* w = h.open(f.b.version);
    QVERIFY(w);
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString path = disk.filePath("requirements.pdf");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(OldReport), OldReport.size());
    }
    disk.fill(4096);
    Prompt::reset();
    Prompt::setNextFileName(path);
    ReportChoice::setNextChoice(choice(Scope::All, Output::Pdf));
    QTest::mouseClick(RequirementsPageForm(&w->requirementsPage()).cmdPrintRequirement,
                      Qt::LeftButton);
    disk.free();
    QCOMPARE(Prompt::asked(),
             QStringList({"Save Report as PDF",
                          QStringLiteral("The report could not be printed: The file %1 could not "
                                         "be written: %2.")
                              .arg(path, disk.reason())}));
    QVERIFY(ReportPrinter::printed().isEmpty());
    QCOMPARE(contentOf(path), OldReport);
    QCOMPARE(filesIn(disk.folder()), QStringList{"requirements.pdf"});
    QVERIFY(!QApplication::overrideCursor());

    // With room again the same print replaces the old file with the whole report.
    Prompt::reset();
    Prompt::setNextFileName(path);
    ReportChoice::setNextChoice(choice(Scope::All, Output::Pdf));
    QTest::mouseClick(RequirementsPageForm(&w->requirementsPage()).cmdPrintRequirement,
                      Qt::LeftButton);
    QCOMPARE(Prompt::asked(), QStringList{"Save Report as PDF"});
    QVERIFY(pdfText(path).contains("REQ-1"));
    QCOMPARE(filesIn(disk.folder()), QStringList{"requirements.pdf"});
}

// A PDF stopped half way is no report: the old file stays, and no part of the new one is left.
void tst_reports::stoppedPdfKeepsTheOldFile()
{
    QVector<ReportStore::Requirement> requirements;
    for (int i = 0; i < ManyRequirements; ++i)
        requirements.push_back({i + 1, QStringLiteral("RQ-%1").arg(i), "described", {}});
    const ReportPrinter::Report report{{}, ReportBuilder::requirements(requirements)};
    QTemporaryDir dir;
    const QString path = dir.filePath("requirements.pdf");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(OldReport), OldReport.size());
    }
    WaitCursor wait;
    QString error;
    int pagesPainted = 0;
    const auto result = ReportPrinter::deliver(
        Output::Pdf, report, {"Requirements Report", "v", "d"}, path, wait,
        [&](const QString& label, int, int) {
            // Stops at the second page.
            return !label.startsWith("Printing page") || ++pagesPainted < 2;
        },
        &error);
    QCOMPARE(result, ReportPrinter::Result::Cancelled);
    QCOMPARE(pagesPainted, 2);
    QVERIFY(error.isEmpty());
    QCOMPARE(contentOf(path), OldReport);
    QCOMPARE(filesIn(dir.path()), QStringList{"requirements.pdf"});
}

// Long text wraps inside its own cell: every line of it lies between the column's rules, the
// row's other cells stay at its top, and the next row begins below its last line.
void tst_reports::wrappedCellStaysInItsColumn_data()
{
    QTest::addColumn<int>("column"); // 0 the name, 1 the description
    QTest::newRow("description") << 1;
    QTest::newRow("name") << 0;
}

void tst_reports::wrappedCellStaysInItsColumn()
{
    QFETCH(int, column);
    TestRepo repo;
    ReportFixture f(repo);
    QStringList long_; // within the 255 characters a column holds
    for (int i = 1; i <= 30; ++i)
        long_ << QStringLiteral("wrap%1").arg(i, 2, 10, QChar('0'));
    // REQ-15 sorts between REQ-1 and REQ-2.
    const QString name = column == 0 ? "REQ-15 " + long_.join(' ') : "REQ-15";
    const QString description = column == 1 ? long_.join(' ') : "short";
    repo.db().exec("INSERT INTO tRequirement (iRequirementAppVerKey, sRequirementName, "
                   "sRequirementDesc) VALUES (?, ?, ?)",
                   {f.b.version, name, description});
    ReportComponent rc(repo.globals());
    rc.Initialize(f.b.version);
    QTemporaryDir dir;
    const QString path = dir.filePath("requirements.pdf");
    Prompt::setNextFileName(path);
    QVERIFY(request(rc, ReportComponent::RequirementsReport, "", choice(Scope::All, Output::Pdf)));
    QCOMPARE(ReportPrinter::printed().constFirst().pages, 1);

    const QVector<Word> words = pdfWords(path);
    const Word* descriptionHeader = findWord(words, "Description");
    const Word* processesHeader = findWord(words, "Processes");
    QVERIFY(descriptionHeader && processesHeader);
    const double left = column == 0 ? 0 : descriptionHeader->box.left() - 1;
    const double right = column == 0 ? descriptionHeader->box.left() : processesHeader->box.left();
    // The grid's, not the list's of requirements no process names below it.
    const Word* coverage = findWord(words, "Coverage");
    QVERIFY(coverage);
    QVector<const Word*> wrapped;
    for (const Word& w : words) {
        if (w.page == 1 && w.text.startsWith("wrap") && w.box.top() < coverage->box.top())
            wrapped << &w;
    }
    QCOMPARE(wrapped.size(), long_.size());
    QSet<int> lines;
    for (qsizetype i = 0; i < wrapped.size(); ++i) {
        const Word& w = *wrapped[i];
        QCOMPARE(w.text, long_[i]); // read in order, line after line
        QVERIFY2(w.box.left() >= left && w.box.right() <= right,
                 qPrintable(QStringLiteral("%1 at %2..%3 outside %4..%5")
                                .arg(w.text)
                                .arg(w.box.left())
                                .arg(w.box.right())
                                .arg(left)
                                .arg(right)));
        lines.insert(qRound(w.box.top()));
    }
    QVERIFY2(lines.size() >= 3, "the long text did not wrap");
    // The row's "None" beside its first line, in the processes' column.
    const Word* first = wrapped.constFirst();
    const Word* none = nullptr;
    for (const Word& w : words) {
        if (w.text == "None" && qAbs(w.box.top() - first->box.top()) < 1)
            none = &w;
    }
    QVERIFY2(none, "no None beside the first line");
    QVERIFY(none->box.left() >= processesHeader->box.left() - 1);
    const Word* next = findWord(words, "REQ-2");
    QVERIFY(next);
    QVERIFY(next->box.top() > wrapped.constLast()->box.bottom());
}

// A row longer than a page goes on over the next pages, a line at a time, under the header on
// each of them, with nothing lost.
void tst_reports::rowTallerThanAPageGoesOn()
{
    QStringList processes;
    for (int i = 0; i < 3000; ++i)
        processes << QStringLiteral("P%1").arg(i, 4, 10, QChar('0'));
    QVector<ReportStore::Requirement> requirements{
        {1, "RQ-A", "first", {}}, {2, "RQ-B", "named by many", processes}, {3, "RQ-C", "last", {}}};
    const ReportPrinter::Report report{{}, ReportBuilder::requirements(requirements)};
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const int pages = ReportPrinter::paint(report, printer, {"Requirements Report", "v", "d"});
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

    const QVector<Word> words = pdfWords(path);
    QStringList seen;
    for (const Word& w : words) {
        const QString t = w.text.endsWith(',') ? w.text.chopped(1) : w.text;
        if (t.size() == 5 && t.startsWith('P') && t[1].isDigit())
            seen << t;
    }
    QCOMPARE(seen, processes);
    for (int page = 1; page < pages; ++page)
        QVERIFY2(findWord(words, "Requirement", page), qPrintable(QString::number(page)));
    QVERIFY(findWord(words, "RQ-A", 1));
    QVERIFY(!findWord(words, "RQ-C", 1));
    QVERIFY(pdfText(path).contains(QStringLiteral("Page %1 of %1").arg(pages)));
}

// Rows of several lines are never cut at the foot of a page: each goes whole to the next one.
void tst_reports::rowsStayWholeOnTheirPage()
{
    QVector<ReportStore::Requirement> requirements;
    for (int i = 0; i < 150; ++i) {
        QStringList words;
        for (int w = 0; w < 24; ++w)
            words << QStringLiteral("d%1w%2").arg(i, 3, 10, QChar('0')).arg(w);
        requirements.push_back(
            {i + 1, QStringLiteral("RQ-%1").arg(i, 3, 10, QChar('0')), words.join(' '), {}});
    }
    const ReportPrinter::Report report{{}, ReportBuilder::requirements(requirements)};
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const int pages = ReportPrinter::paint(report, printer, {"Requirements Report", "v", "d"});
    QVERIFY(pages >= 3);
    QHash<QString, int> pageOf; // of each requirement's name in the grid, before the list
    QHash<QString, QSet<double>> lines;
    for (const Word& w : pdfWords(path)) {
        if (w.text.startsWith("RQ-") && !pageOf.contains(w.text.mid(3)))
            pageOf.insert(w.text.mid(3), w.page);
    }
    QCOMPARE(pageOf.size(), requirements.size());
    for (const Word& w : pdfWords(path)) {
        if (w.text.size() > 4 && w.text.startsWith('d') && w.text[1].isDigit()) {
            const QString number = w.text.mid(1, 3);
            QVERIFY2(w.page == pageOf.value(number),
                     qPrintable(w.text + " not on the page of RQ-" + number));
            lines[number].insert(w.box.top());
        }
    }
    QVERIFY2(lines.value("000").size() >= 2, "the descriptions did not wrap");
}

void tst_reports::textOfEveryScriptReadsBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("Latin") << "REQ-Latin"
                           << "plain words";
    QTest::newRow("Greek and Cyrillic") << "REQ-Ελληνικά"
                                        << "Описание требования";
    // A font of its own for the ideographs, within one cell.
    QTest::newRow("ideographs among Latin") << "REQ-要件"
                                            << "需求 described 説明 here";
    // Letters typed with their marks apart.
    QTest::newRow("combining marks") << QString::fromUtf8("REQ-Cafe\u0301")
                                     << QString::fromUtf8("n\u0303o a\u0308 o\u0323\u0302");
}

// The glyphs are shaped once and painted from what was kept: every script, font and mark comes
// out of the PDF as it went in, in its cell, on every page it goes on.
void tst_reports::textOfEveryScriptReadsBack()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QVector<ReportStore::Requirement> requirements;
    // Enough rows for several pages; the row asked about on the first and the last.
    requirements.push_back({1, "A " + name, description, {}});
    for (int i = 0; i < 120; ++i)
        requirements.push_back({i + 2,
                                QStringLiteral("B-%1").arg(i, 3, 10, QChar('0')),
                                QStringLiteral("row %1").arg(i),
                                {"Proc"}});
    requirements.push_back({200, "C " + name, description, {}});
    const ReportPrinter::Report report{{}, ReportBuilder::requirements(requirements)};
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const int pages = ReportPrinter::paint(report, printer, {"Requirements Report", "v", "d"});
    QVERIFY(pages >= 3);
    const QString text = pdfText(path).normalized(QString::NormalizationForm_C);
    const QString n = name.normalized(QString::NormalizationForm_C);
    const QString d = description.normalized(QString::NormalizationForm_C);
    const QString missing =
        missingInOrder(text, {"A " + n, d, "None", "B-000", "row 0", "Proc", "C " + n, d, "None",
                              "Requirements no process names:", "A " + n, "C " + n});
    QVERIFY2(missing.isEmpty(), qPrintable("missing \"" + missing + "\" in:\n" + text));
    // The first row's cells side by side on one line, as laid out.
    for (const QString& line : text.split('\n')) {
        if (line.contains("A " + n) && !line.contains(QStringLiteral("\u2022"))) {
            QVERIFY2(line.contains(d) && line.contains("None"), qPrintable(line));
            return;
        }
    }
    QFAIL("the first row is not on one line");
}

TARSEL_TEST_MAIN(tst_reports)
#include "tst_reports.moc"
