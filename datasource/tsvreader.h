// Tongyin — a plain-text table: UTF-8, the first line the field names, fields separated by
// TAB, LF or CR LF line ends, a BOM skipped. Its one table is named after the file.
#pragma once

#include <memory>
#include <string>

#include "datasource/tablereader.h"

namespace tongyin::datasource {

// Raises DataError when the file cannot be read or has no header line.
std::unique_ptr<TableReader> openTsvFile(const std::string &pathUtf8);
// The same over text in memory, with the given table name.
std::unique_ptr<TableReader> tsvFromText(std::string_view utf8, Text tableName);

}  // namespace tongyin::datasource
