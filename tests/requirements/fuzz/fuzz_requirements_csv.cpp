// Feeds arbitrary bytes to the CSV requirements reader and checks what it promises about every
// record it returns.
#include "requirements/RequirementsCsv.h"

#include <QBuffer>
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

namespace {
// Characters of valid UTF-8 text; -1 for anything else.
int characters(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QString s = decoder.decode(utf8);
    return decoder.hasError() ? -1 : int(s.toUcs4().size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RequirementsCsvReader reader(buffer);
    RequirementsCsvReader::Record r;
    qint64 lastLine = 0;
    qint64 records = 0;
    while (reader.next(r)) {
        ++records;
        const int nameChars = characters(r.name);
        const int descChars = characters(r.description);
        // Records start on later and later lines; values fit their columns and hold no NUL.
        if (nameChars < 1 || nameChars > RequirementsFile::NameLength || descChars < 0 ||
            descChars > RequirementsFile::DescLength || r.line <= lastLine ||
            r.name.contains('\0') || r.description.contains('\0'))
            abort();
        lastLine = r.line;
    }
    const auto& s = reader.summary();
    if (reader.bytesRead() != qint64(size) || s.shortened > records)
        abort();
    return 0;
}
