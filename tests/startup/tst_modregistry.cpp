#include "settings/ModRegistry.h"

#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace ModRegistry;

namespace {

const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeader4 = QStringLiteral("REGEDIT4");
const QString kQuillon = QStringLiteral("SOFTWARE\\Orvanta\\Quillon");
const QString kTarsel = QStringLiteral("SOFTWARE\\Orvanta\\Quillon\\Tarsel");
const QString kQuillonSection = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]");

QByteArray utf16le(const QString& text, bool bom = true)
{
    QByteArray out;
    if (bom)
        out.append("\xff\xfe", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A settings file as the registry editor writes it: version 5.00 in UTF-16LE with a
// byte-order mark, REGEDIT4 in 8 bits. `body` uses \n; `eol` replaces it.
QByteArray regFile(bool v5, const QString& body, const QString& eol = QStringLiteral("\r\n"))
{
    QString text = (v5 ? kHeader5 : kHeader4) + QStringLiteral("\n\n") + body;
    text.replace(QLatin1Char('\n'), eol);
    return v5 ? utf16le(text) : text.toUtf8();
}

// Text given as bytes, the way each format encodes it: "6a,00,64,00" (5.00) or "6a,64" (4).
QString hexText(bool v5, const QString& text)
{
    const QByteArray bytes = v5 ? utf16le(text, false) : text.toUtf8();
    QStringList parts;
    for (const char b : bytes)
        parts << QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(','));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace

class tst_modregistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onlyHexLinesContinueAValue_data();
    void onlyHexLinesContinueAValue();
    void writeOnAFullDiskLeavesTheFileAsItWas();

    void stripAtNull_data();
    void stripAtNull();
    void reads_data();
    void reads();
    void pathFromEnvironment();
    void keyExistsThroughItsSubkey();
    void openKeyIsASnapshot();
    void brokenFile_data();
    void brokenFile();
    void notARegistryFileIsNeverWritten();
    void missingOrBlankFileIsCreatedOnWrite();
    void blankFileKeepsItsBytes_data();
    void blankFileKeepsItsBytes();

    void writeCreatesTarselKey_data();
    void writeCreatesTarselKey();
    void writeKeepsEverythingElse_data();
    void writeKeepsEverythingElse();
    void writeAddsValueToExistingSection();
    void writeReplacesContinuedValue();
    void writeAfterDeletedKey();
    void writeToFileWithoutFinalNewline();
    void writeKeepsPermissionsAndSymlink();
    void writeThatCannotBeMadeFailsSilently_data();
    void writeThatCannotBeMadeFailsSilently();

private:
    QString use(const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void tst_modregistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("quillon.reg"));
    qputenv("QUILLON_REGISTRY", m_path.toLocal8Bit());
}

void tst_modregistry::cleanup()
{
    qunsetenv("QUILLON_REGISTRY");
    m_dir.reset();
}

QString tst_modregistry::use(const QByteArray& bytes)
{
    if (!writeAll(m_path, bytes))
        qWarning() << "could not write" << m_path;
    return m_path;
}

void tst_modregistry::stripAtNull_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("no NUL") << "Tutorial"
                            << "Tutorial";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("terminator") << QStringLiteral("jdoe") + QChar(u'\0') << "jdoe";
    QTest::newRow("embedded") << QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd") << "ab";
    QTest::newRow("leading") << QString(QChar(u'\0')) + QStringLiteral("x") << "";
}

void tst_modregistry::stripAtNull()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(StripAtNull(in), out);
}

// Every typed rule of reading, in both formats. `expected` invalid = the read is empty.
void tst_modregistry::reads_data()
{
    QTest::addColumn<bool>("v5");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asNumber");
    QTest::addColumn<QVariant>("expected");

    const QString q = kQuillonSection + QLatin1Char('\n');
    for (const bool v5 : {true, false}) {
        const char* f = v5 ? "5.00: " : "REGEDIT4: ";
        auto row = [&](const char* name) {
            return &QTest::newRow((QByteArray(f) + name).constData());
        };
        *row("REG_SZ") << v5 << q + "\"ActiveDB\"=\"Tutorial\"\n"
                       << kQuillon << "ActiveDB" << false << QVariant(QStringLiteral("Tutorial"));
        *row("REG_SZ escapes") << v5 << q + "\"ExePath\"=\"C:\\\\Quillon \\\"new\\\"\"\n"
                               << kQuillon << "ExePath" << false
                               << QVariant(QStringLiteral("C:\\Quillon \"new\""));
        *row("REG_SZ empty") << v5 << q + "\"UserID\"=\"\"\n"
                             << kQuillon << "UserID" << false << QVariant(QString(""));
        *row("REG_SZ non-ASCII") << v5 << q + "\"UserID\"=\"jürgen\"\n"
                                 << kQuillon << "UserID" << false
                                 << QVariant(QStringLiteral("jürgen"));
        *row("expandable string reads empty")
            << v5
            << q + "\"ExePath\"=hex(2):" + hexText(v5, "%ProgramFiles%\\Q") + ",00" +
                   (v5 ? ",00" : "") + "\n"
            << kQuillon << "ExePath" << false << QVariant();
        *row("hex(1) is REG_SZ") << v5 << q + "\"UserID\"=hex(1):" + hexText(v5, "jdoe") + "\n"
                                 << kQuillon << "UserID" << false
                                 << QVariant(QStringLiteral("jdoe"));
        *row("text cut at NUL") << v5
                                << q + "\"UserID\"=hex(1):" +
                                       hexText(v5, QStringLiteral("jd") + QChar(u'\0') + "oe") +
                                       "\n"
                                << kQuillon << "UserID" << false << QVariant(QStringLiteral("jd"));
        *row("multi-string reads empty")
            << v5
            << q + "\"UserID\"=hex(7):" + hexText(v5, QStringLiteral("a") + QChar(u'\0')) + "\n"
            << kQuillon << "UserID" << false << QVariant();
        *row("number read as text is empty") << v5 << q + "\"UserID\"=dword:00000001\n"
                                             << kQuillon << "UserID" << false << QVariant();
        *row("number stored as text is empty")
            << v5 << q + "\"EnvironmentKey\"=\"42\"\n"
            << kQuillon << "EnvironmentKey" << true << QVariant();
        *row("dword") << v5 << q + "\"EnvironmentKey\"=dword:0000002a\n"
                      << kQuillon << "EnvironmentKey" << true << QVariant(42);
        *row("dword upper case") << v5 << q + "\"EnvironmentKey\"=DWORD:0000002A\n"
                                 << kQuillon << "EnvironmentKey" << true << QVariant(42);
        *row("dword all bits") << v5 << q + "\"IsLocalDatabase\"=dword:ffffffff\n"
                               << kQuillon << "IsLocalDatabase" << true << QVariant(-1);
        *row("dword largest") << v5 << q + "\"EnvironmentKey\"=dword:7fffffff\n"
                              << kQuillon << "EnvironmentKey" << true << QVariant(2147483647);
        *row("dword too long") << v5 << q + "\"EnvironmentKey\"=dword:100000000\n"
                               << kQuillon << "EnvironmentKey" << true << QVariant();
        *row("dword as hex(4)") << v5 << q + "\"EnvironmentKey\"=hex(4):2a,00,00,00\n"
                                << kQuillon << "EnvironmentKey" << true << QVariant(42);
        *row("4-byte binary") << v5 << q + "\"EnvironmentKey\"=hex:2a,01,00,00\n"
                              << kQuillon << "EnvironmentKey" << true << QVariant(0x12a);
        *row("4-byte binary high bit") << v5 << q + "\"EnvironmentKey\"=hex:fe,ff,ff,ff\n"
                                       << kQuillon << "EnvironmentKey" << true << QVariant(-2);
        *row("2-byte binary fills low bytes")
            << v5 << q + "\"EnvironmentKey\"=hex:ff,ff\n"
            << kQuillon << "EnvironmentKey" << true << QVariant(65535);
        *row("empty binary") << v5 << q + "\"EnvironmentKey\"=hex:\n"
                             << kQuillon << "EnvironmentKey" << true << QVariant(0);
        *row("8-byte binary does not fit")
            << v5 << q + "\"EnvironmentKey\"=hex:01,02,03,04,05,06,07,08\n"
            << kQuillon << "EnvironmentKey" << true << QVariant(0);
        *row("qword is no number here")
            << v5 << q + "\"EnvironmentKey\"=hex(b):01,00,00,00,00,00,00,00\n"
            << kQuillon << "EnvironmentKey" << true << QVariant();
        *row("binary read as text is empty") << v5 << q + "\"UserID\"=hex:6a,64\n"
                                             << kQuillon << "UserID" << false << QVariant();
        *row("missing key") << v5 << q + "\"ActiveDB\"=\"Tutorial\"\n"
                            << "SOFTWARE\\Orvanta\\Elsewhere"
                            << "ActiveDB" << false << QVariant();
        *row("missing key, number") << v5 << q + "\"EnvironmentKey\"=dword:00000001\n"
                                    << kTarsel << "EnvironmentKey" << true << QVariant();
        *row("missing value") << v5 << q + "\"ActiveDB\"=\"Tutorial\"\n"
                              << kQuillon << "ExePath" << false << QVariant();
        *row("missing value, number") << v5 << q + "\"ActiveDB\"=\"Tutorial\"\n"
                                      << kQuillon << "LastVerKey" << true << QVariant();
        *row("names ignore case") << v5
                                  << "[hkey_local_machine\\software\\ORVANTA\\quillon]\n"
                                     "\"ACTIVEdb\"=\"Tutorial\"\n"
                                  << "Software\\orvanta\\QUILLON"
                                  << "activeDB" << false << QVariant(QStringLiteral("Tutorial"));
        *row("value text keeps case")
            << v5 << q + "\"ActiveDB\"=\"tutorial\"\n"
            << kQuillon << "ActiveDB" << false << QVariant(QStringLiteral("tutorial"));
        *row("hex continues after backslash")
            << v5 << q + "\"EnvironmentKey\"=hex:2a,\\\n  00,\\\n  00,00\n"
            << kQuillon << "EnvironmentKey" << true << QVariant(42);
        {
            const QString longText =
                QStringLiteral("/home/tester/.local/share/tarsel/a-long-folder-name");
            const QString hex = hexText(v5, longText);
            // split the bytes over lines as the registry editor does
            QString folded;
            const QStringList parts = hex.split(QLatin1Char(','));
            for (qsizetype i = 0; i < parts.size(); ++i) {
                folded += parts[i];
                if (i + 1 < parts.size())
                    folded += (i % 20 == 19) ? QStringLiteral(",\\\n  ") : QStringLiteral(",");
            }
            *row("hex(1) over several lines")
                << v5 << q + "\"ExePath\"=hex(1):" + folded + "\n"
                << kQuillon << "ExePath" << false << QVariant(longText);
        }
        *row("default value") << v5 << q + "@=\"the default\"\n"
                              << kQuillon << "" << false << QVariant(QStringLiteral("the default"));
        *row("value named @ is not the default") << v5 << q + "\"@\"=\"named\"\n"
                                                 << kQuillon << "" << false << QVariant();
        *row("escaped quote in name")
            << v5 << q + "\"a\\\"b\"=\"x\"\n"
            << kQuillon << "a\"b" << false << QVariant(QStringLiteral("x"));
        *row("spaces around =") << v5 << q + "\"ActiveDB\" = \"Tutorial\"\n"
                                << kQuillon << "ActiveDB" << false
                                << QVariant(QStringLiteral("Tutorial"));
        *row("later value wins") << v5 << q + "\"ActiveDB\"=\"One\"\n\"ActiveDB\"=\"Two\"\n"
                                 << kQuillon << "ActiveDB" << false
                                 << QVariant(QStringLiteral("Two"));
        *row("sections repeat") << v5
                                << q + "\"ActiveDB\"=\"One\"\n\n" + q + "\"UserID\"=\"jdoe\"\n"
                                << kQuillon << "ActiveDB" << false
                                << QVariant(QStringLiteral("One"));
        *row("deleted value") << v5 << q + "\"ActiveDB\"=\"One\"\n\"ActiveDB\"=-\n"
                              << kQuillon << "ActiveDB" << false << QVariant();
        *row("deleted key")
            << v5 << q + "\"ActiveDB\"=\"One\"\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta]\n"
            << kQuillon << "ActiveDB" << false << QVariant();
        *row("key made again after deletion")
            << v5
            << q + "\"ActiveDB\"=\"One\"\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\n" + q +
                   "\"UserID\"=\"x\"\n"
            << kQuillon << "ActiveDB" << false << QVariant();
        *row("values under a deleted-key line are ignored")
            << v5 << "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\n\"ActiveDB\"=\"One\"\n"
            << kQuillon << "ActiveDB" << false << QVariant();
        *row("other hive")
            << v5 << "[HKEY_CURRENT_USER\\SOFTWARE\\Orvanta\\Quillon]\n\"ActiveDB\"=\"Mine\"\n"
            << kQuillon << "ActiveDB" << false << QVariant();
        *row("subkey values are the subkey's")
            << v5
            << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
               "\"LastVerKey\"=dword:00000003\n"
            << kQuillon << "LastVerKey" << true << QVariant();
        *row("trailing backslash on key")
            << v5 << q + "\"ActiveDB\"=\"Tutorial\"\n"
            << kQuillon + "\\"
            << "ActiveDB" << false << QVariant(QStringLiteral("Tutorial"));
        *row("comments and blank lines")
            << v5 << q + "; the suite's settings\n\n   \n\"ActiveDB\"=\"Tutorial\" \n; end\n"
            << kQuillon << "ActiveDB" << false << QVariant(QStringLiteral("Tutorial"));
        *row("broken lines around a good one")
            << v5 << q + "ActiveDB=Tutorial\n\"ExePath\"=\"unclosed\n\"UserID\"=\"jdoe\"\n=\n"
            << kQuillon << "UserID" << false << QVariant(QStringLiteral("jdoe"));
        *row("unclosed text reads empty") << v5 << q + "\"ExePath\"=\"unclosed\n"
                                          << kQuillon << "ExePath" << false << QVariant();
        *row("text with trailing garbage reads empty")
            << v5 << q + "\"ExePath\"=\"a\" b\n"
            << kQuillon << "ExePath" << false << QVariant();
        *row("bad dword reads empty") << v5 << q + "\"EnvironmentKey\"=dword:xyz\n"
                                      << kQuillon << "EnvironmentKey" << true << QVariant();
        *row("bad hex reads empty") << v5 << q + "\"EnvironmentKey\"=hex:2a,zz,00,00\n"
                                    << kQuillon << "EnvironmentKey" << true << QVariant();
        *row("unknown data form reads empty") << v5 << q + "\"EnvironmentKey\"=qword:2a\n"
                                              << kQuillon << "EnvironmentKey" << true << QVariant();
        *row("section without bracket ignores its values")
            << v5 << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\n\"ActiveDB\"=\"x\"\n"
            << kQuillon << "ActiveDB" << false << QVariant();
        *row("unknown hive ignores its values")
            << v5 << "[HKEY_NOWHERE\\SOFTWARE\\Orvanta\\Quillon]\n\"ActiveDB\"=\"x\"\n"
            << kQuillon << "ActiveDB" << false << QVariant();
        *row("value before any section") << v5 << "\"ActiveDB\"=\"x\"\n"
                                         << kQuillon << "ActiveDB" << false << QVariant();
    }
}

void tst_modregistry::reads()
{
    QFETCH(bool, v5);
    QFETCH(QString, body);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(bool, asNumber);
    QFETCH(QVariant, expected);

    for (const QString& eol : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        use(regFile(v5, body, eol));
        if (asNumber) {
            const std::optional<qint32> got = ReadRegNumber(HKEY_LOCAL_MACHINE, key, name);
            QCOMPARE(got.has_value(), expected.isValid());
            if (got)
                QCOMPARE(*got, expected.toInt());
            QCOMPARE(got.value_or(0), expected.isValid() ? expected.toInt() : 0);
        } else {
            const std::optional<QString> got = ReadRegString(HKEY_LOCAL_MACHINE, key, name);
            QCOMPARE(got.has_value(), expected.isValid());
            if (got)
                QCOMPARE(*got, expected.toString());
        }
    }
}

void tst_modregistry::pathFromEnvironment()
{
    QCOMPARE(settingsFilePath(), m_path);
    qunsetenv("QUILLON_REGISTRY");
    QCOMPARE(settingsFilePath(), QStringLiteral("/etc/orvanta/quillon.reg"));
    qputenv("QUILLON_REGISTRY", "");
    QCOMPARE(settingsFilePath(), QStringLiteral("/etc/orvanta/quillon.reg"));
}

void tst_modregistry::keyExistsThroughItsSubkey()
{
    // A file needs no section for a parent key: the subkey's section makes it exist.
    use(regFile(true, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                      "\"LastVerKey\"=dword:00000003\n"));
    QVERIFY(!RegOpenKey(HKEY_LOCAL_MACHINE, kTarsel).isNull());
    QVERIFY(!RegOpenKey(HKEY_LOCAL_MACHINE, kQuillon).isNull());
    QVERIFY(!RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE").isNull());
    QVERIFY(!RegOpenKey(HKEY_LOCAL_MACHINE, "").isNull());
    QVERIFY(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Quillon\\Tarsel\\Deeper").isNull());
    QVERIFY(RegOpenKey(HKEY_CURRENT_USER, kTarsel).isNull());
    QVERIFY(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Quill").isNull());

    // Deleting the subkey leaves the parents that its import created.
    use(regFile(true, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n\n"
                      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"));
    QVERIFY(RegOpenKey(HKEY_LOCAL_MACHINE, kTarsel).isNull());
    QVERIFY(!RegOpenKey(HKEY_LOCAL_MACHINE, kQuillon).isNull());

    // A hive we do not know opens nothing.
    QVERIFY(RegOpenKey(Hive(0x12345678u), kQuillon).isNull());
    QVERIFY(!ReadRegString(Hive(0x12345678u), kQuillon, "ActiveDB").has_value());
}

void tst_modregistry::openKeyIsASnapshot()
{
    use(regFile(true, kQuillonSection +
                          "\n\"ActiveDB\"=\"Tutorial\"\n\"EnvironmentKey\"=dword:00000002\n"));
    const RegKey key = RegOpenKey(HKEY_LOCAL_MACHINE, kQuillon);
    QVERIFY(!key.isNull());
    QCOMPARE(QueryRegString(key, "ActiveDB").value_or(QString()), QStringLiteral("Tutorial"));
    QCOMPARE(QueryRegNumber(key, "EnvironmentKey").value_or(0), 2);
    QVERIFY(!QueryRegNumber(key, "ActiveDB").has_value());
    QVERIFY(!QueryRegString(key, "Nothing").has_value());
    const RegKey none;
    QVERIFY(none.isNull());
    QVERIFY(!QueryRegString(none, "ActiveDB").has_value());
    QVERIFY(!QueryRegNumber(none, "EnvironmentKey").has_value());
}

void tst_modregistry::brokenFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only a BOM") << QByteArray("\xff\xfe", 2);
    QTest::newRow("odd UTF-16") << QByteArray("\xff\xfeW", 3);
    QTest::newRow("ini file") << QByteArray("[Quillon]\nActiveDB=Tutorial\n");
    QTest::newRow("values without header")
        << (kQuillonSection + "\r\n\"ActiveDB\"=\"Tutorial\"\r\n").toUtf8();
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\xff\xfe\x00\x80\x7f\n\n\r\x00", 11);
    QTest::newRow("jet file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    QTest::newRow("UTF-16 big-endian") << (QByteArray("\xfe\xff", 2) + QByteArray("\0W\0i\0n", 6));
    QByteArray truncated = regFile(true, kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n");
    truncated.chop(9);
    QTest::newRow("cut off mid value") << truncated;
    QByteArray badUtf8 = regFile(false, kQuillonSection + "\n\"ActiveDB\"=\"Tu\xff\xfetorial\n");
    QTest::newRow("invalid UTF-8 unclosed") << badUtf8;
    QTest::newRow("hex continuation at end")
        << regFile(false, kQuillonSection + "\n\"Blob\"=hex(1):41,\\\n");
    QTest::newRow("bracket only") << regFile(false, "[\n]\n[]\n[-]\n\"\n@\n");
}

void tst_modregistry::brokenFile()
{
    QFETCH(QByteArray, bytes);
    use(bytes);
    for (const char* name : {"ActiveDB", "ExePath", "UserID"})
        QVERIFY(!ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, name).has_value());
    QVERIFY(!ReadRegNumber(HKEY_LOCAL_MACHINE, kQuillon, "EnvironmentKey").has_value());

    // A write never destroys what it did not understand. A blank file holds nothing, so it
    // becomes a settings file; anything else stays as it was.
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 5);
    const QByteArray after = readAll(m_path);
    const bool blank = bytes.isEmpty() || bytes == QByteArray("\xff\xfe", 2);
    if (blank) {
        QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 5);
    } else if (bytes.startsWith(QByteArray("\xff\xfeW\0", 4)) || bytes.startsWith("REGEDIT4")) {
        // a settings file with broken lines: they stay, the value is added
        const bool oddUtf16 = bytes.startsWith("\xff\xfe") && bytes.size() % 2;
        QVERIFY(after.startsWith(oddUtf16 ? bytes.chopped(1) : bytes));
        QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 5);
    } else {
        QCOMPARE(after, bytes);
        QVERIFY(!ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").has_value());
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_modregistry::notARegistryFileIsNeverWritten()
{
    const QByteArray ini(
        "; not a registry "
        "file\nActiveDB=Tutorial\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\n");
    use(ini);
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 9);
    QCOMPARE(readAll(m_path), ini);

    // the path is a folder
    qputenv("QUILLON_REGISTRY", m_dir->path().toLocal8Bit());
    QVERIFY(!ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, "ActiveDB").has_value());
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 9);
    QVERIFY(QFileInfo(m_dir->path()).isDir());
}

void tst_modregistry::missingOrBlankFileIsCreatedOnWrite()
{
    QVERIFY(!QFile::exists(m_path));
    QVERIFY(!ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").has_value());
    QVERIFY(!QFile::exists(m_path)); // reading creates nothing
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 12);
    QCOMPARE(readAll(m_path),
             regFile(true, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                           "\"LastVerKey\"=dword:0000000c\n\n"));
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 12);
}

void tst_modregistry::blankFileKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected"); // what the file holds after the write
    const QByteArray value = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\r\n"
                             "\"LastVerKey\"=dword:00000005\r\n";
    const QByteArray header = kHeader5.toUtf8() + "\r\n";
    QTest::newRow("a UTF-8 byte-order mark")
        << QByteArray("\xef\xbb\xbf") << "\xef\xbb\xbf" + header + "\r\n" + value + "\r\n";
    QTest::newRow("form feeds") << QByteArray("\f\r\n\f")
                                << header + "\f\r\n\f\r\n" + value + "\r\n";
    QTest::newRow("a vertical tab, LF lines")
        << QByteArray("\x0b\n")
        << kHeader5.toUtf8() + "\n\x0b\n" + QByteArray(value).replace("\r", "") + "\n";
    QTest::newRow("a last line ending in CR")
        << QByteArray("\r\r") << header + "\r\r\n" + value + "\r\n";
    QTest::newRow("UTF-16 form feed")
        << utf16le(QStringLiteral("\f"))
        << utf16le(kHeader5 + "\r\n\f\r\n" + QString::fromUtf8(value) + "\r\n");
}

// A file of blanks only is no settings file yet: the write makes it one, below a header, and
// keeps every byte it held.
void tst_modregistry::blankFileKeepsItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    use(bytes);
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 5);
    QCOMPARE(readAll(m_path), expected);
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 5);
}

void tst_modregistry::writeCreatesTarselKey_data()
{
    QTest::addColumn<bool>("v5");
    QTest::addColumn<QString>("eol");
    QTest::newRow("5.00 CRLF") << true << "\r\n";
    QTest::newRow("5.00 LF") << true << "\n";
    QTest::newRow("REGEDIT4 CRLF") << false << "\r\n";
    QTest::newRow("REGEDIT4 LF") << false << "\n";
}

void tst_modregistry::writeCreatesTarselKey()
{
    QFETCH(bool, v5);
    QFETCH(QString, eol);
    const QString suite = kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n\"UserID\"=\"jdoe\"\n\n";
    use(regFile(v5, suite, eol));
    const QByteArray before = readAll(m_path);
    QVERIFY(RegOpenKey(HKEY_LOCAL_MACHINE, kTarsel).isNull());

    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 42);

    QVERIFY(!RegOpenKey(HKEY_LOCAL_MACHINE, kTarsel).isNull());
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 42);
    QCOMPARE(ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, "UserID").value_or(QString()),
             QStringLiteral("jdoe"));
    // the new section goes at the end, in the file's encoding and line endings
    const QByteArray expected =
        regFile(v5,
                suite + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                        "\"LastVerKey\"=dword:0000002a\n\n",
                eol);
    QCOMPARE(readAll(m_path), expected);
    QVERIFY(readAll(m_path).startsWith(before));

    // a second write changes just that line
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "lastverkey", -1);
    QCOMPARE(readAll(m_path),
             regFile(v5,
                     suite + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                             "\"LastVerKey\"=dword:ffffffff\n\n",
                     eol));
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), -1);
    // no temporary file is left behind
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("quillon.reg")});
}

void tst_modregistry::writeKeepsEverythingElse_data()
{
    QTest::addColumn<bool>("v5");
    QTest::addColumn<QString>("eol");
    QTest::newRow("5.00 CRLF") << true << "\r\n";
    QTest::newRow("5.00 LF") << true << "\n";
    QTest::newRow("REGEDIT4 CRLF") << false << "\r\n";
    QTest::newRow("REGEDIT4 LF") << false << "\n";
}

void tst_modregistry::writeKeepsEverythingElse()
{
    QFETCH(bool, v5);
    QFETCH(QString, eol);
    // Comments, odd spacing, other hives, broken and unknown lines, a continued hex value,
    // names in other cases: everything but the one value line must come back byte for byte.
    const QString head =
        "; exported by the installer\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\n"
        "\"ActiveDB\"=\"Tutorial\"\n"
        "  \"ExePath\" = \"C:\\\\Program Files\\\\Quillon\"   \n"
        "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
        "  17,18,19\n"
        "this line means nothing\n"
        "\"Fancy\"=qword:12\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Orvanta\\Quillon\\Tarsel]\n"
        "\"LastVerKey\"=dword:00000063\n"
        "\n"
        "[hkey_local_machine\\software\\orvanta\\quillon\\TARSEL]\n"
        "; chosen last\n";
    const QString valueBefore = "\"lastVERkey\"=dword:00000001\n";
    const QString tail = "\"Other\"=\"x\"\n"
                         "\t\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
                         "@=\"default\"\n"
                         "; trailing comment without newline";
    use(regFile(v5, head + valueBefore + tail, eol));

    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 0x1234);

    // the value keeps the name's spelling in the file
    QCOMPARE(readAll(m_path), regFile(v5, head + "\"lastVERkey\"=dword:00001234\n" + tail, eol));
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 0x1234);
    QCOMPARE(ReadRegNumber(HKEY_CURRENT_USER, kTarsel, "LastVerKey").value_or(0), 0x63);
}

void tst_modregistry::writeAddsValueToExistingSection()
{
    const QString a = kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                                        "\"Width\"=dword:00000010\n";
    const QString b = "; the next key\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Next]\n\"x\"=\"y\"\n";
    use(regFile(true, a + "\n" + b));
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 3);
    QCOMPARE(readAll(m_path), regFile(true, a + "\"LastVerKey\"=dword:00000003\n\n" + b));

    // into a section that has no values yet: right after its line
    const QString c = kQuillonSection +
                      "\n\"ActiveDB\"=\"Tutorial\"\n\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n";
    use(regFile(false, c + "\n" + b));
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 4);
    QCOMPARE(readAll(m_path), regFile(false, c + "\"LastVerKey\"=dword:00000004\n\n" + b));

    // the default value
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "", 5);
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "").value_or(0), 5);
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 4);
    QVERIFY(readAll(m_path).contains("@=dword:00000005"));

    // a name that needs escaping
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "a\"b\\c", 6);
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "A\"B\\C").value_or(0), 6);
    QVERIFY(readAll(m_path).contains("\"a\\\"b\\\\c\"=dword:00000006"));
}

void tst_modregistry::writeReplacesContinuedValue()
{
    const QString head = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n";
    const QString tail = "\"After\"=\"kept\"\n";
    use(regFile(true, head + "\"LastVerKey\"=hex:01,02,03,04,05,06,07,08,\\\n  09,0a\n" + tail));
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(-5), 0);
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 7);
    QCOMPARE(readAll(m_path), regFile(true, head + "\"LastVerKey\"=dword:00000007\n" + tail));

    // a deleted value line is written over, too
    use(regFile(true, head + "\"LastVerKey\"=-\n" + tail));
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 8);
    QCOMPARE(readAll(m_path), regFile(true, head + "\"LastVerKey\"=dword:00000008\n" + tail));
}

void tst_modregistry::writeAfterDeletedKey()
{
    const QString body = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                         "\"LastVerKey\"=dword:00000001\n\n"
                         "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon]\n";
    use(regFile(false, body));
    QVERIFY(!ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").has_value());
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 2);
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 2);
    QCOMPARE(readAll(m_path),
             regFile(false, body + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                                   "\"LastVerKey\"=dword:00000002\n"));
}

void tst_modregistry::writeToFileWithoutFinalNewline()
{
    use(regFile(true, kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\""));
    WriteRegNumber(HKEY_LOCAL_MACHINE, kQuillon, "IsLocalDatabase", 1);
    QCOMPARE(readAll(m_path),
             regFile(true, kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n"
                                             "\"IsLocalDatabase\"=dword:00000001\n"));
    use(regFile(false, kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"", "\n"));
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 1);
    QCOMPARE(readAll(m_path),
             regFile(false,
                     kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                                       "\"LastVerKey\"=dword:00000001\n",
                     "\n"));
    // writing the value it already holds changes nothing
    const QByteArray now = readAll(m_path);
    const QDateTime modified = QFileInfo(m_path).lastModified();
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 1);
    QCOMPARE(readAll(m_path), now);
    QCOMPARE(QFileInfo(m_path).lastModified(), modified);
}

void tst_modregistry::writeKeepsPermissionsAndSymlink()
{
    const QString real = m_dir->filePath(QStringLiteral("real.reg"));
    QVERIFY(writeAll(real, regFile(true, kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n")));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, m_path));
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 11);
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 11);
    QVERIFY(readAll(real).contains(utf16le("dword:0000000b", false)));
    QCOMPARE(QFile::permissions(real) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

void tst_modregistry::writeThatCannotBeMadeFailsSilently_data()
{
    // Tests run as root, which may write almost anywhere: these places nobody can write.
    QTest::addColumn<QString>("where");
    QTest::newRow("folder that is a file") << "file";
    QTest::newRow("inside /proc") << "proc";
    QTest::newRow("missing folder") << "missing";
}

void tst_modregistry::writeThatCannotBeMadeFailsSilently()
{
    QFETCH(QString, where);
    QString path;
    if (where == QLatin1String("file")) {
        const QString file = m_dir->filePath(QStringLiteral("plain-file"));
        QVERIFY(writeAll(file, "x"));
        path = file + QStringLiteral("/quillon.reg");
    } else if (where == QLatin1String("proc")) {
        path = QStringLiteral("/proc/tarsel-no-such-folder/quillon.reg");
    } else {
        path = m_dir->filePath(QStringLiteral("no/such/folder/quillon.reg"));
    }
    qputenv("QUILLON_REGISTRY", path.toLocal8Bit());
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 3);
    QVERIFY(!QFileInfo::exists(path));
    // the next start reads the old (here: no) value
    QVERIFY(!ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").has_value());
    if (where == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("no"))));
}

void tst_modregistry::onlyHexLinesContinueAValue_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("activeDb");
    QTest::addColumn<int>("lastVerKey");
    const QString dangling = kQuillonSection + "\n\"Blob\"=hex:41,\\\n";
    QTest::newRow("section after a dangling backslash")
        << dangling + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Quillon\\Tarsel]\n"
                      "\"LastVerKey\"=dword:00000003\n"
        << QString() << 3;
    QTest::newRow("value after a dangling backslash") << dangling + "\"ActiveDB\"=\"Tutorial\"\n"
                                                      << "Tutorial" << 0;
    QTest::newRow("comment after a dangling backslash")
        << dangling + "; hand-edited\n\"ActiveDB\"=\"Tutorial\"\n"
        << "Tutorial" << 0;
    QTest::newRow("hex lines go on")
        << kQuillonSection + "\n\"Blob\"=hex:41,\\\n  42,\\\n  43\n\"ActiveDB\"=\"Tutorial\"\n"
        << "Tutorial" << 0;
}

void tst_modregistry::onlyHexLinesContinueAValue()
{
    QFETCH(QString, body);
    QFETCH(QString, activeDb);
    QFETCH(int, lastVerKey);
    for (bool v5 : {true, false}) {
        use(regFile(v5, body));
        QCOMPARE(ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, "ActiveDB").value_or(QString()),
                 activeDb);
        QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), lastVerKey);
        // A write after such a line is read back, and keeps what was there.
        WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 42);
        QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 42);
        QCOMPARE(ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, "ActiveDB").value_or(QString()),
                 activeDb);
    }
}

void tst_modregistry::writeOnAFullDiskLeavesTheFileAsItWas()
{
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString path = disk.filePath(QStringLiteral("quillon.reg"));
    qputenv("QUILLON_REGISTRY", path.toLocal8Bit());
    // Big enough that the rewrite does not fit in what a nearly full disk has left.
    QString body = kQuillonSection + "\n\"ActiveDB\"=\"Tutorial\"\n";
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("\"Note%1\"=\"%2\"\n").arg(i).arg(QString(40, QChar(u'n')));
    const QByteArray before = regFile(true, body);
    QVERIFY(writeAll(path, before));
    disk.fill(1024);
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 5);
    QCOMPARE(readAll(path), before);
    QStringList left = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{"quillon.reg"});
    QCOMPARE(ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, "ActiveDB").value_or(QString()),
             QString("Tutorial"));

    disk.free();
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey", 5);
    QCOMPARE(ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, "LastVerKey").value_or(0), 5);
}

QTEST_GUILESS_MAIN(tst_modregistry)
#include "tst_modregistry.moc"
