#pragma once

#include "data/Sequence.h"

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class SequenceList;

// The keyboard's way to edit a sequence, as its buttons do, while the sequence or the list
// of what can go in it has the focus (never while a text box has it): Alt+Up and Alt+Down move
// the selected positions one place, Alt+Home and Alt+End to the ends; Insert (on either list)
// inserts after, Delete (on the sequence) removes.
namespace SequenceKeys {
void install(SequenceList* sequence, QAbstractItemView* available, QAbstractButton* insertAfter,
             QAbstractButton* remove, std::function<void(Sequence::Move)> moveSelected);
}
