#include "datasource/excel/sheetworkbook.h"

#include "datasource/names.h"
#include "datasource/texts.h"

namespace tongyin::datasource::excel {

using engine::DataErrorCode;

namespace {

class GridStream : public RowStream {
public:
    explicit GridStream(SheetGrid grid) : grid_(std::move(grid)) {}

    const std::vector<FieldInfo> &fields() const override { return grid_.fields(); }
    std::size_t rowCount() const override { return grid_.rowCount(); }
    void rewind() override { row_ = 0; }
    bool next(const std::size_t *fields, std::size_t count, TextView *cells) override
    {
        if (row_ >= grid_.rowCount())
            return false;
        for (std::size_t k = 0; k < count; ++k)
            cells[k] = grid_.value(row_, fields[k]);
        ++row_;
        return true;
    }

private:
    SheetGrid grid_;
    std::size_t row_ = 0;
};

}  // namespace

const SheetEntry &findSheet(const std::vector<SheetEntry> &sheets, TextView name)
{
    if (const auto found = findName(sheets, name, &SheetEntry::name))
        return sheets[*found];
    throw DataError(DataErrorCode::NoSuchTable, Text(name));
}

std::vector<Text> SheetWorkbook::tableNames()
{
    std::vector<Text> names;
    names.reserve(sheets_.size());
    for (const SheetEntry &s : sheets_)
        names.push_back(s.name);
    return names;
}

// Out of memory in spite of the budget (the machine has less than it): a refusal, as any
// other file too large to read.
std::vector<FieldInfo> SheetWorkbook::fields(TextView table)
{
    try {
        return readSheet(table).table(false).fields;
    } catch (const std::bad_alloc &) {
        MemoryBudget::refuse();
    }
}

TableData SheetWorkbook::readTable(TextView table)
{
    try {
        return readSheet(table).table(true);
    } catch (const std::bad_alloc &) {
        MemoryBudget::refuse();
    }
}

std::unique_ptr<RowStream> SheetWorkbook::streamTable(TextView table)
{
    try {
        SheetGrid grid = readSheet(table);
        grid.finish();
        return std::make_unique<GridStream>(std::move(grid));
    } catch (const std::bad_alloc &) {
        MemoryBudget::refuse();
    }
}

}  // namespace tongyin::datasource::excel
