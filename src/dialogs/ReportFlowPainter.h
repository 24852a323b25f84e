#pragma once

#include "dialogs/ReportFlow.h"

#include <QFont>
#include <QSizeF>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;

// Puts a ReportFlow on pages of one size: each cell's text is wrapped within its column, a
// row goes whole to the next page when it does not fit on the rest of one (only a row taller
// than a page is split, between lines), and a grid's header row heads every page it goes on.
// Nothing is kept between pages but where each begins, so a report of any length takes the
// memory of one page.
class ReportFlowPainter {
public:
    // `device` gives the font metrics (the printer painted on), `body` a page's body in its
    // pixels.
    ReportFlowPainter(const ReportFlow& flow, const QPaintDevice* device, const QSizeF& body);
    ~ReportFlowPainter();

    // Finds where every page begins. `progress(rows)` is told how many rows are placed now and
    // then; false stops it, and then it returns false.
    bool paginate(const std::function<bool(int rows)>& progress = {});
    int pageCount() const { return int(m_starts.size()); }
    // Page `page` (from 0), the painter's origin at the top left of the body.
    void paintPage(QPainter& painter, int page) const;

private:
    struct Place {
        int block = 0;
        int row = 0;
        int line = 0; // of a row split over pages
    };
    struct Row;
    // Lays out one page from `at` (and paints it when there is a painter); returns where the
    // next page begins.
    Place flowPage(Place at, QPainter* painter) const;
    Row row(int block, const QStringList& cells, bool header) const;
    std::unique_ptr<QTextLayout> layOut(const QString& text, const QFont& font, double width) const;
    void paintRow(QPainter& painter, int block, const Row& row, int from, int to, double y,
                  bool header) const;
    QVector<double> columns(const ReportFlow::Block& block) const;

    QVector<const ReportFlow::Block*> m_blocks; // those with something to show
    QVector<QVector<double>> m_columns;         // of each grid, in pixels
    const QPaintDevice* m_device;
    QSizeF m_body;
    double m_px;  // a pixel of the printer at 96 dots an inch
    double m_pad; // inside a grid's cells
    QFont m_font, m_bold, m_title, m_heading, m_note;
    QVector<Place> m_starts;
};
