#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// Text limits count characters (code points), so a limit never cuts between the two halves of
// a character outside the basic plane, and NUL characters never reach the repository (SQLite
// would store them, PostgreSQL cuts the text there). The boxes, the requirements grid and the
// requirements import all go through here.
namespace TextLimit {

// The number of characters (code points) in `text`.
qsizetype charCount(QStringView text);
// The first `limit` characters of `text`; `cut` is set when more followed.
QString leftChars(const QString& text, qsizetype limit, bool* cut = nullptr);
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
