#include "RegExport.h"

#include "data/AtomicFile.h"
#include "data/DbError.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace RegExport {

QString quoted(const QString& value)
{
    QString s = value;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString text(const QVector<Section>& sections)
{
    const QLatin1String crlf("\r\n");
    QString out = QStringLiteral("Windows Registry Editor Version 5.00") + crlf;
    for (const Section& section : sections) {
        out += crlf + QLatin1Char('[') + section.key + QLatin1Char(']') + crlf;
        for (const auto& [name, value] : section.values) {
            out += quoted(name) + QLatin1Char('=');
            if (value.typeId() == QMetaType::QString)
                out += quoted(value.toString());
            else
                out += QStringLiteral("dword:%1").arg(value.toUInt(), 8, 16, QLatin1Char('0'));
            out += crlf;
        }
    }
    return out + crlf;
}

void write(const QString& path, const QVector<Section>& sections)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("%1 already exists.").arg(path));
    const QString content = text(sections);
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    const QByteArray bytes = QByteArray("\xff\xfe", 2) + QByteArray(utf16le.encode(content));
    AtomicFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        throw DbError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace RegExport
