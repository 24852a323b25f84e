#include "common/NameRule.h"

#include "common/TextLimit.h"

#include <QList>

namespace NameRule {

namespace {

constexpr qsizetype kShownChars = 40;

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Blank: a space of any kind, or a character that shows nothing by itself (zero-width space,
// joiner, byte-order mark, soft hyphen).
bool isBlank(char32_t c)
{
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format;
}

} // namespace

QString refusal(const QString& name, const QString& what)
{
    const QList<uint> chars = name.toUcs4();
    bool blank = true;
    for (const uint c : chars)
        blank = blank && isBlank(c);
    if (blank)
        return what + QStringLiteral(" name cannot be blank");
    const char* held = nullptr;
    for (const uint c : chars) {
        if (isLineBreak(c))
            held = "a line break";
        else if (c == U'\t')
            held = "a TAB";
        else if (isControl(c))
            held = "a control character";
        if (held)
            break;
    }
    if (!held)
        return QString();
    return what + QStringLiteral(" name \"") + shown(name) + QStringLiteral("\" holds ") +
           QLatin1String(held) + QStringLiteral(" - please choose another name");
}

QString taken(const QString& name)
{
    return name + QStringLiteral(" already exists - please choose another name");
}

QString shown(const QString& name)
{
    bool cut = false;
    const QString head = TextLimit::leftChars(name, kShownChars, &cut);
    QString out;
    out.reserve(head.size() + 3);
    for (const QChar c : head) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            out += QChar(char16_t(0x2400 + u)); // the control pictures: ␊ ␉ ␍ ...
        else if (u == 0x7F)
            out += QChar(char16_t(0x2421));
        else if (u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QChar(char16_t(0x2424)); // ␤
        else if (isControl(u))
            out += QChar(char16_t(0xFFFD));
        else
            out += c;
    }
    if (cut)
        out += QStringLiteral("...");
    return out;
}

} // namespace NameRule
