#include "common/TextLimit.h"

#include <QLineEdit>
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

void showWhole(QLineEdit* box, const QString& text)
{
    // The form's limit, remembered the first time the box's own limit is changed here.
    static const char* const kEntryLimit = "entryLimit";
    QVariant limit = box->property(kEntryLimit);
    if (!limit.isValid()) {
        limit = box->maxLength();
        box->setProperty(kEntryLimit, limit);
    }
    box->setMaxLength(qMax(limit.toInt(), int(text.size())));
    box->setText(text);
}

} // namespace TextLimit
