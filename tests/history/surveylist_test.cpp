// The survey list: its order against a sort written here from the field's rule, every reading of
// every character once, the character sets, the gloss heads and the pruning to a dialect's
// readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/workflowstate.h"
#include "history/surveylist.h"
#include "support/mcfixture.h"
#include "support/testsupport.h"

namespace tongyin::history {
namespace {

std::shared_ptr<const Guangyun> builtInBook()
{
    static const auto book = std::make_shared<const Guangyun>(
        Guangyun::fromText(test::readFile(test::sourceDir() / "data" / "guangyun.tsv")));
    return book;
}

// The field's order, read off the notation without the list's own key: 摄 from the rhyme, 呼
// as a table row has it, 等, the rhyme in book order, the 40 声类, the tone, then book order.
struct FieldOrder {
    // Book order, but for the field's own order of 蟹: 咍 before 泰 (开一), 皆 佳 夬 (开二).
    static constexpr std::u16string_view rhymes =
        u"東冬鍾江支脂之微魚虞模齊祭灰咍泰皆佳夬廢真臻文殷元魂痕寒刪山先仙蕭宵肴豪歌麻陽唐庚耕清青"
        u"蒸登尤侯幽侵覃談鹽添咸銜嚴凡";
    // The 摄 of each rhyme above, as its place in 果假遇蟹止效流咸深山臻宕江曾梗通.
    static int rhymeGroup(char16_t rhyme)
    {
        const std::pair<std::u16string_view, int> groups[] = {{u"歌", 0},
                                                              {u"麻", 1},
                                                              {u"魚虞模", 2},
                                                              {u"齊祭泰佳皆夬灰咍廢", 3},
                                                              {u"支脂之微", 4},
                                                              {u"蕭宵肴豪", 5},
                                                              {u"尤侯幽", 6},
                                                              {u"覃談鹽添咸銜嚴凡", 7},
                                                              {u"侵", 8},
                                                              {u"寒刪山先仙元", 9},
                                                              {u"真臻文殷魂痕", 10},
                                                              {u"陽唐", 11},
                                                              {u"江", 12},
                                                              {u"蒸登", 13},
                                                              {u"庚耕清青", 14},
                                                              {u"東冬鍾", 15}};
        for (const auto &[list, g] : groups)
            if (list.find(rhyme) != list.npos)
                return g;
        ADD_FAILURE() << "no 摄 for a rhyme";
        return -1;
    }
    static auto key(const Guangyun &book, const SurveyRow &r)
    {
        const PositionInfo &info = book.positions()[r.position];
        const Text &t = info.text;
        const char16_t tone = t.back(), rhyme = t[t.size() - 2];
        const int division = static_cast<int>(
            std::u16string_view(u"一二三四").find(t[t.find_first_of(u"一二三四")]));
        return std::make_tuple(rhymeGroup(rhyme), info.categories.rounded, division,
                               rhymes.find(rhyme), info.categories.rowRhyme % 2,
                               info.categories.initialType,
                               std::u16string_view(u"平上去入").find(tone), r.entry);
    }
};

TEST(SurveyList, WholeBookInTheFieldsOrderEachReadingOnce)
{
    const auto book = builtInBook();
    ASSERT_GT(book->entries().size(), 25000u);
    const SurveyList list = surveyList(book, Variants(), bookCharacters(*book));

    std::vector<SurveyRow> expected = list.rows;
    std::stable_sort(expected.begin(), expected.end(), [&](const SurveyRow &a, const SurveyRow &b) {
        return FieldOrder::key(*book, a) < FieldOrder::key(*book, b);
    });
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(expected[i].character == list.rows[i].character &&
                    expected[i].position == list.rows[i].position)
            << "row " << i + 1;

    // Every (character, position) of the book, and nothing else, exactly once.
    std::set<std::pair<char32_t, std::uint32_t>> readings;
    for (const GuangyunEntry &e : book->entries())
        if (e.position != Guangyun::noPosition)
            readings.emplace(e.character, e.position);
    std::set<std::pair<char32_t, std::uint32_t>> rows;
    for (const SurveyRow &r : list.rows)
        EXPECT_TRUE(rows.emplace(r.character, r.position).second);
    EXPECT_EQ(rows, readings);
    EXPECT_EQ(list.rows.size(), readings.size());

    // The opening of 果开一 as the printed list has it: 多 (端平) first, 拖 他 under 透 before 駝
    // (定平), 大 after 舵, 歌 before 可.
    auto at = [&](char32_t c) {
        for (std::size_t i = 0; i < list.rows.size(); ++i)
            if (list.rows[i].character == c)
                return i;
        return list.rows.size();
    };
    EXPECT_EQ(list.rows[0].character, U'多');
    EXPECT_LT(at(U'他'), at(U'駝'));
    EXPECT_LT(at(U'駝'), at(U'舵'));
    EXPECT_LT(at(U'舵'), at(U'大'));
    EXPECT_LT(at(U'歌'), at(U'可'));
    // Rhymes of one 摄·呼·等: 該 (咍) before 蓋 (泰); 皆, then 佳, then 邁 (夬).
    EXPECT_LT(at(U'該'), at(U'蓋'));
    EXPECT_LT(at(U'皆'), at(U'佳'));
    EXPECT_LT(at(U'佳'), at(U'邁'));
}

TEST(SurveyList, CellsOfARow)
{
    const auto book = builtInBook();
    const SurveyList list = surveyList(book, Variants(), {U'波', U'大'});
    ASSERT_EQ(list.rows.size(), 3u);  // 波 once, 大 twice (歌去 and 泰去)
    std::vector<std::array<Text, surveyHeardColumn>> cells;
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        cells.push_back(surveyCells(list, i));
    // 波 is a labial of 戈: 果合一, its rhyme 戈.
    const auto bo =
        std::find_if(cells.begin(), cells.end(), [](const auto &c) { return c[1] == u"波"; });
    ASSERT_NE(bo, cells.end());
    EXPECT_EQ((std::vector<Text>{(*bo)[3], (*bo)[4], (*bo)[5], (*bo)[6], (*bo)[7], (*bo)[8]}),
              (std::vector<Text>{u"果", u"合", u"一", u"戈", u"幫", u"平"}));
    EXPECT_EQ((*bo)[9], u"幫一歌平");
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i][0], engine::decimal(i + 1));
    // 果 before 蟹: 大 of 歌 first, 波 (果合) next, 大 of 泰 last.
    EXPECT_EQ(cells[0][9], u"定開一歌去");
    EXPECT_EQ(cells[1][1], u"波");
    EXPECT_EQ(cells[2][9], u"定開一泰去");
}

TEST(SurveyList, GlossHeads)
{
    const Guangyun book =
        Guangyun::fromText("h\th\th\th\th\th\th\n"
                           "1\t1\t東\t東\t端一東平\t德紅\t春方也說文曰動也\n"
                           "1\t2\t東\t𩜍\t端一東平\t德紅\t上同\n"
                           "2\t1\t哿\t嚲\t端開一歌上\t丁可\t垂下皃丁可切五\n"
                           "3\t1\t東\t同\t定一東平\t徒紅\t齊也共也輩也\n"
                           "4\t1\t東\t童\t定一東平\t徒紅\t獨也言童子\n"
                           "5\t1\t東\t桐\t定一東平\t徒紅\t木名月令曰清明之日桐始華又桐廬縣\n"
                           "6\t1\t東\t筒\t定一東平\t徒紅\t竹筒又竹名\n");
    const std::pair<std::uint32_t, std::u16string_view> cases[] = {
        {0, u"春方也"},          // up to the first 也
        {1, u"同東"},            // as the entry above
        {2, u"垂下皃"},          // a group's 反切 and size left off
        {3, u"齊也"},            //
        {4, u"獨也"},            //
        {5, u"木名月令曰清明"},  // at most eight characters
        {6, u"竹筒"},            // before a second sense
    };
    for (const auto &[entry, head] : cases)
        EXPECT_EQ(glossHead(book, entry, 7), Text(head)) << entry;
}

TEST(SurveyList, CharacterSets)
{
    // Han characters in order of first appearance, beyond U+FFFF too; nothing else.
    EXPECT_EQ(hanCharacters(u"大,小 a大\n𠀀多１〇"),
              (std::vector<char32_t>{U'大', U'小', U'𠀀', U'多', U'〇'}));
    // GB 2312's level 1 (rows 16 to 55) and Big5's (A440 to C67E), each in code order.
    const std::string lines = "# comment\n"
                              "U+554A\tkGB0\t1601\n"
                              "U+4E00\tkGB0\t5027\n"
                              "U+4E02\tkGB0\t5601\n"  // level 2
                              "U+4E00\tkBigFive\tA440\n"
                              "U+4E59\tkBigFive\tA441\n"
                              "U+4E9F\tkBigFive\tC940\n"  // level 2
                              "U+5416\tkGB0\tbad\n"
                              "U+zz\tkGB0\t1602\n";
    EXPECT_EQ(codeSetCharacters(lines, CodeSet::Gb2312Level1),
              (std::vector<char32_t>{U'啊', U'一'}));
    EXPECT_EQ(codeSetCharacters(lines, CodeSet::Big5Level1), (std::vector<char32_t>{U'一', U'乙'}));
}

TEST(SurveyList, BuiltInSetsFromTheKeptFile)
{
    const std::filesystem::path kept = std::filesystem::path(TONGYIN_BUILD_DIR) / codeSetsFileName;
    if (!std::filesystem::exists(kept))
        GTEST_SKIP() << "unicode-data's Unihan files were not found at build time";
    Text why;
    const std::vector<char32_t> gb = builtInCodeSet(TONGYIN_BUILD_DIR, CodeSet::Gb2312Level1, why);
    const std::vector<char32_t> big5 = builtInCodeSet(TONGYIN_BUILD_DIR, CodeSet::Big5Level1, why);
    EXPECT_EQ(gb.size(), 3755u);
    EXPECT_EQ(big5.size(), 5401u);
    EXPECT_EQ(gb.front(), U'啊');
    EXPECT_EQ(big5.front(), U'一');
    const std::vector<char32_t> none = builtInCodeSet(
        (std::filesystem::path(TONGYIN_BUILD_DIR) / "nosuch").string(), CodeSet::Big5Level1, why);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(why, Text());
}

// Records of ID, 字目, 声, 韵, 调.
engine::SyllableTable dialectTable(const std::vector<std::array<Text, 5>> &records)
{
    engine::TextColumn cols[5];
    for (const auto &r : records)
        for (std::size_t k = 0; k < 5; ++k)
            cols[k].push_back(r[k]);
    return engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
}

TEST(SurveyList, VariantsAndTheDialectsReadings)
{
    const auto book = std::make_shared<const Guangyun>(Guangyun::fromText(test::miniGuangyun));
    const Variants variants = Variants::fromText(test::miniVariants);
    // 东 reaches 東 and keeps its own form; 她 reaches nothing; 重 has both tones.
    const SurveyList all = surveyList(book, variants, {U'重', U'她', U'东', U'重'});
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.characters, 3u);
    EXPECT_EQ(all.unmatched, std::vector<char32_t>{U'她'});
    EXPECT_EQ(all.rows[0].character, U'东');
    EXPECT_EQ(all.rows[0].form, U'東');

    // The dialect: 重 placed at 上 by its explicit position, 东 by its only one; 董 not recorded.
    const engine::SyllableTable table =
        dialectTable({{u"1", u"重", u"ts", u"oŋ", u"22"}, {u"2", u"东", u"t", u"oŋ", u"55"}});
    std::vector<Text> explicitValues = {u"澄三鍾上", u""};
    MatchInput input;
    input.explicitValues = &explicitValues;
    const Matching m = matchRecords(table, book, variants, input);
    const UsedReadings used(table, m);
    const SurveyList pruned = surveyList(book, variants, {U'重', U'東', U'董'}, &used);
    ASSERT_EQ(pruned.rows.size(), 2u);
    EXPECT_EQ(book->positions()[pruned.rows[1].position].text, u"澄三鍾上");
    EXPECT_EQ(pruned.rows[0].character, U'東');  // through the record's 东

    // Unresolved, 重 keeps both readings for a person to choose.
    const Matching open = matchRecords(table, book, variants);
    const UsedReadings undecided(table, open);
    EXPECT_EQ(surveyList(book, variants, {U'重'}, &undecided).rows.size(), 2u);
}

TEST(SurveyList, AReadingUsedThroughTheSecondOfTwoForms)
{
    // 发 reaches 發 and 髮, both in one 小韻; the dialect records only 髮. The row is kept, as
    // 髮's.
    const auto book = std::make_shared<const Guangyun>(
        Guangyun::fromText("小韻號\t小韻內字序\t韻目原貌\t字頭\t音韻地位\t反切\t釋義\n"
                           "1\t1\t月\t發\t幫合三元入\t方伐\t舒也\n"
                           "1\t2\t月\t髮\t幫合三元入\t方伐\t頭毛\n"));
    const Variants variants = Variants::fromText("U+53D1\tkTraditionalVariant\tU+767C U+9AEE\n");
    const engine::SyllableTable table = dialectTable({{u"1", u"髮", u"f", u"at", u"3"}});
    const Matching m = matchRecords(table, book, variants);
    ASSERT_TRUE(m.placed(0));
    const UsedReadings used(table, m);
    const SurveyList list = surveyList(book, variants, {U'发'}, &used);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].character, U'发');
    EXPECT_EQ(list.rows[0].form, U'髮');
    EXPECT_EQ(list.rows[0].entry, 1u);
}

}  // namespace
}  // namespace tongyin::history
