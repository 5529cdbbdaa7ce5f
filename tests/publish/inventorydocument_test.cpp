// The inventory tables and the 声韵配合表 as documents: their blocks, the finals by medial class,
// a wide table split by column groups, and the files read back.
#include <gtest/gtest.h>

#include "engine/texts.h"
#include "publish/inventorydocument.h"
#include "publish/texts.h"
#include "publishsupport.h"

namespace tongyin::publish {
namespace {

const char *const records = "ID\tzimu\tsheng\tyun\tdiao\n"
                            "1\t巴\tp\ta\t55\n2\t疤\tp\ta\t55\n3\t爸\tp\ta\t21\n"
                            "4\t家\tk\tia\t55\n5\t瓜\tk\tua\t55\n6\t靴\th\tyɛ\t55\n"
                            "7\t八\tp\tat\t3\n8\t唔\tØ\tm̩\t21\n9\t\tp\tua\t21\n";

std::string cell(const Runs &runs) { return engine::toUtf8(plainText(runs)); }

// The table's rows as text, cells joined by '|'.
std::vector<std::string> rowsOf(const Block &b)
{
    std::vector<std::string> out;
    for (const auto &row : b.rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + cell(row[i]);
        out.push_back(line);
    }
    return out;
}

std::vector<const Block *> tables(const Document &doc)
{
    std::vector<const Block *> out;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Table)
            out.push_back(&b);
    return out;
}

class InventoryDocument : public ::testing::Test {
protected:
    void SetUp() override { state = test::sortedState(records, 0); }
    engine::WorkflowState state;
};

TEST_F(InventoryDocument, ThreeTablesInOrderListOrder)
{
    InventoryOptions o;
    o.title = u"某方言";
    o.grids = false;
    for (const bool byClass : {true, false}) {
        o.finalsByClass = byClass;
        const Document doc = inventoryDocument(state.table, state.orders, o);
        ASSERT_FALSE(doc.blocks.empty());
        EXPECT_EQ(doc.blocks[0].kind, Block::Kind::Title);
        const auto t = tables(doc);
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(rowsOf(*t[0]), (std::vector<std::string>{"声母|字数|例字", "p|5|巴疤爸八",
                                                           "k|2|家瓜", "h|1|靴", "Ø|1|唔"}));
        EXPECT_EQ(rowsOf(*t[2]), (std::vector<std::string>{"声调|字数|例字", "55|5|巴疤家瓜",
                                                           "21|3|爸唔", "3|1|八"}));
        const std::vector<std::string> finals =
            byClass
                ? std::vector<std::string>{"呼|韵母|字数|例字", "开口|a|3|巴疤爸", "|at|1|八",
                                           "齐齿|ia|1|家",      "合口|ua|2|瓜",    "撮口|yɛ|1|靴",
                                           "其他|m̩|1|唔"}
                : std::vector<std::string>{"韵母|字数|例字", "a|3|巴疤爸", "ia|1|家", "ua|2|瓜",
                                           "yɛ|1|靴",        "at|1|八",    "m̩|1|唔"};
        EXPECT_EQ(rowsOf(*t[1]), finals) << byClass;
    }
}

// The grids: initials by place (rows) and manner (columns), the zero initial a row of its own;
// h with the velars; finals by class (columns) and rhyme (rows: a ia ua share one), syllabic
// consonants after the rest; each cell the value and its first two examples. The finals' rows by
// coda first, or by nucleus first where asked.
TEST_F(InventoryDocument, GridsOfPlaceMannerAndClass)
{
    InventoryOptions o;
    const Document doc = inventoryDocument(state.table, state.orders, o);
    const auto t = tables(doc);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(rowsOf(*t[0]), (std::vector<std::string>{"|不送气塞音|清擦音", "双唇|p 巴疤|",
                                                       "舌根|k 家瓜|h 靴", "零声母|Ø 唔|"}));
    EXPECT_EQ(rowsOf(*t[2]),
              (std::vector<std::string>{"开口呼|齐齿呼|合口呼|撮口呼|其他", "a 巴疤|ia 家|ua 瓜||",
                                        "|||yɛ 靴|", "at 八||||", "||||m̩ 唔"}));
    const engine::WorkflowState yue = test::sortedState("ID\tzimu\tsheng\tyun\tdiao\n"
                                                        "1\t三\ts\tam\t55\n2\t心\ts\tɐm\t55\n"
                                                        "3\t山\ts\tan\t55\n4\t新\ts\tɐn\t55\n"
                                                        "5\t沙\ts\ta\t55\n6\t西\ts\tɐi\t55\n"
                                                        "7\t生\ts\taŋ\t55\n8\t笙\ts\tɐŋ\t55\n",
                                                        0);
    auto firstColumn = [](const Block &b) {
        std::string out;
        for (std::size_t r = 1; r < b.rows.size(); ++r)
            out += cell(b.rows[r][0]).substr(0, cell(b.rows[r][0]).find(' ')) + " ";
        return out;
    };
    EXPECT_EQ(firstColumn(finalsGrid(yue.table, yue.orders.finalOrder, false)),
              "a ɐi am ɐm an ɐn aŋ ɐŋ ");
    EXPECT_EQ(firstColumn(finalsGrid(yue.table, yue.orders.finalOrder, true)),
              "a am an aŋ ɐi ɐm ɐn ɐŋ ");

    // Each initial in its manner's column whatever its rank in its place's order (the nasal and
    // the lateral come before the affricate there); the glides in a row before the glottals.
    const engine::WorkflowState more = test::sortedState("ID\tzimu\tsheng\tyun\tdiao\n"
                                                         "1\t丝\ts\ti\t55\n2\t李\tl\ti\t55\n"
                                                         "3\t资\tts\ti\t55\n4\t衣\tj\ti\t55\n"
                                                         "5\t乌\tw\tu\t55\n6\t鸭\tʔ\ta\t55\n"
                                                         "7\t拿\tn\ta\t55\n8\t他\ttʰ\ta\t55\n",
                                                         0);
    EXPECT_EQ(rowsOf(initialsGrid(more.table, more.orders.initialOrder)),
              (std::vector<std::string>{"|不送气塞音|送气塞音|不送气塞擦音|鼻音|清擦音|边音|半元音",
                                        "舌尖||tʰ 他|ts 资|n 拿|s 丝|l 李|",
                                        "半元音|||||||j 衣  w 乌", "喉|ʔ 鸭||||||"}));
}

struct SplitCase {
    const char *name;
    bool byClass;
    std::size_t columns;
    std::vector<std::string> heads;  // each table's head row
};

class CombinationsDocument : public InventoryDocument,
                             public ::testing::WithParamInterface<SplitCase> {};

TEST_P(CombinationsDocument, SplitsByColumnGroups)
{
    const SplitCase &c = GetParam();
    CombinationOptions o;
    o.finalsByClass = c.byClass;
    o.columnsPerTable = c.columns;
    const Document doc = combinationsDocument(state.table, state.orders, o);
    std::vector<std::string> heads;
    for (const Block *t : tables(doc)) {
        heads.push_back(rowsOf(*t).front());
        EXPECT_EQ(t->rows.size(), 1 + state.orders.initialOrder.size()) << "a row per initial";
    }
    EXPECT_EQ(heads, c.heads);
    if (c.byClass) {
        // Each page of whole classes is headed by their names.
        std::vector<std::string> names;
        for (const Block &b : doc.blocks)
            if (b.kind == Block::Kind::Paragraph)
                names.push_back(cell(b.runs));
        EXPECT_EQ(names, (std::vector<std::string>{"开口", "齐齿、合口", "撮口、其他"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CombinationsDocument,
    ::testing::Values(
        SplitCase{"OneTable", false, 0, {"声\\韵|a|ia|ua|yɛ|at|m̩"}},
        SplitCase{"ClassesKeptWhole", true, 2, {"声\\韵|a|at", "声\\韵|ia|ua", "声\\韵|yɛ|m̩"}},
        SplitCase{"PlainColumnsCut", false, 4, {"声\\韵|a|ia|ua|yɛ", "声\\韵|at|m̩"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InventoryDocument, CellsHoldExamplesPerToneOrCounts)
{
    CombinationOptions o;
    o.finalsByClass = false;
    // One example a cell by default: the first tone's character, a mark where no record of the
    // cell has one (p ua); a mark in every cell, chosen; or every tone's piece (a syllable
    // table), where a record without a character still makes its tone a piece, with nothing
    // set after it.
    const struct {
        CombinationCells cells;
        const char *p;
        const char *k;
    } cases[] = {
        {CombinationCells::Example, "p|巴||＋||八|", "k||家|瓜|||"},
        {CombinationCells::Mark, "p|＋||＋||＋|", "k||＋|＋|||"},
        {CombinationCells::Syllables, "p|[55]巴[21]爸||[21]||[3]八|", "k||[55]家|[55]瓜|||"},
    };
    for (const auto &c : cases) {
        o.cells = c.cells;
        const Document doc = combinationsDocument(state.table, state.orders, o);
        const auto rows = rowsOf(*tables(doc).front());
        EXPECT_EQ(rows[1], c.p);
        EXPECT_EQ(rows[2], c.k);
    }
    o.content = engine::CellContent::Counts;
    const Document doc = combinationsDocument(state.table, state.orders, o);
    const auto rows = rowsOf(*tables(doc).front());
    EXPECT_EQ(rows[1], "p|3||1||1|");
}

// The tables' document takes the notation, the 调类 names and the legend: the tones table gets
// a 调类 column, the tones of the 声韵配合表's syllables are in the notation, and the legend
// says what the mark stands for.
TEST_F(InventoryDocument, NotationNamesAndLegend)
{
    PublishOptions o;
    o.contents = Contents::Inventory;
    o.notation = Notation::Superscript;
    o.toneNames = u"阴平 阳平";
    Document doc = tablesDocument(state.table, state.orders, o);
    const Block &tones = *tables(doc).back();
    const auto rows = rowsOf(tones);
    EXPECT_EQ(rows[0].substr(0, std::string("调类|").size()), "调类|");
    EXPECT_EQ(rows[1].substr(0, std::string("阴平|⁵⁵|").size()), "阴平|⁵⁵|") << rows[1];
    o.contents = Contents::Combinations;
    o.cells = CombinationCells::Syllables;
    doc = tablesDocument(state.table, state.orders, o);
    EXPECT_EQ(rowsOf(*tables(doc).front())[1].find("[55]"), std::string::npos);
    o.cells = CombinationCells::Mark;
    doc = tablesDocument(state.table, state.orders, o);
    bool said = false;
    for (const Block &b : doc.blocks)
        said = said || plainText(b.runs) == texts::legendCombinationMark;
    EXPECT_TRUE(said);
}

// ---- Written and read back ---------------------------------------------------------------

std::string squeezed(std::string_view s)
{
    std::string out;
    if (s.substr(0, 3) == "\xEF\xBB\xBF")
        s.remove_prefix(3);
    for (const char c : s)
        if (static_cast<unsigned char>(c) > 0x20)
            out += c;
    return out;
}

std::string allText(const Document &doc)
{
    std::string out;
    for (const Block &b : doc.blocks) {
        out += cell(b.runs);
        for (const auto &row : b.rows)
            for (const Runs &r : row)
                out += cell(r);
    }
    return squeezed(out);
}

struct ReadCase {
    const char *name;
    Contents contents;
    Format format;
};

class TablesReadBack : public InventoryDocument, public ::testing::WithParamInterface<ReadCase> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(TablesReadBack, GivesEveryCell)
{
    const ReadCase &c = GetParam();
    test::TempDir dir;
    const auto file = dir / ("out." + formatName(c.format));
    PublishOptions o;
    o.contents = c.contents;
    o.title = u"标题";
    const WriteResult w = exportTables(state.table, state.orders, o, c.format, file);
    ASSERT_TRUE(w.ok) << engine::toUtf8(w.message);
    const Document expected = tablesDocument(state.table, state.orders, o);
    std::string read;
    if (c.format == Format::Txt) {
        read = test::readFile(file);
    } else {
        if (!test::havePythonModule("docx"))
            GTEST_SKIP() << "Debian's python3 has no module docx: the file is not read back";
        const auto out = test::commandOutput(
            std::string(test::debianPython) + " " +
            test::quoted(test::sourceDir() / "tests" / "publish" / "readers" / "docx_text.py") +
            " " + test::quoted(file));
        ASSERT_TRUE(out.has_value());
        read = out->substr(0, out->rfind("FONTS:"));
    }
    // The reader marks small runs ~{…}.
    std::string plain;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read.compare(i, 2, "~{") == 0) {
            ++i;
            continue;
        }
        if (read[i] != '}')
            plain += read[i];
    }
    EXPECT_EQ(squeezed(plain), allText(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TablesReadBack,
    ::testing::Values(ReadCase{"InventoryTxt", Contents::Inventory, Format::Txt},
                      ReadCase{"InventoryDocx", Contents::Inventory, Format::Docx},
                      ReadCase{"CombinationsTxt", Contents::Combinations, Format::Txt},
                      ReadCase{"CombinationsDocx", Contents::Combinations, Format::Docx}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TablesExport, NoRecordsIsRefusedAndWritesNothing)
{
    test::TempDir dir;
    const engine::SyllableTable empty;
    PublishOptions o;
    o.contents = Contents::Combinations;
    const WriteResult w = exportTables(empty, {}, o, Format::Txt, dir / "x.txt");
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.message, texts::exportNoRecords);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
}

}  // namespace
}  // namespace tongyin::publish
