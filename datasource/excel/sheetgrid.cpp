#include "datasource/excel/sheetgrid.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "datasource/texts.h"

namespace tongyin::datasource::excel {

namespace {

// The most empty cells a value may leave before it in its row and still go into the rows.
constexpr std::uint32_t maxGap = 16;

[[noreturn]] void tooLarge()
{
    throw DataError(engine::DataErrorCode::TooLarge, Text(texts::excelSheetTooLarge));
}

// The heap memory of a text of this length (short ones live inside the string).
std::uint64_t textBytes(std::size_t length)
{
    return length > 7 ? 2 * (std::uint64_t(length) + 1) : 0;
}

}  // namespace

void MemoryBudget::refuse()
{
    throw DataError(engine::DataErrorCode::TooLarge, Text(texts::excelTooMuchData));
}

SheetGrid::SheetGrid(const SharedStrings *strings, std::uint64_t budgetBytes)
    : strings_(strings), sharedCount_(strings ? strings->size() : 0), budget_(budgetBytes)
{
}

void SheetGrid::set(std::uint32_t row, std::uint32_t column, TextView text)
{
    if (text.empty())
        return;
    // The slot numbers stay below 2^32: the shared strings and the own texts (one per value
    // set) are both far fewer.
    const std::uint64_t slot = 1 + sharedCount_ + ownEnds_.size();
    if (slot > UINT32_MAX)
        tooLarge();
    add(row, column, std::uint32_t(slot), 2 * std::uint64_t(text.size()));
    if (tooLarge_)
        return;
    own_.append(text);
    ownEnds_.push_back(std::uint32_t(own_.size()));
}

void SheetGrid::setShared(std::uint32_t row, std::uint32_t column, std::uint32_t index)
{
    if (index >= sharedCount_ || strings_->at(index).empty())
        return;
    // The grid holds the index; whoever takes the table holds a copy of the text.
    add(row, column, index + 1, textBytes(strings_->at(index).size()));
}

void SheetGrid::add(std::uint32_t row, std::uint32_t column, std::uint32_t slot,
                    std::uint64_t bytes)
{
    if (count_ >= maxTableCells)
        tooLarge();
    ++count_;
    bytes_ += bytes;
    if (bytes_ > budget_)
        MemoryBudget::refuse();
    if (tooLarge_)
        return;
    if (inRows_) {
        if (appendToRows(row, column, slot))
            return;
        leaveRows();
    }
    if (!cells_.empty() &&
        (row < cells_.back().row || (row == cells_.back().row && column <= cells_.back().column)))
        inOrder_ = false;
    bytes_ += sizeof(Cell);
    if (bytes_ > budget_)
        MemoryBudget::refuse();
    cells_.push_back(Cell{row, column, static_cast<std::uint32_t>(cells_.size()), slot});
}

bool SheetGrid::appendToRows(std::uint32_t row, std::uint32_t column, std::uint32_t slot)
{
    if (count_ == 1) {
        top_ = bottom_ = row;
        left_ = right_ = lastColumn_ = column;
        slots_.push_back(slot);
        bounds_ = {0, 1};
        return true;
    }
    if (column < left_ || row < bottom_ || (row == bottom_ && column <= lastColumn_))
        return false;
    const std::size_t filled = row == bottom_ ? bounds_.back() - bounds_[bounds_.size() - 2] : 0;
    if (column - left_ - filled > maxGap)
        return false;
    const std::uint32_t right = std::max(right_, column);
    const std::uint64_t rows = std::uint64_t(row) - top_ + 1;
    const std::uint64_t columns = std::uint64_t(right) - left_ + 1;
    if (rows * columns > maxTableCells) {
        // The range only grows, so finish() refuses it whatever comes later.
        tooLarge_ = true;
        slots_ = {};
        bounds_ = {};
        own_ = {};
        ownEnds_ = {};
        return true;
    }
    // Rows between are empty; every slot lies in the used range, so there are at most
    // maxTableCells of them.
    if (row > bottom_)
        bounds_.resize(row - top_ + 2, bounds_.back());
    slots_.resize(slots_.size() + (column - left_ - filled));
    slots_.push_back(slot);
    bounds_.back() = std::uint32_t(slots_.size());
    bottom_ = row;
    right_ = right;
    lastColumn_ = column;
    return true;
}

void SheetGrid::leaveRows()
{
    inRows_ = false;
    std::uint32_t order = 0;
    for (std::size_t r = 0; r + 1 < bounds_.size(); ++r)
        for (std::uint32_t i = bounds_[r]; i < bounds_[r + 1]; ++i) {
            if (!slots_[i])
                continue;
            bytes_ += sizeof(Cell);
            if (bytes_ > budget_)
                MemoryBudget::refuse();
            cells_.push_back(
                Cell{top_ + std::uint32_t(r), left_ + (i - bounds_[r]), order++, slots_[i]});
        }
    slots_ = {};
    bounds_ = {};
}

namespace {

Text folded(TextView name)
{
    Text out(name);
    for (char16_t &c : out)
        c = engine::foldCase(c);
    return out;
}

Text blankName(std::size_t position)
{
    return Text(texts::excelBlankFieldPrefix) + engine::decimal(position);
}

// The fields that the first row of the used range names (an empty view for no value).
std::vector<FieldInfo> fieldsOf(const std::vector<TextView> &header)
{
    std::vector<FieldInfo> fields;
    fields.reserve(header.size());
    std::unordered_set<Text> used;                     // folded names given so far
    std::unordered_map<Text, std::size_t> nextSuffix;  // per folded base name
    for (std::size_t i = 0; i < header.size(); ++i) {
        const bool blank = header[i].empty() || engine::isBlank(header[i]);
        const Text base = blank ? blankName(i + 1) : Text(header[i]);
        Text name = base;
        if (!used.insert(folded(name)).second) {
            std::size_t &n = nextSuffix[folded(base)];
            do
                name = base + engine::decimal(++n);
            while (!used.insert(folded(name)).second);
        }
        fields.push_back(FieldInfo{std::move(name), FieldType::Text});
    }
    return fields;
}

}  // namespace

void SheetGrid::finish()
{
    if (finished_)
        return;
    if (tooLarge_)
        tooLarge();
    if (count_ == 0) {
        fields_.push_back(FieldInfo{blankName(1), FieldType::Text});
        finished_ = true;
        return;
    }
    if (!inRows_) {
        std::uint32_t top = UINT32_MAX, bottom = 0, left = UINT32_MAX, right = 0;
        for (const Cell &c : cells_) {
            top = std::min(top, c.row);
            bottom = std::max(bottom, c.row);
            left = std::min(left, c.column);
            right = std::max(right, c.column);
        }
        if ((std::uint64_t(right) - left + 1) * (std::uint64_t(bottom) - top + 1) > maxTableCells)
            tooLarge();
        // Cells in reading order, so that a repeated cell keeps its last value.
        if (!inOrder_)
            std::sort(cells_.begin(), cells_.end(), [](const Cell &a, const Cell &b) {
                if (a.row != b.row)
                    return a.row < b.row;
                if (a.column != b.column)
                    return a.column < b.column;
                return a.order < b.order;
            });
        top_ = top;
        bottom_ = bottom;
        left_ = left;
        right_ = right;
        // Row by row: a row starts where the one before it ends, and runs to its last value.
        const std::size_t height = std::size_t(bottom - top) + 1;
        bounds_.reserve(height + 1);
        bounds_.push_back(0);
        for (const Cell &c : cells_) {
            const std::size_t r = c.row - top;
            while (bounds_.size() < r + 1)
                bounds_.push_back(std::uint32_t(slots_.size()));
            const std::size_t at = bounds_[r] + std::size_t(c.column - left);
            if (slots_.size() <= at)
                slots_.resize(at + 1);
            slots_[at] = c.slot;
        }
        while (bounds_.size() < height + 1)
            bounds_.push_back(std::uint32_t(slots_.size()));
        cells_ = {};
    }
    const std::size_t width = std::size_t(right_) - left_ + 1;
    std::vector<TextView> header(width);
    for (std::uint32_t i = bounds_[0]; i < bounds_[1]; ++i)
        header[i - bounds_[0]] = textOf(slots_[i]);
    fields_ = fieldsOf(header);
    finished_ = true;
}

TableData SheetGrid::table(bool withRows)
{
    finish();
    TableData out;
    out.fields = fields_;
    if (!withRows)
        return out;
    const std::size_t records = rowCount();
    out.rows.reserve(records);
    for (std::size_t r = 0; r < records; ++r) {
        std::vector<Value> &values = out.rows.emplace_back(fields_.size());
        for (std::uint32_t i = bounds_[r + 1]; i < bounds_[r + 2]; ++i)
            if (slots_[i])
                values[i - bounds_[r + 1]] = Text(textOf(slots_[i]));
    }
    slots_ = {};
    bounds_ = {};
    own_ = {};
    ownEnds_ = {};
    return out;
}

}  // namespace tongyin::datasource::excel
