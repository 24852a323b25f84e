#pragma once

#include "requirements/RequirementsFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class QFile;
class QIODevice;

// Comma-separated values as spreadsheet programs read and write them: a field holding a comma,
// a quote, a line break, a TAB or spaces at either end is quoted, with its quotes doubled.
namespace Csv {
void appendField(QByteArray& out, QByteArrayView utf8);
} // namespace Csv

// Reads requirements from a CSV file through a buffer: the first field is the name, the second
// the description, further fields are ignored. The fields are separated by commas, semicolons
// (as spreadsheets write in many European locales) or TABs: the one the first line (the header
// or the first record) holds most of outside quotes, the first of them on a tie. Quoted fields
// may hold separators, doubled quotes and line breaks, which are kept. Records end in CR LF, LF
// or CR. A first record "Requirement,Description" (any case, any of the separators) is the
// header and is not stored. Lenient where spreadsheets are: a quote inside an unquoted field,
// and text after a closing quote, are taken as they stand. A quote never closed would take the
// rest of the file: its record is dropped and counted, and reading goes on at the line after
// the one the quote opened on. Empty lines and rows of empty cells are skipped silently; the
// other rules are those every requirements reader shares.
class RequirementsCsvReader : public RequirementsSource {
public:
    explicit RequirementsCsvReader(QIODevice& device);
    ~RequirementsCsvReader() override;
    // Opens an existing file for reading (never creates one); FileError when it cannot.
    static std::unique_ptr<RequirementsCsvReader> open(const QString& path);

    bool next(Record& out) override;

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };

    void add(char c);
    // A record ended; true when it gave `out`.
    bool endRecord(Record& out);
    bool isHeader() const;
    void chooseSeparator();
    // The end of the file inside quotes: the record is dropped; true when reading goes on
    // after the line the quote opened on.
    bool dropUnclosed();

    bool m_afterCr = false;  // the last byte was a CR that ended a line: an LF next belongs to it
    bool m_quotedCr = false; // the last byte was a CR inside quotes
    bool m_headerChecked = false;
    char m_separator = 0; // chosen at the first line

    // The quote open now: its line, and where the line after it starts (-1 until known).
    qint64 m_quoteLine = 0;
    qint64 m_resumeAt = -1;
    bool m_resumeAfterCr = false;

    qint64 m_line = 1; // the physical line being read
    // The record being read.
    State m_state = State::FieldStart;
    int m_fieldIndex = 0;
    qint64 m_recordLine = 0;
    qint64 m_recordBytes = 0;
    bool m_recordHasNul = false;
    bool m_recordHasText = false;
};

// Writes requirements as CSV: UTF-8 with a byte-order mark (so that spreadsheet programs read it
// as UTF-8), the header "Requirement,Description", records ending in CR LF. Writes through the
// tab-delimited writer's file handling: the target is replaced whole and only by commit().
class RequirementsCsvWriter {
public:
    // FileError when the file cannot be created.
    explicit RequirementsCsvWriter(const QString& path);
    ~RequirementsCsvWriter();
    void writeRecord(QByteArrayView name, QByteArrayView description);
    void commit();

private:
    RequirementsFileWriter m_writer;
    QByteArray m_line;
};
