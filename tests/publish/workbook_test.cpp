// The workbook as a user works with it, read back by openpyxl and by this project's own reader:
// its sheets, frozen heads, filters, numbers and paper; long rich texts; Excel's limits; and the
// file it writes beside the target, which a signal or a file-size limit never leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datasource/excel/excelreader.h"
#include "filesupport.h"
#include "publish/inventorydocument.h"
#include "publish/syllabary.h"
#include "publish/texts.h"
#include "publish/writer.h"
#include "publishsupport.h"

namespace tongyin::publish {
namespace {

using test::quoted;

const std::filesystem::path readers = test::sourceDir() / "tests" / "publish" / "readers";

// The workbook's sheets as tests/publish/readers/xlsx_sheets.py prints them; nothing (and the
// test skipped) without openpyxl.
std::optional<std::string> sheets(const std::filesystem::path &file)
{
    if (!test::havePythonModule("openpyxl"))
        return std::nullopt;
    return test::commandOutput(std::string(test::debianPython) + " " +
                               quoted(readers / "xlsx_sheets.py") + " " + quoted(file))
        .value_or("(openpyxl failed)");
}

#define READ_SHEETS_OR_SKIP(var, file)                                                             \
    const std::optional<std::string> var = sheets(file);                                           \
    if (!var)                                                                                      \
    GTEST_SKIP() << "Debian's python3 has no module openpyxl: the file is not read back"

using test::entries;

// Marks, a note, an ID that is no number, two finals with different tones.
const char *fixture = "ID\tzimu\tsheng\tyun\tdiao\n"
                      "1\t诗\ts\ti\t55\n"
                      "2\t史-\ts\ti\t35\n"
                      "3\t试=\ts\ti\t55\n"
                      "4\t尸(~体)\ts\ti\t55\n"
                      "x5\t巴\tp\ta\t33\n"
                      "6\t把\tp\ta\t55\n"
                      "7\t八\tp\ta\t33\n"
                      "8\t芭\tp\ta\t55\n";

std::string written(const Document &doc, const test::TempDir &dir, const std::string &name)
{
    const std::filesystem::path file = dir / name;
    const WriteResult r = writeDocument(doc, Format::Xlsx, file);
    EXPECT_TRUE(r.ok) << engine::toUtf8(r.message);
    return file.string();
}

TEST(Workbook, ListIsATableWithNumbersAndTheMarksInColumns)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.title = u"广州话";
    test::TempDir dir;
    const std::string file = written(listDocument(s.sorted, s.orders, o), dir, "list.xlsx");
    READ_SHEETS_OR_SKIP(read, file);
    // The head in the first row, frozen and filtered; the title in the page head. The legend
    // on a sheet of its own after it, headed by the title.
    EXPECT_EQ(*read, "sheet 同音字汇\n"
                     "freeze A2\n"
                     "filter A1:G9\n"
                     "paper 9\n"
                     "ID\t字目\t文白\t注\t声\t韵\t调\n"
                     "n:1\t诗\t\t\ts\ti\t55\n"
                     "n:3\t试\t文\t\ts\ti\t55\n"
                     "n:4\t尸\t\t(~体)\ts\ti\t55\n"
                     "n:2\t史\t白\t\ts\ti\t35\n"
                     "n:6\t把\t\t\tp\ta\t55\n"
                     "n:8\t芭\t\t\tp\ta\t55\n"
                     "x5\t巴\t\t\tp\ta\t33\n"
                     "n:7\t八\t\t\tp\ta\t33\n"
                     "sheet 凡例\nfreeze None\nfilter None\npaper 9\n"
                     "广州话\n"
                     "字下加单横线的是白读。\n"
                     "字下加双横线的是文读。\n"
                     "小字是注释或举例。\n");

    // This project's reader takes the sheet back as the table it is.
    const auto reader = datasource::openOoxmlWorkbook(file);
    const datasource::TableData t = reader->readTable(texts::workbookSheetName);
    std::vector<Text> names;
    for (const auto &f : t.fields)
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<Text>{u"ID", u"字目", u"文白", u"注", u"声", u"韵", u"调"}));
    ASSERT_EQ(t.rows.size(), 8u);
    EXPECT_EQ(t.rows[0][0], Text(u"1"));
    EXPECT_EQ(t.rows[1][2], Text(u"文"));
    EXPECT_EQ(t.rows[6][0], Text(u"x5"));
}

TEST(Workbook, TablesOfTheSyllabaryShareOneHeadAColumnPerTone)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.layout = Layout::Table;
    o.page = PageSize::B5;
    test::TempDir dir;
    const std::string file =
        written(syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o), dir,
                "table.xlsx");
    READ_SHEETS_OR_SKIP(read, file);
    // ISO B5 is Excel's paper 13 (34 is the B5 envelope); the final and the initial stay in
    // view; every table has every tone's column, in the tones' order.
    EXPECT_EQ(*read, "sheet 同音字汇\n"
                     "freeze C2\n"
                     "filter A1:E3\n"
                     "paper 13\n"
                     "韵\t声\t55\t35\t33\n"
                     "i\ts\t诗试尸(~体)\t史\n"
                     "a\tp\t把芭\t\t巴八\n"
                     "sheet 凡例\nfreeze None\nfilter None\npaper 13\n"
                     "字下加单横线的是白读。\n"
                     "字下加双横线的是文读。\n"
                     "小字是注释或举例。\n");
}

TEST(Workbook, EachTableOfTheChapterOnASheetOfItsOwn)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.contents = Contents::Inventory;
    test::TempDir dir;
    const std::string inventory = written(tablesDocument(s.table, s.orders, o), dir, "i.xlsx");
    o.contents = Contents::Combinations;
    const std::string combinations = written(tablesDocument(s.table, s.orders, o), dir, "c.xlsx");
    READ_SHEETS_OR_SKIP(read, inventory);
    // Each list in its sheet's first rows, its grid below it, the legend on a sheet of its own.
    EXPECT_EQ(*read, "sheet 声母\nfreeze A2\nfilter A1:C3\npaper 9\n"
                     "声母\t字数\t例字\n"
                     "s\tn:4\t诗史试尸\n"
                     "p\tn:4\t巴把八芭\n"
                     "\n"
                     "\t不送气塞音\t清擦音\n"
                     "双唇\tp 巴把\n"
                     "舌尖\t\ts 诗史\n"
                     "sheet 韵母\nfreeze A2\nfilter A1:D3\npaper 9\n"
                     "呼\t韵母\t字数\t例字\n"
                     "开口\ta\tn:4\t巴把八芭\n"
                     "齐齿\ti\tn:4\t诗史试尸\n"
                     "\n"
                     "开口呼\t齐齿呼\n"
                     "\ti 诗史\n"
                     "a 巴把\n"
                     "sheet 声调\nfreeze A2\nfilter A1:C4\npaper 9\n"
                     "声调\t字数\t例字\n"
                     "55\tn:5\t诗试尸把\n"
                     "35\tn:1\t史\n"
                     "33\tn:2\t巴八\n"
                     "sheet 凡例\nfreeze None\nfilter None\npaper 9\n"
                     "小字是注释或举例。\n");
    const auto c = sheets(combinations);
    EXPECT_NE(c->find("sheet 声韵配合表\nfreeze B"), std::string::npos) << *c;
    EXPECT_NE(c->find("声\\韵\ta\ti\n"), std::string::npos) << *c;
}

// A text of `count` runs, each a character of its own and underlined or not in turn.
Runs alternatingRuns(std::size_t count)
{
    Runs runs;
    for (std::size_t i = 0; i < count; ++i) {
        Run r{Text(1, static_cast<char16_t>(0x4E00 + i)), Face::Han};
        r.underline = i % 2 ? Underline::Single : Underline::None;
        runs.push_back(std::move(r));
    }
    return runs;
}

// The library counts a rich string's pieces in 8 bits: it refused 255 and 256 and looped for
// ever from 257. Each text is written whole, over as many cells below it as it needs.
class LongRichText : public ::testing::TestWithParam<std::tuple<bool, std::size_t>> {};

TEST_P(LongRichText, IsWrittenWholeAndReadsBack)
{
    const auto [inTable, count] = GetParam();
    Document doc;
    const Runs runs = alternatingRuns(count);
    if (inTable) {
        Block table;
        table.kind = Block::Kind::Table;
        table.rows = {{{publish::Run{u"字", Face::Han}}}, {runs}};
        doc.blocks.push_back(std::move(table));
    } else {
        doc.blocks.push_back(Block{Block::Kind::Heading, {publish::Run{u"ɐt", Face::Ipa}}, {}});
        doc.blocks.push_back(Block{Block::Kind::Paragraph, runs, {}});
    }
    test::TempDir dir;
    const std::string file = written(doc, dir, "long.xlsx");
    READ_SHEETS_OR_SKIP(read, file);
    // The rows after the heading (or the head), one after the other, are the text.
    std::istringstream lines(*read);
    std::string line, text;
    for (int skip = 0; skip < 5; ++skip)
        std::getline(lines, line);
    while (std::getline(lines, line))
        text += line;
    EXPECT_EQ(text, engine::toUtf8(plainText(runs)));
}

INSTANTIATE_TEST_SUITE_P(Runs, LongRichText,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(254, 255, 256, 257, 10000)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "cell_" : "line_") +
                                    std::to_string(std::get<1>(info.param));
                         });

// A table of one column and `rows` rows under its head.
Document tallTable(std::size_t rows)
{
    Document doc;
    Block table{Block::Kind::Table, {}, {}};
    table.rows.assign(rows + 1, std::vector<Runs>(1));
    table.rows[0][0] = {publish::Run{u"ID", Face::Han}};
    for (std::size_t i = 1; i <= rows; ++i)
        table.rows[i][0] = {publish::Run{engine::decimal(i), Face::Ipa}};
    doc.blocks.push_back(std::move(table));
    return doc;
}

TEST(Workbook, ExcelsLimitsAreNamedAndNothingIsLeft)
{
    struct Case {
        const char *name;
        Document doc;
        const char *limit;  // in the message; none: written
    };
    Document title, longest;
    title.blocks.push_back(
        Block{Block::Kind::Title, {publish::Run{Text(32768, u'字'), Face::Han}}, {}});
    title.blocks.push_back(Block{Block::Kind::Paragraph, {publish::Run{u"一", Face::Han}}, {}});
    longest.blocks.push_back(
        Block{Block::Kind::Title, {publish::Run{Text(32767, u'字'), Face::Han}}, {}});
    longest.blocks.push_back(Block{Block::Kind::Paragraph, {publish::Run{u"一", Face::Han}}, {}});
    // A table of the syllabary with a column for each of 16,383 tones, after its two keys.
    Document wide;
    wide.blocks.push_back(Block{Block::Kind::Heading, {publish::Run{u"a", Face::Ipa}}, {}});
    Block table;
    table.kind = Block::Kind::Table;
    table.workbook.keyHead = u"韵";
    table.workbook.cornerHead = u"声";
    table.rows.assign(2, std::vector<Runs>(16384));
    for (std::size_t c = 1; c < 16384; ++c)
        table.rows[0][c] = {publish::Run{engine::decimal(c), Face::Ipa}};
    wide.blocks.push_back(std::move(table));
    Case cases[] = {
        {"a title over a cell's 32,767 characters", std::move(title), "32,767"},
        {"a title of 32,767 characters", std::move(longest), nullptr},
        {"a head and 1,048,576 rows", tallTable(1048576), "1,048,576"},
        {"16,385 columns", std::move(wide), "16,384"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const WriteResult r = writeDocument(c.doc, Format::Xlsx, dir / "x.xlsx");
        if (!c.limit) {
            EXPECT_TRUE(r.ok) << engine::toUtf8(r.message);
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_NE(engine::toUtf8(r.message).find(c.limit), std::string::npos)
            << engine::toUtf8(r.message);
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
    }
}

// The workbook is made beside its target: a temporary folder that does not exist is no matter.
TEST(Workbook, NeedsNoTemporaryFolder)
{
    test::TempDir dir;
    const test::TemporaryFolder missing(dir / "missing");
    const WriteResult r = writeDocument(tallTable(3), Format::Xlsx, dir / "x.xlsx");
    EXPECT_TRUE(r.ok) << engine::toUtf8(r.message);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"x.xlsx"});
}

// Enough rows that a write takes a while.
const Document &largeTable()
{
    static const Document doc = tallTable(150000);
    return doc;
}

// A signal while the workbook is written: the program ends by it, and neither the target's
// folder nor the temporary folder keeps a file.
class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, LeavesNoFileBehind)
{
    const Document &doc = largeTable();
    test::expectSignalLeavesNoFile(GetParam(), [&](const std::filesystem::path &target) {
        writeDocument(doc, Format::Xlsx, target);
    });
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) {
                             return std::string(info.param == SIGINT    ? "SIGINT"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

// Past the file-size limit: no death by SIGXFSZ, the write error reported, nothing left.
TEST(Workbook, FileSizeLimitIsAWriteErrorThatLeavesNothing)
{
    const Document &doc = largeTable();
    test::TempDir dir;
    const std::filesystem::path target = dir / "x.xlsx";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const WriteResult r = writeDocument(doc, Format::Xlsx, target);
        const std::string m = engine::toUtf8(r.message);
        const bool right = !r.ok && m.find(engine::toUtf8(texts::exportCannotWrite)) == 0 &&
                           m.find("ulimit -f") != std::string::npos;
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not the write error with its cause";
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tongyin::publish
