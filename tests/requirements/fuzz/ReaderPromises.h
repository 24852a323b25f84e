#pragma once
// What every requirements reader promises about any bytes it is given, checked for each record:
// records start on later and later lines, values are valid UTF-8 that fits their columns and
// holds no NUL, a name is never empty, and the whole input is read.
#include "requirements/RequirementsFile.h"

#include <QBuffer>
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

namespace ReaderPromises {

// Characters of valid UTF-8 text; -1 for anything else.
inline int characters(QByteArrayView utf8)
{
    // A leading U+FEFF is a character of the text here, not a byte-order mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QString s = decoder.decode(utf8);
    return decoder.hasError() ? -1 : int(s.toUcs4().size());
}

// Reads `data` with a Reader and aborts on a broken promise, or on a record `keeps` rejects
// (what that reader promises besides).
template <class Reader, class Keeps> int check(const uint8_t* data, size_t size, Keeps keeps)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Reader reader(buffer);
    RequirementsSource::Record r;
    qint64 lastLine = 0;
    qint64 records = 0;
    while (reader.next(r)) {
        ++records;
        const int nameChars = characters(r.name);
        const int descChars = characters(r.description);
        if (nameChars < 1 || nameChars > RequirementsFile::NameLength || descChars < 0 ||
            descChars > RequirementsFile::DescLength || r.line <= lastLine ||
            r.name.contains('\0') || r.description.contains('\0') || !keeps(r))
            abort();
        lastLine = r.line;
    }
    const auto& s = reader.summary();
    if (reader.bytesRead() != qint64(size) || records > lastLine || s.shortened > records)
        abort();
    return 0;
}

} // namespace ReaderPromises
