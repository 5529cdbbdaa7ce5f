// The five steps on their edge cases: guards, messages, trimming, state kept between steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "engine/texts.h"
#include "engine/workflowstate.h"

namespace tongyin::engine {
namespace {

using Rows = std::vector<std::vector<Text>>;  // id, character, initial, final, tone

// A cursor over rows in memory that can lie about its count and fail on a chosen row.
class FakeCursor : public RecordCursor {
public:
    explicit FakeCursor(Rows rows) : rows_(std::move(rows)), count_(rows_.size()) {}
    // What open() raises, if anything: a data error, or what a library raises.
    enum class Failure { None, Data, NoMemory, Library };
    Failure failOpen = Failure::None;
    std::optional<std::size_t> failAtRow;  // raise reading this row
    std::size_t reportedCount() const { return count_; }
    void setReportedCount(std::size_t n) { count_ = n; }
    int disabled = 0;
    int enableCalls = 0;
    Text lastText;

    void close() override { open_ = false; }
    void setText(Text text) override { lastText = std::move(text); }
    void open() override
    {
        switch (failOpen) {
        case Failure::None:
            break;
        case Failure::Data:
            throw DataError(DataErrorCode::NotConnected);
        case Failure::NoMemory:
            throw std::bad_alloc();
        case Failure::Library:
            throw std::length_error("basic_string::_M_create");
        }
        open_ = true;
    }
    std::size_t recordCount() const override { return count_; }
    void disableControls() override { ++disabled; }
    void enableControls() override
    {
        --disabled;
        ++enableCalls;
    }
    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool eof() const override { return row_ >= rows_.size(); }
    Text fieldAsString(TextView name) const override
    {
        if (failAtRow && row_ == *failAtRow)
            throw DataError(DataErrorCode::Damaged, u"broken row");
        static const Text names[5] = {u"id", u"zimu", u"sheng", u"yun", u"diao"};
        for (int i = 0; i < 5; ++i)
            if (equalsIgnoreCase(name, names[i]))
                return rows_[row_][i];
        throw DataError(DataErrorCode::NoSuchField, Text(name));
    }

private:
    Rows rows_;
    std::size_t count_;
    std::size_t row_ = 0;
    bool open_ = false;
};

const LoadFields kFields{u"ID", u"ZIMU", u"Sheng", u"yun", u"diao"};

Rows makeRows(std::initializer_list<std::array<const char16_t *, 3>> keys)
{
    Rows rows;
    int n = 1;
    for (const auto &k : keys) {
        rows.push_back({decimal(n), Text(1, static_cast<char16_t>(0x4E00 + n)), k[0], k[1], k[2]});
        ++n;
    }
    return rows;
}

void load(WorkflowState &s, Rows rows, IdRule rule = IdRule::Field)
{
    FakeCursor c(std::move(rows));
    ASSERT_TRUE(connectAndLoad(s.table, c, u"q", kFields, rule).ok);
}

// ---- Step 1 -------------------------------------------------------------------------------

TEST(Load, TrimsOnlyCharactersUpToSpaceAndKeepsIdeographicSpace)
{
    WorkflowState s;
    load(s, {{u" 7\t", u"\u3000字\u3000", u"\x01p\x1f", u"\u00a0a ", u"\r\n55\n"}});
    EXPECT_EQ(s.table.ids[0], u"7");
    EXPECT_EQ(s.table.characters[0], u"\u3000字\u3000");
    EXPECT_EQ(s.table.initials[0], u"p");
    EXPECT_EQ(s.table.finals[0], u"\u00a0a");
    EXPECT_EQ(s.table.tones[0], u"55");
    EXPECT_EQ(s.table.finalScratch, s.table.finals);
}

TEST(Load, EmptyInitialsReadAsTheZeroInitialSign)
{
    struct Case {
        const char16_t *sign;
        TextColumn initials;
    };
    const Case cases[] = {
        {u"Ø", {u"Ø", u"p", u"Ø", u"\u3000"}},
        {u"0", {u"0", u"p", u"0", u"\u3000"}},
        {u"", {u"", u"p", u"", u"\u3000"}},  // no sign: nothing changes
    };
    for (const Case &c : cases) {
        WorkflowState s;
        // A blank initial is empty once loaded; U+3000 is data and stays.
        load(s, makeRows({{u"", u"a", u"1"},
                          {u"p", u"a", u"2"},
                          {u" ", u"i", u"3"},
                          {u"\u3000", u"i", u"3"}}));
        readEmptyInitialsAs(s.table, c.sign);
        EXPECT_EQ(s.table.initials, c.initials) << toUtf8(c.sign);
        EXPECT_EQ(s.table.initialScratch, c.initials) << toUtf8(c.sign);
        EXPECT_EQ(s.table.finals, (TextColumn{u"a", u"a", u"i", u"i"}));
    }
}

// Step 2 finds the sign where the first empty initial was, whether or not the sign was
// already a value further on.
TEST(Load, TheZeroInitialSignTakesThePlaceOfTheFirstEmptyInitial)
{
    struct Case {
        std::array<const char16_t *, 8> initials;
        const char16_t *inventory;
    };
    const Case cases[] = {
        {{u"p", u"", u"t", u"0", u"", u"p", u"t", u"k"}, u" p 0 t k"},
        {{u"", u"p", u"", u"t", u"p", u"t", u"p", u"t"}, u" 0 p t"},
        {{u"p", u"t", u"k", u"0", u"p", u"t", u"k", u"0"}, u" p t k 0"},
    };
    for (const Case &c : cases) {
        Rows rows;
        for (std::size_t i = 0; i < c.initials.size(); ++i)
            rows.push_back({decimal(i + 1), u"字", c.initials[i], u"a", u"1"});
        WorkflowState s;
        load(s, rows);
        readEmptyInitialsAs(s.table, u"0");
        const Analysis a = analyseInventories(s.table);
        ASSERT_EQ(a.status, Analysis::Status::Done);
        EXPECT_EQ(a.texts.initials, c.inventory);
    }
}

TEST(Load, RowNumberIdsIgnoreTheIdField)
{
    WorkflowState s;
    load(s, makeRows({{u"p", u"a", u"1"}, {u"t", u"a", u"2"}, {u"k", u"i", u"3"}}),
         IdRule::RowNumber);
    EXPECT_EQ(s.table.ids, (TextColumn{u"1", u"2", u"3"}));
}

TEST(Load, EmptySourceSucceedsWithNoRecords)
{
    WorkflowState s;
    load(s, makeRows({{u"p", u"a", u"1"}}));
    FakeCursor c({});
    const auto r = connectAndLoad(s.table, c, u"q", kFields, IdRule::Field);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, texts::loadSucceeded);
    EXPECT_EQ(s.table.size(), 0u);
    EXPECT_TRUE(s.table.finalScratch.empty());
}

TEST(Load, MoreRowsThanAnnouncedGrowTheColumns)
{
    WorkflowState s;
    FakeCursor c(makeRows({{u"p", u"a", u"1"}, {u"t", u"a", u"2"}, {u"k", u"i", u"3"}}));
    c.setReportedCount(1);
    ASSERT_TRUE(connectAndLoad(s.table, c, u"q", kFields, IdRule::Field).ok);
    EXPECT_EQ(s.table.finals, (TextColumn{u"a", u"a", u"i"}));
    EXPECT_EQ(s.table.ids.size(), 3u);
}

TEST(Load, FewerRowsThanAnnouncedCutTheColumns)
{
    WorkflowState s;
    FakeCursor c(makeRows({{u"p", u"a", u"1"}}));
    c.setReportedCount(5);
    ASSERT_TRUE(connectAndLoad(s.table, c, u"q", kFields, IdRule::Field).ok);
    EXPECT_EQ(s.table.tones.size(), 1u);
    EXPECT_EQ(s.table.toneScratch.size(), 1u);
}

TEST(Load, ErrorsShowTheirOwnTextAndKeepScratchNoLongerThanColumns)
{
    using Failure = FakeCursor::Failure;
    struct Case {
        const char *name;
        Failure failOpen;
        std::optional<std::size_t> failRow;
        bool failGrid;
        std::size_t columns;  // length of the key columns afterwards
        Text message;
    };
    const Case cases[] = {
        {"open", Failure::Data, std::nullopt, false, 0, Text(texts::errNotConnected)},
        {"outOfMemory", Failure::NoMemory, std::nullopt, false, 0, Text(texts::outOfMemory)},
        // A library's own text ("basic_string::_M_create") is never shown.
        {"library", Failure::Library, std::nullopt, false, 0, Text(texts::unexpectedFailure)},
        {"walk", Failure::None, 1, false, 3, Text(texts::errBadFile) + u"broken row"},
        {"grid", Failure::None, std::nullopt, true, 3, u"grid has fewer than five columns"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        WorkflowState s;
        load(s, makeRows({{u"p", u"a", u"1"},
                          {u"p", u"a", u"1"},
                          {u"p", u"a", u"1"},
                          {u"p", u"a", u"1"},
                          {u"p", u"a", u"1"}}));
        s.orders.finalOrder = {u"a"};
        FakeCursor c(makeRows({{u"t", u"i", u"2"}, {u"k", u"u", u"3"}, {u"m", u"o", u"4"}}));
        c.failOpen = k.failOpen;
        c.failAtRow = k.failRow;
        auto grid = [&] {
            if (k.failGrid)
                throw DataError(DataErrorCode::Other, u"grid has fewer than five columns");
        };
        const auto r = connectAndLoad(s.table, c, u"q", kFields, IdRule::Field, grid);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(s.table.finals.size(), k.columns);
        EXPECT_EQ(s.table.ids.size(), k.columns);
        EXPECT_LE(s.table.finalScratch.size(), s.table.finals.size());
        EXPECT_LE(s.table.initialScratch.size(), s.table.initials.size());
        EXPECT_LE(s.table.toneScratch.size(), s.table.tones.size());
        EXPECT_EQ(c.disabled, 0) << "controls attached again on every road";
        EXPECT_EQ(s.orders.finalOrder, TextColumn{u"a"}) << "a load never touches the orders";
        if (k.failRow) {
            EXPECT_EQ(s.table.finals[0], u"i");
            EXPECT_EQ(s.table.finals[1], u"") << "empty after the failing row";
        }
        // Step 2 after any failed load is safe and silent.
        EXPECT_EQ(analyseInventories(s.table).status, Analysis::Status::TooFewRecords);
    }
}

// ---- Step 2 -------------------------------------------------------------------------------

TEST(Analyse, SevenRecordsAreRefusedEightAccepted)
{
    WorkflowState s;
    Rows rows;
    for (int i = 0; i < 7; ++i)
        rows.push_back({u"1", u"字", u"p", u"a", u"55"});
    load(s, rows);
    EXPECT_EQ(analyseInventories(s.table).status, Analysis::Status::TooFewRecords);
    rows.push_back({u"1", u"字", u"p", u"a", u"55"});
    load(s, rows);
    EXPECT_EQ(analyseInventories(s.table).status, Analysis::Status::Done);
}

TEST(Analyse, FirstOccurrenceOrderExactComparisonAndEmptyColumn)
{
    WorkflowState s;
    load(s, makeRows({{u"p", u"a", u""},
                      {u"A", u"ai", u""},
                      {u"p", u"a", u""},
                      {u"ｐ", u"", u""},
                      {u"a", u"au", u""},
                      {u"P", u"ai", u""},
                      {u"p", u"ａ", u""},
                      {u"p", u"A", u""}}));
    const Analysis a = analyseInventories(s.table);
    ASSERT_EQ(a.status, Analysis::Status::Done);
    EXPECT_EQ(a.texts.finals, u" a ai au ａ A");
    EXPECT_EQ(a.texts.initials, u" p A ｐ a P");
    EXPECT_EQ(a.texts.tones, u"");
    EXPECT_EQ(s.table.finalScratch, (TextColumn{u"a", u"ai", u"", u"", u"au", u"", u"ａ", u"A"}));
    // A second run finds the same first occurrences.
    const Analysis again = analyseInventories(s.table);
    EXPECT_EQ(again.texts.finals, a.texts.finals);
    EXPECT_EQ(again.texts.initials, a.texts.initials);
}

TEST(Analyse, CapacitiesFitExactlyAndOverflowChangesNothing)
{
    struct Case {
        const char *name;
        std::size_t initials, finals, tones;
        bool fits;
        TextView named;
    };
    const Case cases[] = {
        {"all at capacity", 500, 500, 50, true, {}},
        {"501 initials", 501, 10, 5, false, texts::initialsInventoryName},
        {"501 finals", 10, 501, 5, false, texts::finalsInventoryName},
        {"51 tones", 10, 10, 51, false, texts::tonesInventoryName},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Rows rows;
        for (std::size_t i = 0; i < 600; ++i)
            rows.push_back({decimal(i), u"字", u"i" + decimal(i % k.initials),
                            u"f" + decimal(i % k.finals), u"t" + decimal(i % k.tones)});
        WorkflowState s;
        load(s, rows);
        const SyllableTable before = s.table;
        const Analysis a = analyseInventories(s.table);
        if (k.fits) {
            EXPECT_EQ(a.status, Analysis::Status::Done);
            continue;
        }
        EXPECT_EQ(a.status, Analysis::Status::Overflow);
        EXPECT_NE(a.message.find(k.named), Text::npos);
        EXPECT_EQ(s.table.finalScratch, before.finalScratch);
        EXPECT_EQ(s.table.initialScratch, before.initialScratch);
        EXPECT_EQ(s.table.toneScratch, before.toneScratch);
    }
}

// ---- Step 3 -------------------------------------------------------------------------------

TEST(Tokenize, SeparatorsAndTrimming)
{
    struct Case {
        const char16_t *text;
        TextColumn entries;
    };
    const Case cases[] = {
        {u" a ai au", {u"a", u"ai", u"au"}},
        {u"   a    b  ", {u"a", u"b"}},
        {u"a\r\nb", {u"a", u"b"}},
        {u"a \r\nb", {u"a", u"b"}},
        {u"f\nt\rk", {u"f", u"t", u"k"}},
        {u"a?\nb", {u"a?", u"b"}},
        {u"a\x01"
         u"b",
         {u"ab"}},
        {u"a?b", {u"a?", u"b"}},
        {u"a ? b", {u"a", u"?", u"b"}},
        {u"a\u3000b", {u"a\u3000", u"b"}},
        {u"\u3000", {u"\u3000"}},
        {u"a a", {u"a", u"a"}},
        {u"", {}},
        {u" \t\r\n ", {}},
        {u"?", {u"?"}},
        {u"x\ty", {u"x", u"y"}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(tokenizeOrderText(k.text), k.entries) << toUtf8(k.text);
}

TEST(ReadOrders, ReportAndEmptyBoxEmptiesItsList)
{
    OrderLists o;
    o.toneOrder = {u"old"};
    Text initials, finals, tones;
    for (int i = 0; i < 20; ++i)
        initials += u" i" + decimal(i);
    for (int i = 0; i < 35; ++i)
        finals += u" f" + decimal(i);
    for (int i = 0; i < 6; ++i)
        tones += u" t" + decimal(i);
    EXPECT_EQ(readOrderLists(o, initials, finals, tones, *sortModeLabel(0)),
              u"排序声、韵、调的个数分别是\r\n20-35-6\r\n您选择的排序方式为：韵－声－调");
    EXPECT_EQ(readOrderLists(o, u"p p", u" \r\n", u"", *sortModeLabel(5)),
              u"排序声、韵、调的个数分别是\r\n2-0-0\r\n您选择的排序方式为：调－声－韵");
    EXPECT_TRUE(o.finalOrder.empty());
    EXPECT_TRUE(o.toneOrder.empty());
}

// ---- Step 4 -------------------------------------------------------------------------------

struct Sorted {
    SortOutcome outcome;
    WorkflowState state;
};

WorkflowState sortable(Rows rows, TextColumn i, TextColumn f, TextColumn t)
{
    WorkflowState s;
    load(s, std::move(rows));
    s.orders = {std::move(i), std::move(f), std::move(t)};
    return s;
}

TEST(Sort, GuardRefusesFewerThanTwoRecordsAndChangesNothing)
{
    WorkflowState s =
        sortable(makeRows({{u"p", u"a", u"1"}, {u"t", u"a", u"1"}}), {u"p", u"t"}, {u"a"}, {u"1"});
    ASSERT_TRUE(sortStep(s, 0).ok);
    const SortedTable before = s.sorted;
    for (Rows rows : {Rows{}, makeRows({{u"p", u"a", u"1"}})}) {
        load(s, rows);
        const SortOutcome r = sortStep(s, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, texts::sortNeedsRecords);
        EXPECT_EQ(s.sorted.sortedFinals, before.sortedFinals);
        EXPECT_EQ(s.sorted.sortedIds, before.sortedIds);
    }
}

TEST(Sort, ModesNestTheKeysByListRankThenTableOrder)
{
    const Rows rows = makeRows({{u"t", u"i", u"2"},    // 1
                                {u"p", u"a", u"1"},    // 2
                                {u"p", u"i", u"1"},    // 3
                                {u"t", u"a", u"1"},    // 4
                                {u"p", u"a", u"2"},    // 5
                                {u"p", u"a", u"1"}});  // 6
    const TextColumn i{u"p", u"t"}, f{u"a", u"i"}, t{u"1", u"2"};
    const std::vector<TextColumn> expected = {
        {u"2", u"6", u"5", u"4", u"3", u"1"},  // 韵－声－调
        {u"2", u"6", u"4", u"5", u"3", u"1"},  // 韵－调－声
        {u"2", u"6", u"5", u"3", u"4", u"1"},  // 声－韵－调
        {u"2", u"6", u"3", u"5", u"4", u"1"},  // 声－调－韵
        {u"2", u"6", u"4", u"3", u"5", u"1"},  // 调－韵－声
        {u"2", u"6", u"3", u"4", u"5", u"1"},  // 调－声－韵
    };
    for (int mode = 0; mode < 6; ++mode) {
        WorkflowState s = sortable(rows, i, f, t);
        const SortOutcome r = sortStep(s, mode);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.message, Text(texts::sortSucceeded) + u"6");
        TextColumn ids(s.sorted.sortedIds.begin(), s.sorted.sortedIds.begin() + 6);
        EXPECT_EQ(ids, expected[static_cast<std::size_t>(mode)]) << "mode " << mode;
    }
}

TEST(Sort, LeftOutRecordsDuplicatesAndBadModes)
{
    const Rows rows = makeRows({{u"p", u"", u"1"},  // empty final: never in
                                {u"p", u"a", u"1"},
                                {u"x", u"a", u"1"},  // initial not listed
                                {u"t", u"a", u"1"},
                                {u"p", u"a", u"1"}});
    WorkflowState s = sortable(rows, {u"t", u"p", u"t"}, {u"a"}, {u"1"});
    SortOutcome r = sortStep(s, 3);
    EXPECT_EQ(r.listText, u"ID,字目,声,韵,调\r\n4,丄,t,a,1\r\n2,丂,p,a,1\r\n5,丅,p,a,1");
    EXPECT_EQ(sortStep(s, 3).listText, r.listText) << "a second run gives the same";
    for (int bad : {-1, 6, 100}) {
        r = sortStep(s, bad);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.listText, texts::sortedListHeader);
        EXPECT_EQ(r.message, Text(texts::sortSucceeded) + u"0");
        EXPECT_EQ(s.sorted.rowCount(), 0u);
        EXPECT_EQ(s.sorted.sortedIds.size(), rows.size()) << "ids sized to N, not cut";
    }
    s.orders.toneOrder.clear();
    EXPECT_EQ(sortStep(s, 0).message, Text(texts::sortSucceeded) + u"0");
}

TEST(Sort, CommasAreWrittenUnchanged)
{
    WorkflowState s;
    load(s, {{u"1", u"a,b", u"p", u"a", u"1"}, {u"2", u"c", u"p", u"a", u"1"}});
    s.orders = {{u"p"}, {u"a"}, {u"1"}};
    EXPECT_EQ(sortStep(s, 0).listText, u"ID,字目,声,韵,调\r\n1,a,b,p,a,1\r\n2,c,p,a,1");
}

// ---- Step 5 -------------------------------------------------------------------------------

WorkflowState workedExample()
{
    WorkflowState s;
    load(s, {{u"1", u"巴", u"p", u"a", u"55"},
             {u"2", u"疤", u"p", u"a", u"55"},
             {u"3", u"爸", u"p", u"a", u"21"},
             {u"4", u"搭", u"t", u"a", u"55"}});
    s.orders = {{u"p", u"t"}, {u"a"}, {u"55", u"21"}};
    EXPECT_TRUE(sortStep(s, 0).ok);
    return s;
}

TEST(Vertical, WorkedExampleRepeatsAndSecondMode)
{
    WorkflowState s = workedExample();
    const auto first = generateVerticalTable(s.sorted, SortMode::FinalInitialTone);
    EXPECT_EQ(first, Text(u"a\r\n\r\np[55]巴疤[21]爸\r\nt[55]搭"));
    EXPECT_EQ(generateVerticalTable(s.sorted, SortMode::FinalInitialTone), first);
    EXPECT_EQ(generateVerticalTable(s.sorted, SortMode::InitialFinalTone),
              Text(u"p\r\n\r\na[55]巴疤[21]爸\r\n\r\nt\r\n[55]搭"));
    ASSERT_TRUE(sortStep(s, 2).ok);
    EXPECT_EQ(generateVerticalTable(s.sorted, SortMode::InitialFinalTone),
              Text(u"p\r\n\r\na[55]巴疤[21]爸\r\n\r\nt\r\n\r\na[55]搭"));
}

TEST(Vertical, GroupsOnlyBetweenNeighboursAndNewOuterGroupWritesAllKeys)
{
    WorkflowState s;
    load(s, {{u"1", u"甲", u"p", u"a", u"55"},
             {u"2", u"乙", u"p", u"i", u"55"},
             {u"3", u"丙", u"p", u"a", u"55"},
             {u"4", u"", u"t", u"a", u"21"}});
    s.sorted = SortedTable::fromColumns({u"1", u"2", u"3", u"4"}, {u"甲", u"乙", u"丙", u""},
                                        {u"p", u"p", u"p", u"t"}, {u"a", u"i", u"a", u"a"},
                                        {u"55", u"55", u"55", u"21"});
    EXPECT_EQ(generateVerticalTable(s.sorted, SortMode::FinalInitialTone),
              Text(u"a\r\n\r\np[55]甲\r\n\r\ni\r\n\r\np[55]乙\r\n\r\na\r\n\r\np[55]丙\r\nt[21]"));
}

TEST(Vertical, NoRowsIsRefusedOneRowGivesThreeLines)
{
    SortedTable empty;
    EXPECT_FALSE(generateVerticalTable(empty, SortMode::FinalInitialTone));
    SortedTable one = SortedTable::fromColumns({u"1"}, {u"巴"}, {u"p"}, {u"a"}, {u"55"});
    EXPECT_EQ(generateVerticalTable(one, SortMode::FinalInitialTone), Text(u"a\r\n\r\np[55]巴"));
}

// A large table is written in ranges side by side: the text and the marks are those of the
// one-pass writer, also where runs of equal keys, empty characters and surrogate halves meet
// the places a range may start, and again when a second run reads the first run's marks.
TEST(Vertical, LargeTablesWrittenInRangesMatchTheOnePassText)
{
    constexpr std::size_t rows = 600000;
    TextColumn ids(rows), characters(rows), initials(rows), finals(rows), tones(rows);
    const std::size_t cuts[] = {150000, 200000, 300000, 400000, 450000};
    for (std::size_t i = 0; i < rows; ++i) {
        ids[i] = decimal(i);
        characters[i] = u"字";
        // Long runs of one syllable around the cuts, short ones elsewhere.
        const bool nearCut = std::any_of(std::begin(cuts), std::end(cuts), [&](std::size_t c) {
            return i + 3000 > c && i < c + 3000;
        });
        initials[i] = nearCut ? u"p" : Text(1, char16_t(u'a' + (i / 1000) % 20));
        finals[i] = nearCut ? u"a" : Text(1, char16_t(u'a' + (i / 97) % 20));
        tones[i] = nearCut ? u"55" : decimal((i / 7) % 6);
        // Each pairs with its neighbours: a low surrogate first, a high one last.
        for (std::size_t c : cuts)
            if (i + 8 > c && i < c + 8)
                characters[i] = i == c + 1 ? Text() : Text(u"\xDC00\xD840");
    }
    SortedTable ranged = SortedTable::fromColumns(ids, characters, initials, finals, tones);
    SortedTable onePass = ranged;
    for (const SortMode mode : {SortMode::FinalInitialTone, SortMode::ToneFinalInitial}) {
        const std::optional<std::string> utf8 = generateVerticalTableUtf8(ranged, mode);
        const std::optional<Text> text = generateVerticalTable(onePass, mode);
        ASSERT_TRUE(utf8 && text);
        EXPECT_TRUE(*utf8 == toUtf8(*text)) << "mode " << int(mode);
        EXPECT_TRUE(ranged.marks == onePass.marks) << "mode " << int(mode);
    }
}

}  // namespace
}  // namespace tongyin::engine
