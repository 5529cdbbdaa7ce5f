// Tongyin — the 古今对照 tables from the matched records: the dialect's initials, finals and
// tones against the Middle Chinese categories, in both directions, with the exceptions of each
// row; and the 调类 each of the dialect's tones takes from the tone table.
#pragma once

#include <optional>
#include <vector>

#include "engine/workflowstate.h"
#include "history/matching.h"

namespace tongyin::history {

enum class TableKind { Initials, Finals, Tones };

// A record counts once it is placed (explicit, unique, reflex) and its value of the table's key is
// in the order list; the others are not in the table.
struct TableValue {
    Text value;
    std::vector<std::uint32_t> records;  // in record order
    bool exception = false;  // not the row's first value, and one record or under 10 % of it
};

struct TableRow {
    Text label;       // as the long form prints it (for finals: the row and its column)
    Text heading;     // what the row is grouped under: the 组, the 摄, the 聲, or nothing
    Text base;        // finals: the row without its column; otherwise the label
    int column = -1;  // finals: the initial group (0..7); tones reversed: none
    std::size_t total = 0;
    std::vector<TableValue> values;  // by falling count, ties in order-list / survey order
};

struct ComparisonTable {
    TableKind kind = TableKind::Initials;
    bool reverse = false;
    std::vector<TableRow> rows;  // survey order; reversed: order-list order
};

// Rows of the initials table split into halves (全浊 by 平/仄, 精 见 晓组 by 洪/细, 見 溪 曉 匣
// by 开/合) when each half has at least this many records and their main values differ.
inline constexpr std::size_t splitMinimum = 5;

ComparisonTable comparisonTable(const engine::SyllableTable &table,
                                const engine::OrderLists &orders, const Matching &matching,
                                TableKind kind, bool reverse);

// The long form: one line per non-empty cell, ROW TAB VALUE TAB COUNT TAB CHARACTERS (the
// characters of the cell in record order, each reflex choice followed by *), CR LF between
// lines.
Text formatComparisonLines(const ComparisonTable &t, const engine::SyllableTable &table,
                           const Matching &matching);
// The characters of a set of records as the long form writes them.
Text cellCharacters(const std::vector<std::uint32_t> &records, const engine::SyllableTable &table,
                    const Matching &matching, std::size_t max = SIZE_MAX);

enum class ToneCategory {
    YinPing,
    YangPing,
    YinShang,
    YangShang,
    YinQu,
    YangQu,
    YinRu,
    LowerYinRu,
    YangRu
};
TextView toneCategoryName(ToneCategory c);

// The 调类 of each tone of the tone list, by the majority of its placed records over 平上去入 ×
// 清/浊 (清 = 全清 and 次清); nothing for a tone with fewer than five placed records. Where
// several tones take 阴入, the one of highest pitch (first digit) keeps it and the others are
// 下阴入.
inline constexpr std::size_t toneCategoryMinimum = 5;
std::vector<std::optional<ToneCategory>> toneCategories(const engine::SyllableTable &table,
                                                        const engine::TextColumn &toneOrder,
                                                        const Matching &matching);

// The tones of `order` (a list in conventional order) with the categorised ones in category
// order: a tone without a category keeps its place in the list, the others fill the remaining
// places by category (阴平 阳平 阴上 阳上 阴去 阳去 阴入 下阴入 阳入), ties in their order in the
// list. categories is by entry of order, as toneCategories gives it.
engine::TextColumn orderByToneCategory(const engine::TextColumn &order,
                                       const std::vector<std::optional<ToneCategory>> &categories);

}  // namespace tongyin::history
