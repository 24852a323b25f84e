#pragma once

#include <QtTest>

// Case tables shared by the tests of the two sequence pages (a cycle's processes, a
// schedule's cycles), which promise the same behaviour.
namespace SequenceCases {

// An owner of a sequence the arrange tables run on ("cycle", "schedule"), with the names of two
// of the entries its page has available to insert.
struct Owner {
    QString kind;
    QString x;
    QString y;
};
inline const QVector<Owner> kOwners{{"cycle", "X", "Y"}, {"schedule", "A", "X"}};

// A row of an arrange table for one owner: named "<kind>: <name>", the kind its first column.
inline QTestData& row(const Owner& o, const char* name)
{
    return QTest::newRow(qPrintable(o.kind + QStringLiteral(": ") + QLatin1String(name))) << o.kind;
}

// This user's insert or removal meets another user's insert or removal made after the
// sequence was shown.
inline void anotherUsersEdit()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("otherRemoves");
    QTest::newRow("insert after another user's insert") << false << false;
    QTest::newRow("insert after another user's removal") << false << true;
    QTest::newRow("remove after another user's insert") << true << false;
    QTest::newRow("remove after another user's removal") << true << true;
}

// How a move is asked for.
enum class MoveBy { Up, Down, Drop };

// Moves of the positions selected in the sequence A, B, C: by the buttons, or dragged and dropped
// before the entry `dropAt` (3: after the last). The moved positions stay selected.
inline void moves()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("by");
    QTest::addColumn<int>("dropAt");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("selectedAfter");
    for (const Owner& o : kOwners) {
        const int up = int(MoveBy::Up), down = int(MoveBy::Down), drop = int(MoveBy::Drop);
        row(o, "last up") << QList<int>{2} << up << 0 << QStringList{"A", "C", "B"}
                          << QList<int>{1};
        row(o, "first down") << QList<int>{0} << down << 0 << QStringList{"B", "A", "C"}
                             << QList<int>{1};
        row(o, "two together up") << QList<int>{1, 2} << up << 0 << QStringList{"B", "C", "A"}
                                  << QList<int>{0, 1};
        row(o, "two apart down, the last stays")
            << QList<int>{0, 2} << down << 0 << QStringList{"B", "A", "C"} << QList<int>{1, 2};
        row(o, "two apart up, the first stays")
            << QList<int>{0, 2} << up << 0 << QStringList{"A", "C", "B"} << QList<int>{0, 1};
        row(o, "first dragged to the end")
            << QList<int>{0} << drop << 3 << QStringList{"B", "C", "A"} << QList<int>{2};
        row(o, "last dragged to the front")
            << QList<int>{2} << drop << 0 << QStringList{"C", "A", "B"} << QList<int>{0};
        row(o, "two apart dragged between")
            << QList<int>{0, 2} << drop << 2 << QStringList{"B", "A", "C"} << QList<int>{1, 2};
        row(o, "first dragged below the second")
            << QList<int>{0} << drop << 2 << QStringList{"B", "A", "C"} << QList<int>{1};
    }
}

// Moves that change nothing: the buttons are unavailable, a drop stores nothing.
inline void movesThatChangeNothing()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("dropAt");
    QTest::addColumn<bool>("upEnabled");
    QTest::addColumn<bool>("downEnabled");
    for (const Owner& o : kOwners) {
        row(o, "nothing selected") << QList<int>{} << -1 << false << false;
        row(o, "the first") << QList<int>{0} << 0 << false << true;
        row(o, "the first, dropped below itself") << QList<int>{0} << 1 << false << true;
        row(o, "the last") << QList<int>{2} << 3 << true << false;
        row(o, "the first two") << QList<int>{0, 1} << 2 << false << true;
        row(o, "the last two") << QList<int>{1, 2} << 1 << true << false;
        row(o, "all") << QList<int>{0, 1, 2} << 0 << false << false;
    }
}

// Several available entries inserted at once (x and y, in list order) into A, B, C.
inline void multiInserts()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("newRows");
    for (const Owner& o : kOwners) {
        const QString& x = o.x;
        const QString& y = o.y;
        row(o, "before B") << QList<int>{1} << false << QStringList{"A", x, y, "B", "C"}
                           << QList<int>{1, 2};
        row(o, "after the last") << QList<int>{2} << true << QStringList{"A", "B", "C", x, y}
                                 << QList<int>{3, 4};
        row(o, "nothing selected")
            << QList<int>{} << true << QStringList{x, y, "A", "B", "C"} << QList<int>{0, 1};
        row(o, "before several: before the first")
            << QList<int>{1, 2} << false << QStringList{"A", x, y, "B", "C"} << QList<int>{1, 2};
        row(o, "after several: after the last")
            << QList<int>{0, 1} << true << QStringList{"A", "B", x, y, "C"} << QList<int>{2, 3};
    }
}

// Several positions of A, B, C removed at once; the one before the first removed is selected.
inline void multiRemoves()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selectedAfter");
    for (const Owner& o : kOwners) {
        row(o, "first and last") << QList<int>{0, 2} << QStringList{"B"} << -1;
        row(o, "the last two") << QList<int>{1, 2} << QStringList{"A"} << 0;
        row(o, "all") << QList<int>{0, 1, 2} << QStringList{} << -1;
    }
}

// The sequence edits that can be undone, made on A, B, C with x (and y) available: x inserted
// before B, x and y before B, B removed, A and C removed, C moved up, A dragged to the end.
enum class Edit { Insert, InsertSeveral, Remove, RemoveSeveral, MoveUp, Drop };

inline void undoableEdits()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("byKey"); // Ctrl+Z rather than the Undo button
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QList<int>>("selectedAfterUndo");
    for (const Owner& o : kOwners) {
        const QString& x = o.x;
        const QString& y = o.y;
        row(o, "insert") << int(Edit::Insert) << false << QStringList{"A", x, "B", "C"}
                         << QList<int>{};
        row(o, "insert of several, by Ctrl+Z")
            << int(Edit::InsertSeveral) << true << QStringList{"A", x, y, "B", "C"} << QList<int>{};
        row(o, "remove") << int(Edit::Remove) << false << QStringList{"A", "C"} << QList<int>{1};
        row(o, "remove of several, by Ctrl+Z")
            << int(Edit::RemoveSeveral) << true << QStringList{"B"} << QList<int>{0, 2};
        row(o, "move") << int(Edit::MoveUp) << false << QStringList{"A", "C", "B"} << QList<int>{2};
        row(o, "drag, by Ctrl+Z") << int(Edit::Drop) << true << QStringList{"B", "C", "A"}
                                  << QList<int>{0};
    }
}

// Every selected entry counts, hidden or not. The sequence Alpha ... Hotel with its sixth and
// seventh positions (Foxtrot, Golf) selected, then "a" typed in its find box, which shows Alpha,
// Bravo, Charlie and Delta only; for an insert the available Extra one and Extra two are selected
// and hidden by their own find box. Bravo may then be clicked alone (which lets the hidden ones
// go) or Ctrl+clicked (which adds it) before the edit; a drag takes Bravo below Delta.
enum class HiddenEdit { Remove, MoveUp, MoveDown, InsertBefore, InsertAfter, Drop };
enum class ClickOnBravo { None, Alone, Added };

inline const QStringList kHiddenCaseNames{"Alpha", "Bravo",   "Charlie", "Delta",
                                          "Echo",  "Foxtrot", "Golf",    "Hotel"};

inline void hiddenSelections()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("edit");
    QTest::addColumn<int>("click");
    QTest::addColumn<QStringList>("expected");
    // What shows selected once the find box is cleared.
    QTest::addColumn<QStringList>("selectedAfter");
    for (const Owner& o : kOwners) {
        const int none = int(ClickOnBravo::None), alone = int(ClickOnBravo::Alone),
                  added = int(ClickOnBravo::Added);
        const QStringList x{"Extra one", "Extra two"};
        row(o, "remove") << int(HiddenEdit::Remove) << none
                         << QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Hotel"}
                         << QStringList{"Echo"};
        row(o, "move up") << int(HiddenEdit::MoveUp) << none
                          << QStringList{"Alpha",   "Bravo", "Charlie", "Delta",
                                         "Foxtrot", "Golf",  "Echo",    "Hotel"}
                          << QStringList{"Foxtrot", "Golf"};
        row(o, "move down") << int(HiddenEdit::MoveDown) << none
                            << QStringList{"Alpha", "Bravo", "Charlie", "Delta",
                                           "Echo",  "Hotel", "Foxtrot", "Golf"}
                            << QStringList{"Foxtrot", "Golf"};
        row(o, "insert before") << int(HiddenEdit::InsertBefore) << none
                                << QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo",
                                               x[0],    x[1],    "Foxtrot", "Golf",  "Hotel"}
                                << x;
        row(o, "insert after") << int(HiddenEdit::InsertAfter) << none
                               << QStringList{"Alpha",   "Bravo", "Charlie", "Delta", "Echo",
                                              "Foxtrot", "Golf",  x[0],      x[1],    "Hotel"}
                               << x;
        row(o, "remove, Bravo added by Ctrl+click")
            << int(HiddenEdit::Remove) << added
            << QStringList{"Alpha", "Charlie", "Delta", "Echo", "Hotel"} << QStringList{"Alpha"};
        row(o, "remove, Bravo clicked alone")
            << int(HiddenEdit::Remove) << alone
            << QStringList{"Alpha", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"}
            << QStringList{"Alpha"};
        row(o, "drag, Bravo added by Ctrl+click")
            << int(HiddenEdit::Drop) << added
            << QStringList{"Alpha", "Charlie", "Delta", "Bravo", "Foxtrot", "Golf", "Echo", "Hotel"}
            << QStringList{"Bravo", "Foxtrot", "Golf"};
    }
}

} // namespace SequenceCases
