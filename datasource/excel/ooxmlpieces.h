// Tongyin — a large sheet parsed in pieces on several threads. The sheet's XML is cut, as it
// inflates, before rows that are children of its one <sheetData>; each piece takes a copy of
// its bytes to a thread of a pool, and the pieces go into the grid in document order. Only a
// few pieces a thread are out at once, and each is let go once merged: what is held stays
// bounded whatever the sheet's size.
#pragma once

#include <optional>
#include <string>

#include "datasource/excel/ooxmlsheet.h"
#include "datasource/excel/sheetgrid.h"
#include "datasource/excel/sheetreadoptions.h"

namespace tongyin::datasource::excel {

class ZipPackage;

// The sheet's grid, exactly as the one-thread streaming parse would make it; or nothing when
// the sheet is too small for `options`, the pieces out at once would not fit the budget, a
// cut is in doubt or anything fails. The streaming parse then reads the sheet from the start and
// names any fault.
std::optional<SheetGrid> readSheetInPieces(const ZipPackage &package, const std::string &part,
                                           const SheetContext &context,
                                           const SheetReadOptions &options);

}  // namespace tongyin::datasource::excel
