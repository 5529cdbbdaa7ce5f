// The built-in database fangyan.mdb that the build writes from data/fangyan.tsv, and the
// build tool tongyin-mkmdb that writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "datasource/jet/reader.h"
#include "datasource/texts.h"
#include "datasource/tsvtojet4.h"
#include "support/mdbfixture.h"
#include "support/testsupport.h"

namespace tongyin::test {
namespace {

namespace fs = std::filesystem;

fs::path builtInFile() { return buildDir() / "fangyan.mdb"; }

std::string sourceTsv() { return readFile(sourceDir() / "data/fangyan.tsv"); }

class BuiltInDatabase : public ::testing::TestWithParam<IndependentReader> {};

TEST_P(BuiltInDatabase, EqualsItsTextSource)
{
    TONGYIN_REQUIRE_READER(GetParam());
    ASSERT_TRUE(fs::exists(builtInFile()))
        << builtInFile() << " is made by the default build target";
    const std::string tsv = sourceTsv();
    EXPECT_EQ(listTables(GetParam(), builtInFile()), "ziyinku\n");
    const std::string dump = dumpTable(GetParam(), builtInFile(), "ziyinku");
    EXPECT_EQ(dump, expectedDump(GetParam(), datasource::readTsvTable(u"ziyinku", tsv, {u"ID"})));
    if (GetParam() == IndependentReader::MdbReader) {
        EXPECT_EQ(dump, tsv);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, BuiltInDatabase,
    ::testing::Values(IndependentReader::MdbExport, IndependentReader::MdbReader),
    [](const auto &info) {
        return std::string(info.param == IndependentReader::MdbExport ? "mdbtools" : "mdbreader");
    });

TEST(BuiltInDatabaseOwnReader, EqualsItsTextSource)
{
    ASSERT_TRUE(fs::exists(builtInFile()))
        << builtInFile() << " is made by the default build target";
    const datasource::Jet4Table expected =
        datasource::readTsvTable(u"ziyinku", sourceTsv(), {u"ID"});
    const auto reader = datasource::openAccessFile(builtInFile().string());
    const datasource::TableData data = reader->readTable(texts::builtInTable);
    ASSERT_EQ(data.fields.size(), texts::builtInFields.size());
    for (std::size_t c = 0; c < data.fields.size(); ++c) {
        EXPECT_EQ(data.fields[c].name, texts::builtInFields[c]);
        EXPECT_EQ(data.fields[c].type,
                  c == 0 ? datasource::FieldType::Integer : datasource::FieldType::Text);
    }
    EXPECT_EQ(data.rows, expected.rows);
}

// ---- tongyin-mkmdb ------------------------------------------------------------------------

struct MkmdbCase {
    const char *name;
    std::vector<std::string> args;  // "@" stands for the temporary folder
    int exitCode;
};

const MkmdbCase mkmdbCases[] = {
    {"OneTable", {"@/a.tsv", "@/out.mdb", "--table", "a", "--long", "ID", "--order-by", "ID"}, 0},
    {"TwoTables",
     {"@/out.mdb", "--tsv", "@/a.tsv", "--table", "a", "--tsv", "@/b.tsv", "--table", "表乙"},
     0},
    {"NoTableName", {"@/a.tsv", "@/out.mdb"}, 2},
    {"UnknownOption", {"@/a.tsv", "@/out.mdb", "--table", "a", "--frob"}, 2},
    {"MissingInput", {"@/none.tsv", "@/out.mdb", "--table", "a"}, 1},
    {"InputIsAFolder", {"@", "@/out.mdb", "--table", "a"}, 1},
    {"InputIsADevice", {"/dev/zero", "@/out.mdb", "--table", "a"}, 1},
    {"NotANumber", {"@/b.tsv", "@/out.mdb", "--table", "b", "--long", "v"}, 1},
    {"NoSuchLongField", {"@/a.tsv", "@/out.mdb", "--table", "a", "--long", "zimu"}, 1},
};

void PrintTo(const MkmdbCase &c, std::ostream *os) { *os << c.name; }

class Mkmdb : public ::testing::TestWithParam<MkmdbCase> {};

TEST_P(Mkmdb, WritesTheFileOnlyOnSuccess)
{
    const fs::path tool = buildDir() / "tongyin-mkmdb";
    ASSERT_TRUE(fs::exists(tool)) << tool << " is made by the default build target";
    TempDir dir;
    writeFile(dir / "a.tsv", "ID\tname\n2\tb\n1\ta\n");
    writeFile(dir / "b.tsv", "k\tv\nx\ty\n");
    std::vector<std::string> argv = {tool.string()};
    for (std::string arg : GetParam().args) {
        if (arg.rfind("@", 0) == 0)
            arg = dir.path().string() + arg.substr(1);
        argv.push_back(arg);
    }
    EXPECT_EQ(runProgram(argv).exitCode, GetParam().exitCode);
    EXPECT_EQ(fs::exists(dir / "out.mdb"), GetParam().exitCode == 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              GetParam().exitCode == 0 ? 3 : 2);
    if (GetParam().exitCode == 0 && !readerMissing(IndependentReader::MdbReader)) {
        if (GetParam().args.size() == 8) {
            EXPECT_EQ(dumpTable(IndependentReader::MdbReader, dir / "out.mdb", "a"),
                      "ID\tname\n1\ta\n2\tb\n");
        } else {
            EXPECT_EQ(listTables(IndependentReader::MdbReader, dir / "out.mdb"), "a\n表乙\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Mkmdb, ::testing::ValuesIn(mkmdbCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Only a regular file is replaced: a link (even one to a regular file), a pipe or a folder
// named as OUT is left as it is.
TEST(MkmdbOut, OnlyARegularFileIsReplaced)
{
    const fs::path tool = buildDir() / "tongyin-mkmdb";
    ASSERT_TRUE(fs::exists(tool)) << tool << " is made by the default build target";
    TempDir dir;
    writeFile(dir / "a.tsv", "ID\tname\n1\ta\n");
    writeFile(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / "link.mdb");
    ASSERT_EQ(::mkfifo((dir / "pipe.mdb").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.mdb");
    for (const char *out : {"link.mdb", "pipe.mdb", "folder.mdb"}) {
        EXPECT_EQ(runProgram({tool.string(), (dir / "a.tsv").string(), (dir / out).string(),
                              "--table", "a"})
                      .exitCode,
                  1)
            << out;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.mdb"));
    EXPECT_EQ(readFile(dir / "target"), "keep");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.mdb"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.mdb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5)
        << "no file left behind";
}

// The tables are built whole before the file is written, so their cells are held to a stated
// number: a few megabytes of empty lines are refused (status 1, no file), not built.
TEST(MkmdbOut, TablesPastTheirCellsAreRefused)
{
    const fs::path tool = buildDir() / "tongyin-mkmdb";
    ASSERT_TRUE(fs::exists(tool)) << tool << " is made by the default build target";
    TempDir dir;
    constexpr std::size_t limit = std::size_t(4) << 20;
    writeFile(dir / "fits.tsv", "a\n" + std::string(limit, '\n'));
    writeFile(dir / "over.tsv", "a\n" + std::string(limit + 1, '\n'));
    writeFile(dir / "half.tsv", "a\n" + std::string(limit / 2 + 1, '\n'));
    const std::string out = (dir / "out.mdb").string();
    EXPECT_EQ(
        runProgram({tool.string(), (dir / "over.tsv").string(), out, "--table", "a"}).exitCode, 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(runProgram({tool.string(), out, "--tsv", (dir / "half.tsv").string(), "--table", "a",
                          "--tsv", (dir / "half.tsv").string(), "--table", "b"})
                  .exitCode,
              1)
        << "the tables share the cells";
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(
        runProgram({tool.string(), (dir / "fits.tsv").string(), out, "--table", "a"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(out));
}

// Past a file-size limit the write fails with status 4 (not by the signal) and the partial
// temporary file is removed.
TEST(MkmdbOut, AFileSizeLimitIsAFailedWrite)
{
    const fs::path tool = buildDir() / "tongyin-mkmdb";
    ASSERT_TRUE(fs::exists(tool)) << tool << " is made by the default build target";
    TempDir dir;
    writeFile(dir / "a.tsv", "ID\tname\n1\ta\n");
    // 8 blocks of 512 bytes: less than the file's first pages.
    const std::string line = "ulimit -f 8; exec '" + tool.string() + "' '" +
                             (dir / "a.tsv").string() + "' '" + (dir / "out.mdb").string() +
                             "' --table a";
    EXPECT_EQ(runProgram({"/bin/sh", "-c", line}).exitCode, 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no file left behind";
}

}  // namespace
}  // namespace tongyin::test
