#pragma once

#include "requirements/RequirementsFile.h"

#include <QString>
#include <QStringList>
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

// What an export had to change: the tab-delimited format cannot carry a line break, so each
// one in a value was written as a blank.
struct ExportResult {
    qint64 descriptionsWithBreaks = 0;
    qint64 namesWithBreaks = 0;
};

// The message of an export that succeeded, with what it had to change.
QString exportedText(Format format, const ExportResult& result = {});

// What an import lost, as one text for the user; empty when it lost nothing.
QString summaryText(const RequirementsSource::Summary& summary);
// CSV: the separator the fields were read with, as a sentence; empty for tab-delimited text.
QString separatorText(const RequirementsSource::Summary& summary);

// What an import does with a record whose name a requirement of the version already has.
enum class Existing {
    Add,    // stores it as one more requirement of that name, as every record is stored
    Update, // gives the stored requirements of that name the record's description
    Skip,   // leaves it out
};

// How many of a file's records name requirements the version already has.
struct ExistingCheck {
    qint64 records = 0;
    qint64 existing = 0;
};
// Reads the whole file and compares its names with the version's, read in one query.
// DbError or FileError when either cannot be read.
ExistingCheck checkExisting(Db& db, int versionKey, RequirementsSource& reader);
// The question before an import of such a file, and its choices in the order of Existing's
// values after Add: Update, Add, Skip.
QString existingQuestion(const ExistingCheck& check);
QStringList existingChoices();

struct ImportResult {
    qint64 stored = 0;      // rows committed
    bool cancelled = false; // the progress callback stopped it
    QString error;          // why it stopped early; empty when it did not
    RequirementsSource::Summary summary;
    // The records, by what became of them.
    qint64 added = 0;      // new names
    qint64 addedAgain = 0; // names the version had: stored once more
    qint64 updated = 0;    // names the version had: their descriptions replaced
    qint64 skipped = 0;    // names the version had: left out
};
// How many records of each kind an import stored, as one sentence; it names the version when
// given its text.
QString importedText(const ImportResult& result, const QString& version = QString());

// Told how far the file has been read after each statement; false stops the import.
using Progress = std::function<bool(qint64 bytesRead, qint64 fileSize)>;

// Adds every record of the file to the version, in one transaction, doing with a record named
// as a stored requirement what `existing` says. Whatever stops it (a read error, a failing
// row, the caller), the rows read before stay stored.
ImportResult importFrom(Db& db, int versionKey, RequirementsSource& reader,
                        const Progress& progress = {}, Existing existing = Existing::Add,
                        const QString& fileName = QString());

// Writes the version's requirements in name order. The file is replaced only when everything
// was written; DbError or FileError otherwise.
ExportResult exportTo(Db& db, int versionKey, const QString& path,
                      Format format = Format::TabDelimited);

} // namespace RequirementsTransfer
