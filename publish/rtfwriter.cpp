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

void appendRuns(std::string &out, const Document &doc, const Runs &runs)
{
    for (const Run &r : runs) {
        const int f = static_cast<int>(r.face);
        const int asian = r.face == Face::Ipa ? 1 : f;
        out += "{\\loch\\af" + std::to_string(f) + "\\hich\\af" + std::to_string(f) + "\\dbch\\af" +
               std::to_string(asian) + "\\f" + std::to_string(f);
        if (r.small)
            out += "\\fs" + std::to_string(halfPoints(doc.smallPoints));
        if (r.underline == Underline::Single)
            out += "\\ul";
        else if (r.underline == Underline::Double)
            out += "\\uldb";
        if (r.superscript)
            out += "\\super";
        out += ' ';
        appendRtfText(out, r.text);
        out += '}';
    }
}

}  // namespace

PartPieces rtfPieces(const Document &doc)
{
    struct State {
        BlockWriters writers;
        std::string rowHead;  // of the table being written
    };
    auto state = std::make_shared<State>();
    State *s = state.get();
    const PageMetrics page = pageMetrics(doc.page);
    const double textWidth = (page.widthMm - 2 * page.marginMm) * twipsPerMm;
    const std::string body = "\\fs" + std::to_string(halfPoints(doc.bodyPoints));
    BlockWriters &w = s->writers;
    w.head = [&doc, page](std::string &out) {
        const auto twips = [](double mm) { return std::to_string(std::lround(mm * twipsPerMm)); };
        out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset0 ";
        appendFontName(out, doc.faces.ipa);
        out += ";}{\\f1\\froman\\fcharset134 ";
        appendFontName(out, doc.faces.han);
        out += ";}{\\f2\\froman\\fcharset134 ";
        appendFontName(out, doc.faces.rare);
        out += ";}{\\f3\\froman\\fcharset134 ";
        appendFontName(out, doc.faces.rareG);
        out += ";}}\n{\\info{\\title ";
        for (const Block &b : doc.blocks)
            if (b.kind == Block::Kind::Title)
                appendRtfText(out, plainText(b.runs));
        out += "}}\n\\paperw" + twips(page.widthMm) + "\\paperh" + twips(page.heightMm) +
               "\\margl" + twips(page.marginMm) + "\\margr" + twips(page.marginMm) + "\\margt" +
               twips(page.marginMm) + "\\margb" + twips(page.marginMm) + "\n";
    };
    w.block = [&doc, body](std::string &out, const Block &b) {
        switch (b.kind) {
        case Block::Kind::Title:
            out += "{\\pard\\qc\\sa240\\b\\fs" + std::to_string(halfPoints(doc.titlePoints)) + " ";
            break;
        case Block::Kind::Heading:
            out += "{\\pard\\keepn\\sb240\\sa120\\outlinelevel1\\b\\fs" +
                   std::to_string(halfPoints(doc.headingPoints)) + " ";
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            out += "{\\pard\\sa60" + body + " ";
            break;
        }
        appendRuns(out, doc, b.runs);
        out += "\\par}\n";
    };
    w.tableStart = [s, textWidth](std::string &, const Block &b) {
        const std::vector<double> weights = columnWeights(b);
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        s->rowHead = "\\trgaph70\\trleft0";
        double edge = 0;
        for (double wt : weights) {
            edge += textWidth * wt / total;
            s->rowHead += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs"
                          "\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                          std::to_string(std::lround(edge));
        }
    };
    w.tableRow = [s, &doc, body](std::string &out, const Block &b, std::size_t r) {
        out += r == 0 ? "\\trowd\\trhdr" : "\\trowd";
        out += s->rowHead + "\n";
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
    return [state, walk](std::string &out) { return walk(out); };
}

RenderResult renderRtf(const Document &doc) { return joinedPieces(rtfPieces(doc)); }

}  // namespace tongyin::publish::detail
