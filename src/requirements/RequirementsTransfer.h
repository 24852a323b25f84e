#pragma once

#include "requirements/RequirementsFile.h"

#include <QString>
#include <functional>

class Db;

// Moving requirements between a tab-delimited file and the repository.
namespace RequirementsTransfer {

struct ImportResult {
    qint64 stored = 0;      // rows committed
    bool cancelled = false; // the progress callback stopped it
    QString error;          // why it stopped early; empty when it did not
    RequirementsFileReader::Summary summary;
};

// Told how far the file has been read after each statement; false stops the import.
using Progress = std::function<bool(qint64 bytesRead, qint64 fileSize)>;

// Adds every record of the file to the version, in one transaction. Whatever stops
// it (a read error, a failing row, the caller), the rows read before stay stored.
ImportResult importFrom(Db& db, int versionKey, RequirementsFileReader& reader,
                        const Progress& progress = {});

// Writes the version's requirements in name order. The file is replaced only when everything
// was written; DbError or FileError otherwise.
void exportTo(Db& db, int versionKey, const QString& path);

} // namespace RequirementsTransfer
