#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <utility>

class DbError;

// Writes a settings file in the registry export text format, as the registry editor writes
// version 5.00 files: UTF-16LE with a byte-order mark and CR LF line ends. Text values become
// REG_SZ ("Name"="text"), integers REG_DWORD (dword:0000002a).
namespace RegExport {

using Values = QVector<std::pair<QString, QVariant>>;

struct Section {
    QString key; // e.g. HKEY_LOCAL_MACHINE\SOFTWARE\Orvanta\Quillon
    Values values;
};

// The file's text, before encoding.
QString text(const QVector<Section>& sections);
// Writes a new file; throws DbError when it exists or cannot be written.
void write(const QString& path, const QVector<Section>& sections);
// A string value as the format quotes it: backslash and double quote escaped.
QString quoted(const QString& value);

} // namespace RegExport
