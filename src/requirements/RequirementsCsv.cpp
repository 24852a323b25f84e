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

void RequirementsCsvReader::chooseSeparator()
{
    static constexpr char Candidates[] = {',', ';', '\t'};
    qint64 count[3] = {0, 0, 0};
    qint64 first[3] = {-1, -1, -1};
    const char* p = m_buffer.constData() + m_pos;
    const char* const end = m_buffer.constData() + m_end;
    while (p < end && (*p == '\r' || *p == '\n'))
        ++p; // empty lines before the first
    bool quoted = false;
    for (qint64 i = 0; p < end; ++p, ++i) {
        const char c = *p;
        if (c == '"')
            quoted = !quoted; // a doubled quote turns it back
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        for (int k = 0; k < 3 && !quoted; ++k) {
            if (c == Candidates[k] && count[k]++ == 0)
                first[k] = i;
        }
    }
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        if (count[k] > count[best] || (count[k] == count[best] && count[k] > 0 &&
                                       (count[best] == 0 || first[k] < first[best])))
            best = k;
    }
    m_separator = Candidates[best];
    m_summary.separator = m_separator;
}

bool RequirementsCsvReader::dropUnclosed()
{
    if (m_summary.unclosed++ == 0)
        m_summary.firstUnclosed = m_quoteLine;
    const qint64 resumeLine = m_quoteLine + 1;
    const qint64 resumeAt = m_resumeAt;
    clearFields();
    m_state = State::FieldStart;
    m_fieldIndex = 0;
    m_recordBytes = 0;
    m_recordHasNul = m_recordHasText = false;
    m_afterCr = m_quotedCr = m_resumeAfterCr = false;
    m_quoteLine = 0;
    m_resumeAt = -1;
    if (resumeAt < 0 || !rewindTo(resumeAt))
        return false;
    m_line = resumeLine;
    return true;
}

bool RequirementsCsvReader::next(Record& out)
{
    for (;;) {
        if (m_pos == m_end && !fill()) {
            if (m_state == State::Quoted && dropUnclosed())
                continue;
            return m_recordBytes > 0 && endRecord(out); // the last record may end the file
        }
        if (m_separator == 0)
            chooseSeparator();
        while (m_pos < m_end) {
            const char c = m_buffer.at(m_pos++);
            if (m_afterCr) {
                m_afterCr = false;
                if (c == '\n')
                    continue; // the second half of a CR LF that ended a record
            }
            if (m_resumeAfterCr) {
                // The quote's line ended in CR LF: the next line starts after both.
                m_resumeAfterCr = false;
                if (c == '\n')
                    m_resumeAt = textOffset();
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
                if (m_resumeAt < 0) {
                    m_resumeAt = textOffset();
                    m_resumeAfterCr = c == '\r';
                }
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
                } else if (c == m_separator) {
                    ++m_fieldIndex;
                    m_state = State::FieldStart;
                } else {
                    add(c);
                    m_state = State::Unquoted;
                }
                break;
            case State::FieldStart:
            case State::Unquoted:
                if (c == m_separator) {
                    ++m_fieldIndex;
                    m_state = State::FieldStart;
                } else if (c == '"' && m_state == State::FieldStart) {
                    m_state = State::Quoted;
                    m_quoteLine = m_line;
                    m_resumeAt = -1;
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
