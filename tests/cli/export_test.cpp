// tongyin-cli export: the document written to --out, its usage errors and refused writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/cli.h"
#include "app/texts.h"
#include "engine/texts.h"
#include "publish/texts.h"
#include "support/clisupport.h"
#include "support/testsupport.h"

// Under LeakSanitizer: memory that fontconfig allocates while it reads its configuration, and
// that cairo's PDF surface allocates while it writes the font subsets, never freed by them and
// unreachable from this project's code.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}

namespace tongyin::cli {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

class Export : public test::CliTest {
protected:
    void SetUp() override
    {
        // Eight records, among them a colloquial reading (疤-) and a note (爸(俗)).
        writeFile(dir_ / "t.tsv",
                  "ID\tzimu\tsheng\tyun\tdiao\n"
                  "1\t巴\tp\ta\t55\n2\t疤-\tp\ta\t55\n3\t爸(俗)\tp\ta\t21\n4\t搭\tt\ta\t55\n"
                  "5\t低\tt\tɐi\t55\n6\t鼻\tp\tei\t22\n7\t悲\tp\tei\t55\n8\t四\ts\tei\t33\n");
    }
};

// Plain text in the lines layout, tones as they are, marks off: what vertical prints, byte for
// byte, for the key orders and line ends vertical takes.
TEST_F(Export, PlainTextIsTheVerticalText)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--crlf"},
        {"--mode", "2"},
        {"--mode", "声－调－韵", "--crlf"},
        {"--mode", "1", "--vertical-mode", "4"},
        {"--finals", "ei a", "--tones", "55 22 21 33"},
    };
    for (const auto &extra : cases) {
        std::vector<std::string> vertical = {"--tsv", path("t.tsv"), "vertical"};
        vertical.insert(vertical.end(), extra.begin(), extra.end());
        const Result expected = run(vertical);
        ASSERT_EQ(expected.status, exitDone);

        std::vector<std::string> exported = {"--tsv", path("t.tsv"), "export",        "--format",
                                             "txt",   "--out",       path("out.txt"), "--layout",
                                             "lines", "--notation",  "asis",          "--no-marks"};
        exported.insert(exported.end(), extra.begin(), extra.end());
        const Result r = run(exported);
        EXPECT_EQ(r.status, exitDone) << r.err;
        EXPECT_EQ(r.out, "");
        // What vertical says of records left out, then the file saved.
        EXPECT_EQ(r.err,
                  expected.err + engine::toUtf8(texts::exportSucceeded) + path("out.txt") + "\n");
        EXPECT_EQ(readFile(dir_ / "out.txt"), expected.out) << ::testing::PrintToString(extra);
    }
}

// Each format is written whole, recognisable by its opening bytes; an existing file is replaced.
TEST_F(Export, EveryFormatIsWritten)
{
    const std::pair<const char *, std::string> cases[] = {
        {"docx", "PK"},    {"odt", "PK"}, {"xlsx", "PK"},        {"pdf", "%PDF"},
        {"rtf", "{\\rtf"}, {"html", "<"}, {"txt", "同音字汇\n"},
    };
    for (const auto &[format, opening] : cases) {
        const std::string out = path("out.") + format;
        writeFile(out, "old contents");
        const Result r = run({"--tsv", path("t.tsv"), "export", "--format", format, "--out", out,
                              "--notation", "superscript", "--title", "同音字汇", "--page", "b5"});
        EXPECT_EQ(r.status, exitDone) << format << ": " << r.err;
        const std::string bytes = readFile(out);
        EXPECT_EQ(bytes.substr(0, opening.size()), opening) << format;
        EXPECT_NE(bytes, "old contents");
    }
    // The text shows the options: title, superscript tones, marks written back as stored.
    const std::string text = readFile(path("out.txt"));
    EXPECT_NE(text.find("同音字汇"), std::string::npos);
    EXPECT_NE(text.find("⁵⁵"), std::string::npos);
    EXPECT_NE(text.find("疤-"), std::string::npos);
}

TEST_F(Export, TheSortedListAndTheTableLayout)
{
    Result r = run({"--tsv", path("t.tsv"), "export", "--format", "txt", "--out", path("l.txt"),
                    "--what", "list", "--no-legend"});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_EQ(readFile(path("l.txt")).rfind("ID\t字目\t声\t韵\t调\n1\t巴\tp\ta\t55\n", 0), 0u);

    r = run({"--tsv", path("t.tsv"), "export", "--format", "txt", "--out", path("t.txt"),
             "--layout", "table", "--notation", "circled", "--tones", "55 21 22 33"});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_NE(readFile(path("t.txt")).find("①"), std::string::npos);
}

// The journal's options: the legend (on unless --no-legend) with the 调类 names, the page, the
// type, the running head and the Han region; a value out of range is a usage error.
TEST_F(Export, JournalOptions)
{
    Result r = run({"--tsv", path("t.tsv"), "export", "--format", "txt", "--out", path("j.txt"),
                    "--tone-names", "阴平 阳去 阳平 阴去", "--notation", "circled"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    const std::string legend = readFile(path("j.txt"));
    EXPECT_EQ(legend.rfind("凡例\n\n", 0), 0u) << legend;
    EXPECT_NE(legend.find("字下加单横线的是白读。"), std::string::npos) << legend;
    EXPECT_NE(legend.find("小字是注释或举例。"), std::string::npos) << legend;
    EXPECT_NE(legend.find("①55阴平，②21阳去"), std::string::npos) << legend;
    EXPECT_EQ(legend.find("文读"), std::string::npos) << "no 文读 in the records";

    r = run({"--tsv", path("t.tsv"), "export", "--format", "html", "--out", path("j.html"),
             "--no-legend", "--page", "16k", "--body-size", "9", "--leading", "1.6",
             "--running-head", "--han-region", "hk"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    const std::string html = readFile(path("j.html"));
    EXPECT_EQ(html.find("凡例"), std::string::npos);
    for (const char *part : {"size: 185mm 260mm", "font-size: 9.0pt; line-height: 1.60",
                             "string(head)", "lang=\"zh-HK\"", "Noto Serif CJK HK"})
        EXPECT_NE(html.find(part), std::string::npos) << part;

    for (const std::vector<std::string> &bad : {std::vector<std::string>{"--body-size", "40"},
                                                {"--leading", "x"},
                                                {"--page", "a3"},
                                                {"--han-region", "kr"}}) {
        std::vector<std::string> args = {"--tsv", path("t.tsv"), "export",       "--format",
                                         "txt",   "--out",       path("bad.txt")};
        args.insert(args.end(), bad.begin(), bad.end());
        r = run(args);
        EXPECT_EQ(r.status, exitUsage) << bad[0];
        EXPECT_NE(r.err.find(bad[0]), std::string::npos) << r.err;
    }
}

// A target that is not a regular file is left alone, with its own status; so is a folder that
// cannot take a new file.
TEST_F(Export, RefusedWrites)
{
    std::filesystem::create_directories(dir_ / "folder");
    writeFile(dir_ / "real.txt", "kept");
    ASSERT_EQ(::symlink(path("real.txt").c_str(), path("link.txt").c_str()), 0);
    const std::pair<std::string, engine::TextView> cases[] = {
        {path("folder"), texts::exportNotRegularFile},
        {path("link.txt"), texts::exportNotRegularFile},
        {path("absent/out.txt"), texts::exportCannotCreate},
    };
    for (const auto &[target, why] : cases) {
        const Result r =
            run({"--tsv", path("t.tsv"), "export", "--format", "txt", "--out", target});
        EXPECT_EQ(r.status, exitWriteFailed) << target;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, engine::toUtf8(why) + target + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(readFile(dir_ / "real.txt"), "kept");
}

// Under a file-size limit the write fails with status 4 and its message, the program does not
// end by the signal, and neither the target nor a temporary file is left.
TEST_F(Export, AFileSizeLimitIsAFailedWrite)
{
    std::string text = "ID\tzimu\tsheng\tyun\tdiao\n";
    for (int r = 1; r <= 2000; ++r)
        text += std::to_string(r) + "\t巴\tp\ta\t55\n";
    writeFile(dir_ / "many.tsv", text);
    for (const char *format : {"txt", "html", "rtf", "docx", "odt"}) {
        const std::string target = path("out.") + format;
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            const rlimit cap{8192, 8192};
            ::setrlimit(RLIMIT_FSIZE, &cap);
            const Result r = run({"--tsv", path("many.tsv"), "export", "--what", "list", "--format",
                                  format, "--out", target});
            [[maybe_unused]] const auto n = ::write(pipeEnds[1], r.err.data(), r.err.size());
            ::_exit(r.status);
        }
        ::close(pipeEnds[1]);
        std::string said;
        char chunk[256];
        for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << format << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), exitWriteFailed) << format;
        EXPECT_EQ(said, engine::toUtf8(texts::exportCannotWrite) + target + "\n");
        std::vector<std::string> left;
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"many.tsv", "t.tsv"})) << format;
    }
}

// A temporary folder that is not there (TMPDIR naming a missing folder) never ends in the
// unexpected failure: a format is written, or the write fails naming the folder.
TEST_F(Export, AMissingTemporaryFolderIsNamed)
{
    const char *was = std::getenv("TMPDIR");
    const std::string previous = was ? was : "";
    const std::string missing = path("absent");
    ::setenv("TMPDIR", missing.c_str(), 1);
    for (const char *format : {"txt", "html", "rtf", "docx", "odt", "xlsx"}) {
        const std::string target = path("out.") + format;
        const Result r =
            run({"--tsv", path("t.tsv"), "export", "--format", format, "--out", target});
        if (r.status == exitDone) {
            EXPECT_TRUE(std::filesystem::exists(target)) << format;
        } else {
            EXPECT_EQ(r.status, exitWriteFailed) << format;
            EXPECT_EQ(r.err, engine::toUtf8(texts::cliFolderUnusable) + missing + "\n") << format;
            EXPECT_FALSE(std::filesystem::exists(target)) << format;
        }
    }
    if (was)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A step that refuses writes nothing.
TEST_F(Export, RefusedStepWritesNothing)
{
    writeFile(dir_ / "one.tsv", "ID\tzimu\tsheng\tyun\tdiao\n1\t巴\tp\ta\t55\n");
    const struct {
        std::vector<std::string> source;
        std::string leftOut;  // what is said first of the records left out
        engine::TextView why;
    } cases[] = {
        {{"--tsv", path("one.tsv")}, "", texts::sortNeedsRecords},
        {{"--tsv", path("t.tsv"), "--initials", "x"},
         "有 8 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n声母不在声母排序中：8 "
         "条（p、t、s）\n",
         texts::verticalNeedsSort},
    };
    for (const auto &[source, leftOut, why] : cases) {
        std::vector<std::string> args = source;
        args.insert(args.end(), {"export", "--format", "docx", "--out", path("none.docx")});
        const Result r = run(args);
        EXPECT_EQ(r.status, exitRefused);
        EXPECT_EQ(r.err, leftOut + engine::toUtf8(why) + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "none.docx"));
    }
}

TEST_F(Export, UsageErrors)
{
    const std::string t = path("t.tsv");
    const std::string out = path("o.docx");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--tsv", t, "export", "--out", out},
         "export needs --format docx|odt|pdf|html|xlsx|rtf|txt"},
        {{"--tsv", t, "export", "--format", "pdf"}, "export needs --out FILE"},
        {{"--tsv", t, "export", "--format", "pdf", "--out", ""}, "export needs --out FILE"},
        {{"--tsv", t, "export", "--format", "doc", "--out", out},
         "unknown value for --format: doc"},
        {{"--tsv", t, "export", "--format", "DOCX", "--out", out},
         "unknown value for --format: DOCX"},
        {{"--tsv", t, "export", "--format", "docx", "--out", out, "--what", "table"},
         "unknown value for --what: table"},
        {{"--tsv", t, "export", "--format", "docx", "--out", out, "--layout", "grid"},
         "unknown value for --layout: grid"},
        {{"--tsv", t, "export", "--format", "docx", "--out", out, "--notation", "chao"},
         "unknown value for --notation: chao"},
        {{"--tsv", t, "export", "--format", "docx", "--out", out, "--page", "a5"},
         "unknown value for --page: a5"},
        {{"--tsv", t, "export", "--format", "docx", "--out"}, "--out needs a value"},
        {{"--tsv", t, "export", "--format", "docx", "--out", out, "--title"},
         "--title needs a value"},
        {{"--tsv", t, "vertical", "--no-marks"}, "--no-marks is only for the export command"},
        {{"--tsv", t, "--format", "txt", "sort"}, "--format is only for the export command"},
    };
    for (const auto &[args, detail] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, exitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "usage error: " + detail + "\n" + engine::toUtf8(texts::cliUsage))
            << ::testing::PrintToString(args);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The inventory tables and the 声韵配合表 need no sort: every format is written, the text one
// holds the tables' lines with the orders of the boxes.
TEST_F(Export, InventoryAndCombinationsInEveryFormat)
{
    const std::pair<const char *, std::string> formats[] = {
        {"docx", "PK"},    {"odt", "PK"}, {"xlsx", "PK"}, {"pdf", "%PDF"},
        {"rtf", "{\\rtf"}, {"html", "<"}, {"txt", ""},
    };
    for (const char *what : {"inventory", "combinations"})
        for (const auto &[format, opening] : formats) {
            const std::string out = path("tables.") + format;
            const Result r = run({"--tsv", path("t.tsv"), "export", "--what", what, "--format",
                                  format, "--out", out, "--tones", "55 21 22 33 44"});
            EXPECT_EQ(r.status, exitDone) << what << " " << format << ": " << r.err;
            EXPECT_EQ(r.err, engine::toUtf8(texts::exportSucceeded) + out + "\n");
            EXPECT_EQ(readFile(out).substr(0, opening.size()), opening) << what << " " << format;
        }
    const struct {
        const char *what;
        const char *cells;
        std::vector<std::string> lines;  // each found in the text, in this order
    } cases[] = {
        // The example characters alone, without their fields' marks and notes (疤- 爸(俗)).
        {"inventory",
         "example",
         {"声母\t字数\t例字", "p\t5\t巴疤爸鼻", "呼\t韵母\t字数\t例字", "开口\ta\t4",
          "声调\t字数\t例字", "55\t5", "44\t0"}},
        {"combinations", "example", {"声韵配合表", "开口", "声\\韵\ta\tɐi\tei", "p\t巴\t\t悲"}},
        {"combinations", "mark", {"＋表示声韵相配，有字。", "声韵配合表", "p\t＋\t\t＋"}},
        {"combinations",
         "syllables",
         {"声韵配合表", "开口", "声\\韵\ta\tɐi\tei", "p\t[55]巴[21]爸\t\t[55]悲[22]鼻"}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(run({"--tsv", path("t.tsv"), "export", "--what", c.what, "--format", "txt",
                       "--out", path("t.txt"), "--tones", "55 21 22 33 44", "--cells", c.cells})
                      .status,
                  exitDone);
        const std::string text = readFile(path("t.txt"));
        std::size_t at = 0;
        for (const std::string &line : c.lines) {
            const std::size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\n" << text;
            at = found == std::string::npos ? at : found;
        }
    }
}

// A character that no face draws (U+2EBF1, of Extension I) is written, and a warning after the
// success line names it with its records; the file is still saved.
TEST_F(Export, CharactersNoFaceDrawsAreNamed)
{
    writeFile(dir_ / "rare.tsv", "ID\tzimu\tsheng\tyun\tdiao\n"
                                 "1\t巴\tp\ta\t55\n2\t\U0002EBF1\tp\ta\t55\n3\t疤\tp\ta\t21\n"
                                 "4\t搭\tt\ta\t55\n5\t低\tt\tɐi\t55\n6\t鼻\tp\tei\t22\n"
                                 "7\t悲\U0002EBF1\tp\tei\t55\n8\t四\ts\tei\t33\n");
    const Result r =
        run({"--tsv", path("rare.tsv"), "export", "--format", "pdf", "--out", path("rare.pdf")});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_EQ(r.err, engine::toUtf8(texts::exportSucceeded) + path("rare.pdf") + "\n" +
                         engine::toUtf8(texts::exportUncovered) + "\U0002EBF1（" +
                         engine::toUtf8(texts::exportUncoveredRecords) + "2、7）\n");
    EXPECT_EQ(readFile(path("rare.pdf")).substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace tongyin::cli
