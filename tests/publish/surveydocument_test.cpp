// The survey list's files: the printed grid's layout, and every format read back by a reader
// this project did not write (python-docx, odfpy, openpyxl, poppler).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "filesupport.h"
#include "history/surveylist.h"
#include "publish/surveydocument.h"
#include "publish/surveytexts.h"
#include "publish/texts.h"
#include "publishsupport.h"
#include "support/mcfixture.h"

namespace tongyin::publish {
namespace {

const std::filesystem::path readers = test::sourceDir() / "tests" / "publish" / "readers";

history::SurveyList miniList()
{
    static const auto book =
        std::make_shared<const history::Guangyun>(history::Guangyun::fromText(test::miniGuangyun));
    return history::surveyList(book, history::Variants::fromText(test::miniVariants),
                               history::bookCharacters(*book));
}

std::string cellText(const Runs &runs) { return engine::toUtf8(plainText(runs)); }

TEST(SurveyDocument, OneGridPerFinalRow)
{
    const history::SurveyList list = miniList();
    const Document doc = surveyDocument(list, {});
    // The title, then heading and grid for 山合一 (伴, a labial under the heading 緩, of 桓),
    // 宕开三, 通合一, 通合三, in the order of 摄.
    std::vector<std::string> headings;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Heading)
            headings.push_back(cellText(b.runs));
    EXPECT_EQ(headings, (std::vector<std::string>{"山合一", "宕开三", "通合一", "通合三"}));

    // 通合一: columns 端 透 定 under 全清 次清 全浊; rows 東 by tone; 重 is not here.
    const Block &grid = doc.blocks[6];
    ASSERT_EQ(grid.kind, Block::Kind::Table);
    std::vector<std::vector<std::string>> cells;
    for (const auto &row : grid.rows) {
        cells.emplace_back();
        for (const Runs &cell : row)
            cells.back().push_back(cellText(cell));
    }
    const std::vector<std::vector<std::string>> expected = {
        {"清浊", "全清", "次清", "全浊"}, {"声类", "端", "透", "定"}, {"東平", "東", "通", "同"},
        {"東上", "董懂", "桶", "動"},     {"東去", "凍", "痛", "洞"},
    };
    EXPECT_EQ(cells, expected);

    // 通合三: 重 has two readings, each with its gloss set small.
    const Block &third = doc.blocks[8];
    bool glossed = false;
    for (const auto &row : third.rows)
        for (const Runs &cell : row)
            for (const publish::Run &run : cell)
                glossed = glossed || (run.small && run.text == u"複也");
    EXPECT_TRUE(glossed);
}

// Whitespace taken out, and the style marks of the readers that show them.
std::string squeezed(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i + 1 < s.size() && s[i + 1] == '{' && std::string_view("_=^~").find(s[i]) != s.npos) {
            ++i;
            continue;
        }
        if (s[i] != '}' && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            out += s[i];
    }
    return out;
}

class SurveyReadBack : public ::testing::TestWithParam<SurveyFormat> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(SurveyReadBack, EveryFormatReadsBack)
{
    const SurveyFormat f = GetParam();
    const history::SurveyList list = miniList();
    test::TempDir dir;
    const std::filesystem::path file = dir / ("list." + surveyFormatName(f));
    SurveyOptions options;
    options.values = {std::vector<Text>{u"t", u"tʰ"}, {u"oŋ"}, {u"55", u"21"}};
    const WriteResult written = writeSurveyList(list, f, file, options);
    ASSERT_TRUE(written.ok) << engine::toUtf8(written.message);

    auto python = [&](const char *module, const char *script) -> std::optional<std::string> {
        if (!test::havePythonModule(module))
            return std::nullopt;
        return test::commandOutput(std::string(test::debianPython) + " " +
                                   test::quoted(readers / script) + " " + test::quoted(file))
            .value_or("(the reader failed)");
    };
    std::optional<std::string> read;
    switch (f) {
    case SurveyFormat::Tsv:
        read = test::readFile(file);
        break;
    case SurveyFormat::Xlsx:
        read = python("openpyxl", "xlsx_text.py");
        break;
    case SurveyFormat::Docx:
        read = python("docx", "docx_text.py");
        break;
    case SurveyFormat::Odt:
        read = python("odf", "odt_text.py");
        break;
    case SurveyFormat::Pdf:
        if (test::haveCommand("pdftotext"))
            read = test::commandOutput("pdftotext -enc UTF-8 " + test::quoted(file) + " -")
                       .value_or("(pdftotext failed)");
        break;
    }
    if (!read)
        GTEST_SKIP() << "the reader of this format is not installed";

    if (f == SurveyFormat::Tsv || f == SurveyFormat::Xlsx) {
        // The cells as the text has them, row by row (the workbook's ID a number).
        std::string text = *read;
        text = text.substr(0, text.rfind("FONTS:"));
        EXPECT_EQ(text, surveyText(list));
        return;
    }
    // Every heading and cell of the grid, in order.
    const std::string text = squeezed(*read);
    std::size_t at = 0;
    for (const Block &b : surveyDocument(list, options).blocks) {
        std::vector<std::string> pieces = {squeezed(cellText(b.runs))};
        for (const auto &row : b.rows)
            for (const Runs &cell : row)
                pieces.push_back(squeezed(cellText(cell)));
        for (const std::string &p : pieces) {
            if (p.empty())
                continue;
            const std::size_t found = text.find(p, at);
            ASSERT_NE(found, std::string::npos) << p << " not in order in\n" << *read;
            at = found + p.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SurveyReadBack,
                         ::testing::Values(SurveyFormat::Xlsx, SurveyFormat::Docx,
                                           SurveyFormat::Odt, SurveyFormat::Pdf, SurveyFormat::Tsv),
                         [](const auto &info) { return surveyFormatName(info.param); });

TEST(SurveyDocument, EmptyListIsRefused)
{
    auto book =
        std::make_shared<const history::Guangyun>(history::Guangyun::fromText(test::miniGuangyun));
    const history::SurveyList none = history::surveyList(book, history::Variants(), {U'她'});
    test::TempDir dir;
    const WriteResult r = writeSurveyList(none, SurveyFormat::Xlsx, dir / "x.xlsx", {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, Text(texts::surveyNothing));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.xlsx"));
}

using test::entries;

using test::TemporaryFolder;

// The workbook is made beside its target: a missing temporary folder does not stop it, a
// file-size limit is a failed write that says so and leaves nothing, and an interrupt, a
// termination request or a hang-up leaves no file but the target either.
TEST(SurveyWorkbook, NeedsNoTemporaryFolder)
{
    test::TempDir dir;
    const TemporaryFolder missing(dir / "absent");
    const WriteResult r = writeSurveyList(miniList(), SurveyFormat::Xlsx, dir / "x.xlsx", {});
    EXPECT_TRUE(r.ok) << engine::toUtf8(r.message);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"x.xlsx"});
}

TEST(SurveyWorkbook, PastAFileSizeLimitFailsAndLeavesNothing)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "tmp");
    const std::filesystem::path target = dir / "out" / "x.xlsx";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        const rlimit cap{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        const WriteResult r = writeSurveyList(miniList(), SurveyFormat::Xlsx, target, {});
        const std::string said = engine::toUtf8(r.message);
        [[maybe_unused]] const auto n = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(r.ok ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, engine::toUtf8(texts::exportCannotWrite) + target.string() + "\n" +
                        engine::toUtf8(texts::writeCauseFileSize));
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{});
    EXPECT_EQ(entries(dir / "tmp"), std::vector<std::string>{});
}

TEST(SurveyWorkbook, ASignalLeavesNoFileBehind)
{
    // The whole book, so that each write lasts long enough to be caught in the middle.
    const auto book = std::make_shared<const history::Guangyun>(
        history::Guangyun::fromText(test::readFile(test::sourceDir() / "data" / "guangyun.tsv")));
    const history::SurveyList list =
        history::surveyList(book, history::Variants(), history::bookCharacters(*book));
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        test::expectSignalLeavesNoFile(sig, [&](const std::filesystem::path &target) {
            writeSurveyList(list, SurveyFormat::Xlsx, target, {});
        });
}

}  // namespace
}  // namespace tongyin::publish
