#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// Text limits count characters (code points), and a cut falls between characters as people see
// them (grapheme clusters), so it never leaves half a flag, a family emoji without its last
// member, or a letter without its accent, and NUL characters never reach the repository (SQLite
// would store them, PostgreSQL cuts the text there). The boxes, the requirements grid and the
// requirements import all go through here.
namespace TextLimit {

// The number of characters (code points) in `text`.
qsizetype charCount(QStringView text);
// The first `limit` characters of `text`, or fewer so that no character as people see it (a
// flag, a family emoji, a letter with a combining accent) is split; `cut` is set when more
// followed.
QString leftChars(const QString& text, qsizetype limit, bool* cut = nullptr);
// `pos` when it lies between two characters as people see them, else where the one it splits
// begins (UTF-16 positions).
qsizetype graphemeStart(const QString& text, qsizetype pos);
// `text` without its NUL characters; `removed` is set when there were any.
QString withoutNul(QString text, bool* removed = nullptr);

// Limits what the user types or pastes into a box to `limit` characters (for a line box, its
// form's maximum length when `limit` is negative; the box's own limit, which counts UTF-16
// units and cuts anything shown, is lifted) and removes NUL characters from it. The limit is
// for what the user adds: a longer text that was already there stays whole, and only grows no
// longer, until the user removes from it. Attach before connecting the box's own handlers.
void attach(QLineEdit* box, int limit = -1);
void attach(QPlainTextEdit* box, int limit);

// Text the program shows in a multi-line box with a limit: shown whole, however long.
void show(QPlainTextEdit* box, const QString& text);

} // namespace TextLimit
