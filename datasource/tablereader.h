// Tongyin — one reader interface for every kind of file a connection can open.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/recordcursor.h"
#include "engine/text.h"

namespace tongyin::datasource {

using engine::DataError;
using engine::Text;
using engine::TextView;

// How a field's values compare when a query orders by it.
enum class FieldType { Text, Integer, Real, Boolean, DateTime, Currency, Binary, Other };

struct FieldInfo {
    Text name;
    FieldType type = FieldType::Text;
};

// A value as the user would see it; nothing for NULL.
using Value = std::optional<Text>;

struct TableData {
    std::vector<FieldInfo> fields;
    std::vector<std::vector<Value>> rows;  // each row has fields.size() values
};

// A file opened for reading. Names are exact (as tableNames() gives them); every failure
// raises DataError with a clear message. A reader never trusts the file: no crash, no hang,
// no read out of bounds on any input.
class TableReader {
public:
    virtual ~TableReader() = default;
    // Every table (sheet) of the file, system tables included, in the file's own order.
    virtual std::vector<Text> tableNames() = 0;
    // The table's field names in the table's order.
    virtual std::vector<FieldInfo> fields(TextView table) = 0;
    // All rows of the table, in the file's order.
    virtual TableData readTable(TextView table) = 0;
};

}  // namespace tongyin::datasource
