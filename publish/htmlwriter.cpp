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

void appendRuns(std::string &out, const Runs &runs)
{
    static const char *faceClass[] = {"ipa", "han", "rare", "rareg"};
    for (const Run &r : runs) {
        out += r.superscript ? "<sup class=\"" : "<span class=\"";
        out += faceClass[static_cast<int>(r.face)];
        if (r.small)
            out += " note";
        if (r.underline == Underline::Single)
            out += " bai";
        else if (r.underline == Underline::Double)
            out += " wen";
        out += "\">";
        appendXmlEscaped(out, r.text);
        out += r.superscript ? "</sup>" : "</span>";
    }
}

}  // namespace

PartPieces htmlPieces(const Document &doc)
{
    auto writers = std::make_shared<BlockWriters>();
    BlockWriters &w = *writers;
    w.head = [&doc](std::string &out) {
        const PageMetrics page = pageMetrics(doc.page);
        const std::string ipa = quotedFamily(doc.faces.ipa);
        const std::string han = quotedFamily(doc.faces.han);
        const std::string rare = quotedFamily(doc.faces.rare);
        const std::string rareG = quotedFamily(doc.faces.rareG);
        Text titleText;
        for (const Block &b : doc.blocks)
            if (b.kind == Block::Kind::Title)
                titleText = plainText(b.runs);

        out += "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
        appendXmlEscaped(out, titleText);
        out +=
            "</title>\n<style>\n@page { size: " + std::to_string(int(page.widthMm)) + "mm " +
            std::to_string(int(page.heightMm)) +
            "mm; margin: " + std::to_string(int(page.marginMm)) +
            "mm; }\nbody { font-family: " + ipa + ", " + han + ", " + rare + ", " + rareG +
            ", serif; font-size: " + points(doc.bodyPoints) +
            "; }\nh1 { font-size: " + points(doc.titlePoints) +
            "; text-align: center; }\nh2 { font-size: " + points(doc.headingPoints) +
            "; margin: 1em 0 0.4em; }\np { margin: 0 0 0.2em; }\n.ipa { font-family: " + ipa +
            ", " + han + ", serif; }\n.han { font-family: " + han + ", " + rare + ", " + rareG +
            ", serif; }\n.rare { font-family: " + rare + ", " + rareG + ", " + han +
            ", serif; }\n.rareg { font-family: " + rareG + ", " + rare + ", " + han +
            ", serif; }\n.note { font-size: " + points(doc.smallPoints) +
            "; }\n.bai { text-decoration: underline; }\n.wen { text-decoration: underline double; "
            "}\ntable { border-collapse: collapse; margin-bottom: 0.8em; }\nth, td { border: 1px "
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
            out += "<h2>";
            appendRuns(out, b.runs);
            out += "</h2>\n";
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            out += "<p>";
            appendRuns(out, b.runs);
            out += "</p>\n";
            break;
        }
    };
    w.tableStart = [](std::string &out, const Block &) { out += "<table>\n"; };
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
    return [writers, walk](std::string &out) { return walk(out); };
}

RenderResult renderHtml(const Document &doc) { return joinedPieces(htmlPieces(doc)); }

}  // namespace tongyin::publish::detail
