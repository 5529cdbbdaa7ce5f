#include "engine/inventorytables.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "engine/charactermarks.h"
#include "engine/texts.h"

namespace tongyin::engine {

namespace {

// Each distinct entry's first position in the list; later copies of an entry are not indexed.
std::unordered_map<TextView, std::size_t> positions(const TextColumn &list)
{
    std::unordered_map<TextView, std::size_t> at;
    at.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        at.try_emplace(list[i], i);
    return at;
}

std::optional<std::size_t> find(const std::unordered_map<TextView, std::size_t> &at, TextView value)
{
    const auto it = at.find(value);
    if (it == at.end())
        return std::nullopt;
    return it->second;
}

constexpr std::size_t noRow = SIZE_MAX;

// For each code of the key's dictionary, the list position of its value (noRow for a value
// the list lacks).
std::vector<std::size_t> rowsOfCodes(const RecordStore &store, Key key,
                                     const std::unordered_map<TextView, std::size_t> &at)
{
    const KeyDictionary &d = store.keys[static_cast<int>(key)];
    std::vector<std::size_t> rows(d.values.size(), noRow);
    for (std::size_t c = 0; c < d.values.size(); ++c)
        if (const auto row = find(at, d.values[c]))
            rows[c] = *row;
    return rows;
}

// A field of a TAB-separated line: the separators it might contain become spaces.
Text field(TextView text)
{
    Text out(text);
    for (char16_t &c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

TextView lineName(InventoryKind kind)
{
    switch (kind) {
    case InventoryKind::Initial:
        return texts::inventoryLineInitial;
    case InventoryKind::Final:
        return texts::inventoryLineFinal;
    case InventoryKind::Tone:
        break;
    }
    return texts::inventoryLineTone;
}

}  // namespace

std::vector<InventoryRow> inventoryRows(const SyllableTable &table, const TextColumn &order,
                                        InventoryKind kind, std::size_t maxExamples)
{
    std::vector<InventoryRow> rows(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rows[i].value = order[i];
    const auto at = positions(order);
    const RecordStore &store = table.store();
    const Key key = keyOf(kind);
    const std::vector<std::size_t> rowOf = rowsOfCodes(store, key, at);
    std::vector<std::unordered_set<TextView>> seen(order.size());

    for (std::size_t r = 0; r < store.size(); ++r) {
        const std::size_t row = rowOf[store.code(key, r)];
        if (row == noRow)
            continue;
        InventoryRow &out = rows[row];
        ++out.count;
        const TextView character = readCharacterMarks(store.character(r)).base;
        if (out.examples.size() < maxExamples && !isBlank(character) &&
            seen[row].insert(character).second)
            out.examples.emplace_back(character);
    }
    for (std::size_t i = 0; i < order.size(); ++i)
        if (const std::size_t first = at.at(order[i]); first != i)
            rows[i] = rows[first];
    return rows;
}

std::vector<ClassGroup> groupByMedialClass(const TextColumn &finals)
{
    std::vector<ClassGroup> groups;
    for (MedialClass c : medialClasses) {
        ClassGroup g{c, {}};
        for (std::size_t i = 0; i < finals.size(); ++i)
            if (medialClass(finals[i]) == c)
                g.entries.push_back(i);
        if (!g.entries.empty())
            groups.push_back(std::move(g));
    }
    return groups;
}

TextView medialClassName(MedialClass c)
{
    switch (c) {
    case MedialClass::Open:
        return texts::medialClassOpen;
    case MedialClass::Even:
        return texts::medialClassEven;
    case MedialClass::Closed:
        return texts::medialClassClosed;
    case MedialClass::Round:
        return texts::medialClassRound;
    case MedialClass::Other:
        break;
    }
    return texts::medialClassOther;
}

// ---- 声韵配合表 -------------------------------------------------------------------------------

std::size_t CombinationTable::count(std::size_t row, std::size_t column, std::size_t tone) const
{
    const auto it = cells.find(cellIndex(row, column, tone));
    return it == cells.end() ? 0 : it->second.count;
}

const Text &CombinationTable::example(std::size_t row, std::size_t column, std::size_t tone) const
{
    static const Text none;
    const auto it = cells.find(cellIndex(row, column, tone));
    return it == cells.end() ? none : it->second.example;
}

std::size_t CombinationTable::cellCount(std::size_t row, std::size_t column) const
{
    std::size_t n = 0;
    for (std::size_t t = 0; t < tones.size(); ++t)
        n += count(row, column, t);
    return n;
}

CombinationTable combinationTable(const SyllableTable &table, const OrderLists &orders,
                                  bool groupByClass)
{
    CombinationTable out;
    out.initials = orders.initialOrder;
    out.tones = orders.toneOrder;
    if (groupByClass) {
        for (const ClassGroup &g : groupByMedialClass(orders.finalOrder)) {
            out.groups.push_back({g.medialClass, out.finals.size(), g.entries.size()});
            for (std::size_t i : g.entries)
                out.finals.push_back(orders.finalOrder[i]);
        }
    } else {
        out.finals = orders.finalOrder;
        if (!out.finals.empty())
            out.groups.push_back({std::nullopt, 0, out.finals.size()});
    }

    // Every list position of each code's value, so that a value listed twice shows the same
    // cells twice.
    const RecordStore &store = table.store();
    auto positionsOfCodes = [&](Key key, const TextColumn &list) {
        std::unordered_map<TextView, std::vector<std::size_t>> at;
        for (std::size_t i = 0; i < list.size(); ++i)
            at[list[i]].push_back(i);
        const KeyDictionary &d = store.keys[static_cast<int>(key)];
        std::vector<std::vector<std::size_t>> byCode(d.values.size());
        for (std::size_t c = 0; c < d.values.size(); ++c)
            if (const auto it = at.find(d.values[c]); it != at.end())
                byCode[c] = it->second;
        return byCode;
    };
    const auto initialAt = positionsOfCodes(Key::Initial, out.initials);
    const auto finalAt = positionsOfCodes(Key::Final, out.finals);
    const auto toneAt = positionsOfCodes(Key::Tone, out.tones);
    for (std::size_t r = 0; r < store.size(); ++r) {
        const auto &is = initialAt[store.code(Key::Initial, r)];
        const auto &fs = finalAt[store.code(Key::Final, r)];
        const auto &ts = toneAt[store.code(Key::Tone, r)];
        if (is.empty() || fs.empty() || ts.empty())
            continue;
        const TextView character = readCharacterMarks(store.character(r)).base;
        for (std::size_t i : is)
            for (std::size_t f : fs)
                for (std::size_t t : ts) {
                    CombinationTable::Cell &cell = out.cells[out.cellIndex(i, f, t)];
                    ++cell.count;
                    if (cell.example.empty() && !isBlank(character))
                        cell.example = Text(character);
                }
    }
    return out;
}

std::vector<ColumnGroup> splitColumns(const CombinationTable &table, std::size_t maxColumns)
{
    std::vector<ColumnGroup> pages;
    if (table.finals.empty())
        return pages;
    if (maxColumns == 0) {
        pages.push_back({std::nullopt, 0, table.finals.size()});
        return pages;
    }
    std::optional<ColumnGroup> open;
    auto flush = [&] {
        if (open)
            pages.push_back(*open);
        open.reset();
    };
    for (const ColumnGroup &g : table.groups) {
        if (g.size > maxColumns) {
            flush();
            for (std::size_t at = 0; at < g.size; at += maxColumns)
                pages.push_back({g.medialClass, g.first + at, std::min(maxColumns, g.size - at)});
            continue;
        }
        if (open && open->size + g.size > maxColumns)
            flush();
        if (!open) {
            open = g;
        } else {
            open->size += g.size;
            if (open->medialClass != g.medialClass)
                open->medialClass.reset();  // a page of several classes belongs to none
        }
    }
    flush();
    return pages;
}

// ---- The command-line texts -----------------------------------------------------------------

Text formatInventoryLines(InventoryKind kind, const std::vector<InventoryRow> &rows)
{
    Text out;
    for (const InventoryRow &row : rows) {
        if (!out.empty())
            out += u"\r\n";
        out += lineName(kind);
        out += u'\t';
        out += field(row.value);
        out += u'\t';
        out += decimal(row.count);
        out += u'\t';
        for (const Text &c : row.examples)
            out += field(c);
    }
    return out;
}

Text formatInventories(const SyllableTable &table, const OrderLists &orders,
                       std::size_t maxExamples)
{
    const std::pair<InventoryKind, const TextColumn *> lists[] = {
        {InventoryKind::Initial, &orders.initialOrder},
        {InventoryKind::Final, &orders.finalOrder},
        {InventoryKind::Tone, &orders.toneOrder},
    };
    Text out;
    for (const auto &[kind, order] : lists) {
        const Text lines =
            formatInventoryLines(kind, inventoryRows(table, *order, kind, maxExamples));
        if (lines.empty())
            continue;
        if (!out.empty())
            out += u"\r\n";
        out += lines;
    }
    return out;
}

std::optional<Text> combinationsTooLarge(const OrderLists &orders, std::size_t maxCells)
{
    const std::size_t rows = orders.initialOrder.size(), columns = orders.finalOrder.size();
    if (columns == 0 || rows <= maxCells / columns)
        return std::nullopt;
    Text message(texts::combinationsTooLargeBefore);
    message += decimal(rows);
    message += texts::combinationsTooLargeTimes;
    message += decimal(columns);
    message += texts::combinationsTooLargeCells;
    message += decimal(rows * columns);
    message += texts::combinationsTooLargeLimit;
    message += decimal(maxCells);
    message += texts::combinationsTooLargeAfter;
    return message;
}

Text formatCombinations(const CombinationTable &table, CellContent content)
{
    Text out(texts::combinationCorner);
    for (const Text &f : table.finals) {
        out += u'\t';
        out += field(f);
    }
    for (std::size_t i = 0; i < table.initials.size(); ++i) {
        out += u"\r\n";
        out += field(table.initials[i]);
        for (std::size_t f = 0; f < table.finals.size(); ++f) {
            out += u'\t';
            if (content == CellContent::Counts) {
                if (const std::size_t n = table.cellCount(i, f))
                    out += decimal(n);
                continue;
            }
            for (std::size_t t = 0; t < table.tones.size(); ++t) {
                if (table.count(i, f, t) == 0)
                    continue;
                out += u'[';
                out += field(table.tones[t]);
                out += u']';
                out += field(table.example(i, f, t));
            }
        }
    }
    return out;
}

}  // namespace tongyin::engine
