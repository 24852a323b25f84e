#pragma once

#include "requirements/RequirementsFile.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QtTest>

// What the requirements reader and writer tests do with bytes and files, whichever format.
namespace ReaderTesting {

// Every record `Reader` gives for `bytes`, as "name|description|line".
template <class Reader>
QStringList readBytes(const QByteArray& bytes, RequirementsSource::Summary* summary = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Reader reader(buffer);
    QStringList out;
    RequirementsSource::Record r;
    while (reader.next(r))
        out << QString::fromUtf8(r.name) + '|' + QString::fromUtf8(r.description) + '|' +
                   QString::number(r.line);
    if (summary)
        *summary = reader.summary();
    return out;
}

// `text` as a spreadsheet's "Unicode Text" holds it: UTF-16 after its byte-order mark.
inline QByteArray utf16(const QString& text, bool bigEndian = false)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace ReaderTesting
