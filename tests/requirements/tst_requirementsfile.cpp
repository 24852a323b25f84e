#include "ReaderTesting.h"
#include "requirements/RequirementsFile.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Summary = RequirementsFileReader::Summary;

using ReaderTesting::fileBytes;
using ReaderTesting::writeBytes;

QStringList readBytes(const QByteArray& bytes, Summary* summary = nullptr)
{
    return ReaderTesting::readBytes<RequirementsFileReader>(bytes, summary);
}

// Reads that fail after the first `good` bytes, as a disk or network share might.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray data, qint64 good)
        : m_data(std::move(data))
        , m_good(good)
    {
        open(QIODevice::ReadOnly);
        setErrorString("Input/output error");
    }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        if (m_pos >= m_good)
            return -1;
        const qint64 n = qMin(max, m_good - m_pos);
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_good;
    qint64 m_pos = 0;
};

} // namespace

class tst_requirementsfile : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void linesAcrossBuffers();
    void utf16AcrossBuffers();
    void readErrorAfterSomeLines();
    void openNeverCreates();
    void writesUtf8LinesWithCrLf();
    void replacesLongerFileWhole();
    void failedWriteKeepsOldFile();
    void cannotCreate();
};

void tst_requirementsfile::reads_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<qint64>>(
        "summary"); // skipped, first skipped, shortened, first shortened

    const QList<qint64> clean{0, 0, 0, 0};
    const QByteArray n40(40, 'n'), d70(70, 'd');
    const QString n32(32, 'n'), d64(64, 'd');

    QTest::newRow("crlf") << QByteArray("A\tdesc a\r\nB\tdesc b\r\n")
                          << QStringList{"A|desc a|1", "B|desc b|2"} << clean;
    QTest::newRow("lf") << QByteArray("A\tx\nB\ty\n") << QStringList{"A|x|1", "B|y|2"} << clean;
    QTest::newRow("no final break")
        << QByteArray("A\tx\r\nB\ty") << QStringList{"A|x|1", "B|y|2"} << clean;
    QTest::newRow("no final break after cr")
        << QByteArray("A\tx\r") << QStringList{"A|x|1"} << clean;
    QTest::newRow("empty file") << QByteArray() << QStringList{} << clean;
    QTest::newRow("empty lines are skipped silently")
        << QByteArray("\r\n\nA\tx\r\n\r\n\nB\ty\n\n\r\n") << QStringList{"A|x|3", "B|y|6"} << clean;
    QTest::newRow("lines without a name are skipped and told")
        << QByteArray("A\tx\r\n\tlost\r\n\t\r\nB\ty\r\n") << QStringList{"A|x|1", "B|y|4"}
        << QList<qint64>{2, 2, 0, 0};
    QTest::newRow("no tab is an empty description")
        << QByteArray("Name only\r\nOther\n") << QStringList{"Name only||1", "Other||2"} << clean;
    QTest::newRow("extra fields are ignored")
        << QByteArray("A\tx\tignored\tmore\r\nB\t\tz\r\n") << QStringList{"A|x|1", "B||2"} << clean;
    QTest::newRow("a cr ends a field") << QByteArray("A\rx\rz\n") << QStringList{"A|x|1"} << clean;
    QTest::newRow("spaces are a name")
        << QByteArray("  \t x \r\n") << QStringList{"  | x |1"} << clean;
    QTest::newRow("exactly the column lengths") << QByteArray(32, 'n') + '\t' + QByteArray(64, 'd')
                                                << QStringList{n32 + '|' + d64 + "|1"} << clean;
    QTest::newRow("long name and description are cut")
        << QByteArray("A\tx\r\n") + n40 + '\t' + d70 + "\r\n" + n40 + "\r\n"
        << QStringList{"A|x|1", n32 + '|' + d64 + "|2", n32 + "||3"} << QList<qint64>{0, 0, 2, 2};
    QTest::newRow("cut counts characters, not bytes")
        << QString(40, QChar(0xE9)).toUtf8() + '\t' + QString(100, QChar(0x20AC)).toUtf8()
        << QStringList{QString(32, QChar(0xE9)) + '|' + QString(64, QChar(0x20AC)) + "|1"}
        << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("cut keeps a surrogate pair whole")
        << QByteArray(31, 'a') + QString::fromUcs4(U"\U0001F600b").toUtf8()
        << QStringList{QString(31, 'a') + QString::fromUcs4(U"\U0001F600") + "||1"}
        << QList<qint64>{0, 0, 1, 1};
    // A cut never splits a character as people see it: a flag, a letter and its accent, a
    // family joined by zero-width joiners.
    const QString flag = QString::fromUcs4(U"\U0001F1E9\U0001F1EA");
    QTest::newRow("cut keeps a flag whole")
        << (QString(31, 'a') + flag).toUtf8() + '\t' + (QString(63, 'd') + flag).toUtf8()
        << QStringList{QString(31, 'a') + '|' + QString(63, 'd') + "|1"}
        << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("cut keeps an accent with its letter")
        << (QString(31, 'a') + QString::fromUtf8("e\u0301x")).toUtf8()
        << QStringList{QString(31, 'a') + "||1"} << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("cut keeps a family whole")
        << (QString(30, 'a') + QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"))
               .toUtf8()
        << QStringList{QString(30, 'a') + "||1"} << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("utf-8") << QString::fromUtf8("Café\t€ 5 – ok\r\n").toUtf8()
                           << QStringList{QString::fromUtf8("Café|€ 5 – ok|1")} << clean;
    QTest::newRow("windows-1252 bytes")
        << QByteArray("Caf\xE9\t\x80 5\x85 \x93q\x94\r\nplain\tline\r\n")
        << QStringList{QString::fromUtf8("Café|€ 5… “q”|1"), "plain|line|2"} << clean;
    QTest::newRow("encoding is decided per line")
        << QByteArray("\xC3\xA9t\xC3\xA9\tutf\r\n\xE9t\xE9\tansi\r\n")
        << QStringList{QString::fromUtf8("été|utf|1"), QString::fromUtf8("été|ansi|2")} << clean;
    QTest::newRow("a broken utf-8 sequence makes the line windows-1252")
        << QByteArray("Ab\xC3\tx\r\n") << QStringList{QString::fromUtf8("AbÃ|x|1")} << clean;
    QTest::newRow("utf-16le with its byte-order mark")
        << ReaderTesting::utf16(QString::fromUtf8("Café\t€ 5\r\nB\ty\r\n"))
        << QStringList{QString::fromUtf8("Café|€ 5|1"), "B|y|2"} << clean;
    QTest::newRow("utf-16be with its byte-order mark")
        << ReaderTesting::utf16(QString::fromUcs4(U"R\U0001F600\tx\n\tno name\nC"), true)
        << QStringList{QString::fromUcs4(U"R\U0001F600|x|1"), "C||3"} << QList<qint64>{1, 2, 0, 0};
    QTest::newRow("utf-16 cut to the column lengths")
        << ReaderTesting::utf16(QString(40, QChar(0xE9)) + "\t" + QString(70, 'd'))
        << QStringList{QString(32, QChar(0xE9)) + '|' + QString(64, 'd') + "|1"}
        << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("utf-8 byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                         "A\tx\r\n")
                                           << QStringList{"A|x|1"} << clean;
    QTest::newRow("a byte-order mark later in the file starts no name")
        << QByteArray("A\tx\r\n\xEF\xBB\xBF"
                      "B\ty\r\n\xEF\xBB\xBF\tz\r\n")
        << QStringList{"A|x|1", "B|y|2"} << QList<qint64>{1, 3, 0, 0};
    QTest::newRow("nul bytes are dropped and told")
        << QByteArray("A\0B\tx\0y\r\nC\tz\r\n", 14) << QStringList{"AB|xy|1", "C|z|2"}
        << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("a line of nul bytes has no name")
        << QByteArray("\0\0\r\nC\tz\r\n", 9) << QStringList{"C|z|2"} << QList<qint64>{1, 1, 0, 0};
    QTest::newRow("10 MB line") << QByteArray("Big\t") + QByteArray(10 << 20, 'x') +
                                       "\r\nNext\ty\r\n"
                                << QStringList{"Big|" + QString(64, 'x') + "|1", "Next|y|2"}
                                << QList<qint64>{0, 0, 1, 1};
    QTest::newRow("10 MB name without a line break")
        << QByteArray(10 << 20, 'a') << QStringList{QString(32, 'a') + "||1"}
        << QList<qint64>{0, 0, 1, 1};
}

void tst_requirementsfile::reads()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, records);
    QFETCH(QList<qint64>, summary);
    Summary s;
    QCOMPARE(readBytes(input, &s), records);
    QCOMPARE((QList<qint64>{s.skipped, s.firstSkipped, s.shortened, s.firstShortened}), summary);
}

// Lines cut by the reader's buffer come back whole, with their numbers.
// Blocks of the file end inside characters (between the halves of a surrogate pair): each is
// completed by the next block, and the progress ends at the file's size.
void tst_requirementsfile::utf16AcrossBuffers()
{
    const QString smileys = QString::fromUcs4(U"\U0001F600").repeated(10);
    QString text;
    const int lines = 60000;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("E\t") + smileys + QStringLiteral("\r\n");
    QByteArray bytes = ReaderTesting::utf16(text);
    QVERIFY(bytes.size() > 2 << 20);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RequirementsFileReader reader(buffer);
    RequirementsFileReader::Record r;
    int n = 0;
    while (reader.next(r)) {
        ++n;
        if (QString::fromUtf8(r.description) != smileys || r.line != n)
            QFAIL(qPrintable(
                QStringLiteral("line %1: %2").arg(n).arg(QString::fromUtf8(r.description))));
    }
    QCOMPARE(n, lines);
    QCOMPARE(reader.bytesRead(), qint64(bytes.size()));
}

void tst_requirementsfile::linesAcrossBuffers()
{
    QByteArray bytes;
    const int lines = 150000;
    for (int i = 1; i <= lines; ++i)
        bytes += "Requirement " + QByteArray::number(i) + "\tDescription of " +
                 QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    QVERIFY(bytes.size() > 3 << 20);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RequirementsFileReader reader(buffer);
    RequirementsFileReader::Record r;
    int n = 0;
    while (reader.next(r)) {
        ++n;
        const QString name = QString::fromUtf8(r.name);
        const QString description = QString::fromUtf8(r.description);
        if (r.line != n || name != QStringLiteral("Requirement %1").arg(n) ||
            description != QStringLiteral("Description of %1").arg(n))
            QFAIL(qPrintable(QStringLiteral("line %1 read as %2|%3|%4")
                                 .arg(n)
                                 .arg(name, description)
                                 .arg(r.line)));
    }
    QCOMPARE(n, lines);
    QCOMPARE(reader.bytesRead(), qint64(bytes.size()));
}

void tst_requirementsfile::readErrorAfterSomeLines()
{
    const QByteArray data = "A\tx\r\nB\ty\r\nC\tz\r\nD\tw\r\n";
    FailingDevice device(data, 12); // fails inside the third line
    RequirementsFileReader reader(device);
    RequirementsFileReader::Record r;
    QStringList names;
    try {
        while (reader.next(r))
            names << QString::fromUtf8(r.name);
        QFAIL("no error");
    } catch (const FileError& e) {
        QCOMPARE(e.message(), QString("Input/output error"));
    }
    QCOMPARE(names, QStringList({"A", "B"}));
}

void tst_requirementsfile::openNeverCreates()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.txt");
    try {
        RequirementsFileReader::open(missing);
        QFAIL("opened a missing file");
    } catch (const FileError& e) {
        QCOMPARE(e.message(), QString("No such file or directory"));
    }
    QVERIFY(!QFile::exists(missing));
    QVERIFY_THROWS_EXCEPTION(FileError, RequirementsFileReader::open(dir.path()));
    writeBytes(dir.filePath("r.txt"), "A\tx");
    const auto reader = RequirementsFileReader::open(dir.filePath("r.txt"));
    RequirementsFileReader::Record r;
    QVERIFY(reader->next(r));
    QCOMPARE(r.name.toByteArray(), QByteArray("A"));
    QCOMPARE(reader->size(), 3);
}

void tst_requirementsfile::writesUtf8LinesWithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    RequirementsFileWriter w(path);
    w.writeLine(QString::fromUtf8("Café\t€ 5").toUtf8());
    w.writeLine("Empty\t");
    w.writeLine("");
    w.writeLine("Tab\tinside\tas is");
    // Longer than the writer's buffer: written whole, after what came before.
    const QByteArray big(3 << 20, 'b');
    w.writeLine(big);
    w.writeLine("last\t");
    w.commit();
    QCOMPARE(fileBytes(path),
             QByteArray("Caf\xC3\xA9\t\xE2\x82\xAC 5\r\nEmpty\t\r\n\r\nTab\tinside\tas "
                        "is\r\n") +
                 big + "\r\nlast\t\r\n");
}

void tst_requirementsfile::replacesLongerFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    writeBytes(path, QByteArray(5000, 'o'));
    RequirementsFileWriter w(path);
    w.writeLine("A\tx");
    w.commit();
    QCOMPARE(fileBytes(path), QByteArray("A\tx\r\n"));
    RequirementsFileWriter empty(path);
    empty.commit();
    QCOMPARE(fileBytes(path), QByteArray());
}

void tst_requirementsfile::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    writeBytes(path, "old");
    {
        RequirementsFileWriter w(path);
        w.writeLine("A\tx");
        // No commit: the export failed on the way.
    }
    QCOMPARE(fileBytes(path), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void tst_requirementsfile::cannotCreate()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(FileError, RequirementsFileWriter(dir.filePath("no/such/folder.txt")));
}

QTEST_GUILESS_MAIN(tst_requirementsfile)
#include "tst_requirementsfile.moc"
