#include "datasource/excel/sheetgrid.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/texts.h"

namespace tongyin::datasource::excel {

void SheetGrid::set(std::uint32_t row, std::uint32_t column, Text text)
{
    if (text.empty())
        return;
    if (cells_.size() >= maxTableCells)
        throw DataError(Text(texts::errBadFile) + Text(texts::excelSheetTooLarge));
    if (!cells_.empty() && (row < cells_.back().row ||
                            (row == cells_.back().row && column <= cells_.back().column)))
        inOrder_ = false;
    cells_.push_back(Cell{row, column, static_cast<std::uint32_t>(cells_.size()), std::move(text)});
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

}  // namespace

TableData SheetGrid::table(bool withRows)
{
    TableData out;
    if (cells_.empty()) {
        out.fields.push_back(FieldInfo{blankName(1), FieldType::Text});
        return out;
    }
    std::uint32_t top = UINT32_MAX, bottom = 0, left = UINT32_MAX, right = 0;
    for (const Cell &c : cells_) {
        top = std::min(top, c.row);
        bottom = std::max(bottom, c.row);
        left = std::min(left, c.column);
        right = std::max(right, c.column);
    }
    const std::uint64_t width = std::uint64_t(right) - left + 1;
    const std::uint64_t height = std::uint64_t(bottom) - top + 1;
    if (width * height > maxTableCells)
        throw DataError(Text(texts::errBadFile) + Text(texts::excelSheetTooLarge));

    // Cells in reading order, so that a repeated cell keeps its last value.
    if (!inOrder_)
        std::sort(cells_.begin(), cells_.end(), [](const Cell &a, const Cell &b) {
            if (a.row != b.row)
                return a.row < b.row;
            if (a.column != b.column)
                return a.column < b.column;
            return a.order < b.order;
        });

    std::vector<Value> header(width);
    auto it = cells_.begin();
    for (; it != cells_.end() && it->row == top; ++it)
        header[it->column - left] = it->text;
    out.fields.reserve(width);
    std::unordered_set<Text> used;                    // folded names given so far
    std::unordered_map<Text, std::size_t> nextSuffix;  // per folded base name
    for (std::size_t i = 0; i < width; ++i) {
        const bool blank = !header[i] || engine::isBlank(*header[i]);
        const Text base = blank ? blankName(i + 1) : *header[i];
        Text name = base;
        if (!used.insert(folded(name)).second) {
            std::size_t &n = nextSuffix[folded(base)];
            do
                name = base + engine::decimal(++n);
            while (!used.insert(folded(name)).second);
        }
        out.fields.push_back(FieldInfo{std::move(name), FieldType::Text});
    }
    if (!withRows)
        return out;

    out.rows.assign(height - 1, std::vector<Value>(width));
    for (; it != cells_.end(); ++it)
        out.rows[it->row - top - 1][it->column - left] = std::move(it->text);
    cells_.clear();
    return out;
}

}  // namespace tongyin::datasource::excel
