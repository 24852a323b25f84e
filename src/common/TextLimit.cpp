#include "common/TextLimit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// UTF-16 units taken by the `chars` characters before `pos` (as many as there are), widened to
// the start of the character as people see it that the first of them belongs to.
qsizetype unitsBefore(const QString& text, qsizetype pos, qsizetype chars)
{
    qsizetype start = pos;
    for (; chars > 0 && start > 0; --chars) {
        --start;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
    }
    return pos - TextLimit::graphemeStart(text, start);
}

// Makes an edit fit: NULs removed, then characters beyond the allowed count removed where they
// were typed or pasted (before the cursor), never part of one as people see it. `remove(start,
// length)` removes from the box; `text` follows along. Returns the cursor position afterwards.
template <typename Remove>
qsizetype fitEdit(QString& text, qsizetype cursor, qsizetype allowed, Remove remove)
{
    auto cut = [&](qsizetype start, qsizetype length) {
        remove(start, length);
        text.remove(start, length);
        if (cursor > start)
            cursor -= qMin(length, cursor - start);
    };
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == QChar(u'\0'))
            cut(i, 1);
    }
    const qsizetype excess = TextLimit::charCount(text) - allowed;
    if (excess > 0) {
        const qsizetype units = unitsBefore(text, cursor, excess);
        cut(cursor - units, units);
        // Too little before the cursor: the rest goes from the end.
        const qsizetype kept = TextLimit::leftChars(text, allowed).size();
        if (kept < text.size())
            cut(kept, text.size() - kept);
    }
    return cursor;
}

// Remembers how long the box's text was before each edit: the limit allows that much when it
// is more.
class Limiter : public QObject {
public:
    Limiter(QObject* box, int limit)
        : QObject(box)
        , m_limit(limit)
    {
        setObjectName(QLatin1String(kName));
    }
    static constexpr const char* kName = "textLimit";
    qsizetype allowed() const { return qMax<qsizetype>(m_limit, m_before); }
    void remember(const QString& text) { m_before = TextLimit::charCount(text); }
    bool busy = false;

private:
    qsizetype m_limit;
    qsizetype m_before = 0;
};

Limiter* limiterOf(QObject* box)
{
    // No meta-object of its own: found by name.
    return static_cast<Limiter*>(
        box->findChild<QObject*>(QLatin1String(Limiter::kName), Qt::FindDirectChildrenOnly));
}

} // namespace

namespace TextLimit {

void attach(QLineEdit* box, int limit)
{
    if (limit < 0)
        limit = box->maxLength();
    box->setMaxLength(32767); // the toolkit's default: its unit count would cut characters
    auto* limiter = new Limiter(box, limit);
    limiter->remember(box->text());
    // The user's edits only; it comes before textChanged, which records the accepted text.
    QObject::connect(box, &QLineEdit::textEdited, limiter, [box, limiter] {
        QString text = box->text();
        const QString before = text;
        const qsizetype cursor =
            fitEdit(text, box->cursorPosition(), limiter->allowed(), [](qsizetype, qsizetype) {});
        if (text == before)
            return;
        box->setText(text);
        box->setCursorPosition(int(cursor));
    });
    QObject::connect(box, &QLineEdit::textChanged, limiter,
                     [box, limiter] { limiter->remember(box->text()); });
}

void attach(QPlainTextEdit* box, int limit)
{
    auto* limiter = new Limiter(box, limit);
    limiter->remember(box->toPlainText());
    QObject::connect(box, &QPlainTextEdit::textChanged, limiter, [box, limiter] {
        if (limiter->busy)
            return;
        QString text = box->toPlainText();
        QTextCursor cursor = box->textCursor();
        limiter->busy = true;
        // Only the removed parts are touched, so the user's undo history stays.
        QTextCursor edit(box->document());
        edit.beginEditBlock();
        const qsizetype at = fitEdit(text, cursor.position(), limiter->allowed(),
                                     [&edit](qsizetype start, qsizetype n) {
                                         edit.setPosition(int(start));
                                         edit.setPosition(int(start + n), QTextCursor::KeepAnchor);
                                         edit.removeSelectedText();
                                     });
        edit.endEditBlock();
        if (at != cursor.position()) {
            cursor.setPosition(int(at));
            box->setTextCursor(cursor);
        }
        limiter->busy = false;
        limiter->remember(box->toPlainText());
    });
}

void show(QPlainTextEdit* box, const QString& text)
{
    Limiter* limiter = limiterOf(box);
    if (limiter)
        limiter->remember(text);
    box->setPlainText(text);
}

} // namespace TextLimit
