#pragma once

class QLineEdit;
class QPlainTextEdit;
class QString;

namespace TextLimit {
// A multi-line box has no maximum length of its own: after a user's edit, cut what goes beyond
// `limit` characters at the cursor, where it was typed or pasted. Call it from the box's change
// handler only for the user's edits; text the program shows is left whole.
void cutUserText(QPlainTextEdit* box, int limit);

// A line box's maximum length (the form's) limits what the user enters, but the box would also
// cut a longer text the program shows, and a later Save would store it cut. So a longer stored
// text (another module wrote it) is shown whole, and edits cannot make it longer still.
void showWhole(QLineEdit* box, const QString& text);
} // namespace TextLimit
