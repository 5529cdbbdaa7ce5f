// Sheets read as they stream: cells that come in reading order go straight into rows, any
// other order falls back to sorting, and a sheet much larger than one read-ahead buffer
// reads whole or is refused, however far into it the damage lies.
#include <gtest/gtest.h>

#include <optional>
#include <zip.h>

#include <map>

#include "datasource/excel/excelreader.h"
#include "datasource/excel/sheetgrid.h"
#include "datasource/texts.h"
#include "support/testsupport.h"

namespace tongyin::datasource {
namespace {

using excel::SheetGrid;

const Value none = std::nullopt;

struct OrderCase {
    const char *name;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, Text>> cells;
    std::vector<Text> fields;
    std::vector<std::vector<Value>> rows;
};

class GridOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(GridOrder, GivesTheSameTableAsAnyOtherOrder)
{
    SheetGrid grid, streamed;
    for (const auto &[r, c, t] : GetParam().cells) {
        grid.set(r, c, t);
        streamed.set(r, c, t);
    }
    const TableData data = grid.table(true);
    std::vector<Text> names;
    for (const auto &f : data.fields)
        names.push_back(f.name);
    EXPECT_EQ(names, GetParam().fields);
    EXPECT_EQ(data.rows, GetParam().rows);
    // What a stream hands out row by row: the same values, empty for none.
    streamed.finish();
    ASSERT_EQ(streamed.rowCount(), GetParam().rows.size());
    for (std::size_t r = 0; r < streamed.rowCount(); ++r)
        for (std::size_t f = 0; f < names.size(); ++f)
            EXPECT_EQ(streamed.value(r, f), GetParam().rows[r][f].value_or(Text()))
                << "row " << r << " field " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GridOrder,
    testing::Values(
        // Short rows are filled out, empty rows between kept, rows after the last value not.
        OrderCase{
            "RowsOfEveryLength",
            {{0, 0, u"a"}, {0, 1, u"b"}, {0, 2, u"c"}, {1, 1, u"x"}, {3, 0, u"y"}, {3, 2, u""}},
            {u"a", u"b", u"c"},
            {{none, u"x", none}, {none, none, none}, {u"y", none, none}}},
        OrderCase{"LaterRowWiderThanTheHeader",
                  {{1, 1, u"h"}, {2, 1, u"p"}, {2, 3, u"q"}},
                  {u"h", u"F2", u"F3"},
                  {{u"p", none, u"q"}}},
        // In order for a while, then a cell left of the first: the same table as sorted.
        OrderCase{"LeftOfTheFirstAfterSomeRows",
                  {{0, 1, u"h1"}, {0, 2, u"h2"}, {1, 1, u"v"}, {2, 0, u"w"}},
                  {u"F1", u"h1", u"h2"},
                  {{none, u"v", none}, {u"w", none, none}}},
        OrderCase{"BackToAnEarlierRow",
                  {{0, 0, u"h"}, {1, 0, u"a"}, {2, 0, u"b"}, {1, 0, u"c"}},
                  {u"h"},
                  {{u"c"}, {u"b"}}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

TEST(GridOrder, WideGapKeepsEveryColumn)
{
    SheetGrid grid;
    grid.set(0, 0, u"h");
    grid.set(1, 0, u"a");
    grid.set(1, 40, u"z");
    const TableData data = grid.table(true);
    ASSERT_EQ(data.fields.size(), 41u);
    EXPECT_EQ(data.fields[40].name, u"F41");
    ASSERT_EQ(data.rows.size(), 1u);
    EXPECT_EQ(data.rows[0][0], Value(u"a"));
    EXPECT_EQ(data.rows[0][40], Value(u"z"));
}

// A range that grows past the limit in reading order is refused, even when later cells
// would have gone back inside it.
TEST(GridOrder, RefusesARangeThatGrowsTooLarge)
{
    SheetGrid grid;
    grid.set(0, 0, u"a");
    for (std::uint32_t r = 1; r < 20; ++r)
        grid.set(r * 60000, 255, u"b");
    EXPECT_THROW(grid.table(false), DataError);
}

using Parts = std::map<std::string, std::string>;

std::string zipBytes(const Parts &parts)
{
    test::TempDir dir;
    const auto path = dir / "z.zip";
    int error = 0;
    zip_t *zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const auto &[name, text] : parts)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, text.data(), text.size(), 0),
                     ZIP_FL_OVERWRITE);
    EXPECT_EQ(zip_close(zip), 0);
    return test::readFile(path);
}

constexpr int bigRows = 15000;  // about 1 MB of sheet: several read-ahead buffers

Parts bigWorkbook(const std::string &tail = "</sheetData></worksheet>")
{
    std::string sheet =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ID</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>字目</t></is></c></row>";
    for (int i = 0; i < bigRows; ++i) {
        const std::string r = std::to_string(i + 2);
        // Deflates poorly, so that the compressed stream is long too.
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" +
                 std::to_string((long long)i * 7919 % 100003) + "</v></c><c r=\"B" + r +
                 "\" t=\"str\"><v>" + std::to_string((long long)i * 104729 % 1000003) +
                 "字</v></c></row>";
    }
    sheet += tail;
    return Parts{
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/s.xml"/></Relationships>)"},
        {"xl/worksheets/s.xml", sheet}};
}

TEST(OoxmlStreaming, ReadsASheetOfManyBuffers)
{
    test::TempDir dir;
    const auto path = dir / "big.xlsx";
    test::writeFile(path, zipBytes(bigWorkbook()));
    const auto reader = openOoxmlWorkbook(path.string());
    const TableData data = reader->readTable(u"S");
    ASSERT_EQ(data.rows.size(), std::size_t(bigRows));
    const int i = bigRows - 1;
    EXPECT_EQ(data.rows.back()[0],
              Value(engine::fromUtf8(std::to_string((long long)i * 7919 % 100003))));
    EXPECT_EQ(data.rows.back()[1],
              Value(engine::fromUtf8(std::to_string((long long)i * 104729 % 1000003) + "字")));
}

// The code, detail and place of a refusal.
struct Refusal {
    engine::DataErrorCode code;
    Text detail;
    Text where;
    bool operator==(const Refusal &) const = default;
};

Refusal bad(engine::DataErrorCode code, texts::T detail, const char *part = "")
{
    return Refusal{code, Text(detail), engine::fromUtf8(part)};
}

struct DamageCase {
    const char *name;
    std::function<std::string()> bytes;
    std::optional<Refusal> refusal;  // nothing: any DataError
};

class OoxmlStreamingDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(OoxmlStreamingDamage, IsRefusedAfterWhatCameBefore)
{
    test::TempDir dir;
    const auto path = dir / "bad.xlsx";
    test::writeFile(path, GetParam().bytes());
    try {
        const auto reader = openOoxmlWorkbook(path.string());
        reader->readTable(u"S");
        FAIL() << "read without complaint";
    } catch (const DataError &e) {
        if (GetParam().refusal) {
            EXPECT_TRUE((Refusal{e.code(), e.detail(), e.where()} == *GetParam().refusal))
                << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, OoxmlStreamingDamage,
    testing::Values(
        DamageCase{"MalformedNearTheEnd",
                   [] { return zipBytes(bigWorkbook("</sheetData></row></worksheet>")); },
                   bad(engine::DataErrorCode::Damaged, texts::excelBadXml, "xl/worksheets/s.xml")},
        // Bytes of the compressed sheet changed far from its start: inflating, the CRC or
        // the XML fails there, after many buffers went through the parser.
        DamageCase{"CorruptFarIntoTheStream",
                   [] {
                       std::string z = zipBytes(bigWorkbook());
                       const std::size_t at = z.find("xl/worksheets/s.xml") + 19 + z.size() / 2;
                       for (std::size_t k = 0; k < 64; ++k)
                           z[at + k] = char(z[at + k] ^ 0x5A);
                       return z;
                   },
                   std::nullopt},
        DamageCase{"TooManyCellsInAFarRow",
                   [] {
                       return zipBytes(bigWorkbook(
                           "<row r=\"1048576\"><c "
                           "r=\"XFD1048576\"><v>1</v></c></row></sheetData></worksheet>"));
                   },
                   bad(engine::DataErrorCode::TooLarge, texts::excelSheetTooLarge)}),
    [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tongyin::datasource
