#include "dialogs/ReportFlowPainter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

using Kind = ReportFlow::Block::Kind;

namespace {

bool isTable(Kind kind)
{
    return kind == Kind::Grid || kind == Kind::List;
}

// Line breaks and tabs of stored text read as spaces, as they did in the documents.
QString flat(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return out;
}

const QColor RuleColor(0xa0, 0xa0, 0xa0);
const QColor HeaderColor(0xe4, 0xe4, 0xe4);

} // namespace

// One row laid out: a layout per cell, and the height of each of its lines (the tallest of the
// cells' lines of that number).
struct ReportFlowPainter::Row {
    std::vector<std::unique_ptr<QTextLayout>> cells;
    QVector<double> lines;

    double height(int from, int to) const
    {
        double h = 0;
        for (int i = from; i < to; ++i)
            h += lines[i];
        return h;
    }
};

ReportFlowPainter::ReportFlowPainter(const ReportFlow& flow, const QPaintDevice* device,
                                     const QSizeF& body)
    : m_device(device)
    , m_body(body)
    , m_px(device->logicalDpiY() / 96.0)
    , m_pad(3 * m_px)
{
    for (const ReportFlow::Block& b : flow.blocks) {
        if (!isTable(b.kind) || !b.rows.isEmpty())
            m_blocks.push_back(&b);
    }
    m_columns.resize(m_blocks.size());
    m_bold = m_font;
    m_bold.setBold(true);
    m_title = m_bold;
    m_title.setPointSizeF(15);
    m_heading = m_bold;
    m_heading.setPointSizeF(11);
    m_note = m_font;
    m_note.setItalic(true);
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i]->kind == Kind::Grid)
            m_columns[i] = columns(*m_blocks[i]);
    }
}

ReportFlowPainter::~ReportFlowPainter() = default;

std::unique_ptr<QTextLayout> ReportFlowPainter::layOut(const QString& text, const QFont& font,
                                                       double width) const
{
    auto layout = std::make_unique<QTextLayout>(flat(text), font, m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// A grid's columns as wide as the header and rows taken all through it ask, the way a document's
// table shares its width: a column that needs less than an even share gets what it needs, the
// others share the rest. Measured once, so that the columns stand alike on every page.
QVector<double> ReportFlowPainter::columns(const ReportFlow::Block& block) const
{
    const qsizetype n = block.headers.size();
    const QFontMetricsF plain(m_font, m_device);
    const QFontMetricsF bold(m_bold, m_device);
    QVector<double> need(n);
    for (qsizetype c = 0; c < n; ++c)
        need[c] = bold.horizontalAdvance(block.headers[c]);
    const qsizetype step = std::max<qsizetype>(1, block.rows.size() / 1000);
    for (qsizetype r = 0; r < block.rows.size(); r += step) {
        for (qsizetype c = 0; c < n; ++c)
            need[c] = std::max(need[c], plain.horizontalAdvance(flat(block.rows[r].value(c))));
    }
    for (double& w : need)
        w = std::max(w + 2 * m_pad + 1, m_body.width() / 10);
    QVector<double> width(n, -1);
    double rest = m_body.width();
    for (qsizetype open = n; open > 0;) {
        const double share = rest / double(open);
        bool settled = false;
        for (qsizetype c = 0; c < n; ++c) {
            if (width[c] < 0 && need[c] <= share) {
                width[c] = need[c];
                rest -= need[c];
                --open;
                settled = true;
            }
        }
        if (!settled) {
            for (double& w : width) {
                if (w < 0)
                    w = share;
            }
            rest = 0;
            break;
        }
    }
    // What is left over widens every column alike, so that the grid fills the width.
    for (double& w : width)
        w += rest / double(n);
    return width;
}

ReportFlowPainter::Row ReportFlowPainter::row(int block, const QStringList& cells,
                                              bool header) const
{
    Row r;
    const ReportFlow::Block& b = *m_blocks[block];
    if (b.kind == Kind::List) {
        const double indent = 2 * QFontMetricsF(m_font, m_device).height();
        r.cells.push_back(layOut(cells.value(0), m_font, m_body.width() - indent));
    } else {
        const QVector<double>& widths = m_columns[block];
        for (qsizetype c = 0; c < widths.size(); ++c)
            r.cells.push_back(
                layOut(cells.value(c), header ? m_bold : m_font, widths[c] - 2 * m_pad));
    }
    for (const auto& cell : r.cells) {
        for (int i = 0; i < cell->lineCount(); ++i) {
            const double h = cell->lineAt(i).height();
            if (i < r.lines.size())
                r.lines[i] = std::max(r.lines[i], h);
            else
                r.lines.push_back(h);
        }
    }
    return r;
}

void ReportFlowPainter::paintRow(QPainter& painter, int block, const Row& row, int from, int to,
                                 double y, bool header) const
{
    const ReportFlow::Block& b = *m_blocks[block];
    const bool list = b.kind == Kind::List;
    const double pad = list ? m_px : m_pad;
    const double height = row.height(from, to) + 2 * pad;
    double x = 0;
    if (list) {
        const QFontMetricsF metrics(m_font, m_device);
        const double indent = 2 * metrics.height();
        if (from == 0) {
            painter.setFont(m_font);
            painter.drawText(QPointF(indent * 0.4, y + pad + metrics.ascent()),
                             QStringLiteral("\u2022"));
        }
        x = indent;
    }
    for (size_t c = 0; c < row.cells.size(); ++c) {
        const QTextLayout& cell = *row.cells[c];
        const double cellWidth = list ? m_body.width() - x : m_columns[block][qsizetype(c)];
        if (!list) {
            const QRectF rect(x, y, cellWidth, height);
            if (header)
                painter.fillRect(rect, HeaderColor);
            painter.setPen(QPen(RuleColor, 0));
            painter.drawRect(rect);
            painter.setPen(QPen(Qt::black, 0));
        }
        double top = y + pad;
        for (int i = from; i < to && i < cell.lineCount(); ++i) {
            const QTextLine line = cell.lineAt(i);
            line.draw(&painter, QPointF(x + (list ? 0 : m_pad), top - line.y()));
            top += row.lines[i];
        }
        x += cellWidth;
    }
}

ReportFlowPainter::Place ReportFlowPainter::flowPage(Place at, QPainter* painter) const
{
    const double bottom = m_body.height();
    double y = 0;
    bool empty = true; // nothing on the page yet
    while (at.block < m_blocks.size()) {
        const ReportFlow::Block& b = *m_blocks[at.block];
        if (!isTable(b.kind)) {
            const QFont& font = b.kind == Kind::Title     ? m_title
                                : b.kind == Kind::Heading ? m_heading
                                : b.kind == Kind::Note    ? m_note
                                                          : m_font;
            const double before = empty ? 0 : (b.kind == Kind::Heading ? 10 : 4) * m_px;
            const double after = (b.kind == Kind::Heading ? 2 : 4) * m_px;
            const auto layout = layOut(b.text, font, m_body.width());
            const double height = layout->boundingRect().height();
            // A heading keeps a line of what follows with it.
            const double keep = b.kind == Kind::Heading || b.kind == Kind::Title
                                    ? 2 * QFontMetricsF(m_font, m_device).height()
                                    : 0;
            if (!empty && y + before + height + keep > bottom)
                return at;
            y += before;
            if (painter) {
                painter->setPen(QPen(Qt::black, 0));
                layout->draw(painter, QPointF(0, y));
            }
            y += height + after;
            empty = false;
            at = {at.block + 1, 0, 0};
            continue;
        }
        const double pad = b.kind == Kind::List ? m_px : m_pad;
        // The header row heads the grid on every page; it goes on a page only with a line of the
        // first row under it.
        Row header;
        double headerHeight = 0;
        if (b.kind == Kind::Grid) {
            header = row(at.block, b.headers, true);
            headerHeight = header.height(0, int(header.lines.size())) + 2 * m_pad;
        }
        // The first row goes on the next page when it does not fit here but fits there; one too
        // tall for any page begins here if a line of it fits.
        Row first = row(at.block, b.rows[at.row], false);
        if (!empty) {
            const double whole =
                headerHeight + first.height(at.line, int(first.lines.size())) + 2 * pad;
            const double line = headerHeight + first.lines.value(at.line) + 2 * pad;
            if (y + whole > bottom && (whole <= bottom || y + line > bottom))
                return at;
        }
        if (b.kind == Kind::Grid) {
            if (painter)
                paintRow(*painter, at.block, header, 0, int(header.lines.size()), y, true);
            y += headerHeight;
        }
        empty = false;
        bool rowsHere = false;
        while (at.row < b.rows.size()) {
            const Row r = rowsHere ? row(at.block, b.rows[at.row], false) : std::move(first);
            const int lines = int(r.lines.size());
            const double rest = r.height(at.line, lines) + 2 * pad;
            if (y + rest <= bottom) {
                if (painter)
                    paintRow(*painter, at.block, r, at.line, lines, y, false);
                y += rest;
                at = {at.block, at.row + 1, 0};
                rowsHere = true;
                continue;
            }
            // Whole on the next page, unless it is taller than a page: then as many of its lines
            // as fit go here (at least one, so that every page moves on).
            if (rowsHere && rest <= bottom - headerHeight)
                return at;
            int to = at.line;
            double used = 2 * pad;
            while (to < lines && y + used + r.lines[to] <= bottom)
                used += r.lines[to++];
            if (to == at.line) {
                if (rowsHere)
                    return at;
                ++to;
            }
            if (painter)
                paintRow(*painter, at.block, r, at.line, to, y, false);
            at.line = to;
            return at;
        }
        y += 4 * m_px;
        at = {at.block + 1, 0, 0};
    }
    return at;
}

bool ReportFlowPainter::paginate(const std::function<bool(int rows)>& progress)
{
    m_starts.clear();
    Place at;
    int before = 0; // rows of the blocks before `at`
    int told = 0;
    while (at.block < m_blocks.size()) {
        m_starts.push_back(at);
        const Place next = flowPage(at, nullptr);
        for (int b = at.block; b < next.block; ++b)
            before += int(m_blocks[b]->rows.size());
        at = next;
        const int placed = before + at.row;
        if (progress && placed - told >= 250) {
            told = placed;
            if (!progress(placed))
                return false;
        }
    }
    return true;
}

void ReportFlowPainter::paintPage(QPainter& painter, int page) const
{
    painter.save();
    flowPage(m_starts.value(page), &painter);
    painter.restore();
}
