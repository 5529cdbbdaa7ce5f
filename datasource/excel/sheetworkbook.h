// Tongyin — what both workbook readers share: a sheet's fields and rows come from its grid.
#pragma once

#include "datasource/excel/sheetgrid.h"
#include "datasource/tablereader.h"

namespace tongyin::datasource::excel {

class SheetWorkbook : public TableReader {
public:
    std::vector<FieldInfo> fields(TextView table) final
    {
        return readSheet(table).table(false).fields;
    }
    TableData readTable(TextView table) final { return readSheet(table).table(true); }

protected:
    // The cells of the named sheet; raises DataError for a sheet the workbook lacks or
    // cannot read.
    virtual SheetGrid readSheet(TextView table) const = 0;
};

}  // namespace tongyin::datasource::excel
