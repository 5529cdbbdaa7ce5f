#include "datasource/jet/database.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "datasource/binary.h"
#include "datasource/jet/text.h"
#include "datasource/jet/value.h"
#include "datasource/texts.h"

namespace tongyin::datasource::jet {

namespace {

// A table definition never needs more continuation pages than this.
constexpr std::size_t maxDefinitionPages = 1024;

std::int64_t signedLE(Bytes b, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    if (n < 8 && (v >> (8 * n - 1)) & 1)
        v |= ~std::uint64_t(0) << (8 * n);
    return static_cast<std::int64_t>(v);
}

// Where a damaged part lies, appended to the reader's detail.
Text inTable(TextView table)
{
    Text where(texts::accessInTable);
    where += table;
    where += texts::accessInTableEnd;
    return where;
}

// Rethrows a reader's own failure with the detail before its own and the place after it.
[[noreturn]] void rethrowWithin(const DataError &e, TextView before, TextView table)
{
    if (e.code() != DataErrorCode::Damaged && e.code() != DataErrorCode::TooLarge)
        throw e;
    throw DataError(e.code(), Text(before) + e.detail(),
                    table.empty() ? e.where() : inTable(table));
}

int compareCaseless(TextView a, TextView b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = engine::foldCase(a[i]), y = engine::foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Names as the schema orders them: without regard to case, then code unit by code unit.
int compareNames(TextView a, TextView b)
{
    if (const int c = compareCaseless(a, b))
        return c;
    return a < b ? -1 : (b < a ? 1 : 0);
}

long long integerOf(const Value &v)
{
    if (!v)
        return 0;
    const std::string s = engine::toUtf8(*v);
    char *end = nullptr;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    if (end == s.c_str())
        badFile(texts::accessBadCatalog);
    return n;
}

// The result type that each calculated column's properties name, by column name. A table's
// property block: "MR2\0", then chunks of u32 length (itself included) and u16 kind; kind 0x80
// lists the property names (u16 byte length, UTF-16), kinds 0 and 1 hold the properties of the
// table and of one column each: u32 length, u16 name length, the name, then entries of u16
// length, u8 flags, u8 data type, u16 index into the names, u16 data size and the data.
// Whatever does not fit this shape is ignored: the columns keep the types their entries give.
// At most `most` are given back: a file's own blocks name each column once.
std::vector<std::pair<Text, std::uint8_t>> resultTypes(const std::vector<unsigned char> &b,
                                                       std::size_t most)
{
    std::vector<std::pair<Text, std::uint8_t>> found;
    auto u16 = [&b](std::size_t at) { return std::size_t(loadLE16(b.data() + at)); };
    auto utf16 = [&b](std::size_t at, std::size_t bytes) {
        Text t;
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            t += static_cast<char16_t>(loadLE16(b.data() + at + i));
        return t;
    };
    if (b.size() < 4 || std::memcmp(b.data(), "MR2", 4) != 0)
        return found;
    std::vector<Text> names;
    for (std::size_t at = 4; at + 6 <= b.size();) {
        const std::size_t length = loadLE32(b.data() + at), kind = u16(at + 4);
        if (length < 6 || length > b.size() - at)
            break;
        const std::size_t end = at + length;
        if (kind == 0x80) {
            for (std::size_t p = at + 6; p + 2 <= end;) {
                const std::size_t n = u16(p);
                if (n > end - p - 2)
                    break;
                names.push_back(utf16(p + 2, n));
                p += 2 + n;
            }
        } else if ((kind == 0 || kind == 1) && at + 12 <= end) {
            const std::size_t nameLength = u16(at + 10);
            if (nameLength <= end - at - 12) {
                const Text column = utf16(at + 12, nameLength);
                for (std::size_t p = at + 12 + nameLength; p + 8 <= end;) {
                    const std::size_t entry = u16(p), index = u16(p + 4), size = u16(p + 6);
                    if (entry < 8 || entry > end - p || size > entry - 8)
                        break;
                    if (index < names.size() && names[index] == u"ResultType" && size >= 1) {
                        found.emplace_back(column, b[p + 8]);
                        if (found.size() >= most)
                            return found;
                    }
                    p += entry;
                }
            }
        }
        at = end;
    }
    return found;
}

}  // namespace

FieldType fieldTypeOf(std::uint8_t jetType)
{
    switch (jetType) {
    case typeBoolean:
        return FieldType::Boolean;
    case typeByte:
    case typeInt:
    case typeLong:
    case typeBigInt:
        return FieldType::Integer;
    case typeFloat:
    case typeDouble:
    case typeNumeric:
        return FieldType::Real;
    case typeMoney:
        return FieldType::Currency;
    case typeDateTime:
    case typeExtDateTime:
        return FieldType::DateTime;
    case typeText:
    case typeMemo:
        return FieldType::Text;
    case typeBinary:
    case typeOle:
    case typeBigBinary:
        return FieldType::Binary;
    default:
        return FieldType::Other;
    }
}

JetDatabase::JetDatabase(FileBytes bytes) : file_(std::move(bytes))
{
    if (file_.jet3()) {
        const unsigned codePage = jet3CodePage(file_.codePage());
        codePage_ = std::make_unique<CodePageDecoder>(codePage);
        if (!codePage_->usable()) {
            Text detail(texts::accessUnknownCodePageBefore);
            detail += engine::decimal(codePage);
            detail += texts::accessUnknownCodePageAfter;
            throw DataError(DataErrorCode::Damaged, std::move(detail));
        }
    }

    JetTableDef catalog;
    std::vector<std::vector<Value>> rows;
    try {
        catalog = readDefinition(catalogPage);
        rows = readRows(catalog);
    } catch (const DataError &e) {
        rethrowWithin(e, texts::accessBadCatalog, {});
    }
    // The columns the catalog is read by, found by name and of their known types.
    auto columnIndex = [&](TextView name, std::uint8_t type) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < catalog.columns.size(); ++i)
            if (engine::equalsIgnoreCase(catalog.columns[i].name, name) &&
                catalog.columns[i].type == type)
                return i;
        return std::nullopt;
    };
    const auto idColumn = columnIndex(u"Id", typeLong);
    const auto nameColumn = columnIndex(u"Name", typeText);
    const auto typeColumn = columnIndex(u"Type", typeInt);
    const auto flagsColumn = columnIndex(u"Flags", typeLong);
    const auto propertiesColumn = columnIndex(u"LvProp", typeOle);
    std::vector<const Value *> tableProperties;  // each table's property block, as hex
    if (!idColumn || !nameColumn || !typeColumn)
        badFile(texts::accessBadCatalog);

    for (const auto &row : rows) {
        const Value &id = row[*idColumn], &name = row[*nameColumn], &type = row[*typeColumn];
        if (!id || !name || !type)
            continue;
        const long long typeValue = integerOf(type);
        const long long idValue = integerOf(id);
        const auto flags =
            static_cast<std::uint32_t>(flagsColumn ? integerOf(row[*flagsColumn]) : 0);
        if (typeValue == objectQuery) {
            // Select queries are the provider's views; action, union and pass-through queries
            // (a kind in the flags' high nibble) and the ones Access keeps for its forms are not.
            if ((flags & 0xF0) == 0 && (flags & (flagJetSystem | flagAccessSystem)) == 0) {
                views_.push_back({*name, static_cast<std::int32_t>(idValue)});
                listed_.push_back({*name, ObjectKind::View, views_.size() - 1});
            }
            continue;
        }
        if (typeValue != objectTable)
            continue;  // linked tables, containers, forms, ...
        const auto page = static_cast<std::uint32_t>(idValue & objectIdPageMask);
        if (page >= file_.pageCount() || file_.pageType(page) != pageTableDef)
            throw DataError(DataErrorCode::Damaged, Text(texts::accessBadCatalog), inTable(*name));
        tables_.push_back({*name, page});
        tableProperties.push_back(propertiesColumn ? &row[*propertiesColumn] : nullptr);
        if (flags & flagJetSystem)
            listed_.push_back({*name, ObjectKind::SystemTable, tables_.size() - 1});
        else if (!(flags & flagAccessSystem))
            listed_.push_back({*name, ObjectKind::Table, tables_.size() - 1});
    }
    std::stable_sort(listed_.begin(), listed_.end(),
                     [](const ListedObject &a, const ListedObject &b) {
                         if (a.kind != b.kind)
                             return a.kind < b.kind;
                         return compareNames(a.name, b.name) < 0;
                     });

    bool catalogListed = false;
    for (const CatalogTable &t : tables_) {
        try {
            if (t.definitionPage == catalogPage && !catalogListed) {
                catalogListed = true;
                definitions_.push_back(catalog);
                continue;
            }
            definitions_.push_back(readDefinition(t.definitionPage));
            if (const Value *properties = tableProperties[&t - tables_.data()])
                applyResultTypes(definitions_.back(), *properties);
        } catch (const DataError &e) {
            rethrowWithin(e, {}, t.name);
        }
    }
}

void JetDatabase::applyResultTypes(JetTableDef &table, const Value &propertiesHex)
{
    // A calculated column's entry gives the type the expression is stored under; the value
    // itself has the result type that the column's properties name.
    const bool calculated = std::any_of(table.columns.begin(), table.columns.end(),
                                        [](const JetColumn &c) { return c.calculated; });
    if (!calculated || !propertiesHex)
        return;
    std::vector<unsigned char> bytes(propertiesHex->size() / 2);
    auto nibble = [](char16_t h) { return h <= u'9' ? h - u'0' : h - u'A' + 10; };
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(16 * nibble((*propertiesHex)[2 * i]) +
                                              nibble((*propertiesHex)[2 * i + 1]));
    for (const auto &[name, type] : resultTypes(bytes, 2 * table.columns.size()))
        for (JetColumn &c : table.columns)
            if (c.calculated && engine::equalsIgnoreCase(c.name, name) &&
                fieldTypeOf(type) != FieldType::Other)
                c.type = type;
}

Text JetDatabase::text(Bytes bytes)
{
    return codePage_ ? codePage_->decode(bytes) : decodeJet4Text(bytes);
}

void JetDatabase::charge(std::size_t bytes)
{
    if (!charging_)
        return;
    if (bytes > budget_)
        throw DataError(DataErrorCode::TooLarge, Text(texts::accessTooMuchData));
    budget_ -= bytes;
}

void JetDatabase::chargeText(const Value &value)
{
    // Short texts live inside the value itself; longer ones take their characters again.
    if (value && value->size() > 7)
        charge(2 * (value->size() + 1));
}

std::optional<std::size_t> JetDatabase::tableIndex(TextView name) const
{
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i].name == name)
            return i;
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (engine::equalsIgnoreCase(tables_[i].name, name))
            return i;
    return std::nullopt;
}

JetTableDef JetDatabase::readDefinition(std::uint32_t firstPage)
{
    const TableDefLayout &L = file_.jet3() ? jet3Layout : jet4Layout;
    const TextView bad = texts::accessBadTableDef;

    // The definition, continued on further pages past their 8-byte headers.
    std::vector<unsigned char> buf;
    std::size_t continued = 0;
    for (std::uint32_t pageNumber = firstPage;;) {
        const Bytes p = file_.page(pageNumber);
        if (p[0] != pageTableDef || !definitionPages_.insert(pageNumber).second)
            badFile(bad);
        buf.insert(buf.end(), p.begin() + (buf.empty() ? 0 : tableDefContinuationHeader), p.end());
        const std::uint32_t next = readU32(p, tableDefNextPageAt, bad);
        if (next == 0)
            break;
        if (++continued >= maxDefinitionPages)
            badFile(bad);
        pageNumber = next;
    }
    const Bytes b(buf.data(), buf.size());

    JetTableDef def;
    def.page = firstPage;
    def.varColumns = readU16(b, L.varColumns, bad);
    const std::size_t columnCount = readU16(b, L.columnCount, bad);
    const std::size_t realIndexes = readU32(b, L.realIndexCount, bad);
    if (columnCount > maxColumns || realIndexes > b.size())
        badFile(bad);
    std::size_t at = L.columnsStart + realIndexes * L.realIndexEntry;
    const Bytes descriptors = slice(b, at, columnCount * L.columnEntry, bad);
    at += columnCount * L.columnEntry;
    for (std::size_t i = 0; i < columnCount; ++i) {
        const Bytes d = descriptors.subspan(i * L.columnEntry, L.columnEntry);
        JetColumn c;
        c.type = d[L.colType];
        c.number = readU16(d, L.colNumber, bad);
        c.varIndex = readU16(d, L.colVarIndex, bad);
        c.scale = d[L.colScale];
        c.fixed = (d[L.colFlags] & colFixedLength) != 0;
        c.calculated = !file_.jet3() && (d[colExtFlagsAt] & colExtCalculated) != 0;
        c.fixedOffset = readU16(d, L.colFixedOffset, bad);
        c.length = readU16(d, L.colLength, bad);
        def.columns.push_back(std::move(c));
    }
    for (JetColumn &c : def.columns) {
        const std::size_t length = L.nameLengthSize == 1 ? readU8(b, at, bad) : readU16(b, at, bad);
        at += L.nameLengthSize;
        c.name = text(slice(b, at, length, bad));
        at += length;
    }
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const JetColumn &x, const JetColumn &y) { return x.number < y.number; });
    def.dataPages = ownedPages(firstPage, readU32(b, L.ownedPagesMap, bad));
    return def;
}

std::vector<std::uint32_t> JetDatabase::ownedPages(std::uint32_t tdefPage, std::uint32_t mapPointer)
{
    const TextView bad = texts::accessBadUsageMap;
    const Bytes map = file_.pointedRow(mapPointer, bad);
    std::vector<std::uint32_t> candidates;
    auto addBits = [&](Bytes bits, std::uint64_t firstPage) {
        for (std::size_t j = 0; j < bits.size(); ++j) {
            if (bits[j] == 0)
                continue;
            for (unsigned k = 0; k < 8; ++k) {
                if (!((bits[j] >> k) & 1))
                    continue;
                const std::uint64_t pg = firstPage + 8 * j + k;
                if (pg >= file_.pageCount())
                    file_.page(
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(pg, 0xFFFFFFFFu)));
                candidates.push_back(static_cast<std::uint32_t>(pg));
            }
        }
    };
    if (map.empty())
        badFile(bad);
    if (map[0] == usageMapInline) {
        const std::uint32_t start = readU32(map, 1, bad);
        addBits(map.subspan(std::min(usageMapInlineBitsAt, map.size())), start);
    } else if (map[0] == usageMapReference) {
        const std::uint64_t pagesPerBitmap = (file_.pageSize() - usageBitmapBitsAt) * 8;
        for (std::size_t slot = 0; 1 + 4 * slot + 4 <= map.size(); ++slot) {
            const std::uint32_t bitmapPage = readU32(map, 1 + 4 * slot, bad);
            if (bitmapPage == 0)
                continue;
            const Bytes bp = file_.page(bitmapPage);
            if (bp[0] != pageUsageBitmap || !bitmapPages_.insert(bitmapPage).second)
                badFile(bad);
            addBits(bp.subspan(usageBitmapBitsAt), slot * pagesPerBitmap);
        }
    } else {
        badFile(bad);
    }
    std::vector<std::uint32_t> pages;
    for (std::uint32_t pg : candidates) {
        const Bytes p = file_.page(pg);
        if (p[0] == pageData && readU32(p, dataPageOwnerAt, bad) == tdefPage)
            pages.push_back(pg);
        else if (++strayMapPages_ > 4 * std::size_t(file_.pageCount()) + 65536)
            badFile(bad);  // maps that name page after page of other tables
    }
    return pages;
}

Bytes JetDatabase::rowBytes(Bytes p, unsigned slot, bool &present) const
{
    present = false;
    const StoredRow stored = file_.row(p, slot);
    if (stored.deleted)
        return {};
    Bytes bytes = stored.bytes;
    if (stored.overflow)
        bytes = file_.pointedRow(readU32(bytes, 0, texts::accessBadRow), texts::accessBadRow);
    present = !bytes.empty();
    return bytes;
}

template <class Visit>
void JetDatabase::eachRow(const JetTableDef &table, const ColumnRead *modes, Visit visit)
{
    // Stored bytes may be used many times over (long values and moved rows are reached by
    // pointers, and many rows may point at one), so what is built from them, not what is read,
    // is held to a multiple of the file's size and to an absolute cap.
    constexpr std::size_t floor = std::size_t(64) << 20;
    constexpr std::uint64_t cap = std::uint64_t(4) << 30;
    budget_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(floor + std::uint64_t(file_.fileSize()) * 128, cap));
    charging_ = true;
    std::vector<Value> values;
    for (std::size_t at = 0; at < table.dataPages.size(); ++at) {
        const Bytes p = file_.page(table.dataPages[at]);
        const unsigned n = file_.rowCount(p);
        for (unsigned i = 0; i < n; ++i) {
            bool present = false;
            const Bytes bytes = rowBytes(p, i, present);
            if (!present)
                continue;
            readRow(table, bytes, values, modes);
            visit(RowPlace{static_cast<std::uint32_t>(at), i}, values);
            charge(sizeof(std::vector<Value>));
        }
    }
}

std::vector<std::vector<Value>> JetDatabase::readRows(const JetTableDef &table)
{
    std::vector<std::vector<Value>> rows;
    eachRow(table, nullptr, [&rows](RowPlace, std::vector<Value> &values) {
        rows.push_back(std::move(values));
        values = {};
    });
    return rows;
}

std::size_t JetDatabase::storedRowCount(const JetTableDef &table) const
{
    // Counted without the checks that reading the rows makes (a count the page cannot hold
    // counts what it can), so that whatever is wrong is found where the rows are read.
    const std::size_t at = file_.rowCountAt();
    std::size_t n = 0;
    for (const std::uint32_t pg : table.dataPages) {
        const Bytes p = file_.page(pg);
        if (p.size() >= at + 2)
            n += std::min<std::size_t>(loadLE16(p.data() + at), (p.size() - at - 2) / 2);
    }
    return n;
}

void JetDatabase::scanRows(const JetTableDef &table, const std::vector<ColumnRead> &modes,
                           const std::function<void(RowPlace, std::vector<Value> &)> &visit)
{
    eachRow(table, modes.data(), visit);
}

void JetDatabase::readRowAt(const JetTableDef &table, RowPlace place,
                            const std::vector<ColumnRead> &modes, std::vector<Value> &values)
{
    const Bytes p = file_.page(table.dataPages.at(place.page));
    bool present = false;
    const Bytes bytes = rowBytes(p, place.slot, present);
    charging_ = false;
    try {
        readRow(table, bytes, values, modes.data());
    } catch (...) {
        charging_ = true;
        throw;
    }
    charging_ = true;
}

void JetDatabase::readRow(const JetTableDef &table, Bytes row, std::vector<Value> &values,
                          const ColumnRead *modes)
{
    const TableDefLayout &L = file_.jet3() ? jet3Layout : jet4Layout;
    const TextView bad = texts::accessBadRow;
    const std::size_t len = row.size();
    const std::size_t countSize = L.rowColumnCountSize;
    const std::size_t rowColumns = countSize == 1 ? readU8(row, 0, bad) : readU16(row, 0, bad);
    const std::size_t maskLength = (rowColumns + 7) / 8;
    if (countSize + maskLength > len)
        badFile(bad);
    const Bytes mask = row.subspan(len - maskLength);

    // Variable offsets, the last entry being the end of the variable data.
    std::vector<std::size_t> &offsets = offsets_;
    offsets.clear();
    std::size_t dataEnd = len - maskLength;  // first byte past the value area
    if (table.varColumns > 0) {
        if (file_.jet3()) {
            const std::size_t rowVar = readU8(row, len - maskLength - 1, bad);
            std::size_t jumps = (len - 1) / 256;
            if (len < maskLength + 2 + jumps + rowVar + countSize)
                badFile(bad);
            const std::size_t firstEntry = len - maskLength - 2 - jumps;
            const std::size_t lowest = firstEntry - rowVar;
            // The jump table may end in a dummy entry that no offset uses.
            const std::size_t usable = lowest / 256 < jumps ? jumps - 1 : jumps;
            std::size_t used = 0;
            for (std::size_t i = 0; i <= rowVar; ++i) {
                while (used < usable && row[len - maskLength - 2 - used] == i)
                    ++used;
                offsets.push_back(row[firstEntry - i] + 256 * used);
            }
            dataEnd = lowest;
        } else {
            if (len < countSize + maskLength + 2)
                badFile(bad);
            const std::size_t rowVar = readU16(row, len - maskLength - 2, bad);
            const std::size_t tableBytes = 2 * (rowVar + 1);
            if (len - maskLength - 2 < countSize + tableBytes)
                badFile(bad);
            for (std::size_t i = 0; i <= rowVar; ++i)
                offsets.push_back(readU16(row, len - maskLength - 4 - 2 * i, bad));
            dataEnd = len - maskLength - 2 - tableBytes;
        }
    }
    const std::size_t rowVarColumns = offsets.empty() ? 0 : offsets.size() - 1;

    charge(sizeof(Value) * table.columns.size());
    values.resize(table.columns.size());
    for (std::size_t column = 0; column < table.columns.size(); ++column) {
        const JetColumn &c = table.columns[column];
        const ColumnRead mode = modes ? modes[column] : ColumnRead::Decode;
        Value &value = values[column];
        if (mode == ColumnRead::Skip) {
            value.reset();
            continue;
        }
        const bool present =
            c.number < rowColumns && ((mask[c.number / 8] >> (c.number % 8)) & 1) != 0;
        // A calculated Yes/No keeps its value in the row like any other calculated value.
        if (c.type == typeBoolean && !c.calculated) {
            value = Text(present ? u"1" : u"0");
            continue;
        }
        if (!present) {
            value.reset();
            continue;
        }
        Bytes data;
        if (c.fixed) {
            std::size_t size = c.calculated ? 0 : fixedSizeOf(c.type);
            if (size == 0)
                size = c.length;
            const std::size_t start = countSize + c.fixedOffset;
            if (start > dataEnd || dataEnd - start < size)
                badFile(bad);
            data = row.subspan(start, size);
        } else {
            if (c.varIndex >= rowVarColumns) {
                value.reset();
                continue;
            }
            const std::size_t start = offsets[c.varIndex], end = offsets[c.varIndex + 1];
            if (start < countSize || start > end || end > dataEnd)
                badFile(bad);
            data = row.subspan(start, end - start);
        }
        if (!c.calculated && readPlain(c, data, mode, value))
            continue;
        value = c.calculated ? decodeCalculated(c, data) : decodeValue(c, data);
        chargeText(value);
        if (mode == ColumnRead::Check)
            value.reset();
    }
}

namespace {

bool integerType(std::uint8_t type)
{
    return type == typeByte || type == typeInt || type == typeLong || type == typeComplex ||
           type == typeBigInt;
}

}  // namespace

bool JetDatabase::readPlain(const JetColumn &c, Bytes data, ColumnRead mode, Value &value)
{
    // Text and whole numbers, the bulk of any table, are measured without being built, and
    // built into the room the value already has; charged as chargeText charges them.
    auto chargeLength = [this](std::size_t length) {
        if (length > 7)
            charge(2 * (length + 1));
    };
    if (c.type == typeText && !codePage_) {
        if (mode == ColumnRead::Check) {
            chargeLength(jet4TextLength(data));
            value.reset();
            return true;
        }
        if (!value)
            value.emplace();
        decodeJet4TextInto(data, *value);
        chargeLength(value->size());
        return true;
    }
    if (integerType(c.type)) {
        const std::size_t need = fixedSizeOf(c.type);
        if (need > data.size())
            badFile(texts::accessBadRow);
        const std::int64_t n = c.type == typeByte ? data[0] : signedLE(data, need);
        if (mode == ColumnRead::Check) {
            chargeLength(integerLength(n));
            value.reset();
            return true;
        }
        if (!value)
            value.emplace();
        formatIntegerInto(n, *value);
        chargeLength(value->size());
        return true;
    }
    return false;
}

Value JetDatabase::decodeValue(const JetColumn &c, Bytes data)
{
    const std::size_t need = fixedSizeOf(c.type);
    if (need > data.size())
        badFile(texts::accessBadRow);
    switch (c.type) {
    case typeByte:
        return formatInteger(data[0]);
    case typeInt:
    case typeLong:
    case typeComplex:
    case typeBigInt:
        return formatInteger(signedLE(data, need));
    case typeMoney:
        return formatCurrency(signedLE(data, 8));
    case typeFloat:
        return formatSingle(loadLEFloat(data.data()));
    case typeDouble:
        return formatDouble(loadLEDouble(data.data()));
    case typeDateTime:
        return formatOleDate(loadLEDouble(data.data()));
    case typeNumeric:
        return formatNumeric(data.first<17>(), c.scale);
    case typeGuid:
        return formatGuid(data.first<16>());
    case typeExtDateTime: {
        Text t = formatExtendedDate(data);
        return t.empty() ? formatHex(data) : t;
    }
    case typeText:
        return text(data);
    case typeMemo: {
        const std::vector<unsigned char> v = longValue(data);
        return text(Bytes(v.data(), v.size()));
    }
    case typeOle: {
        const std::vector<unsigned char> v = longValue(data);
        return formatHex(Bytes(v.data(), v.size()));
    }
    default:
        return formatHex(data);
    }
}

namespace {

// The value proper behind a calculated column's prefix.
Bytes unwrapCalculated(Bytes stored)
{
    const TextView bad = texts::accessBadRow;
    const std::uint32_t length = readU32(stored, calculatedLengthAt, bad);
    if (stored.size() < calculatedValueAt)
        badFile(bad);
    return stored.subspan(calculatedValueAt,
                          std::min<std::size_t>(length, stored.size() - calculatedValueAt));
}

// A calculated Decimal: u16 length, u8 scale, u8 sign, then the magnitude in whole 4-byte
// units, the first 4 bytes swapped when the count is not a multiple of 8 and then each 8-byte
// run swapped. Given back in the stored Decimal's own 17-byte form.
std::array<unsigned char, 17> calculatedNumeric(Bytes v, unsigned &scale)
{
    const TextView bad = texts::accessBadRow;
    const std::size_t total = readU16(v, 0, bad);
    scale = readU8(v, 2, bad);
    const bool negative = readU8(v, 3, bad) != 0;
    const std::size_t available = v.size() - 2;
    std::size_t n = (total > 0 ? total : available);
    n = n < 2 ? 0 : std::min<std::size_t>((n - 2) / 4 * 4, 16);
    std::array<unsigned char, 16> magnitude{};  // big-endian once put right
    const Bytes raw = slice(v, 4, n, bad);
    std::copy(raw.begin(), raw.end(), magnitude.begin());
    std::size_t at = 0;
    if (n % 8 != 0) {
        std::reverse(magnitude.begin(), magnitude.begin() + 4);
        at = 4;
    }
    for (; at + 8 <= n; at += 8)
        std::reverse(magnitude.begin() + static_cast<std::ptrdiff_t>(at),
                     magnitude.begin() + static_cast<std::ptrdiff_t>(at + 8));
    std::array<unsigned char, 16> padded{};
    std::copy(magnitude.begin(), magnitude.begin() + static_cast<std::ptrdiff_t>(n),
              padded.begin() + static_cast<std::ptrdiff_t>(16 - n));
    std::array<unsigned char, 17> out{};
    out[0] = negative ? 0x80 : 0x00;
    for (std::size_t w = 0; w < 4; ++w)
        for (std::size_t k = 0; k < 4; ++k)
            out[1 + 4 * w + k] = padded[4 * w + 3 - k];
    return out;
}

}  // namespace

Value JetDatabase::decodeCalculated(const JetColumn &c, Bytes data)
{
    if (c.type == typeMemo) {
        const std::vector<unsigned char> v = longValue(data);
        return text(unwrapCalculated(Bytes(v.data(), v.size())));
    }
    const Bytes v = unwrapCalculated(data);
    switch (c.type) {
    case typeBoolean:
        return Text(!v.empty() && v[0] != 0 ? u"1" : u"0");
    case typeNumeric: {
        unsigned scale = 0;
        const auto numeric = calculatedNumeric(v, scale);
        return formatNumeric(numeric, scale);
    }
    case typeText:
        return text(v);
    default: {
        JetColumn plain = c;
        plain.calculated = false;
        return decodeValue(plain, v);
    }
    }
}

std::vector<unsigned char> JetDatabase::longValue(Bytes ref)
{
    const TextView bad = texts::accessBadLongValue;
    const std::uint32_t head = readU32(ref, 0, bad);
    const std::size_t length = head & longValueLengthMask;
    if (length > file_.fileSize())
        badFile(bad);
    charge(length);
    std::vector<unsigned char> out;
    switch (head >> 30) {
    case longValueInline: {
        const Bytes v = slice(ref, longValueReferenceSize, length, bad);
        out.assign(v.begin(), v.end());
        break;
    }
    case longValueSingle: {
        const Bytes v = file_.pointedRow(readU32(ref, 4, bad), bad);
        if (v.size() < length)
            badFile(bad);
        out.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(length));
        break;
    }
    case longValueChain: {
        std::uint32_t pointer = readU32(ref, 4, bad);
        std::unordered_set<std::uint32_t> seen;
        out.reserve(length);
        while (out.size() < length) {
            if (pointer == 0 || !seen.insert(pointer).second)
                badFile(bad);
            charge(16);
            const Bytes part = file_.pointedRow(pointer, bad);
            pointer = readU32(part, 0, bad);
            const std::size_t take = std::min(part.size() - 4, length - out.size());
            out.insert(out.end(), part.begin() + 4,
                       part.begin() + 4 + static_cast<std::ptrdiff_t>(take));
        }
        break;
    }
    default:
        badFile(bad);
    }
    return out;
}

// ---- Saved select queries -------------------------------------------------------------------

namespace {

// A column reference of a saved query: name, [name], table.name or [table].[name], or one of
// those ending in * for every column. Nothing when the expression is anything else.
struct ColumnReference {
    Text qualifier;  // empty when none is written
    Text name;       // empty for *
};

std::optional<ColumnReference> columnReference(TextView e)
{
    std::vector<Text> parts;
    std::size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (true) {
        while (i < e.size() && blank(e[i]))
            ++i;
        Text part;
        if (i < e.size() && e[i] == u'[') {
            const std::size_t close = e.find(u']', i + 1);
            if (close == TextView::npos || close == i + 1)
                return std::nullopt;
            part = Text(e.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (i < e.size() && e[i] == u'*') {
            part.push_back(u'*');
            ++i;
        } else {
            while (i < e.size()) {
                const char16_t c = e[i];
                const bool word = c == u'_' || (c >= u'0' && c <= u'9') ||
                                  (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80;
                if (!word)
                    break;
                part.push_back(c);
                ++i;
            }
            if (part.empty())
                return std::nullopt;
        }
        parts.push_back(std::move(part));
        while (i < e.size() && blank(e[i]))
            ++i;
        if (i == e.size())
            break;
        if (e[i] != u'.' && e[i] != u'!')
            return std::nullopt;
        ++i;
    }
    if (parts.empty() || parts.size() > 2)
        return std::nullopt;
    ColumnReference r;
    if (parts.size() == 2)
        r.qualifier = parts[0];
    if (parts.back() != u"*")
        r.name = parts.back();
    else if (parts.size() == 2 && parts[0] == u"*")
        return std::nullopt;
    return r;
}

bool numericField(std::uint8_t type)
{
    const FieldType t = fieldTypeOf(type);
    return t == FieldType::Integer || t == FieldType::Real || t == FieldType::Currency ||
           t == FieldType::Boolean;
}

}  // namespace

JetDatabase::ViewPlan JetDatabase::planView(std::size_t view)
{
    const View &v = views_.at(view);
    auto refuse = [&v]() -> DataError {
        Text detail(texts::accessViewBefore);
        detail += v.name;
        detail += texts::accessViewAfter;
        return DataError(DataErrorCode::UnsupportedQuery, std::move(detail));
    };
    const auto queries = tableIndex(queriesName);
    if (!queries)
        throw refuse();
    const JetTableDef &def = definitions_.at(*queries);
    std::vector<std::vector<Value>> rows;
    try {
        rows = readRows(def);
    } catch (const DataError &e) {
        rethrowWithin(e, {}, tables_[*queries].name);
    }
    auto column = [&](TextView name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (engine::equalsIgnoreCase(def.columns[i].name, name))
                return i;
        return std::nullopt;
    };
    const auto attributeColumn = column(u"Attribute"), objectColumn = column(u"ObjectId");
    const auto expressionColumn = column(u"Expression"), flagColumn = column(u"Flag");
    const auto name1Column = column(u"Name1"), name2Column = column(u"Name2");
    if (!attributeColumn || !objectColumn || !expressionColumn || !flagColumn || !name1Column ||
        !name2Column)
        throw refuse();

    bool select = false, star = false;
    std::optional<Text> table, alias;
    std::vector<std::pair<ColumnReference, Value>> outputs;  // reference, alias
    std::vector<std::pair<ColumnReference, bool>> order;
    for (const auto &row : rows) {
        if (!row[*objectColumn] || integerOf(row[*objectColumn]) != v.id)
            continue;
        const Value &expression = row[*expressionColumn];
        const Value &name1 = row[*name1Column];
        const long long flag = integerOf(row[*flagColumn]);
        switch (integerOf(row[*attributeColumn])) {
        case queryKind:
            select = flag == queryKindSelect;
            break;
        case queryFlags:
            // "Every column" and the owner's permissions leave the rows as they are;
            // DISTINCT, DISTINCTROW, TOP and PERCENT do not.
            if ((flag & ~static_cast<long long>(queryFlagStar | queryFlagOwnerAccess)) != 0)
                throw refuse();
            star = (flag & queryFlagStar) != 0;
            break;
        case queryInputTable:
            if (table || !name1 || expression)
                throw refuse();
            table = *name1;
            alias = row[*name2Column];
            break;
        case queryOutputColumn: {
            const auto ref = expression ? columnReference(*expression) : std::nullopt;
            if (!ref)
                throw refuse();
            outputs.emplace_back(*ref, name1);
            break;
        }
        case queryOrderBy: {
            const auto ref = expression ? columnReference(*expression) : std::nullopt;
            if (!ref || ref->name.empty())
                throw refuse();
            const bool descending = name1 && engine::equalsIgnoreCase(*name1, u"D");
            order.emplace_back(*ref, descending);
            break;
        }
        case queryEnd:
            break;
        default:  // parameters, joins, WHERE, GROUP BY, HAVING, another database
            throw refuse();
        }
    }
    if (!select || !table)
        throw refuse();
    const auto source = tableIndex(*table);
    if (!source)
        throw refuse();
    const JetTableDef &sourceDef = definitions_.at(*source);
    auto resolve = [&](const ColumnReference &ref) -> std::size_t {
        if (!ref.qualifier.empty() && !engine::equalsIgnoreCase(ref.qualifier, *table) &&
            !(alias && engine::equalsIgnoreCase(ref.qualifier, *alias)))
            throw refuse();
        for (std::size_t i = 0; i < sourceDef.columns.size(); ++i)
            if (engine::equalsIgnoreCase(sourceDef.columns[i].name, ref.name))
                return i;
        throw refuse();
    };

    ViewPlan plan;
    plan.table = *source;
    auto addAll = [&] {
        for (std::size_t i = 0; i < sourceDef.columns.size(); ++i) {
            plan.columns.push_back(i);
            plan.names.push_back(sourceDef.columns[i].name);
        }
    };
    if (star)
        addAll();
    for (const auto &[ref, outputAlias] : outputs) {
        if (ref.name.empty()) {
            addAll();
            continue;
        }
        const std::size_t i = resolve(ref);
        plan.columns.push_back(i);
        plan.names.push_back(outputAlias ? *outputAlias : sourceDef.columns[i].name);
    }
    if (plan.columns.empty())
        throw refuse();
    for (const auto &[ref, descending] : order)
        plan.order.emplace_back(resolve(ref), descending);
    return plan;
}

std::vector<FieldInfo> JetDatabase::viewFields(std::size_t view)
{
    const ViewPlan plan = planView(view);
    const JetTableDef &def = definitions_.at(plan.table);
    std::vector<FieldInfo> fields;
    for (std::size_t k = 0; k < plan.columns.size(); ++k)
        fields.push_back({plan.names[k], fieldTypeOf(def.columns[plan.columns[k]].type)});
    return fields;
}

TableData JetDatabase::readView(std::size_t view)
{
    const ViewPlan plan = planView(view);
    const JetTableDef &def = definitions_.at(plan.table);
    std::vector<std::vector<Value>> rows;
    try {
        rows = readRows(def);
    } catch (const DataError &e) {
        rethrowWithin(e, {}, tables_[plan.table].name);
    }
    // Access orders NULL before any value, numbers by value and text without regard to case;
    // a descending key turns all of that round. Equal keys keep the table's order.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        for (const auto &[column, descending] : plan.order) {
            const Value &x = descending ? b[column] : a[column];
            const Value &y = descending ? a[column] : b[column];
            if (!x || !y) {
                if (!x != !y)
                    return !x;
                continue;
            }
            int c = 0;
            if (numericField(def.columns[column].type)) {
                const double p = std::strtod(engine::toUtf8(*x).c_str(), nullptr);
                const double q = std::strtod(engine::toUtf8(*y).c_str(), nullptr);
                c = p < q ? -1 : (q < p ? 1 : 0);
            } else {
                c = compareCaseless(*x, *y);
            }
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    TableData data;
    for (std::size_t k = 0; k < plan.columns.size(); ++k)
        data.fields.push_back({plan.names[k], fieldTypeOf(def.columns[plan.columns[k]].type)});
    data.rows.reserve(rows.size());
    for (auto &row : rows) {
        charge(sizeof(std::vector<Value>) + sizeof(Value) * plan.columns.size());
        std::vector<Value> projected;
        projected.reserve(plan.columns.size());
        for (std::size_t k = 0; k < plan.columns.size(); ++k) {
            // A column named twice is copied from its first place; the others move.
            const auto first =
                std::find(plan.columns.begin(), plan.columns.begin() + k, plan.columns[k]);
            if (first != plan.columns.begin() + k) {
                const Value copy =
                    projected[static_cast<std::size_t>(first - plan.columns.begin())];
                chargeText(copy);
                projected.push_back(copy);
            } else {
                projected.push_back(std::move(row[plan.columns[k]]));
            }
        }
        data.rows.push_back(std::move(projected));
    }
    return data;
}

}  // namespace tongyin::datasource::jet
