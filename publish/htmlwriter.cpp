// One self-contained HTML page: the faces named in the style sheet with the fallbacks behind
// them, print size and margins in an @page rule.
#include <memory>

#include "publish/formats.h"

namespace tongyin::publish::detail {

namespace {

std::string quotedFamily(const std::string &name)
{
    std::string out = "\"";
    for (char c : name)
        if (c != '"' && c != '\\' && c != '<' && c != '>')
            out += c;
    out += '"';
    return out;
}

std::string points(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1fpt", v);
    return buffer;
}

void appendRuns(std::string &out, const Runs &runs, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    static const char *faceClass[] = {"ipa", "han", "rare", "rareg"};
    for (std::size_t i = from; i < runs.size() && i < to; ++i) {
        const Run &r = runs[i];
        out += r.superscript ? "<sup class=\"" : "<span class=\"";
        out += faceClass[static_cast<int>(r.face)];
        if (r.small)
            out += " note";
        if (r.tone)
            out += " tone";
        if (r.underline == Underline::Single)
            out += " bai";
        else if (r.underline == Underline::Double)
            out += " wen";
        // IPA is tagged as a phonetic transcription, which spelling checkers leave alone.
        out += r.face == Face::Ipa ? "\" lang=\"und-fonipa\">" : "\">";
        appendXmlEscaped(out, r.text);
        out += r.superscript ? "</sup>" : "</span>";
    }
}

}  // namespace

PartPieces htmlPieces(const Document &doc)
{
    struct State {
        BlockWriters writers;
        std::vector<std::vector<double>> widths;  // of every table, by block index
    };
    auto state = std::make_shared<State>();
    State *s = state.get();
    const PageMetrics page = pageMetrics(doc.page);
    const double textWidthPt = (page.widthMm - 2 * page.marginMm) * 72 / 25.4;
    s->widths = tableWidths(doc, textWidthPt, doc.bodyPoints * 0.4);
    BlockWriters &w = s->writers;
    w.head = [&doc, page](std::string &out) {
        static const char *languages[] = {"zh-Hans", "zh-Hant", "zh-HK", "ja"};
        char leadEm[32];
        std::snprintf(leadEm, sizeof leadEm, "%.2fem", doc.leadEm);
        const std::string ipa = quotedFamily(doc.faces.ipa);
        const std::string han = quotedFamily(doc.faces.han);
        const std::string rare = quotedFamily(doc.faces.rare);
        const std::string rareG = quotedFamily(doc.faces.rareG);
        Text titleText;
        for (const Block &b : doc.blocks)
            if (b.kind == Block::Kind::Title)
                titleText = plainText(b.runs);

        out += std::string("<!DOCTYPE html>\n<html lang=\"") +
               languages[static_cast<int>(doc.region)] +
               "\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
        appendXmlEscaped(out, titleText);
        out += "</title>\n<style>\n@page { size: " + std::to_string(int(page.widthMm)) + "mm " +
               std::to_string(int(page.heightMm)) +
               "mm; margin: " + std::to_string(int(page.marginMm)) +
               "mm;\n  @bottom-center { content: counter(page); font-size: " +
               points(doc.smallPoints + 1) + "; }\n" +
               (doc.runningHead ? "  @top-center { content: string(head); font-size: " +
                                      points(doc.smallPoints + 1) + "; }\n"
                                : std::string()) +
               "}\nbody { font-family: " + ipa + ", " + han + ", " + rare + ", " + rareG +
               ", serif; font-size: " + points(doc.bodyPoints) +
               "; line-height: " + std::to_string(doc.leading).substr(0, 4) +
               "; }\nh1 { font-size: " + points(doc.titlePoints) +
               "; text-align: center; line-height: 1.2; }\nh2 { font-size: " +
               points(doc.headingPoints) +
               "; margin: 0.8em 0 0.3em; line-height: 1.2; }\nh2.head { string-set: head "
               "content(text); }\nh1, h2 { break-after: avoid; page-break-after: avoid; "
               "break-inside: avoid; }\np { margin: 0; }\np.line { padding-left: " +
               leadEm + "; text-indent: -" + leadEm +
               "; }\n.lead { display: inline-block; box-sizing: border-box; width: " + leadEm +
               "; padding-right: 0.5em; text-indent: 0; white-space: nowrap; }\n"
               "tr { break-inside: avoid; page-break-inside: avoid; }\n"
               "thead { display: table-header-group; }\ntd .ipa, th .ipa { white-space: nowrap; "
               "}\n.ipa { font-family: " +
               ipa + ", " + han + ", serif; }\n.han { font-family: " + han + ", " + rare + ", " +
               rareG + ", serif; }\n.rare { font-family: " + rare + ", " + rareG + ", " + han +
               ", serif; }\n.rareg { font-family: " + rareG + ", " + rare + ", " + han +
               ", serif; }\n.note { font-size: " + points(doc.smallPoints) +
               "; }\n.bai { text-decoration: underline; }\n.wen { text-decoration: underline "
               "double; }\ntable { border-collapse: collapse; table-layout: fixed; margin-bottom: "
               "0.8em; line-height: 1.2; }\nth, td { border: 1px "
               "solid #000; padding: 0.1em 0.4em; text-align: left; vertical-align: top; }\n"
               "</style>\n</head>\n<body>\n";
    };
    w.block = [](std::string &out, const Block &b) {
        switch (b.kind) {
        case Block::Kind::Title:
            out += "<h1>";
            appendRuns(out, b.runs);
            out += "</h1>\n";
            break;
        case Block::Kind::Heading:
            out += b.runningHead ? "<h2 class=\"head\">" : "<h2>";
            appendRuns(out, b.runs);
            out += "</h2>\n";
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            if (b.leadRuns > 0) {
                out += "<p class=\"line\"><span class=\"lead\">";
                appendRuns(out, b.runs, 0, b.leadRuns);
                // A space that a reader without the column's width still shows.
                out += " </span>";
                appendRuns(out, b.runs, b.leadRuns);
            } else {
                out += "<p>";
                appendRuns(out, b.runs);
            }
            out += "</p>\n";
            break;
        }
    };
    w.tableStart = [s, &doc](std::string &out, const Block &b) {
        out += "<table><colgroup>";
        for (double width : s->widths[static_cast<std::size_t>(&b - doc.blocks.data())])
            out += "<col style=\"width: " + points(width) + "\">";
        out += "</colgroup>\n";
    };
    w.tableRow = [](std::string &out, const Block &b, std::size_t r) {
        out += r == 0 ? "<thead><tr>" : "<tr>";
        for (std::size_t c = 0; c < b.rows[r].size(); ++c) {
            const bool head = r == 0 || c == 0;
            out += head ? "<th>" : "<td>";
            appendRuns(out, b.rows[r][c]);
            out += head ? "</th>" : "</td>";
        }
        out += r == 0 ? "</tr></thead>\n<tbody>\n" : "</tr>\n";
    };
    w.tableEnd = [](std::string &out, const Block &) { out += "</tbody>\n</table>\n"; };
    w.tail = [](std::string &out) { out += "</body>\n</html>\n"; };
    PartPieces walk = blockPieces(doc, w);
    // The writers live as long as the walk that calls them.
    return [state, walk](std::string &out) { return walk(out); };
}

RenderResult renderHtml(const Document &doc) { return joinedPieces(htmlPieces(doc)); }

}  // namespace tongyin::publish::detail
