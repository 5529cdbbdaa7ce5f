// tongyin-cli: commands, options, exit statuses and output format.
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"
#include "support/testsupport.h"

namespace tongyin::cli {
namespace {

using test::TempDir;
using test::writeFile;

struct Result {
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Eight records: step 2 accepts them.
        writeFile(dir_ / "t.tsv",
                  "ID\tzimu\tsheng\tyun\tdiao\n"
                  "1\t巴\tp\ta\t55\n2\t疤\tp\ta\t55\n3\t爸\tp\ta\t21\n4\t搭\tt\ta\t55\n"
                  "5\t低\tt\tɐi\t55\n6\t鼻\tp\tei\t22\n7\t悲\tp\tei\t55\n8\t四\ts\tei\t33\n");
        writeFile(dir_ / "few.tsv", "ID\tzimu\tsheng\tyun\tdiao\r\n1\t一\tj\tɐt\t5\r\n");
    }
    Result run(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        const int status = cli::run(args, out, err, dir_.path().string());
        return {status, out.str(), err.str()};
    }
    std::string tsv(const char *name) { return (dir_ / name).string(); }
    TempDir dir_;
};

TEST_F(Cli, AnalyseOrdersSortVertical)
{
    const std::string t = tsv("t.tsv");
    Result r = run({"--tsv", t, "analyse"});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_EQ(r.out, " p t s\n a ɐi ei\n 55 21 22 33\n");

    r = run({"--tsv", t, "orders", "--mode", "声－韵－调"});
    EXPECT_EQ(r.out, "排序声、韵、调的个数分别是\n3-3-4\n您选择的排序方式为：声－韵－调\n");

    r = run({"--tsv", t, "sort", "--initials", "t p", "--tones", "55 21 22"});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_EQ(r.out, "ID,字目,声,韵,调\n4,搭,t,a,55\n1,巴,p,a,55\n2,疤,p,a,55\n3,爸,p,a,21\n"
                     "5,低,t,ɐi,55\n7,悲,p,ei,55\n6,鼻,p,ei,22\n");
    EXPECT_EQ(r.err, "排序成功，字表共包含字目的个数为：7\n");

    r = run({"--tsv", t, "vertical", "--finals", "a", "--crlf"});
    EXPECT_EQ(r.out, "a\r\n\r\np[55]巴疤[21]爸\r\nt[55]搭\r\n");
    EXPECT_EQ(r.err, "");

    r = run({"--tsv", t, "vertical", "--finals", "a", "--mode", "0", "--vertical-mode", "2"});
    EXPECT_EQ(r.out, "p\n\na[55]巴疤[21]爸\n\nt\n\na[55]搭\n");
}

TEST_F(Cli, OrderTextsFromFilesAndRowIds)
{
    writeFile(dir_ / "finals.txt", "\xEF\xBB\xBF ei\r\n");
    const Result r = run({"--tsv", tsv("t.tsv"), "--finals", "@" + tsv("finals.txt"), "--row-ids",
                          "--fields", "x,zimu,SHENG,Yun,diao", "sort"});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_EQ(r.out, "ID,字目,声,韵,调\n7,悲,p,ei,55\n6,鼻,p,ei,22\n8,四,s,ei,33\n");
}

TEST_F(Cli, RefusalsAndTheirStatuses)
{
    const std::string few = tsv("few.tsv");
    Result r = run({"--tsv", few, "analyse"});
    EXPECT_EQ(r.status, exitRefused);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");

    // Step 2 refused: the boxes are empty, so nothing is sorted and step 5 refuses.
    r = run({"--tsv", few, "orders"});
    EXPECT_EQ(r.out, "排序声、韵、调的个数分别是\n0-0-0\n您选择的排序方式为：韵－声－调\n");
    r = run({"--tsv", few, "sort"});
    EXPECT_EQ(r.status, exitRefused) << "a single record fails the sort guard";
    EXPECT_EQ(r.err, "您还没有生成同音字汇，不能进行这步操作！\n");
    r = run({"--tsv", tsv("t.tsv"), "vertical", "--tones", "99"});
    EXPECT_EQ(r.status, exitRefused);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "您还没有排序同音字汇，不能进行这步操作！\n");
}

TEST_F(Cli, SourceFailures)
{
    Result r = run({"--tsv", tsv("missing.tsv"), "analyse"});
    EXPECT_EQ(r.status, exitSourceFailed);
    r = run({"--tsv", tsv("t.tsv"), "--fields", "ID,zimu,sheng,nope,diao", "analyse"});
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_NE(r.err.find("nope"), std::string::npos);
    r = run({"--access", tsv("missing.mdb"), "--table", "T", "analyse"});
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_EQ(r.err, "数据库不存在，请重新选择！\n");
    r = run({"--access", tsv("t.tsv"), "tables"});
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_EQ(r.err, "数据库连接失败，请重新选择!\n");
    r = run({"--excel", tsv("t.tsv"), "tables"});
    EXPECT_EQ(r.err, "数据库连接失败，请重新选择!\n");
    r = run({"--builtin", "tables"});  // no fangyan.mdb in this folder
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_EQ(r.err, "数据库连接失败，程序将自动关闭!\n");
}

TEST_F(Cli, UsageErrors)
{
    const std::string t = tsv("t.tsv");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"analyse"},
        {"--tsv", t},
        {"--tsv", t, "frobnicate"},
        {"--tsv", t, "--mode", "6", "sort"},
        {"--tsv", t, "--mode", "韵-声-调", "sort"},
        {"--tsv", t, "--fields", "a,b,c", "sort"},
        {"--tsv", t, "--bogus", "sort"},
        {"--tsv", t, "--tsv", t, "sort"},
        {"--tsv", t, "sort", "vertical"},
        {"--tsv"},
        {"--access", t, "fields"},
        {"--tsv", t, "--finals", "@" + tsv("absent.txt"), "sort"},
    };
    for (const auto &args : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, exitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: tongyin-cli"), std::string::npos);
    }
}

TEST_F(Cli, TablesAndFieldsOfAPlainTextSource)
{
    EXPECT_EQ(run({"--tsv", tsv("t.tsv"), "tables"}).out, "t\n");
    EXPECT_EQ(run({"--tsv", tsv("t.tsv"), "fields"}).out, "ID\nzimu\nsheng\nyun\ndiao\n");
}

}  // namespace
}  // namespace tongyin::cli
