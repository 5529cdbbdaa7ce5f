// Tongyin — tables of a Jet/ACE file: the catalog, table definitions, rows and their values,
// and the saved select queries that the file offers as views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "datasource/codepage.h"
#include "datasource/jet/file.h"
#include "datasource/jet/text.h"
#include "datasource/tablereader.h"

namespace tongyin::datasource::jet {

struct JetColumn {
    Text name;
    std::uint8_t type = 0;
    std::uint16_t number = 0;       // its bit in the row's null mask
    std::uint16_t varIndex = 0;     // its slot in the row's variable offsets
    std::uint16_t fixedOffset = 0;  // its place in the row's fixed area
    std::uint16_t length = 0;
    std::uint8_t scale = 0;
    bool fixed = false;
    bool calculated = false;  // an expression's value, stored behind a prefix
};

struct JetTableDef {
    std::uint32_t page = 0;
    std::uint16_t varColumns = 0;
    std::vector<JetColumn> columns;        // in the table's column order
    std::vector<std::uint32_t> dataPages;  // in file order
};

struct CatalogTable {
    Text name;
    std::uint32_t definitionPage = 0;
};

// What the provider's table schema calls an object it lists.
enum class ObjectKind { SystemTable, Table, View };

struct ListedObject {
    Text name;
    ObjectKind kind = ObjectKind::Table;
    std::size_t index = 0;  // into tables() for tables, into the views for a view
};

FieldType fieldTypeOf(std::uint8_t jetType);

// A whole Access file, checked on opening: header, catalog and every table definition.
class JetDatabase {
public:
    explicit JetDatabase(FileBytes bytes);

    // Every local table of the catalog, Access's own included, in catalog order.
    const std::vector<CatalogTable> &tables() const { return tables_; }
    const JetTableDef &definition(std::size_t tableIndex) const
    {
        return definitions_.at(tableIndex);
    }
    // The system tables, tables and views, ordered by kind and then by name, as the provider's
    // table schema gives them.
    const std::vector<ListedObject> &listed() const { return listed_; }

    // Every row of the table in file order, each value as the user sees it.
    std::vector<std::vector<Value>> readRows(const JetTableDef &table);

    // How a row's column is read: not at all, checked and charged as decoding it would be but
    // not kept, or decoded.
    enum class ColumnRead : std::uint8_t { Skip, Check, Decode };
    // Where a row of a table is: the index of its data page in the definition and its slot.
    struct RowPlace {
        std::uint32_t page = 0;
        std::uint32_t slot = 0;
    };
    // The rows the table's data pages hold, deleted ones included: at least as many as it has.
    std::size_t storedRowCount(const JetTableDef &table) const;
    // Reads the table as readRows does, with its checks and its budget, but builds no table:
    // each row's place and values go to `visit` (valid during the call only), the columns
    // read as `modes` says (one mode per column, none skipped here; a checked one is nothing).
    void scanRows(const JetTableDef &table, const std::vector<ColumnRead> &modes,
                  const std::function<void(RowPlace, std::vector<Value> &)> &visit);
    // The values of a row that scanRows has read, the columns read as `modes` says. What
    // scanRows found sound reads again without failing, and is not charged twice.
    void readRowAt(const JetTableDef &table, RowPlace place, const std::vector<ColumnRead> &modes,
                   std::vector<Value> &values);

    // A view's fields and rows: a single-table SELECT of columns or *, with an optional ORDER
    // BY. Any other saved query raises DataError UnsupportedQuery naming the query.
    std::vector<FieldInfo> viewFields(std::size_t view);
    TableData readView(std::size_t view);

private:
    struct View {
        Text name;
        std::int32_t id = 0;
    };
    struct ViewPlan {
        std::size_t table = 0;
        std::vector<std::size_t> columns;                 // into the table's columns
        std::vector<Text> names;                          // each output column's name
        std::vector<std::pair<std::size_t, bool>> order;  // column, descending
    };

    JetTableDef readDefinition(std::uint32_t page);
    void applyResultTypes(JetTableDef &table, const Value &propertiesHex);
    std::vector<std::uint32_t> ownedPages(std::uint32_t tdefPage, std::uint32_t mapPointer);
    void readRow(const JetTableDef &table, Bytes row, std::vector<Value> &values,
                 const ColumnRead *modes = nullptr);
    bool readPlain(const JetColumn &column, Bytes data, ColumnRead mode, Value &value);
    template <class Visit>
    void eachRow(const JetTableDef &table, const ColumnRead *modes, Visit visit);
    Bytes rowBytes(Bytes page, unsigned slot, bool &present) const;
    Value decodeValue(const JetColumn &column, Bytes data);
    Value decodeCalculated(const JetColumn &column, Bytes data);
    std::vector<unsigned char> longValue(Bytes reference);
    Text text(Bytes bytes);
    void charge(std::size_t bytes);
    void chargeText(const Value &value);
    ViewPlan planView(std::size_t view);
    std::optional<std::size_t> tableIndex(TextView name) const;

    JetFile file_;
    std::unique_ptr<CodePageDecoder> codePage_;  // Jet 3 only
    std::vector<CatalogTable> tables_;
    std::vector<JetTableDef> definitions_;
    std::vector<View> views_;
    std::vector<ListedObject> listed_;
    std::size_t budget_ = 0;
    bool charging_ = true;
    std::vector<std::size_t> offsets_;  // readRow's, kept for the next row  // off while a row
                                        // already read and charged is read again
    // Pages no two tables may share; and how many pages the usage maps named in vain.
    std::unordered_set<std::uint32_t> definitionPages_, bitmapPages_;
    std::size_t strayMapPages_ = 0;
};

}  // namespace tongyin::datasource::jet
