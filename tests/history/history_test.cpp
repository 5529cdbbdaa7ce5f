// The Middle Chinese layer: positions and their categories, the 字目's character, variant links,
// matching on a hand-made dialect whose positions are known, and the tables over it.
#include <gtest/gtest.h>

#include "engine/workflowstate.h"
#include "history/comparison.h"
#include "history/matching.h"
#include "support/mcfixture.h"

namespace tongyin::history {
namespace {

using engine::fromUtf8;
using engine::toUtf8;

// Both position and heading are input; the other fields are what must come out. The heading is
// needed because the notation alone can leave the row open: 幫一歌平 under 戈 belongs to 果合一戈.
struct CategoryCase {
    const char *position;
    const char *heading;  // the printed rhyme heading
    const char *type;     // 声类
    const char *group;
    const char *voicing;
    const char *row;  // 摄呼等韵
    bool fine;
};

class Categorised : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(Categorised, DerivesTheSurveyCategories)
{
    const CategoryCase &c = GetParam();
    const std::optional<Position> p = parsePosition(fromUtf8(c.position));
    // Must stop the test on failure, as the lines below dereference the optional.
    ASSERT_TRUE(p);
    // The notation has to survive a round trip: parsed and written out again, it is the same text,
    // with nothing added where 呼 or the A, B, C class is absent.
    EXPECT_EQ(toUtf8(positionText(*p)), c.position);
    // The heading enters only as a yes or no. For 並一寒 it makes the difference between 山合一桓, under
    // 緩, and 山开一寒, under 寒.
    const Categories cat = categories(*p, isFoldedHeading(fromUtf8(c.heading)));
    EXPECT_EQ(toUtf8(initialTypeName(cat.initialType)), c.type);
    EXPECT_EQ(toUtf8(groupName(cat.group)), c.group);
    EXPECT_EQ(toUtf8(voicingName(cat.voicing)), c.voicing);
    // The label needs the position as well as the categories and comes out in the survey's names,
    // which may differ from the notation: 並一寒上 has the rhyme 寒 but the row 桓.
    EXPECT_EQ(toUtf8(finalRowLabel(*p, cat)), c.row);
    EXPECT_EQ(cat.fine, c.fine);
}

// The cases are named by their index because GoogleTest accepts only ASCII letters, digits and
// underscores in such names, and the positions are Chinese text.
INSTANTIATE_TEST_SUITE_P(
    Positions, Categorised,
    ::testing::Values(CategoryCase{"見開三A支平", "支", "見", "见组", "全清", "止开三支", true},
                      CategoryCase{"端一東平", "東", "端", "端组", "全清", "通合一東", false},
                      // Labials of 東三 become 非 組, but 明 stays 明 there; 微 takes both.
                      CategoryCase{"幫三東平", "東", "非", "非组", "全清", "通合三東", true},
                      CategoryCase{"明三東平", "東", "明", "帮组", "次浊", "通合三東", true},
                      CategoryCase{"明三微平", "微", "微", "非组", "次浊", "止合三微", true},
                      CategoryCase{"幫三B支平", "支", "幫", "帮组", "全清", "止开三支", true},
                      // Labials: 合 in 桓 戈 (by the heading) and 陽, 開 elsewhere.
                      CategoryCase{"並一寒上", "緩", "並", "帮组", "全浊", "山合一桓", false},
                      CategoryCase{"並一寒平", "寒", "並", "帮组", "全浊", "山开一寒", false},
                      CategoryCase{"幫一歌平", "戈", "幫", "帮组", "全清", "果合一戈", false},
                      CategoryCase{"幫三陽平", "陽", "非", "非组", "全清", "宕合三陽", true},
                      // Class names as the survey list has them; 魚 is a 遇 row, so 合; 元 is 山.
                      CategoryCase{"孃開三魚平", "魚", "泥", "泥来", "次浊", "遇合三魚", true},
                      CategoryCase{"俟開三之上", "止", "崇", "庄组", "全浊", "止开三之", true},
                      CategoryCase{"常開三陽平", "陽", "禪", "章组", "全浊", "宕开三陽", true},
                      CategoryCase{"船開三真入", "質", "船", "章组", "全浊", "臻开三真", true},
                      CategoryCase{"見合三元平", "元", "見", "见组", "全清", "山合三元", true},
                      CategoryCase{"見合三真平", "諄", "見", "见组", "全清", "臻合三諄", true},
                      CategoryCase{"匣一侯平", "侯", "匣", "晓组", "全浊", "流开一侯", false},
                      CategoryCase{"云合三C微去", "未", "云", "影组", "次浊", "止合三微", true}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Position, RefusesWhatIsNoPosition)
{
    // After the empty and the one-character string, each has one fault: no 等, no tone, a character
    // left over at the end, 甲 as initial, 甲 as rhyme, a class D, a 等 of 五.
    for (const char *bad : {"", "見", "見開支平", "見開三A支", "見開三A支平x", "甲開三支平",
                            "見開三A甲平", "見開三D支平", "見開五支平"})
        EXPECT_FALSE(parsePosition(fromUtf8(bad))) << bad;
    // The simplified 开 is read as 開.
    EXPECT_TRUE(parsePosition(u"見开三A支平"));
}

TEST(Zimu, TheCharacterWithoutMarksAndNotes)
{
    // A mark may stand before or after a note, and the brackets may be full width, ASCII or
    // braces. What is left can be empty, as for a lone mark or a lone note, or longer than one
    // character, as for "ab".
    const std::pair<const char *, const char *> cases[] = {
        {"好", "好"},        {" 好- ", "好"},   {"好=", "好"},      {"行=（姓）", "行"},
        {"行（姓）=", "行"}, {"長(~短)", "長"}, {"了{助词}", "了"}, {"𠀋-", "𠀋"},
        {"（注）", ""},      {"ab", "ab"},      {"-", ""}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(toUtf8(zimuCharacter(fromUtf8(in))), out) << in;
    // 𠀋 lies beyond U+FFFF and takes two UTF-16 units, so the length of the text cannot tell one
    // character from two. Zero is the answer for anything but one whole code point, half a
    // surrogate pair included.
    EXPECT_EQ(singleCodePoint(u"𠀋"), 0x2000Bu);
    EXPECT_EQ(singleCodePoint(u"ab"), 0u);
    EXPECT_EQ(singleCodePoint(u"\xD840"), 0u);
}

TEST(Guangyun, ReadsEntriesPositionsAndGroups)
{
    const Guangyun g = Guangyun::fromText(test::miniGuangyun);
    EXPECT_EQ(g.entries().size(), 18u);
    EXPECT_EQ(g.entriesOf(U'重').size(), 2u);
    EXPECT_EQ(g.positions()[g.groupPosition(u"9")].text, u"澄三鍾上");
    // A group without a position and a group that does not exist give the same answer, so a caller
    // cannot tell them apart by it. The former is also not counted as skipped, as the zero below
    // shows.
    EXPECT_EQ(g.groupPosition(u"17"), Guangyun::noPosition);  // the group without a position
    EXPECT_EQ(g.groupPosition(u"99"), Guangyun::noPosition);
    EXPECT_EQ(g.skipped(), 0u);
    // Of the lines after the head, the short one, the group "x" and the group "12ab" are counted
    // as skipped, and the blank one is not. A number with a single letter, 3521a, is a valid
    // group.
    const Guangyun broken = Guangyun::fromText(
        "head\n1\t1\n\nx\t1\t東\t東\t端一東平\t德紅\t\n12ab\t1\t東\t東\t端一東平\t德紅\t\n"
        "3521a\t1\t薛\t孑\t見開三A仙入\t居列\t單也\n");
    ASSERT_EQ(broken.entries().size(), 1u);
    EXPECT_EQ(broken.skipped(), 3u);
    EXPECT_EQ(broken.positions()[broken.groupPosition(u"3521a")].text, u"見開三A仙入");
}

TEST(Variants, KeepsEveryFormOfTheFourFields)
{
    const Variants v = Variants::fromText(test::miniVariants);
    EXPECT_EQ(v.of(U'东'), std::vector<char32_t>{U'東'});
    // One simplified character can stand for several traditional ones; all are kept, in order, and
    // the choice is left to the matching.
    EXPECT_EQ(v.of(U'发'), (std::vector<char32_t>{U'發', U'髮'}));
    EXPECT_TRUE(v.of(U'東').empty());  // simplified links are not followed
    // Neither a bad code point nor a line without fields is an error: they simply give no link.
    EXPECT_TRUE(Variants::fromText("U+ZZZZ\tkZVariant\tU+4E00\nnonsense\n").empty());
}

// The fixture dialect loaded as a table; its last field (the known positions) kept apart.
struct Dialect {
    engine::SyllableTable table;
    std::vector<Text> known;
};

// Only the first five columns go into the table, so the matching never sees the sixth and it can
// serve as the answer. Item r of known belongs to record r.
Dialect miniDialect()
{
    const auto cols = test::dialectColumns(test::miniDialect);
    return {engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]),
            cols[5]};
}

class MiniDialect : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the book, the links and the dialect
    // are built afresh and no test sees another's changes.
    std::shared_ptr<const Guangyun> book =
        std::make_shared<Guangyun>(Guangyun::fromText(test::miniGuangyun));
    Variants variants = Variants::fromText(test::miniVariants);
    Dialect d = miniDialect();
    // noPosition is a marker and not an index, so it has to be caught before info is asked. An
    // empty text then stands for a record that was not placed.
    Text positionOf(const Matching &m, std::size_t r)
    {
        return m.records[r].position == Guangyun::noPosition ? Text()
                                                             : m.info(m.records[r].position).text;
    }
};

// The fixture's 18 records split into 14 unique, 2 placed by reflex, 1 unresolved and 1 unmatched.
TEST_F(MiniDialect, PlacesByReflexOnlyWhereTheFitIsClear)
{
    const Matching m = matchRecords(d.table, book, variants);
    std::size_t total = 0;
    for (std::size_t n : m.counts)
        total += n;
    EXPECT_EQ(total, d.table.size());
    EXPECT_EQ(m.counts[static_cast<int>(How::Reflex)], 2u);
    EXPECT_EQ(m.counts[static_cast<int>(How::Unresolved)], 1u);
    EXPECT_EQ(m.counts[static_cast<int>(How::Unmatched)], 1u);
    EXPECT_EQ(m.counts[static_cast<int>(How::Unique)], 14u);
    // The two records placed by reflex are compared with the positions held out of the table.
    for (std::size_t r : {13u, 14u}) {
        EXPECT_EQ(m.records[r].how, How::Reflex) << r;
        EXPECT_EQ(positionOf(m, r), d.known[r]) << r;
    }
    // An unresolved record keeps its candidates, here both readings, so that a person can still
    // choose between them.
    EXPECT_EQ(m.records[15].how, How::Unresolved);
    EXPECT_EQ(m.records[15].candidateCount, 2u);
    // The last argument limits the gloss to three characters.
    EXPECT_EQ(m.glossHead(U'重', m.candidates[m.records[15].firstCandidate], 3), u"複也疊");
    EXPECT_EQ(m.records[16].how, How::Unmatched);
    // 东 and 动 reach the book through their traditional forms, and say so.
    EXPECT_EQ(positionOf(m, 0), u"端一東平");
    // UINT32_MAX in form means the character was found as written; any other value is an index
    // into forms. The check has to stop the test before that index is used.
    ASSERT_NE(m.records[0].form, UINT32_MAX);
    EXPECT_EQ(m.forms[m.records[0].form], u"東");
    EXPECT_EQ(m.records[1].form, UINT32_MAX);
}

TEST(Matching, EachKeysCorrespondencesAreItsOwn)
{
    // 甲 is 端一東平 or 幫一東平. The dialect reads 端 t and 幫 p, both in 平 clear 55: 甲 read t
    // fits 端 ten times better. The tones' counts (55 for 平 clear) say nothing of the initials.
    const auto book = std::make_shared<const Guangyun>(
        Guangyun::fromText("小韻號\t小韻內字序\t韻目原貌\t字頭\t音韻地位\t反切\t釋義\n"
                           "1\t1\t東\t東\t端一東平\t德紅\t\n"
                           "1\t2\t東\t甲\t端一東平\t德紅\t\n"
                           "2\t1\t東\t菶\t幫一東平\t邊孔\t\n"
                           "2\t2\t東\t甲\t幫一東平\t邊孔\t\n"));
    // 東 and 菶 have one position each, so their six records show what 端 and 幫 sound like. 甲 is the
    // only one left to decide, and as its final and tone fit both candidates alike, only the
    // initial can settle it.
    const auto cols = test::dialectColumns("ID\tzimu\tsheng\tyun\tdiao\n"
                                           "1\t東\tt\toŋ\t55\n2\t東\tt\toŋ\t55\n"
                                           "3\t東\tt\toŋ\t55\n4\t菶\tp\toŋ\t55\n"
                                           "5\t菶\tp\toŋ\t55\n6\t菶\tp\toŋ\t55\n"
                                           "7\t甲\tt\toŋ\t55\n");
    const auto table =
        engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
    const Matching m = matchRecords(table, book, Variants());
    // Record 6 is the one with ID 7, since records are counted from zero.
    ASSERT_EQ(m.records[6].how, How::Reflex);
    EXPECT_EQ(m.info(m.records[6].position).text, u"端一東平");
}

TEST_F(MiniDialect, ExplicitPositionsAndPicksWinOverEveryOtherRule)
{
    // One value for each record, by index. Those left empty say nothing, and their records are
    // matched in the usual way.
    std::vector<Text> values(d.table.size());
    values[14] = u"澄三鍾上";    // against the reflex
    values[15] = u"5";           // 小韻號
    values[16] = u"透開一歌平";  // a position the book lacks
    values[0] = u"nonsense";     // ignored
    // Maps a record's index to the index of a position in the book, here that of group 5, 澄三鍾平.
    const std::unordered_map<std::uint32_t, std::uint32_t> picks = {
        {13, book->groupPosition(u"5")}};
    // The input holds the addresses of values and picks, so both must live at least until the call
    // returns.
    const Matching m = matchRecords(d.table, book, variants, {&values, &picks});
    EXPECT_EQ(m.records[14].how, How::Explicit);
    EXPECT_EQ(positionOf(m, 14), u"澄三鍾上");
    EXPECT_EQ(positionOf(m, 15), u"澄三鍾平");
    // This record was unmatched without its value. The position is not in the book, so its text
    // has to be asked of the matching through info and not looked up in the book's own list.
    EXPECT_EQ(m.records[16].how, How::Explicit);
    EXPECT_EQ(positionOf(m, 16), u"透開一歌平");
    EXPECT_EQ(m.records[13].how, How::Explicit);
    EXPECT_EQ(positionOf(m, 13), u"澄三鍾平");
    // A value that cannot be read does not block the record: it falls back to the ordinary rules
    // and is placed as if the field were empty.
    EXPECT_EQ(m.records[0].how, How::Unique);
    // Records 13 to 16. The unreadable value of record 0 is not counted.
    EXPECT_EQ(m.counts[static_cast<int>(How::Explicit)], 4u);
}

TEST_F(MiniDialect, TablesInBothDirectionsWithExceptions)
{
    const Matching m = matchRecords(d.table, book, variants);
    engine::OrderLists orders;
    orders.initialOrder = {u"t", u"tʰ", u"ts", u"tsʰ"};
    orders.finalOrder = {u"oŋ", u"œŋ"};
    orders.toneOrder = {u"55", u"21", u"35", u"33", u"22"};
    // The last argument turns the table round: false lists the dialect's tones under each Middle
    // Chinese category, true the categories under each tone.
    const auto tones = comparisonTable(d.table, orders, m, TableKind::Tones, false);
    // Each line has label, value, count and characters, with a line break between lines and none
    // after the last. The counts add up to 16, the 14 unique records and the 2 placed by reflex:
    // the unresolved and the unmatched one are in no row.
    EXPECT_EQ(toUtf8(formatComparisonLines(tones, d.table, m)), "平 全清\t55\t1\t东\r\n"
                                                                "平 次清\t55\t1\t通\r\n"
                                                                "平 全浊\t21\t3\t同蟲重*\r\n"
                                                                "上 全清\t35\t2\t董懂\r\n"
                                                                "上 次清\t35\t2\t桶寵\r\n"
                                                                "上 全浊\t22\t3\t动丈重*\r\n"
                                                                "去 全清\t33\t1\t凍\r\n"
                                                                "去 次清\t33\t1\t痛\r\n"
                                                                "去 全浊\t22\t2\t洞仲");
    // The rows now follow toneOrder, so 22 comes fifth. Its values go by size: 上 全浊 with three
    // records, then 去 全浊 with two.
    const auto reversed = comparisonTable(d.table, orders, m, TableKind::Tones, true);
    ASSERT_EQ(reversed.rows.size(), 5u);
    EXPECT_EQ(reversed.rows[4].label, u"22");
    EXPECT_EQ(reversed.rows[4].values[0].value, u"上 全浊");
    EXPECT_EQ(reversed.rows[4].values[1].value, u"去 全浊");
    EXPECT_FALSE(reversed.rows[4].values[1].exception);  // two records of five

    // 澄: tsʰ in 平, ts in 仄 — three records each side is too few to split the row.
    const auto initials = comparisonTable(d.table, orders, m, TableKind::Initials, false);
    // Found by its label, so the check does not depend on where the row stands in the table.
    const auto chen = std::find_if(initials.rows.begin(), initials.rows.end(),
                                   [](const TableRow &r) { return r.label == u"澄"; });
    // Stops the test when the row is missing, as the end iterator must not be dereferenced below.
    ASSERT_NE(chen, initials.rows.end());
    EXPECT_EQ(chen->heading, u"知组");
    ASSERT_EQ(chen->values.size(), 2u);
    EXPECT_EQ(chen->values[0].value, u"ts");  // 仲 丈 重*, then tsʰ 蟲 重*: ties go by the order
    EXPECT_FALSE(chen->values[1].exception);

    const auto finals = comparisonTable(d.table, orders, m, TableKind::Finals, false);
    EXPECT_EQ(finals.rows.front().label, u"宕开三陽 知组");
    // 東 and 鍾 give one final after 知组: one row.
    EXPECT_EQ(finals.rows.back().label, u"通合三東鍾 知组");
    // 蟲, 仲, 寵 and the two placed 重. 丈 is also of 知组 but has the rhyme 陽, so it falls in the first
    // row.
    EXPECT_EQ(finals.rows.back().total, 5u);
}

TEST_F(MiniDialect, AValueOfOneRecordIsAnException)
{
    engine::OrderLists orders;
    orders.toneOrder = {u"55", u"21", u"35", u"33", u"22"};
    // 东 and 重 (placed below) are 平全清: 55 and 21, and 21 has one record.
    std::vector<Text> values(d.table.size());
    // Moves a 重 read 21 into the row that otherwise holds only 东, read 55.
    values[14] = u"端一東平";
    // A null pointer for the picks means there are none.
    const Matching m = matchRecords(d.table, book, variants, {&values, nullptr});
    const auto tones = comparisonTable(d.table, orders, m, TableKind::Tones, false);
    const TableRow &row = tones.rows.front();
    EXPECT_EQ(row.label, u"平 全清");
    ASSERT_EQ(row.values.size(), 2u);
    // Both values have one record here, 东 at 55 and 重 at 21. The tie puts 55 first by toneOrder,
    // and the leading value is not marked, however few records it has; only the one after it is.
    EXPECT_FALSE(row.values[0].exception);
    EXPECT_TRUE(row.values[1].exception);
}

TEST(ToneCategories, OrderKeepsTheTonesWithoutOneInPlace)
{
    using C = ToneCategory;
    const engine::TextColumn order = {u"a", u"b", u"c", u"d", u"e"};
    // The places of b and e, which have no category, are fixed. The other three are filled again
    // in the order of the categories: c and d, both YinPing, keep their order and a, YangRu, comes
    // last, giving c b d a e.
    EXPECT_EQ(
        orderByToneCategory(order, {C::YangRu, std::nullopt, C::YinPing, C::YinPing, std::nullopt}),
        (engine::TextColumn{u"c", u"b", u"d", u"a", u"e"}));
    // With no categories at all the order comes back unchanged, although the two lists differ in
    // length.
    EXPECT_EQ(orderByToneCategory(order, {}), order);
}

TEST_F(MiniDialect, ToneCategoriesNeedFiveRecords)
{
    const Matching m = matchRecords(d.table, book, variants);
    const engine::TextColumn order = {u"55", u"21", u"35", u"33", u"22"};
    const auto c = toneCategories(d.table, order, m);
    // One entry for each tone of order, empty where the records do not support a category. The
    // size is checked first because the entries are read by index.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_FALSE(c[0]);                        // 55: two records
    EXPECT_FALSE(c[3]);                        // 33: two
    // Five records are just enough, and the category with the larger share, three against two,
    // gives the tone its name.
    EXPECT_EQ(c[4], ToneCategory::YangShang);  // 22: 上全浊 3, 去全浊 2
    EXPECT_FALSE(c[1]);                        // 21: three
}

}  // namespace
}  // namespace tongyin::history
