#include "datasource/excel/ooxmlsheet.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

#include "datasource/excel/cellformat.h"
#include "datasource/excel/ooxmlmarkup.h"
#include "datasource/excel/ooxmlparts.h"
#include "datasource/texts.h"

namespace tongyin::datasource::excel {

using engine::DataErrorCode;

namespace {

constexpr std::uint32_t notShared = UINT32_MAX;

// No number, truth value, error or string index is written this long; a cell's text is
// bounded by the budget instead.
constexpr std::size_t maxValueBytes = 1 << 17;

bool is(std::string_view name, std::string_view what)
{
    return name.size() == what.size() && name[0] == what[0] && name == what;
}

SheetHandler::Type typeOf(const char *t)
{
    using Type = SheetHandler::Type;
    if (!t)
        return Type::Number;
    // Told apart by their first letters: this runs for every cell.
    switch (t[0]) {
    case 's':
        if (t[1] == 0)
            return Type::Shared;
        if (t[1] == 't' && t[2] == 'r' && t[3] == 0)
            return Type::String;
        break;
    case 'i':
        if (std::strcmp(t, "inlineStr") == 0)
            return Type::Inline;
        break;
    case 'b':
        if (t[1] == 0)
            return Type::Bool;
        break;
    case 'e':
        if (t[1] == 0)
            return Type::Error;
        break;
    case 'd':
        if (t[1] == 0)
            return Type::Date;
        break;
    default:
        break;
    }
    return Type::Number;
}

// A whole number of up to 15 digits without a leading zero reads as its own digits, which is
// what generalNumber makes of it; the rest goes the long way.
bool plainInteger(std::string_view v)
{
    if (v.empty() || v.size() > 15 || (v[0] == '0' && v.size() > 1))
        return false;
    for (const char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::uint64_t textBytes(std::size_t length)
{
    return length > 7 ? 2 * (std::uint64_t(length) + 1) : 0;
}

}  // namespace

void SheetHandler::startCell(const XML_Char **atts)
{
    if (row < 0)
        row = 0;
    const char *ref = nullptr, *t = nullptr, *s = nullptr;
    for (const XML_Char **a = atts; a && *a; a += 2) {
        const XML_Char *n = a[0];
        if (n[0] && n[1] == 0) {
            if (n[0] == 'r')
                ref = a[1];
            else if (n[0] == 't')
                t = a[1];
            else if (n[0] == 's')
                s = a[1];
        } else {
            const std::string_view local = localName(n);
            if (local == "r")
                ref = a[1];
            else if (local == "t")
                t = a[1];
            else if (local == "s")
                s = a[1];
        }
    }
    std::uint32_t r = 0, c = 0;
    if (ref && parseReference(ref, r, c)) {
        row = r;
        column = c;
        relative = false;
    } else {
        ++column;
    }
    if (relative) {
        maxRelativeRow = std::max(maxRelativeRow, row);
        cellBeforeRow = cellBeforeRow || !sawRow;
    }
    if ((!relative && row >= sheetRows) || column >= sheetColumns)
        throw DataError(DataErrorCode::TooLarge, Text(texts::excelSheetTooLarge));
    type = typeOf(t);
    style = toUnsigned(s);
    value.clear();
    hasValue = false;
    inCell = true;
}

void SheetHandler::start(std::string_view name, const XML_Char **atts)
{
    if (!inSheetData) {
        if (is(name, "sheetData"))
            ++inSheetData;
        return;
    }
    switch (name.size()) {
    case 1:
        if (name[0] == 'c') {
            startCell(atts);
        } else if (name[0] == 'v') {
            if (inCell) {
                ++inV;
                hasValue = true;
            }
        } else if (name[0] == 't') {
            if (inInline) {
                ++inT;
                run.clear();
                preserve = preservesSpace(atts);
            }
        }
        return;
    case 2:
        if (inCell && name == "is") {
            ++inInline;
            hasValue = true;
        }
        return;
    case 3:
        if (name == "row") {
            sawRow = true;
            const unsigned r = toUnsigned(attribute(atts, "r"));
            if (r >= 1 && r <= sheetRows) {
                row = std::int64_t(r) - 1;
                relative = false;
            } else {
                ++row;
            }
            column = -1;
        } else if (inInline && name == "rPh") {
            ++inPhonetic;
        }
        return;
    default:
        if (is(name, "sheetData"))
            ++inSheetData;
        return;
    }
}

void SheetHandler::end(std::string_view name)
{
    switch (name.size()) {
    case 1:
        if (name[0] == 'v') {
            if (inV)
                --inV;
        } else if (name[0] == 't') {
            if (inT) {
                --inT;
                if (inCell && !inPhonetic)
                    appendRun(value, run, preserve);
                run.clear();
            }
        } else if (name[0] == 'c') {
            if (inCell) {
                inCell = false;
                if (hasValue)
                    endCell();
            }
        }
        return;
    case 2:
        if (inInline && name == "is")
            --inInline;
        return;
    case 3:
        if (inPhonetic && name == "rPh")
            --inPhonetic;
        return;
    default:
        if (inSheetData && is(name, "sheetData"))
            --inSheetData;
        return;
    }
}

void SheetHandler::endCell()
{
    if (type == Type::Shared) {
        const unsigned index = toUnsigned(value.c_str(), 0xFFFFFFFF);
        const SharedStrings &strings = *context.strings;
        if (index < strings.size() && !strings.at(index).empty())
            keep(TextView(), index);
        return;
    }
    if (type == Type::Number && plainInteger(value)) {
        const std::vector<bool> &dateStyles = *context.dateStyles;
        if (!(style < dateStyles.size() && dateStyles[style])) {
            // The most common value of all: its digits as they are, in a buffer kept for
            // the next one.
            digits.assign(value.begin(), value.end());
            keep(digits, notShared);
            return;
        }
    }
    keep(cellText(), notShared);
}

void SheetHandler::keep(TextView text, std::uint32_t shared)
{
    if (!pending) {
        if (shared != notShared)
            grid->setShared(std::uint32_t(row), std::uint32_t(column), shared);
        else
            grid->set(std::uint32_t(row), std::uint32_t(column), text);
        return;
    }
    if (shared == notShared && text.empty())
        return;
    // A row this far from the piece's start is past the sheet's last whatever came before.
    if (relative && row >= sheetRows)
        throw DataError(DataErrorCode::TooLarge, Text(texts::excelSheetTooLarge));
    // What the grid would refuse, no piece keeps beyond it either.
    const std::uint64_t bytes =
        sizeof(PendingCells::Cell) + (shared == notShared
                                          ? 2 * std::uint64_t(text.size())
                                          : textBytes(context.strings->at(shared).size()));
    // Taken from the pieces' common account a run at a time: the threads seldom meet there.
    if (pending->bytes + bytes > pending->reserved) {
        const std::uint64_t run = std::max<std::uint64_t>(bytes, 1 << 20);
        if (pendingBytes->fetch_add(run, std::memory_order_relaxed) + run > context.budgetBytes)
            MemoryBudget::refuse();
        pending->reserved += run;
    }
    pending->bytes += bytes;
    PendingCells::Cell cell{std::uint32_t(row), std::uint32_t(column), shared};
    if (relative)
        cell.row |= PendingCells::flag;
    if (shared == notShared) {
        cell.column |= PendingCells::flag;
        cell.value = std::uint32_t(pending->ends.size());
        pending->texts.append(text);
        pending->ends.push_back(std::uint32_t(pending->texts.size()));
    }
    pending->cells.push_back(cell);
}

void SheetHandler::text(std::string_view s)
{
    if (!inCell)
        return;
    // An inline string is its <is> alone, whatever <v> the cell also carries.
    if (inV && type != Type::Inline)
        value.append(s);
    else if (inT && !inPhonetic)
        run.append(s);
    else
        return;
    const std::size_t held = value.size() + run.size();
    if (type == Type::String || type == Type::Inline) {
        // Held as UTF-8 and then as UTF-16 before the grid counts it.
        if (3 * std::uint64_t(held) > context.budgetBytes)
            MemoryBudget::refuse();
    } else if (held > maxValueBytes) {
        throw DataError(DataErrorCode::TooLarge, Text(texts::excelValueTooLong));
    }
}

Text SheetHandler::cellText() const
{
    switch (type) {
    case Type::Shared:
        return Text();
    case Type::String:
    case Type::Inline:
        return unescapeXstring(value);
    case Type::Bool:
        return Text(toUnsigned(value.c_str()) != 0 || value == "true" ? texts::excelTrue
                                                                      : texts::excelFalse);
    case Type::Error:
        return engine::fromUtf8(value);
    case Type::Date: {
        // An ISO date-time written as text: shown as the other dates are.
        Text t = engine::fromUtf8(value);
        if (const auto p = t.find(u'T'); p != Text::npos)
            t[p] = u' ';
        if (const auto p = t.find_first_of(u".Z+", 10); p != Text::npos && t.size() > 10)
            t.resize(p);
        if (t.size() > 10 && t.compare(10, Text::npos, u" 00:00:00") == 0)
            t.resize(10);
        return t;
    }
    case Type::Number:
        break;
    }
    const std::vector<bool> &dateStyles = *context.dateStyles;
    const bool isDate = style < dateStyles.size() && dateStyles[style];
    if (!isDate && plainInteger(value))
        return Text(value.begin(), value.end());
    std::size_t b = 0, e = value.size();
    while (b < e && static_cast<unsigned char>(value[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(value[e - 1]) <= ' ')
        --e;
    double number = 0;
    const auto res = std::from_chars(value.data() + b, value.data() + e, number);
    if (b == e)
        return Text();
    if (res.ec != std::errc() || res.ptr != value.data() + e)
        return engine::fromUtf8(value);
    if (isDate)
        return dateSerial(number, context.date1904);
    return generalNumber(number);
}

}  // namespace tongyin::datasource::excel
