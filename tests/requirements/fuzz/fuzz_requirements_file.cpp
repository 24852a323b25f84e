// Feeds arbitrary bytes to the requirements file reader and checks what it promises about
// every record it returns.
#include "requirements/RequirementsFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {
int characters(const QString& s)
{
    return int(s.toUcs4().size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    RequirementsFileReader reader(buffer);
    RequirementsFileReader::Record r;
    qint64 lastLine = 0;
    qint64 records = 0;
    while (reader.next(r)) {
        ++records;
        if (r.name.isEmpty() || characters(r.name) > RequirementsFile::NameLength ||
            characters(r.description) > RequirementsFile::DescLength || r.line <= lastLine ||
            r.name.contains(QChar(0)) || r.description.contains(QChar(0)) ||
            r.name.contains(QLatin1Char('\t')) || r.description.contains(QLatin1Char('\n')))
            abort();
        lastLine = r.line;
    }
    const auto& s = reader.summary();
    if (reader.bytesRead() != qint64(size) || records > lastLine || s.shortened > records)
        abort();
    return 0;
}
