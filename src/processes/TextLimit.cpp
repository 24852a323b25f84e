#include "processes/TextLimit.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace TextLimit {

void cutUserText(QPlainTextEdit* box, int limit)
{
    const int excess = box->document()->characterCount() - 1 - limit;
    if (excess <= 0)
        return;
    QTextCursor cursor = box->textCursor();
    const int end = cursor.position() >= excess ? cursor.position() : limit + excess;
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    box->setTextCursor(cursor);
}

} // namespace TextLimit
