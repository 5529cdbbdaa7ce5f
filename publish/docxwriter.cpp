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
    // Every run wholly in its face: an IPA letter that a word processor takes for East Asian
    // text (ʰ, the tone letters) stays in the IPA face.
    const std::string &latin = faces.of(face);
    const std::string &eastAsia = latin;
    out += "<w:rFonts";
    attribute(out, "w:ascii", latin);
    attribute(out, "w:hAnsi", latin);
    attribute(out, "w:eastAsia", eastAsia);
    attribute(out, "w:cs", latin);
    if (face != Face::Ipa)
        out += " w:hint=\"eastAsia\"";
    out += "/>";
}

void writeRuns(std::string &out, const Document &doc, const Runs &runs, std::size_t from = 0,
               std::size_t to = SIZE_MAX)
{
    for (std::size_t i = from; i < runs.size() && i < to; ++i) {
        const Run &r = runs[i];
        const char *style = runStyleName(r);
        out += "<w:r><w:rPr><w:rStyle w:val=\"";
        out += style;
        out += "\"/>";
        if (r.face != runStyleFace(style))
            runFonts(out, doc.faces, r.face);
        if (r.face == Face::Ipa && runStyleFace(style) != Face::Ipa)
            out += "<w:noProof/>";
        // Notes that are also underlined keep the underline; a small tone its size.
        if (r.small && std::string_view(style) != "Note") {
            const std::string size = std::to_string(halfPoints(doc.smallPoints));
            out += "<w:sz w:val=\"" + size + "\"/><w:szCs w:val=\"" + size + "\"/>";
        }
        if (std::string_view(style) == "Note" || std::string_view(style) == "Tone") {
            if (r.underline == Underline::Single)
                out += "<w:u w:val=\"single\"/>";
            else if (r.underline == Underline::Double)
                out += "<w:u w:val=\"double\"/>";
        }
        const bool raised = raisedTone(r);
        out += "</w:rPr><w:t xml:space=\"preserve\">";
        appendXmlEscaped(out, raised ? plainDigits(r.text) : r.text);
        out += "</w:t></w:r>";
    }
}

void paragraph(std::string &out, const Document &doc, const char *style, const Block &b)
{
    if (b.leadRuns > 0)
        style = "SyllabaryLine";
    out += "<w:p>";
    if (style) {
        out += "<w:pPr><w:pStyle w:val=\"";
        out += style;
        out += "\"/></w:pPr>";
    }
    if (b.leadRuns > 0) {
        // The middle-key value at a right tab, a tab to the column's edge, and the rest hanging
        // there.
        out += "<w:r><w:tab/></w:r>";
        writeRuns(out, doc, b.runs, 0, b.leadRuns);
        out += "<w:r><w:tab/></w:r>";
        writeRuns(out, doc, b.runs, b.leadRuns);
    } else {
        writeRuns(out, doc, b.runs);
    }
    out += "</w:p>";
}

void cellParagraph(std::string &out, const Document &doc, const Runs &runs)
{
    out += "<w:p><w:pPr><w:pStyle w:val=\"TableText\"/></w:pPr>";
    writeRuns(out, doc, runs);
    out += "</w:p>";
}

constexpr double cellMarginTwips = 108;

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
    out += "<w:tr><w:trPr><w:cantSplit/>";
    if (r == 0)
        out += "<w:tblHeader/>";
    out += "</w:trPr>";
    for (std::size_t c = 0; c < t.rows[r].size(); ++c) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(c < widths.size() ? widths[c] : 0) +
               "\" w:type=\"dxa\"/></w:tcPr>";
        cellParagraph(out, doc, t.rows[r][c]);
        out += "</w:tc>";
    }
    out += "</w:tr>";
}

// The document part in pieces: a long table is never held whole as XML.
PartPieces documentPieces(const Document &doc)
{
    struct State {
        BlockWriters writers;
        std::vector<std::vector<double>> widthsPt;  // of every table, by block index
        std::vector<int> widths;                    // of the table being written, in twips
    };
    auto state = std::make_shared<State>();
    State *s = state.get();
    const PageMetrics page = pageMetrics(doc.page);
    const double textWidthPt = (page.widthMm - 2 * page.marginMm) * 72 / 25.4;
    s->widthsPt = tableWidths(doc, textWidthPt, cellMarginTwips / 20);
    BlockWriters &w = s->writers;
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
            paragraph(out, doc, "Title", b);
            break;
        case Block::Kind::Heading:
            paragraph(out, doc, b.runningHead ? "Heading1" : "Heading2", b);
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            paragraph(out, doc, nullptr, b);
            break;
        }
    };
    w.tableStart = [s, &doc](std::string &out, const Block &b) {
        s->widths.clear();
        for (double pt : s->widthsPt[static_cast<std::size_t>(&b - doc.blocks.data())])
            s->widths.push_back(static_cast<int>(pt * 20));
        tableStart(out, s->widths);
    };
    w.tableRow = [s, &doc](std::string &out, const Block &b, std::size_t r) {
        tableRow(out, doc, b, r, s->widths);
    };
    // A paragraph keeps the next heading's table from joining this one.
    w.tableEnd = [](std::string &out, const Block &) { out += "</w:tbl><w:p/>"; };
    w.tail = [page, &doc](std::string &out) {
        const auto twips = [](double mm) { return std::to_string(std::lround(mm * twipsPerMm)); };
        out += "<w:sectPr>";
        if (doc.runningHead)
            out += "<w:headerReference w:type=\"default\" r:id=\"rId4\"/>";
        out += "<w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"" +
               twips(page.widthMm) + "\" w:h=\"" + twips(page.heightMm) + "\"/><w:pgMar w:top=\"" +
               twips(page.marginMm) + "\" w:right=\"" + twips(page.marginMm) + "\" w:bottom=\"" +
               twips(page.marginMm) + "\" w:left=\"" + twips(page.marginMm) + "\" w:header=\"" +
               twips(page.marginMm / 2) + "\" w:footer=\"" + twips(page.marginMm / 2) +
               "\" w:gutter=\"0\"/><w:pgNumType w:start=\"1\"/></w:sectPr></w:body></w:document>";
    };
    PartPieces walk = blockPieces(doc, w);
    // The writers live as long as the walk that calls them.
    return [state, walk](std::string &out) { return walk(out); };
}

// A header or footer part: one centred paragraph holding a field (PAGE, or STYLEREF of the
// outer-key headings for the running head).
std::string furniturePart(const char *element, const char *field)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") +
           element +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:pPr>"
           "<w:pStyle w:val=\"PageFurniture\"/></w:pPr><w:r><w:fldChar "
           "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " +
           field +
           " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
           (std::string_view(field) == "PAGE" ? "1" : "") +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:" + element + ">";
}

std::string settingsPart(const Document &doc)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"" +
           std::to_string(std::lround(doc.bodyPoints * 2 * 20)) +
           "\"/><w:characterSpacingControl w:val=\"compressPunctuation\"/>"
           "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
           "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
           "<w:themeFontLang w:val=\"en-GB\" w:eastAsia=\"" +
           regionLanguage(doc.region) + "\"/></w:settings>";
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
    // The body's lines exactly leading times its size apart, as a journal sets them.
    const std::string line = std::to_string(std::lround(doc.bodyPoints * doc.leading * 20));
    const std::string lead = std::to_string(std::lround(leadPoints(doc) * 20));
    const std::string leadRight =
        std::to_string(std::lround((leadPoints(doc) - doc.bodyPoints / 2) * 20));
    const std::string language = regionLanguage(doc.region);
    // IPA is no language a spelling checker knows: its runs are left unchecked.
    const std::string ipaRun = fonts + "<w:noProof/><w:lang w:val=\"zxx\" w:eastAsia=\"" +
                               language + "\" w:bidi=\"zxx\"/>";
    const auto characterStyle = [](const char *id, const char *name, const std::string &rPr) {
        return std::string("<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"") + id +
               "\"><w:name w:val=\"" + name +
               "\"/><w:basedOn w:val=\"DefaultParagraphFont\"/><w:qFormat/><w:rPr>" + rPr +
               "</w:rPr></w:style>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr>" +
           hanFonts + size(doc.bodyPoints) + "<w:lang w:val=\"zh-CN\" w:eastAsia=\"" + language +
           "\"/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"" +
           line +
           "\" w:lineRule=\"exact\"/></w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
           "w:val=\"Normal\"/><w:qFormat/></w:style>"
           "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
           "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/>"
           "<w:semiHidden/></w:style>" +
           characterStyle("IPA", "IPA", ipaRun) + characterStyle("Han", "Han", hanFonts) +
           characterStyle("Note", "Note", hanFonts + size(doc.smallPoints)) +
           characterStyle("Bai", "白读", hanFonts + "<w:u w:val=\"single\"/>") +
           characterStyle("Wen", "文读", hanFonts + "<w:u w:val=\"double\"/>") +
           characterStyle("Tone", "Tone", ipaRun + "<w:vertAlign w:val=\"superscript\"/>") +
           "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn "
           "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
           "<w:spacing w:after=\"240\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc "
           "w:val=\"center\"/><w:outlineLvl "
           "w:val=\"0\"/></w:pPr><w:rPr>" +
           hanFonts + "<w:b/>" + size(doc.titlePoints) +
           "</w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading "
           "1\"/><w:basedOn w:val=\"Normal\"/><w:next "
           "w:val=\"SyllabaryLine\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>"
           "<w:spacing w:before=\"200\" w:after=\"80\" w:line=\"240\" "
           "w:lineRule=\"auto\"/><w:outlineLvl "
           "w:val=\"1\"/></w:pPr><w:rPr><w:b/>" +
           size(doc.headingPoints) +
           "</w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading "
           "2\"/><w:basedOn w:val=\"Heading1\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr>"
           "<w:outlineLvl w:val=\"2\"/></w:pPr></w:style>"
           "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"SyllabaryLine\"><w:name "
           "w:val=\"Syllabary Line\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:tabs>"
           "<w:tab w:val=\"right\" w:pos=\"" +
           leadRight + "\"/><w:tab w:val=\"left\" w:pos=\"" + lead +
           "\"/></w:tabs><w:ind w:left=\"" + lead + "\" w:hanging=\"" + lead +
           "\"/></w:pPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"TableText\"><w:name w:val=\"Table "
           "Text\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
           "w:lineRule=\"auto\"/></w:pPr></w:style>"
           "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"PageFurniture\"><w:name "
           "w:val=\"Page Furniture\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:jc "
           "w:val=\"center\"/></w:pPr><w:rPr>" +
           size(doc.smallPoints + 1) +
           "</w:rPr></w:style>"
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
         "<Override PartName=\"/word/settings.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
         "<Override PartName=\"/word/footer1.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
         "<Override PartName=\"/word/header1.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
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
         "<Relationship Id=\"rId3\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
         "Target=\"footer1.xml\"/>"
         "<Relationship Id=\"rId4\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
         "Target=\"header1.xml\"/>"
         "<Relationship Id=\"rId5\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
         "Target=\"settings.xml\"/>"
         "</Relationships>"});
    parts.push_back({"word/document.xml", {}, false, [&doc] { return documentPieces(doc); }});
    parts.push_back({"word/styles.xml", stylesPart(doc)});
    parts.push_back({"word/fontTable.xml", fontTablePart(doc)});
    parts.push_back({"word/settings.xml", settingsPart(doc)});
    parts.push_back({"word/footer1.xml", furniturePart("ftr", "PAGE")});
    parts.push_back({"word/header1.xml", furniturePart("hdr", "STYLEREF \"heading 1\"")});
    parts.push_back({"docProps/core.xml", corePart(doc)});
    RenderResult r;
    if (!buildZip(parts, r.bytes))
        return failed(Format::Docx);
    r.ok = true;
    return r;
}

}  // namespace tongyin::publish::detail
