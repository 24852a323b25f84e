#pragma once

class QPlainTextEdit;

namespace TextLimit {
// A multi-line box has no maximum length of its own: after a user's edit, cut what goes beyond
// `limit` characters at the cursor, where it was typed or pasted. Call it from the box's change
// handler only for the user's edits; text the program shows is left whole.
void cutUserText(QPlainTextEdit* box, int limit);
} // namespace TextLimit
