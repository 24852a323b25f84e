#pragma once

#include <QString>
#include <QVector>
#include <functional>

class QPrinter;
class QTextDocument;
class WaitCursor;

// Puts a laid-out report on paper: page by page, each page with the version, the date
// printed and its number; shown in a print preview, printed, or saved as a PDF file.
namespace ReportPrinter {

enum class Output { Preview, Printer, Pdf };

// What every page carries besides the report's body.
struct PageFrame {
    QString title;       // the report's name, top right
    QString versionText; // top left
    QString printedText; // the date printed, bottom left
};

// Asked before each page is painted (page from 0, pages in all); false stops the print.
using Progress = std::function<bool(int page, int pages)>;

// Lays the document out on the printer's pages and paints them. Returns the pages painted,
// 0 when progress stopped it, -1 when the printer (or the PDF file) could not be opened.
int paint(QTextDocument& doc, QPrinter& printer, const PageFrame& frame,
          const Progress& progress = {});

enum class Result { Done, Cancelled, Failed };

// `pdfPath` is used for Pdf only. The wait cursor is normal while the print dialogs are up.
// On Failed, `error` says why.
Result deliver(Output output, QTextDocument& doc, const PageFrame& frame, const QString& pdfPath,
               WaitCursor& wait, const Progress& progress, QString* error);

// --- test seam ---
// While the prompts are scripted, neither the preview nor the printer's dialog is shown: the
// report is painted into a PDF file of a temporary folder instead. Every report delivered is
// recorded.
struct Printed {
    Output output = Output::Preview;
    QString title;
    int pages = 0;
    QString text; // the body's plain text
    QString file; // the PDF written
};
QVector<Printed> printed();
void reset();

} // namespace ReportPrinter
