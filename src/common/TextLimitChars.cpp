#include "common/TextLimit.h"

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
    if (units < text.size() && cut)
        *cut = true;
    return text.left(units);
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
