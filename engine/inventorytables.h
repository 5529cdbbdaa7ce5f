// Tongyin — the tables a dialect description prints before its syllabary: the inventories with
// counts and example characters (声韵调表) and which initials meet which finals (声韵配合表).
// Both are read from the loaded records and the order lists and change neither.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/conventionalorder.h"
#include "engine/text.h"
#include "engine/workflowstate.h"

namespace tongyin::engine {

inline constexpr std::size_t defaultExampleCount = 4;

// One value of an inventory: how many records carry it and the characters of its first
// records in record order, each character once, blank characters skipped. A character is shown
// alone, without the reading mark or note its field may hold (readCharacterMarks).
struct InventoryRow {
    Text value;
    std::size_t count = 0;
    TextColumn examples;
};

// One row per entry of order, in its order (an entry given twice gets two equal rows). A record
// matches an entry when its value equals the entry exactly, as the sort step matches them.
std::vector<InventoryRow> inventoryRows(const SyllableTable &table, const TextColumn &order,
                                        InventoryKind kind,
                                        std::size_t maxExamples = defaultExampleCount);

// The list's entries split into the medial classes, in class order 开 齐 合 撮 and a last row
// for the rest; each group keeps the list's order and holds indices into the list. Classes
// with no entry are left out.
struct ClassGroup {
    MedialClass medialClass;
    std::vector<std::size_t> entries;
};
std::vector<ClassGroup> groupByMedialClass(const TextColumn &finals);

// The name a class row carries (开口, 齐齿, 合口, 撮口, and the row of the rest).
TextView medialClassName(MedialClass c);

// ---- 声韵配合表 -------------------------------------------------------------------------------

// A run of adjacent columns; medialClass is set when the columns were grouped by class.
struct ColumnGroup {
    std::optional<MedialClass> medialClass;
    std::size_t first = 0;
    std::size_t size = 0;
};

// Rows the initials and columns the finals of the order lists (the finals regrouped by medial
// class when asked, keeping their order within a class); each cell holds, per tone of the tone
// list, the number of records and the character of the first record with a non-blank
// character (alone, without its field's mark or note). Records whose initial, final or tone is
// in no list are not in the table.
struct CombinationTable {
    TextColumn initials;
    TextColumn finals;
    TextColumn tones;
    std::vector<ColumnGroup> groups;  // cover the columns in order

    std::size_t count(std::size_t row, std::size_t column, std::size_t tone) const;
    // Empty where no record of the cell has a non-blank character.
    const Text &example(std::size_t row, std::size_t column, std::size_t tone) const;
    // The records of the cell over every tone; zero where the combination does not occur.
    std::size_t cellCount(std::size_t row, std::size_t column) const;

    // Only the combinations that occur are stored, by (row, column, tone) index, so that full
    // inventories (hundreds of initials and finals) cost no more than their records.
    struct Cell {
        std::size_t count = 0;
        Text example;
    };
    std::unordered_map<std::size_t, Cell> cells;
    std::size_t cellIndex(std::size_t row, std::size_t column, std::size_t tone) const
    {
        return (row * finals.size() + column) * tones.size() + tone;
    }
};
CombinationTable combinationTable(const SyllableTable &table, const OrderLists &orders,
                                  bool groupByClass);

// The cells a 声韵配合表 may have (initials × finals of the orders): its text and its documents
// are as large as the orders make them, not as the records do.
inline constexpr std::size_t maxCombinationCells = 1'000'000;
// Nothing when the orders' table has at most maxCells cells; otherwise the message that refuses
// it, naming the counts and the limit.
std::optional<Text> combinationsTooLarge(const OrderLists &orders,
                                         std::size_t maxCells = maxCombinationCells);

// Pages of at most maxColumns columns for a wide table: whole column groups while they fit, a
// group wider than a page cut into pages of its own. maxColumns 0 means one page.
std::vector<ColumnGroup> splitColumns(const CombinationTable &table, std::size_t maxColumns);

// ---- The command-line texts -----------------------------------------------------------------

// What a cell shows: the example characters per tone, or the number of records.
enum class CellContent { Examples, Counts };

// One line per row, CR LF between lines: the inventory's name (initial, final, tone), the
// value, the count and the example characters written one after another with nothing between
// them (each is one character). TAB, CR and LF inside a value become spaces so that a line
// always has four fields.
Text formatInventoryLines(InventoryKind kind, const std::vector<InventoryRow> &rows);

// The three inventories' lines one after another (initials, finals, tones).
Text formatInventories(const SyllableTable &table, const OrderLists &orders,
                       std::size_t maxExamples = defaultExampleCount);

// A header line 声\韵 and the finals, then one line per initial: the initial and one cell per
// final. An example cell is the [tone]字 pieces of its tones in tone order; a count cell is the
// number of the cell's records. A cell where the combination does not occur is empty. Fields are
// TAB-separated, lines CR LF separated, and fields are cleaned as formatInventoryLines cleans
// them.
Text formatCombinations(const CombinationTable &table, CellContent content = CellContent::Examples);

}  // namespace tongyin::engine
