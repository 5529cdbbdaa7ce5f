// The data check: each kind of finding on tables of cases, the report's order and lines, the
// left-out summary, and the check on the built-in database with faults planted in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "check/datacheck.h"
#include "check/report.h"
#include "check/severalreadings.h"
#include "datasource/connection.h"
#include "datasource/query.h"
#include "datasource/tsvreader.h"
#include "support/testsupport.h"

namespace tongyin::check {
namespace {

using engine::fromUtf8;
using engine::toUtf8;

// id, character, initial, final, tone; UTF-8 for readable tables.
using Row = std::array<std::string, 5>;

engine::SyllableTable tableOf(const std::vector<Row> &rows)
{
    engine::TextColumn columns[5];
    for (const Row &r : rows)
        for (std::size_t f = 0; f < 5; ++f)
            columns[f].push_back(fromUtf8(r[f]));
    return engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                              columns[4]);
}

// The orders that step 2 would write and step 3 read: every value, in first-occurrence order.
engine::OrderLists allValuesListed(const engine::SyllableTable &t)
{
    engine::OrderLists o;
    auto distinct = [](const auto &c) {
        engine::TextColumn out;
        std::set<Text> seen;
        for (const Text &v : c)
            if (!v.empty() && seen.insert(v).second)
                out.push_back(v);
        return out;
    };
    o.initialOrder = distinct(t.initials);
    o.finalOrder = distinct(t.finals);
    o.toneOrder = distinct(t.tones);
    return o;
}

engine::TextColumn fromUtf8Column(const std::vector<std::string> &values)
{
    engine::TextColumn column;
    for (const std::string &v : values)
        column.push_back(fromUtf8(v));
    return column;
}

engine::TextColumn listOf(const std::string &spaceSeparated)
{
    return engine::tokenizeOrderText(fromUtf8(spaceSeparated));
}

// The orders of three order boxes' texts.
engine::OrderLists ordersOf(const std::string &initials, const std::string &finals,
                            const std::string &tones)
{
    engine::OrderLists o;
    o.initialOrder = listOf(initials);
    o.finalOrder = listOf(finals);
    o.toneOrder = listOf(tones);
    return o;
}

std::vector<std::string> lines(const std::vector<Finding> &findings, const engine::SyllableTable &t)
{
    std::vector<std::string> out;
    for (const Finding &f : findings)
        findingLines(f, t, [&out](TextView line) { out.push_back(toUtf8(line)); });
    return out;
}

// The report's lines that start with this word.
std::vector<std::string> linesOf(const std::vector<Finding> &findings,
                                 const engine::SyllableTable &t, const std::string &word)
{
    std::vector<std::string> some;
    for (const std::string &line : lines(findings, t))
        if (line.compare(0, word.size() + 1, word + "\t") == 0)
            some.push_back(line);
    return some;
}

// A line without its last field (a look-alike's code points, checked once on their own).
std::string withoutLastField(const std::string &line) { return line.substr(0, line.rfind('\t')); }

// ---- Left out -----------------------------------------------------------------------------

struct LeftOutCase {
    const char *name;
    Row record;
    const char *initials, *finals, *tones;  // the order boxes' texts
    const char *reasons;                    // empty: not left out
};

const LeftOutCase leftOutCases[] = {
    {"AllListed", {"1", "一", "j", "ɐt", "5"}, "j", "ɐt", "5", ""},
    {"EmptyInitial", {"1", "一", "", "ɐt", "5"}, "j", "ɐt", "5", "empty-initial"},
    {"EmptyFinal", {"1", "一", "j", "", "5"}, "j", "ɐt", "5", "empty-final"},
    {"EmptyTone", {"1", "一", "j", "ɐt", ""}, "j", "ɐt", "5", "empty-tone"},
    {"InitialNotListed", {"1", "一", "w", "ɐt", "5"}, "j", "ɐt", "5", "initial-not-in-order"},
    {"FinalNotListed", {"1", "一", "j", "at", "5"}, "j", "ɐt", "5", "final-not-in-order"},
    {"ToneNotListed", {"1", "一", "j", "ɐt", "55"}, "j", "ɐt", "5", "tone-not-in-order"},
    {"AllEmpty", {"1", "一", "", "", ""}, "j", "ɐt", "5", "empty-initial,empty-final,empty-tone"},
    {"NoneListed",
     {"1", "一", "w", "at", "55"},
     "j",
     "ɐt",
     "5",
     "initial-not-in-order,final-not-in-order,tone-not-in-order"},
    {"EmptyOrders",
     {"1", "一", "j", "ɐt", "5"},
     "",
     "",
     "",
     "initial-not-in-order,final-not-in-order,tone-not-in-order"},
    {"MixedReasons",
     {"1", "一", "", "at", "5"},
     "j",
     "ɐt",
     "",
     "empty-initial,final-not-in-order,tone-not-in-order"},
    // Exact comparison, as step 4 compares: a full-width or decomposed twin is not listed.
    {"TwinNotListed", {"1", "一", "ｊ", "ɐt", "5"}, "j", "ɐt", "5", "initial-not-in-order"},
};

class LeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(LeftOut, NamesEveryReason)
{
    const LeftOutCase &c = GetParam();
    const auto t = tableOf({c.record});
    const engine::OrderLists o = ordersOf(c.initials, c.finals, c.tones);
    std::vector<std::string> expected;
    if (*c.reasons)
        expected.push_back(std::string("left-out\t1\t") + c.reasons);
    EXPECT_EQ(linesOf(checkData(t, o), t, "left-out"), expected);
    EXPECT_EQ(linesOf(leftOutRecords(t, o), t, "left-out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOut, ::testing::ValuesIn(leftOutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The left-out records are exactly those that step 4 does not emit, on many random tables
// whose order lists miss values, repeat them and hold values that no record has.
TEST(LeftOutAgainstSort, SameRecordsAsStepFour)
{
    std::mt19937 random(12);
    const std::vector<Text> alphabet = {u"", u"a", u"b", u"c", u"d"};
    auto pick = [&](std::size_t n) { return alphabet[random() % n]; };
    for (int round = 0; round < 300; ++round) {
        engine::WorkflowState s;
        const std::size_t n = 2 + random() % 30;
        engine::TextColumn columns[5];
        for (std::size_t r = 0; r < n; ++r) {
            columns[0].push_back(engine::decimal(r + 1));
            columns[1].push_back(u"字");
            for (std::size_t f = 2; f < 5; ++f)
                columns[f].push_back(pick(5));
        }
        s.table = engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                                     columns[4]);
        for (engine::TextColumn *list :
             {&s.orders.initialOrder, &s.orders.finalOrder, &s.orders.toneOrder}) {
            const std::size_t k = random() % 6;
            for (std::size_t i = 0; i < k; ++i)
                list->push_back(alphabet[1 + random() % 4]);
        }
        const int mode = static_cast<int>(random() % 6);
        const std::size_t count = engine::sortRecords(s, mode);
        std::multiset<Text> emitted(s.sorted.sortedIds.begin(),
                                    s.sorted.sortedIds.begin() + static_cast<long>(count));
        std::multiset<Text> kept;
        const auto out = leftOutRecords(s.table, s.orders);
        std::set<std::size_t> left;
        for (const Finding &f : out)
            left.insert(f.records.begin(), f.records.end());
        for (std::size_t r = 0; r < n; ++r)
            if (!left.count(r))
                kept.insert(Text(s.table.ids[r]));
        ASSERT_EQ(kept, emitted) << "round " << round;
    }
}

// ---- Look-alike ---------------------------------------------------------------------------

struct LookAlikeCase {
    const char *name;
    std::vector<std::string> values;  // one inventory's values in first-occurrence order
    std::vector<std::string> pairs;   // "VALUE1|VALUE2" for each expected finding, in order
};

const LookAlikeCase lookAlikeCases[] = {
    // Found.
    {"Ligature_ts", {"ts", "ʦ"}, {"ts|ʦ"}},
    {"LigatureWithAspiration", {"tɕʰ", "ʨʰ"}, {"tɕʰ|ʨʰ"}},
    {"Ligatures_all",
     {"dz", "ʣ", "tʃ", "ʧ", "dʒ", "ʤ", "dʑ", "ʥ", "ls", "ʪ", "lz", "ʫ"},
     {"dz|ʣ", "tʃ|ʧ", "dʒ|ʤ", "dʑ|ʥ", "ls|ʪ", "lz|ʫ"}},
    {"ScriptG", {"g", "ɡ"}, {"g|ɡ"}},
    {"LengthMark", {"aː", "a:"}, {"aː|a:"}},
    {"Apostrophes", {"t'", "tʼ", "t’"}, {"t'|tʼ", "t'|t’", "tʼ|t’"}},
    {"FullWidthLetter", {"kʰ", "ｋʰ"}, {"kʰ|ｋʰ"}},
    {"MathLetter", {"a", "𝐚"}, {"a|𝐚"}},
    {"SuperscriptAgainstPlain", {"kʰ", "kh"}, {"kʰ|kh"}},
    {"SuperscriptDigits", {"55", "⁵⁵"}, {"55|⁵⁵"}},
    {"ToneLetterOneDigit", {"5", "˥"}, {"5|˥"}},
    {"ToneLettersLevel", {"55", "˥˥", "33", "˧˧"}, {"55|˥˥", "33|˧˧"}},
    // Aspiration however it is written, after a stop or an affricate.
    {"AspirationMarks",
     {"pʰ", "p'", "p‘", "p’", "pʻ", "ph"},
     {"pʰ|p'", "pʰ|p‘", "pʰ|p’", "pʰ|pʻ", "pʰ|ph", "p'|p‘", "p'|p’", "p'|pʻ", "p'|ph", "p‘|p’",
      "p‘|pʻ", "p‘|ph", "p’|pʻ", "p’|ph", "pʻ|ph"}},
    {"AspiratedAffricate", {"tɕʰ", "tɕh", "tsʰ", "ts'"}, {"tɕʰ|tɕh", "tsʰ|ts'"}},
    {"ToneLetters", {"˥˩", "51", "˨˩", "21"}, {"˥˩|51", "˨˩|21"}},
    {"FullWidthDigits", {"33", "３３"}, {"33|３３"}},
    {"Precomposed", {"\u1EBD", "e\u0303"}, {"\u1EBD|e\u0303"}},
    {"MarksInOtherOrder", {"a\u0303\u0323", "a\u0323\u0303"}, {"a\u0303\u0323|a\u0323\u0303"}},
    {"MarkBeforeLetter", {"m̩", "\u0329m"}, {"m̩|\u0329m"}},
    {"ZeroWidthSpace", {"ts", "t\u200Bs"}, {"ts|t\u200Bs"}},
    {"NoBreakSpace", {"aŋ", "aŋ\u00A0"}, {"aŋ|aŋ\u00A0"}},
    {"IdeographicSpace", {"\u3000aŋ", "aŋ"}, {"\u3000aŋ|aŋ"}},
    {"InnerSpace", {"ts h", "tsh"}, {"ts h|tsh"}},
    {"SoftHyphen", {"ian", "i\u00ADan"}, {"ian|i\u00ADan"}},
    {"CyrillicA", {"ai", "аi"}, {"ai|аi"}},
    {"CyrillicO", {"ou", "оu"}, {"ou|оu"}},
    {"GreekEpsilon", {"ɛ", "ε"}, {"ɛ|ε"}},
    {"GreekGamma", {"ɣ", "γ"}, {"ɣ|γ"}},
    {"CapitalI", {"l", "I"}, {"l|I"}},
    {"LaterValueFirstInPair", {"x", "ʨ", "y", "tɕ"}, {"ʨ|tɕ"}},
    {"ThreeWays", {"tsʰ", "ʦʰ", "tsh"}, {"tsʰ|ʦʰ", "tsʰ|tsh", "ʦʰ|tsh"}},
    // Never a finding: distinct IPA letters, distinct tones, distinct sounds.
    {"VowelPairs", {"a", "ɑ", "e", "ɛ", "o", "ɔ", "i", "ɪ", "u", "ʊ", "y", "ʏ", "ə", "ɘ"}, {}},
    {"IpaSkeletonTwins", {"ɣ", "y", "ʋ", "u", "ɯ", "w", "m", "rn", "ǀ", "l"}, {}},
    {"ToneLengths", {"5", "55", "2", "22", "3", "33"}, {}},
    {"AspiratedAgainstPlain", {"ts", "tsʰ", "k", "kʷ", "kʷʰ"}, {}},
    // In a final these are no zero initial (an initial's are tested with the initials).
    {"ZeroSignsInAFinal", {"Ø", "0", "∅"}, {}},
    // A lone tone letter is a tone of its own, as 5 is beside 55.
    {"LoneToneLetters", {"˥", "˥˥", "˧", "˧˧", "˨", "˨˨"}, {}},
    // Modifier letters mark phonetic detail, not a compatibility form of their base letter.
    {"ModifierLetters",
     {"aⁿ", "an", "kʷ", "kw", "tʲ", "tj", "ɣˠ", "ɣɣ", "aˤ", "aʕ", "ɦʱ", "ɦɦ", "ᵐb", "mb", "ᵑg",
      "ŋg"},
     {}},
    // h after a vowel or a fricative is no aspiration.
    {"PlainH", {"ah", "a", "sh", "s", "xh", "x"}, {}},
    {"SyllabicMarks", {"m", "m̩", "ŋ̍", "ŋ̩"}, {}},
    {"SinologicalLetters", {"ȵ", "ɲ", "n", "ȶ", "t", "ȡ", "d", "ȴ", "l", "ɿ", "ʅ"}, {}},
    {"WuFinals",
     {"ɿ",   "ʮ",   "a", "ɑ", "o", "ɔ", "ɤ",  "e",  "ɛ",  "ø",  "œ",   "i",  "y",  "u",  "ə",
      "əl",  "ã",   "ɑ̃", "ɔ̃", "ẽ", "ø̃", "ən", "in", "yn", "oŋ", "ioŋ", "aʔ", "ɐʔ", "əʔ", "oʔ",
      "iɪʔ", "yɪʔ", "m̩", "n̩", "ŋ̍", "ɦ", "ʑ",  "ɣ",  "ɕ",  "ʂ",  "ʐ",   "ɭ",  "ɻ"},
     {}},
    {"HanCategories", {"開三A仙", "開三B仙", "合三A仙", "一東"}, {}},
};

class LookAlike : public ::testing::TestWithParam<LookAlikeCase> {};

TEST_P(LookAlike, FindsExactlyTheTwins)
{
    const LookAlikeCase &c = GetParam();
    // The values go into the finals, with an initial and a tone that raise nothing.
    std::vector<Row> rows;
    for (std::size_t i = 0; i < c.values.size(); ++i)
        rows.push_back({std::to_string(i + 1), "字", "p", c.values[i], "1"});
    const auto t = tableOf(rows);
    std::vector<std::string> expected;
    for (const std::string &pair : c.pairs) {
        const std::string v1 = pair.substr(0, pair.find('|'));
        const std::string v2 = pair.substr(pair.find('|') + 1);
        const auto at = std::find(c.values.begin(), c.values.end(), v2) - c.values.begin();
        const auto first = std::find(c.values.begin(), c.values.end(), v1) - c.values.begin();
        expected.push_back("look-alike\tfinal\t" + v1 + "\t" + v2 + "\t" +
                           std::to_string(first + 1) + "\t" + std::to_string(at + 1));
    }
    const auto findings = checkData(t, allValuesListed(t));
    std::vector<std::string> found = linesOf(findings, t, "look-alike");
    std::transform(found.begin(), found.end(), found.begin(), withoutLastField);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LookAlike, ::testing::ValuesIn(lookAlikeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LookAlikeRecords, EachInventoryNamedAndSecondValueRecordsCapped)
{
    std::vector<Row> rows = {{"1", "字", "ts", "a", "55"}};
    for (int i = 0; i < 25; ++i)
        rows.push_back({std::to_string(100 + i), "字", "ʦ", "a", "55"});
    rows.push_back({"200", "字", "ts", "а", "⁵⁵"});
    const auto t = tableOf(rows);
    const auto findings = checkData(t, allValuesListed(t));
    std::string ids;
    for (int i = 0; i < 20; ++i)
        ids += (i ? "," : "") + std::to_string(100 + i);
    // Ordered by VALUE1's first record; at one record, initial before final before tone.
    // Each value's records (at most twenty each) and the code points that tell them apart.
    std::string plainIds = "1";  // the first twenty records of a and of 55
    for (int i = 0; i < 19; ++i)
        plainIds += "," + std::to_string(100 + i);
    EXPECT_EQ(
        linesOf(findings, t, "look-alike"),
        (std::vector<std::string>{
            "look-alike\tinitial\tts\tʦ\t1,200\t" + ids + "\tU+0074 U+0073 / U+02A6",
            "look-alike\tfinal\ta\tа\t" + plainIds + "\t200\tU+0061 / U+0430",
            "look-alike\ttone\t55\t⁵⁵\t" + plainIds + "\t200\tU+0035 U+0035 / U+2075 U+2075"}));
    const Finding &initial = findings.front();
    EXPECT_EQ(initial.value1Count, 2u);
    EXPECT_EQ(initial.value2Count, 25u);
    EXPECT_EQ(initial.value1Records, 2u);
    EXPECT_EQ(initial.records.size(), 2 + lookAlikeRecordLimit);
}

// Hundreds of values that differ only in invisible characters: each is named once, with the
// first, instead of every pair among them.
TEST(LookAlikeRecords, LargeGroupPairsEachValueWithTheFirst)
{
    std::vector<Row> rows;
    for (int k = 0; k < 300; ++k) {
        std::string value = "a";
        for (int z = 0; z < k; ++z)
            value += "\u200B";
        rows.push_back({std::to_string(k + 1), "字", "p", value, "1"});
    }
    const auto t = tableOf(rows);
    const auto found = linesOf(checkData(t, allValuesListed(t)), t, "look-alike");
    ASSERT_EQ(found.size(), 299u);
    EXPECT_EQ(withoutLastField(found.front()), "look-alike\tfinal\ta\ta\u200B\t1\t2");
}

// The initials' own look-alikes: the signs of the zero initial are one initial there.
TEST(LookAlikeInitials, ZeroInitialSignsAreOneInitial)
{
    const std::vector<std::string> signs = {"Ø", "ø", "0", "∅", "Ǿ", "零"};
    std::vector<Row> rows;
    for (std::size_t i = 0; i < signs.size(); ++i)
        rows.push_back({std::to_string(i + 1), "字", signs[i], "a", "1"});
    const auto t = tableOf(rows);
    const auto found = linesOf(checkData(t, allValuesListed(t)), t, "look-alike");
    // Every pair of the six, each sign named; none of them is a letter from outside the IPA.
    EXPECT_EQ(found.size(), 15u);
    EXPECT_EQ(withoutLastField(found.front()), "look-alike\tinitial\tØ\tø\t1\t2");
    EXPECT_EQ(linesOf(checkData(t, allValuesListed(t)), t, "non-ipa"), std::vector<std::string>{});
}

// ---- Letters from outside the IPA, blank initials, empty characters ---------------------

struct NonIpaCase {
    const char *name;
    int field;  // 2 initial, 3 final, 4 tone
    const char *value;
    const char *expected;  // the non-ipa line's inventory, value and likely IPA; "" for none
};

const NonIpaCase nonIpaCases[] = {
    {"GreekEpsilon", 3, "ε", "final\tε\tɛ"},
    {"GreekInAFinal", 3, "iεn", "final\tiεn\tiɛn"},
    {"CapitalIForTheApicalVowel", 3, "I", "final\tI\tɿ"},
    {"CyrillicA", 3, "аi", "final\tаi\tai"},
    {"CyrillicInitial", 2, "х", "initial\tх\tx"},
    {"FullWidthLetter", 2, "ｋʰ", "initial\tｋʰ\tkʰ"},
    {"NoLikelyLetter", 3, "aж", "final\taж\t"},
    {"TurnedE", 3, "ǝn", "final\tǝn\tən"},
    {"CapitalisedOpenE", 3, "Ɛ", "final\tƐ\tɛ"},
    {"CapitalisedEng", 2, "Ŋ", "initial\tŊ\tŋ"},
    // The IPA and its sinological extensions.
    {"IpaVowels", 3, "ɛɔəɐɿʅʮ", ""},
    {"SinologicalCapitals", 3, "A", ""},
    {"SinologicalE", 3, "iE", ""},
    {"Palatals", 2, "ȶʰ", ""},
    {"GreekOfTheIpa", 2, "β", ""},
    {"ZeroInitialSigns", 2, "Ǿ", ""},
    {"ZeroInitialHan", 2, "零", ""},
    // Han characters name categories (端, 一東), and tones may be named so too.
    {"CategoryInitial", 2, "端", ""},
    {"CategoryFinal", 3, "三C東", ""},
    {"ToneNamedInHan", 4, "阴平", ""},
    {"ToneGreek", 4, "ε", ""},
};

class NonIpa : public ::testing::TestWithParam<NonIpaCase> {};

TEST_P(NonIpa, NamesTheLetterWithItsLikelyIpa)
{
    const NonIpaCase &c = GetParam();
    Row row = {"1", "字", "p", "a", "55"};
    row[c.field] = c.value;
    const auto t = tableOf({row, {"2", "字", "p", "a", "55"}});
    std::vector<std::string> expected;
    if (*c.expected)
        expected.push_back(std::string("non-ipa\t") + c.expected);
    std::vector<std::string> found = linesOf(checkData(t, allValuesListed(t)), t, "non-ipa");
    // Without the code points, the count and the IDs.
    for (std::string &line : found)
        for (int k = 0; k < 3; ++k)
            line = withoutLastField(line);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NonIpa, ::testing::ValuesIn(nonIpaCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A value used throughout is one finding with its count and first records.
TEST(NonIpaRecords, OneFindingPerValue)
{
    std::vector<Row> rows;
    std::string ids;
    for (int i = 1; i <= 47; ++i) {
        rows.push_back({std::to_string(i), "字", "k", "ε", "55"});
        if (i <= 20)
            ids += (i > 1 ? "," : "") + std::to_string(i);
    }
    const auto t = tableOf(rows);
    EXPECT_EQ(linesOf(checkData(t, allValuesListed(t)), t, "non-ipa"),
              std::vector<std::string>{"non-ipa\tfinal\tε\tɛ\tU+03B5\t47\t" + ids});
}

// An initial of blanks alone prints as nothing; the table's own zero initial is suggested.
TEST(BlankInitial, SuggestsTheTablesZeroInitial)
{
    const struct {
        const char *name;
        std::vector<Row> rows;
        std::vector<std::string> expected;
    } cases[] = {
        {"IdeographicSpace",
         {{"1", "一", "\u3000", "a", "1"}, {"2", "二", "p", "a", "1"}},
         {"blank-initial\tU+3000\tØ\t1\t1"}},
        {"NoBreakSpaceBesideZero",
         {{"1", "一", "0", "a", "1"},
          {"2", "二", "\u00A0", "a", "1"},
          {"3", "三", "\u00A0", "a", "1"},
          {"4", "四", "0", "a", "2"}},
         {"blank-initial\tU+00A0\t0\t2\t2,3"}},
        {"ZeroWidth", {{"1", "一", "\u200B", "a", "1"}}, {"blank-initial\tU+200B\tØ\t1\t1"}},
        {"Visible", {{"1", "一", "p\u3000", "a", "1"}}, {}},
    };
    for (const auto &c : cases) {
        const auto t = tableOf(c.rows);
        EXPECT_EQ(linesOf(checkData(t, allValuesListed(t)), t, "blank-initial"), c.expected)
            << c.name;
    }
}

// An empty 字目 is sorted and then left out of the syllabary without a word: it is reported,
// with □ to write for a character not known.
TEST(EmptyCharacter, ReportedWithThePlaceholder)
{
    const auto t = tableOf(
        {{"1", "", "p", "a", "1"}, {"2", "\u3000", "p", "a", "2"}, {"3", "一", "p", "a", "3"}});
    const auto findings = checkData(t, allValuesListed(t));
    EXPECT_EQ(linesOf(findings, t, "empty-character"),
              (std::vector<std::string>{"empty-character\t1\t□", "empty-character\t2\t□"}));
    EXPECT_EQ(linesOf(findings, t, "character"), std::vector<std::string>{});
}

// ---- Duplicate ----------------------------------------------------------------------------

struct DuplicateCase {
    const char *name;
    std::vector<Row> rows;
    std::vector<std::string> expected;
};

const DuplicateCase duplicateCases[] = {
    {"SameReading",
     {{"1", "一", "j", "ɐt", "5"}, {"2", "一", "j", "ɐt", "5"}},
     {"duplicate\t1\t2"}},
    {"ThreeTimes",
     {{"1", "一", "j", "ɐt", "5"},
      {"2", "乙", "j", "yt", "2"},
      {"3", "一", "j", "ɐt", "5"},
      {"4", "一", "j", "ɐt", "5"}},
     {"duplicate\t1\t3,4"}},
    {"OrderedByFirstRecord",
     {{"1", "乙", "j", "yt", "2"},
      {"2", "一", "j", "ɐt", "5"},
      {"3", "一", "j", "ɐt", "5"},
      {"4", "乙", "j", "yt", "2"}},
     {"duplicate\t1\t4", "duplicate\t2\t3"}},
    {"OtherTone", {{"1", "一", "j", "ɐt", "5"}, {"2", "一", "j", "ɐt", "55"}}, {}},
    {"OtherInitial", {{"1", "一", "j", "ɐt", "5"}, {"2", "一", "", "ɐt", "5"}}, {}},
    {"OtherFinal", {{"1", "一", "j", "ɐt", "5"}, {"2", "一", "j", "at", "5"}}, {}},
    {"OtherCharacter", {{"1", "一", "j", "ɐt", "5"}, {"2", "壹", "j", "ɐt", "5"}}, {}},
    // The field boundaries count: the key is four values, not their concatenation.
    {"ShiftedBoundary", {{"1", "一", "ts", "a", "5"}, {"2", "一", "t", "sa", "5"}}, {}},
    {"EmptyKeysAlike", {{"1", "一", "", "", ""}, {"2", "一", "", "", ""}}, {"duplicate\t1\t2"}},
    {"SameIdNotNeeded",
     {{"7", "一", "j", "ɐt", "5"}, {"7", "一", "j", "ɐt", "5"}},
     {"duplicate\t7\t7"}},
    // A sign for an unknown character stands for two unknown words, never one entered twice.
    {"UnknownCharacterSigns",
     {{"1", "□", "j", "ɐt", "5"},
      {"2", "□", "j", "ɐt", "5"},
      {"3", "○", "j", "ɐt", "5"},
      {"4", "○", "j", "ɐt", "5"},
      {"5", "〇", "j", "ɐt", "5"},
      {"6", "〇", "j", "ɐt", "5"},
      {"7", "□-", "j", "ɐt", "5"},
      {"8", "□-", "j", "ɐt", "5"}},
     {}},
    {"EmptyCharacters", {{"1", "", "j", "ɐt", "5"}, {"2", "", "j", "ɐt", "5"}}, {}},
    {"MarkedReadingsDiffer", {{"1", "行-", "h", "aŋ", "21"}, {"2", "行=", "h", "aŋ", "21"}}, {}},
};

class Duplicate : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(Duplicate, NamesEveryRecordOfTheReading)
{
    const auto t = tableOf(GetParam().rows);
    EXPECT_EQ(linesOf(checkData(t, allValuesListed(t)), t, "duplicate"), GetParam().expected);
}

// A reading entered a hundred times is one finding of its hundred records.
TEST(DuplicateGroup, OneFindingPerReading)
{
    std::vector<Row> rows;
    std::string others;
    for (int i = 0; i < 100; ++i) {
        rows.push_back({std::to_string(i + 1), "一", "j", "ɐt", "5"});
        rows.push_back({std::to_string(1000 + i), "乙", "j", "yt", "2"});
        if (i > 0)
            others += (i > 1 ? "," : "") + std::to_string(i + 1);
    }
    const auto t = tableOf(rows);
    const auto findings = checkData(t, allValuesListed(t));
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].records.size(), 100u);
    EXPECT_EQ(linesOf(findings, t, "duplicate").front(), "duplicate\t1\t" + others);
}

// A survey list's rows of one 多音字 heard alike are two positions, not one reading entered
// twice; the same position twice is.
TEST(DuplicatePositions, ReadingsAtTwoPositionsAreNoDuplicate)
{
    const auto t = tableOf({{"1", "不", "p", "ɐt", "5"},
                            {"2", "不", "p", "ɐt", "5"},
                            {"3", "不", "p", "ɐt", "5"},
                            {"4", "一", "j", "ɐt", "5"},
                            {"5", "一", "j", "ɐt", "5"}});
    const struct {
        const char *name;
        std::vector<Text> positions;
        std::vector<std::string> expected;
    } cases[] = {
        {"TwoPositions",
         {u"幫三C尤上", u"幫三C文入", u"幫三C尤上", u"影開三A真入", u"影開三A真入"},
         {"duplicate\t1\t3", "duplicate\t4\t5"}},
        {"NoneGiven", {u"", u"", u"", u"", u""}, {"duplicate\t1\t2,3", "duplicate\t4\t5"}},
        {"OneGiven", {u"幫三C尤上", u"", u"", u"", u""}, {"duplicate\t2\t3", "duplicate\t4\t5"}},
    };
    for (const auto &c : cases) {
        CheckOptions options;
        options.positions = &c.positions;
        EXPECT_EQ(linesOf(checkData(t, allValuesListed(t), options), t, "duplicate"), c.expected)
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Duplicate, ::testing::ValuesIn(duplicateCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Character field ----------------------------------------------------------------------

struct CharacterCase {
    const char *name;
    const char *value;
    bool suspect;
};

const CharacterCase characterCases[] = {
    {"OneHan", "一", false},
    {"Placeholder", "□", false},
    {"ExtensionB", "𠀋", false},
    {"IdeographicZero", "〇", false},
    {"VariationSequence", "葛\U000E0100", false},
    {"HanWithCombiningMark", "字\u0332", false},
    {"Empty", "", false},  // an empty-character finding, not this kind
    // The marks and notes that the documents set are no fault.
    {"ColloquialMark", "行-", false},
    {"LiteraryMark", "行=", false},
    {"Note", "一(文)", false},
    {"FullWidthNote", "行（姓）", false},
    {"BraceNote", "长{长短}", false},
    {"MarkBeforeNote", "行=（姓）", false},
    {"PlaceholderWithNote", "□(语气词)", false},
    // What the mark rules do not read is.
    {"TwoHanWithMark", "一二-", true},
    {"UnclosedNote", "一(文", true},
    {"NoteAlone", "(文)", true},
    {"TwoHan", "一二", true},
    {"TwoPlaceholders", "□□", true},
    {"FullWidthParentheses", "（一）", true},
    {"CornerBrackets", "【白】", true},
    {"Digit", "一1", true},
    {"OnlyDigit", "1", true},
    {"CircledDigit", "①", true},
    {"LatinLetter", "a", true},
    {"LetterAfterHan", "一a", true},
    {"Kana", "か", true},
    {"InnerSpace", "一 二", true},
    {"IdeographicSpace", "一\u3000", true},
    {"NoBreakSpace", "\u00A0一", true},
    {"ZeroWidthSpace", "一\u200B", true},
    {"Tab", "一\t", true},
};

class CharacterField : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterField, FlagsNotesNotCharacters)
{
    const CharacterCase &c = GetParam();
    const auto t = tableOf({{"1", c.value, "p", "a", "1"}, {"2", "乙", "p", "a", "1"}});
    std::vector<std::string> expected;
    if (c.suspect) {
        std::string shown = c.value;
        if (shown.back() == '\t')
            shown.replace(shown.size() - 1, 1, "\u2409");  // a TAB is written as its picture
        expected.push_back(std::string("character\t1\t") + shown);
    }
    EXPECT_EQ(linesOf(checkData(t, allValuesListed(t)), t, "character"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterField, ::testing::ValuesIn(characterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The report ---------------------------------------------------------------------------

TEST(Report, KindsInOrderThenByFirstRecord)
{
    const auto t = tableOf({
        {"1", "一", "j", "ɐt", "5"},
        {"2", "一二", "ts", "a", ""},
        {"3", "一", "j", "ɐt", "5"},
        {"4", "丁", "ʦ", "a", "5"},
        {"5", "(注)", "", "a", "5"},
        {"6", "", "j", "ɐt", "5"},
        {"7", "七", "\u3000", "ɐt", "5"},
        {"8", "八", "j", "ε", "5"},
        {"9", "行-", "j", "ɐt", "5"},
        {"10", "行=（姓）", "j", "ɐt", "5"},
    });
    CheckOptions marks;
    marks.marks = true;
    const auto findings = checkData(t, allValuesListed(t), marks);
    EXPECT_EQ(toUtf8(findingLines(findings, t)), "left-out-group\ttone\t\tempty-tone\t1\r\n"
                                                 "left-out\t2\tempty-tone\r\n"
                                                 "left-out-group\tinitial\t\tempty-initial\t1\r\n"
                                                 "left-out\t5\tempty-initial\r\n"
                                                 "look-alike\tinitial\tts\tʦ\t2\t4\t"
                                                 "U+0074 U+0073 / U+02A6\r\n"
                                                 "non-ipa\tfinal\tε\tɛ\tU+03B5\t1\t8\r\n"
                                                 "blank-initial\tU+3000\tØ\t1\t7\r\n"
                                                 "duplicate\t1\t3\r\n"
                                                 "character\t2\t一二\r\n"
                                                 "character\t5\t(注)\r\n"
                                                 "empty-character\t6\t□\r\n"
                                                 "marks\tcolloquial\t1\r\n"
                                                 "marks\tliterary\t1\r\n"
                                                 "marks\tnote\t1");
    // Without the switch the recognised marks are not reported at all.
    EXPECT_EQ(linesOf(checkData(t, allValuesListed(t)), t, "marks"), std::vector<std::string>{});
    EXPECT_EQ(findingLines({}, t), Text());
}

// Records left out are grouped by their first reason and its value, each group followed by
// its records with all their reasons.
TEST(Report, LeftOutGroupedByValueAndReason)
{
    const auto t = tableOf({
        {"1", "一", "j", "ɐt", "5"},
        {"2", "乙", "w", "ɐt", "5"},
        {"3", "丁", "j", "at", "9"},
        {"4", "七", "w", "", "5"},
        {"5", "九", "", "at", "5"},
        {"6", "了", "j", "at", "5"},
        {"7", "人", "w", "ɐt", "5"},
    });
    const engine::OrderLists o = ordersOf("j", "ɐt", "5");
    EXPECT_EQ(lines(leftOutRecords(t, o), t),
              (std::vector<std::string>{
                  "left-out-group\tinitial\tw\tinitial-not-in-order\t2",
                  "left-out\t2\tinitial-not-in-order",
                  "left-out\t7\tinitial-not-in-order",
                  "left-out-group\tfinal\tat\tfinal-not-in-order\t2",
                  "left-out\t3\tfinal-not-in-order,tone-not-in-order",
                  "left-out\t6\tfinal-not-in-order",
                  "left-out-group\tfinal\t\tempty-final\t1",
                  "left-out\t4\tempty-final,initial-not-in-order",
                  "left-out-group\tinitial\t\tempty-initial\t1",
                  "left-out\t5\tempty-initial,final-not-in-order",
              }));
}

// Values that print alike are told apart by their code points, beyond U+FFFF too.
TEST(Report, CodePoints)
{
    EXPECT_EQ(toUtf8(codePoints(u"t\u0255\u02B0")), "U+0074 U+0255 U+02B0");
    EXPECT_EQ(toUtf8(codePoints(u"\U0001D41A")), "U+1D41A");
    EXPECT_EQ(toUtf8(codePoints(u"")), "");
}

TEST(Report, ControlCharactersStayInsideTheirField)
{
    const auto t = tableOf({{"1\t2", "一\n二", "p", "a", "1"}, {"3", "乙", "p", "a", "1"}});
    EXPECT_EQ(toUtf8(findingLines(checkData(t, allValuesListed(t)), t)),
              "character\t1\u24092\t一\u240A二");
}

TEST(Report, LeftOutSummaryByReason)
{
    const auto t = tableOf({
        {"1", "一", "", "ɐt", "5"},
        {"2", "乙", "", "", "5"},
        {"3", "丁", "j", "yt", "9"},
        {"4", "七", "j", "ɐt", "5"},
    });
    const engine::OrderLists o = ordersOf("j", "ɐt yt", "5");
    const auto findings = checkData(t, o);
    EXPECT_EQ(toUtf8(leftOutSummary(findings)),
              "有 3 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\r\n"
              "声母为空：2 条\r\n"
              "韵母为空：1 条\r\n"
              "声调不在声调排序中：1 条\r\n"
              "零声母若未填写，可在声母字段中填入 Ø 等符号再载入。");
    // With the table, a value missing from its order is named, not only counted.
    EXPECT_EQ(toUtf8(leftOutSummary(findings, &t)),
              "有 3 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\r\n"
              "声母为空：2 条\r\n"
              "韵母为空：1 条\r\n"
              "声调不在声调排序中：1 条（9）\r\n"
              "零声母若未填写，可在声母字段中填入 Ø 等符号再载入。");
    // Only left-out findings count; without them there is nothing to say.
    const auto full = tableOf({{"1", "一", "j", "ɐt", "5"}, {"2", "一", "j", "ɐt", "5"}});
    EXPECT_EQ(leftOutSummary(checkData(full, allValuesListed(full))), Text());
}

// Each missing value is named once, in record order, up to the limit and then counted.
TEST(Report, LeftOutSummaryNamesTheMissingValues)
{
    std::vector<Row> rows;
    std::vector<std::string> tones;
    for (std::size_t i = 0; i < summaryValueLimit + 3; ++i)
        tones.push_back("t" + std::to_string(i));
    for (const std::string &tone : tones)
        rows.push_back({"1", "一", "ft", "a", tone});
    rows.push_back({"2", "二", "ft", "a", "t0"});
    const auto t = tableOf(rows);
    const engine::OrderLists o = ordersOf("f t", "a", "");
    std::string named;
    for (std::size_t i = 0; i < summaryValueLimit; ++i)
        named += (i ? "、" : "") + tones[i];
    EXPECT_EQ(toUtf8(leftOutSummary(checkData(t, o), &t)),
              "有 " + std::to_string(rows.size()) +
                  " 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\r\n"
                  "声母不在声母排序中：" +
                  std::to_string(rows.size()) +
                  " 条（ft）\r\n"
                  "声调不在声调排序中：" +
                  std::to_string(rows.size()) + " 条（" + named + " 等另外 3 个）");
}

TEST(Report, OrderValuesThatNoRecordHolds)
{
    const auto t = tableOf({{"1", "一", "f", "a", "55"}, {"2", "二", "t", "", "21"}});
    struct Case {
        const char *name;
        const char *initials, *finals, *tones;
        const char *summary;
    };
    const Case cases[] = {
        {"all_held", "f t", "a", "55 21", ""},
        {"glued_and_typo", "ft t ft", "a ai", "55 21",
         "声母排序中没有记录的值：1 个（ft）\r\n韵母排序中没有记录的值：1 个（ai）"},
        {"tones_only", "f t", "a", "5 21 ?", "声调排序中没有记录的值：2 个（5、?）"},
    };
    for (const Case &c : cases) {
        const engine::OrderLists o = ordersOf(c.initials, c.finals, c.tones);
        EXPECT_EQ(toUtf8(unmatchedOrderSummary(t, o)), c.summary) << c.name;
    }
    // Nothing loaded: nothing to compare with.
    engine::OrderLists o;
    o.initialOrder = listOf("f");
    EXPECT_EQ(unmatchedOrderSummary(engine::SyllableTable(), o), Text());
}

// ---- Several readings in a cell --------------------------------------------------------------

// A cell counts as several readings exactly when the split would part it: a piece of blanks or
// control characters alone is no reading.
TEST(SeveralReadings, TheCellsTheSplitParts)
{
    const auto t = tableOf({
        {"1", "從", "tsʰ/s", "uŋ", "21"},
        {"2", "東", "t", "oŋ／uŋ", "55/ "},
        {"3", "大", "t/\n", "a/\r", "22"},
        {"4", "小", "s", "iu", "35/33"},
    });
    std::vector<std::string> found;
    for (const SeveralReadings &s : severalReadings(t))
        found.push_back(toUtf8(severalReadingsLine(s, t)));
    EXPECT_EQ(found, (std::vector<std::string>{
                         "readings\t1\tinitial\ttsʰ/s",
                         "readings\t2\tfinal\toŋ／uŋ",
                         "readings\t4\ttone\t35/33",
                     }));
}

// ---- The built-in database, clean and with planted faults --------------------------------

engine::SyllableTable loadTsv(const std::string &tsv)
{
    datasource::Connection connection;
    connection.openWith(datasource::tsvFromText(tsv, u"t"));
    datasource::Query query(&connection);
    engine::SyllableTable t;
    const engine::LoadFields fields{u"ID", u"zimu", u"sheng", u"yun", u"diao"};
    const auto loaded = engine::connectAndLoad(t, query, datasource::excelLoadQuery(u"t"), fields,
                                               engine::IdRule::Field);
    EXPECT_TRUE(loaded.ok) << toUtf8(loaded.message);
    return t;
}

std::string builtInTsv() { return test::readFile(test::sourceDir() / "data/fangyan.tsv"); }

TEST(BuiltInDatabase, NothingFoundWithItsOwnOrders)
{
    const auto t = loadTsv(builtInTsv());
    ASSERT_GT(t.size(), 6000u);
    const auto findings = checkData(t, allValuesListed(t));
    EXPECT_EQ(toUtf8(findingLines(findings, t)), "");
}

// A line's TAB-separated fields.
std::vector<std::string> fieldsOf(const std::string &line)
{
    std::vector<std::string> fields;
    for (std::size_t p = 0;;) {
        const std::size_t tab = line.find('\t', p);
        fields.push_back(line.substr(p, tab == std::string::npos ? tab : tab - p));
        if (tab == std::string::npos)
            break;
        p = tab + 1;
    }
    return fields;
}

// Rewrites field `field` (0-4) of the data line whose ID is `id`.
void plant(std::string &tsv, const std::string &id, int field, const std::string &value)
{
    const std::size_t at = tsv.find("\n" + id + "\t");
    ASSERT_NE(at, std::string::npos) << id;
    const std::size_t begin = at + 1;
    const std::size_t end = tsv.find('\n', begin);
    std::vector<std::string> fields = fieldsOf(tsv.substr(begin, end - begin));
    fields[field] = value;
    std::string rebuilt;
    for (std::size_t i = 0; i < fields.size(); ++i)
        rebuilt += (i ? "\t" : "") + fields[i];
    tsv.replace(begin, end - begin, rebuilt);
}

// The IDs of the first twenty records whose field (2 initial, 3 final, 4 tone) is value.
std::string firstIds(const engine::SyllableTable &t, int field, const std::u16string &value)
{
    const engine::KeyColumn &column = field == 2 ? t.initials : field == 3 ? t.finals : t.tones;
    std::string ids;
    for (std::size_t r = 0, n = 0; r < t.size() && n < lookAlikeRecordLimit; ++r)
        if (column[r] == value)
            ids += (n++ ? "," : "") + toUtf8(t.ids[r]);
    return ids;
}

// A look-alike line without its code points, a non-IPA line without its code points, count
// and IDs: what a planted fault decides.
std::string essential(const std::string &line)
{
    const std::vector<std::string> f = fieldsOf(line);
    if (f[0] == "look-alike")
        return f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\t" + f[5];
    if (f[0] == "non-ipa")
        return f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3];
    return line;
}

TEST(BuiltInDatabase, EveryPlantedFaultFoundAndNothingElse)
{
    std::string tsv = builtInTsv();
    plant(tsv, "10", 2, "");          // zero initial left blank
    plant(tsv, "20", 3, "");          // final left blank
    plant(tsv, "30", 2, "ʦʰ");        // ligature for tsʰ
    plant(tsv, "40", 3, "aŋ\u00A0");  // a no-break space after the final
    plant(tsv, "50", 4, "⁵⁵");        // superscript tone digits
    plant(tsv, "60", 3, "аi");        // Cyrillic а
    plant(tsv, "70", 2, "kh");        // plain h for ʰ
    plant(tsv, "80", 1, "（又）一");  // a note before the character, which no rule reads
    plant(tsv, "85", 1, "仁（又）");  // a note as the documents set it: no fault
    plant(tsv, "90", 3, "εk");        // Greek ε for ɛ
    plant(tsv, "100", 2, "\u3000");   // an ideographic space for the zero initial
    plant(tsv, "110", 1, "");         // no character
    plant(tsv, "120", 2, "0");        // another sign of the zero initial
    plant(tsv, "130", 2, "pʻ");       // aspiration with a turned comma
    plant(tsv, "132", 1, "□");        // two unknown words of one reading: no fault
    tsv += "90001\t一\tj\tɐt\t5\n";   // record 1 entered twice
    tsv += "90002\t□\ttsʰ\tɛk\t3\n";
    const auto t = loadTsv(tsv);
    // The orders as a user would keep them: the built-in inventories, not the twins.
    const auto clean = allValuesListed(loadTsv(builtInTsv()));
    const auto findings = checkData(t, clean);
    std::multiset<std::string> found;
    for (const std::string &line : lines(findings, t))
        found.insert(essential(line));
    const std::multiset<std::string> expected = {
        "left-out-group\tinitial\t\tempty-initial\t1",
        "left-out\t10\tempty-initial",
        "left-out-group\tfinal\t\tempty-final\t1",
        "left-out\t20\tempty-final",
        "left-out-group\tinitial\tʦʰ\tinitial-not-in-order\t1",
        "left-out\t30\tinitial-not-in-order",
        "left-out-group\tfinal\taŋ\u00A0\tfinal-not-in-order\t1",
        "left-out\t40\tfinal-not-in-order",
        "left-out-group\ttone\t⁵⁵\ttone-not-in-order\t1",
        "left-out\t50\ttone-not-in-order",
        "left-out-group\tfinal\tаi\tfinal-not-in-order\t1",
        "left-out\t60\tfinal-not-in-order",
        "left-out-group\tinitial\tkh\tinitial-not-in-order\t1",
        "left-out\t70\tinitial-not-in-order",
        "left-out-group\tfinal\tεk\tfinal-not-in-order\t1",
        "left-out\t90\tfinal-not-in-order",
        "left-out-group\tinitial\t\u3000\tinitial-not-in-order\t1",
        "left-out\t100\tinitial-not-in-order",
        "left-out-group\tinitial\t0\tinitial-not-in-order\t1",
        "left-out\t120\tinitial-not-in-order",
        "left-out-group\tinitial\tpʻ\tinitial-not-in-order\t1",
        "left-out\t130\tinitial-not-in-order",
        "look-alike\ttone\t55\t⁵⁵\t50",
        "look-alike\tinitial\ttsʰ\tʦʰ\t30",
        "look-alike\tfinal\tai\tаi\t60",
        // Record 40 comes before the first plain aŋ, so its twin is the value that occurs first.
        "look-alike\tfinal\taŋ\u00A0\taŋ\t" + firstIds(t, 3, u"aŋ"),
        "look-alike\tinitial\tkʰ\tkh\t70",
        "look-alike\tfinal\tεk\tɛk\t" + firstIds(t, 3, u"ɛk"),
        "look-alike\tinitial\tØ\t0\t120",
        "look-alike\tinitial\tpʰ\tpʻ\t130",
        "non-ipa\tfinal\tаi\tai",
        "non-ipa\tfinal\tεk\tɛk",
        "blank-initial\tU+3000\tØ\t1\t100",
        "duplicate\t1\t90001",
        "character\t80\t（又）一",
        "empty-character\t110\t□",
    };
    EXPECT_EQ(found, expected);
}

// Generated tables over a Mandarin-like inventory that holds the vowel pairs that must never
// be taken for one, with faults planted at random records: every planted record is found, as
// the kind of finding it was planted for, and nothing else is.
TEST(GeneratedTables, PlantedFaultsFoundAndNothingElse)
{
    const std::vector<std::string> initials = {"p",   "pʰ", "m",  "f",   "t", "tʰ", "n",  "l", "ts",
                                               "tsʰ", "s",  "tɕ", "tɕʰ", "ɕ", "k",  "kʰ", "x", "Ø"};
    const std::vector<std::string> finals = {"a", "ɑ", "o", "ɔ", "e",  "ɛ",  "i",  "ɪ",  "u", "ʊ",
                                             "y", "ʏ", "ə", "ɘ", "an", "aŋ", "ən", "iŋ", "m̩"};
    const std::vector<std::string> tones = {"55", "35", "214", "51", "5", "3"};
    // field (2 initial, 3 final, 4 tone), the clean value, its twin.
    struct Twin {
        int field;
        const char *clean;
        const char *twin;
        const char *likelyIpa = nullptr;  // for a twin with a letter from outside the IPA
    };
    const std::vector<Twin> twins = {
        {2, "tsʰ", "ʦʰ"},      {2, "tɕ", "ʨ"},      {2, "k", "k\u200B"}, {2, "pʰ", "ph"},
        {2, "tɕʰ", "tɕ‘"},     {2, "Ø", "∅"},       {2, "x", "х", "x"},  {3, "a", "а", "a"},
        {3, "aŋ", "aŋ\u00A0"}, {3, "m̩", "\u0329m"}, {3, "ɛ", "ε", "ɛ"},  {3, "an", "ａn", "an"},
        {4, "55", "⁵⁵"},       {4, "51", "˥˩"},     {4, "35", "３５"},
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<Row> rows;
        const std::size_t n = 400 + random() % 400;
        for (std::size_t r = 0; r < n; ++r) {
            Row row;
            row[0] = std::to_string(1000 + r);
            row[1] = toUtf8(Text(1, static_cast<char16_t>(0x4E00 + r)));  // no repeats
            // The first records hold every value once, so that each value's first occurrence
            // comes before any planted twin.
            row[2] = initials[r < initials.size() ? r : random() % initials.size()];
            row[3] = finals[r < finals.size() ? r : random() % finals.size()];
            row[4] = tones[r < tones.size() ? r : random() % tones.size()];
            rows.push_back(row);
        }
        // Distinct records past the first hundred, one per fault.
        std::vector<std::size_t> spots(n - 100);
        for (std::size_t i = 0; i < spots.size(); ++i)
            spots[i] = 100 + i;
        std::shuffle(spots.begin(), spots.end(), random);
        std::size_t next = 0;
        std::set<std::string> expected;
        for (const Twin &t : twins) {
            const std::size_t r = spots[next++];
            rows[r][t.field] = t.twin;
            const char *inventory = t.field == 2 ? "initial" : t.field == 3 ? "final" : "tone";
            expected.insert(std::string("look-alike\t") + inventory + "\t" + t.clean + "\t" +
                            t.twin + "\t" + rows[r][0]);
            // The Cyrillic а shares its confusable skeleton with ɑ as well as with a.
            if (std::string(t.twin) == "а")
                expected.insert("look-alike\tfinal\tɑ\tа\t" + rows[r][0]);
            // A letter from elsewhere is named with the IPA letter it stands for.
            if (t.likelyIpa)
                expected.insert(std::string("non-ipa\t") + inventory + "\t" + t.twin + "\t" +
                                t.likelyIpa);
            const char *reason = t.field == 2   ? "initial-not-in-order"
                                 : t.field == 3 ? "final-not-in-order"
                                                : "tone-not-in-order";
            expected.insert("left-out\t" + rows[r][0] + "\t" + reason);
            expected.insert(std::string("left-out-group\t") + inventory + "\t" + t.twin + "\t" +
                            reason + "\t1");
        }
        const std::size_t blank = spots[next++];
        rows[blank][2] = "";
        expected.insert("left-out\t" + rows[blank][0] + "\tempty-initial");
        expected.insert("left-out-group\tinitial\t\tempty-initial\t1");
        const std::size_t repeat = spots[next++];
        const std::size_t original = spots[next++];
        for (int f = 1; f < 5; ++f)
            rows[repeat][f] = rows[original][f];
        const auto [first, second] = std::minmax(original, repeat);
        expected.insert("duplicate\t" + rows[first][0] + "\t" + rows[second][0]);
        const std::size_t note = spots[next++];
        rows[note][1] = "字白";
        expected.insert("character\t" + rows[note][0] + "\t字白");
        // Marks and notes as the documents set them, and unknown characters, raise nothing.
        rows[spots[next++]][1] = "字(白)";
        rows[spots[next++]][1] = "字-";
        const std::size_t unknown = spots[next++];
        rows[unknown][1] = "□";
        const std::size_t unknownAgain = spots[next++];
        for (int f = 1; f < 5; ++f)
            rows[unknownAgain][f] = rows[unknown][f];

        const auto t = tableOf(rows);
        engine::OrderLists orders;
        orders.initialOrder = fromUtf8Column(initials);
        orders.finalOrder = fromUtf8Column(finals);
        orders.toneOrder = fromUtf8Column(tones);
        std::vector<std::string> found = lines(checkData(t, orders), t);
        std::transform(found.begin(), found.end(), found.begin(), essential);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected) << "seed " << seed;
        EXPECT_EQ(found.size(), expected.size()) << "seed " << seed;
    }
}

// The large generated table holds Middle Chinese categories beside IPA values; none of its
// distinct values may pass for another. (It does hold readings entered twice.)
TEST(LargeTableCorpus, NoLookAlikeAmongItsValues)
{
    TONGYIN_REQUIRE_SHARED(shared);
    const auto path = shared / "data/bench-large.tsv";
    if (!std::filesystem::exists(path))
        TONGYIN_SKIP_TEST(path.string() + " is absent");
    const auto t = loadTsv(test::readFile(path));
    const auto findings = checkData(t, allValuesListed(t));
    EXPECT_EQ(linesOf(findings, t, "look-alike"), std::vector<std::string>{});
    // Its Middle Chinese categories are Han names, not letters from outside the IPA.
    EXPECT_EQ(linesOf(findings, t, "non-ipa"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tongyin::check
