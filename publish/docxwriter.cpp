// WordprocessingML written directly: the parts a word processor needs to open the file with its
// faces, sizes, underlines and superscripts, and nothing else.
#include <cmath>
#include <memory>
#include <numeric>

#include "publish/formats.h"

namespace tongyin::publish::detail {

namespace {

constexpr double twipsPerMm = 1440 / 25.4;

int halfPoints(double points) { return static_cast<int>(std::lround(points * 2)); }

void attribute(std::string &out, const char *name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendXmlEscaped(out, value);
    out += '"';
}

void runFonts(std::string &out, const Faces &faces, Face face)
{
    // Latin text of an IPA run in the IPA face, any Han character in it in the Han face; Han
    // and rare runs are wholly in their face.
    const std::string &latin = faces.of(face);
    const std::string &eastAsia = face == Face::Ipa ? faces.han : faces.of(face);
    out += "<w:rFonts";
    attribute(out, "w:ascii", latin);
    attribute(out, "w:hAnsi", latin);
    attribute(out, "w:eastAsia", eastAsia);
    attribute(out, "w:cs", latin);
    if (face != Face::Ipa)
        out += " w:hint=\"eastAsia\"";
    out += "/>";
}

void writeRuns(std::string &out, const Document &doc, const Runs &runs)
{
    for (const Run &r : runs) {
        out += "<w:r><w:rPr>";
        runFonts(out, doc.faces, r.face);
        if (r.small) {
            const std::string size = std::to_string(halfPoints(doc.smallPoints));
            out += "<w:sz w:val=\"" + size + "\"/><w:szCs w:val=\"" + size + "\"/>";
        }
        if (r.underline == Underline::Single)
            out += "<w:u w:val=\"single\"/>";
        else if (r.underline == Underline::Double)
            out += "<w:u w:val=\"double\"/>";
        if (r.superscript)
            out += "<w:vertAlign w:val=\"superscript\"/>";
        out += "</w:rPr><w:t xml:space=\"preserve\">";
        appendXmlEscaped(out, r.text);
        out += "</w:t></w:r>";
    }
}

void paragraph(std::string &out, const Document &doc, const char *style, const Runs &runs)
{
    out += "<w:p>";
    if (style) {
        out += "<w:pPr><w:pStyle w:val=\"";
        out += style;
        out += "\"/></w:pPr>";
    }
    writeRuns(out, doc, runs);
    out += "</w:p>";
}

// The column widths of a table, in twips of the text width.
std::vector<int> columnWidths(const Block &t, double textWidthTwips)
{
    const std::vector<double> weights = columnWeights(t);
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<int> widths;
    for (double w : weights)
        widths.push_back(static_cast<int>(textWidthTwips * w / total));
    return widths;
}

void tableStart(std::string &out, const std::vector<int> &widths)
{
    out += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" "
           "w:type=\"auto\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
    for (int w : widths)
        out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    out += "</w:tblGrid>";
}

void tableRow(std::string &out, const Document &doc, const Block &t, std::size_t r,
              const std::vector<int> &widths)
{
    out += "<w:tr>";
    if (r == 0)
        out += "<w:trPr><w:tblHeader/></w:trPr>";
    for (std::size_t c = 0; c < t.rows[r].size(); ++c) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(widths[c]) +
               "\" w:type=\"dxa\"/></w:tcPr>";
        paragraph(out, doc, "TableText", t.rows[r][c]);
        out += "</w:tc>";
    }
    out += "</w:tr>";
}

// The document part in pieces: a long table is never held whole as XML.
PartPieces documentPieces(const Document &doc)
{
    struct State {
        BlockWriters writers;
        std::vector<int> widths;  // of the table being written
    };
    auto state = std::make_shared<State>();
    const PageMetrics page = pageMetrics(doc.page);
    const double textWidth = (page.widthMm - 2 * page.marginMm) * twipsPerMm;
    BlockWriters &w = state->writers;
    w.head = [](std::string &out) {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:document "
               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<w:body>";
    };
    w.block = [&doc](std::string &out, const Block &b) {
        switch (b.kind) {
        case Block::Kind::Title:
            paragraph(out, doc, "Title", b.runs);
            break;
        case Block::Kind::Heading:
            paragraph(out, doc, "Heading1", b.runs);
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            paragraph(out, doc, nullptr, b.runs);
            break;
        }
    };
    State *s = state.get();
    w.tableStart = [s, textWidth](std::string &out, const Block &b) {
        s->widths = columnWidths(b, textWidth);
        tableStart(out, s->widths);
    };
    w.tableRow = [s, &doc](std::string &out, const Block &b, std::size_t r) {
        tableRow(out, doc, b, r, s->widths);
    };
    w.tableEnd = [](std::string &out, const Block &) { out += "</w:tbl><w:p/>"; };
    w.tail = [page](std::string &out) {
        const auto twips = [](double mm) { return std::to_string(std::lround(mm * twipsPerMm)); };
        out += "<w:sectPr><w:pgSz w:w=\"" + twips(page.widthMm) + "\" w:h=\"" +
               twips(page.heightMm) + "\"/><w:pgMar w:top=\"" + twips(page.marginMm) +
               "\" w:right=\"" + twips(page.marginMm) + "\" w:bottom=\"" + twips(page.marginMm) +
               "\" w:left=\"" + twips(page.marginMm) +
               "\" w:header=\"709\" w:footer=\"709\" "
               "w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    };
    PartPieces walk = blockPieces(doc, w);
    // The writers live as long as the walk that calls them.
    return [state, walk](std::string &out) { return walk(out); };
}

std::string stylesPart(const Document &doc)
{
    std::string fonts;
    runFonts(fonts, doc.faces, Face::Ipa);
    std::string hanFonts;
    runFonts(hanFonts, doc.faces, Face::Han);
    const auto size = [](double points) {
        const std::string v = std::to_string(halfPoints(points));
        return "<w:sz w:val=\"" + v + "\"/><w:szCs w:val=\"" + v + "\"/>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr>" +
           fonts + size(doc.bodyPoints) +
           "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr><w:spacing w:after=\"60\" w:line=\"300\" "
           "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
           "w:val=\"Normal\"/><w:qFormat/></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn "
           "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing "
           "w:after=\"240\"/><w:jc w:val=\"center\"/><w:outlineLvl "
           "w:val=\"0\"/></w:pPr><w:rPr>" +
           hanFonts + "<w:b/>" + size(doc.titlePoints) +
           "</w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading "
           "1\"/><w:basedOn w:val=\"Normal\"/><w:next "
           "w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
           "<w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl "
           "w:val=\"1\"/></w:pPr><w:rPr><w:b/>" +
           size(doc.headingPoints) +
           "</w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"TableText\"><w:name w:val=\"Table "
           "Text\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
           "w:lineRule=\"auto\"/></w:pPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name "
           "w:val=\"Normal "
           "Table\"/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" "
           "w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" "
           "w:type=\"dxa\"/><w:right w:w=\"108\" "
           "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table "
           "Grid\"/><w:basedOn "
           "w:val=\"TableNormal\"/><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" "
           "w:space=\"0\" w:color=\"000000\"/><w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/></w:tblBorders></w:tblPr></w:style>"
           "</w:styles>";
}

std::string fontTablePart(const Document &doc)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<w:fonts "
                      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
    // Charset 86 is GB 2312: the Han faces are announced as Chinese faces.
    const struct {
        const std::string &name;
        const char *charset;
    } fonts[] = {{doc.faces.ipa, "00"},
                 {doc.faces.han, "86"},
                 {doc.faces.rare, "86"},
                 {doc.faces.rareG, "86"}};
    for (const auto &f : fonts) {
        out += "<w:font";
        attribute(out, "w:name", f.name);
        out += "><w:charset w:val=\"";
        out += f.charset;
        out += "\"/><w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>";
    }
    out += "</w:fonts>";
    return out;
}

std::string corePart(const Document &doc)
{
    std::string title;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Title)
            appendXmlEscaped(title, plainText(b.runs));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
           title + "</dc:title><dc:creator>Tongyin</dc:creator></cp:coreProperties>";
}

}  // namespace

RenderResult renderDocx(const Document &doc)
{
    std::vector<ZipEntry> parts;
    parts.push_back(
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/word/styles.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
         "<Override PartName=\"/word/fontTable.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/>"
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
         "</Types>"});
    parts.push_back(
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"word/document.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
         "core-properties\" Target=\"docProps/core.xml\"/>"
         "</Relationships>"});
    parts.push_back(
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\" "
         "Target=\"fontTable.xml\"/>"
         "</Relationships>"});
    parts.push_back({"word/document.xml", {}, false, [&doc] { return documentPieces(doc); }});
    parts.push_back({"word/styles.xml", stylesPart(doc)});
    parts.push_back({"word/fontTable.xml", fontTablePart(doc)});
    parts.push_back({"docProps/core.xml", corePart(doc)});
    RenderResult r;
    if (!buildZip(parts, r.bytes))
        return failed(Format::Docx);
    r.ok = true;
    return r;
}

}  // namespace tongyin::publish::detail
