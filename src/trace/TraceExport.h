#pragma once

#include "trace/TraceStore.h"

#include <QString>

// The paths of a trace as a CSV file, one row per path (requirement, process, cycle, position,
// schedule), as spreadsheet programs read it: UTF-8 with a byte-order mark, CR LF. The file is
// replaced whole or not at all; FileError with the system's reason when it cannot be written.
namespace TraceExport {

void writeCsv(const QString& path, const QVector<TraceStore::Path>& paths);

} // namespace TraceExport
