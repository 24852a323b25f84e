#pragma once

#include "requirements/RequirementsFile.h"

#include <QString>
#include <functional>
#include <memory>

class Db;

// Moving requirements between a file (tab-delimited or CSV) and the repository.
namespace RequirementsTransfer {

enum class Format { TabDelimited, Csv };

// The file choosers' filters, one a format.
QString filterOf(Format format);
QString filters(); // both, tab-delimited first, for a file dialog
// For the import's chooser: first one filter showing the files of every format it reads, so
// none is hidden until the user changes the filter, then each format's own.
QString importFilters();
// The format of a file: by the extension typed (".csv", ".txt", any case) when it names one,
// else by the filter chosen, else tab-delimited.
Format formatOf(const QString& path, const QString& chosenFilter = QString());

// Opens an existing file in that format for reading (never creates one); FileError otherwise.
std::unique_ptr<RequirementsSource> openReader(const QString& path, Format format);

// The message of an export that succeeded.
QString exportedText(Format format);

// What an import lost, as one text for the user; empty when it lost nothing.
QString summaryText(const RequirementsSource::Summary& summary);

struct ImportResult {
    qint64 stored = 0;      // rows committed
    bool cancelled = false; // the progress callback stopped it
    QString error;          // why it stopped early; empty when it did not
    RequirementsSource::Summary summary;
};

// Told how far the file has been read after each statement; false stops the import.
using Progress = std::function<bool(qint64 bytesRead, qint64 fileSize)>;

// Adds every record of the file to the version, in one transaction. Whatever stops
// it (a read error, a failing row, the caller), the rows read before stay stored.
ImportResult importFrom(Db& db, int versionKey, RequirementsSource& reader,
                        const Progress& progress = {});

// Writes the version's requirements in name order. The file is replaced only when everything
// was written; DbError or FileError otherwise.
void exportTo(Db& db, int versionKey, const QString& path, Format format = Format::TabDelimited);

} // namespace RequirementsTransfer
