#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <stdexcept>

class QFile;
class QIODevice;
class AtomicFile;

// A file that could not be opened, read or written; message() is the system's reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The requirements text file: one requirement a line, name TAB description, no header.
namespace RequirementsFile {
constexpr int NameLength = 32;
constexpr int DescLength = 64;
} // namespace RequirementsFile

// What the requirements readers (tab-delimited and CSV) give, and the rules they share: names
// are cut to 32 characters and descriptions to 64, NUL characters are dropped (PostgreSQL text
// cannot hold them), a record without a name is skipped, and a record that is not valid UTF-8
// is read as Windows-1252, the encoding of the suite's Western Windows installations.
class RequirementsSource {
public:
    // The texts are UTF-8, cut to the column lengths, and point into the reader: they stay
    // valid until the next call of next(), so a long file costs no allocation per line.
    struct Record {
        QByteArrayView name;
        QByteArrayView description;
        qint64 line = 0; // 1-based; where the record starts
    };
    // Lines that lost something: skipped because they had no name, or values cut to the
    // column lengths (or NUL characters dropped).
    struct Summary {
        qint64 skipped = 0;
        qint64 firstSkipped = 0;
        qint64 shortened = 0;
        qint64 firstShortened = 0;
    };

    virtual ~RequirementsSource();
    // The next requirement; false at the end of the file. FileError when reading fails.
    virtual bool next(Record& out) = 0;
    qint64 bytesRead() const { return m_base + m_pos; }
    qint64 size() const;
    const Summary& summary() const { return m_summary; }

protected:
    explicit RequirementsSource(QIODevice& device);
    // Opens an existing file for reading (never creates one); FileError when it cannot.
    template <class Reader> static std::unique_ptr<Reader> openPath(const QString& path)
    {
        auto file = openForReading(path);
        auto reader = std::make_unique<Reader>(*file);
        reader->m_file = std::move(file);
        return reader;
    }
    // Reads the next block into m_buffer, past a leading byte-order mark; false at the end.
    bool fill();

    // Bytes kept of a field: enough for one character more than its column holds in any
    // UTF-8 spelling, so a very long line costs no memory.
    static constexpr int FieldCap = (RequirementsFile::DescLength + 1) * 4;
    // A field that is not plain ASCII is cut as text and written back into its bytes as UTF-8,
    // at most 4 bytes a character.
    static_assert(RequirementsFile::NameLength * 4 <= FieldCap &&
                  RequirementsFile::DescLength * 4 <= FieldCap);
    struct Field {
        char bytes[FieldCap];
        int length = 0;
        bool overflow = false;
        void append(char c)
        {
            if (length < FieldCap)
                bytes[length++] = c;
            else
                overflow = true;
        }
    };

    // Decodes and cuts the name and description of the record that starts on `line`, and
    // counts what was lost (`lostNul`: NUL characters were dropped). False when the record
    // has no name: it is skipped, and counted. The fields are cleared for the next record.
    bool finishRecord(Record& out, qint64 line, bool lostNul);
    void clearFields();

    Field m_fields[2];
    Summary m_summary;

    QByteArray m_buffer;
    qint64 m_base = 0; // file offset of m_buffer's first byte
    qint64 m_pos = 0;  // next byte in m_buffer
    qint64 m_end = 0;  // bytes held in m_buffer

private:
    static std::unique_ptr<QFile> openForReading(const QString& path);

    std::unique_ptr<QFile> m_file; // when opened by path
    QIODevice& m_device;
    bool m_atEnd = false;
    bool m_started = false;
};

// Reads requirements from a tab-delimited file through a buffer. Lines end in LF or CR LF;
// the last may end without one. A line without a TAB is a name with an empty description;
// fields after the second are ignored; a CR also ends a field. Empty lines and lines without
// a name are skipped. Text is UTF-8 (the locale's encoding), decided line by line.
class RequirementsFileReader : public RequirementsSource {
public:
    // Reads from an open device.
    explicit RequirementsFileReader(QIODevice& device);
    ~RequirementsFileReader() override;
    // Opens an existing file for reading (never creates one); FileError when it cannot.
    static std::unique_ptr<RequirementsFileReader> open(const QString& path);

    bool next(Record& out) override;

private:
    bool finishLine(Record& out);
    void resetLine();

    qint64 m_lineNumber = 0;
    // The line being read.
    int m_fieldIndex = 0;
    qint64 m_lineBytes = 0;
    bool m_lineHasNul = false;
    bool m_lineStartsWithCr = false;
};

// Writes requirements as UTF-8 lines ending in CR LF, through a buffer; the repository gives
// each line as name TAB description. The file's text is UTF-8, the locale's encoding wherever
// Tarsel runs (Qt takes the 8-bit encoding of Unix systems to be UTF-8), so the lines are
// written as the database hands them over. The target is replaced whole and only by
// commit(): a failure leaves an existing file as it was.
class RequirementsFileWriter {
public:
    // FileError when the file cannot be created.
    explicit RequirementsFileWriter(const QString& path);
    ~RequirementsFileWriter();
    // One line without its line break, as UTF-8.
    void writeLine(QByteArrayView utf8);
    void commit();

private:
    void flush();

    std::unique_ptr<AtomicFile> m_file;
    QByteArray m_buffer;
    qsizetype m_used = 0;
};
