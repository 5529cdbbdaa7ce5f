// 按习惯排序 with the Guangyun's tones: the categorised tones in category order in the places the
// rules give them, a tone with too few placed records where the rules put it, and the lists
// that say their own order (tone numbers, category names) left to the rules.
#include <gtest/gtest.h>

#include <map>

#include "history/toneorder.h"
#include "support/mcfixture.h"

namespace tongyin::history {
namespace {

using engine::fromUtf8;
using engine::InventoryKind;

// The fixture's records with their tones renamed and rows (ID, 字目, 声, 韵, 调) added.
engine::SyllableTable fiveTones(const std::map<std::string, std::string> &rename,
                                const std::vector<std::string> &extraRows)
{
    std::string text(test::fiveTonesDialect);
    for (const std::string &row : extraRows)
        text += row + "\n";
    auto cols = test::dialectColumns(text);
    for (Text &tone : cols[4])
        if (const auto found = rename.find(engine::toUtf8(tone)); found != rename.end())
            tone = fromUtf8(found->second);
    return engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
}

engine::TextColumn words(const char *text) { return engine::tokenizeOrderText(fromUtf8(text)); }

struct ToneOrderCase {
    const char *name;
    std::map<std::string, std::string> rename;
    std::vector<std::string> extraRows;
    const char *box;
    bool matched;  // with the records matched to the book, or without a matching
    const char *expected;
    std::size_t unplaced;
};

class ToneOrder : public ::testing::TestWithParam<ToneOrderCase> {};

TEST_P(ToneOrder, CategoriesWhereKnownTheRulesElsewhere)
{
    const ToneOrderCase &c = GetParam();
    const auto book = std::make_shared<Guangyun>(Guangyun::fromText(test::miniGuangyun));
    const engine::SyllableTable table = fiveTones(c.rename, c.extraRows);
    const Matching m = matchRecords(table, book, Variants::fromText(test::miniVariants));
    const engine::ConventionalOrdering ordered =
        conventionalOrdering(InventoryKind::Tone, words(c.box), table, c.matched ? &m : nullptr);
    EXPECT_EQ(ordered.values, words(c.expected));
    EXPECT_EQ(ordered.unplaced, c.unplaced);
}

const std::vector<std::string> threeMore35 = {"23\t凍\tt\toŋ\t35", "24\t痛\ttʰ\toŋ\t35",
                                              "25\t凍\tt\toŋ\t35"};
// The names contradict two of the book's categories (11 is 阳平 by its characters).
const std::map<std::string, std::string> names = {
    {"11", "阴平"}, {"44", "阳平"}, {"53", "阴上"}, {"35", "阴去"}, {"22", "阳去"}};

INSTANTIATE_TEST_SUITE_P(
    Lists, ToneOrder,
    ::testing::Values(
        // The rules: first occurrence. 35 has two records and keeps the rules' first place; the
        // others take the remaining places as 阴平 阳平 阴上 阳上.
        ToneOrderCase{
            "FewRecordsKeepTheirPlace", {}, {}, "44 11 22 53 35", true, "35 44 11 53 22", 0},
        ToneOrderCase{
            "WithoutAMatchingTheRules", {}, {}, "44 11 22 53 35", false, "35 22 53 11 44", 0},
        // Five placed records: 35 is 阴去, after 阳上.
        ToneOrderCase{
            "FivePlacedRecordsCount", {}, threeMore35, "35 22 53 11 44", true, "44 11 53 22 35", 0},
        // A value no record has cannot be placed: last, and counted.
        ToneOrderCase{
            "AValueOfNoRecordStaysLast", {}, {}, "13 44 11 22 53 35", true, "35 44 11 53 22 13", 1},
        ToneOrderCase{"ToneNumbersInTheirOrder",
                      {{"35", "1"}, {"22", "2"}, {"53", "3"}, {"11", "4"}, {"44", "5"}},
                      threeMore35,
                      "5 4 3 2 1",
                      true,
                      "1 2 3 4 5",
                      0},
        ToneOrderCase{"CategoryNamesAsNamed", names, threeMore35, "阳去 阴去 阴上 阳平 阴平", true,
                      "阴平 阳平 阴上 阴去 阳去", 0}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tongyin::history
