#pragma once

#include "dialogs/ReportFlow.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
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
// Each row is laid out once, while the pages are counted: its glyphs, as shaped then, are kept
// (a glyph and its place, six bytes) and painted from there, since shaping the text is most of
// the work and "Page n of m" needs every page placed before the first is painted.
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
    void paintPage(QPainter& painter, int page);

private:
    struct Place {
        int block = 0;
        int row = 0;
        int line = 0; // of a row split over pages
    };
    // The glyphs of one font on one line of a cell, as shaped: m_glyphs and m_xs from `first`,
    // the baseline below the line's top (m_ys from `ys` instead, when they do not share one).
    struct Run {
        float baseline = 0;
        quint32 first = 0;
        quint32 count = 0;
        qint32 ys = -1;
        quint16 font = 0;
        quint16 cell = 0;
        quint32 line = 0;
    };
    // A row laid out: its runs, and the height of each of its lines (the tallest of the cells'
    // lines of that number), in m_runs and m_lines.
    struct Row {
        quint32 firstRun = 0;
        quint32 runs = 0;
        quint32 firstLine = 0;
        int lines = 0;
    };
    // Lays out one page from `at` (and paints it when there is a painter); returns where the
    // next page begins.
    Place flowPage(Place at, QPainter* painter);
    // The row, laid out the first time it is asked for (the rows are asked for in order).
    const Row& rowAt(int block, int row);
    const Row& headerOf(int block);
    Row shape(int block, const QStringList& cells, bool header);
    void shapeCell(Row& row, int cell, const QString& text, const QFont& font, double width);
    double lineHeight(const Row& row, int line) const;
    double height(const Row& row, int from, int to) const;
    std::unique_ptr<QTextLayout> layOut(const QString& text, const QFont& font, double width) const;
    void paintRow(QPainter& painter, int block, const Row& row, int from, int to, double y,
                  bool header) const;
    // A run's glyphs, at `origin` on the page, for drawQueued.
    void queueRun(const Run& run, const QPointF& origin) const;
    void drawQueued(QPainter& painter) const;
    void drawRules(QPainter& painter) const;
    QVector<double> columns(const ReportFlow::Block& block) const;

    QVector<const ReportFlow::Block*> m_blocks; // those with something to show
    QVector<QVector<double>> m_columns;         // of each grid, in pixels
    const QPaintDevice* m_device;
    QSizeF m_body;
    double m_px;  // a pixel of the printer at 96 dots an inch
    double m_pad; // inside a grid's cells
    QFont m_font, m_bold, m_title, m_heading, m_note;
    QVector<Place> m_starts;
    std::vector<std::vector<Row>> m_rows; // of each block, as far as laid out
    std::vector<Row> m_headers;           // of each grid, once laid out
    std::vector<bool> m_hasHeader;
    Row m_bullet; // a list entry's mark
    double m_bulletAscent = 0;
    std::vector<Run> m_runs;
    std::vector<double> m_lines;
    std::vector<quint16> m_glyphs;
    std::vector<float> m_xs;
    std::vector<float> m_ys;
    QVector<QRawFont> m_fonts;
    struct Shaped {
        std::vector<double> lines;
        std::vector<Run> runs;
    };
    QHash<QString, Shaped> m_shaped; // short texts of cells, by width, font and text
    struct Glyphs {
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    mutable QVector<Glyphs> m_queued; // of each font, for the page being painted
    mutable int m_ruleBlock = -1;     // the grid whose rows on this page are ruled
    mutable QVector<double> m_ruleYs; // the top of its first row there, and each row's bottom
};
