// Tongyin — the handler of a worksheet part: each <c> of its <sheetData> becomes a value of
// the grid, or of a piece of the sheet that the threaded parse puts into the grid later.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "datasource/excel/ooxmlparse.h"
#include "datasource/excel/sharedstrings.h"
#include "datasource/excel/sheetgrid.h"

namespace tongyin::datasource::excel {

inline constexpr std::int64_t sheetRows = 1048576, sheetColumns = 16384;

// What every cell of a workbook's sheets is read against.
struct SheetContext {
    const SharedStrings *strings = nullptr;
    const std::vector<bool> *dateStyles = nullptr;  // per cell format (xf) index
    bool date1904 = false;
    std::uint64_t budgetBytes = MemoryBudget::cap;  // for what one sheet's table holds
};

// The values read from one piece of a sheet, kept until the pieces before it are in the grid.
struct PendingCells {
    static constexpr std::uint32_t flag = 1u << 31;
    struct Cell {
        std::uint32_t row;     // with `flag`: counted from the row before the piece
        std::uint32_t column;  // with `flag`: of the piece's own text `value`
        std::uint32_t value;   // a shared string's index, or the number of an own text
    };
    std::vector<Cell> cells;
    Text texts;  // the own texts, one after another
    std::vector<std::uint32_t> ends;
    std::uint64_t bytes = 0;     // what they take
    std::uint64_t reserved = 0;  // what is counted for them in the pieces' common account

    TextView text(std::uint32_t k) const
    {
        const std::uint32_t begin = k == 0 ? 0 : ends[k - 1];
        return TextView(texts).substr(begin, ends[k] - begin);
    }
};

// Each <c> becomes a value at its reference (or after the previous cell of its row when it
// has none). This runs once per element of the largest part, so names are told apart by
// length and first letter before anything is compared.
struct SheetHandler : XmlHandler {
    explicit SheetHandler(const SheetContext &context) : context(context) {}

    const SheetContext &context;
    SheetGrid *grid = nullptr;
    // Parsing one piece of the sheet: values go to `pending` (and their bytes count in
    // `pendingBytes`, shared by all pieces) instead of the grid. A piece after the first
    // starts `relative`: until a row or cell names its own place, rows count from the
    // unknown last row of the pieces before, and the bound on rows is checked when that row
    // is known.
    PendingCells *pending = nullptr;
    std::atomic<std::uint64_t> *pendingBytes = nullptr;
    bool relative = false;
    std::int64_t maxRelativeRow = -1;
    // A cell that still counts from the row before the piece: it lies in that row, unless
    // there is none (then the streaming parse puts it in the first row).
    bool sawRow = false, cellBeforeRow = false;

    // The cell types that read differently; any other type reads as a number.
    enum class Type { Number, Shared, String, Inline, Bool, Error, Date };

    int inSheetData = 0;
    std::int64_t row = -1;
    std::int64_t column = -1;
    bool inCell = false;
    Type type = Type::Number;
    unsigned style = 0;
    std::string value, run;
    Text digits;  // a plain number's text, kept for the next one
    bool hasValue = false, preserve = false;
    int inV = 0, inInline = 0, inT = 0, inPhonetic = 0;

    void start(std::string_view name, const XML_Char **atts) override;
    void end(std::string_view name) override;
    void text(std::string_view s) override;

private:
    void startCell(const XML_Char **atts);
    void endCell();
    void keep(TextView text, std::uint32_t shared);
    Text cellText() const;
};

}  // namespace tongyin::datasource::excel
