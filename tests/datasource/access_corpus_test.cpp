// Access files made by Access and other tools, read against their ground-truth exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datasource/jet/reader.h"
#include "engine/texts.h"
#include "support/testsupport.h"

namespace {

using namespace tongyin;
using datasource::FieldType;
using engine::fromUtf8;
using engine::toUtf8;
namespace fs = std::filesystem;

using Cells = std::vector<std::optional<std::string>>;

// The exports' CSV: a quoted value is text (doubled quotes inside), an empty unquoted field
// is NULL, records end at a newline outside quotes.
std::vector<Cells> parseCsv(const std::string &s)
{
    std::vector<Cells> records;
    Cells record;
    std::size_t i = 0;
    while (i < s.size()) {
        std::optional<std::string> cell;
        if (s[i] == '"') {
            std::string v;
            ++i;
            while (i < s.size()) {
                if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                    v += '"';
                    i += 2;
                } else if (s[i] == '"') {
                    ++i;
                    break;
                } else {
                    v += s[i++];
                }
            }
            cell = v;
        } else {
            std::string v;
            while (i < s.size() && s[i] != ',' && s[i] != '\n')
                v += s[i++];
            if (!v.empty())
                cell = v;
        }
        record.push_back(cell);
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        ++i;  // newline or end
        records.push_back(std::move(record));
        record.clear();
    }
    return records;
}

void useLocale(const char *lang)
{
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", lang, 1);
}

struct GroundTruth {
    const char *file;
    const char *table;
    const char *lang = "C.UTF-8";
};

class AccessGroundTruth : public ::testing::TestWithParam<GroundTruth> {};

TEST_P(AccessGroundTruth, ReadsEveryCellAsExported)
{
    TONGYIN_REQUIRE_SHARED(shared);
    const GroundTruth &c = GetParam();
    const fs::path dir = shared / "corpus" / "access";
    useLocale(c.lang);
    const auto expected =
        parseCsv(test::readFile(dir / (std::string(c.file) + "." + c.table + ".csv")));
    ASSERT_FALSE(expected.empty());

    auto reader = datasource::openAccessFile((dir / c.file).string());
    const auto data = reader->readTable(fromUtf8(c.table));
    ASSERT_EQ(expected[0].size(), data.fields.size());
    for (std::size_t f = 0; f < data.fields.size(); ++f)
        EXPECT_EQ(*expected[0][f], toUtf8(data.fields[f].name));
    ASSERT_EQ(expected.size() - 1, data.rows.size());
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
        ASSERT_EQ(data.fields.size(), data.rows[r].size());
        for (std::size_t f = 0; f < data.fields.size(); ++f) {
            const auto &want = expected[r + 1][f];
            const auto &got = data.rows[r][f];
            ASSERT_EQ(want.has_value(), got.has_value()) << "row " << r << " field " << f;
            if (want) {
                ASSERT_EQ(*want, toUtf8(*got)) << "row " << r << " field " << f;
            }
        }
    }
}

const GroundTruth groundTruths[] = {
    {"jet3-northwind-de.mdb", "Customers"},
    {"jet3-northwind-de.mdb", "Shippers"},
    {"jet3-charset-gbk.mdb", "table1", "zh_CN.UTF-8"},
    {"jet3-types.mdb", "Table1"},
    {"jet4-northwind-zh.mdb", "Customers"},
    {"jet4-northwind-zh.mdb", "Shippers"},
    {"jet4-unicode-comp.mdb", "Table"},
    {"ace12-types.accdb", "Table1"},
    {"ace12-asset-items.accdb", "Asset Items"},
    {"ace14-emoticons.accdb", "data"},
    // Calculated columns of every result type, each value behind its prefix.
    {"ace14-calculated-columns.accdb", "Table1"},
};

INSTANTIATE_TEST_SUITE_P(Corpus, AccessGroundTruth, ::testing::ValuesIn(groundTruths));

struct Refusal {
    const char *file;
    engine::DataErrorCode code;
};

class AccessRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(AccessRefusal, RefusesWithItsReason)
{
    TONGYIN_REQUIRE_SHARED(shared);
    const Refusal &c = GetParam();
    try {
        auto reader = datasource::openAccessFile((shared / "corpus" / "access" / c.file).string());
        for (const auto &t : reader->tableNames())
            reader->readTable(t);
        FAIL() << c.file << " was read";
    } catch (const engine::DataError &e) {
        EXPECT_EQ(c.code, e.code()) << e.what();
    }
}

const Refusal refusals[] = {
    {"jet4-db-password.mdb", engine::DataErrorCode::PasswordProtected},
    {"ace14-agile-encrypted.accdb", engine::DataErrorCode::Encrypted},
    {"jet4-northwind-zh.TRUNCATED-64KiB.mdb", engine::DataErrorCode::Damaged},
    {"jet4-northwind-zh.TRUNCATED-half.mdb", engine::DataErrorCode::Damaged},
    {"ace12-types.TRUNCATED-4KiB.accdb", engine::DataErrorCode::Damaged},
};

INSTANTIATE_TEST_SUITE_P(Corpus, AccessRefusal, ::testing::ValuesIn(refusals));

TEST(AccessCorpus, EveryFileHasACase)
{
    TONGYIN_REQUIRE_SHARED(shared);
    std::set<std::string> covered;
    for (const auto &g : groundTruths)
        covered.insert(g.file);
    for (const auto &r : refusals)
        covered.insert(r.file);
    for (const auto &entry : fs::directory_iterator(shared / "corpus" / "access")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".mdb" || entry.path().extension() == ".accdb") {
            EXPECT_TRUE(covered.count(name)) << name << " has no case";
        }
    }
}

// Tables the exports leave out: sizes, long memos, the catalog's own order and types.
struct TableShape {
    const char *file;
    const char *table;
    std::size_t rows;
    const char *longestField = nullptr;  // a text field and the most code units it holds
    std::size_t longest = 0;
};

class AccessTableShape : public ::testing::TestWithParam<TableShape> {};

TEST_P(AccessTableShape, HasItsRowsAndLongestText)
{
    TONGYIN_REQUIRE_SHARED(shared);
    const TableShape &c = GetParam();
    useLocale("C.UTF-8");
    auto reader = datasource::openAccessFile((shared / "corpus" / "access" / c.file).string());
    const auto data = reader->readTable(fromUtf8(c.table));
    EXPECT_EQ(c.rows, data.rows.size());
    if (!c.longestField)
        return;
    std::size_t column = data.fields.size();
    for (std::size_t f = 0; f < data.fields.size(); ++f)
        if (data.fields[f].name == fromUtf8(c.longestField))
            column = f;
    ASSERT_LT(column, data.fields.size());
    std::size_t longest = 0;
    for (const auto &row : data.rows)
        if (row[column])
            longest = std::max(longest, row[column]->size());
    EXPECT_EQ(c.longest, longest);
}

const TableShape shapes[] = {
    {"jet3-northwind-de.mdb", "Order Details", 2155},
    {"jet3-northwind-de.mdb", "Umsätze", 830},
    {"jet3-northwind-de.mdb", "Employees", 9, "Notes", 448},
    {"jet4-northwind-zh.mdb", "OrderDetails", 2157},
    {"jet4-northwind-zh.mdb", "Orders", 830},
    {"jet4-northwind-zh.mdb", "Reports", 1, "Data", 5367},
    {"jet3-types.mdb", "Table2", 0},
    {"ace12-types.accdb", "Table4", 0},
};

INSTANTIATE_TEST_SUITE_P(Corpus, AccessTableShape, ::testing::ValuesIn(shapes));

// As the provider's table schema: system tables, tables, then the saved select queries, each
// kind by name; Access's own tables are not offered.
TEST(AccessCorpus, ListsSystemTablesTablesAndViewsByKindThenName)
{
    TONGYIN_REQUIRE_SHARED(shared);
    useLocale("C.UTF-8");
    auto reader = datasource::openAccessFile(
        (shared / "corpus" / "access" / "jet3-northwind-de.mdb").string());
    const auto names = reader->tableNames();
    ASSERT_EQ(33u, names.size());
    EXPECT_EQ(u"MSysACEs", names[0]);
    EXPECT_EQ(u"MSysObjects", names[1]);
    EXPECT_EQ(u"MSysQueries", names[2]);
    EXPECT_EQ(u"MSysRelationships", names[3]);
    EXPECT_EQ(u"Categories", names[4]);
    EXPECT_EQ(u"Umsätze", names[12]);
    EXPECT_EQ(u"Alphabetical List of Products", names[13]);
    EXPECT_EQ(u"Ten Most Expensive Products", names.back());

    auto ace =
        datasource::openAccessFile((shared / "corpus" / "access" / "ace12-types.accdb").string());
    const auto aceNames = ace->tableNames();
    for (const auto &name : aceNames)
        EXPECT_EQ(std::u16string::npos, name.find(u"MSysNavPane")) << engine::toUtf8(name);
    EXPECT_EQ(u"Table4", aceNames.back());
}

TEST(AccessCorpus, GivesEachBasicTypeItsFieldType)
{
    TONGYIN_REQUIRE_SHARED(shared);
    const std::vector<FieldType> expected = {
        FieldType::Text,     FieldType::Text,     FieldType::Integer,
        FieldType::Integer,  FieldType::Integer,  FieldType::Real,
        FieldType::DateTime, FieldType::Currency, FieldType::Boolean};
    for (const char *file : {"jet3-types.mdb", "ace12-types.accdb"}) {
        auto reader = datasource::openAccessFile((shared / "corpus" / "access" / file).string());
        const auto fields = reader->fields(u"Table1");
        ASSERT_EQ(expected.size(), fields.size()) << file;
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(expected[i], fields[i].type) << file << " field " << i;
    }
}

TEST(AccessCorpus, FindsTablesWithoutRegardToCaseAndNamesAMissingOne)
{
    TONGYIN_REQUIRE_SHARED(shared);
    auto reader = datasource::openAccessFile(
        (shared / "corpus" / "access" / "jet4-northwind-zh.mdb").string());
    EXPECT_EQ(3u, reader->readTable(u"shippers").rows.size());
    try {
        reader->fields(u"Nowhere");
        FAIL();
    } catch (const engine::DataError &e) {
        EXPECT_EQ(engine::DataErrorCode::NoSuchTable, e.code());
        EXPECT_EQ(u"Nowhere", e.detail());
        EXPECT_EQ(engine::Text(texts::errNoSuchTable) + u"Nowhere", e.message());
    }
}

}  // namespace
