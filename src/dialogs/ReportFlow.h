#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A report body of many rows, painted line by line onto the pages instead of being laid out as
// a rich-text document: a document table takes about a quarter of a millisecond a row, which
// made a report of a hundred thousand rows take minutes. Only plain text: nothing in it is
// read as markup.
struct ReportFlow {
    struct Block {
        enum class Kind {
            Title,     // the report's heading
            Heading,   // a section's heading
            Paragraph, // a line of text, wrapped
            Note,      // a remark in italics ("None" and the like)
            Grid,      // a ruled table: `headers` atop it and again atop every page it goes on
            List       // a bulleted list: a row of one cell per entry
        };
        Kind kind = Kind::Paragraph;
        QString text;
        QStringList headers;
        QVector<QStringList> rows;
    };
    QVector<Block> blocks;

    bool isEmpty() const { return blocks.isEmpty(); }
    // Rows of the grids and lists: what laying it out takes time over.
    int rowCount() const
    {
        int n = 0;
        for (const Block& b : blocks)
            n += int(b.rows.size());
        return n;
    }
    // Its text, a line per block, row or entry; a row's cells apart by tabs.
    QString plainText() const
    {
        QString text;
        for (const Block& b : blocks) {
            if (!b.text.isEmpty())
                text += b.text + QLatin1Char('\n');
            if (!b.headers.isEmpty())
                text += b.headers.join(QLatin1Char('\t')) + QLatin1Char('\n');
            for (const QStringList& row : b.rows)
                text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        return text;
    }
};
