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
    const std::string latin = escaped(doc.faces.of(face));
    const std::string asian = escaped(face == Face::Ipa ? doc.faces.han : doc.faces.of(face));
    return " style:font-name=\"" + latin + "\" style:font-name-asian=\"" + asian +
           "\" style:font-name-complex=\"" + latin + "\"";
}

std::string sizeProperties(double points)
{
    const std::string p = number(points) + "pt";
    return " fo:font-size=\"" + p + "\" style:font-size-asian=\"" + p +
           "\" style:font-size-complex=\"" + p + "\"";
}

// One automatic text style per distinct run style, named as they are first met.
class RunStyles {
public:
    explicit RunStyles(const Document &doc) : doc_(doc) {}

    const std::string &name(const Run &r)
    {
        const auto key = std::make_tuple(r.face, r.superscript, r.small, r.underline);
        auto it = names_.find(key);
        if (it != names_.end())
            return it->second;
        const std::string name = "T" + std::to_string(names_.size() + 1);
        definitions_ += "<style:style style:name=\"" + name +
                        "\" style:family=\"text\"><style:text-properties" +
                        fontProperties(doc_, r.face);
        if (r.small)
            definitions_ += sizeProperties(doc_.smallPoints);
        if (r.superscript)
            definitions_ += " style:text-position=\"super 58%\"";
        if (r.underline != Underline::None)
            definitions_ += std::string(" style:text-underline-style=\"solid\" "
                                        "style:text-underline-width=\"auto\" "
                                        "style:text-underline-color=\"font-color\" "
                                        "style:text-underline-type=\"") +
                            (r.underline == Underline::Double ? "double" : "single") + "\"";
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

void appendRuns(std::string &out, RunStyles &styles, const Runs &runs)
{
    for (const Run &r : runs) {
        out += "<text:span text:style-name=\"" + styles.name(r) + "\">";
        appendOdfText(out, r.text);
        out += "</text:span>";
    }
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
    for (const Block &b : doc.blocks) {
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
        const std::vector<double> weights = columnWeights(b);
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        s->tableStyles += "<style:style style:name=\"" + name +
                          "\" style:family=\"table\"><style:table-properties style:width=\"" +
                          number(textWidth) + "mm\" table:align=\"left\"/></style:style>";
        std::vector<std::string> columns;
        for (std::size_t c = 0; c < weights.size(); ++c) {
            const std::string column = name + "." + std::to_string(c + 1);
            s->tableStyles += "<style:style style:name=\"" + column +
                              "\" style:family=\"table-column\"><style:table-column-properties "
                              "style:column-width=\"" +
                              number(textWidth * weights[c] / total) + "mm\"/></style:style>";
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
               "style:family=\"table-cell\"><style:table-cell-properties "
               "fo:padding=\"0.6mm\" fo:border=\"0.5pt solid #000000\"/></style:style>"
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
            out += "<text:h text:style-name=\"Heading_20_2\" text:outline-level=\"2\">";
            appendRuns(out, s->styles, b.runs);
            out += "</text:h>";
            break;
        case Block::Kind::Paragraph:
        case Block::Kind::Table:
            out += "<text:p text:style-name=\"Standard\">";
            appendRuns(out, s->styles, b.runs);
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
        for (const Runs &cell : b.rows[r]) {
            out += "<table:table-cell table:style-name=\"Cell\" "
                   "office:value-type=\"string\"><text:p text:style-name=\"Table_20_"
                   "Contents\">";
            appendRuns(out, s->styles, cell);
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

std::string stylesPart(const Document &doc)
{
    const PageMetrics page = pageMetrics(doc.page);
    const std::string margin = number(page.marginMm) + "mm";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
           namespaces + ">" + fontDecls(doc) +
           "<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties" +
           fontProperties(doc, Face::Ipa) + sizeProperties(doc.bodyPoints) +
           " fo:language=\"en\" fo:country=\"US\" style:language-asian=\"zh\" "
           "style:country-asian=\"CN\"/></style:default-style>"
           "<style:style style:name=\"Standard\" style:family=\"paragraph\" "
           "style:class=\"text\"><style:paragraph-properties fo:margin-top=\"0mm\" "
           "fo:margin-bottom=\"1mm\"/></style:style>"
           "<style:style style:name=\"Title\" style:family=\"paragraph\" "
           "style:parent-style-name=\"Standard\" "
           "style:class=\"chapter\"><style:paragraph-properties "
           "fo:text-align=\"center\" fo:margin-bottom=\"4mm\"/><style:text-properties" +
           fontProperties(doc, Face::Han) + sizeProperties(doc.titlePoints) +
           " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\"/></style:style>"
           "<style:style style:name=\"Heading_20_2\" style:display-name=\"Heading 2\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:default-outline-level=\"2\" style:class=\"text\"><style:paragraph-properties "
           "fo:margin-top=\"4mm\" fo:margin-bottom=\"2mm\" fo:keep-with-next=\"always\"/>"
           "<style:text-properties" +
           sizeProperties(doc.headingPoints) +
           " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\"/></style:style>"
           "<style:style style:name=\"Table_20_Contents\" style:display-name=\"Table Contents\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
           "style:class=\"extra\"><style:paragraph-properties "
           "fo:margin-bottom=\"0mm\"/></style:style>"
           "</office:styles><office:automatic-styles><style:page-layout "
           "style:name=\"Page\"><style:page-layout-properties fo:page-width=\"" +
           number(page.widthMm) + "mm\" fo:page-height=\"" + number(page.heightMm) +
           "mm\" style:print-orientation=\"portrait\" fo:margin-top=\"" + margin +
           "\" fo:margin-bottom=\"" + margin + "\" fo:margin-left=\"" + margin +
           "\" fo:margin-right=\"" + margin +
           "\"/></style:page-layout></office:automatic-styles><office:master-styles>"
           "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\"/>"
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
