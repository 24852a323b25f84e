#include "dialogs/ReportFlowPainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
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
    m_rows.resize(size_t(m_blocks.size()));
    m_headers.resize(size_t(m_blocks.size()));
    m_hasHeader.resize(size_t(m_blocks.size()));
    // Room for a glyph a character and a run a cell: growing by copies would hold the old and
    // the new arrays at once.
    size_t characters = 0, cells = 0, rows = 0;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        m_rows[size_t(i)].reserve(size_t(m_blocks[i]->rows.size()));
        for (const QStringList& row : m_blocks[i]->rows) {
            for (const QString& cell : row)
                characters += size_t(cell.size());
            cells += size_t(qMax<qsizetype>(row.size(), 1));
        }
        rows += size_t(m_blocks[i]->rows.size());
    }
    m_glyphs.reserve(characters);
    m_xs.reserve(characters);
    m_runs.reserve(cells + rows);
    m_lines.reserve(2 * rows);
    shapeCell(m_bullet, 0, QStringLiteral("\u2022"), m_font, m_body.width());
    if (m_bullet.runs > 0)
        m_bulletAscent = m_runs[m_bullet.firstRun].baseline;
}

ReportFlowPainter::~ReportFlowPainter() = default;

std::unique_ptr<QTextLayout> ReportFlowPainter::layOut(const QString& text, const QFont& font,
                                                       double width) const
{
    auto layout = std::make_unique<QTextLayout>(flat(text), font, m_device);
    layout->setCacheEnabled(true); // drawn right after: shaped once, not again for the draw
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

ReportFlowPainter::Row ReportFlowPainter::shape(int block, const QStringList& cells, bool header)
{
    Row r;
    r.firstRun = quint32(m_runs.size());
    r.firstLine = quint32(m_lines.size());
    const ReportFlow::Block& b = *m_blocks[block];
    if (b.kind == Kind::List) {
        const double indent = 2 * QFontMetricsF(m_font, m_device).height();
        shapeCell(r, 0, cells.value(0), m_font, m_body.width() - indent);
    } else {
        const QVector<double>& widths = m_columns[block];
        for (qsizetype c = 0; c < widths.size(); ++c)
            shapeCell(r, int(c), cells.value(c), header ? m_bold : m_font, widths[c] - 2 * m_pad);
    }
    return r;
}

// The cell's text wrapped within `width`, its glyphs kept in the shared arrays: positions
// relative to the top left of the cell's text, the lines' heights folded into the row's.
void ReportFlowPainter::shapeCell(Row& row, int cell, const QString& text, const QFont& font,
                                  double width)
{
    if (row.runs == 0 && row.lines == 0) {
        row.firstRun = quint32(m_runs.size());
        row.firstLine = quint32(m_lines.size());
    }
    const auto addLine = [&](int i, double height) {
        if (i < row.lines) {
            double& h = m_lines[row.firstLine + size_t(i)];
            h = std::max(h, height);
        } else {
            m_lines.push_back(height);
            ++row.lines;
        }
    };
    // A short text comes again and again ("None", the same process): shaped once, its runs
    // point at the same glyphs.
    QString key;
    Shaped* shaped = nullptr;
    if (text.size() <= 16) {
        key = QString::number(width, 'g', 17) + QLatin1Char(font.bold() ? 'b' : 'r') +
              QString::number(font.pointSizeF()) + QLatin1Char(' ') + text;
        const auto found = m_shaped.constFind(key);
        if (found != m_shaped.constEnd()) {
            for (int i = 0; i < int(found->lines.size()); ++i)
                addLine(i, found->lines[size_t(i)]);
            for (Run run : found->runs) {
                run.cell = quint16(cell);
                m_runs.push_back(run);
                ++row.runs;
            }
            return;
        }
        if (m_shaped.size() < 4096)
            shaped = &m_shaped[key];
    }
    const auto layout = layOut(text, font, width);
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        addLine(i, line.height());
        if (shaped)
            shaped->lines.push_back(line.height());
        const double top = line.y();
        for (const QGlyphRun& glyphs : line.glyphRuns()) {
            const QList<quint32> indexes = glyphs.glyphIndexes();
            const QList<QPointF> positions = glyphs.positions();
            if (indexes.isEmpty())
                continue;
            Run run;
            const QRawFont font = glyphs.rawFont();
            qsizetype f = m_fonts.indexOf(font);
            if (f < 0) {
                f = m_fonts.size();
                m_fonts.push_back(font);
                m_queued.resize(m_fonts.size());
            }
            run.font = quint16(f);
            run.cell = quint16(cell);
            run.line = quint32(i);
            run.first = quint32(m_glyphs.size());
            run.count = quint32(indexes.size());
            run.baseline = float(positions.first().y() - top);
            bool oneBaseline = true;
            for (qsizetype g = 0; g < indexes.size(); ++g) {
                // A font's glyph numbers are 16-bit (OpenType's own limit).
                m_glyphs.push_back(quint16(indexes[g]));
                m_xs.push_back(float(positions[g].x()));
                oneBaseline = oneBaseline && float(positions[g].y() - top) == run.baseline;
            }
            if (!oneBaseline) {
                run.ys = qint32(m_ys.size());
                for (const QPointF& p : positions)
                    m_ys.push_back(float(p.y() - top));
            }
            m_runs.push_back(run);
            ++row.runs;
            if (shaped)
                shaped->runs.push_back(run);
        }
    }
}

const ReportFlowPainter::Row& ReportFlowPainter::rowAt(int block, int row)
{
    std::vector<Row>& rows = m_rows[size_t(block)];
    if (size_t(row) == rows.size())
        rows.push_back(shape(block, m_blocks[block]->rows[row], false));
    Q_ASSERT(size_t(row) < rows.size());
    return rows[size_t(row)];
}

const ReportFlowPainter::Row& ReportFlowPainter::headerOf(int block)
{
    if (!m_hasHeader[size_t(block)]) {
        m_headers[size_t(block)] = shape(block, m_blocks[block]->headers, true);
        m_hasHeader[size_t(block)] = true;
    }
    return m_headers[size_t(block)];
}

double ReportFlowPainter::lineHeight(const Row& row, int line) const
{
    return line >= 0 && line < row.lines ? m_lines[row.firstLine + size_t(line)] : 0;
}

double ReportFlowPainter::height(const Row& row, int from, int to) const
{
    double h = 0;
    for (int i = from; i < to; ++i)
        h += m_lines[row.firstLine + size_t(i)];
    return h;
}

void ReportFlowPainter::queueRun(const Run& run, const QPointF& origin) const
{
    Glyphs& out = m_queued[run.font];
    for (quint32 g = 0; g < run.count; ++g) {
        out.indexes.push_back(m_glyphs[run.first + g]);
        out.positions.push_back(
            origin +
            QPointF(m_xs[run.first + g], run.ys < 0 ? run.baseline : m_ys[size_t(run.ys) + g]));
    }
}

// The queued glyphs, a run for each font: the PDF writer wraps every run it is given in a text
// object of its own with the state around it, a few times the bytes of a short cell's glyphs,
// and every byte of a page is compressed.
void ReportFlowPainter::drawQueued(QPainter& painter) const
{
    painter.setPen(QPen(Qt::black, 0));
    for (qsizetype f = 0; f < m_queued.size(); ++f) {
        Glyphs& queued = m_queued[f];
        if (queued.indexes.isEmpty())
            continue;
        QGlyphRun glyphs;
        glyphs.setRawFont(m_fonts[f]);
        glyphs.setGlyphIndexes(queued.indexes);
        glyphs.setPositions(queued.positions);
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
        queued.indexes.clear();
        queued.positions.clear();
    }
}

// The queued rows' rules as one path: a line under each row and one at each column's edge,
// down the rows of this page, where every cell's frame repeated the edges of its neighbours.
void ReportFlowPainter::drawRules(QPainter& painter) const
{
    if (m_ruleBlock >= 0 && m_ruleYs.size() >= 2) {
        const QVector<double>& widths = m_columns[m_ruleBlock];
        double right = 0;
        for (const double w : widths)
            right += w;
        QPainterPath rules;
        for (const double y : m_ruleYs) {
            rules.moveTo(0, y);
            rules.lineTo(right, y);
        }
        double x = 0;
        for (qsizetype c = 0; c <= widths.size(); ++c) {
            rules.moveTo(x, m_ruleYs.constFirst());
            rules.lineTo(x, m_ruleYs.constLast());
            if (c < widths.size())
                x += widths[c];
        }
        painter.save();
        painter.setPen(QPen(RuleColor, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rules);
        painter.restore();
    }
    m_ruleBlock = -1;
    m_ruleYs.clear();
}

void ReportFlowPainter::paintRow(QPainter& painter, int block, const Row& row, int from, int to,
                                 double y, bool header) const
{
    const ReportFlow::Block& b = *m_blocks[block];
    const bool list = b.kind == Kind::List;
    const double pad = list ? m_px : m_pad;
    const double height = this->height(row, from, to) + 2 * pad;
    // Where each cell begins, and each of the row's lines below its top.
    QVarLengthArray<double, 8> lefts;
    if (list) {
        const QFontMetricsF metrics(m_font, m_device);
        const double indent = 2 * metrics.height();
        if (from == 0) {
            for (quint32 i = 0; i < m_bullet.runs; ++i)
                queueRun(m_runs[m_bullet.firstRun + i],
                         QPointF(indent * 0.4, y + pad + metrics.ascent() - m_bulletAscent));
        }
        lefts.push_back(indent);
    } else {
        double x = 0;
        for (const double w : m_columns[block]) {
            if (header)
                painter.fillRect(QRectF(x, y, w, height), HeaderColor);
            lefts.push_back(x + m_pad);
            x += w;
        }
        // The rules drawn with the grid's part on the page, the cells' edges they share once.
        if (m_ruleBlock != block)
            drawRules(painter);
        m_ruleBlock = block;
        if (m_ruleYs.isEmpty())
            m_ruleYs.push_back(y);
        m_ruleYs.push_back(y + height);
    }
    QVarLengthArray<double, 8> tops(to - from + 1);
    tops[0] = y + pad;
    for (int i = from; i < to; ++i)
        tops[i - from + 1] = tops[i - from] + m_lines[row.firstLine + size_t(i)];
    for (quint32 i = 0; i < row.runs; ++i) {
        const Run& run = m_runs[row.firstRun + i];
        if (int(run.line) < from || int(run.line) >= to || run.cell >= lefts.size())
            continue;
        queueRun(run, QPointF(lefts[run.cell], tops[int(run.line) - from]));
    }
}

ReportFlowPainter::Place ReportFlowPainter::flowPage(Place at, QPainter* painter)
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
                drawQueued(*painter);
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
            header = headerOf(at.block);
            headerHeight = height(header, 0, header.lines) + 2 * m_pad;
        }
        // The first row goes on the next page when it does not fit here but fits there; one too
        // tall for any page begins here if a line of it fits.
        const Row first = rowAt(at.block, at.row);
        if (!empty) {
            const double whole = headerHeight + height(first, at.line, first.lines) + 2 * pad;
            const double line = headerHeight + lineHeight(first, at.line) + 2 * pad;
            if (y + whole > bottom && (whole <= bottom || y + line > bottom))
                return at;
        }
        if (b.kind == Kind::Grid) {
            if (painter)
                paintRow(*painter, at.block, header, 0, header.lines, y, true);
            y += headerHeight;
        }
        empty = false;
        bool rowsHere = false;
        while (at.row < b.rows.size()) {
            const Row r = rowsHere ? rowAt(at.block, at.row) : first;
            const int lines = r.lines;
            const double rest = height(r, at.line, lines) + 2 * pad;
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
            while (to < lines && y + used + lineHeight(r, to) <= bottom)
                used += lineHeight(r, to++);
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
        if (painter)
            drawRules(*painter);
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

void ReportFlowPainter::paintPage(QPainter& painter, int page)
{
    painter.save();
    flowPage(m_starts.value(page), &painter);
    drawRules(painter);
    drawQueued(painter);
    painter.restore();
}
