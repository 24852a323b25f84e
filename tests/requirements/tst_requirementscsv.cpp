#include "ReaderTesting.h"
#include "requirements/RequirementsCsv.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Summary = RequirementsSource::Summary;

using ReaderTesting::fileBytes;
using ReaderTesting::writeBytes;

QStringList readBytes(const QByteArray& bytes, Summary* summary = nullptr)
{
    return ReaderTesting::readBytes<RequirementsCsvReader>(bytes, summary);
}

} // namespace

class tst_requirementscsv : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void separators_data();
    void separators();
    void unclosedQuote_data();
    void unclosedQuote();
    void writesBomHeaderAndQuotes();
    void roundTripsHostileText_data();
    void roundTripsHostileText();
    void failedWriteKeepsOldFile();
};

void tst_requirementscsv::reads_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<qint64>>("summary"); // skipped, first, shortened, first

    const QList<qint64> clean{0, 0, 0, 0};
    QTest::newRow("plain crlf") << QByteArray("A,desc a\r\nB,desc b\r\n")
                                << QStringList{"A|desc a|1", "B|desc b|2"} << clean;
    QTest::newRow("header is not a record")
        << QByteArray("Requirement,Description\r\nA,x\r\n") << QStringList{"A|x|2"} << clean;
    QTest::newRow("header in another case, with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF"
                      "requirement,DESCRIPTION\nA,x\n")
        << QStringList{"A|x|2"} << clean;
    QTest::newRow("a header only counts first")
        << QByteArray("A,x\nRequirement,Description\n")
        << QStringList{"A|x|1", "Requirement|Description|2"} << clean;
    QTest::newRow("quoted commas and doubled quotes")
        << QByteArray("\"A, B\",\"say \"\"hi\"\", then go\"\r\n")
        << QStringList{"A, B|say \"hi\", then go|1"} << clean;
    QTest::newRow("line breaks inside quotes are kept")
        << QByteArray("A,\"one\r\ntwo\nthree\"\r\nB,y\r\n")
        << QStringList{"A|one\r\ntwo\nthree|1", "B|y|4"} << clean;
    QTest::newRow("lf and lone cr end records")
        << QByteArray("A,x\nB,y\rC,z") << QStringList{"A|x|1", "B|y|2", "C|z|3"} << clean;
    QTest::newRow("tabs are text after a comma header")
        << QByteArray("Requirement,Description\r\nA\tB,x\ty\r\n") << QStringList{"A\tB|x\ty|2"}
        << clean;
    QTest::newRow("further fields are ignored")
        << QByteArray("A,x,\"more, \"\"quoted\"\"\",z\r\nB\r\n") << QStringList{"A|x|1", "B||2"}
        << clean;
    QTest::newRow("empty lines are skipped silently")
        << QByteArray("\r\n\nA,x\r\n\r\nB,y\n\n") << QStringList{"A|x|3", "B|y|5"} << clean;
    QTest::newRow("rows of empty cells are skipped silently")
        << QByteArray("A,x\r\n,\r\n,,,\r\n\"\",\"\"\r\nB,y\r\n,\r\n")
        << QStringList{"A|x|1", "B|y|5"} << clean;
    QTest::newRow("records without a name are skipped and told")
        << QByteArray("A,x\r\n,lost\r\n\"\",gone\r\nB,y\r\n") << QStringList{"A|x|1", "B|y|4"}
        << QList<qint64>{2, 2, 0, 0};
    QTest::newRow("spreadsheet style: quoted everything, trailing empty columns")
        << QByteArray("\"Requirement\",\"Description\",,\r\n\"R-1\",\"Order, then pay\",,\r\n"
                      "\"R-2\",,,\r\n")
        << QStringList{"R-1|Order, then pay|2", "R-2||3"} << clean;
    QTest::newRow("lenient quotes")
        << QByteArray("ab\"c,\"d\"e\r\n") << QStringList{"ab\"c|de|1"} << clean;
    QTest::newRow("cut to the column lengths, counted by record start")
        << QByteArray("A,x\r\n\"") + QByteArray(40, 'n') + "\",\"" + QByteArray(30, 'd') + "\n" +
               QByteArray(40, 'd') + "\"\r\n"
        << QStringList{"A|x|1",
                       QString(32, 'n') + '|' + QString(30, 'd') + '\n' + QString(33, 'd') + "|2"}
        << QList<qint64>{0, 0, 1, 2};
    QTest::newRow("a cut never splits CR LF")
        << QByteArray("\"") + QByteArray(31, 'n') + "\r\nm\",x\r\n"
        << QStringList{QString(31, 'n') + "|x|1"} << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("utf-8 and windows-1252 per record")
        << QString::fromUtf8("Café,€ 5\r\n").toUtf8() + QByteArray("Caf\xE9,\x80 5\r\n")
        << QStringList{QString::fromUtf8("Café|€ 5|1"), QString::fromUtf8("Café|€ 5|2")} << clean;
    QTest::newRow("nul characters are dropped and told")
        << QByteArray("A\0B,x\r\n", 7) << QStringList{"AB|x|1"} << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("10 MB quoted description")
        << QByteArray("Big,\"") + QByteArray(10 << 20, ',') + "\"\r\nNext,y\r\n"
        << QStringList{"Big|" + QString(64, ',') + "|1", "Next|y|2"} << QList<qint64>{0, 0, 1, 1};
}

void tst_requirementscsv::reads()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, records);
    QFETCH(QList<qint64>, summary);
    Summary s;
    QCOMPARE(readBytes(input, &s), records);
    QCOMPARE((QList<qint64>{s.skipped, s.firstSkipped, s.shortened, s.firstShortened}), summary);
}

void tst_requirementscsv::separators_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<char>("separator");
    QTest::newRow("semicolon header")
        << QByteArray("Requirement;Description\r\nR-1;Order, then pay\r\nR-2;\"a;b\"\r\n")
        << QStringList{"R-1|Order, then pay|2", "R-2|a;b|3"} << ';';
    QTest::newRow("semicolons, quoted everything, trailing empty columns")
        << QByteArray("\"Requirement\";\"Description\";;\r\n\"R-1\";\"x, y\";;\r\n")
        << QStringList{"R-1|x, y|2"} << ';';
    QTest::newRow("semicolon first record with a comma after it")
        << QByteArray("R-1;Order, then pay\r\nR-2;x\r\n")
        << QStringList{"R-1|Order, then pay|1", "R-2|x|2"} << ';';
    QTest::newRow("tab") << QByteArray("\r\nR-1\tx, y; z\r\n") << QStringList{"R-1|x, y; z|2"}
                         << '\t';
    QTest::newRow("separators inside quotes do not count")
        << QByteArray("\"a;b;c\",x\r\nd,e\r\n") << QStringList{"a;b;c|x|1", "d|e|2"} << ',';
    QTest::newRow("comma") << QByteArray("A,x\r\n") << QStringList{"A|x|1"} << ',';
    QTest::newRow("one field a line")
        << QByteArray("A\r\nB\r\n") << QStringList{"A||1", "B||2"} << ',';
    QTest::newRow("utf-16, semicolons")
        << ReaderTesting::utf16(QString::fromUtf8("Requirement;Description\r\nCafé;€;x\r\n"))
        << QStringList{QString::fromUtf8("Café|€|2")} << ';';
}

// The separator is the one the first line (header or record) holds most of.
void tst_requirementscsv::separators()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, records);
    QFETCH(char, separator);
    Summary s;
    QCOMPARE(readBytes(input, &s), records);
    QCOMPARE(s.separator, separator);
}

void tst_requirementscsv::unclosedQuote_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<qint64>>("unclosed"); // count, first line
    QTest::newRow("at the end of the file") << QByteArray("A,x\r\nB,\"open\r\nC,z")
                                            << QStringList{"A|x|1", "C|z|3"} << QList<qint64>{1, 2};
    QTest::newRow("the records it would take are read")
        << QByteArray("A,x\r\nB,\"open\r\nC,z\r\nD,w\r\n")
        << QStringList{"A|x|1", "C|z|3", "D|w|4"} << QList<qint64>{1, 2};
    QTest::newRow("opened on a later line of its record")
        << QByteArray("A,\"two\r\nlines\",\"open\r\nC,z\r\nD,w\r\n")
        << QStringList{"C|z|3", "D|w|4"} << QList<qint64>{1, 2};
    QTest::newRow("on the last line")
        << QByteArray("A,x\r\n\"B") << QStringList{"A|x|1"} << QList<qint64>{1, 2};
    QTest::newRow("LF lines") << QByteArray("A,x\nB,\"open\nC,z\n") << QStringList{"A|x|1", "C|z|3"}
                              << QList<qint64>{1, 2};
    QTest::newRow("CR lines") << QByteArray("A,x\rB,\"open\rC,z\r") << QStringList{"A|x|1", "C|z|3"}
                              << QList<qint64>{1, 2};
    QTest::newRow("utf-16") << ReaderTesting::utf16(QString::fromUtf8("A;é\r\nB;\"ö\r\nC;z\r\n"))
                            << QStringList{QString::fromUtf8("A|é|1"), "C|z|3"}
                            << QList<qint64>{1, 2};
    QTest::newRow("closed quotes are no fault")
        << QByteArray("A,\"x\r\ny\"\r\nB,z\r\n") << QStringList{"A|x\r\ny|1", "B|z|3"}
        << QList<qint64>{0, 0};
}

// A quote never closed loses its own record only, and says where it opened.
void tst_requirementscsv::unclosedQuote()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, records);
    QFETCH(QList<qint64>, unclosed);
    Summary s;
    QCOMPARE(readBytes(input, &s), records);
    QCOMPARE((QList<qint64>{s.unclosed, s.firstUnclosed}), unclosed);
}

void tst_requirementscsv::writesBomHeaderAndQuotes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    RequirementsCsvWriter w(path);
    w.writeRecord("Plain", "text");
    w.writeRecord("A, B", "say \"hi\"");
    w.writeRecord("Tab\there", "line\r\nbreak");
    w.writeRecord(" padded", "");
    w.writeRecord(QString::fromUtf8("Café").toUtf8(), QString::fromUtf8("€").toUtf8());
    w.commit();
    QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBFRequirement,Description\r\n"
                                         "Plain,text\r\n"
                                         "\"A, B\",\"say \"\"hi\"\"\"\r\n"
                                         "\"Tab\there\",\"line\r\nbreak\"\r\n"
                                         "\" padded\",\r\n"
                                         "Caf\xC3\xA9,\xE2\x82\xAC\r\n"));
}

void tst_requirementscsv::roundTripsHostileText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("quotes") << "\"quoted\""
                            << "\"\"\"";
    QTest::newRow("commas") << "a,b,c"
                            << ",";
    QTest::newRow("line breaks") << "two\nlines"
                                 << "cr\r\ncrlf\rcr";
    QTest::newRow("tabs") << "\ttab"
                          << "a\tb\t";
    QTest::newRow("spaces") << "  both  "
                            << " ";
    QTest::newRow("non-ascii") << QString::fromUtf8("Ünïcødé ✓")
                               << QString::fromUcs4(U"\U0001F600 ü €");
    QTest::newRow("header words") << "Requirement"
                                  << "Description";
    QTest::newRow("empty description") << "x"
                                       << "";
}

void tst_requirementscsv::roundTripsHostileText()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QTemporaryDir dir;
    const QString path = dir.filePath("r.csv");
    {
        RequirementsCsvWriter w(path);
        w.writeRecord(name.toUtf8(), description.toUtf8());
        w.writeRecord("after", "it");
        w.commit();
    }
    const auto reader = RequirementsCsvReader::open(path);
    RequirementsSource::Record r;
    QVERIFY(reader->next(r));
    QCOMPARE(QString::fromUtf8(r.name), name);
    QCOMPARE(QString::fromUtf8(r.description), description);
    QVERIFY(reader->next(r));
    QCOMPARE(QString::fromUtf8(r.name), QString("after"));
    QVERIFY(!reader->next(r));
    QCOMPARE(reader->summary().shortened, 0);
}

void tst_requirementscsv::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    writeBytes(path, "old");
    {
        RequirementsCsvWriter w(path);
        w.writeRecord("A", "x");
    }
    QCOMPARE(fileBytes(path), QByteArray("old"));
    QVERIFY_THROWS_EXCEPTION(FileError, RequirementsCsvWriter(dir.filePath("no/such/f.csv")));
    QVERIFY_THROWS_EXCEPTION(FileError, RequirementsCsvReader::open(dir.filePath("missing.csv")));
    QVERIFY(!QFile::exists(dir.filePath("missing.csv")));
}

QTEST_GUILESS_MAIN(tst_requirementscsv)
#include "tst_requirementscsv.moc"
