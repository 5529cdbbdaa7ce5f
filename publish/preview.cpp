// The document typeset by the toolkit's text layout for a text view on screen: the faces with
// the others behind them (Extensions B and later from the rare face), tables with their rules.
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "publish/export.h"
#include "publish/formats.h"

namespace tongyin::publish::detail {

namespace {

// The size is passed along, so the view needs no terminating null and a null inside it would not
// cut the text short.
QString qtext(TextView t) { return QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size())); }

QString qtext(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The order is kept as fallbackFamilies gives it, because Qt tries the families of a font from
// first to last and takes a missing glyph from the next one. Both the runs and the default font of
// the document use this.
QStringList families(const Faces &faces, Face face)
{
    QStringList out;
    for (const std::string *family : fallbackFamilies(faces, face))
        out.append(qtext(*family));
    return out;
}

// Appends the blocks one after another at a single cursor, so build() is meant to run once for
// each document. It keeps a reference to the Document and a cursor into the text; both must
// outlive it.
class Builder {
public:
    Builder(QTextDocument &text, const Document &doc) : doc_(doc), cursor_(&text)
    {
        // The lists are made once here rather than for each run. The face's enum value is the
        // index, so a new face needs a larger families_ as well as a place in this loop.
        for (Face f : {Face::Ipa, Face::Han, Face::Rare, Face::RareG})
            families_[static_cast<int>(f)] = families(doc.faces, f);
    }

    void build()
    {
        for (const Block &b : doc_.blocks) {
            switch (b.kind) {
            case Block::Kind::Title:
                // The last two arguments are the space above and below in millimetres.
                paragraph(b.runs, doc_.titlePoints, true, Qt::AlignHCenter, 0, 5);
                break;
            case Block::Kind::Heading:
                paragraph(b.runs, doc_.headingPoints, true, Qt::AlignLeft, 4, 2);
                break;
            case Block::Kind::Paragraph:
                if (b.leadRuns > 0)
                    line(b);
                else
                    paragraph(b.runs, doc_.bodyPoints, false, Qt::AlignLeft, 0, 1);
                break;
            case Block::Kind::Table:
                table(b);
                break;
            }
        }
    }

private:
    // A small run takes smallPoints whatever size its paragraph asks for, so it is equally small
    // in a title and in body text. The weight, by contrast, comes from the paragraph alone.
    QTextCharFormat format(const Run &r, double points, bool bold) const
    {
        QTextCharFormat f;
        f.setFontFamilies(families_[static_cast<int>(r.face)]);
        f.setFontPointSize(r.small ? doc_.smallPoints : points);
        if (bold)
            f.setFontWeight(QFont::Bold);
        if (r.superscript)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (r.underline != Underline::None)
            f.setFontUnderline(true);
        return f;
    }

    // insertText leaves the cursor behind what it inserted, so the runs follow in order. The
    // cursor is a parameter because table cells are filled through cursors of their own.
    void insertRuns(QTextCursor &c, const Runs &runs, double points, bool bold)
    {
        for (const Run &r : runs)
            c.insertText(qtext(r.text), format(r, points, bold));
    }

    void paragraph(const Runs &runs, double points, bool bold, Qt::Alignment align, double beforeMm,
                   double afterMm)
    {
        QTextBlockFormat bf;
        bf.setAlignment(align);
        bf.setTopMargin(millimetres(beforeMm));
        bf.setBottomMargin(millimetres(afterMm));
        // A new QTextDocument already holds one empty block. The first paragraph formats that
        // block; inserting another would leave a blank line at the top.
        if (first_)
            cursor_.setBlockFormat(bf);
        else
            cursor_.insertBlock(bf);
        first_ = false;
        insertRuns(cursor_, runs, points, bold);
    }

    // A syllabary line as the documents set it: the middle-key value at a right tab in its
    // column, the rest after the column, wrapped lines hanging there.
    void line(const Block &b)
    {
        // Points become pixels at 96 to 72. With a body of 10.5 points and a leadEm of 4 the
        // column is 42 points, or 56 pixels, and half an em is 7, so the right tab falls at 49.
        const double column = doc_.leadEm * doc_.bodyPoints * 96.0 / 72;
        const double half = doc_.bodyPoints / 2 * 96.0 / 72;
        QTextBlockFormat bf;
        bf.setLeftMargin(column);
        // The negative indent cancels the left margin for the first line only, which therefore
        // starts at the edge with the whole column before it.
        bf.setTextIndent(-column);
        bf.setBottomMargin(millimetres(1));
        bf.setTabPositions({QTextOption::Tab(column - half, QTextOption::RightTab),
                            QTextOption::Tab(column, QTextOption::LeftTab)});
        if (first_)
            cursor_.setBlockFormat(bf);
        else
            cursor_.insertBlock(bf);
        first_ = false;
        // A leadRuns larger than the number of runs is cut to that number; the lead then takes
        // everything and the rest is empty.
        const Runs lead(b.runs.begin(), b.runs.begin() + std::min(b.leadRuns, b.runs.size()));
        const Runs rest(b.runs.begin() + lead.size(), b.runs.end());
        cursor_.insertText(QStringLiteral("\t"));
        insertRuns(cursor_, lead, doc_.bodyPoints, false);
        cursor_.insertText(QStringLiteral("\t"));
        insertRuns(cursor_, rest, doc_.bodyPoints, false);
    }

    void table(const Block &b)
    {
        // Returning before first_ changes lets the next block still use the document's initial
        // empty one.
        if (b.rows.empty() || b.rows[0].empty())
            return;
        const std::vector<double> weights = columnWeights(b);
        double total = 0;
        for (double w : weights)
            total += w;
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderBrush(Qt::black);
        tf.setCellPadding(cellPadding);
        tf.setCellSpacing(0);
        tf.setBottomMargin(millimetres(2));
        QList<QTextLength> widths;
        // Weights count only in proportion: 1 and 3 give 25 and 75 per cent of the full width.
        for (double w : weights)
            widths.append(QTextLength(QTextLength::PercentageLength, 100 * w / total));
        tf.setColumnWidthConstraints(widths);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        first_ = false;
        // The column count comes from the weights, so a row must not have more cells than there
        // are weights: cellAt gives no valid cell outside the table.
        QTextTable *t = cursor_.insertTable(static_cast<int>(b.rows.size()),
                                            static_cast<int>(weights.size()), tf);
        for (std::size_t r = 0; r < b.rows.size(); ++r)
            for (std::size_t c = 0; c < b.rows[r].size(); ++c) {
                QTextCursor cell =
                    t->cellAt(static_cast<int>(r), static_cast<int>(c)).firstCursorPosition();
                insertRuns(cell, b.rows[r][c], doc_.bodyPoints, false);
            }
        // insertTable leaves the cursor in the first cell. Without this move the blocks that
        // follow would be set inside the table.
        cursor_.movePosition(QTextCursor::End);
    }

    // The layout's margins, borders and padding are in the toolkit's 96 dots per inch.
    static double millimetres(double mm) { return mm * 96.0 / 25.4; }
    static constexpr double cellPadding = 1.0 * 96.0 / 25.4;

    const Document &doc_;
    QTextCursor cursor_;
    QStringList families_[4];
    // True until a block or table has been placed; it decides between formatting the initial block
    // and inserting a new one.
    bool first_ = true;
};

}  // namespace

}  // namespace tongyin::publish::detail

namespace tongyin::publish {

std::unique_ptr<QTextDocument> previewDocument(const Document &doc)
{
    auto text = std::make_unique<QTextDocument>();
    // Turned off before anything is inserted, so that building does not record an undo step for
    // each insertion.
    text->setUndoRedoEnabled(false);
    QFont base;
    base.setFamilies(detail::families(doc.faces, Face::Han));
    base.setPointSizeF(doc.bodyPoints);
    // Covers what the formats of the runs leave unset.
    text->setDefaultFont(base);
    detail::Builder builder(*text, doc);
    builder.build();
    return text;
}

}  // namespace tongyin::publish
