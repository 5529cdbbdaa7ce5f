// A sheet parsed in pieces on several threads gives exactly what the one-thread streaming
// parse gives: the same table, or the same error, whatever the rows, the markup between them
// or the damage in them. Small sheets are made to take the threaded path by lowering its
// thresholds.
#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>
#include <variant>

#include "datasource/excel/ooxmlpieces.h"
#include "datasource/excel/ooxmlworkbook.h"
#include "datasource/excel/zippackage.h"
#include "engine/text.h"
#include "support/testsupport.h"

namespace tongyin::datasource {
namespace {

using excel::OoxmlWorkbook;
using excel::SheetReadOptions;

std::string sheetOf(const std::string &rows, const std::string &head = "<worksheet><sheetData>",
                    const std::string &tail = "</sheetData></worksheet>")
{
    return head + rows + tail;
}

void writeWorkbook(const std::filesystem::path &path, const std::string &sheet)
{
    const std::map<std::string, std::string> parts{
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/s.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml",
         "<sst><si><t>甲</t></si><si><r><t>乙</t></r><r><t>丙</t></r></si></sst>"},
        {"xl/worksheets/s.xml", sheet}};
    int error = 0;
    zip_t *zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, text] : parts)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, text.data(), text.size(), 0),
                     ZIP_FL_OVERWRITE);
    ASSERT_EQ(zip_close(zip), 0);
}

// The table with its field names, or the error's message.
using Table = std::pair<std::vector<Text>, std::vector<std::vector<Value>>>;
using Outcome = std::variant<Table, Text>;

Outcome read(const std::filesystem::path &path, const SheetReadOptions &options)
{
    try {
        OoxmlWorkbook book(path.string(), options);
        std::vector<Text> names;
        for (const auto &f : book.fields(u"S"))
            names.push_back(f.name);
        TableData data = book.readTable(u"S");
        // The stream hands out the same rows (empty text for no value).
        const auto stream = book.streamTable(u"S");
        EXPECT_EQ(stream->rowCount(), data.rows.size());
        std::vector<std::size_t> all(names.size());
        for (std::size_t k = 0; k < all.size(); ++k)
            all[k] = k;
        std::vector<TextView> cells(all.size());
        for (const auto &row : data.rows) {
            if (!stream->next(all.data(), all.size(), cells.data()))
                break;
            for (std::size_t k = 0; k < all.size(); ++k)
                EXPECT_EQ(cells[k], TextView(row[k].value_or(Text())));
        }
        EXPECT_FALSE(stream->next(all.data(), all.size(), cells.data()));
        return Table{std::move(names), std::move(data.rows)};
    } catch (const DataError &e) {
        return e.message();
    }
}

// The threaded parse alone, with the workbook's shared strings: its table (or the error that
// making it raises), or nothing where it leaves the sheet to the streaming parse.
std::optional<Outcome> readPiecesOnly(const std::filesystem::path &path,
                                      const SheetReadOptions &options)
{
    excel::SharedStrings strings;
    strings.add(u"甲");
    strings.add(u"乙丙");
    const std::vector<bool> dateStyles;
    excel::SheetContext context;
    context.strings = &strings;
    context.dateStyles = &dateStyles;
    const excel::ZipPackage package(path.string());
    auto grid = excel::readSheetInPieces(package, "xl/worksheets/s.xml", context, options);
    if (!grid)
        return std::nullopt;
    try {
        TableData data = grid->table(true);
        std::vector<Text> names;
        for (const auto &f : data.fields)
            names.push_back(f.name);
        return Table{std::move(names), std::move(data.rows)};
    } catch (const DataError &e) {
        return e.message();
    }
}

SheetReadOptions streaming()
{
    SheetReadOptions o;
    o.parallelFromBytes = UINT64_MAX;
    return o;
}

SheetReadOptions inPieces(unsigned threads, std::size_t pieceBytes)
{
    SheetReadOptions o;
    o.parallelFromBytes = 0;
    o.pieceBytes = pieceBytes;
    o.threads = threads;
    return o;
}

// Rows of shared, inline and plain values; `withRefs` puts r on every row and cell.
std::string manyRows(int count, bool withRefs)
{
    std::string out;
    for (int i = 1; i <= count; ++i) {
        const std::string r = std::to_string(i);
        const auto ref = [&](const char *col) {
            return withRefs ? std::string(" r=\"") + col + r + "\"" : "";
        };
        out += withRefs ? "<row r=\"" + r + "\">" : "<row>";
        out += "<c" + ref("A") + "><v>" + std::to_string(i * 37 % 1001) + "</v></c>";
        out += "<c" + ref("B") + " t=\"s\"><v>" + std::to_string(i % 2) + "</v></c>";
        out += "<c" + ref("C") + " t=\"inlineStr\"><is><t>字" + r +
               "</t><rPh><t>zi</t></rPh></is></c>";
        out += "</row>";
    }
    return out;
}

enum class Expect {
    Pieces,  // a sound sheet, read in pieces
    Table,   // a sound sheet (in pieces or not)
    Error,
};

struct Case {
    const char *name;
    std::string sheet;
    Expect expect;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    out.push_back({"RowsWithReferences", sheetOf(manyRows(400, true)), Expect::Pieces});
    out.push_back({"RowsWithoutReferences", sheetOf(manyRows(400, false)), Expect::Pieces});
    {
        // Rows without r after rows with r, gaps, a cell that moves the row on, a repeated
        // cell in a later piece, empty rows and a cell before the first row.
        std::string rows = "<c r=\"A1\"><v>h</v></c><row r=\"1\"><c r=\"B1\"><v>h2</v></c></row>";
        for (int i = 0; i < 300; ++i) {
            if (i % 7 == 0)
                rows += "<row r=\"" + std::to_string(3 * i + 2) + "\"><c><v>" + std::to_string(i) +
                        "</v></c></row>";
            else if (i % 7 == 1)
                rows += "<row><c r=\"B" + std::to_string(3 * i + 9) +
                        "\"><v>moved</v></c><c><v>next</v></c></row>";
            else if (i % 7 == 2)
                rows += "<row/><row></row>";
            else
                rows += "<row><c/><c t=\"b\"><v>1</v></c></row>";
        }
        rows += "<row r=\"5\"><c r=\"A5\"><v>again</v></c></row>";
        out.push_back({"SparseAndMixedRows", sheetOf(rows), Expect::Pieces});
    }
    {
        // "<row" where it is no row: in comments, CDATA, processing instructions and
        // attribute values, between rows and inside cells.
        std::string rows;
        for (int i = 1; i <= 300; ++i) {
            const std::string r = std::to_string(i);
            rows += "<!-- <row r=\"9999\"><c><v>no</v></c></row> --><?pi <row ?>";
            rows += "<row r=\"" + r + "\" x='a>b' y=\"<row&gt;\"><c r=\"A" + r +
                    "\" t=\"str\"><v><![CDATA[<row r=\"1\">]]>" + r + "</v></c></row>\n";
        }
        // '<' is not allowed in an attribute value: make it well-formed.
        for (std::size_t p; (p = rows.find("y=\"<row")) != std::string::npos;)
            rows.replace(p, 7, "y=\"&lt;row");
        out.push_back({"RowInsideOtherMarkup", sheetOf(rows), Expect::Pieces});
    }
    {
        // A long inline text and a long CDATA run across several inflate buffers.
        std::string rows = "<row r=\"1\"><c t=\"inlineStr\"><is><t>" + std::string(700000, 'x') +
                           "</t></is></c></row>" + manyRows(50, false) +
                           "<row><c t=\"str\"><v><![CDATA[" + std::string(400000, 'y') +
                           "]]></v></c></row>";
        out.push_back({"TokensAcrossBuffers", sheetOf(rows), Expect::Pieces});
    }
    out.push_back(
        {"PrefixedElements",
         sheetOf("<x:row r=\"1\"><x:c><x:v>1</x:v></x:c></x:row>" + manyRows(100, true),
                 "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData>", "</x:sheetData></x:worksheet>"),
         Expect::Pieces});
    out.push_back(
        {"ByteOrderMarkAndDeclaration",
         sheetOf(manyRows(100, true),
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><worksheet><sheetData>"),
         Expect::Pieces});
    // Cut or not, these read as the streaming parse reads them.
    out.push_back({"OtherEncoding",
                   sheetOf(manyRows(100, true) + "<row><c t=\"str\"><v>\xE9</v></c></row>",
                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData>"),
                   Expect::Table});
    // Many read-ahead buffers, far more pieces than are let out at once; then damage after
    // many of them are in the grid.
    out.push_back({"ManyBuffers", sheetOf(manyRows(20000, true)), Expect::Pieces});
    out.push_back(
        {"DamageAfterManyBuffers",
         sheetOf(manyRows(20000, false) + "<row><c><v>1</v></x></row>" + manyRows(10, false)),
         Expect::Error});
    // Cuts in the wrong place (a "<row" after '>' inside a comment, an end tag of sheetData
    // in a comment after it) make a piece or the skeleton fail: the streaming parse reads it.
    out.push_back(
        {"RowAfterMarkupInsideAComment",
         sheetOf(manyRows(100, true) + "<!-- <b><row r=\"900\"><c><v>no</v></c></row> -->" +
                 manyRows(100, false)),
         Expect::Table});
    out.push_back({"EndTagInACommentAfter",
                   sheetOf(manyRows(100, true), "<worksheet><sheetData>",
                           "</sheetData><!-- </sheetData> --></worksheet>"),
                   Expect::Table});
    out.push_back({"LongComment",
                   sheetOf(manyRows(50, true) + "<!--" + std::string(1100000, 'c') + "-->"),
                   Expect::Table});
    out.push_back({"Doctype",
                   sheetOf(manyRows(100, true), "<!DOCTYPE worksheet><worksheet><sheetData>"),
                   Expect::Error});
    out.push_back(
        {"SecondSheetData",
         sheetOf(manyRows(100, true), "<worksheet><sheetData>",
                 "</sheetData><sheetData><row><c><v>late</v></c></row></sheetData></worksheet>"),
         Expect::Table});
    // Damage deep inside, at the edges and after the end.
    out.push_back(
        {"MismatchedTagDeepInside",
         sheetOf(manyRows(200, true) + "<row><c><v>1</v></x></row>" + manyRows(200, true)),
         Expect::Error});
    out.push_back({"UndefinedEntity",
                   sheetOf(manyRows(200, false) + "<row><c t=\"str\"><v>&bad;</v></c></row>"),
                   Expect::Error});
    out.push_back({"UnclosedRowAtTheEnd", sheetOf(manyRows(200, true) + "<row>"), Expect::Error});
    out.push_back({"CutShort",
                   sheetOf(manyRows(200, true), "<worksheet><sheetData>", "</sheetData>"),
                   Expect::Error});
    out.push_back({"JunkAfterTheRoot",
                   sheetOf(manyRows(200, true), "<worksheet><sheetData>",
                           "</sheetData></worksheet><worksheet/>"),
                   Expect::Error});
    out.push_back({"BadByteDeepInside",
                   sheetOf(manyRows(200, true) + "<row><c t=\"str\"><v>\xFF</v></c></row>"),
                   Expect::Error});
    // Ranges too large to make a table: by references, and by counting rows without any.
    out.push_back(
        {"RangeByReferences",
         sheetOf(manyRows(100, true) + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>z</v></c></row>"),
         Expect::Error});
    {
        std::string rows = manyRows(10, false);
        for (int i = 0; i < 1048576; ++i)
            rows += "<row/>";
        out.push_back({"RowsCountedPastTheLast", sheetOf(rows + "<row><c><v>z</v></c></row>"),
                       Expect::Error});
    }
    return out;
}

class InPieces : public testing::TestWithParam<Case> {};

TEST_P(InPieces, GivesWhatTheStreamingParseGives)
{
    test::TempDir dir;
    const auto path = dir / "s.xlsx";
    writeWorkbook(path, GetParam().sheet);
    const Outcome expected = read(path, streaming());
    for (const unsigned threads : {2u, 7u}) {
        EXPECT_EQ(read(path, inPieces(threads, 1)), expected) << threads << " threads";
        const auto pieces = readPiecesOnly(path, inPieces(threads, 1));
        if (pieces) {
            EXPECT_EQ(*pieces, expected) << threads << " threads";
        }
        if (GetParam().expect == Expect::Pieces) {
            EXPECT_TRUE(pieces) << threads << " threads";
        }
    }
    EXPECT_EQ(std::holds_alternative<Text>(expected), GetParam().expect == Expect::Error);
}

INSTANTIATE_TEST_SUITE_P(Sheets, InPieces, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tongyin::datasource
