#include "datasource/jet/writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datasource/binary.h"
#include "datasource/jet/format.h"
#include "datasource/texts.h"
#include "engine/temporaryfiles.h"

namespace tongyin::datasource {

namespace {

using namespace jet;
using engine::DataErrorCode;
using Bytes = std::string;  // raw bytes of a page, a row or a value

constexpr std::size_t pageSize = jet4PageSize;
constexpr std::size_t dataPageHeaderSize = jet4DataPageHeaderSize;
constexpr std::size_t maxRowBytes = jet4MaxRowBytes;
constexpr std::size_t usageMapSize = 69;
constexpr std::size_t usageMapsPerPage = (pageSize - dataPageHeaderSize) / (usageMapSize + 2);
constexpr std::size_t inlineMapPages = (usageMapSize - usageMapInlineBitsAt) * 8;
constexpr std::size_t bitmapPageBits = (pageSize - usageBitmapBitsAt) * 8;
constexpr std::size_t maxPages = 524288;  // 2 GiB, the format's file size limit
constexpr std::size_t tableDefHeaderSize = jet4Layout.columnsStart;

// The one page besides the header whose number is fixed by the format; the first usage-map
// page is this writer's choice. Everything else is reached through pointers.
constexpr std::uint32_t firstUsageMapPage = 1;

void put16(Bytes &b, std::size_t at, std::uint16_t v)
{
    storeLE16(reinterpret_cast<unsigned char *>(&b[at]), v);
}

void put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    storeLE32(reinterpret_cast<unsigned char *>(&b[at]), v);
}

void append16(Bytes &b, std::uint16_t v)
{
    b.append(2, '\0');
    put16(b, b.size() - 2, v);
}

void append32(Bytes &b, std::uint32_t v)
{
    b.append(4, '\0');
    put32(b, b.size() - 4, v);
}

void appendUtf16(Bytes &b, engine::TextView t)
{
    for (char16_t c : t)
        append16(b, std::uint16_t(c));
}

std::uint32_t rowPointer(std::uint32_t page, std::size_t row)
{
    return page << 8 | std::uint32_t(row);
}

// Jet 4 text: one byte per character behind an FF FE marker when every character is in
// U+0001..U+00FF and there are at least three of them (the form both readers and Access agree
// on), plain UTF-16LE otherwise. Mixed-mode strings are never written: a 0x00 byte inside an
// uncompressed run would be taken as a mode switch.
Bytes entypeText(engine::TextView t)
{
    Bytes b;
    bool compressible = t.size() >= 3;
    for (char16_t c : t)
        compressible = compressible && c >= 0x01 && c <= 0xFF;
    if (compressible) {
        b.reserve(t.size() + 2);
        b += "\xFF\xFE";
        for (char16_t c : t)
            b.push_back(char(c));
    } else {
        b.reserve(2 * t.size());
        appendUtf16(b, t);
    }
    return b;
}

std::optional<std::int32_t> parseLong(engine::TextView t)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && t[i] == u'-') {
        negative = true;
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
        v = v * 10 + (t[i] - u'0');
        if (v > std::int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return std::int32_t(v);
}

// ---- Tables as laid out in the file -------------------------------------------------------

struct ColumnDef {
    Text name;
    std::uint8_t code = typeText;
    std::uint16_t varIndex = 0;     // variable columns: slot; fixed ones: variable columns before
    std::uint16_t fixedOffset = 0;  // fixed columns only
    std::uint16_t length = 0;       // bytes
    bool fixed() const { return code == typeLong || code == typeInt; }
    bool longValue() const { return code == typeOle; }
};

struct UsageMapSlots {
    std::size_t owned = 0;  // indexes into the file's list of usage-map rows
    std::size_t free = 0;
};

struct TableLayout {
    Text name;
    std::uint8_t tableType = tableUser;
    std::vector<ColumnDef> columns;
    std::uint16_t varCount = 0;
    std::uint16_t fixedSize = 0;
    std::vector<Bytes> rows;                // encoded rows, in storage order
    std::vector<std::size_t> pageFirstRow;  // first row of each data page
    std::uint32_t tdefPage = 0;
    std::uint32_t firstDataPage = 0;
    UsageMapSlots maps;
    std::vector<UsageMapSlots> longValueMaps;  // one per long-value column, in column order
    std::vector<std::uint32_t> bitmapPages;    // a reference map's 0x05 pages, slot by slot
    std::size_t bitmapFirstSlot = 0;

    std::size_t dataPageCount() const { return pageFirstRow.size(); }
};

void layOutColumns(TableLayout &t)
{
    std::uint16_t varCount = 0;
    std::uint16_t fixedSize = 0;
    for (ColumnDef &c : t.columns) {
        if (c.fixed()) {
            c.varIndex = varCount;
            c.fixedOffset = fixedSize;
            fixedSize = std::uint16_t(fixedSize + c.length);
        } else {
            c.varIndex = varCount++;
        }
    }
    t.varCount = varCount;
    t.fixedSize = fixedSize;
}

// One row: column count, fixed area, variable data, end offset, variable offsets from the last
// to the first, variable count, null mask (bit set = value present). Cells hold each column's
// stored bytes, nothing for NULL.
Bytes encodeRow(const TableLayout &t, const std::vector<std::optional<Bytes>> &cells)
{
    const std::size_t n = t.columns.size();
    Bytes row;
    append16(row, std::uint16_t(n));
    row.append(t.fixedSize, '\0');
    std::vector<std::uint16_t> varOffsets(t.varCount);
    for (std::size_t c = 0; c < n; ++c) {
        const ColumnDef &col = t.columns[c];
        if (col.fixed()) {
            if (cells[c])
                row.replace(2 + col.fixedOffset, cells[c]->size(), *cells[c]);
        } else {
            varOffsets[col.varIndex] = std::uint16_t(row.size());
            if (cells[c])
                row += *cells[c];
        }
    }
    if (t.varCount > 0) {
        const std::size_t eod = row.size();
        append16(row, std::uint16_t(eod));
        for (std::size_t k = t.varCount; k-- > 0;)
            append16(row, varOffsets[k]);
        append16(row, t.varCount);
    }
    Bytes mask((n + 7) / 8, '\0');
    for (std::size_t c = 0; c < n; ++c)
        if (cells[c])
            mask[c / 8] = char(mask[c / 8] | (1 << (c % 8)));
    row += mask;
    return row;
}

// Rows go onto pages in order, a new page when the next row (with its 2-byte offset) would
// not fit or the page already holds the most rows a row pointer can address.
void packRows(TableLayout &t)
{
    t.pageFirstRow.clear();
    std::size_t used = pageSize;
    std::size_t onPage = 0;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const std::size_t need = t.rows[r].size() + 2;
        if (used + need > pageSize || onPage == maxRowsPerPage) {
            t.pageFirstRow.push_back(r);
            used = dataPageHeaderSize;
            onPage = 0;
        }
        used += need;
        ++onPage;
    }
}

// ---- Checking the caller's tables ---------------------------------------------------------

[[noreturn]] void failAt(const Text &table, std::size_t row, const Text &field, Text reason)
{
    Text m(texts::jet4WhereTable);
    m += table;
    m += texts::jet4WhereRow;
    m += engine::decimal(row);
    if (field.empty()) {
        m += texts::jet4WhereRowEnd;
    } else {
        m += texts::jet4WhereField;
        m += field;
        m += texts::jet4WhereEnd;
    }
    m += reason;
    throw DataError(DataErrorCode::BadText, std::move(m));
}

[[noreturn]] void fail(engine::TextView message, engine::TextView detail = {})
{
    Text m(message);
    m += detail;
    throw DataError(DataErrorCode::BadText, std::move(m));
}

bool validName(engine::TextView name)
{
    if (name.empty() || name.size() > maxNameUnits || name.front() == u' ')
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            return false;
    return true;
}

void checkNames(const std::vector<Jet4Table> &tables)
{
    if (tables.empty())
        fail(texts::jet4NoTables);
    std::vector<Text> tableNames{Text(catalogName)};
    for (const Jet4Table &t : tables) {
        if (!validName(t.name))
            fail(texts::jet4BadName, t.name);
        for (const Text &seen : tableNames)
            if (engine::equalsIgnoreCase(seen, t.name))
                fail(texts::jet4DuplicateName, t.name);
        tableNames.push_back(t.name);
        if (t.columns.empty())
            fail(texts::jet4NoColumns, t.name);
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const Text &name = t.columns[i].name;
            if (!validName(name))
                fail(texts::jet4BadName, name);
            for (std::size_t j = 0; j < i; ++j)
                if (engine::equalsIgnoreCase(t.columns[j].name, name))
                    fail(texts::jet4DuplicateName, name);
            const int length = t.columns[i].textLength;
            if (t.columns[i].type == Jet4ColumnType::Text &&
                (length < 0 || length > int(maxTextUnits)))
                fail(texts::jet4BadTextLength, name);
        }
    }
}

// The caller's table as it will be stored: every value checked and encoded.
TableLayout encodeUserTable(const Jet4Table &source)
{
    TableLayout t;
    t.name = source.name;
    t.tableType = tableUser;
    const std::size_t n = source.columns.size();
    std::vector<std::size_t> longest(n, 1);
    for (const auto &values : source.rows)
        for (std::size_t c = 0; c < n && c < values.size(); ++c)
            if (values[c])
                longest[c] = std::max(longest[c], values[c]->size());
    for (std::size_t c = 0; c < n; ++c) {
        const Jet4Column &src = source.columns[c];
        ColumnDef col;
        col.name = src.name;
        if (src.type == Jet4ColumnType::LongInteger) {
            col.code = typeLong;
            col.length = 4;
        } else {
            col.code = typeText;
            const std::size_t units = src.textLength > 0 ? std::size_t(src.textLength)
                                                         : std::min(longest[c], maxTextUnits);
            col.length = std::uint16_t(2 * units);
        }
        t.columns.push_back(std::move(col));
    }
    layOutColumns(t);

    t.rows.reserve(source.rows.size());
    std::vector<std::optional<Bytes>> cells(n);
    for (std::size_t r = 0; r < source.rows.size(); ++r) {
        const auto &values = source.rows[r];
        if (values.size() != n)
            failAt(t.name, r + 1, Text(), Text(texts::jet4WrongValueCount));
        for (std::size_t c = 0; c < n; ++c) {
            const ColumnDef &col = t.columns[c];
            cells[c].reset();
            if (!values[c])
                continue;
            const Text &v = *values[c];
            if (col.code == typeLong) {
                const auto number = parseLong(v);
                if (!number)
                    failAt(t.name, r + 1, col.name, Text(texts::jet4NotLongInteger) + v);
                Bytes b;
                append32(b, std::uint32_t(*number));
                cells[c] = std::move(b);
            } else {
                if (v.size() * 2 > col.length) {
                    Text reason(texts::jet4TextTooLongBefore);
                    reason += engine::decimal(col.length / 2);
                    reason += texts::jet4TextTooLongAfter;
                    failAt(t.name, r + 1, col.name, std::move(reason));
                }
                // Stored plainly, a leading U+FEFF would read back as the compression marker.
                if (!v.empty() && v.front() == u'\xFEFF')
                    failAt(t.name, r + 1, col.name, Text(texts::jet4TextStartsWithBom));
                cells[c] = entypeText(v);
            }
        }
        Bytes row = encodeRow(t, cells);
        if (row.size() > maxRowBytes)
            failAt(t.name, r + 1, Text(), Text(texts::jet4RowTooLong));
        t.rows.push_back(std::move(row));
    }
    packRows(t);
    return t;
}

// ---- The catalog --------------------------------------------------------------------------

TableLayout catalogLayout()
{
    TableLayout t;
    t.name = Text(catalogName);
    t.tableType = tableSystem;
    t.columns = {
        {u"Id", typeLong, 0, 0, 4},    {u"Name", typeText, 0, 0, 2 * maxTextUnits},
        {u"Type", typeInt, 0, 0, 2},   {u"Flags", typeLong, 0, 0, 4},
        {u"LvProp", typeOle, 0, 0, 0},
    };
    layOutColumns(t);
    t.longValueMaps.resize(1);
    return t;
}

// The catalog's own row first (as Access keeps it), then one row per user table, in order.
void fillCatalogRows(TableLayout &catalog, const std::vector<TableLayout> &tables)
{
    auto row = [&catalog](std::uint32_t id, engine::TextView name, std::uint32_t flags) {
        std::vector<std::optional<Bytes>> cells(5);
        Bytes v;
        append32(v, id);
        cells[0] = v;
        cells[1] = entypeText(name);
        v.clear();
        append16(v, objectTable);
        cells[2] = v;
        v.clear();
        append32(v, flags);
        cells[3] = v;
        return encodeRow(catalog, cells);
    };
    catalog.rows.clear();
    catalog.rows.push_back(row(catalogPage, catalog.name, flagJetSystem));
    for (const TableLayout &t : tables)
        catalog.rows.push_back(row(t.tdefPage, t.name, 0));
}

// ---- Pages --------------------------------------------------------------------------------

Bytes dataPage(std::uint32_t owner, const std::vector<Bytes> &rows, std::size_t first,
               std::size_t count)
{
    Bytes page(pageSize, '\0');
    page[0] = char(pageData);
    page[1] = char(pageMarker);
    put32(page, dataPageOwnerAt, owner);
    put16(page, jet4RowCountAt, std::uint16_t(count));
    std::size_t end = pageSize;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes &row = rows[first + i];
        end -= row.size();
        page.replace(end, row.size(), row);
        put16(page, dataPageHeaderSize + 2 * i, std::uint16_t(end));
    }
    const std::size_t used = dataPageHeaderSize + 2 * count + (pageSize - end);
    put16(page, dataPageFreeSpaceAt, std::uint16_t(pageSize - used));
    return page;
}

// A table's owned-pages map. Its data pages are consecutive, so an inline bitmap starting at
// the first of them serves up to 512 pages; beyond that the map names 0x05 bitmap pages.
Bytes ownedMap(const TableLayout &t)
{
    Bytes map(usageMapSize, '\0');
    const std::size_t count = t.dataPageCount();
    if (count == 0)
        return map;
    if (t.bitmapPages.empty()) {
        map[0] = char(usageMapInline);
        put32(map, 1, t.firstDataPage);
        for (std::size_t k = 0; k < count; ++k) {
            char &bits = map[usageMapInlineBitsAt + k / 8];
            bits = char(bits | (1 << (k % 8)));
        }
    } else {
        map[0] = char(usageMapReference);
        for (std::size_t i = 0; i < t.bitmapPages.size(); ++i)
            put32(map, 1 + 4 * (t.bitmapFirstSlot + i), t.bitmapPages[i]);
    }
    return map;
}

Bytes bitmapPage(const TableLayout &t, std::size_t slot)
{
    Bytes page(pageSize, '\0');
    page[0] = char(pageUsageBitmap);
    page[1] = char(pageMarker);
    const std::size_t base = slot * bitmapPageBits;
    const std::size_t first = std::max<std::size_t>(t.firstDataPage, base);
    const std::size_t last = std::min(t.firstDataPage + t.dataPageCount(), base + bitmapPageBits);
    for (std::size_t p = first; p < last; ++p) {
        const std::size_t bit = p - base;
        char &bits = page[usageBitmapBitsAt + bit / 8];
        bits = char(bits | (1 << (bit % 8)));
    }
    return page;
}

// Usage map number index of the file, as the row pointer a definition holds.
std::uint32_t usageMapPointer(const std::vector<std::uint32_t> &usageMapPages, std::size_t index)
{
    return rowPointer(usageMapPages[index / usageMapsPerPage], index % usageMapsPerPage);
}

Bytes tdefPage(const TableLayout &t, const std::vector<std::uint32_t> &usageMapPages)
{
    auto pointerOf = [&usageMapPages](std::size_t index) {
        return usageMapPointer(usageMapPages, index);
    };
    const TableDefLayout &L = jet4Layout;
    Bytes d(tableDefHeaderSize, '\0');
    d[0] = char(pageTableDef);
    d[1] = char(pageMarker);
    put32(d, tableDefMagicAt, tableDefMagic);
    put32(d, L.rowCount, std::uint32_t(t.rows.size()));
    d[tableDefAutonumberFlagAt] = 0x01;
    d[tableDefTypeAt] = char(t.tableType);
    put16(d, tableDefMaxColumnsAt, std::uint16_t(t.columns.size()));
    put16(d, L.varColumns, t.varCount);
    put16(d, L.columnCount, std::uint16_t(t.columns.size()));
    put32(d, L.ownedPagesMap, pointerOf(t.maps.owned));
    put32(d, tableDefFreeMapAt, pointerOf(t.maps.free));
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        const ColumnDef &col = t.columns[c];
        Bytes desc(L.columnEntry, '\0');
        desc[L.colType] = char(col.code);
        put32(desc, colMagicAt, tableDefMagic);
        put16(desc, L.colNumber, std::uint16_t(c));
        put16(desc, L.colVarIndex, col.varIndex);
        put16(desc, colIndexAt, std::uint16_t(c));
        put16(desc, colSortOrderAt, sortOrderGeneral);
        desc[L.colFlags] = char(col.fixed() ? colFixedLength | colNullable : colNullable);
        desc[colExtFlagsAt] = char(col.code == typeText ? colExtCompressedText : 0);
        put16(desc, L.colFixedOffset, col.fixed() ? col.fixedOffset : 0);
        put16(desc, L.colLength, col.length);
        d += desc;
    }
    for (const ColumnDef &col : t.columns) {
        append16(d, std::uint16_t(2 * col.name.size()));
        appendUtf16(d, col.name);
    }
    std::size_t lv = 0;
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        if (!t.columns[c].longValue())
            continue;
        append16(d, std::uint16_t(c));
        append32(d, pointerOf(t.longValueMaps[lv].owned));
        append32(d, pointerOf(t.longValueMaps[lv].free));
        ++lv;
    }
    append16(d, 0xFFFF);
    put32(d, tableDefLengthAt, std::uint32_t(d.size()));
    put16(d, dataPageFreeSpaceAt, std::uint16_t(pageSize - d.size() - tableDefContinuationHeader));
    d.resize(pageSize, '\0');
    return d;
}

// Size of a definition without writing it: checked before any page is placed.
std::size_t tdefLength(const TableLayout &t)
{
    std::size_t n = tableDefHeaderSize + jet4Layout.columnEntry * t.columns.size() + 2;
    for (const ColumnDef &col : t.columns) {
        n += 2 + 2 * col.name.size();
        if (col.longValue())
            n += 10;
    }
    return n;
}

Bytes headerPageBytes()
{
    Bytes page(pageSize, '\0');
    std::copy(signatureMagic.begin(), signatureMagic.end(), page.begin());
    page.replace(engineNameAt, jetEngineName.size(), jetEngineName);
    page[versionAt] = char(versionJet4);
    put16(page, headerCodePageAt, codePageWestern);
    // The database key stays 0: no page is encrypted. No password, creation date 0.
    put16(page, headerSortOrderAt, sortOrderGeneral);
    applyHeaderMask(std::span(reinterpret_cast<unsigned char *>(page.data()), page.size())
                        .subspan(headerMaskAt, jet4HeaderMaskLength));
    return page;
}

// ---- The whole file -----------------------------------------------------------------------

struct FileLayout {
    TableLayout catalog;
    std::vector<TableLayout> tables;
    std::vector<std::uint32_t> usageMapPages;  // [0] is page 1, the others follow the tables
    std::size_t usageMapCount = 0;
    std::size_t pageCount = 0;
};

// Places every page: header, first usage-map page, catalog definition and data, each table's
// definition and data, further usage-map pages, then bitmap pages of reference maps.
void placePages(FileLayout &f)
{
    std::size_t next = catalogPage;
    auto take = [&next](std::size_t n) {
        const std::size_t first = next;
        next += n;
        if (next > maxPages)
            fail(texts::jet4TooLarge);
        return std::uint32_t(first);
    };
    std::size_t slot = 0;
    auto assignMaps = [&slot](TableLayout &t) {
        t.maps = {slot, slot + 1};
        slot += 2;
        for (UsageMapSlots &lv : t.longValueMaps) {
            lv = {slot, slot + 1};
            slot += 2;
        }
    };
    assignMaps(f.catalog);
    for (TableLayout &t : f.tables)
        assignMaps(t);
    f.usageMapCount = slot;

    auto placeTable = [&take](TableLayout &t) {
        t.tdefPage = take(1);
        t.firstDataPage = t.dataPageCount() ? take(t.dataPageCount()) : 0;
    };
    placeTable(f.catalog);
    for (TableLayout &t : f.tables)
        placeTable(t);
    f.usageMapPages = {firstUsageMapPage};
    const std::size_t usagePages = (f.usageMapCount + usageMapsPerPage - 1) / usageMapsPerPage;
    for (std::size_t i = 1; i < usagePages; ++i)
        f.usageMapPages.push_back(take(1));
    auto placeBitmaps = [&take](TableLayout &t) {
        if (t.dataPageCount() <= inlineMapPages)
            return;
        t.bitmapFirstSlot = t.firstDataPage / bitmapPageBits;
        const std::size_t lastSlot = (t.firstDataPage + t.dataPageCount() - 1) / bitmapPageBits;
        for (std::size_t s = t.bitmapFirstSlot; s <= lastSlot; ++s)
            t.bitmapPages.push_back(take(1));
    };
    placeBitmaps(f.catalog);
    for (TableLayout &t : f.tables)
        placeBitmaps(t);
    f.pageCount = next;
}

class PageSink {
public:
    explicit PageSink(std::FILE *file) : file_(file) {}
    void write(const Bytes &page)
    {
        ok_ = ok_ && std::fwrite(page.data(), 1, page.size(), file_) == page.size();
    }
    bool ok() const { return ok_; }

private:
    std::FILE *file_;
    bool ok_ = true;
};

void writePages(const FileLayout &f, PageSink &out)
{
    out.write(headerPageBytes());

    std::vector<Bytes> maps(f.usageMapCount, Bytes(usageMapSize, '\0'));
    maps[f.catalog.maps.owned] = ownedMap(f.catalog);
    for (const TableLayout &t : f.tables)
        maps[t.maps.owned] = ownedMap(t);
    auto usagePage = [&](std::size_t i) {
        const std::size_t first = i * usageMapsPerPage;
        return dataPage(0, maps, first, std::min(usageMapsPerPage, maps.size() - first));
    };
    out.write(usagePage(0));

    auto writeTable = [&](const TableLayout &t) {
        out.write(tdefPage(t, f.usageMapPages));
        for (std::size_t p = 0; p < t.dataPageCount(); ++p) {
            const std::size_t first = t.pageFirstRow[p];
            const std::size_t end =
                p + 1 < t.dataPageCount() ? t.pageFirstRow[p + 1] : t.rows.size();
            out.write(dataPage(t.tdefPage, t.rows, first, end - first));
        }
    };
    writeTable(f.catalog);
    for (const TableLayout &t : f.tables)
        writeTable(t);
    for (std::size_t i = 1; i < f.usageMapPages.size(); ++i)
        out.write(usagePage(i));
    auto writeBitmaps = [&](const TableLayout &t) {
        for (std::size_t i = 0; i < t.bitmapPages.size(); ++i)
            out.write(bitmapPage(t, t.bitmapFirstSlot + i));
    };
    writeBitmaps(f.catalog);
    for (const TableLayout &t : f.tables)
        writeBitmaps(t);
}

// ---- Saving -------------------------------------------------------------------------------

// The file being written under its temporary name; removed unless kept, whatever happens.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path))
    {
        // The handlers stand before the file exists, so that no moment leaves it behind.
        guard_.emplace(path_);
        // A fresh name only: never through a link or into a file someone else made.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_ = errno;
            guard_.reset();
            return;
        }
        created_ = true;
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            error_ = errno;
            ::close(fd);
        }
    }
    ~TempFile()
    {
        if (file_)
            std::fclose(file_);
        if (created_ && !kept_)
            ::unlink(path_.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    std::FILE *get() const { return file_; }
    int openError() const { return error_; }
    // Flushes to the disk and closes; 0 or the errno of the failure.
    int close()
    {
        int error = 0;
        if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)
            error = errno;
        if (std::fclose(file_) != 0 && error == 0)
            error = errno;
        file_ = nullptr;
        return error;
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    std::FILE *file_ = nullptr;
    int error_ = 0;
    bool created_ = false;
    bool kept_ = false;
    std::optional<engine::TemporaryFileGuard> guard_;
};

[[noreturn]] void failWrite(const std::string &pathUtf8, int error)
{
    Text where = engine::fromUtf8(pathUtf8);
    if (error != 0) {
        where += u"（";
        where += engine::fromUtf8(std::generic_category().message(error));
        where += u"）";
    }
    throw DataError(DataErrorCode::WriteFailed, Text(texts::jet4CannotWrite), std::move(where));
}

}  // namespace

void writeJet4File(const std::string &pathUtf8, const std::vector<Jet4Table> &tables)
{
    // Only a regular file is ever replaced: a link, a pipe, a device or a directory at the
    // target stays as it is.
    struct stat st {};
    if (::lstat(pathUtf8.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw DataError(DataErrorCode::WriteFailed, Text(texts::jet4TargetNotRegular),
                        engine::fromUtf8(pathUtf8));

    checkNames(tables);
    FileLayout f;
    f.catalog = catalogLayout();
    for (const Jet4Table &t : tables) {
        f.tables.push_back(encodeUserTable(t));
        if (tdefLength(f.tables.back()) + tableDefContinuationHeader > pageSize)
            fail(texts::jet4TooManyColumns, t.name);
    }
    // The catalog rows' sizes do not depend on the page numbers they hold: pack them first,
    // place every page, then fill in the real numbers.
    fillCatalogRows(f.catalog, f.tables);
    packRows(f.catalog);
    placePages(f);
    fillCatalogRows(f.catalog, f.tables);

    std::random_device rd;
    const std::string temp =
        pathUtf8 + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
    TempFile file(temp);
    if (!file.get())
        failWrite(pathUtf8, file.openError());
    PageSink sink(file.get());
    writePages(f, sink);
    if (!sink.ok())
        failWrite(pathUtf8, errno);
    if (const int error = file.close())
        failWrite(pathUtf8, error);
    if (::rename(temp.c_str(), pathUtf8.c_str()) != 0)
        failWrite(pathUtf8, errno);
    file.keep();
}

}  // namespace tongyin::datasource
