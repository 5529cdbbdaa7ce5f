// tongyin-cli survey-list: the list standing alone and over a dialect, its usage errors, every
// format read back, and a workbook filled in by another program loaded back with each record
// placed by its own position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/cli.h"
#include "app/texts.h"
#include "history/surveylist.h"
#include "support/clisupport.h"
#include "support/mcfixture.h"
#include "support/testsupport.h"

namespace tongyin::cli {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

std::string quoted(const std::filesystem::path &p) { return "'" + p.string() + "'"; }

bool hasPythonModule(const char *module)
{
    const std::string command =
        std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class SurveyCli : public test::CliTest {
protected:
    void SetUp() override
    {
        writeFile(dir_ / "guangyun.tsv", test::miniGuangyun);
        writeFile(dir_ / "unihan-variants.txt", test::miniVariants);
        writeFile(dir_ / "d.tsv", test::miniDialect);
    }
};

TEST_F(SurveyCli, TextOfASetFileStandingAlone)
{
    // Any text: its Han characters in order of first appearance; 东 reaches 東, 她 no entry.
    writeFile(dir_ / "chars.txt", "重, 东 and 她\n重 通\n");
    Result r = run({"survey-list", "--chars", "@" + path("chars.txt"), "--format", "tsv", "--out",
                    path("l.tsv")});
    ASSERT_EQ(r.status, exitDone) << r.err;
    EXPECT_EQ(readFile(dir_ / "l.tsv"),
              "ID\t字\t释义\t摄\t呼\t等\t古韵\t声类\t声调\t地位\t声\t韵\t调\t备注\n"
              "1\t东\t春方也\t通\t合\t一\t東\t端\t平\t端一東平\t\t\t\t\n"
              "2\t通\t達也\t通\t合\t一\t東\t透\t平\t透一東平\t\t\t\t\n"
              "3\t重\t複也\t通\t合\t三\t鍾\t澄\t平\t澄三鍾平\t\t\t\t\n"
              "4\t重\t多也\t通\t合\t三\t鍾\t澄\t上\t澄三鍾上\t\t\t\t\n");
    EXPECT_NE(r.err.find("她"), std::string::npos) << r.err;

    // The whole book, and the records' characters pruned to the readings they were placed at.
    r = run({"survey-list", "--set", "guangyun", "--format", "tsv", "--out", path("g.tsv")});
    ASSERT_EQ(r.status, exitDone) << r.err;
    r = run({"--tsv", path("d.tsv"), "--mc-field", "pos", "survey-list", "--from-records",
             "--used-only", "--format", "tsv", "--out", path("u.tsv")});
    ASSERT_EQ(r.status, exitDone) << r.err;
    const std::string used = readFile(dir_ / "u.tsv");
    // 重 keeps both readings (placed at each), 懂 its one; 她 has none.
    EXPECT_NE(used.find("\t重\t複也\t"), std::string::npos) << used;
    EXPECT_NE(used.find("\t重\t多也\t"), std::string::npos) << used;
    EXPECT_EQ(used.find("她"), std::string::npos);
}

TEST_F(SurveyCli, UsageErrors)
{
    const std::string out = path("x.tsv");
    const std::vector<std::vector<std::string>> cases = {
        {"survey-list", "--format", "tsv", "--out", out},  // no set and no source
        {"survey-list", "--from-records", "--format", "tsv", "--out", out},
        {"survey-list", "--set", "guangyun", "--used-only", "--format", "tsv", "--out", out},
        {"survey-list", "--set", "gb2312", "--format", "tsv", "--out", out},
        {"survey-list", "--set", "guangyun", "--chars", "大", "--format", "tsv", "--out", out},
        {"survey-list", "--set", "guangyun", "--format", "html", "--out", out},
        {"survey-list", "--set", "guangyun", "--out", out},
        {"survey-list", "--set", "guangyun", "--format", "tsv"},
        {"survey-list", "--set", "guangyun", "--layout", "table", "--format", "tsv", "--out", out},
        {"--tsv", path("d.tsv"), "sort", "--used-only"},
        {"--tsv", path("d.tsv"), "export", "--format", "tsv", "--out", out},
    };
    for (const auto &args : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, exitUsage) << args[1] << ' ' << args[2];
        EXPECT_EQ(r.out, "");
        // In English, as every usage error is: what is wrong, then the usage.
        const std::string said = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(said.rfind("usage error: ", 0), 0u) << said;
        EXPECT_TRUE(std::all_of(said.begin(), said.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << said;
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    // A set file that cannot be read is a usage error; one without Han text is refused; a
    // target that cannot be written fails as export does.
    EXPECT_EQ(run({"survey-list", "--chars", "@" + path("nosuch"), "--format", "tsv", "--out", out})
                  .status,
              exitUsage);
    EXPECT_EQ(run({"survey-list", "--chars", "abc", "--format", "tsv", "--out", out}).status,
              exitRefused);
    std::filesystem::create_directory(dir_ / "folder");
    EXPECT_EQ(run({"survey-list", "--set", "guangyun", "--format", "tsv", "--out", path("folder")})
                  .status,
              exitWriteFailed);
    // No Guangyun beside the program.
    const TempDir bare;
    std::ostringstream o, e;
    EXPECT_EQ(cli::run({"survey-list", "--set", "guangyun", "--format", "tsv", "--out", out}, o, e,
                       bare.path().string()),
              exitSourceFailed);
    EXPECT_NE(e.str(), "");
}

TEST_F(SurveyCli, FilledWorkbookComesBackPlaced)
{
    if (!hasPythonModule("openpyxl"))
        GTEST_SKIP() << "Debian's python3 has no module openpyxl: the workbook is not filled in";
    Result r = run({"--tsv", path("d.tsv"), "survey-list", "--set", "guangyun", "--format", "xlsx",
                    "--out", path("list.xlsx")});
    ASSERT_EQ(r.status, exitDone) << r.err;

    // What a fieldworker's spreadsheet program does: the head, the frozen row, the filter and
    // the offered values kept, the heard columns typed in, one cell with two readings.
    const std::filesystem::path script = dir_ / "fill.py";
    writeFile(script, "import sys, openpyxl\n"
                      "b = openpyxl.load_workbook(sys.argv[1])\n"
                      "s = b.worksheets[0]\n"
                      "print(len(b.worksheets), s.freeze_panes, s.auto_filter.ref)\n"
                      "print('|'.join(str(c.value) for c in s[1]))\n"
                      "print(len(s.data_validations.dataValidation))\n"
                      "for i, row in enumerate(s.iter_rows(min_row=2)):\n"
                      "    row[10].value = 'tsʰ/s' if i == 0 else 't'\n"
                      "    row[11].value = 'oŋ'\n"
                      "    row[12].value = '55'\n"
                      "b.save(sys.argv[2])\n");
    const std::filesystem::path shown = dir_ / "shown.txt";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + quoted(script) + " " + quoted(dir_ / "list.xlsx") +
                           " " + quoted(dir_ / "filled.xlsx") + " > " + quoted(shown))
                              .c_str()),
              0);
    EXPECT_EQ(readFile(shown), "1 A2 A1:N18\n"
                               "ID|字|释义|摄|呼|等|古韵|声类|声调|地位|声|韵|调|备注\n"
                               "3\n");

    // Loaded as any workbook, with the fields the field boxes find; every record placed by its
    // own position.
    r = run({"--excel", path("filled.xlsx"), "--table", "调查字表", "--fields", "ID,字,声,韵,调",
             "--mc-field", "地位", "mc-match"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
        ++n;
        EXPECT_NE(line.find("\texplicit\t"), std::string::npos) << line;
    }
    EXPECT_EQ(n, 17u);
    // Split on request, the first row gives two records, both at the row's position.
    r = run({"--excel", path("filled.xlsx"), "--table", "调查字表", "--fields", "ID,字,声,韵,调",
             "--mc-field", "地位", "--split-readings", "mc-match"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "1\t伴\texplicit\t並一寒上\t並一寒上\n1\t伴\texplicit\t並一寒上\t並一寒上\n");
    // Otherwise the two readings in one cell are reported by the check.
    r = run({"--excel", path("filled.xlsx"), "--table", "调查字表", "--fields", "ID,字,声,韵,调",
             "check"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    EXPECT_NE(r.out.find("tsʰ/s"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tongyin::cli
