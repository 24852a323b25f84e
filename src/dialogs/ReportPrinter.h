#pragma once

#include "dialogs/ReportFlow.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QPagedPaintDevice;
class QPrinter;
class WaitCursor;

// Puts a report on paper: each of its documents (HTML, one per record) from a new page, or its
// rows painted line by line, every page with the version, the report's name, the date printed
// and its number; shown in a print preview, printed, or saved as a PDF file. Each document is
// laid out on its own, so a report of thousands of records never holds more than one layout at
// a time.
namespace ReportPrinter {

enum class Output { Preview, Printer, Pdf };

// What every page carries besides the report's body.
struct PageFrame {
    QString title;       // the report's name, top right
    QString versionText; // top left
    QString printedText; // the date printed, bottom left
};

// What is printed: the documents, each from a new page, then the flow, from a new page.
struct Report {
    QStringList documents;
    ReportFlow flow;

    bool isEmpty() const { return documents.isEmpty() && flow.isEmpty(); }
};

// Asked as the work goes on (`done` of `total`); false stops the print.
using Progress = std::function<bool(const QString& label, int done, int total)>;

// Lays the report out on the printer's pages (a first pass to count the pages) and paints it.
// Returns the pages painted, 0 when progress stopped it or there was nothing to paint, -1 when the
// printer (or the PDF file) could not be opened.
int paint(const Report& report, QPagedPaintDevice& printer, const PageFrame& frame,
          const Progress& progress = {});

enum class Result { Done, Cancelled, Failed };

// `pdfPath` is used for Pdf only: the file is written aside and takes the old one's place only
// when it is whole, so a failure (a full disk, say) or a stop leaves the old file as it was. The
// wait cursor is normal while the print dialogs are up. On Failed, `error` says why.
Result deliver(Output output, const Report& report, const PageFrame& frame, const QString& pdfPath,
               WaitCursor& wait, const Progress& progress, QString* error);

// --- test seam ---
// While the prompts are scripted, neither the preview nor the printer's dialog is shown: the
// report is painted into a PDF file of a temporary folder instead, and every report delivered
// is recorded.
struct Printed {
    Output output = Output::Preview;
    QString title;
    int pages = 0;
    QString text;            // the report's plain text
    QString file;            // the PDF written
    bool waitCursor = false; // the wait cursor showed while it was made
};
QVector<Printed> printed();
void reset();

} // namespace ReportPrinter
