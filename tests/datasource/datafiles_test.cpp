// Where the data files are looked for: beside the program, then ../share/tongyin/ beside it,
// then the system's folder; the first folder that holds the file as a regular file wins.
#include <gtest/gtest.h>

#include <filesystem>

#include "datasource/datafiles.h"
#include "datasource/source.h"
#include "support/testsupport.h"

namespace tongyin::datasource {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(DataFolders, AreTheProgramsThenShareBesideItThenTheSystems)
{
    EXPECT_EQ(
        dataFolders("/opt/t/bin"),
        (std::vector<std::string>{"/opt/t/bin", "/opt/t/share/tongyin", "/usr/share/tongyin"}));
    EXPECT_EQ(dataFolders("/opt/t/bin/", "/srv/data/"),
              (std::vector<std::string>{"/opt/t/bin", "/opt/t/share/tongyin", "/srv/data"}));
    EXPECT_EQ(dataFolders("/usr/bin/./")[1], "/usr/share/tongyin");
}

// Which of the three folders hold the file (B beside the program, S share beside it, Y the
// system's), and which of them is found.
struct LookupCase {
    const char *name;
    const char *holding;
    char found;  // 0: none
};

const LookupCase lookupCases[] = {
    {"AllThree", "BSY", 'B'}, {"ShareAndSystem", "SY", 'S'},
    {"SystemOnly", "Y", 'Y'}, {"BesideAndSystem", "BY", 'B'},
    {"None", "", 0},
};

class DataFileLookup : public ::testing::TestWithParam<LookupCase> {
protected:
    DataFileLookup()
    {
        for (const fs::path &dir : {beside(), share(), system()})
            fs::create_directories(dir);
    }
    fs::path beside() const { return tmp_ / "pkg/usr/bin"; }
    fs::path share() const { return tmp_ / "pkg/usr/share/tongyin"; }
    fs::path system() const { return tmp_ / "system/tongyin"; }
    fs::path folder(char which) const
    {
        return which == 'B' ? beside() : which == 'S' ? share() : system();
    }
    TempDir tmp_;
};

TEST_P(DataFileLookup, TheFirstFolderHoldingTheFileWins)
{
    for (const char *c = GetParam().holding; *c; ++c)
        test::writeFile(folder(*c) / "guangyun.tsv", std::string(1, *c));
    const std::optional<std::string> found =
        findDataFile(beside().string(), "guangyun.tsv", system().string());
    const std::string path = dataFilePath(beside().string(), "guangyun.tsv", system().string());
    if (GetParam().found == 0) {
        EXPECT_FALSE(found);
        EXPECT_EQ(path, (beside() / "guangyun.tsv").string()) << "a failure names the program's";
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(fs::path(*found), folder(GetParam().found) / "guangyun.tsv");
    EXPECT_EQ(test::readFile(*found), std::string(1, GetParam().found));
    EXPECT_EQ(path, *found);
}

INSTANTIATE_TEST_SUITE_P(Folders, DataFileLookup, ::testing::ValuesIn(lookupCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DataFileLookup, AFolderOfTheFilesNameIsPassedOverALinkToAFileIsTaken)
{
    fs::create_directories(beside() / "fangyan.mdb");
    test::writeFile(system() / "real.mdb", "x");
    fs::create_symlink(system() / "real.mdb", share() / "fangyan.mdb");
    EXPECT_EQ(findDataFile(beside().string(), "fangyan.mdb", system().string()),
              (share() / "fangyan.mdb").string());

    fs::remove(system() / "real.mdb");  // the link now dangles
    EXPECT_FALSE(findDataFile(beside().string(), "fangyan.mdb", system().string()));
}

TEST_F(DataFileLookup, TheBuiltInDatabaseOfAnUnpackedPackageIsFound)
{
    test::writeFile(share() / "fangyan.mdb", "");
    EXPECT_EQ(builtInDatabasePath(beside().string()), (share() / "fangyan.mdb").string());
}

}  // namespace
}  // namespace tongyin::datasource
