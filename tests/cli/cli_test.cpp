// tongyin-cli: commands, options, exit statuses and output format.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "app/cli.h"
#include "app/texts.h"
#include "datasource/connection.h"
#include "datasource/connectionstring.h"
#include "support/clisupport.h"
#include "support/mdbfixture.h"
#include "support/testsupport.h"

namespace tongyin::cli {
namespace {

using test::TempDir;
using test::writeFile;

class Cli : public test::CliTest {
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
    std::string tsv(const char *name) { return path(name); }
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
    // The records left out, how many and why, as step 4's details say it.
    EXPECT_EQ(r.err, "排序成功，字表共包含字目的个数为：7\n"
                     "有 1 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
                     "声母不在声母排序中：1 条（s）\n声调不在声调排序中：1 条（33）\n");

    r = run({"--tsv", t, "vertical", "--finals", "a", "--crlf"});
    EXPECT_EQ(r.out, "a\r\n\r\np[55]巴疤[21]爸\r\nt[55]搭\r\n");
    EXPECT_EQ(r.err, "有 4 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
                     "韵母不在韵母排序中：4 条（ɐi、ei）\n");
    r = run({"--tsv", t, "vertical"});
    EXPECT_EQ(r.err, "") << "nothing left out, nothing said";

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
    EXPECT_EQ(r.err, "记录少于8条，第二步不分析声、韵、调。\n");

    // Step 2 refused: the boxes are empty, so nothing is sorted and step 5 refuses.
    r = run({"--tsv", few, "orders"});
    EXPECT_EQ(r.out, "排序声、韵、调的个数分别是\n0-0-0\n您选择的排序方式为：韵－声－调\n");
    r = run({"--tsv", few, "sort"});
    EXPECT_EQ(r.status, exitRefused) << "a single record fails the sort guard";
    EXPECT_EQ(r.err, "您还没有生成同音字汇，不能进行这步操作！\n");
    r = run({"--tsv", tsv("t.tsv"), "vertical", "--tones", "99"});
    EXPECT_EQ(r.status, exitRefused);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "有 8 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
                     "声调不在声调排序中：8 条（55、21、22、33）\n"
                     "您还没有排序同音字汇，不能进行这步操作！\n");
}

// A failed opening prints the fixed message and, on the next line, 原因： and the reason; a
// text source has no fixed message and prints its reason alone.
TEST_F(Cli, SourceFailures)
{
    std::filesystem::create_directories(dir_ / "folder.tsv");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--tsv", tsv("missing.tsv"), "analyse"}, "无法读取文件：" + tsv("missing.tsv") + "\n"},
        {{"--tsv", tsv("folder.tsv"), "analyse"},
         "不是可读取的文件（是文件夹或设备）：" + tsv("folder.tsv") + "\n"},
        {{"--tsv", "/dev/zero", "tables"}, "不是可读取的文件（是文件夹或设备）：/dev/zero\n"},
        {{"--tsv", tsv("t.tsv"), "--fields", "ID,zimu,sheng,nope,diao", "analyse"},
         "找不到字段：nope\n"},
        {{"--tsv", tsv("t.tsv"), "--table", "x", "fields"}, "找不到表：x\n"},
        {{"--access", tsv("missing.mdb"), "--table", "T", "analyse"},
         "数据库不存在，请重新选择！\n"},
        {{"--access", tsv("t.tsv"), "tables"},
         "数据库连接失败，请重新选择!\n原因：文件不是可识别的数据库或工作簿。\n"},
        {{"--excel", tsv("t.tsv"), "tables"},
         "数据库连接失败，请重新选择!\n原因：文件不是可识别的数据库或工作簿。\n"},
        // No fangyan.mdb in this folder.
        {{"--builtin", "tables"},
         "数据库连接失败，程序将自动关闭!\n原因：无法读取文件：" + (dir_ / "fangyan.mdb").string() +
             "\n"},
    };
    for (const Case &c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, exitSourceFailed) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
    }
}

// The reason is the reader's own: whatever it says about a damaged, password-protected or
// encrypted file reaches the user after the fixed message.
// A table or fields typed for the built-in data are looked up, not ignored: what a text source
// refuses, the built-in database refuses with the same message and status.
TEST_F(Cli, BuiltInDataRefusesAnUnknownTableOrField)
{
    std::string rows = "ID\tzimu\tsheng\tyun\tdiao\n";
    for (const std::string line :
         {"1\t巴\tp\ta\t55", "2\t疤\tp\ta\t55", "3\t爸\tp\ta\t21", "4\t搭\tt\ta\t55",
          "5\t低\tt\tɐi\t55", "6\t鼻\tp\tei\t22", "7\t悲\tp\tei\t55", "8\t四\ts\tei\t33"})
        rows += line + "\n";
    test::writeMdbFromTsv(dir_ / "fangyan.mdb", u"ziyinku", rows, {u"ID"});
    struct Case {
        std::vector<std::string> choice;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{}, exitDone, ""},
        {{"--table", "ziyinku", "--fields", "ID,zimu,sheng,yun,diao"}, exitDone, ""},
        {{"--fields", "ID,zimu,sheng,yun,diao"}, exitDone, ""},
        {{"--table", "nope"}, exitSourceFailed, "找不到表：nope\n"},
        {{"--fields", "ID,zimu,sheng,nope,diao"}, exitSourceFailed, "找不到字段：nope\n"},
        {{"--table", "ziyinku", "--fields", "ID,zimu,nope,yun,diao"},
         exitSourceFailed,
         "找不到字段：nope\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> builtIn = {"--builtin"}, text = {"--tsv", tsv("t.tsv")};
        for (const std::string &a : c.choice) {
            builtIn.push_back(a);
            text.push_back(a == "ziyinku" ? "t" : a);
        }
        builtIn.push_back("analyse");
        text.push_back("analyse");
        const Result b = run(builtIn), t = run(text);
        EXPECT_EQ(b.status, c.status) << ::testing::PrintToString(c.choice);
        EXPECT_EQ(b.err, c.err) << ::testing::PrintToString(c.choice);
        EXPECT_EQ(b.out, t.out) << ::testing::PrintToString(c.choice);
        if (c.status == exitDone) {
            EXPECT_EQ(b.out, " p t s\n a ɐi ei\n 55 21 22 33\n");
        }
    }
}

TEST_F(Cli, AccessFailuresNameTheirCause)
{
    test::writeMdbFromTsv(dir_ / "whole.mdb", u"T", "ID\tx\n1\ta\n", {u"ID"});
    const std::string whole = test::readFile(dir_ / "whole.mdb");
    writeFile(dir_ / "truncated.mdb", whole.substr(0, whole.size() - 100));
    writeFile(dir_ / "halfpage.mdb", whole.substr(0, 4096 + 1000));
    std::vector<std::string> files = {tsv("truncated.mdb"), tsv("halfpage.mdb")};
    if (const auto shared = test::sharedDir()) {
        for (const char *name : {"jet4-db-password.mdb", "ace14-agile-encrypted.accdb"})
            if (std::filesystem::exists(*shared / "corpus/access" / name))
                files.push_back((*shared / "corpus/access" / name).string());
    }
    for (const std::string &file : files) {
        datasource::Connection connection;
        engine::Text reason;
        try {
            connection.open(datasource::connectionStringFor(datasource::SourceKind::Access,
                                                            engine::fromUtf8(file)));
        } catch (const engine::DataError &e) {
            reason = e.message();
        }
        ASSERT_FALSE(reason.empty()) << file << " opened";
        const Result r = run({"--access", file, "tables"});
        EXPECT_EQ(r.status, exitSourceFailed);
        EXPECT_EQ(r.err, "数据库连接失败，请重新选择!\n原因：" + engine::toUtf8(reason) + "\n");
    }
}

TEST_F(Cli, TextPastItsLimitsIsRefused)
{
    Limits limits;
    limits.text.maxLineBytes = 8;
    writeFile(dir_ / "long.tsv", "ID\tzimu\n123456789\n");
    Result r = run({"--tsv", tsv("long.tsv"), "tables"}, limits);
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_EQ(r.err, "文本中有一行超过 8 字节，已拒绝。\n");
    limits = {};
    limits.text.maxFields = 4;
    r = run({"--tsv", tsv("t.tsv"), "tables"}, limits);
    EXPECT_EQ(r.status, exitSourceFailed);
    EXPECT_EQ(r.err, "标题行的字段超过 4 个，已拒绝。\n");
}

// Running out of memory in the middle of a load ends in the Chinese message and status 3, never
// in an abort or the library's own text. The program runs in a child process whose address
// space is capped.
TEST_F(Cli, OutOfMemoryIsAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    // 80 characters of 2 MB each: the file fits under the cap, the records as UTF-16 beside
    // it do not.
    std::string text = "ID\tzimu\tsheng\tyun\tdiao\n";
    const std::string huge(std::size_t(2) << 20, 'a');
    for (int r = 1; r <= 80; ++r)
        text += std::to_string(r) + "\t" + huge + "\tp\ta\t1\n";
    writeFile(dir_ / "wide.tsv", text);
    text = std::string();
    Limits limits;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        const rlimit cap{std::size_t(512) << 20, std::size_t(512) << 20};
        ::setrlimit(RLIMIT_AS, &cap);
        std::ostringstream out, err;
        const int status =
            cli::run({"--tsv", tsv("wide.tsv"), "analyse"}, out, err, dir_.path().string(), limits);
        const std::string said = err.str();
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(status);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the program did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), exitSourceFailed);
    EXPECT_EQ(said, "内存不足，无法完成这步操作。\n");
#endif
}

// check writes each finding as it is found: a million empty records, each of them left out and
// with an empty 字目, are reported within an address space that a list of their findings would
// pass.
TEST_F(Cli, CheckWritesItsFindingsAsItFindsThem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    constexpr std::size_t records = 1'000'000;
    writeFile(dir_ / "empty.tsv", "ID\tzimu\tsheng\tyun\tdiao\n" + std::string(records, '\n'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit cap{std::size_t(384) << 20, std::size_t(384) << 20};
        ::setrlimit(RLIMIT_AS, &cap);
        // Counts the lines and keeps nothing.
        struct Lines : std::streambuf {
            std::size_t count = 0;
            int overflow(int c) override
            {
                count += c == '\n';
                return c;
            }
        } lines;
        std::ostream out(&lines);
        std::ostringstream err;
        const int status = cli::run({"--tsv", tsv("empty.tsv"), "check"}, out, err,
                                    dir_.path().string(), Limits{});
        ::_exit(status == exitDone && lines.count == 2 * records + 1 ? 0 : 100 + status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the program did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100 + the status, or 100 for a wrong line count";
#endif
}

// The 声韵配合表 has a cell for every initial and final of the orders: past the stated number
// of cells it is refused, as text and as a document, naming the counts and the limit.
TEST_F(Cli, CombinationsPastTheirCellsAreRefused)
{
    Limits limits;
    limits.maxCombinationCells = 6;
    const std::string t = tsv("t.tsv");
    const std::string refused = "声韵配合表太大：声母 3 个 × 韵母 3 个，共 9 格，超过上限 6 "
                                "格。请减少声母或韵母排序中的值。\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string leftOut = "有 1 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
                                "韵母不在韵母排序中：1 条（ɐi）\n";
    const Case cases[] = {
        {{"--tsv", t, "--finals", "a ei", "combinations"}, exitDone, leftOut},
        {{"--tsv", t, "combinations"}, exitRefused, refused},
        {{"--tsv", t, "--finals", "a ei", "export", "--what", "combinations", "--format", "txt",
          "--out", tsv("c.txt")},
         exitDone,
         leftOut + "文档已保存：" + tsv("c.txt") + "\n"},
        {{"--tsv", t, "export", "--what", "combinations", "--format", "docx", "--out",
          tsv("c.docx")},
         exitRefused,
         refused},
    };
    for (const Case &c : cases) {
        const Result r = run(c.args, limits);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
        if (c.status != exitDone) {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.docx"));
}

// A field named with a blank at its end stands beside the one without: each name given loads
// its own field; a name that is no field at all is tried without its blanks.
TEST_F(Cli, FieldNamesAreUsedExactly)
{
    std::string text = "ID\tzimu\tsheng \tsheng\tyun\tdiao\n";
    const char *initials[] = {"p", "p", "p", "t", "t", "p", "p", "s"};
    for (int i = 0; i < 8; ++i)
        text += std::to_string(i + 1) + "\t字\t" + initials[i] + "\tX\ta\t55\n";
    writeFile(dir_ / "blank.tsv", text);
    const std::string t = tsv("blank.tsv");
    const struct {
        const char *fields;
        const char *initials;
    } cases[] = {
        {"ID,zimu,sheng ,yun,diao", " p t s\n"},
        {"ID,zimu,sheng,yun,diao", " X\n"},
        {"ID, zimu ,sheng ,yun,diao ", " p t s\n"},
    };
    for (const auto &c : cases) {
        const Result r = run({"--tsv", t, "--fields", c.fields, "analyse"});
        EXPECT_EQ(r.status, exitDone) << c.fields << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.initials) << c.fields;
    }
}

std::string usageError(const std::string &detail)
{
    return "usage error: " + detail + "\n" + engine::toUtf8(texts::cliUsage);
}

TEST_F(Cli, UsageErrors)
{
    const std::string t = tsv("t.tsv");
    std::filesystem::create_directories(dir_ / "folder");
    writeFile(dir_ / "big.txt", std::string((std::size_t(16) << 20) + 1, ' '));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no source given"},
        {{"analyse"}, "no source given"},
        {{"--tsv", t}, "no command given"},
        {{"--tsv", t, "frobnicate"}, "unknown command: frobnicate"},
        {{"--tsv", t, "--mode", "6", "sort"}, "unknown key order: 6"},
        {{"--tsv", t, "--mode", "韵-声-调", "sort"}, "unknown key order: 韵-声-调"},
        {{"--tsv", t, "--fields", "a,b,c", "sort"},
         "--fields takes five names: ID,CHARACTER,INITIAL,FINAL,TONE"},
        {{"--tsv", t, "--fields", "a,b,c,d,e,f", "sort"},
         "--fields takes five names: ID,CHARACTER,INITIAL,FINAL,TONE"},
        {{"--tsv", t, "--bogus", "sort"}, "unknown option: --bogus"},
        {{"--tsv", t, "--tsv", t, "sort"}, "only one source may be given"},
        {{"--tsv", t, "sort", "vertical"}, "only one command may be given"},
        {{"--tsv"}, "--tsv needs a value"},
        {{"--access", t, "fields"}, "--table is needed for this source"},
        {{"--tsv", t, "--finals", "@" + tsv("absent.txt"), "sort"},
         "cannot read the file: " + tsv("absent.txt")},
        {{"--tsv", t, "--finals", "@" + tsv("folder"), "sort"},
         "not a file but a folder or a device: " + tsv("folder")},
        {{"--tsv", t, "--tones", "@/dev/zero", "sort"},
         "not a file but a folder or a device: /dev/zero"},
        {{"--tsv", t, "--initials", "@" + tsv("big.txt"), "sort"},
         "file larger than 16 MB: " + tsv("big.txt")},
        {{"--tsv", t, "--zero-initial", " ", "check"},
         "--zero-initial needs a text that is not blank"},
        {{"--tsv", t, "check", "--zero-initial"}, "--zero-initial needs a value"},
    };
    for (const auto &[args, detail] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, exitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usageError(detail)) << ::testing::PrintToString(args);
    }
}

TEST_F(Cli, HelpAndVersionGoToStandardOutput)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"--tsv", tsv("t.tsv"), "--help", "--bogus"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, exitDone);
        EXPECT_EQ(r.out, engine::toUtf8(texts::cliUsage));
        EXPECT_EQ(r.err, "");
    }
    const Result r = run({"--version"});
    EXPECT_EQ(r.status, exitDone);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("^tongyin-cli [0-9]+\\.[0-9]+(\\.[0-9]+)*\n")))
        << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, VersionSaysWhichBuiltInDatabaseItUses)
{
    // An unpacked package: the program in usr/bin, its data in usr/share/tongyin.
    const auto bin = dir_ / "root/usr/bin";
    const auto share = dir_ / "root/usr/share/tongyin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share);
    const auto versionLines = [&] {
        std::ostringstream out, err;
        EXPECT_EQ(cli::run({"--version"}, out, err, bin.string()), exitDone);
        const std::string text = out.str();
        return text.substr(text.find('\n') + 1);
    };
    if (!std::filesystem::exists("/usr/share/tongyin/fangyan.mdb")) {
        EXPECT_EQ(versionLines(), "built-in database: none in " + bin.string() + "/, " +
                                      share.string() + "/, /usr/share/tongyin/\n");
    }
    test::writeFile(share / "fangyan.mdb", "");
    EXPECT_EQ(versionLines(), "built-in database: " + (share / "fangyan.mdb").string() + "\n");
    test::writeFile(bin / "fangyan.mdb", "");
    EXPECT_EQ(versionLines(), "built-in database: " + (bin / "fangyan.mdb").string() + "\n");

    // And --builtin opens the one that --version names.
    test::writeMdbFromTsv(share / "fangyan.mdb", u"ziyinku",
                          "ID\tzimu\tsheng\tyun\tdiao\n1\t一\tj\tɐt\t5\n", {u"ID"});
    std::filesystem::remove(bin / "fangyan.mdb");
    std::ostringstream out, err;
    EXPECT_EQ(cli::run({"--builtin", "tables"}, out, err, bin.string()), exitDone) << err.str();
    EXPECT_EQ(out.str(), "ziyinku\n");
}

// A field table with one fault of each kind: the zero initial left blank (record 2), a
// Cyrillic а (3), superscript tone digits (4), a reading entered twice (1 and 5), two
// characters in one character field (6), the ligature ʦ beside ts (7 and 8).
const char *const faultyTable = "ID\tzimu\tsheng\tyun\tdiao\n"
                                "1\t巴\tp\ta\t55\n2\t鸦\t\ta\t55\n3\t爸\tp\tа\t21\n"
                                "4\t搭\tt\ta\t⁵⁵\n5\t巴\tp\ta\t55\n6\t鼻白\tp\tei\t22\n"
                                "7\t悲\tʦ\tei\t55\n8\t四\tts\tei\t33\n";

TEST_F(Cli, CheckPrintsOneFindingPerLine)
{
    writeFile(dir_ / "faulty.tsv", faultyTable);
    const std::string faulty = tsv("faulty.tsv");
    const std::string kinds =
        "look-alike\tfinal\ta\tа\t1,2,4,5\t3\tU+0061 / U+0430\n"
        "look-alike\ttone\t55\t⁵⁵\t1,2,5,7\t4\tU+0035 U+0035 / U+2075 U+2075\n"
        "look-alike\tinitial\tʦ\tts\t7\t8\tU+02A6 / U+0074 U+0073\n"
        "non-ipa\tfinal\tа\ta\tU+0430\t1\t3\n"
        "duplicate\t1\t5\n"
        "character\t6\t鼻白\n";
    // Marks and notes as the documents set them, and unknown characters entered twice: nothing
    // by default; with --marks one line per kind.
    writeFile(dir_ / "marked.tsv", "ID\tzimu\tsheng\tyun\tdiao\n"
                                   "1\t行-\th\taŋ\t21\n2\t行=（姓）\th\tɐŋ\t21\n"
                                   "3\t□\tp\ta\t55\n4\t□\tp\ta\t55\n5\t长{长短}\tts\tœŋ\t21\n"
                                   "6\t巴\tp\ta\t55\n7\t疤\tp\ta\t21\n8\t鼻-\tp\tei\t22\n");
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"StepTwoOrders",
         {"--tsv", faulty, "check"},
         "left-out-group\tinitial\t\tempty-initial\t1\nleft-out\t2\tempty-initial\n" + kinds},
        {"ZeroInitialSign", {"--tsv", faulty, "--zero-initial", "Ø", "check"}, kinds},
        {"OrdersGiven",
         {"--tsv", faulty, "--zero-initial", " 0 ", "--initials", "0 p t", "--tones", "55 21 22",
          "check"},
         "left-out-group\ttone\t⁵⁵\ttone-not-in-order\t1\nleft-out\t4\ttone-not-in-order\n"
         "left-out-group\tinitial\tʦ\tinitial-not-in-order\t1\n"
         "left-out\t7\tinitial-not-in-order\n"
         "left-out-group\tinitial\tts\tinitial-not-in-order\t1\n"
         "left-out\t8\tinitial-not-in-order,tone-not-in-order\n" +
             kinds},
        {"CleanTable", {"--tsv", tsv("t.tsv"), "check"}, ""},
        // Step 2 refuses a single record, so no box gets a text and nothing is in an order.
        {"TooFewForStepTwo",
         {"--tsv", tsv("few.tsv"), "--crlf", "check"},
         "left-out-group\tinitial\tj\tinitial-not-in-order\t1\r\n"
         "left-out\t1\tinitial-not-in-order,final-not-in-order,tone-not-in-order\r\n"},
        {"MarksNotFaults", {"--tsv", tsv("marked.tsv"), "check"}, ""},
        {"MarksSummed",
         {"--tsv", tsv("marked.tsv"), "check", "--marks"},
         "marks\tcolloquial\t2\nmarks\tliterary\t1\nmarks\tnote\t2\n"},
    };
    for (const auto &c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, exitDone) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
    EXPECT_EQ(run({"--tsv", tsv("missing.tsv"), "check"}).status, exitSourceFailed);
    EXPECT_EQ(run({"--tsv", faulty, "sort", "--marks"}).err,
              usageError("--marks is only for the check command"));
}

// The zero-initial sign is read at the load, so every later step sees it.
TEST_F(Cli, ZeroInitialForEveryCommand)
{
    writeFile(dir_ / "faulty.tsv", faultyTable);
    const std::string faulty = tsv("faulty.tsv");
    EXPECT_EQ(run({"--tsv", faulty, "analyse"}).out, " p t ʦ ts\n a а ei\n 55 21 ⁵⁵ 22 33\n");
    EXPECT_EQ(run({"--tsv", faulty, "--zero-initial", "Ø", "analyse"}).out,
              " p Ø t ʦ ts\n a а ei\n 55 21 ⁵⁵ 22 33\n");
    const Result r = run({"--tsv", faulty, "--zero-initial", "Ø", "--finals", "a", "sort"});
    EXPECT_EQ(r.out, "ID,字目,声,韵,调\n1,巴,p,a,55\n5,巴,p,a,55\n2,鸦,Ø,a,55\n4,搭,t,a,⁵⁵\n");
    EXPECT_EQ(run({"--tsv", faulty, "--zero-initial", "Ø", "fields"}).out,
              "ID\nzimu\nsheng\nyun\ndiao\n");
}

TEST_F(Cli, TablesAndFieldsOfAPlainTextSource)
{
    EXPECT_EQ(run({"--tsv", tsv("t.tsv"), "tables"}).out, "t\n");
    EXPECT_EQ(run({"--tsv", tsv("t.tsv"), "fields"}).out, "ID\nzimu\nsheng\nyun\ndiao\n");
}

// inventory, combinations and orders --conventional read the orders as sort does: the boxes
// given, else step 2's.
TEST_F(Cli, InventoryCombinationsAndConventionalOrders)
{
    const std::string t = tsv("t.tsv");
    // What the sort would leave out is said on stderr, as for sort.
    const std::string leftOut = "有 1 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
                                "声母不在声母排序中：1 条（j）\n韵母不在韵母排序中：1 条（ɐt）\n"
                                "声调不在声调排序中：1 条（5）\n";
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {"InventoryStepTwoOrders",
         {"--tsv", t, "inventory"},
         "initial\tp\t5\t巴疤爸鼻\ninitial\tt\t2\t搭低\ninitial\ts\t1\t四\n"
         "final\ta\t4\t巴疤爸搭\nfinal\tɐi\t1\t低\nfinal\tei\t3\t鼻悲四\n"
         "tone\t55\t5\t巴疤搭低\ntone\t21\t1\t爸\ntone\t22\t1\t鼻\ntone\t33\t1\t四\n",
         ""},
        // A value in no record is a row with no records; a value left out has no row.
        {"InventoryOrdersGiven",
         {"--tsv", t, "--initials", "s p", "--finals", "ei x", "--tones", "33", "--crlf",
          "inventory"},
         "initial\ts\t1\t四\r\ninitial\tp\t5\t巴疤爸鼻\r\nfinal\tei\t3\t鼻悲四\r\n"
         "final\tx\t0\t\r\ntone\t33\t1\t四\r\n",
         "有 7 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n声母不在声母排序中：2 "
         "条（t）\n"
         "韵母不在韵母排序中：5 条（a、ɐi）\n声调不在声调排序中：7 条（55、21、22）\n"},
        {"CombinationsStepTwoOrders",
         {"--tsv", t, "combinations"},
         "声\\韵\ta\tɐi\tei\np\t[55]巴[21]爸\t\t[55]悲[22]鼻\nt\t[55]搭\t[55]低\t\n"
         "s\t\t\t[33]四\n",
         ""},
        {"CombinationsOrdersGiven",
         {"--tsv", t, "--initials", "p", "--finals", "ei a", "--tones", "22 55", "combinations"},
         "声\\韵\tei\ta\np\t[22]鼻[55]悲\t[55]巴\n",
         "有 4 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n声母不在声母排序中：3 "
         "条（t、s）\n"
         "韵母不在韵母排序中：1 条（ɐi）\n声调不在声调排序中：2 条（21、33）\n"},
        {"ConventionalFromStepTwo",
         {"--tsv", t, "orders", "--conventional"},
         " p t s\n a ɐi ei\n 55 21 22 33\n",
         ""},
        {"ConventionalFromBoxes",
         {"--tsv", t, "--initials", "s  t p", "--finals", "ei   a", "--tones", "33 55",
          "--conventional", "orders"},
         " p t s\n a ei\n 55 33\n",
         ""},
        // Step 2 refuses a single record: no box has a text and no table a row.
        {"TooFewRecords", {"--tsv", tsv("few.tsv"), "orders", "--conventional"}, "\n\n\n", ""},
        {"TooFewRecordsInventory", {"--tsv", tsv("few.tsv"), "inventory"}, "", leftOut},
        {"TooFewRecordsCombinations",
         {"--tsv", tsv("few.tsv"), "combinations"},
         "声\\韵\n",
         leftOut},
    };
    for (const auto &c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, exitDone) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    EXPECT_EQ(run({"--tsv", t, "sort", "--conventional"}).err,
              usageError("--conventional is only for the orders command"));
    EXPECT_EQ(run({"--tsv", tsv("missing.tsv"), "inventory"}).status, exitSourceFailed);
}

// orders --conventional on the built-in data beside the Guangyun that the build puts there: the
// tones by 调类 (阴平 阳平 阴上 阳上 阴去 阳去 上阴入 下阴入 阳入). Without the Guangyun, the
// rules' order and nothing said; the initials and finals are the same either way.
TEST_F(Cli, BuiltInTonesByCategoryWhereTheGuangyunIsAtHand)
{
    const std::filesystem::path build = test::buildDir();
    for (const char *file : {"fangyan.mdb", "guangyun.tsv"})
        if (!std::filesystem::exists(build / file))
            GTEST_SKIP() << file << " has not been built in " << build;
    const auto lines = [](const std::string &dir) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::run({"--builtin", "orders", "--conventional"}, out, err, dir), exitDone)
            << err.str();
        EXPECT_EQ(err.str(), "");
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            v.push_back(line);
        EXPECT_EQ(v.size(), 3u);
        v.resize(3);
        return v;
    };
    const std::vector<std::string> withBook = lines(build.string());
    EXPECT_EQ(withBook[2], " 55 21 35 13 33 22 5 3 2");
    std::filesystem::copy_file(build / "fangyan.mdb", dir_ / "fangyan.mdb");
    const std::vector<std::string> without = lines(dir_.path().string());
    EXPECT_EQ(without[2], " 55 13 35 22 21 33 5 2 3");
    EXPECT_EQ(without[0], withBook[0]);
    EXPECT_EQ(without[1], withBook[1]);
}

// The 声调表 names each tone by its 调类 where the Guangyun lies beside the program and no
// --tone-names is given; the user's own names win, and without the Guangyun there is no column.
TEST_F(Cli, ToneTableNamesTheCategoriesTheGuangyunGives)
{
    const std::filesystem::path build = test::buildDir();
    for (const char *file : {"fangyan.mdb", "guangyun.tsv"})
        if (!std::filesystem::exists(build / file))
            GTEST_SKIP() << file << " has not been built in " << build;
    std::filesystem::copy_file(build / "fangyan.mdb", dir_ / "fangyan.mdb");
    const auto toneRow = [this](const std::string &dir, std::vector<std::string> extra) {
        const std::string out = tsv("tones.txt");
        std::vector<std::string> args = {"--builtin", "--tones",  "55 21 5", "export", "--what",
                                         "inventory", "--format", "txt",     "--out",  out};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream o, e;
        EXPECT_EQ(cli::run(args, o, e, dir), exitDone) << e.str();
        const std::string text = test::readFile(out);
        const std::size_t at = text.find("\t声调\t字数");
        return at == std::string::npos ? std::string()
                                       : text.substr(0, at).substr(text.rfind('\n', at) + 1);
    };
    const struct {
        std::string dir;
        std::vector<std::string> extra;
        std::string head;  // what stands before the tone column's head
    } cases[] = {
        {build.string(), {}, "调类"},
        {build.string(), {"--tone-names", "一 二 三"}, "调类"},
        {dir_.path().string(), {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toneRow(c.dir, c.extra), c.head) << c.dir;
    // And the rows name them: 55 阴平, 21 阳平, 5 阴入; the user's names where given.
    toneRow(build.string(), {});
    const std::string named = test::readFile(tsv("tones.txt"));
    for (const char *row : {"阴平\t55\t", "阳平\t21\t", "阴入\t5\t"})
        EXPECT_NE(named.find(row), std::string::npos) << row;
    toneRow(build.string(), {"--tone-names", "一 二 三"});
    EXPECT_NE(test::readFile(tsv("tones.txt")).find("二\t21\t"), std::string::npos);
}

// On the built-in data: the lines of every command equal what the engine's tables give, and the
// conventional orders printed are read back by step 3 as the same lists.
TEST_F(Cli, BuiltInDataTablesAndOrdersFeedBack)
{
    const std::string data = (test::sourceDir() / "data" / "fangyan.tsv").string();
    const Result conventional = run({"--tsv", data, "orders", "--conventional"});
    ASSERT_EQ(conventional.status, exitDone);
    std::istringstream lines(conventional.out);
    std::string box[3];
    for (std::string &b : box) {
        ASSERT_TRUE(std::getline(lines, b));
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b[0], ' ') << "one space before each value";
    }
    for (std::size_t i = 0; i < 3; ++i)
        writeFile(dir_ / ("box" + std::to_string(i) + ".txt"), box[i]);
    const std::vector<std::string> fed = {"--tsv",      data,
                                          "--initials", "@" + tsv("box0.txt"),
                                          "--finals",   "@" + tsv("box1.txt"),
                                          "--tones",    "@" + tsv("box2.txt")};
    auto with = [&](const char *command) {
        std::vector<std::string> args = fed;
        args.push_back(command);
        return run(args);
    };
    EXPECT_EQ(with("orders").out, run({"--tsv", data, "orders"}).out)
        << "the same values, only their order changed";
    EXPECT_EQ(with("orders").err, "");
    EXPECT_EQ(run({"--tsv", data, "--initials", box[0], "--finals", box[1], "--tones", box[2],
                   "orders", "--conventional"})
                  .out,
              conventional.out)
        << "the conventional order of a conventional order is itself";

    // The inventory lines follow the boxes and their counts cover every record once per kind.
    const Result inventory = with("inventory");
    ASSERT_EQ(inventory.status, exitDone);
    std::istringstream rows(inventory.out);
    std::map<std::string, std::size_t> totals;
    std::map<std::string, std::string> order;
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = row.find('\t', start);
            fields.push_back(row.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        ASSERT_EQ(fields.size(), 4u) << row;
        totals[fields[0]] += std::stoul(fields[2]);
        order[fields[0]] += " " + fields[1];
    }
    const std::string bytes = test::readFile(data);
    const auto records = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) - 1;
    EXPECT_EQ(totals["initial"], records);
    EXPECT_EQ(totals["final"], records);
    EXPECT_EQ(totals["tone"], records);
    EXPECT_EQ(order["initial"], box[0]);
    EXPECT_EQ(order["final"], box[1]);
    EXPECT_EQ(order["tone"], box[2]);

    const Result combinations = with("combinations");
    ASSERT_EQ(combinations.status, exitDone);
    EXPECT_EQ(
        combinations.out.substr(0, combinations.out.find('\n')), "声\\韵" + [&] {
            std::string header = box[1];
            std::replace(header.begin(), header.end(), ' ', '\t');
            return header;
        }());
    EXPECT_EQ(std::count(combinations.out.begin(), combinations.out.end(), '\n'),
              std::count(box[0].begin(), box[0].end(), ' ') + 1);
}

}  // namespace
}  // namespace tongyin::cli
