#include "dialogs/ReportPrinter.h"

#include "dialogs/Prompt.h"
#include "dialogs/WaitCursor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

namespace ReportPrinter {

namespace {

QVector<Printed>& record()
{
    static QVector<Printed> r;
    return r;
}

QString scratchFile()
{
    static QTemporaryDir dir;
    static int n = 0;
    return dir.filePath(QStringLiteral("report-%1.pdf").arg(++n));
}

void setUp(QPrinter& printer, const PageFrame& frame)
{
    printer.setDocName(frame.title);
    printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
}

// Header and footer of one page, in the band above and below the body.
void drawFrame(QPainter& painter, const QRectF& page, double band, const PageFrame& frame,
               int number, int pages)
{
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0));
    const double gap = band * 0.2;
    const QRectF top(page.left(), page.top(), page.width(), band - gap);
    const QRectF bottom(page.left(), page.bottom() - band + gap, page.width(), band - gap);
    painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, frame.versionText);
    painter.drawText(top, Qt::AlignRight | Qt::AlignVCenter, frame.title);
    painter.drawLine(QPointF(top.left(), top.bottom()), QPointF(top.right(), top.bottom()));
    painter.drawLine(QPointF(bottom.left(), bottom.top()), QPointF(bottom.right(), bottom.top()));
    painter.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Printed ") + frame.printedText);
    painter.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Page %1 of %2").arg(number).arg(pages));
    painter.restore();
}

void remember(Output output, QTextDocument& doc, const PageFrame& frame, int pages,
              const QString& file)
{
    record().push_back({output, frame.title, pages, doc.toPlainText(), file});
}

Result toPdf(Output output, QTextDocument& doc, const PageFrame& frame, const QString& path,
             const Progress& progress, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUp(printer, frame);
    const int pages = paint(doc, printer, frame, progress);
    if (pages < 0) {
        *error = QStringLiteral("The file %1 could not be written.").arg(path);
        return Result::Failed;
    }
    if (pages == 0) {
        QFile::remove(path); // a part of a report is no report
        return Result::Cancelled;
    }
    remember(output, doc, frame, pages, path);
    return Result::Done;
}

} // namespace

int paint(QTextDocument& doc, QPrinter& printer, const PageFrame& frame, const Progress& progress)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return -1;
    // Lay the document out in the printer's resolution, leaving bands for header and footer.
    doc.documentLayout()->setPaintDevice(&printer);
    const QRectF page(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const double band = printer.logicalDpiY() * 0.4;
    const QSizeF body(page.width(), page.height() - 2 * band);
    doc.setPageSize(body);
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (progress && !progress(i, pages)) {
            printer.abort();
            painter.end();
            return 0;
        }
        if (i > 0)
            printer.newPage();
        const QRectF clip(0, i * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, band - clip.top());
        doc.drawContents(&painter, clip);
        painter.restore();
        drawFrame(painter, page, band, frame, i + 1, pages);
    }
    painter.end();
    return pages;
}

Result deliver(Output output, QTextDocument& doc, const PageFrame& frame, const QString& pdfPath,
               WaitCursor& wait, const Progress& progress, QString* error)
{
    if (output == Output::Pdf)
        return toPdf(output, doc, frame, pdfPath, progress, error);
    if (Prompt::isScripted())
        return toPdf(output, doc, frame, scratchFile(), progress, error);

    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, frame);
    QWidget* parent = QApplication::activeWindow();
    if (output == Output::Preview) {
        QPrintPreviewDialog preview(&printer, parent);
        preview.setWindowTitle(frame.title);
        // The preview paints whenever it needs the pages (and prints from its own button).
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&](QPrinter* p) { paint(doc, *p, frame); });
        wait.pause();
        preview.exec();
        wait.resume();
        remember(output, doc, frame, doc.pageCount(), QString());
        return Result::Done;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(frame.title);
    wait.pause();
    const bool chosen = dialog.exec() == QDialog::Accepted;
    wait.resume();
    if (!chosen)
        return Result::Cancelled;
    const int pages = paint(doc, printer, frame, progress);
    if (pages < 0) {
        *error = QStringLiteral("The printer %1 could not be opened.").arg(printer.printerName());
        return Result::Failed;
    }
    if (pages == 0)
        return Result::Cancelled;
    remember(output, doc, frame, pages, QString());
    return Result::Done;
}

QVector<Printed> printed()
{
    return record();
}
void reset()
{
    record().clear();
}

} // namespace ReportPrinter
