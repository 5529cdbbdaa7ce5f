// The inventory tables and the 声韵配合表: what the records give, counted here the plain way, and
// the command-line texts made of them.
#include <gtest/gtest.h>

#include "engine/inventorytables.h"
#include "engine/rowcursor.h"

namespace tongyin::engine {
namespace {

using test::Row;
using test::Rows;

Row rec(const char16_t *character, const char16_t *initial, const char16_t *final,
        const char16_t *tone)
{
    return {u"1", character, initial, final, tone};
}

// ---- The plain computations the engine is checked against -----------------------------------

std::vector<InventoryRow> plainRows(const SyllableTable &t, const TextColumn &order,
                                    InventoryKind kind, std::size_t maxExamples)
{
    const auto &column = recordColumn(t, kind);
    std::vector<InventoryRow> rows;
    for (const Text &value : order) {
        InventoryRow row{value, 0, {}};
        for (std::size_t r = 0; r < t.size(); ++r) {
            if (column[r] != value)
                continue;
            ++row.count;
            const Text c(t.characters[r]);
            if (row.examples.size() < maxExamples && !isBlank(c) &&
                std::find(row.examples.begin(), row.examples.end(), c) == row.examples.end())
                row.examples.push_back(c);
        }
        rows.push_back(row);
    }
    return rows;
}

// The 声韵配合表 text written straight from the records: each record looked up in the lists
// by a linear search, the cells kept in a plain grid.
Text plainCombinations(const SyllableTable &t, const OrderLists &o)
{
    const std::size_t ni = o.initialOrder.size(), nf = o.finalOrder.size(), nt = o.toneOrder.size();
    std::vector<int> seen(ni * nf * nt, 0);
    TextColumn example(ni * nf * nt);
    auto index = [](const TextColumn &list, const Text &v) {
        return static_cast<std::size_t>(std::find(list.begin(), list.end(), v) - list.begin());
    };
    for (std::size_t r = 0; r < t.size(); ++r) {
        const std::size_t i = index(o.initialOrder, t.initials[r]);
        const std::size_t f = index(o.finalOrder, t.finals[r]);
        const std::size_t k = index(o.toneOrder, t.tones[r]);
        if (i == ni || f == nf || k == nt)
            continue;
        const std::size_t cell = (i * nf + f) * nt + k;
        seen[cell] = 1;
        if (example[cell].empty() && !isBlank(t.characters[r]))
            example[cell] = Text(t.characters[r]);
    }
    Text out = u"声\\韵";
    for (const Text &f : o.finalOrder)
        out += u"\t" + f;
    for (std::size_t i = 0; i < ni; ++i) {
        const std::size_t si = index(o.initialOrder, o.initialOrder[i]);
        out += u"\r\n" + o.initialOrder[i];
        for (std::size_t f = 0; f < nf; ++f) {
            const std::size_t sf = index(o.finalOrder, o.finalOrder[f]);
            out += u"\t";
            for (std::size_t k = 0; k < nt; ++k) {
                const std::size_t cell = (si * nf + sf) * nt + index(o.toneOrder, o.toneOrder[k]);
                if (seen[cell])
                    out += u"[" + o.toneOrder[k] + u"]" + example[cell];
            }
        }
    }
    return out;
}

void expectSameRows(const std::vector<InventoryRow> &got, const std::vector<InventoryRow> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(toUtf8(got[i].value), toUtf8(want[i].value)) << i;
        EXPECT_EQ(got[i].count, want[i].count) << toUtf8(want[i].value);
        EXPECT_EQ(got[i].examples, want[i].examples) << toUtf8(want[i].value);
    }
}

// A small table with repeated characters, blank characters, values outside the lists and
// a value listed twice.
class SmallTable : public testing::Test {
protected:
    void SetUp() override
    {
        test::loadRows(table, {
                                  rec(u"八", u"p", u"at", u"3"),
                                  rec(u"八", u"p", u"at", u"3"),
                                  rec(u"波", u"p", u"ɔ", u"55"),
                                  rec(u" ", u"p", u"ɔ", u"35"),
                                  rec(u"婆", u"pʰ", u"ɔ", u"21"),
                                  rec(u"\U00020000", u"p", u"a", u"55"),
                                  rec(u"他", u"tʰ", u"a", u"55"),
                                  rec(u"打", u"t", u"a", u"35"),
                                  rec(u"外", u"x", u"a", u"55"),
                                  rec(u"步", u"p", u"ou", u"22"),
                              });
        orders.initialOrder = {u"p", u"pʰ", u"t", u"tʰ", u"p"};
        orders.finalOrder = {u"ou", u"a", u"ɔ", u"at", u"iŋ"};
        orders.toneOrder = {u"55", u"35", u"21", u"22", u"3"};
    }
    SyllableTable table;
    OrderLists orders;
};

struct RowsCase {
    const char *name;
    InventoryKind kind;
    std::size_t maxExamples;
};

class InventoryRowsCase : public SmallTable, public testing::WithParamInterface<RowsCase> {};

TEST_P(InventoryRowsCase, EqualWhatTheRecordsGive)
{
    const RowsCase &c = GetParam();
    const TextColumn &order = c.kind == InventoryKind::Initial ? orders.initialOrder
                              : c.kind == InventoryKind::Final ? orders.finalOrder
                                                               : orders.toneOrder;
    expectSameRows(inventoryRows(table, order, c.kind, c.maxExamples),
                   plainRows(table, order, c.kind, c.maxExamples));
}

const RowsCase rowsCases[] = {
    {"initials_default", InventoryKind::Initial, defaultExampleCount},
    {"initials_one_example", InventoryKind::Initial, 1},
    {"initials_no_examples", InventoryKind::Initial, 0},
    {"finals_default", InventoryKind::Final, defaultExampleCount},
    {"tones_two_examples", InventoryKind::Tone, 2},
};

INSTANTIATE_TEST_SUITE_P(Kinds, InventoryRowsCase, testing::ValuesIn(rowsCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// An example is the character alone: the reading mark and the note of its field stay out, and a
// character marked two ways is one example.
TEST(InventoryExamples, CharacterWithoutItsMarkOrNote)
{
    SyllableTable table;
    test::loadRows(table, {
                              rec(u"行-", u"h", u"aŋ", u"21"),
                              rec(u"行=", u"h", u"aŋ", u"21"),
                              rec(u"巷（又）", u"h", u"ɔŋ", u"22"),
                              rec(u"□{语}", u"h", u"ɔŋ", u"21"),
                              rec(u"-", u"h", u"ɐ", u"21"),
                          });
    OrderLists orders;
    orders.initialOrder = {u"h"};
    orders.finalOrder = {u"aŋ", u"ɔŋ", u"ɐ"};
    orders.toneOrder = {u"21", u"22"};
    const auto rows = inventoryRows(table, orders.initialOrder, InventoryKind::Initial);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].examples, (TextColumn{u"行", u"巷", u"□", u"-"}));
    EXPECT_EQ(toUtf8(formatCombinations(combinationTable(table, orders, false))),
              "声\\韵\taŋ\tɔŋ\tɐ\r\nh\t[21]行\t[21]□[22]巷\t[21]-");
}

TEST_F(SmallTable, InventoryLinesJoinExamplesWithNothingBetween)
{
    const auto rows = inventoryRows(table, orders.initialOrder, InventoryKind::Initial);
    EXPECT_EQ(toUtf8(formatInventoryLines(InventoryKind::Initial, rows)),
              "initial\tp\t6\t八波\U00020000步\r\n"
              "initial\tpʰ\t1\t婆\r\n"
              "initial\tt\t1\t打\r\n"
              "initial\ttʰ\t1\t他\r\n"
              "initial\tp\t6\t八波\U00020000步");
}

TEST_F(SmallTable, InventoriesListInitialsFinalsTones)
{
    const Text text = formatInventories(table, orders, 1);
    EXPECT_EQ(toUtf8(text.substr(text.find(u"final\t"))), "final\tou\t1\t步\r\n"
                                                          "final\ta\t4\t\U00020000\r\n"
                                                          "final\tɔ\t3\t波\r\n"
                                                          "final\tat\t2\t八\r\n"
                                                          "final\tiŋ\t0\t\r\n"
                                                          "tone\t55\t4\t波\r\n"
                                                          "tone\t35\t2\t打\r\n"
                                                          "tone\t21\t1\t婆\r\n"
                                                          "tone\t22\t1\t步\r\n"
                                                          "tone\t3\t2\t八");
}

TEST_F(SmallTable, CombinationsEqualWhatTheRecordsGive)
{
    const CombinationTable c = combinationTable(table, orders, false);
    EXPECT_EQ(toUtf8(formatCombinations(c)), toUtf8(plainCombinations(table, orders)));
    EXPECT_EQ(toUtf8(formatCombinations(c)), "声\\韵\tou\ta\tɔ\tat\tiŋ\r\n"
                                             "p\t[22]步\t[55]\U00020000\t[55]波[35]\t[3]八\t\r\n"
                                             "pʰ\t\t\t[21]婆\t\t\r\n"
                                             "t\t\t[35]打\t\t\t\r\n"
                                             "tʰ\t\t[55]他\t\t\t\r\n"
                                             "p\t[22]步\t[55]\U00020000\t[55]波[35]\t[3]八\t");
}

TEST_F(SmallTable, CombinationCountsAreTheCellsRecords)
{
    const CombinationTable c = combinationTable(table, orders, false);
    const Text text = formatCombinations(c, CellContent::Counts);
    EXPECT_EQ(toUtf8(text.substr(0, text.find(u"\r\npʰ"))), "声\\韵\tou\ta\tɔ\tat\tiŋ\r\n"
                                                            "p\t1\t1\t2\t2\t");
}

TEST_F(SmallTable, GroupedColumnsFollowTheClassesAndKeepTheListOrder)
{
    orders.finalOrder = {u"ou", u"iŋ", u"m̩", u"a", u"u", u"yn", u"i"};
    const CombinationTable c = combinationTable(table, orders, true);
    EXPECT_EQ(c.finals, (TextColumn{u"ou", u"a", u"iŋ", u"i", u"u", u"yn", u"m̩"}));
    ASSERT_EQ(c.groups.size(), 5u);
    const MedialClass classes[] = {MedialClass::Open, MedialClass::Even, MedialClass::Closed,
                                   MedialClass::Round, MedialClass::Other};
    const std::size_t sizes[] = {2, 2, 1, 1, 1};
    std::size_t first = 0;
    for (std::size_t g = 0; g < 5; ++g) {
        EXPECT_EQ(c.groups[g].medialClass, classes[g]);
        EXPECT_EQ(c.groups[g].first, first);
        EXPECT_EQ(c.groups[g].size, sizes[g]);
        first += sizes[g];
    }
    EXPECT_EQ(c.example(0, 1, 0), u"\U00020000");
}

TEST(InventoryTables, SeparatorsInsideAValueBecomeSpaces)
{
    SyllableTable table;
    test::loadRows(table, {rec(u"甲\t乙\n丙", u"p", u"a", u"5")});
    OrderLists orders{{u"p"}, {u"a"}, {u"5"}};
    EXPECT_EQ(toUtf8(formatInventories(table, orders)),
              "initial\tp\t1\t甲 乙 丙\r\nfinal\ta\t1\t甲 乙 丙\r\ntone\t5\t1\t甲 乙 丙");
    EXPECT_EQ(toUtf8(formatCombinations(combinationTable(table, orders, false))),
              "声\\韵\ta\r\np\t[5]甲 乙 丙");
}

TEST(InventoryTables, EmptyListsGiveOnlyTheHeader)
{
    SyllableTable table;
    const OrderLists none;
    EXPECT_EQ(toUtf8(formatCombinations(combinationTable(table, none, true))), "声\\韵");
    EXPECT_EQ(formatInventories(table, none), u"");
}

TEST(InventoryTables, FullInventoriesCostOnlyTheirRecords)
{
    SyllableTable table;
    test::loadRows(table, {rec(u"甲", u"i7", u"f9", u"t3"), rec(u"乙", u"i7", u"f9", u"t3"),
                           rec(u"丙", u"i499", u"f0", u"t49")});
    OrderLists orders;
    for (int n = 0; n < 500; ++n) {
        orders.initialOrder.push_back(u"i" + decimal(n));
        orders.finalOrder.push_back(u"f" + decimal(n));
    }
    for (int n = 0; n < 50; ++n)
        orders.toneOrder.push_back(u"t" + decimal(n));
    const CombinationTable c = combinationTable(table, orders, false);
    EXPECT_EQ(c.cells.size(), 2u);
    EXPECT_EQ(c.count(7, 9, 3), 2u);
    EXPECT_EQ(c.example(7, 9, 3), u"甲");
    EXPECT_EQ(c.cellCount(499, 0), 1u);
    EXPECT_EQ(c.cellCount(0, 0), 0u);
}

// ---- Pages of column groups -----------------------------------------------------------------

struct SplitCase {
    const char *name;
    std::vector<std::size_t> groupSizes;
    std::size_t maxColumns;
    std::vector<std::pair<std::size_t, std::size_t>> pages;  // first, size
};

class SplitColumns : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitColumns, KeepsGroupsWholeWhereTheyFit)
{
    const SplitCase &c = GetParam();
    CombinationTable table;
    for (std::size_t size : c.groupSizes) {
        table.groups.push_back({MedialClass::Open, table.finals.size(), size});
        table.finals.resize(table.finals.size() + size, u"a");
    }
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const ColumnGroup &p : splitColumns(table, c.maxColumns))
        got.emplace_back(p.first, p.size);
    EXPECT_EQ(got, c.pages);
}

const SplitCase splitCases[] = {
    {"all_fit", {3, 2}, 10, {{0, 5}}},
    {"one_group_a_page", {3, 2, 4}, 5, {{0, 5}, {5, 4}}},
    {"wide_group_cut", {2, 7, 1}, 3, {{0, 2}, {2, 3}, {5, 3}, {8, 1}, {9, 1}}},
    {"no_limit", {3, 4}, 0, {{0, 7}}},
    {"no_columns", {}, 4, {}},
};

INSTANTIATE_TEST_SUITE_P(Pages, SplitColumns, testing::ValuesIn(splitCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// ---- The built-in data ----------------------------------------------------------------------

class BuiltinTables : public testing::Test {
protected:
    void SetUp() override
    {
        test::loadRows(table, test::builtinRows());
        orders = test::analysedOrders(table);
        ASSERT_EQ(orders.initialOrder.size(), 20u);
        ASSERT_EQ(orders.toneOrder.size(), 9u);
    }
    SyllableTable table;
    OrderLists orders;
};

TEST_F(BuiltinTables, InventoriesEqualWhatTheRecordsGive)
{
    for (auto [kind, order] : {std::pair{InventoryKind::Initial, &orders.initialOrder},
                               std::pair{InventoryKind::Final, &orders.finalOrder},
                               std::pair{InventoryKind::Tone, &orders.toneOrder}}) {
        const auto rows = inventoryRows(table, *order, kind);
        expectSameRows(rows, plainRows(table, *order, kind, defaultExampleCount));
        std::size_t total = 0;
        for (const InventoryRow &r : rows)
            total += r.count;
        EXPECT_EQ(total, table.size()) << "every record has exactly one value of each";
    }
}

TEST_F(BuiltinTables, CombinationsEqualWhatTheRecordsGive)
{
    // Put the lists in conventional order first: the table must follow any order it is given.
    orders.initialOrder = conventionalOrder(InventoryKind::Initial, orders.initialOrder, table);
    orders.toneOrder = conventionalOrder(InventoryKind::Tone, orders.toneOrder, table);
    const CombinationTable c = combinationTable(table, orders, false);
    EXPECT_EQ(toUtf8(formatCombinations(c)), toUtf8(plainCombinations(table, orders)));
    std::size_t total = 0;
    for (std::size_t i = 0; i < c.initials.size(); ++i)
        for (std::size_t f = 0; f < c.finals.size(); ++f)
            total += c.cellCount(i, f);
    EXPECT_EQ(total, table.size());
}

}  // namespace
}  // namespace tongyin::engine

namespace tongyin::engine {
namespace {

// A larger syllabary from ../shared: two transcriptions in one table, 58 initials, 244 finals
// (most of them not IPA) and 13 tones.
TEST(HeldOutCorpusTables, InventoriesAndCombinationsEqualWhatTheRecordsGive)
{
    TONGYIN_REQUIRE_SHARED(shared);
    const auto file = shared / "data" / "bench-large.tsv";
    if (!std::filesystem::exists(file))
        TONGYIN_SKIP_TEST(file.string() + " is absent");
    SyllableTable table;
    test::loadRows(table, test::tsvRows(file));
    OrderLists orders = test::analysedOrders(table);
    ASSERT_FALSE(orders.finalOrder.empty());
    for (auto [kind, order] : {std::pair{InventoryKind::Initial, &orders.initialOrder},
                               std::pair{InventoryKind::Final, &orders.finalOrder},
                               std::pair{InventoryKind::Tone, &orders.toneOrder}})
        expectSameRows(inventoryRows(table, *order, kind),
                       plainRows(table, *order, kind, defaultExampleCount));
    orders.finalOrder = conventionalOrder(InventoryKind::Final, orders.finalOrder, table);
    EXPECT_EQ(toUtf8(formatCombinations(combinationTable(table, orders, false))),
              toUtf8(plainCombinations(table, orders)));
}

}  // namespace
}  // namespace tongyin::engine
