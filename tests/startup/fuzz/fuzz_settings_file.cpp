// Feeds arbitrary bytes to the settings file reader, writes LastVerKey as the program does
// after the version dialog, and checks what the writer promises: the value reads back, every
// other value reads as before, and nothing but that value's line changed.
#include "settings/ModRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unistd.h>

using namespace ModRegistry;

namespace {

const QString kQuillon = QStringLiteral("SOFTWARE\\Orvanta\\Quillon");
const QString kTarsel = QStringLiteral("SOFTWARE\\Orvanta\\Quillon\\Tarsel");

QString settingsPath()
{
    static const QString path = [] {
        const QString p =
            QDir::tempPath() + QStringLiteral("/fuzz-settings-%1.reg").arg(::getpid());
        qputenv("QUILLON_REGISTRY", QFile::encodeName(p));
        return p;
    }();
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Seen {
    std::optional<QString> activeDb, exePath, tarselText;
    std::optional<qint32> environment;
    bool operator==(const Seen&) const = default;
};

Seen look()
{
    return {ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, QStringLiteral("ActiveDB")),
            ReadRegString(HKEY_LOCAL_MACHINE, kQuillon, QStringLiteral("ExePath")),
            ReadRegString(HKEY_LOCAL_MACHINE, kTarsel, QStringLiteral("Other")),
            ReadRegNumber(HKEY_LOCAL_MACHINE, kQuillon, QStringLiteral("EnvironmentKey"))};
}

// The file's text, in the encoding its start shows.
QString decoded(const QByteArray& bytes)
{
    const bool utf16 =
        bytes.startsWith("\xff\xfe") || (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0');
    QStringDecoder d(utf16 ? QStringConverter::Utf16LE : QStringConverter::Utf8,
                     QStringConverter::Flag::Stateless);
    return d.decode(bytes);
}

QStringList lines(const QString& text)
{
    QStringList out = text.split(QLatin1Char('\n'));
    for (QString& l : out)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

bool hexOnly(const QString& line)
{
    for (QChar c : line)
        if (!isxdigit(c.toLatin1()) && c != QLatin1Char(',') && c != QLatin1Char(' ') &&
            c != QLatin1Char('\t') && c != QLatin1Char('\\'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = settingsPath();
    const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(before) != before.size())
            abort();
    }
    const Seen seenBefore = look();
    const qint32 value = 0x2a + qint32(size % 7);
    WriteRegNumber(HKEY_LOCAL_MACHINE, kTarsel, QStringLiteral("LastVerKey"), value);
    const QByteArray after = readAll(path);
    const std::optional<qint32> back =
        ReadRegNumber(HKEY_LOCAL_MACHINE, kTarsel, QStringLiteral("LastVerKey"));

    if (after == before) {
        // Nothing written: a file that is no settings file, or the value was there already.
        if (back && *back != value)
            abort();
    } else {
        if (!back || *back != value)
            abort();
        // Only the value's own lines may go; every other line of the old file stays, in order.
        const QStringList a = lines(decoded(after));
        qsizetype at = 0;
        for (const QString& line : lines(decoded(before))) {
            if (line.contains(QStringLiteral("LastVerKey"), Qt::CaseInsensitive) || hexOnly(line))
                continue; // the old value, or a continuation line of it
            while (at < a.size() && a[at] != line)
                ++at;
            if (at == a.size())
                abort();
            ++at;
        }
    }
    if (look() != seenBefore)
        abort();
    return 0;
}
