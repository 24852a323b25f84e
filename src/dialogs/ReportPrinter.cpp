#include "dialogs/ReportPrinter.h"

#include "common/Prompt.h"
#include "common/WaitCursor.h"
#include "data/AtomicFile.h"
#include "dialogs/ReportFlowPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent>
#include <memory>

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

// Laid out in the printer's own resolution. Screen resolution keeps a long document's
// coordinates well inside the layout's fixed-point range; text stays vector output anyway.
std::unique_ptr<QPrinter> newPrinter(const PageFrame& frame)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setDocName(frame.title);
    printer->setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    return printer;
}

std::unique_ptr<QTextDocument> layOut(const QString& html, QPaintDevice& printer,
                                      const QSizeF& body)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setHtml(html);
    doc->setPageSize(body);
    return doc;
}

// Header and footer of one page, in the bands above and below the body.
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

void remember(Output output, const Report& report, const PageFrame& frame, int pages,
              const QString& file)
{
    if (!Prompt::isScripted())
        return;
    QString text;
    for (const QString& html : report.documents) {
        QTextDocument doc;
        doc.setHtml(html);
        text += doc.toPlainText() + QLatin1Char('\n');
    }
    text += report.flow.plainText();
    record().push_back(
        {output, frame.title, pages, text, file, QApplication::overrideCursor() != nullptr});
}

Result toPdf(Output output, const Report& report, const PageFrame& frame, const QString& path,
             const Progress& progress, QString* error)
{
    auto failed = [&](const QString& reason) {
        *error = QStringLiteral("The file %1 could not be written: %2").arg(path, reason);
        if (!error->endsWith(QLatin1Char('.')))
            *error += QLatin1Char('.');
        return Result::Failed;
    };
    // Written aside and renamed over the old file once whole: the PDF engine itself notices no
    // failed write, the file does.
    AtomicFile file(path);
    if (!file.open(AtomicFile::Buffering::Buffered))
        return failed(file.errorString());
    // The printer's page and resolution, so the file holds what the preview and the paper show.
    const auto printer = newPrinter(frame);
    QPdfWriter writer(file.device());
    writer.setResolution(printer->resolution());
    writer.setPageLayout(printer->pageLayout());
    writer.setTitle(frame.title);
    // A full disk shows at the first failed write: no use painting the rest.
    const Progress watched = [&](const QString& label, int done, int total) {
        return !file.writeFailed() && (!progress || progress(label, done, total));
    };
    const int pages = paint(report, writer, frame, watched);
    if (pages < 0)
        return failed(QStringLiteral("it could not be opened"));
    if (pages == 0 && !file.writeFailed())
        return Result::Cancelled; // a part of a report is no report: the old file stays
    if (!file.commit())
        return failed(file.errorString());
    remember(output, report, frame, pages, path);
    return Result::Done;
}

} // namespace

int paint(const Report& report, QPagedPaintDevice& printer, const PageFrame& frame,
          const Progress& progress)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return -1;
    const QRectF page(QPointF(0, 0),
                      printer.pageLayout().paintRectPixels(printer.logicalDpiX()).size());
    const double band = printer.logicalDpiY() * 0.4;
    const QSizeF body(page.width(), page.height() - 2 * band);
    auto stop = [&] {
        // A PDF writer has nothing to abort: its file is dropped by the caller.
        if (auto* paper = dynamic_cast<QPrinter*>(&printer))
            paper->abort();
        painter.end();
        return 0;
    };
    // First pass: how many pages each document takes, for "Page n of m". The documents are
    // counted on the pool's threads, each document made and dropped on one thread (the printer
    // is only read there, for its metrics); the flow is placed here, a page at a time.
    const QString layingOut = QStringLiteral("Laying out the report...");
    const QStringList& documents = report.documents;
    const int flowRows = report.flow.rowCount();
    const int total = int(documents.size()) + flowRows;
    QList<int> counts;
    if (!documents.isEmpty()) {
        QFuture<int> counting =
            QtConcurrent::mapped(documents, [&printer, body](const QString& html) {
                return layOut(html, printer, body)->pageCount();
            });
        // The progress moves, and Cancel is read, while the pool works.
        for (;;) {
            const bool finished = counting.isFinished();
            if (progress && !progress(layingOut, counting.progressValue(), total)) {
                counting.cancel();
                counting.waitForFinished();
                return stop();
            }
            if (finished)
                break;
            QThread::msleep(20);
        }
        counts = counting.results();
    }
    std::unique_ptr<ReportFlowPainter> flow;
    if (!report.flow.isEmpty()) {
        flow = std::make_unique<ReportFlowPainter>(report.flow, &printer, body);
        const int counted = int(documents.size());
        if (progress && !progress(layingOut, counted, total))
            return stop();
        if (!flow->paginate(
                [&](int rows) { return !progress || progress(layingOut, counted + rows, total); }))
            return stop();
    }
    int pages = flow ? flow->pageCount() : 0;
    for (int c : counts)
        pages += c;
    if (pages == 0)
        return stop();

    int number = 0;
    // Before each page: the progress, and a new sheet after the first.
    auto next = [&] {
        if (progress &&
            !progress(QStringLiteral("Printing page %1 of %2...").arg(number + 1).arg(pages),
                      number, pages))
            return false;
        if (number > 0)
            printer.newPage();
        return true;
    };
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const auto doc = layOut(documents[i], printer, body);
        for (int p = 0; p < counts[i]; ++p) {
            if (!next())
                return stop();
            const QRectF clip(0, p * body.height(), body.width(), body.height());
            painter.save();
            painter.translate(0, band - clip.top());
            doc->drawContents(&painter, clip);
            painter.restore();
            drawFrame(painter, page, band, frame, ++number, pages);
        }
    }
    for (int p = 0; flow && p < flow->pageCount(); ++p) {
        if (!next())
            return stop();
        painter.save();
        painter.translate(0, band);
        painter.setClipRect(QRectF(QPointF(0, 0), body));
        flow->paintPage(painter, p);
        painter.restore();
        drawFrame(painter, page, band, frame, ++number, pages);
    }
    painter.end();
    // All pages done: the progress goes away (the preview stays open after painting).
    if (progress)
        progress(QString(), pages, pages);
    return pages;
}

Result deliver(Output output, const Report& report, const PageFrame& frame, const QString& pdfPath,
               WaitCursor& wait, const Progress& progress, QString* error)
{
    if (output == Output::Pdf)
        return toPdf(output, report, frame, pdfPath, progress, error);
    if (Prompt::isScripted())
        return toPdf(output, report, frame, scratchFile(), progress, error);

    const auto printer = newPrinter(frame);
    QWidget* parent = QApplication::activeWindow();
    if (output == Output::Preview) {
        QPrintPreviewDialog preview(printer.get(), parent);
        preview.setWindowTitle(frame.title);
        // Big enough to read a page without the user resizing it first.
        preview.resize(preview.screen()->availableSize() * 0.85);
        // The preview paints whenever it needs the pages (and prints from its own button).
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&](QPrinter* p) { paint(report, *p, frame, progress); });
        wait.pause();
        preview.exec();
        wait.resume();
        return Result::Done;
    }
    QPrintDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(frame.title);
    wait.pause();
    const bool chosen = dialog.exec() == QDialog::Accepted;
    wait.resume();
    if (!chosen)
        return Result::Cancelled;
    const int pages = paint(report, *printer, frame, progress);
    if (pages < 0) {
        *error = QStringLiteral("The printer %1 could not be opened.").arg(printer->printerName());
        return Result::Failed;
    }
    return pages == 0 ? Result::Cancelled : Result::Done;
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
