#include "requirements/RequirementsFile.h"

#include "common/TextLimit.h"
#include "data/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace {

constexpr qsizetype BufferSize = 1 << 20;

// Windows-1252 where it differs from Latin-1; the five bytes it leaves undefined map to the
// control characters of the same number, as Windows itself converts them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(const char* bytes, int length)
{
    QString s(length, Qt::Uninitialized);
    QChar* out = s.data();
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return s;
}

bool isAscii(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

// A field cut at the byte cap may end inside a character: drop that partial character so
// only a real fault makes the line invalid UTF-8.
int completeUtf8Length(const char* bytes, int length)
{
    int start = length;
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto b = static_cast<unsigned char>(bytes[start - 1]);
        --start;
        if ((b & 0xC0) != 0x80) {
            const int need = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
            return (length - start >= need) ? length : start;
        }
    }
    return length;
}

bool decodeUtf8(const char* bytes, int length, QString& out)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out = decoder.decode(QByteArrayView(bytes, length));
    return !decoder.hasError();
}

} // namespace

// ---- reader ----

RequirementsFileReader::RequirementsFileReader(QIODevice& device)
    : RequirementsSource(device)
{
}

RequirementsFileReader::~RequirementsFileReader() = default;

std::unique_ptr<RequirementsFileReader> RequirementsFileReader::open(const QString& path)
{
    return openPath<RequirementsFileReader>(path);
}

void RequirementsFileReader::resetLine()
{
    clearFields();
    m_fieldIndex = 0;
    m_lineBytes = 0;
    m_lineHasNul = false;
    m_lineStartsWithCr = false;
}

bool RequirementsFileReader::finishLine(Record& out)
{
    ++m_lineNumber;
    const bool empty = m_lineBytes == 0 || (m_lineBytes == 1 && m_lineStartsWithCr);
    const bool found = !empty && finishRecord(out, m_lineNumber, m_lineHasNul);
    resetLine(); // the bytes stay until the next line is read
    return found;
}

// ---- shared by the readers ----

RequirementsSource::RequirementsSource(QIODevice& device)
    : m_buffer(BufferSize, Qt::Uninitialized)
    , m_device(device)
{
}

RequirementsSource::~RequirementsSource() = default;

std::unique_ptr<QFile> RequirementsSource::openForReading(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw FileError(file->errorString());
    return file;
}

qint64 RequirementsSource::size() const
{
    return m_device.size();
}

bool RequirementsSource::fill()
{
    if (m_atEnd)
        return false;
    m_base += m_end;
    m_pos = m_end = 0;
    const qint64 n = m_device.read(m_buffer.data(), m_buffer.size());
    if (n < 0)
        throw FileError(m_device.errorString());
    if (n == 0) {
        m_atEnd = true;
        return false;
    }
    m_end = n;
    if (!m_started) {
        m_started = true;
        // The byte-order mark some editors and spreadsheet programs write before UTF-8 text
        // is not part of the first name.
        if (n >= 3 && std::memcmp(m_buffer.constData(), "\xEF\xBB\xBF", 3) == 0)
            m_pos = 3;
    }
    return true;
}

void RequirementsSource::clearFields()
{
    m_fields[0].length = m_fields[1].length = 0;
    m_fields[0].overflow = m_fields[1].overflow = false;
}

bool RequirementsSource::finishRecord(Record& out, qint64 line, bool lostNul)
{
    Field& name = m_fields[0];
    Field& desc = m_fields[1];
    bool cut = name.overflow || desc.overflow || lostNul;
    if (isAscii(name.bytes, name.length) && isAscii(desc.bytes, desc.length)) {
        // One byte a character: cut the bytes.
        cut = cut || name.length > RequirementsFile::NameLength ||
              desc.length > RequirementsFile::DescLength;
        name.length = qMin(name.length, RequirementsFile::NameLength);
        desc.length = qMin(desc.length, RequirementsFile::DescLength);
    } else {
        QString nameText, descText;
        const int nameLen =
            name.overflow ? completeUtf8Length(name.bytes, name.length) : name.length;
        const int descLen =
            desc.overflow ? completeUtf8Length(desc.bytes, desc.length) : desc.length;
        if (!decodeUtf8(name.bytes, nameLen, nameText) ||
            !decodeUtf8(desc.bytes, descLen, descText)) {
            nameText = fromCp1252(name.bytes, name.length);
            descText = fromCp1252(desc.bytes, desc.length);
        }
        nameText = TextLimit::leftChars(nameText, RequirementsFile::NameLength, &cut);
        descText = TextLimit::leftChars(descText, RequirementsFile::DescLength, &cut);
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        name.length = int(encoder.appendToBuffer(name.bytes, nameText) - name.bytes);
        desc.length = int(encoder.appendToBuffer(desc.bytes, descText) - desc.bytes);
    }
    // A name of NUL characters only, or of a byte-order mark the decoder drops.
    if (name.length == 0) {
        if (m_summary.skipped++ == 0)
            m_summary.firstSkipped = line;
        clearFields();
        return false;
    }
    out.name = QByteArrayView(name.bytes, name.length);
    out.description = QByteArrayView(desc.bytes, desc.length);
    out.line = line;
    if (cut && m_summary.shortened++ == 0)
        m_summary.firstShortened = line;
    clearFields(); // the bytes stay until the next record is read
    return true;
}

bool RequirementsFileReader::next(Record& out)
{
    for (;;) {
        if (m_pos == m_end && !fill()) {
            // The last line may end without a line break.
            return m_lineBytes > 0 && finishLine(out);
        }
        const char* const begin = m_buffer.constData();
        const char* p = begin + m_pos;
        const char* const end = begin + m_end;
        while (p < end) {
            if (m_fieldIndex >= 2) {
                // Past the two fields: only the line's end matters.
                const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
                if (!lf) {
                    m_lineBytes += end - p;
                    p = end;
                    break;
                }
                m_lineBytes += lf - p;
                p = lf + 1;
                m_pos = p - begin;
                if (finishLine(out))
                    return true;
                continue;
            }
            const char c = *p++;
            if (c == '\n') {
                m_pos = p - begin;
                if (finishLine(out))
                    return true;
                continue;
            }
            if (++m_lineBytes == 1 && c == '\r')
                m_lineStartsWithCr = true;
            if (c == '\t' || c == '\r') {
                ++m_fieldIndex;
            } else if (c == '\0') {
                m_lineHasNul = true;
            } else {
                m_fields[m_fieldIndex].append(c);
            }
        }
        m_pos = m_end;
    }
}

// ---- writer ----

RequirementsFileWriter::RequirementsFileWriter(const QString& path)
    : m_file(std::make_unique<AtomicFile>(path))
    , m_buffer(BufferSize, Qt::Uninitialized)
{
    if (!m_file->open())
        throw FileError(m_file->errorString());
}

// Without commit() the temporary file is removed and the target stays as it was.
RequirementsFileWriter::~RequirementsFileWriter() = default;

void RequirementsFileWriter::writeLine(QByteArrayView utf8)
{
    const qsizetype need = utf8.size() + 2;
    if (m_used + need > m_buffer.size()) {
        flush();
        if (need > m_buffer.size())
            m_buffer.resize(need);
    }
    char* out = m_buffer.data() + m_used;
    if (!utf8.isEmpty())
        std::memcpy(out, utf8.data(), size_t(utf8.size()));
    out += utf8.size();
    *out++ = '\r';
    *out++ = '\n';
    m_used = out - m_buffer.data();
}

void RequirementsFileWriter::flush()
{
    if (m_used > 0 && !m_file->write(m_buffer.constData(), m_used))
        throw FileError(m_file->errorString());
    m_used = 0;
}

void RequirementsFileWriter::commit()
{
    flush();
    if (!m_file->commit())
        throw FileError(m_file->errorString());
}
