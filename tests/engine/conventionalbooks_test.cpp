// The conventional order against the order descriptions print: typical inventories of five
// kinds of dialect (a Jianghuai Mandarin like Nantong, Cantonese, Meixian Hakka, Nanchang Gan,
// Xiamen Min), each in the order such a book lists it, and the built-in data against its
// published order. Each is given in an order unrelated to the book's (by code point, as a sorted
// sheet has it) and measured by the longest common subsequence with the book's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "engine/conventionalorder.h"
#include "engine/rowcursor.h"

namespace tongyin::engine {
namespace {

std::size_t commonSubsequence(const TextColumn &a, const TextColumn &b)
{
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (const Text &x : a) {
        std::size_t diagonal = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::size_t above = row[j + 1];
            row[j + 1] = x == b[j] ? diagonal + 1 : std::max(row[j + 1], row[j]);
            diagonal = above;
        }
    }
    return row.back();
}

TEST(CommonSubsequence, CountsTheValuesKeptInOrder)
{
    EXPECT_EQ(commonSubsequence({u"a", u"b", u"c", u"d"}, {u"b", u"a", u"c", u"d"}), 3u);
    EXPECT_EQ(commonSubsequence({u"a", u"b"}, {u"b", u"a"}), 1u);
    EXPECT_EQ(commonSubsequence({}, {u"a"}), 0u);
}

struct Book {
    const char *name;
    const char16_t *initials;  // in the book's order
    const char16_t *finals;
    const char16_t *tones;
    // The tones as the records first show them (a syllabary's first syllables seldom have every
    // tone), and the tones whose records end in a stop.
    const char16_t *toneRecords;
    const char16_t *checkedTones;
    // Whether a caller knows the tones' categories: then it passes them as ranks in the book's
    // order.
    bool categoriesKnown;
};

const Book books[] = {
    {"Jianghuai (Nantong)", u"p pʰ m f t tʰ n l ts tsʰ s tɕ tɕʰ ȵ ɕ k kʰ ŋ x Ø",
     u"ɿ i u y a ia ua ɔ iɔ o io e ie ue ye ɤ iɤ ø yø ei uei "
     u"ɑ̃ iɑ̃ uɑ̃ ɛ̃ iɛ̃ uɛ̃ yɛ̃ ʌŋ iʌŋ uʌŋ eŋ ieŋ ueŋ yeŋ oŋ ioŋ "
     u"aʔ iaʔ uaʔ ɔʔ iɔʔ əʔ iəʔ uəʔ yəʔ oʔ ioʔ",
     u"1 2 3 5 6 7 8", u"2 1 3 6 5 8 7", u"7 8", false},
    {"Yue (Guangzhou, mainland spelling)", u"p pʰ m f t tʰ n l ts tsʰ s k kʰ ŋ h kw kwʰ j w Ø",
     u"a ai au am an aŋ ap at ak ɐi ɐu ɐm ɐn ɐŋ ɐp ɐt ɐk ɛ ei ɛŋ ɛk i iu im in iŋ ip it ik "
     u"ɔ ɔi ou ɔn ɔŋ ɔt ɔk œ ɵy ɵn œŋ ɵt œk u ui un uŋ ut uk y yn yt m̩ ŋ̍",
     u"① ② ③ ④ ⑤ ⑥ ⑦ ⑧ ⑨", u"④ ① ② ③ ⑤ ⑥ ⑦ ⑧ ⑨", u"⑦ ⑧ ⑨", false},
    {"Hakka (Meixian)", u"p pʰ m f v t tʰ n l ts tsʰ s k kʰ ŋ h Ø",
     u"ɿ i u a ia ua ɛ iɛ uɛ ɔ iɔ uɔ ai iai uai ɔi ui au iau ɛu iu "
     u"am iam ɛm əm im an ian uan ɛn iɛn uɛn ən in un iun ɔn iɔn uɔn "
     u"aŋ iaŋ uaŋ ɔŋ iɔŋ uɔŋ uŋ iuŋ ap iap ɛp əp ip at iat uat ɛt iɛt uɛt ət it ut ɔt uɔt "
     u"ak iak uak ɔk iɔk uɔk uk iuk m̩ ŋ̍",
     u"44 11 31 53 1 5", u"11 44 31 53 5 1", u"1 5", true},
    {"Gan (Nanchang)", u"p pʰ m f t tʰ l ts tsʰ s tɕ tɕʰ ȵ ɕ k kʰ ŋ h Ø",
     u"ɿ i u y a ia ua ɛ iɛ uɛ yɛ ɔ uɔ ai uai ɔi ui au iau ɛu iɛu əu iu "
     u"an uan ɛn iɛn uɛn yɛn ən in un yn ɔn uɔn aŋ iaŋ uaŋ ɔŋ iɔŋ uɔŋ uŋ iuŋ "
     u"at uat ɛt iɛt uɛt yɛt ət it ut yt ɔt uɔt ak iak uak ɔk iɔk uɔk uk iuk m̩ ŋ̍",
     u"阴平 阳平 上声 阴去 阳去 阴入 阳入", u"阳平 阴平 阴去 上声 阳入 阳去 阴入", u"阴入 阳入",
     false},
    {"Southern Min (Xiamen)", u"p pʰ b m t tʰ l n ts tsʰ s k kʰ g ŋ h Ø",
     u"i u a ia ua ɔ o io e ue ai uai au iau iu ui "
     u"ĩ ã iã uã ɔ̃ ẽ iũ uĩ ãi uãi ãu iãu am iam im an ian uan in un aŋ iaŋ uaŋ ɔŋ iɔŋ m̩ ŋ̍ "
     u"ap iap ip at iat uat it ut ak iak ɔk iɔk aʔ iaʔ uaʔ ɔʔ oʔ ioʔ eʔ ueʔ iʔ uʔ auʔ iauʔ",
     u"˥˥ ˧˥ ˥˧ ˨˩ ˨˨ ˧˨ ˦", u"˥˥ ˧˥ ˨˩ ˨˨ ˥˧ ˧˨ ˦", u"˧˨ ˦", false},
};

TextColumn sortedByCodePoint(TextColumn values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// One record per tone, in the order toneRecords gives, a stop final for the checked ones.
void loadToneRecords(SyllableTable &table, const Book &book)
{
    const TextColumn checked = tokenizeOrderText(book.checkedTones);
    test::Rows rows;
    for (const Text &tone : tokenizeOrderText(book.toneRecords)) {
        const bool stop = std::find(checked.begin(), checked.end(), tone) != checked.end();
        rows.push_back(
            {fromUtf8(std::to_string(rows.size() + 1)), u"字", u"p", stop ? u"ak" : u"a", tone});
    }
    test::loadRows(table, rows);
}

struct Measure {
    std::size_t kept = 0, total = 0;
    void add(std::size_t k, std::size_t t) { kept += k, total += t; }
};

std::size_t keptOf(InventoryKind kind, const TextColumn &book, const SyllableTable &table,
                   const OrderHints &hints = {})
{
    const TextColumn given = sortedByCodePoint(book);
    const ConventionalOrdering got = orderConventionally(kind, given, table, hints);
    EXPECT_EQ(got.unplaced, 0u) << toUtf8(inventoryText(got.values));
    return commonSubsequence(got.values, book);
}

// Held to about what a linguist would accept before reordering by hand: at most one value in
// ten of the finals out of place, one in twenty of the initials and tones.
TEST(BooksOrder, FiveKindsOfDescriptionComeOutAsTheirBooksHaveThem)
{
    Measure initials, finals, tones;
    for (const Book &book : books) {
        SCOPED_TRACE(book.name);
        SyllableTable table;
        loadToneRecords(table, book);
        OrderHints hints;
        const TextColumn bookTones = tokenizeOrderText(book.tones);
        if (book.categoriesKnown)
            for (std::size_t i = 0; i < bookTones.size(); ++i)
                hints.toneRanks[bookTones[i]] = static_cast<int>(i);
        const TextColumn i = tokenizeOrderText(book.initials), f = tokenizeOrderText(book.finals);
        const std::size_t ki = keptOf(InventoryKind::Initial, i, table);
        const std::size_t kf = keptOf(InventoryKind::Final, f, table);
        const std::size_t kt = keptOf(InventoryKind::Tone, bookTones, table, hints);
        std::cout << book.name << ": initials " << ki << "/" << i.size() << ", finals " << kf << "/"
                  << f.size() << ", tones " << kt << "/" << bookTones.size() << "\n";
        initials.add(ki, i.size());
        finals.add(kf, f.size());
        tones.add(kt, bookTones.size());
    }
    EXPECT_GE(initials.kept * 20, initials.total * 19) << initials.kept << "/" << initials.total;
    EXPECT_GE(finals.kept * 10, finals.total * 9) << finals.kept << "/" << finals.total;
    EXPECT_GE(tones.kept * 20, tones.total * 19) << tones.kept << "/" << tones.total;
}

// The built-in data (Hong Kong Cantonese) against the order its source's description prints.
TEST(BooksOrder, BuiltInDataComesOutInItsPublishedOrder)
{
    SyllableTable table;
    test::loadRows(table, test::builtinRows());
    const OrderLists found = test::analysedOrders(table);
    const TextColumn initials =
        tokenizeOrderText(u"p pʰ m f t tʰ n l ts tsʰ s k kʰ ŋ h kʷ kʷʰ j w Ø");
    const TextColumn finals = tokenizeOrderText(
        u"a ai au am an aŋ ap at ak ɐ ɐi ɐu ɐm ɐn ɐŋ ɐp ɐt ɐk ɛ ei ɛŋ ɛp ɛk i iu im in eŋ ip it ek "
        u"ɔ ɔi ou ɔn ɔŋ ɔt ɔk œ ɵy ɵn œŋ ɵt œk u ui un oŋ ut ok y yn yt m̩ ŋ̩");
    ASSERT_EQ(sortedByCodePoint(found.initialOrder), sortedByCodePoint(initials));
    ASSERT_EQ(sortedByCodePoint(found.finalOrder), sortedByCodePoint(finals));
    EXPECT_EQ(
        toUtf8(inventoryText(conventionalOrder(InventoryKind::Initial, found.initialOrder, table))),
        toUtf8(inventoryText(initials)));
    EXPECT_GE(
        commonSubsequence(conventionalOrder(InventoryKind::Final, found.finalOrder, table), finals),
        50u);
    // The tones by their categories when a caller knows them (陰平 … 陽入).
    const TextColumn tones = tokenizeOrderText(u"55 35 33 21 13 22 5 3 2");
    OrderHints hints;
    for (std::size_t i = 0; i < tones.size(); ++i)
        hints.toneRanks[tones[i]] = static_cast<int>(i);
    EXPECT_EQ(conventionalOrder(InventoryKind::Tone, found.toneOrder, table, hints), tones);
}

}  // namespace
}  // namespace tongyin::engine
