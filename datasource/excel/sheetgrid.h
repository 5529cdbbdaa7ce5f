// Tongyin — the cells of one sheet as they are read, and the table they make. Memory follows
// the cells that hold a value, until the table itself is built.
#pragma once

#include <cstdint>
#include <vector>

#include "datasource/tablereader.h"

namespace tongyin::datasource::excel {

// The most cells (rows x columns of the used range, header included) a sheet may make into
// a table: the whole grid of an .xls sheet, 65536 x 256.
inline constexpr std::uint64_t maxTableCells = 65536ull * 256ull;

class SheetGrid {
public:
    // 0-based row and column. An empty text is no value and is dropped; a later value for
    // the same cell replaces an earlier one.
    void set(std::uint32_t row, std::uint32_t column, Text text);

    // The used range (first to last row and column holding a value): its first row names
    // the fields, every later row up to the last one with a value is a record. A blank
    // name becomes "F" + the column's 1-based position in the used range; a name met
    // before (letter case ignored) gets the smallest number suffix that makes it new. A
    // sheet without values has the one field F1 and no rows. Raises DataError when the used
    // range exceeds maxTableCells. The cells are moved into the table: call it once.
    TableData table(bool withRows);

private:
    struct Cell {
        std::uint32_t row;
        std::uint32_t column;
        std::uint32_t order;
        Text text;
    };
    std::vector<Cell> cells_;
    bool inOrder_ = true;  // every cell after the one before it (the usual case): no sort
};

}  // namespace tongyin::datasource::excel
