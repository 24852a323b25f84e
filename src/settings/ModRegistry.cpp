#include "settings/ModRegistry.h"

#include "data/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

// The settings file is read whole and parsed on every call, so that no state outlives a call
// (the registry functions opened and closed the key each time, too) and a change another
// program made is seen at once. The file is small.
//
// Reading follows what importing the file into an empty registry would give: sections and
// values apply in file order, a later value of the same name wins, "[-key]" deletes the key
// with its subkeys, "name"=- deletes a value. Lines that cannot be parsed are skipped.
//
// Writing changes only the lines of the value written (or adds them) and copies every other
// byte of the file as it was. A file whose first line is not one of the two headers is no
// settings file we understand: it reads as empty, and writes leave it alone rather than risk
// destroying it. A missing or blank file becomes a version 5.00 file; a blank one keeps its
// lines and its encoding.

namespace ModRegistry {

namespace {

constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kHeader4 = QStringLiteral("REGEDIT4");

enum class Encoding { Utf8, Utf16Le };
enum class Format { Unknown, Regedit4, Regedit5 };

struct Line {
    QByteArray raw; // exactly as in the file, terminator included
    QString text;   // the content without its terminator, for parsing
    bool hasEol = false;
};

enum class Kind {
    Blank,
    Comment,
    Header,
    Section,
    DeletedSection,
    BadSection,
    Value,
    DeletedValue,
    Broken
};

struct Entry {
    Kind kind = Kind::Broken;
    int first = 0; // physical lines first..last
    int last = 0;
    QString key;     // sections: the normalised key
    QString name;    // values: the case-folded name
    QString rawName; // values: the name as written
    RegValue value;
};

struct HiveName {
    Hive hive;
    const char* full;
    const char* shortName;
};

const HiveName kHives[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKEY_USERS, "HKEY_USERS", "HKU"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"},
};

QString hiveName(Hive hive)
{
    for (const HiveName& h : kHives)
        if (h.hive == hive)
            return QString::fromLatin1(h.full);
    return QString();
}

QString hiveFromText(const QString& text)
{
    for (const HiveName& h : kHives)
        if (text.compare(QLatin1String(h.full), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String(h.shortName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(h.full);
    return QString();
}

// Keys compare without regard to case; a trailing backslash names the same key.
QString normaliseKey(const QString& hive, QString subPath)
{
    while (subPath.endsWith(QLatin1Char('\\')))
        subPath.chop(1);
    if (subPath.isEmpty())
        return hive;
    return hive + QLatin1Char('\\') + subPath.toCaseFolded();
}

QString keyOf(Hive hive, const QString& keyPath)
{
    const QString h = hiveName(hive);
    if (h.isEmpty())
        return QString();
    return normaliseKey(h, keyPath);
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// ---- the file as lines -------------------------------------------------------------------

struct Document {
    bool exists = false;
    bool usable = true; // false: could not be read, so it must not be written either
    Encoding encoding = Encoding::Utf16Le;
    QByteArray prefix; // byte-order mark
    QByteArray tail;   // a stray odd byte after the last UTF-16 unit
    QList<Line> lines;
    Format format = Format::Unknown;
    QList<Entry> entries;

    QByteArray encode(const QString& text) const
    {
        if (encoding == Encoding::Utf8)
            return text.toUtf8();
        QByteArray out;
        out.reserve(text.size() * 2);
        for (const QChar c : text) {
            out.append(char(c.unicode() & 0xff));
            out.append(char(c.unicode() >> 8));
        }
        return out;
    }

    // The file's line ending: that of its first ended line; CRLF, as the registry editor
    // writes, when it has none.
    QString eol() const
    {
        const QByteArray crlf = encode(QStringLiteral("\r\n"));
        for (const Line& l : lines)
            if (l.hasEol)
                return l.raw.endsWith(crlf) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        return QStringLiteral("\r\n");
    }

    QByteArray bytes() const
    {
        QByteArray out = prefix;
        for (const Line& l : lines)
            out += l.raw;
        out += tail;
        return out;
    }

    Line makeLine(const QString& text, bool withEol) const
    {
        Line l;
        l.text = text;
        l.hasEol = withEol;
        l.raw = encode(withEol ? text + eol() : text);
        return l;
    }
};

void splitUtf8(Document& d, const QByteArray& bytes)
{
    qsizetype pos = d.prefix.size();
    const qsizetype n = bytes.size();
    while (pos < n) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? n : nl + 1;
        Line l;
        l.raw = bytes.mid(pos, end - pos);
        l.hasEol = nl >= 0;
        QByteArray content = l.raw;
        if (content.endsWith('\n'))
            content.chop(1);
        if (content.endsWith('\r'))
            content.chop(1);
        l.text = QString::fromUtf8(content);
        d.lines.append(l);
        pos = end;
    }
}

void splitUtf16(Document& d, const QByteArray& bytes)
{
    const qsizetype start = d.prefix.size();
    const qsizetype units = (bytes.size() - start) / 2;
    if ((bytes.size() - start) % 2)
        d.tail = bytes.right(1);
    auto unitAt = [&](qsizetype i) {
        const qsizetype p = start + 2 * i;
        return char16_t(uchar(bytes[p]) | (uchar(bytes[p + 1]) << 8));
    };
    qsizetype i = 0;
    while (i < units) {
        qsizetype j = i;
        while (j < units && unitAt(j) != u'\n')
            ++j;
        const bool eol = j < units;
        const qsizetype endUnit = eol ? j + 1 : j;
        Line l;
        l.raw = bytes.mid(start + 2 * i, 2 * (endUnit - i));
        l.hasEol = eol;
        qsizetype contentEnd = j;
        if (contentEnd > i && unitAt(contentEnd - 1) == u'\r')
            --contentEnd;
        QString text;
        text.reserve(contentEnd - i);
        for (qsizetype k = i; k < contentEnd; ++k)
            text.append(QChar(unitAt(k)));
        l.text = text;
        d.lines.append(l);
        i = endUnit;
    }
}

// ---- parsing the lines -------------------------------------------------------------------

// A continuation line of a hex value: hex bytes, commas and spaces, maybe a backslash at its
// end.
bool isHexContinuation(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (!hex && c != QLatin1Char(',') && c != QLatin1Char(' ') && c != QLatin1Char('\t') &&
            !(c == QLatin1Char('\\') && i == t.size() - 1))
            return false;
    }
    return true;
}

// A quoted string at s[i] (on the opening quote); \\ and \" are the escapes.
bool parseQuoted(const QString& s, qsizetype& i, QString& out)
{
    if (i >= s.size() || s[i] != QLatin1Char('"'))
        return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size() &&
            (s[i + 1] == QLatin1Char('\\') || s[i + 1] == QLatin1Char('"'))) {
            out += s[i + 1];
            i += 2;
        } else if (c == QLatin1Char('"')) {
            ++i;
            return true;
        } else {
            out += c;
            ++i;
        }
    }
    return false;
}

void skipSpaces(const QString& s, qsizetype& i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

bool parseHexBytes(const QString& list, QByteArray& out)
{
    out.clear();
    const QStringList tokens = list.split(QLatin1Char(','));
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const QString tok = tokens[t].trimmed();
        if (tok.isEmpty()) {
            if (t == tokens.size() - 1)
                continue; // a trailing comma
            return false;
        }
        if (tok.size() > 2 || !isHexDigit(tok[0]) || (tok.size() == 2 && !isHexDigit(tok[1])))
            return false;
        out.append(char(tok.toUInt(nullptr, 16)));
    }
    return true;
}

QString decodeText(const QByteArray& data, Format format)
{
    // Version 5.00 stores text given as bytes in UTF-16LE; REGEDIT4 in the 8-bit code page.
    if (format == Format::Regedit5) {
        QString s;
        s.reserve(data.size() / 2);
        for (qsizetype p = 0; p + 1 < data.size(); p += 2)
            s.append(QChar(char16_t(uchar(data[p]) | (uchar(data[p + 1]) << 8))));
        return s;
    }
    return QString::fromUtf8(data);
}

// The data after "=": returns false for what cannot be read.
bool parseData(const QString& data, Format format, Entry& e)
{
    const QString d = data.trimmed();
    if (d == QLatin1String("-")) {
        e.kind = Kind::DeletedValue;
        return true;
    }
    if (d.startsWith(QLatin1Char('"'))) {
        qsizetype i = 0;
        QString text;
        if (!parseQuoted(d, i, text))
            return false;
        skipSpaces(d, i);
        if (i != d.size())
            return false;
        e.kind = Kind::Value;
        e.value.type = REG_SZ;
        e.value.text = text;
        return true;
    }
    if (d.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = d.mid(6).trimmed();
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        for (const QChar c : digits)
            if (!isHexDigit(c))
                return false;
        const quint32 v = digits.toUInt(nullptr, 16);
        e.kind = Kind::Value;
        e.value.type = REG_DWORD;
        e.value.data = QByteArray(4, '\0');
        for (int b = 0; b < 4; ++b)
            e.value.data[b] = char((v >> (8 * b)) & 0xff);
        return true;
    }
    if (d.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        qsizetype i = 3;
        quint32 type = REG_BINARY;
        if (i < d.size() && d[i] == QLatin1Char('(')) {
            const qsizetype close = d.indexOf(QLatin1Char(')'), i);
            if (close < 0)
                return false;
            const QString n = d.mid(i + 1, close - i - 1).trimmed();
            bool ok = false;
            type = n.toUInt(&ok, 16);
            if (!ok || n.isEmpty())
                return false;
            i = close + 1;
        }
        if (i >= d.size() || d[i] != QLatin1Char(':'))
            return false;
        QByteArray bytes;
        if (!parseHexBytes(d.mid(i + 1), bytes))
            return false;
        e.kind = Kind::Value;
        e.value.type = type;
        e.value.data = bytes;
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
            e.value.text = decodeText(bytes, format);
        return true;
    }
    return false;
}

void parseSection(const QString& t, Entry& e)
{
    e.kind = Kind::BadSection;
    if (!t.endsWith(QLatin1Char(']')))
        return;
    QString inner = t.mid(1, t.size() - 2);
    bool deleted = false;
    if (inner.startsWith(QLatin1Char('-'))) {
        deleted = true;
        inner.remove(0, 1);
    }
    const qsizetype slash = inner.indexOf(QLatin1Char('\\'));
    const QString hive = hiveFromText(slash < 0 ? inner : inner.left(slash));
    if (hive.isEmpty())
        return;
    e.key = normaliseKey(hive, slash < 0 ? QString() : inner.mid(slash + 1));
    e.kind = deleted ? Kind::DeletedSection : Kind::Section;
}

void parse(Document& d)
{
    const QList<Line>& lines = d.lines;
    int i = 0;
    while (i < lines.size() && lines[i].text.trimmed().isEmpty()) {
        d.entries.append(Entry{Kind::Blank, i, i, {}, {}, {}, {}});
        ++i;
    }
    if (i >= lines.size())
        return;
    const QString header = lines[i].text.trimmed();
    if (header.compare(kHeader5, Qt::CaseInsensitive) == 0)
        d.format = Format::Regedit5;
    else if (header.compare(kHeader4, Qt::CaseInsensitive) == 0)
        d.format = Format::Regedit4;
    else
        return;
    d.entries.append(Entry{Kind::Header, i, i, {}, {}, {}, {}});
    ++i;

    while (i < lines.size()) {
        Entry e;
        e.first = e.last = i;
        const QString t = lines[i].text.trimmed();
        if (t.isEmpty()) {
            e.kind = Kind::Blank;
        } else if (t.startsWith(QLatin1Char(';'))) {
            e.kind = Kind::Comment;
        } else if (t.startsWith(QLatin1Char('['))) {
            parseSection(t, e);
        } else if (t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('@'))) {
            e.kind = Kind::Broken;
            qsizetype p = 0;
            QString name;
            bool ok = true;
            if (t[0] == QLatin1Char('@'))
                p = 1;
            else
                ok = parseQuoted(t, p, name);
            if (ok) {
                skipSpaces(t, p);
                ok = p < t.size() && t[p] == QLatin1Char('=');
            }
            if (ok) {
                QString data = t.mid(p + 1).trimmed();
                if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
                    // long hex values go on over the next lines after a trailing backslash;
                    // only a line of hex bytes goes on a value, so a section or value after a
                    // dangling backslash stays a line of its own
                    while (data.endsWith(QLatin1Char('\\'))) {
                        data.chop(1);
                        if (e.last + 1 >= lines.size() ||
                            !isHexContinuation(lines[e.last + 1].text.trimmed()))
                            break;
                        ++e.last;
                        data += lines[e.last].text.trimmed();
                    }
                }
                e.rawName = name;
                e.name = name.toCaseFolded();
                if (!parseData(data, d.format, e))
                    e.kind = Kind::Broken;
            }
        } else {
            e.kind = Kind::Broken;
        }
        d.entries.append(e);
        i = e.last + 1;
    }
}

Document load(const QString& path)
{
    Document d;
    const QFileInfo info(path);
    if (!info.exists())
        return d;
    d.exists = true;
    QFile f(path);
    if (!info.isFile() || info.size() > kMaxFileSize || !f.open(QIODevice::ReadOnly)) {
        d.usable = false;
        return d;
    }
    // Read by the size the file has, not by the cap: a buffer of the cap's size for every
    // read of a small file costs more than the whole parse.
    QByteArray bytes = f.read(info.size() + 1);
    while (bytes.size() <= kMaxFileSize && !f.atEnd() && f.error() == QFileDevice::NoError)
        bytes += f.read(qMin<qint64>(1 << 16, kMaxFileSize + 1 - bytes.size())); // it grew
    if (bytes.size() > kMaxFileSize || f.error() != QFileDevice::NoError) {
        d.usable = false;
        return d;
    }
    if (bytes.startsWith("\xff\xfe")) {
        d.encoding = Encoding::Utf16Le;
        d.prefix = bytes.left(2);
    } else if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
        d.encoding = Encoding::Utf16Le; // UTF-16LE without a byte-order mark
    } else {
        d.encoding = Encoding::Utf8;
        if (bytes.startsWith("\xef\xbb\xbf"))
            d.prefix = bytes.left(3);
    }
    if (d.encoding == Encoding::Utf8)
        splitUtf8(d, bytes);
    else
        splitUtf16(d, bytes);
    parse(d);
    return d;
}

// Every key and its values after the whole file has been applied.
using Model = QHash<QString, QHash<QString, RegValue>>;

Model apply(const Document& d)
{
    Model keys;
    QString current;
    bool inKey = false;
    for (const Entry& e : d.entries) {
        switch (e.kind) {
        case Kind::Section: {
            current = e.key;
            inKey = true;
            // importing a key creates its parents
            QString k = e.key;
            while (!keys.contains(k)) {
                keys.insert(k, {});
                const qsizetype cut = k.lastIndexOf(QLatin1Char('\\'));
                if (cut < 0)
                    break;
                k.truncate(cut);
            }
            break;
        }
        case Kind::DeletedSection: {
            const QString prefix = e.key + QLatin1Char('\\');
            for (auto it = keys.begin(); it != keys.end();) {
                if (it.key() == e.key || it.key().startsWith(prefix))
                    it = keys.erase(it);
                else
                    ++it;
            }
            inKey = false;
            break;
        }
        case Kind::BadSection:
            inKey = false;
            break;
        case Kind::Value:
            if (inKey && keys.contains(current))
                keys[current].insert(e.name, e.value);
            break;
        case Kind::DeletedValue:
            if (inKey && keys.contains(current))
                keys[current].remove(e.name);
            break;
        default:
            break;
        }
    }
    return keys;
}

QString escapeName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString dwordLine(const QString& rawName, qint32 value)
{
    const QString data = QStringLiteral("dword:%1").arg(quint32(value), 8, 16, QLatin1Char('0'));
    if (rawName.isEmpty())
        return QStringLiteral("@=") + data;
    return QLatin1Char('"') + escapeName(rawName) + QStringLiteral("\"=") + data;
}

QString sectionLine(Hive hive, const QString& keyPath)
{
    QString sub = keyPath;
    while (sub.endsWith(QLatin1Char('\\')))
        sub.chop(1);
    return QLatin1Char('[') + hiveName(hive) +
           (sub.isEmpty() ? QString() : QLatin1Char('\\') + sub) + QLatin1Char(']');
}

void ensureEol(Document& d, int line)
{
    Line& l = d.lines[line];
    if (!l.hasEol) {
        // A last line ending in a CR is read as that line's content without it: the LF alone
        // completes it, so the text stays as it was read.
        const QByteArray cr = d.encode(QStringLiteral("\r"));
        l.raw += l.raw.endsWith(cr) ? d.encode(QStringLiteral("\n")) : d.encode(d.eol());
        l.hasEol = true;
    }
}

// ---- the steps of a write ----

// The file a write goes to: through a symbolic link to the file it names, keeping the link.
QString writePath()
{
    QString path = settingsFilePath();
    const QFileInfo link(path);
    if (link.isSymLink())
        path = link.exists() ? link.canonicalFilePath() : link.symLinkTarget();
    return path;
}

// A missing or blank file starts as a version 5.00 file, as the registry editor writes it.
// False for a file of another kind, which is not written.
bool startIfBlank(Document& d)
{
    bool blank = true;
    for (const Line& l : std::as_const(d.lines))
        if (!l.text.trimmed().isEmpty())
            blank = false;
    if (!d.tail.isEmpty())
        blank = false;
    if (d.format == Format::Unknown) {
        if (!blank)
            return false;
        Document fresh;
        fresh.exists = d.exists;
        if (d.prefix.isEmpty() && d.lines.isEmpty()) {
            fresh.prefix = QByteArray("\xff\xfe", 2);
        } else {
            // What the file holds stays, byte-order mark, encoding and every line of it (form
            // feeds, blanks), below the header.
            fresh.encoding = d.encoding;
            fresh.prefix = d.prefix;
            fresh.lines = d.lines;
        }
        fresh.lines.insert(0, fresh.makeLine(kHeader5, true));
        if (fresh.lines.size() == 1)
            fresh.lines.append(fresh.makeLine(QString(), true));
        parse(fresh);
        d = std::move(fresh);
    }
    return true;
}

// The entry of the key's last section, unless the key was deleted after it; -1 when none.
int findSection(const Document& d, const QString& key)
{
    int section = -1;
    for (int i = 0; i < d.entries.size(); ++i) {
        const Entry& e = d.entries[i];
        if (e.kind == Kind::Section && e.key == key)
            section = i;
        else if (e.kind == Kind::DeletedSection && section >= 0 &&
                 (key == e.key || key.startsWith(e.key + QLatin1Char('\\'))))
            section = -1;
    }
    return section;
}

// The value's line in the section (replacing the value's own, else after the section's last
// value), or a new section for the key at the end of the file when `section` is -1.
void setNumber(Document& d, int section, Hive hive, const QString& keyPath,
               const QString& valueName, qint32 value)
{
    const QString folded = valueName.toCaseFolded();
    if (section >= 0) {
        int end = section + 1;
        while (end < d.entries.size() && d.entries[end].kind != Kind::Section &&
               d.entries[end].kind != Kind::DeletedSection &&
               d.entries[end].kind != Kind::BadSection)
            ++end;
        int existing = -1;
        int lastContent = section;
        for (int i = section + 1; i < end; ++i) {
            const Entry& e = d.entries[i];
            if ((e.kind == Kind::Value || e.kind == Kind::DeletedValue) && e.name == folded)
                existing = i;
            if (e.kind == Kind::Value || e.kind == Kind::DeletedValue || e.kind == Kind::Broken)
                lastContent = i;
        }
        if (existing >= 0) {
            const Entry& e = d.entries[existing];
            const bool eol = d.lines[e.last].hasEol;
            const Line replacement = d.makeLine(dwordLine(e.rawName, value), eol);
            d.lines.remove(e.first, e.last - e.first + 1);
            d.lines.insert(e.first, replacement);
        } else {
            const int after = d.entries[lastContent].last;
            ensureEol(d, after);
            d.lines.insert(after + 1, d.makeLine(dwordLine(valueName, value), true));
        }
    } else {
        const bool endedBlank = !d.lines.isEmpty() && d.lines.last().text.trimmed().isEmpty();
        if (!d.lines.isEmpty())
            ensureEol(d, int(d.lines.size()) - 1);
        if (!endedBlank)
            d.lines.append(d.makeLine(QString(), true));
        d.lines.append(d.makeLine(sectionLine(hive, keyPath), true));
        d.lines.append(d.makeLine(dwordLine(valueName, value), true));
        if (endedBlank)
            d.lines.append(d.makeLine(QString(), true));
    }
}

// Replaces the file as a whole (a temporary file renamed over it), or leaves it as it was.
// All or nothing: a full disk leaves the file as it was (the write is dropped silently).
void writeFile(const QString& path, const QByteArray& bytes)
{
    AtomicFile out(path);
    if (out.open() && out.write(bytes))
        out.commit();
}

} // namespace

const RegValue* RegKey::value(const QString& name) const
{
    auto it = m_values.constFind(name.toCaseFolded());
    return it == m_values.constEnd() ? nullptr : &it.value();
}

QString settingsFilePath()
{
    const QString env = qEnvironmentVariable("QUILLON_REGISTRY");
    return env.isEmpty() ? QStringLiteral("/etc/orvanta/quillon.reg") : env;
}

RegKey RegOpenKey(Hive hive, const QString& keyPath)
{
    RegKey key;
    const QString k = keyOf(hive, keyPath);
    if (k.isEmpty())
        return key;
    const Document d = load(settingsFilePath());
    if (d.format == Format::Unknown)
        return key;
    const Model m = apply(d);
    auto it = m.constFind(k);
    if (it == m.constEnd())
        return key;
    key.m_open = true;
    key.m_values = it.value();
    return key;
}

QString StripAtNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

std::optional<QString> QueryRegString(const RegKey& key, const QString& valueName)
{
    const RegValue* v = key.value(valueName);
    if (!v || v->type != REG_SZ)
        return std::nullopt;
    return StripAtNull(v->text);
}

std::optional<qint32> QueryRegNumber(const RegKey& key, const QString& valueName)
{
    const RegValue* v = key.value(valueName);
    if (!v || (v->type != REG_DWORD && v->type != REG_BINARY))
        return std::nullopt;
    // The value is read into a 32-bit field: a longer one does not fit and reads as 0, a
    // shorter one fills the low bytes.
    if (v->data.size() > 4)
        return 0;
    quint32 n = 0;
    for (qsizetype b = 0; b < v->data.size(); ++b)
        n |= quint32(uchar(v->data[b])) << (8 * b);
    return qint32(n);
}

std::optional<QString> ReadRegString(Hive hive, const QString& keyPath, const QString& valueName)
{
    return QueryRegString(RegOpenKey(hive, keyPath), valueName);
}

std::optional<qint32> ReadRegNumber(Hive hive, const QString& keyPath, const QString& valueName)
{
    return QueryRegNumber(RegOpenKey(hive, keyPath), valueName);
}

void WriteRegNumber(Hive hive, const QString& keyPath, const QString& valueName, qint32 value)
{
    const QString key = keyOf(hive, keyPath);
    if (key.isEmpty())
        return;
    const QString path = writePath();
    Document d = load(path);
    if (!d.usable)
        return;
    if (d.exists && !QFileInfo(path).isWritable())
        return;
    const QByteArray before = d.exists ? d.bytes() : QByteArray();
    if (!startIfBlank(d))
        return; // not a settings file: leave it as it is
    setNumber(d, findSection(d, key), hive, keyPath, valueName, value);
    const QByteArray after = d.bytes();
    if (after == before)
        return;
    writeFile(path, after);
}

} // namespace ModRegistry
