#include "common/TextLimit.h"

#include <QTextBoundaryFinder>

namespace TextLimit {

qsizetype charCount(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

QString leftChars(const QString& text, qsizetype limit, bool* cut)
{
    if (text.size() <= limit)
        return text;
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < limit && units < text.size(); ++chars) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() &&
                          text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    if (units < text.size()) {
        if (cut)
            *cut = true;
        units = graphemeStart(text, units);
    }
    return text.left(units);
}

qsizetype graphemeStart(const QString& text, qsizetype pos)
{
    if (pos <= 0 || pos >= text.size())
        return pos;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(pos);
    if (finder.isAtBoundary())
        return pos;
    const qsizetype start = finder.toPreviousBoundary();
    // One character as people see it longer than the whole limit (a letter under dozens of
    // marks) is cut where the limit falls rather than dropped.
    return start > 0 ? start : pos;
}

QString withoutNul(QString text, bool* removed)
{
    const qsizetype before = text.size();
    text.remove(QChar(u'\0'));
    if (text.size() != before && removed)
        *removed = true;
    return text;
}

} // namespace TextLimit
