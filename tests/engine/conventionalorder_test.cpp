// The conventional order: each rule of docs/conventional-order.md on small lists, and every
// value of the built-in inventories where the rules put it.
#include <gtest/gtest.h>

#include "engine/conventionalorder.h"
#include "engine/rowcursor.h"

namespace tongyin::engine {
namespace {

using test::caseName;

struct OrderCase {
    const char *name;
    InventoryKind kind;
    const char16_t *given;     // an order box's text
    const char16_t *expected;  // the same values in conventional order
};

class ConventionalOrderRule : public testing::TestWithParam<OrderCase> {};

TEST_P(ConventionalOrderRule, PutsTheValuesInRuleOrder)
{
    const OrderCase &c = GetParam();
    const SyllableTable noRecords;
    EXPECT_EQ(toUtf8(conventionalOrderText(c.kind, c.given, noRecords)),
              toUtf8(inventoryText(tokenizeOrderText(c.expected))));
}

constexpr auto I = InventoryKind::Initial;
constexpr auto F = InventoryKind::Final;

const OrderCase orderCases[] = {
    // Initials: place first, then manner.
    {"place_before_manner", I, u"k ts p h t m s", u"p m t ts s k h"},
    {"stops_plain_aspirated_voiced", I, u"d tʰ t", u"t tʰ d"},
    {"nasal_between_stops_and_affricates", I, u"dz tsʰ n ts t", u"t n ts tsʰ dz"},
    {"lateral_with_the_nasal", I, u"ɹ l z s n tʰ t ts", u"t tʰ n l ts s z ɹ"},
    {"places_in_chart_order_glides_after", I, u"ʔ q w k j ɕ ʂ ʃ s f p", u"p f s ʃ ʂ ɕ k q j w ʔ"},
    {"affricate_takes_its_fricatives_place", I, u"tɕ tʂ tʃ ts pf", u"pf ts tʃ tʂ tɕ"},
    {"ligatures_read_as_digraphs", I, u"ʨʰ ʦ ʨ ʦʰ", u"ʦ ʦʰ ʨ ʨʰ"},
    {"tie_bar_ignored", I, u"t͡sʰ t͡s", u"t͡s t͡sʰ"},
    {"h_with_the_velars_then_labialised_then_glides", I, u"h w kʷʰ k kʷ ŋ j", u"k ŋ h kʷ kʷʰ j w"},
    {"x_before_h", I, u"h x k", u"k x h"},
    {"labialised_velar_with_plain_w", I, u"w kw‘ h kw k", u"k h kw kw‘ w"},
    {"labialised_velar_with_w_and_aspiration", I, u"kwʰ kʰ kw k", u"k kʰ kw kwʰ"},
    {"min_l_is_the_voiced_stop", I, u"n l g b tʰ t", u"b t tʰ l n g"},
    {"l_after_n_where_d_is_voiced_stop", I, u"n l g b d t", u"b t d n l g"},
    {"older_aspiration_marks", I, u"tsʻ pʻ ts p", u"p pʻ ts tsʻ"},
    {"aspiration_written_with_h", I, u"tsh kh ts ph k p h", u"p ph ts tsh k kh h"},
    {"implosives_with_voiced_stops", I, u"ɗ t ɓ p", u"p ɓ t ɗ"},
    {"palatalised_after_plain_of_same_aspiration", I, u"pʰ pʲ p pʲʰ", u"p pʲ pʰ pʲʰ"},
    {"zero_initial_last_then_unplaced", I, u"字 Ø x1 零声母 p 〇 ∅ h", u"p h Ø 零声母 〇 ∅ 字 x1"},
    {"alveolo_palatal_nasal_after_affricates", I, u"ɕ ȵ tɕʰ tɕ n", u"n tɕ tɕʰ ȵ ɕ"},
    {"palatal_nasal_with_alveolo_palatals", I, u"ɕ ɲ tɕ k", u"tɕ ɲ ɕ k"},
    {"palatal_nasal_with_palatals", I, u"ç ɲ c tɕ", u"tɕ c ɲ ç"},
    {"sinologists_alveolo_palatal_letters", I, u"ȴ ɕ ȡ ȵ ȶ t", u"t ȶ ȡ ȵ ȴ ɕ"},
    {"breathy_voiced_after_voiced", I, u"bʱ b pʰ p", u"p pʰ b bʱ"},
    // Finals: class, nucleus, coda; syllabic consonants and unreadable finals at the end.
    {"medial_classes", F, u"y u i a", u"a i u y"},
    {"codas_in_order", F, u"aʔ ak at ap aŋ an am au ai a", u"a ai au am an aŋ ap at ak aʔ"},
    {"nucleus_before_coda", F, u"ɛ an ɐ", u"an ɐ ɛ"},
    {"class_vowel_alone_first", F, u"in iu i", u"i iu in"},
    {"medial_glide_words", F, u"uan uai ua u", u"u ua uai uan"},
    {"written_glide_medial", F, u"wa ja a", u"a ja wa"},
    {"y_offglide_with_i", F, u"ɵn ɵy ɵ", u"ɵ ɵy ɵn"},
    {"apical_vowels_first", F, u"a ʅ ɿ", u"ɿ ʅ a"},
    {"marked_vowel_after_plain", F, u"ai a\u0303 aː a", u"a aː a\u0303 ai"},
    {"composed_nasal_vowel_reads_as_decomposed", F, u"ai \u00e3 a", u"a \u00e3 ai"},
    {"unreleased_mark_on_coda", F, u"ak̚ ap̚", u"ap̚ ak̚"},
    {"transitional_vowel_is_a_mark", F, u"iᵊu iu iau ia", u"ia iau iu iᵊu"},
    {"vowel_rows_by_letter", F, u"u i o e ɔ ɛ ɐ a", u"a ɐ ɛ e i ɔ o u"},
    // Nucleus rows: a close-mid vowel never alone goes with the vowel it varies from.
    {"close_mid_variants_in_their_rows", F, u"ok oŋ ou ek eŋ ei u ɔ i ɛ",
     u"ɛ ei i eŋ ek ɔ ou u oŋ ok"},
    {"close_mid_vowel_alone_keeps_its_row", F, u"eŋ e i ɛ", u"ɛ e eŋ i"},
    // Rhyme rows, once some final has a medial before a vowel.
    {"rhyme_rows_open_nasal_checked", F, u"uaʔ aʔ iaŋ aŋ ua ia a y u i",
     u"i u y a ia ua aŋ iaŋ aʔ uaʔ"},
    {"rhyme_rows_by_coda_then_nucleus", F, u"əŋ aŋ ən an au ai ɛ ia a",
     u"a ia ɛ ai au an ən aŋ əŋ"},
    {"apical_first_in_first_row", F, u"ia i ʅ ɿ", u"ɿ ʅ i ia"},
    {"nasalised_before_nasal_codas", F, u"aŋ ia ã iã", u"ia ã iã aŋ"},
    {"medial_alone_with_coda_joins_schwa_row", F, u"ɔn yn un in ən an ian",
     u"an ian ən in un yn ɔn"},
    {"iu_medial_listed_as_round", F, u"iuŋ uŋ aŋ ia", u"ia aŋ uŋ iuŋ"},
    {"own_row_after_the_codas_rows", F, u"in ian an ɔn", u"an ian ɔn in"},
    {"syllabic_last_by_place", F, u"ŋ̩ a m̩ ŋ̍", u"a m̩ ŋ̩ ŋ̍"},
    {"unreadable_last_in_given_order", F, u"aɬ a1 ŋ̩ a", u"a ŋ̩ aɬ a1"},
    {"r_coloured_vowel_in_its_row", F, u"ən ər a ɚ ia", u"a ia ər ɚ ən"},
    {"consonant_inside_unreadable", F, u"atk a", u"a atk"},
};

INSTANTIATE_TEST_SUITE_P(Rules, ConventionalOrderRule, testing::ValuesIn(orderCases),
                         [](const auto &info) { return caseName(info.param.name); });

// ---- Medial classes -------------------------------------------------------------------------

struct ClassCase {
    const char16_t *final;
    MedialClass expected;
};

class MedialClassOf : public testing::TestWithParam<ClassCase> {};

TEST_P(MedialClassOf, FollowsTheFirstVowel)
{
    EXPECT_EQ(medialClass(GetParam().final), GetParam().expected) << toUtf8(GetParam().final);
}

const ClassCase classCases[] = {
    {u"a", MedialClass::Open},    {u"ɵy", MedialClass::Open},  {u"ɿ", MedialClass::Open},
    {u"i", MedialClass::Even},    {u"iu", MedialClass::Even},  {u"iaŋ", MedialClass::Even},
    {u"ɪŋ", MedialClass::Even},   {u"u", MedialClass::Closed}, {u"ui", MedialClass::Closed},
    {u"wa", MedialClass::Closed}, {u"y", MedialClass::Round},  {u"yn", MedialClass::Round},
    {u"m̩", MedialClass::Other},   {u"ŋ", MedialClass::Other},  {u"aɬ", MedialClass::Other},
    {u"ər", MedialClass::Open},   {u"", MedialClass::Other},   {u"\u0329a", MedialClass::Other},
};

INSTANTIATE_TEST_SUITE_P(Classes, MedialClassOf, testing::ValuesIn(classCases));

// ---- Tones ----------------------------------------------------------------------------------

struct ToneCase {
    const char *name;
    test::Rows rows;
    const char16_t *given;
    const char16_t *expected;
};

class ToneOrder : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneOrder, FollowsFirstOccurrenceAndCheckedness)
{
    const ToneCase &c = GetParam();
    SyllableTable table;
    test::loadRows(table, c.rows);
    EXPECT_EQ(toUtf8(conventionalOrderText(InventoryKind::Tone, c.given, table)),
              toUtf8(inventoryText(tokenizeOrderText(c.expected))));
}

test::Row rec(const char16_t *final, const char16_t *tone)
{
    return {u"1", u"字", u"p", final, tone};
}

const ToneCase toneCases[] = {
    {"first_occurrence_not_given_order",
     {rec(u"a", u"低"), rec(u"a", u"高"), rec(u"at", u"促")},
     u"促 高 低",
     u"低 高 促"},
    {"names_by_category",
     {rec(u"a", u"阳平"), rec(u"a", u"去声"), rec(u"at", u"阴入"), rec(u"a", u"阴平"),
      rec(u"a", u"上声")},
     u"阴入 去声 阳平 上声 阴平 轻声",
     u"阴平 阳平 上声 去声 阴入 轻声"},
    {"names_traditional_and_split_entering",
     {},
     u"陽入 下陰入 上陰入 陽去 陰平",
     u"陰平 陽去 上陰入 下陰入 陽入"},
    {"names_with_a_height_alone", {}, u"阳入 中入 上阴入 阴平", u"阴平 上阴入 中入 阳入"},
    {"numbers_in_numeric_order_not_checked_split",
     {rec(u"at", u"1"), rec(u"a", u"3"), rec(u"a", u"2")},
     u"3 1 8 2",
     u"1 2 3 8"},
    {"circled_and_bracketed_numbers", {}, u"③ ① ⑩ ②", u"① ② ③ ⑩"},
    {"bracketed_numbers", {}, u"[3] [1] [2] 〔4〕", u"[1] [2] [3] 〔4〕"},
    {"chao_letters_checked_after_unchecked",
     {rec(u"ak", u"˥"), rec(u"a", u"˨˩"), rec(u"a", u"˥˥")},
     u"˥ ˥˥ ˨˩",
     u"˨˩ ˥˥ ˥"},
    {"chao_checked_after_unchecked",
     {rec(u"at", u"5"), rec(u"a", u"55"), rec(u"ak", u"2"), rec(u"an", u"21")},
     u"5 55 2 21",
     u"55 21 5 2"},
    {"not_chao_keeps_checked_in_place",
     {rec(u"at", u"5"), rec(u"a", u"55"), rec(u"a", u"x")},
     u"5 55 x",
     u"5 55 x"},
    {"checked_needs_more_than_half",
     {rec(u"at", u"3"), rec(u"a", u"3"), rec(u"a", u"33"), rec(u"aʔ", u"5"), rec(u"ap̚", u"5"),
      rec(u"a", u"5")},
     u"5 33 3",
     u"3 33 5"},
    {"tone_without_records_last",
     {rec(u"a", u"33"), rec(u"at", u"5"), rec(u"a", u"21")},
     u"44 5 21 33",
     u"33 21 5 44"},
    {"superscript_digits_are_chao", {rec(u"ak", u"⁵"), rec(u"a", u"⁵⁵")}, u"⁵ ⁵⁵", u"⁵⁵ ⁵"},
};

INSTANTIATE_TEST_SUITE_P(Tones, ToneOrder, testing::ValuesIn(toneCases),
                         [](const auto &info) { return caseName(info.param.name); });

TEST(ToneOrder, CallersCategoryRanksComeFirst)
{
    SyllableTable table;
    test::loadRows(table, {rec(u"a", u"21"), rec(u"at", u"5"), rec(u"a", u"55"), rec(u"a", u"33")});
    OrderHints hints;
    hints.toneRanks = {{u"55", 0}, {u"21", 1}, {u"5", 2}};
    // Ranked tones by rank, then the others as without hints; no hint: first occurrence.
    EXPECT_EQ(conventionalOrder(InventoryKind::Tone, {u"5", u"33", u"21", u"55"}, table, hints),
              (TextColumn{u"55", u"21", u"5", u"33"}));
    EXPECT_EQ(conventionalOrder(InventoryKind::Tone, {u"5", u"33", u"21", u"55"}, table),
              (TextColumn{u"21", u"55", u"33", u"5"}));
}

TEST(ToneNumbers, SingleDigitsOrMarkedNumbers)
{
    EXPECT_TRUE(areToneNumbers({u"1", u"2", u"8"}));
    EXPECT_TRUE(areToneNumbers({u"①", u"(2)", u"[10]"}));
    EXPECT_FALSE(areToneNumbers({u"1", u"55"})) << "Chao digits";
    EXPECT_FALSE(areToneNumbers({u"1", u"阴平"}));
    EXPECT_FALSE(areToneNumbers({u"[]", u"[1"}));
    EXPECT_FALSE(areToneNumbers({}));
}

TEST(ConventionalOrder, CountsTheValuesItCannotPlace)
{
    SyllableTable table;
    test::loadRows(table, {rec(u"a", u"55")});
    const struct {
        InventoryKind kind;
        TextColumn values;
        std::size_t unplaced;
    } cases[] = {
        {InventoryKind::Initial, {u"p", u"字", u"Ø", u"x1"}, 2},
        {InventoryKind::Final, {u"a", u"aɬ", u"m̩"}, 1},
        {InventoryKind::Tone, {u"55", u"44"}, 1},  // no record has 44
        {InventoryKind::Tone, {u"2", u"1"}, 0},    // numbers need no records
    };
    for (const auto &c : cases) {
        const ConventionalOrdering got = orderConventionally(c.kind, c.values, table);
        EXPECT_EQ(got.unplaced, c.unplaced) << toUtf8(inventoryText(c.values));
        EXPECT_EQ(got.values.size(), c.values.size());
    }
}

TEST(ChaoDigits, OneToThreeDigitsOneToFive)
{
    EXPECT_TRUE(areChaoDigits({u"5", u"55", u"214"}));
    EXPECT_FALSE(areChaoDigits({u"55", u"2145"}));
    EXPECT_FALSE(areChaoDigits({u"55", u"06"}));
    EXPECT_FALSE(areChaoDigits({u"55", u"阴平"}));
    EXPECT_FALSE(areChaoDigits({}));
}

// ---- Robustness -----------------------------------------------------------------------------

TEST(ConventionalOrder, KeepsEveryValueOfAnyText)
{
    // Lone surrogates, marks with no letter, private-use and supplementary characters, repeats.
    const TextColumn values = {u"\xD800", u"\u0329",  u"\U00020000",    u"p", u"p",
                               u"ʰ",      u"\uE000a", u"a\u0303\u0303", u"Ø"};
    const SyllableTable noRecords;
    for (InventoryKind kind : {InventoryKind::Initial, InventoryKind::Final, InventoryKind::Tone}) {
        TextColumn ordered = conventionalOrder(kind, values, noRecords);
        TextColumn sortedIn = values, sortedOut = ordered;
        std::sort(sortedIn.begin(), sortedIn.end());
        std::sort(sortedOut.begin(), sortedOut.end());
        EXPECT_EQ(sortedIn, sortedOut);
        EXPECT_EQ(conventionalOrder(kind, ordered, noRecords), ordered) << "not idempotent";
    }
}

// ---- The built-in data ----------------------------------------------------------------------

class BuiltinData : public testing::Test {
protected:
    void SetUp() override
    {
        test::loadRows(table, test::builtinRows());
        ASSERT_GT(table.size(), 6000u);
        orders = test::analysedOrders(table);
    }
    SyllableTable table;
    OrderLists orders;
};

TEST_F(BuiltinData, EveryValueWhereTheRulesPutIt)
{
    struct Expected {
        InventoryKind kind;
        const TextColumn *found;
        const char16_t *order;
    };
    const Expected expected[] = {
        // Bilabial, labiodental, alveolar (stops, nasal, lateral, affricates, fricative),
        // velar with h, labialised velars, the glides, zero.
        {InventoryKind::Initial, &orders.initialOrder,
         u"p pʰ m f t tʰ n l ts tsʰ s k kʰ ŋ h kʷ kʷʰ j w Ø"},
        // Nucleus rows a ɐ ɛ i ɔ œ u y, each by coda; ei in the ɛ row, eŋ ek in the i row, ou in
        // the ɔ row, oŋ ok in the u row, ɵ in the œ row; the syllabic nasals.
        {InventoryKind::Final, &orders.finalOrder,
         u"a ai au am an aŋ ap at ak ɐ ɐi ɐu ɐm ɐn ɐŋ ɐp ɐt ɐk ɛ ei ɛŋ ɛp ɛk i iu im in eŋ ip it "
         u"ek ɔ ɔi ou ɔn ɔŋ ɔt ɔk œ ɵy ɵn œŋ ɵt œk u ui un oŋ ut ok y yn yt m̩ ŋ̩"},
        // First occurrence 5 2 55 13 35 22 21 3 33; 5, 2 and 3 are checked.
        {InventoryKind::Tone, &orders.toneOrder, u"55 13 35 22 21 33 5 2 3"},
    };
    for (const Expected &e : expected) {
        const TextColumn want = tokenizeOrderText(e.order);
        const TextColumn got = conventionalOrder(e.kind, *e.found, table);
        EXPECT_EQ(got.size(), e.found->size());
        for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i)
            EXPECT_EQ(i < got.size() ? toUtf8(got[i]) : "", i < want.size() ? toUtf8(want[i]) : "")
                << "position " << i;
    }
}

TEST_F(BuiltinData, CheckedTonesAreTheEnteringTones)
{
    for (const Text &tone : orders.toneOrder)
        EXPECT_EQ(isCheckedTone(table, tone), tone.size() == 1) << toUtf8(tone);
}

}  // namespace
}  // namespace tongyin::engine
