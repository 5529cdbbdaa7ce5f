// Rich Text Format: ASCII throughout, every other character as \u with its UTF-16 code units, the
// three faces in the font table (the Han ones as GB 2312 faces so that Word picks them for Han).
#include <cmath>
#include <memory>
#include <numeric>

#include "publish/formats.h"

namespace tongyin::publish::detail {

namespace {

constexpr double twipsPerMm = 1440 / 25.4;

int halfPoints(double points) { return static_cast<int>(std::lround(points * 2)); }

void appendRtfText(std::string &out, TextView text)
{
    for (char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u65533?";
        } else {
            // \u takes a signed 16-bit number; ? is what a reader without Unicode shows.
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
}

void appendFontName(std::string &out, const std::string &name)
{
    appendRtfText(out, engine::fromUtf8(name));
}

void appendRuns(std::string &out, const Document &doc, const Runs &runs, std::size_t from = 0,
                std::size_t to = SIZE_MAX)
{
    for (std::size_t i = from; i < runs.size() && i < to; ++i) {
        const Run &r = runs[i];
        const bool raised = raisedTone(r);
        const int f = static_cast<int>(r.face);
        out += "{\\loch\\af" + std::to_string(f) + "\\hich\\af" + std::to_string(f) + "\\dbch\\af" +
               std::to_string(f) + "\\f" + std::to_string(f);
        if (r.small)
            out += "\\fs" + std::to_string(halfPoints(doc.smallPoints));
        if (r.underline == Underline::Single)
            out += "\\ul";
        else if (r.underline == Underline::Double)
            out += "\\uldb";
        if (raised)
            out += "\\super";
        // IPA is no language a spelling checker knows.
        if (r.face == Face::Ipa)
            out += "\\lang1024\\noproof";
        out += ' ';
        // A superscript tone: plain digits that the format raises.
        appendRtfText(out, raised ? plainDigits(r.text) : r.text);
        out += '}';
    }
}

}  // namespace

PartPieces rtfPieces(const Document &doc)
{
    struct State {
        BlockWriters writers;
        std::vector<std::vector<double>> widths;  // of every table, by block index
        std::string rowHead, lastRowHead;         // of the table being written
    };
    auto state = std::make_shared<State>();
    State *s = state.get();
    const PageMetrics page = pageMetrics(doc.page);
    const double textWidthPt = (page.widthMm - 2 * page.marginMm) * 72 / 25.4;
    s->widths = tableWidths(doc, textWidthPt, 70 / 20.0);
    const std::string body = "\\fs" + std::to_string(halfPoints(doc.bodyPoints));
    // Lines of the body at the leading asked for, exactly.
    const std::string leading =
        "\\sl-" + std::to_string(std::lround(doc.bodyPoints * doc.leading * 20)) + "\\slmult0";
    const std::string lead = std::to_string(std::lround(leadPoints(doc) * 20));
    const std::string leadRight =
        std::to_string(std::lround((leadPoints(doc) - doc.bodyPoints / 2) * 20));
    BlockWriters &w = s->writers;
    w.head = [&doc, page](std::string &out) {
        const auto twips = [](double mm) { return std::to_string(std::lround(mm * twipsPerMm)); };
        const std::string furniture =
            "\\qc\\fs" + std::to_string(halfPoints(doc.smallPoints + 1)) + " ";
        out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 ";
        appendFontName(out, doc.faces.ipa);
        out += ";}{\\f1\\froman\\fcharset134 ";
        appendFontName(out, doc.faces.han);
        out += ";}{\\f2\\froman\\fcharset134 ";
        appendFontName(out, doc.faces.rare);
        out += ";}{\\f3\\froman\\fcharset134 ";
        appendFontName(out, doc.faces.rareG);
        out += ";}}\n{\\stylesheet{\\s0 Normal;}{\\s1\\keepn heading 1;}{\\s2\\keepn heading 2;}}\n"
               "{\\info{\\title ";
        for (const Block &b : doc.blocks)
            if (b.kind == Block::Kind::Title)
                appendRtfText(out, plainText(b.runs));
        out += "}}\n\\paperw" + twips(page.widthMm) + "\\paperh" + twips(page.heightMm) +
               "\\margl" + twips(page.marginMm) + "\\margr" + twips(page.marginMm) + "\\margt" +
               twips(page.marginMm) + "\\margb" + twips(page.marginMm) + "\\headery" +
               twips(page.marginMm / 2) + "\\footery" + twips(page.marginMm / 2) + "\n";
        out += "{\\footer\\pard" + furniture + "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\n";
        if (doc.runningHead)
            out += "{\\header\\pard" + furniture +
                   "{\\field{\\*\\fldinst STYLEREF \"heading 1\"}{\\fldrslt }}\\par}\n";
    };
    w.block = [&doc, body, leading, lead, leadRight](std::string &out, const Block &b) {
        switch (b.kind) {
        case Block::Kind::Title:
            out += "{\\pard\\keepn\\qc\\sa240\\b\\fs" +
                   std::to_string(halfPoints(doc.titlePoints)) + " ";
            appendRuns(out, doc, b.runs);
            break;
        case Block::Kind::Heading:
            out += std::string(b.runningHead ? "{\\pard\\s1\\outlinelevel1"
                                             : "{\\pard\\s2\\outlinelevel2") +
                   "\\keepn\\sb200\\sa80\\b\\fs" + std::to_string(halfPoints(doc.headingPoints)) +
                   " ";
            appendRuns(out, doc, b.runs);
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            if (b.leadRuns > 0) {
                // The middle-key value at a right tab, a tab to its column's edge, the rest
                // hanging there.
                out += "{\\pard\\li" + lead + "\\fi-" + lead + "\\tqr\\tx" + leadRight + "\\tx" +
                       lead + leading + body + "\\tab ";
                appendRuns(out, doc, b.runs, 0, b.leadRuns);
                out += "\\tab ";
                appendRuns(out, doc, b.runs, b.leadRuns);
            } else {
                out += "{\\pard" + leading + body + " ";
                appendRuns(out, doc, b.runs);
            }
            break;
        }
        out += "\\par}\n";
    };
    w.tableStart = [s, &doc](std::string &, const Block &b) {
        // Each rule drawn once: every cell its top and left rules, the last column its right
        // one, the last row its bottom one.
        auto rowHead = [&](bool lastRow) {
            std::string head = "\\trgaph70\\trleft0\\trkeep";
            double edge = 0;
            const std::vector<double> &widths =
                s->widths[static_cast<std::size_t>(&b - doc.blocks.data())];
            for (std::size_t c = 0; c < widths.size(); ++c) {
                edge += widths[c] * 20;
                head += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10";
                if (lastRow)
                    head += "\\clbrdrb\\brdrs\\brdrw10";
                if (c + 1 == widths.size())
                    head += "\\clbrdrr\\brdrs\\brdrw10";
                head += "\\cellx" + std::to_string(std::lround(edge));
            }
            return head;
        };
        s->rowHead = rowHead(false);
        s->lastRowHead = rowHead(true);
    };
    w.tableRow = [s, &doc, body](std::string &out, const Block &b, std::size_t r) {
        out += r == 0 ? "\\trowd\\trhdr" : "\\trowd";
        out += (r + 1 == b.rows.size() ? s->lastRowHead : s->rowHead) + "\n";
        for (const Runs &cell : b.rows[r]) {
            out += "\\pard\\intbl{" + body + " ";
            appendRuns(out, doc, cell);
            out += "}\\cell\n";
        }
        out += "\\row\n";
    };
    w.tableEnd = [](std::string &out, const Block &) { out += "\\pard\\par\n"; };
    w.tail = [](std::string &out) { out += "}\n"; };
    PartPieces walk = blockPieces(doc, w);
    // The writers live as long as the walk that calls them.
    return [state, walk](std::string &out) { return walk(out); };
}

RenderResult renderRtf(const Document &doc) { return joinedPieces(rtfPieces(doc)); }

}  // namespace tongyin::publish::detail
