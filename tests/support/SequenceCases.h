#pragma once

#include <QtTest>

// Case tables shared by the tests of the two sequence pages (a cycle's processes, a
// schedule's cycles), which promise the same behaviour.
namespace SequenceCases {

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

} // namespace SequenceCases
