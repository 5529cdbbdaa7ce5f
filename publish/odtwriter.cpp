// OpenDocument text written directly, so that the double underline of a literary reading and
// every face name reach the file (the toolkit's own ODF writer has no double underline).
#include <map>
#include <memory>
#include <numeric>
#include <tuple>

#include "publish/formats.h"

namespace tongyin::publish::detail {

namespace {

const char *namespaces = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                         " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                         " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                         " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
                         " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                         " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
                         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                         " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
                         " office:version=\"1.3\"";

std::string number(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

std::string escaped(std::string_view utf8)
{
    std::string out;
    appendXmlEscaped(out, utf8);
    return out;
}

std::string fontDecls(const Document &doc)
{
    std::string out = "<office:font-face-decls>";
    for (const std::string *name :
         {&doc.faces.ipa, &doc.faces.han, &doc.faces.rare, &doc.faces.rareG}) {
        const std::string n = escaped(*name);
        out += "<style:font-face style:name=\"" + n + "\" svg:font-family=\"&apos;" + n +
               "&apos;\" style:font-family-generic=\"roman\" style:font-pitch=\"variable\"/>";
    }
    out += "</office:font-face-decls>";
    return out;
}

std::string fontProperties(const Document &doc, Face face)
{
    // Every run wholly in its face, in all three script slots.
    const std::string latin = escaped(doc.faces.of(face));
    const std::string &asian = latin;
    return " style:font-name=\"" + latin + "\" style:font-name-asian=\"" + asian +
           "\" style:font-name-complex=\"" + latin + "\"";
}

std::string sizeProperties(double points)
{
    const std::string p = number(points) + "pt";
    return " fo:font-size=\"" + p + "\" style:font-size-asian=\"" + p +
           "\" style:font-size-complex=\"" + p + "\"";
}

// One automatic text style per distinct run style that its named style does not give, named as
// they are first met; empty when the named style gives all.
class RunStyles {
public:
    explicit RunStyles(const Document &doc) : doc_(doc) {}

    std::string name(const Run &r)
    {
        const std::string_view named = runStyleName(r);
        const bool face = r.face != runStyleFace(named);
        const bool small = r.small && named != "Note";
        const Underline underline =
            named == "Note" || named == "Tone" ? r.underline : Underline::None;
        const bool superscript = r.superscript && named != "Tone";
        if (!face && !small && underline == Underline::None && !superscript)
            return {};
        const auto key = std::make_tuple(face ? r.face : Face::Ipa, superscript, small, underline);
        auto it = names_.find(key);
        if (it != names_.end())
            return it->second;
        const std::string name = "T" + std::to_string(names_.size() + 1);
        definitions_ +=
            "<style:style style:name=\"" + name + "\" style:family=\"text\"><style:text-properties";
        if (face)
            definitions_ += fontProperties(doc_, r.face);
        if (small)
            definitions_ += sizeProperties(doc_.smallPoints);
        if (superscript)
            definitions_ += " style:text-position=\"super 58%\"";
        if (underline != Underline::None)
            definitions_ += std::string(" style:text-underline-style=\"solid\" "
                                        "style:text-underline-width=\"auto\" "
                                        "style:text-underline-color=\"font-color\" "
                                        "style:text-underline-type=\"") +
                            (underline == Underline::Double ? "double" : "single") + "\"";
        definitions_ += "/></style:style>";
        return names_.emplace(key, name).first->second;
    }

    std::string definitions_;

private:
    const Document &doc_;
    std::map<std::tuple<Face, bool, bool, Underline>, std::string> names_;
};

// Spaces after the first of a row collapse in ODF unless written as text:s.
void appendOdfText(std::string &out, TextView text)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t' || (text[i] == u' ' && (i == 0 || text[i - 1] == u' '))) {
            appendXmlEscaped(out, text.substr(from, i - from));
            out += text[i] == u'\t' ? "<text:tab/>" : "<text:s/>";
            from = i + 1;
        }
    }
    appendXmlEscaped(out, text.substr(from));
}

void appendRuns(std::string &out, RunStyles &styles, const Runs &runs, std::size_t from = 0,
                std::size_t to = SIZE_MAX)
{
    for (std::size_t i = from; i < runs.size() && i < to; ++i) {
        const Run &r = runs[i];
        out += "<text:span text:style-name=\"";
        out += runStyleName(r);
        out += "\">";
        const std::string extra = styles.name(r);
        if (!extra.empty())
            out += "<text:span text:style-name=\"" + extra + "\">";
        // A superscript tone: plain digits that its style raises.
        appendOdfText(out, raisedTone(r) ? plainDigits(r.text) : r.text);
        if (!extra.empty())
            out += "</text:span>";
        out += "</text:span>";
    }
}

// The cell styles that draw each rule once: every cell its top and left rules, the last column
// its right one too, the last row its bottom one too.
const char *cellStyle(bool lastColumn, bool lastRow)
{
    return lastColumn ? (lastRow ? "CellRB" : "CellR") : (lastRow ? "CellB" : "Cell");
}

// The content part in pieces: a long table is never held whole as XML. The automatic styles
// come before the body, so a first walk over the runs names them all.
PartPieces contentPieces(const Document &doc)
{
    struct State {
        explicit State(const Document &doc) : styles(doc) {}
        RunStyles styles;
        std::string tableStyles;
        std::vector<std::string> tableNames;
        std::vector<std::vector<std::string>> columnNames;
        std::size_t table = 0;  // the next table's number, from 0
        BlockWriters writers;
    };
    auto state = std::make_shared<State>(doc);
    State *s = state.get();
    const PageMetrics page = pageMetrics(doc.page);
    const double textWidth = page.widthMm - 2 * page.marginMm;
    constexpr double mmPerPoint = 25.4 / 72;
    const auto widths = tableWidths(doc, textWidth / mmPerPoint, 0.6 / mmPerPoint);
    for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
        const Block &b = doc.blocks[i];
        if (b.kind != Block::Kind::Table) {
            for (const Run &r : b.runs)
                s->styles.name(r);
            continue;
        }
        for (const auto &row : b.rows)
            for (const Runs &cell : row)
                for (const Run &r : cell)
                    s->styles.name(r);
        const std::string name = "Table" + std::to_string(s->tableNames.size() + 1);
        const std::vector<double> &columnWidths = widths[i];
        s->tableStyles += "<style:style style:name=\"" + name +
                          "\" style:family=\"table\"><style:table-properties style:width=\"" +
                          number(textWidth) + "mm\" table:align=\"left\"/></style:style>";
        std::vector<std::string> columns;
        for (std::size_t c = 0; c < columnWidths.size(); ++c) {
            const std::string column = name + "." + std::to_string(c + 1);
            s->tableStyles += "<style:style style:name=\"" + column +
                              "\" style:family=\"table-column\"><style:table-column-properties "
                              "style:column-width=\"" +
                              number(columnWidths[c] * mmPerPoint) + "mm\"/></style:style>";
            columns.push_back(column);
        }
        s->tableNames.push_back(name);
        s->columnNames.push_back(std::move(columns));
    }
    BlockWriters &w = s->writers;
    w.head = [s, &doc](std::string &out) {
        out += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content") +
               namespaces + ">" + fontDecls(doc) + "<office:automatic-styles>" +
               s->styles.definitions_ + s->tableStyles +
               "<style:style style:name=\"Cell\" "
               "style:family=\"table-cell\"><style:table-cell-properties fo:padding=\"0.6mm\" "
               "fo:border-top=\"0.5pt solid #000000\" fo:border-left=\"0.5pt solid #000000\" "
               "fo:border-bottom=\"none\" fo:border-right=\"none\"/></style:style>"
               "<style:style style:name=\"CellR\" "
               "style:family=\"table-cell\"><style:table-cell-properties fo:padding=\"0.6mm\" "
               "fo:border-top=\"0.5pt solid #000000\" fo:border-left=\"0.5pt solid #000000\" "
               "fo:border-bottom=\"none\" fo:border-right=\"0.5pt solid #000000\"/></style:style>"
               "<style:style style:name=\"CellB\" "
               "style:family=\"table-cell\"><style:table-cell-properties fo:padding=\"0.6mm\" "
               "fo:border-top=\"0.5pt solid #000000\" fo:border-left=\"0.5pt solid #000000\" "
               "fo:border-bottom=\"0.5pt solid #000000\" fo:border-right=\"none\"/></style:style>"
               "<style:style style:name=\"CellRB\" "
               "style:family=\"table-cell\"><style:table-cell-properties fo:padding=\"0.6mm\" "
               "fo:border=\"0.5pt solid #000000\"/></style:style>"
               "</office:automatic-styles><office:body><office:text>";
        s->table = 0;
    };
    w.block = [s](std::string &out, const Block &b) {
        switch (b.kind) {
        case Block::Kind::Title:
            out += "<text:h text:style-name=\"Title\" text:outline-level=\"1\">";
            appendRuns(out, s->styles, b.runs);
            out += "</text:h>";
            break;
        case Block::Kind::Heading:
            out += b.runningHead
                       ? "<text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">"
                       : "<text:h text:style-name=\"Heading_20_3\" text:outline-level=\"3\">";
            appendRuns(out, s->styles, b.runs);
            out += "</text:h>";
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            if (b.leadRuns > 0) {
                // The middle-key value at a right tab, a tab to its column's edge, the rest
                // hanging there.
                out += "<text:p text:style-name=\"Syllabary_20_Line\"><text:tab/>";
                appendRuns(out, s->styles, b.runs, 0, b.leadRuns);
                out += "<text:tab/>";
                appendRuns(out, s->styles, b.runs, b.leadRuns);
            } else {
                out += "<text:p text:style-name=\"Standard\">";
                appendRuns(out, s->styles, b.runs);
            }
            out += "</text:p>";
            break;
        }
    };
    w.tableStart = [s](std::string &out, const Block &) {
        const std::string &name = s->tableNames[s->table];
        out += "<table:table table:name=\"" + name + "\" table:style-name=\"" + name + "\">";
        for (const std::string &column : s->columnNames[s->table])
            out += "<table:table-column table:style-name=\"" + column + "\"/>";
    };
    w.tableRow = [s](std::string &out, const Block &b, std::size_t r) {
        if (r == 0)
            out += "<table:table-header-rows>";
        out += "<table:table-row>";
        for (std::size_t c = 0; c < b.rows[r].size(); ++c) {
            out += "<table:table-cell table:style-name=\"";
            out += cellStyle(c + 1 == b.rows[r].size(), r + 1 == b.rows.size());
            out += "\" office:value-type=\"string\"><text:p text:style-name=\"Table_20_"
                   "Contents\">";
            appendRuns(out, s->styles, b.rows[r][c]);
            out += "</text:p></table:table-cell>";
        }
        out += "</table:table-row>";
        if (r == 0)
            out += "</table:table-header-rows>";
    };
    w.tableEnd = [s](std::string &out, const Block &) {
        out += "</table:table>";
        ++s->table;
    };
    w.tail = [](std::string &out) {
        out += "</office:text></office:body></office:document-content>";
    };
    PartPieces walk = blockPieces(doc, w);
    // The styles and writers live as long as the walk that uses them.
    return [state, walk](std::string &out) { return walk(out); };
}

std::string textStyle(const char *name, const char *display, const std::string &properties)
{
    return std::string("<style:style style:name=\"") + name + "\" style:display-name=\"" + display +
           "\" style:family=\"text\"><style:text-properties" + properties + "/></style:style>";
}

std::string stylesPart(const Document &doc)
{
    const PageMetrics page = pageMetrics(doc.page);
    const std::string margin = number(page.marginMm) + "mm";
    const std::string lineHeight = number(doc.bodyPoints * doc.leading) + "pt";
    const std::string lead = number(leadPoints(doc) * 25.4 / 72) + "mm";
    // Tab positions count from the paragraph's indent, one lead column to the right.
    const std::string leadRight = number(doc.bodyPoints / 2 * 25.4 / 72) + "mm";
    const std::string language = regionLanguage(doc.region);
    const std::string asianLanguage = " style:language-asian=\"" + language.substr(0, 2) +
                                      "\" style:country-asian=\"" + language.substr(3) + "\"";
    // IPA is no language a spelling checker knows: its runs are left unchecked.
    const std::string ipa =
        fontProperties(doc, Face::Ipa) + " fo:language=\"zxx\" fo:country=\"none\"" + asianLanguage;
    const std::string underline = " style:text-underline-style=\"solid\" "
                                  "style:text-underline-width=\"auto\" "
                                  "style:text-underline-color=\"font-color\" "
                                  "style:text-underline-type=\"";
    const std::string foot = number(page.marginMm / 2) + "mm";
    std::string furniture = "<style:footer><text:p text:style-name=\"Page_20_Furniture\">"
                            "<text:page-number text:select-page=\"current\">1</text:page-number>"
                            "</text:p></style:footer>";
    if (doc.runningHead)
        furniture = "<style:header><text:p text:style-name=\"Page_20_Furniture\"><text:chapter "
                    "text:display=\"name\" text:outline-level=\"2\"/></text:p></style:header>" +
                    furniture;
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
           namespaces + ">" + fontDecls(doc) +
           "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties" +
           fontProperties(doc, Face::Han) + sizeProperties(doc.bodyPoints) +
           " fo:language=\"zh\" fo:country=\"CN\"" + asianLanguage +
           "/></style:default-style>"
           "<style:style style:name=\"Standard\" style:family=\"paragraph\" "
           "style:class=\"text\"><style:paragraph-properties fo:margin-top=\"0mm\" "
           "fo:margin-bottom=\"0mm\" fo:line-height=\"" +
           lineHeight +
           "\"/></style:style>"
           "<style:style style:name=\"Syllabary_20_Line\" style:display-name=\"Syllabary Line\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:class=\"text\"><style:paragraph-properties fo:margin-left=\"" +
           lead + "\" fo:text-indent=\"-" + lead +
           "\"><style:tab-stops><style:tab-stop style:position=\"-" + leadRight +
           "\" style:type=\"right\"/><style:tab-stop style:position=\"0mm\"/></style:tab-stops>"
           "</style:paragraph-properties></style:style>"
           "<style:style style:name=\"Title\" style:family=\"paragraph\" "
           "style:parent-style-name=\"Standard\" "
           "style:class=\"chapter\"><style:paragraph-properties "
           "fo:text-align=\"center\" fo:margin-bottom=\"4mm\" fo:line-height=\"120%\" "
           "fo:keep-with-next=\"always\"/><style:text-properties" +
           fontProperties(doc, Face::Han) + sizeProperties(doc.titlePoints) +
           " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\"/></style:style>"
           "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:default-outline-level=\"2\" style:class=\"text\"><style:paragraph-properties "
           "fo:margin-top=\"3mm\" fo:margin-bottom=\"1.5mm\" fo:line-height=\"120%\" "
           "fo:keep-with-next=\"always\"/>"
           "<style:text-properties" +
           sizeProperties(doc.headingPoints) +
           " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\"/></style:style>"
           "<style:style style:name=\"Heading_20_3\" style:display-name=\"Heading 3\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Heading_20_2\" "
           "style:default-outline-level=\"3\" style:class=\"text\"/>"
           "<style:style style:name=\"Table_20_Contents\" style:display-name=\"Table Contents\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:class=\"extra\"><style:paragraph-properties "
           "fo:margin-bottom=\"0mm\" fo:line-height=\"120%\"/></style:style>"
           "<style:style style:name=\"Page_20_Furniture\" style:display-name=\"Page Furniture\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:class=\"extra\"><style:paragraph-properties fo:text-align=\"center\"/>"
           "<style:text-properties" +
           sizeProperties(doc.smallPoints + 1) + "/></style:style>" + textStyle("IPA", "IPA", ipa) +
           textStyle("Han", "Han", fontProperties(doc, Face::Han)) +
           textStyle("Note", "Note", sizeProperties(doc.smallPoints)) +
           textStyle("Bai", "白读", underline + "single\"") +
           textStyle("Wen", "文读", underline + "double\"") +
           textStyle("Tone", "Tone", ipa + " style:text-position=\"super 58%\"") +
           "<text:outline-style style:name=\"Outline\">"
           "<text:outline-level-style text:level=\"2\" style:num-format=\"\"/>"
           "</text:outline-style>"
           "</office:styles><office:automatic-styles><style:page-layout "
           "style:name=\"Page\"><style:page-layout-properties fo:page-width=\"" +
           number(page.widthMm) + "mm\" fo:page-height=\"" + number(page.heightMm) +
           "mm\" style:print-orientation=\"portrait\" fo:margin-top=\"" +
           (doc.runningHead ? foot : margin) + "\" fo:margin-bottom=\"" + foot +
           "\" fo:margin-left=\"" + margin + "\" fo:margin-right=\"" + margin +
           "\"/><style:header-style><style:header-footer-properties fo:min-height=\"0mm\" "
           "fo:margin-bottom=\"" +
           foot +
           "\"/></style:header-style><style:footer-style><style:header-footer-properties "
           "fo:min-height=\"0mm\" fo:margin-top=\"" +
           foot +
           "\"/></style:footer-style></style:page-layout></office:automatic-styles>"
           "<office:master-styles>"
           "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\">" +
           furniture +
           "</style:master-page>"
           "</office:master-styles></office:document-styles>";
}

std::string metaPart(const Document &doc)
{
    std::string title;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Title)
            appendXmlEscaped(title, plainText(b.runs));
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta") +
           namespaces + "><office:meta><meta:generator>Tongyin</meta:generator><dc:title>" + title +
           "</dc:title></office:meta></office:document-meta>";
}

}  // namespace

RenderResult renderOdt(const Document &doc)
{
    std::vector<ZipEntry> parts;
    parts.push_back({"mimetype", "application/vnd.oasis.opendocument.text", true});
    parts.push_back(
        {"META-INF/manifest.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.3\">"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
         "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
         "<manifest:file-entry manifest:full-path=\"content.xml\" "
         "manifest:media-type=\"text/xml\"/>"
         "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
         "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
         "</manifest:manifest>"});
    parts.push_back({"content.xml", {}, false, [&doc] { return contentPieces(doc); }});
    parts.push_back({"styles.xml", stylesPart(doc)});
    parts.push_back({"meta.xml", metaPart(doc)});
    RenderResult r;
    if (!buildZip(parts, r.bytes))
        return failed(Format::Odt);
    r.ok = true;
    return r;
}

}  // namespace tongyin::publish::detail
