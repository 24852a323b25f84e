#include "requirements/clsNameDescPair.h"

#include <QtTest>

// Runs a script of store operations, one "Op|arg|..." per entry, and returns what the queries
// answered, in order.
static QStringList run(clsNameDescPair& s, const QStringList& ops)
{
    QStringList out;
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const QString& op : ops) {
        const QStringList a = op.split(QLatin1Char('|'));
        const QString& name = a.at(0);
        auto i = [&](int n) { return a.at(n).toInt(); };
        if (name == "Add")
            s.Add(a.at(1), a.at(2), i(3), i(4) != 0);
        else if (name == "Remove")
            s.Remove(i(1));
        else if (name == "Set")
            s.SetValue(i(1), i(2), a.at(3));
        else if (name == "Init")
            s.Initialize(i(1));
        else if (name == "Clear")
            s.Clear();
        else if (name == "Count")
            out << QString::number(s.Count());
        else if (name == "Get")
            out << s.GetValue(i(1), i(2));
        else if (name == "Dirty")
            out << flag(s.IsDirty(i(1)));
        else if (name == "New")
            out << flag(s.IsNew(i(1)));
        else if (name == "Unique")
            out << flag(s.IsUnique(a.at(1), i(2)));
        else if (name == "Dump") {
            QStringList entries;
            for (int e = 0; e < s.Count(); ++e)
                entries << s.GetValue(e, 0) + "/" + s.GetValue(e, 1) + "/" + s.GetValue(e, 2) +
                               "/" + flag(s.IsDirty(e)) + flag(s.IsNew(e));
            out << entries.join(';');
        } else
            qFatal("unknown operation %s", qPrintable(op));
    }
    return out;
}

class tst_namedescpair : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void copiesAreIndependent();
    void textsComeBackAsGiven_data();
    void textsComeBackAsGiven();
    void copyOutlivesClear();
    void manyEntries();
};

void tst_namedescpair::operations_data()
{
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty store") << QStringList{"Count", "Get|0|0", "Unique|x|0", "Remove|0",
                                                "Count"}
                                 << QStringList{"0", "", "1", "0"};
    QTest::newRow("add appends with marks")
        << QStringList{"Add|A|a|5|0", "Add|B|b|0|1", "Count",   "Get|0|0", "Get|1|1", "Get|0|2",
                       "Get|1|2",     "Dirty|0",     "Dirty|1", "New|0",   "New|1"}
        << QStringList{"2", "A", "b", "5", "0", "0", "0", "0", "1"};
    QTest::newRow("get outside fields or positions")
        << QStringList{"Add|A|a|5|0", "Get|0|3", "Get|0|-1", "Get|1|0", "Get|-1|0"}
        << QStringList{"", "", "", ""};
    QTest::newRow("set marks dirty, keeps new")
        << QStringList{"Add|A|a|5|1", "Set|0|0|X", "Set|0|1|y", "Set|0|2|42", "Dump"}
        << QStringList{"X/y/42/11"};
    QTest::newRow("set key from text")
        << QStringList{"Add|A|a|5|0", "Set|0|2|abc", "Get|0|2"} << QStringList{"0"};
    QTest::newRow("set outside does nothing")
        << QStringList{"Add|A|a|5|0", "Set|1|0|X", "Set|0|3|X", "Set|-1|0|X", "Dump"}
        << QStringList{"A/a/5/00"};
    QTest::newRow("remove moves later entries up")
        << QStringList{"Add|A|a|1|0", "Add|B|b|2|0", "Add|C|c|3|1", "Remove|1", "Dump",
                       "Remove|2",    "Remove|-1",   "Count",       "Remove|0", "Dump"}
        << QStringList{"A/a/1/00;C/c/3/01", "2", "C/c/3/01"};
    QTest::newRow("initialize clears both marks")
        << QStringList{"Add|A|a|0|1", "Set|0|1|x", "Dirty|0", "Init|0", "Dirty|0", "New|0"}
        << QStringList{"1", "0", "0"};
    QTest::newRow("unique is exact and skips its own position")
        << QStringList{"Add|Alpha|a|1|0", "Add|Beta|b|2|0", "Unique|Alpha|0",    "Unique|Alpha|1",
                       "Unique|alpha|1",  "Unique|Beta |0", "Unique|Beta|-9999", "Unique|Gamma|0"}
        << QStringList{"1", "0", "1", "1", "0", "1"};
    QTest::newRow("clear empties") << QStringList{"Add|A|a|1|0", "Add|B|b|2|1", "Clear", "Count",
                                                  "Get|0|0",     "Add|C|c|3|0", "Dump"}
                                   << QStringList{"0", "", "C/c/3/00"};
}

void tst_namedescpair::operations()
{
    QFETCH(QStringList, ops);
    QFETCH(QStringList, expected);
    clsNameDescPair s;
    QCOMPARE(run(s, ops), expected);
}

// The process editor's requirement list keeps a copy while the grid edits the original.
void tst_namedescpair::copiesAreIndependent()
{
    clsNameDescPair s;
    s.Add("A", "a", 1, false);
    s.Add("B", "b", 2, false);
    const clsNameDescPair copy = s;
    s.SetValue(0, 0, "X");
    s.Remove(1);
    s.Add("C", "c", 0, true);
    QCOMPARE(copy.Count(), 2);
    QCOMPARE(copy.GetValue(0, 0), QString("A"));
    QVERIFY(!copy.IsDirty(0));
    QCOMPARE(copy.KeyOf(1), 2);
    QCOMPARE(s.GetValue(0, 0), QString("X"));
}

// Texts are held as UTF-8: every text comes back exactly, and a NULL stays apart from "".
void tst_namedescpair::textsComeBackAsGiven_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << QString("");
    QTest::newRow("blank") << QString(" ");
    QTest::newRow("accents and symbols") << QString::fromUtf8("Zähler € ½ ✓");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("log 😀 𝄞");
    QTest::newRow("leading byte order mark") << (QChar(0xFEFF) + QString("R1"));
    QTest::newRow("tab and line break") << QString("a\tb\r\nc");
    QTest::newRow("longer than a block") << QString(3 * 1024 * 1024 / 2 + 7, QChar(0x00E9));
}

void tst_namedescpair::textsComeBackAsGiven()
{
    QFETCH(QString, text);
    clsNameDescPair s;
    s.Add("before", "b", 1, false);
    s.Add(text, text, 2, false);
    s.Add("after", "a", 3, false);
    s.Add("R", "r", 4, false);
    s.SetValue(3, clsNameDescPair::FieldDesc, text);
    for (const auto [item, field] : {std::pair{1, 0}, {1, 1}, {3, 1}}) {
        const QString got = s.GetValue(item, field);
        QCOMPARE(got, text);
        QCOMPARE(got.isNull(), text.isNull());
    }
    QCOMPARE(s.GetValue(0, 0), QString("before"));
    QCOMPARE(s.GetValue(2, 0), QString("after"));
    QVERIFY(!s.IsUnique(text, 0));
    QVERIFY(s.IsUnique(text, 1) || text.isEmpty()); // "" and NULL compare equal, as ever
}

// The requirement list keeps its copy while the grid is cleared and filled anew.
void tst_namedescpair::copyOutlivesClear()
{
    clsNameDescPair s;
    s.Add("A", "a", 1, false);
    s.Add("B", "b", 2, false);
    clsNameDescPair copy = s;
    s.Clear();
    s.Add("C", "c", 3, false);
    copy.SetValue(1, 1, "b2"); // the copy's own edits do not reach the other side
    QCOMPARE(copy.Count(), 2);
    QCOMPARE(copy.GetValue(0, 0), QString("A"));
    QCOMPARE(copy.GetValue(1, 1), QString("b2"));
    QCOMPARE(s.Count(), 1);
    QCOMPARE(s.GetValue(0, 0), QString("C"));
    QCOMPARE(s.GetValue(0, 1), QString("c"));
}

// Enough entries to fill many blocks; reordering and removing keep each text with its entry.
void tst_namedescpair::manyEntries()
{
    constexpr int N = 60000;
    clsNameDescPair s;
    for (int i = 0; i < N; ++i)
        s.Add(QString("Requirement %1").arg(i, 6, 10, QChar('0')),
              QString("Description of requirement %1, a little longer than the name").arg(i), i + 1,
              false);
    QList<int> reversed;
    for (int i = N - 1; i >= 0; --i)
        reversed << i;
    s.Reorder(reversed);
    s.Remove(0);
    QCOMPARE(s.Count(), N - 1);
    for (int at : {0, 1, 17000, N - 2}) {
        const int i = N - 2 - at;
        QCOMPARE(s.GetValue(at, 0), QString("Requirement %1").arg(i, 6, 10, QChar('0')));
        QCOMPARE(s.GetValue(at, 1),
                 QString("Description of requirement %1, a little longer than the name").arg(i));
        QCOMPARE(s.KeyOf(at), i + 1);
    }
    QVERIFY(!s.IsUnique("Requirement 000123", 0));
    QVERIFY(s.IsUnique("Requirement 000123", N - 2 - 123));
}

QTEST_GUILESS_MAIN(tst_namedescpair)
#include "tst_namedescpair.moc"
