#include "CommandOutput.h"
#include "requirements/RequirementsCsv.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace CommandOutput;

// The commands' streamed output against the documents Qt builds whole: the same bytes for any
// text, in JSON and in CSV.
class tst_tools_output : public QObject {
    Q_OBJECT
private slots:
    void jsonIsQtsDocument_data();
    void jsonIsQtsDocument();
    void everyCharacterEscapesAsQtDoes();
    void rowsAsJsonAndCsv_data();
    void rowsAsJsonAndCsv();
};

namespace {

// Texts a JSON writer must escape or encode with care.
QStringList awkwardTexts()
{
    return {QString(),
            QStringLiteral(""),
            QStringLiteral("Quote \" backslash \\ slash /"),
            QStringLiteral("tab\tline\nreturn\rfeed\fback\b"),
            QString::fromUtf16(u"nul\u0000 bell\u0007 esc\u001b unit\u001f del\u007f", 26),
            QString::fromUtf8("Umlaut ü, ß, € and 漢字"),
            QString::fromUtf8("emoji \xF0\x9F\x98\x80 and a BOM \xEF\xBB\xBF inside"),
            QString::fromUtf8("\xEF\xBB\xBF"
                              "leading BOM"),
            QString::fromUtf16(u"line separator \u2028 paragraph \u2029"),
            QString::fromUtf16(u"lone high \xD800 and low \xDC00 surrogates"),
            QStringLiteral("  spaces at both ends  "),
            QStringLiteral("comma, \"quoted\", ;semicolon")};
}

// Writes `doc` through the streaming writer into a string, as the commands write it.
QString streamed(const QJsonObject& doc, const QString& streamedKey = QString())
{
    QString text;
    {
        QTextStream out(&text);
        JsonWriter json(out);
        if (streamedKey.isEmpty()) {
            json.value(doc);
        } else {
            json.object(doc, {{streamedKey, [&] { json.value(doc.value(streamedKey)); }}});
        }
    }
    return text;
}

// The same written to a device, as to standard output.
QByteArray streamedToDevice(const QJsonObject& doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QTextStream out(&buffer);
        out << ""; // the stream may hold text of its own
        JsonWriter json(out);
        json.value(doc);
    }
    return buffer.data();
}

} // namespace

void tst_tools_output::jsonIsQtsDocument_data()
{
    QTest::addColumn<QJsonObject>("doc");
    QTest::addColumn<QString>("streamedKey");
    QJsonArray texts;
    for (const QString& t : awkwardTexts())
        texts.append(t);
    QJsonObject byKey;
    for (const QString& t : awkwardTexts())
        byKey.insert(t, t);
    QTest::newRow("texts") << QJsonObject{{"texts", texts}} << QString();
    QTest::newRow("texts as keys") << byKey << QString();
    QTest::newRow("scalars") << QJsonObject{{"null", QJsonValue()},
                                            {"true", true},
                                            {"false", false},
                                            {"zero", 0},
                                            {"negative", -2147483647 - 1},
                                            {"large", qint64(1) << 53},
                                            {"fraction", 0.1},
                                            {"whole double", 3.0}}
                             << QString();
    QTest::newRow("empty containers")
        << QJsonObject{{"object", QJsonObject()},
                       {"array", QJsonArray()},
                       {"nested", QJsonArray{QJsonObject(), QJsonArray(), QJsonArray{1}}}}
        << QString();
    QTest::newRow("empty document") << QJsonObject() << QString();
    // Members in QJsonObject's order whatever order they were given in, the streamed one too.
    QTest::newRow("streamed member")
        << QJsonObject{{"version", QJsonObject{{"name", "Order Entry - 1.0"}, {"key", 4}}},
                       {"environment", 1},
                       {"cycles", QJsonArray{QJsonObject{{"name", "a"}, {"key", 1}}}},
                       {"applicationKey", 2},
                       {"application", "b"}}
        << QStringLiteral("cycles");
    QTest::newRow("streamed empty array")
        << QJsonObject{{"environment", 1}, {"processes", QJsonArray()}}
        << QStringLiteral("processes");
}

void tst_tools_output::jsonIsQtsDocument()
{
    QFETCH(QJsonObject, doc);
    QFETCH(QString, streamedKey);
    const QByteArray expected = QJsonDocument(doc).toJson(QJsonDocument::Indented);
    QCOMPARE(streamed(doc, streamedKey).toUtf8(), expected);
    QCOMPARE(streamedToDevice(doc), expected);
}

// Each UTF-16 code unit alone, and the surrogate pairs, in one large document: larger than
// a block, so the blocks' ends fall inside the array.
void tst_tools_output::everyCharacterEscapesAsQtDoes()
{
    QJsonArray all;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const char16_t c = char16_t(u);
        all.append(QString::fromUtf16(&c, 1) + QLatin1Char('x'));
    }
    for (char32_t u : {char32_t(0x10000), char32_t(0x1F600), char32_t(0x10FFFF)})
        all.append(QString::fromUcs4(&u, 1));
    const QJsonObject doc{{"all", all}};
    const QByteArray expected = QJsonDocument(doc).toJson(QJsonDocument::Indented);
    QVERIFY(expected.size() > 256 * 1024);
    const QByteArray got = streamedToDevice(doc);
    if (got != expected) {
        qsizetype at = 0;
        while (at < got.size() && at < expected.size() && got[at] == expected[at])
            ++at;
        QFAIL(qPrintable(QStringLiteral("differs at byte %1: got %2, Qt wrote %3")
                             .arg(at)
                             .arg(QString::fromLatin1(got.mid(at - 20, 40).toHex()),
                                  QString::fromLatin1(expected.mid(at - 20, 40).toHex()))));
    }
    QCOMPARE(streamed(doc).toUtf8(), expected);
}

void tst_tools_output::rowsAsJsonAndCsv_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("more than a block") << 5000;
}

// Rows written one at a time equal the document of QJsonObjects the listing built before, the
// CSV the whole table gave, and the table.
void tst_tools_output::rowsAsJsonAndCsv()
{
    QFETCH(int, rowCount);
    const QVector<Column> columns{{"name", "Name"},
                                  {"key", "Key"},
                                  {"stateProcess", "State"},
                                  {"description", "Description"}};
    const QStringList texts = awkwardTexts();
    Rows whole{columns, {}};
    QJsonArray array;
    for (int i = 0; i < rowCount; ++i) {
        const QString name = texts[i % texts.size()] + QString::number(i);
        const Value description = i % 3 == 0 ? Value() : Value(texts[(i + 1) % texts.size()]);
        whole.rows.push_back({name, i - 2, i % 2 == 0, description});
        array.append(
            QJsonObject{{"name", name},
                        {"key", i - 2},
                        {"stateProcess", i % 2 == 0},
                        {"description",
                         i % 3 == 0 ? QJsonValue() : QJsonValue(texts[(i + 1) % texts.size()])}});
    }
    const auto writeAll = [&](RowOutput& out) {
        for (const auto& r : whole.rows)
            out.add({r[0], r[1], r[2], r[3]});
        out.finish();
    };

    const QJsonObject doc{{"environment", 1}, {"processes", array}};
    QBuffer json;
    json.open(QIODevice::WriteOnly);
    {
        QTextStream out(&json);
        JsonWriter writer(out);
        writer.object(doc, {{QStringLiteral("processes"), [&] {
                                 RowOutput rows(Format::Json, out, columns, &writer);
                                 writeAll(rows);
                             }}});
    }
    QCOMPARE(json.data(), QJsonDocument(doc).toJson(QJsonDocument::Indented));

    // The CSV as the whole table gave it: a header of the keys, a record a row.
    QByteArray csvBytes = "name,key,stateProcess,description\r\n";
    for (const auto& r : whole.rows) {
        Csv::appendField(csvBytes, r[0].text().toUtf8());
        csvBytes += ',' + QByteArray::number(r[1].integer()) + ',';
        csvBytes += r[2].integer() ? "true," : "false,";
        Csv::appendField(csvBytes, r[3].text().toUtf8());
        csvBytes += "\r\n";
    }
    const QString expectedCsv = QString::fromUtf8(csvBytes);
    QVERIFY(expectedCsv.startsWith("name,key,stateProcess,description\r\n"));
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    {
        QTextStream out(&csv);
        RowOutput rows(Format::Csv, out, columns);
        writeAll(rows);
    }
    QCOMPARE(QString::fromUtf8(csv.data()), expectedCsv);
    if (rowCount > 1)
        QVERIFY(expectedCsv.contains(QStringLiteral("\"comma, \"\"quoted\"\", ;semicolon")));

    QString table;
    {
        QTextStream out(&table);
        RowOutput rows(Format::Table, out, columns);
        writeAll(rows);
    }
    QString expectedTable;
    {
        QTextStream out(&expectedTable);
        writeTable(out, whole);
    }
    QCOMPARE(table, expectedTable);
}

QTEST_GUILESS_MAIN(tst_tools_output)
#include "tst_tools_output.moc"
