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

QTEST_GUILESS_MAIN(tst_namedescpair)
#include "tst_namedescpair.moc"
