// Tongyin — the cells of one sheet as they are read, and the table they make. Memory follows
// the cells that hold a value (with the few empty cells between them in a row), until the
// table itself is built.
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
    // Cells that come row by row, left to right, never left of the first one and without
    // wide gaps (the usual case) go straight into the rows of the table. The first cell out
    // of that order moves them all into cells_, which are sorted when the table is made.
    bool appendToRows(std::uint32_t row, std::uint32_t column, Text &text);
    void leaveRows();
    std::vector<Value> &lastRow() { return body_.empty() ? header_ : body_.back(); }

    std::uint64_t count_ = 0;  // values set, repeats included
    bool inRows_ = true;
    bool tooLarge_ = false;  // the used range is beyond the limit already: nothing is kept
    // While inRows_ and count_ > 0: the used range, and the column of the last value.
    std::uint32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0, lastColumn_ = 0;
    std::vector<Value> header_;             // row top_, from column left_
    std::vector<std::vector<Value>> body_;  // rows top_ + 1 .. bottom_, from column left_
    std::vector<Cell> cells_;
    bool inOrder_ = true;  // every cell of cells_ after the one before it: no sort
};

}  // namespace tongyin::datasource::excel
