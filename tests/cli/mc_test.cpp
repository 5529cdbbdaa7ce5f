// tongyin-cli mc-match, mc-table and the 古今对照 export, over a small Guangyun beside the program.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"
#include "app/texts.h"
#include "support/clisupport.h"
#include "support/mcfixture.h"
#include "support/testsupport.h"

namespace tongyin::cli {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Gives each test a folder of its own with a small book, a variants table and dialect records.
// Tests of the stock records go through with(), and those that need particular rows write another
// table and name it to run() themselves.
class McCli : public test::CliTest {
protected:
    // Runs afresh before each test, so a test may overwrite or delete the book without touching
    // the others.
    void SetUp() override
    {
        writeFile(dir_ / "guangyun.tsv", test::miniGuangyun);
        writeFile(dir_ / "unihan-variants.txt", test::miniVariants);
        writeFile(dir_ / "d.tsv", test::miniDialect);
    }
    // Puts the source and the tone order in front, so the command and its own options stay last,
    // in the order given. The tones fix the column and row order the tables are compared against.
    std::vector<std::string> with(std::vector<std::string> args)
    {
        args.insert(args.begin(),
                    {"--tsv", (dir_ / "d.tsv").string(), "--tones", "55 21 35 33 22"});
        return args;
    }
};

TEST_F(McCli, MatchLinesInIdOrder)
{
    // IDs out of order in the file: the lines go by ID, 2 before 10.
    writeFile(dir_ / "o.tsv", "ID\tzimu\tsheng\tyun\tdiao\n10\t同\ttʰ\toŋ\t21\nx\t□\tt\toŋ\t55\n"
                              "2\t重\tt\toŋ\t55\n");
    Result r = run({"--tsv", path("o.tsv"), "mc-match"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    // 重 has two candidate positions and nothing here to choose between them, so the chosen column
    // stays empty and both stand in the last one. The ID x is not a number and comes after the
    // numbered ones.
    EXPECT_EQ(r.out, "2\t重\tunresolved\t\t澄三鍾平 澄三鍾上\n"
                     "10\t同\tunique\t定一東平\t定一東平\n"
                     "x\t□\tunmatched\t\t\n");
    r = run(with({"mc-match"}));
    ASSERT_EQ(r.status, exitDone) << r.err;
    // Records 14 and 15 have the same two candidates but settle on different ones, 上 and 平. The
    // lines are looked for one by one because the stock table has more records than these four.
    const std::string lines[] = {
        "1\t东\tunique\t端一東平\t端一東平\n", "14\t重-\treflex\t澄三鍾上\t澄三鍾平 澄三鍾上\n",
        "15\t重\treflex\t澄三鍾平\t澄三鍾平 澄三鍾上\n", "17\t她\tunmatched\t\t\n"};
    for (const std::string &line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

TEST_F(McCli, ExplicitFieldInEitherNotation)
{
    // The three rows differ only in mc: a number, a position written out, and nothing. The first
    // two are taken as given, 9 standing for 澄三鍾上; the empty one falls back to matching and stays
    // unresolved.
    writeFile(dir_ / "e.tsv", "ID\tzimu\tsheng\tyun\tdiao\tmc\n1\t重\tt\toŋ\t55\t9\n"
                              "2\t重\tt\toŋ\t55\t澄三鍾平\n3\t重\tt\toŋ\t55\t\n");
    Result r = run({"--tsv", path("e.tsv"), "--mc-field", "mc", "mc-match"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    EXPECT_EQ(r.out, "1\t重\texplicit\t澄三鍾上\t澄三鍾平 澄三鍾上\n"
                     "2\t重\texplicit\t澄三鍾平\t澄三鍾平 澄三鍾上\n"
                     "3\t重\tunresolved\t\t澄三鍾平 澄三鍾上\n");
    // A field name the table does not have counts as a failure of the source, not as a usage
    // error.
    r = run({"--tsv", path("e.tsv"), "--mc-field", "nosuch", "mc-match"});
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
}

// With the position field named, check takes the rows of one 多音字 heard alike for the two
// positions they are (a filled-in survey list), and the same position twice for a duplicate.
TEST_F(McCli, CheckKeepsTwoPositionsOfAReadingApart)
{
    writeFile(dir_ / "p.tsv", "ID\tzimu\tsheng\tyun\tdiao\tmc\n1\t重\tts\toŋ\t22\t澄三鍾上\n"
                              "2\t重\tts\toŋ\t22\t澄三鍾平\n3\t重\tts\toŋ\t22\t澄三鍾上\n");
    // Keeps only the duplicate lines of the report, each with its line end, so other findings of
    // check do not affect the comparison. Moving on to the line end makes the next search start
    // after the line just taken.
    const auto duplicates = [](const std::string &out) {
        std::string found;
        for (std::size_t at = 0; (at = out.find("duplicate\t", at)) != std::string::npos;) {
            const std::size_t end = out.find('\n', at);
            found += out.substr(at, end - at + 1);
            at = end;
        }
        return found;
    };
    Result r = run({"--tsv", path("p.tsv"), "--mc-field", "mc", "check"});
    ASSERT_EQ(r.status, exitDone) << r.err;
    EXPECT_EQ(duplicates(r.out), "duplicate\t1\t3\n");
    // Without the field nothing tells the rows apart, so row 2 joins row 3 as a duplicate of row
    // 1.
    r = run({"--tsv", path("p.tsv"), "check"});
    EXPECT_EQ(duplicates(r.out), "duplicate\t1\t2,3\n");
}

TEST_F(McCli, TablesForwardAndReversed)
{
    Result r = run(with({"mc-table", "--what", "tones"}));
    ASSERT_EQ(r.status, exitDone) << r.err;
    // Only the rows before 上 全清 are compared. The third column counts records: 同, 蟲 and 重 make 3.
    EXPECT_EQ(r.out.substr(0, r.out.find("上 全清")),
              "平 全清\t55\t1\t东\n平 次清\t55\t1\t通\n平 全浊\t21\t3\t同蟲重*\n");
    // Reversed, the present-day value leads and the older category follows; the cut at the first
    // 21 leaves the rows of 55.
    r = run(with({"mc-table", "--what", "tones", "--reverse"}));
    EXPECT_EQ(r.out.substr(0, r.out.find("21\t")), "55\t平 全清\t1\t东\n55\t平 次清\t1\t通\n");
    r = run(with({"mc-table", "--what", "finals", "--reverse", "--crlf"}));
    // 重* stands twice because records 14 and 15 both fall here, and both are counted in the 5.
    EXPECT_EQ(r.out, "oŋ\t通合一東\t10\t东通同董动桶凍痛洞懂\r\n"
                     "oŋ\t通合三東鍾\t5\t蟲寵仲重*重*\r\n"
                     "œŋ\t宕开三陽\t1\t丈\r\n");
    r = run(with({"mc-table", "--what", "initials", "--initials", "t tʰ ts"}));
    EXPECT_EQ(r.out.find("tsʰ"), std::string::npos);  // a value outside the order is left out
    EXPECT_NE(r.out.find("澄\tts\t3\t仲丈重*\n"), std::string::npos) << r.out;
}

TEST_F(McCli, UsageErrorsAndAMissingBook)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"mc-table"}, engine::toUtf8(texts::cliMcTableNeedsWhat)},
        {{"mc-table", "--what", "rhymes"}, "unknown value for --what: rhymes"},
        {{"mc-table", "--what", "tones", "--format", "txt"},
         "--format is only for the export command"},
        {{"mc-match", "--reverse"}, engine::toUtf8(texts::cliOnlyForMcTable)},
        {{"sort", "--mc-field", "x"}, engine::toUtf8(texts::cliMcFieldNotHere)},
        {{"sort", "--what", "mc-tones"}, "--what is only for the export command"},
        {{"export", "--what", "mc-rhymes", "--format", "txt", "--out", "x"},
         "unknown value for --what: mc-rhymes"},
    };
    for (const auto &[args, detail] : cases) {
        const Result r = run(with(args));
        EXPECT_EQ(r.status, exitUsage) << detail;
        // Only the first line is compared, as the usage text follows it.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "usage error: " + detail);
    }
    // A file of another kind, then none: a message naming the file, and nothing on stdout.
    writeFile(dir_ / "guangyun.tsv", std::string("PK\x03\x04\0\0binary\tstuff\n", 18));
    // The first pass meets the file of the wrong kind and then removes it, so the second runs with
    // none. The last remove finds nothing, which std::filesystem::remove reports by returning
    // false, not by throwing.
    for (int missing = 0; missing < 2; ++missing) {
        const Result r = run(with({"mc-match"}));
        EXPECT_EQ(r.status, exitSourceFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("guangyun.tsv"), std::string::npos) << r.err;
        std::filesystem::remove(dir_ / "guangyun.tsv");
    }
}

// orders --conventional puts the tones the Guangyun gives a 调类 in category order; 35, with two
// records, keeps the place the rules give it. Without the book, the rules' order.
TEST_F(McCli, ConventionalTonesByCategory)
{
    writeFile(dir_ / "five.tsv", test::fiveTonesDialect);
    // Calls cli::run directly because the program folder has to vary. It returns the last line
    // with its line end: the search starts at size - 2 to step over the final newline. The checks
    // are EXPECT, since ASSERT cannot be used in a function that returns a value.
    const auto tonesLine = [&](const std::string &programDir) {
        std::ostringstream out, err;
        EXPECT_EQ(
            cli::run({"--tsv", path("five.tsv"), "orders", "--conventional"}, out, err, programDir),
            exitDone);
        EXPECT_EQ(err.str(), "");
        const std::string text = out.str();
        return text.substr(text.rfind('\n', text.size() - 2) + 1);
    };
    // 35 leads in both results; the other four go from 22 53 11 44 to 44 11 53 22 once the book
    // supplies their categories.
    EXPECT_EQ(tonesLine(dir_.path().string()), " 35 44 11 53 22\n");
    const TempDir noBook;  // the book is read once per folder: another folder, without it
    EXPECT_EQ(tonesLine(noBook.path().string()), " 35 22 53 11 44\n");
}

TEST_F(McCli, ExportEveryFormatWithExceptionsAsNotes)
{
    const std::pair<const char *, std::string> formats[] = {
        {"docx", "PK"},    {"odt", "PK"}, {"xlsx", "PK"},      {"pdf", "%PDF"},
        {"rtf", "{\\rtf"}, {"html", "<"}, {"txt", "记录归属"},
    };
    for (const char *what : {"mc-initials", "mc-finals", "mc-tones"})
        for (const auto &[format, opening] : formats) {
            // The three tables share one file name per format, so each later one replaces the
            // earlier.
            const std::string out = path("mc.") + format;
            const Result r =
                run(with({"export", "--what", what, "--format", format, "--out", out}));
            EXPECT_EQ(r.status, exitDone) << what << " " << format << ": " << r.err;
            EXPECT_EQ(readFile(out).substr(0, opening.size()), opening) << what << " " << format;
        }
    // 东 is 平全清 55 and the explicit 重 平全清 21: one record, so an exception, noted.
    writeFile(dir_ / "x.tsv", std::string(test::miniDialect) + "19\t東\tt\toŋ\t21\t\n");
    // Spelled out instead of using with(), which would name d.tsv; the tone order is the same.
    ASSERT_EQ(run({"--tsv", path("x.tsv"), "--tones", "55 21 35 33 22", "export", "--what",
                   "mc-tones", "--format", "txt", "--out", path("t.txt")})
                  .status,
              exitDone);
    const std::string text = readFile(path("t.txt"));
    // The counts 0, 15, 2, 1 and 1 add up to 19, taking in the appended record. That record also
    // gives 平 全清 its second cell, 1 under 21 beside 1 under 55, and the note naming 東. Both
    // directions of the table are expected in the one file.
    for (const char *piece :
         {"记录归属：指定 0，唯一 15，按对应推定 2，未定 1，未收 1。", "声调古今比较表（中古→今）",
          "古调\t55\t21\t35\t33\t阳上 22", "平 全清\t1\t1", "例外：平 全清 → 21 1：東",
          "声调古今比较表（今→中古）"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

}  // namespace
}  // namespace tongyin::cli
