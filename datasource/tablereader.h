// Tongyin — one reader interface for every kind of file a connection can open.
#pragma once

#include <functional>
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

// A table handed over row by row as the file is read, so that a walk that keeps only some
// fields never holds the table beside what it keeps. Single pass; rewind() starts again.
class RowStream {
public:
    virtual ~RowStream() = default;
    virtual const std::vector<FieldInfo> &fields() const = 0;
    virtual std::size_t rowCount() const = 0;
    virtual void rewind() = 0;
    // The next row's values of the given fields (field indexes) into cells, empty text for no
    // value; the views stay valid until the next call. False past the last row.
    virtual bool next(const std::size_t *fields, std::size_t count, TextView *cells) = 0;
    // A stream over UTF-8 text can hand the cells over as bytes, undecoded.
    virtual bool hasUtf8() const { return false; }
    virtual bool nextUtf8(const std::size_t *fields, std::size_t count, std::string_view *cells)
    {
        (void)fields;
        (void)count;
        (void)cells;
        return false;
    }
    // The views nextUtf8 hands over stay valid for the stream's life, not only until the next
    // call (they point into text the stream holds whole): rows may then be read ahead.
    virtual bool keepsUtf8Views() const { return false; }
};

// The order "order by" gives rows by one field of this type, value(i) being row i's value:
// NULLs first, numbers by value, text without regard to letter case; equal keys keep the
// given order. Nothing when the rows are in that order already, else the rows' positions in it.
std::optional<std::vector<std::size_t>> orderOfRows(
    FieldType type, std::size_t count, const std::function<const Value &(std::size_t)> &value);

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
    // The rows of the table in the file's order as a stream, or nothing where the reader
    // cannot hand them over one at a time (then readTable is the way).
    virtual std::unique_ptr<RowStream> streamTable(TextView table)
    {
        (void)table;
        return nullptr;
    }
    // The rows of the table as a stream in the order "order by field" gives them (see
    // orderOfRows), or nothing where the reader cannot. Every row is read and checked here,
    // before the stream is handed over: this raises what readTable raises, and then
    // NoSuchField for a field the table lacks; the stream's rows then read without failing.
    virtual std::unique_ptr<RowStream> streamOrderedTable(TextView table, TextView field)
    {
        (void)table;
        (void)field;
        return nullptr;
    }
};

}  // namespace tongyin::datasource
