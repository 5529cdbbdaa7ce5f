// Tongyin — the cells of one sheet as they are read, and the table they make. A cell is a
// small number (a shared string's index, or one of the grid's own texts, which lie in one
// block), and a row where its cells start: memory follows the cells that hold a value (with
// the few empty cells between them in a row).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "datasource/excel/sharedstrings.h"
#include "datasource/tablereader.h"

namespace tongyin::datasource::excel {

// The most cells (rows x columns of the used range, header included) a sheet may make into
// a table: the whole grid of an .xls sheet, 65536 x 256.
inline constexpr std::uint64_t maxTableCells = 65536ull * 256ull;

// What a workbook reader may build in memory while it reads one file: a budget tied to the
// file's size, never past an absolute cap, so that a small file cannot take the machine.
// Past it the reader refuses the file (DataError TooLarge).
class MemoryBudget {
public:
    // With the slots of the largest table (maxTableCells values), a file of up to 1 MB stays
    // within 1 GiB.
    static constexpr std::uint64_t cap = 512ull << 20;
    static std::uint64_t forFile(std::uint64_t fileBytes)
    {
        const std::uint64_t scaled = (64ull << 20) + 128 * std::min(fileBytes, cap);
        return std::min(cap, scaled);
    }

    explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
    void charge(std::uint64_t bytes)
    {
        if (bytes > left())
            refuse();
        used_ += bytes;
    }
    std::uint64_t left() const { return limit_ - used_; }
    [[noreturn]] static void refuse();

private:
    std::uint64_t limit_;
    std::uint64_t used_ = 0;
};

class SheetGrid {
public:
    // `strings` are the workbook's shared strings that setShared refers to. The texts that
    // the grid keeps of its own, the copies of shared strings that whoever takes the table
    // will hold, and the cells kept out of row order, may take at most `budgetBytes`; the
    // cells' slots are bounded by maxTableCells alone.
    explicit SheetGrid(const SharedStrings *strings = nullptr,
                       std::uint64_t budgetBytes = MemoryBudget::cap);

    // 0-based row and column. An empty text is no value and is dropped; a later value for
    // the same cell replaces an earlier one. Raises DataError TooLarge past the budget.
    void set(std::uint32_t row, std::uint32_t column, TextView text);
    // The shared string `index` as the cell's value, kept as its index. An index past the
    // table is no value.
    void setShared(std::uint32_t row, std::uint32_t column, std::uint32_t index);

    // The used range (first to last row and column holding a value): its first row names
    // the fields, every later row up to the last one with a value is a record. A blank
    // name becomes "F" + the column's 1-based position in the used range; a name met
    // before (letter case ignored) gets the smallest number suffix that makes it new. A
    // sheet without values has the one field F1 and no rows. Raises DataError when the used
    // range exceeds maxTableCells. After it no more cells are set; it may be called again.
    void finish();
    // Once finished: the fields, the records, and a record's value of a field (empty for
    // none), valid while the grid lives.
    const std::vector<FieldInfo> &fields() const { return fields_; }
    std::size_t rowCount() const { return bounds_.size() < 3 ? 0 : bounds_.size() - 2; }
    TextView value(std::size_t record, std::size_t field) const
    {
        const std::uint32_t begin = bounds_[record + 1];
        return field < bounds_[record + 2] - begin ? textOf(slots_[begin + field]) : TextView();
    }

    // The finished grid as a table, its values copied; the grid is emptied when withRows.
    TableData table(bool withRows);

private:
    // A slot holds 0 for no value, 1 + i for the shared string i, and 1 + sharedCount_ + k
    // for the grid's own text k.
    struct Cell {
        std::uint32_t row;
        std::uint32_t column;
        std::uint32_t order;
        std::uint32_t slot;
    };
    void add(std::uint32_t row, std::uint32_t column, std::uint32_t slot, std::uint64_t bytes);
    // Cells that come row by row, left to right, never left of the first one and without
    // wide gaps (the usual case) go straight into the rows. The first cell out of that order
    // moves them all into cells_, which are sorted and made into rows by finish().
    bool appendToRows(std::uint32_t row, std::uint32_t column, std::uint32_t slot);
    void leaveRows();
    TextView textOf(std::uint32_t slot) const
    {
        if (slot == 0)
            return TextView();
        if (slot <= sharedCount_)
            return strings_->at(slot - 1);
        const std::size_t k = slot - sharedCount_ - 1;
        const std::size_t begin = k == 0 ? 0 : ownEnds_[k - 1];
        return TextView(own_).substr(begin, ownEnds_[k] - begin);
    }

    const SharedStrings *strings_;
    std::uint64_t sharedCount_;
    std::uint64_t budget_;
    std::uint64_t bytes_ = 0;  // charged against budget_
    Text own_;                 // the grid's own texts, one after another
    std::vector<std::uint32_t> ownEnds_;

    std::uint64_t count_ = 0;  // values set, repeats included
    bool inRows_ = true;
    bool finished_ = false;
    bool tooLarge_ = false;  // the used range is beyond the limit already: nothing is kept
    // While inRows_ and count_ > 0, and once finished: the used range; while inRows_ the
    // column of the last value.
    std::uint32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0, lastColumn_ = 0;
    // Rows top_ .. bottom_ (the first names the fields), each from column left_ up to its
    // last value: row i holds slots_[bounds_[i] .. bounds_[i + 1]).
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> bounds_;
    std::vector<Cell> cells_;
    bool inOrder_ = true;  // every cell of cells_ after the one before it: no sort
    std::vector<FieldInfo> fields_;
};

}  // namespace tongyin::datasource::excel
