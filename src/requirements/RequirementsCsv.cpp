#include "requirements/RequirementsCsv.h"

#include <QFile>
#include <cstring>

namespace {

bool equalsAsciiNoCase(const char* bytes, int length, const char* word)
{
    const int n = int(std::strlen(word));
    if (length != n)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        char w = word[i];
        if (w >= 'A' && w <= 'Z')
            w = char(w - 'A' + 'a');
        if (c != w)
            return false;
    }
    return true;
}

} // namespace

namespace Csv {

void appendField(QByteArray& out, QByteArrayView utf8)
{
    bool quote = !utf8.isEmpty() && (utf8.front() == ' ' || utf8.back() == ' ');
    for (const char c : utf8) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\t') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace Csv

// ---- reader ----

RequirementsCsvReader::RequirementsCsvReader(QIODevice& device)
    : RequirementsSource(device)
{
}

RequirementsCsvReader::~RequirementsCsvReader() = default;

std::unique_ptr<RequirementsCsvReader> RequirementsCsvReader::open(const QString& path)
{
    return openPath<RequirementsCsvReader>(path);
}

void RequirementsCsvReader::add(char c)
{
    if (c == '\0') {
        m_recordHasNul = true;
        return;
    }
    m_recordHasText = true;
    if (m_fieldIndex < 2)
        m_fields[m_fieldIndex].append(c);
}

bool RequirementsCsvReader::isHeader() const
{
    return m_fieldIndex >= 1 && !m_fields[0].overflow && !m_fields[1].overflow &&
           equalsAsciiNoCase(m_fields[0].bytes, m_fields[0].length, "Requirement") &&
           equalsAsciiNoCase(m_fields[1].bytes, m_fields[1].length, "Description");
}

bool RequirementsCsvReader::endRecord(Record& out)
{
    bool found = false;
    // A row of empty cells, as spreadsheets write below the data, is an empty line.
    if (!m_recordHasText && !m_recordHasNul)
        clearFields();
    else if (m_recordBytes > 0) {
        const bool header = !m_headerChecked && isHeader();
        m_headerChecked = true;
        if (header)
            clearFields();
        else
            found = finishRecord(out, m_recordLine, m_recordHasNul);
    }
    m_state = State::FieldStart;
    m_fieldIndex = 0;
    m_recordBytes = 0;
    m_recordHasNul = false;
    m_recordHasText = false;
    return found;
}

bool RequirementsCsvReader::next(Record& out)
{
    for (;;) {
        if (m_pos == m_end && !fill())
            return m_recordBytes > 0 && endRecord(out); // the last record may end the file
        while (m_pos < m_end) {
            const char c = m_buffer.at(m_pos++);
            if (m_afterCr) {
                m_afterCr = false;
                if (c == '\n')
                    continue; // the second half of a CR LF that ended a record
            }
            const bool lineBreak = c == '\n' || c == '\r';
            if (m_state != State::Quoted && lineBreak) {
                m_afterCr = c == '\r';
                ++m_line;
                if (endRecord(out))
                    return true;
                continue;
            }
            if (m_recordBytes++ == 0)
                m_recordLine = m_line;
            if (lineBreak) {
                // Inside quotes: part of the value; CR LF is one line.
                if (c == '\r' || !m_quotedCr)
                    ++m_line;
                m_quotedCr = c == '\r';
                add(c);
                continue;
            }
            m_quotedCr = false;
            switch (m_state) {
            case State::Quoted:
                if (c == '"')
                    m_state = State::QuoteInQuoted;
                else
                    add(c);
                break;
            case State::QuoteInQuoted:
                if (c == '"') {
                    add('"'); // a doubled quote
                    m_state = State::Quoted;
                } else if (c == ',') {
                    ++m_fieldIndex;
                    m_state = State::FieldStart;
                } else {
                    add(c);
                    m_state = State::Unquoted;
                }
                break;
            case State::FieldStart:
            case State::Unquoted:
                if (c == ',') {
                    ++m_fieldIndex;
                    m_state = State::FieldStart;
                } else if (c == '"' && m_state == State::FieldStart) {
                    m_state = State::Quoted;
                } else {
                    add(c);
                    m_state = State::Unquoted;
                }
                break;
            }
        }
    }
}

// ---- writer ----

RequirementsCsvWriter::RequirementsCsvWriter(const QString& path)
    : m_writer(path)
{
    m_writer.writeLine("\xEF\xBB\xBFRequirement,Description");
}

RequirementsCsvWriter::~RequirementsCsvWriter() = default;

void RequirementsCsvWriter::writeRecord(QByteArrayView name, QByteArrayView description)
{
    m_line.clear();
    Csv::appendField(m_line, name);
    m_line += ',';
    Csv::appendField(m_line, description);
    m_writer.writeLine(m_line);
}

void RequirementsCsvWriter::commit()
{
    m_writer.commit();
}
