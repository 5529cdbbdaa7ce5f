// Tongyin — what both workbook readers share: a sheet's fields and rows come from its grid,
// and a sheet is found by its name in one way.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "datasource/excel/sheetgrid.h"
#include "datasource/tablereader.h"

namespace tongyin::datasource::excel {

// A worksheet as the workbook lists it; `part` and `offset` say where its cells are (an
// OOXML part, a BIFF stream offset).
struct SheetEntry {
    Text name;
    std::string part;
    std::uint32_t offset = 0;
};

// The sheet of this name, found as every table and field is (findName: exactly, else by
// letter case only). Raises DataError NoSuchTable (the name as asked) when there is none: a
// name is never turned into another sheet's.
const SheetEntry &findSheet(const std::vector<SheetEntry> &sheets, TextView name);

class SheetWorkbook : public TableReader {
public:
    // The sheets in workbook order.
    std::vector<Text> tableNames() final;
    std::vector<FieldInfo> fields(TextView table) final;
    TableData readTable(TextView table) final;
    // The sheet read whole into its grid (raising what readTable raises), then handed over
    // row by row from there: no table is built beside it.
    std::unique_ptr<RowStream> streamTable(TextView table) final;

protected:
    // The cells of the named sheet; raises DataError for a sheet the workbook lacks or
    // cannot read.
    virtual SheetGrid readSheet(TextView table) const = 0;

    // Filled by the reader's constructor: part (OOXML) or offset (BIFF) says where each is.
    std::vector<SheetEntry> sheets_;
};

}  // namespace tongyin::datasource::excel
