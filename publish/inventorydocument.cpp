#include "publish/inventorydocument.h"

#include <algorithm>
#include <functional>

#include "engine/texts.h"
#include "publish/syllabary.h"
#include "publish/texts.h"

namespace tongyin::publish {

using engine::InventoryKind;

namespace {

Runs ipa(TextView text)
{
    Runs runs;
    if (!text.empty())
        runs.push_back(Run{Text(text), Face::Ipa});
    return runs;
}

Runs han(TextView text)
{
    Runs runs;
    appendHan(runs, text, Run{});
    return runs;
}

Block heading(TextView text) { return Block{Block::Kind::Heading, han(text), {}}; }

Runs examplesRuns(const engine::InventoryRow &row)
{
    Runs runs;
    for (const Text &c : row.examples)
        appendHan(runs, c, Run{});
    return runs;
}

Runs toneValue(TextView value, Notation notation, bool grouped, std::size_t place)
{
    Runs runs = toneRuns(value, notation, grouped, place);
    for (Run &r : runs)
        r.tone = true;
    return runs;
}

Block inventoryTable(const engine::SyllableTable &table, const engine::TextColumn &order,
                     InventoryKind kind, TextView valueHead, const InventoryOptions &options)
{
    Block block{Block::Kind::Table, {}, {}};
    const bool byClass = kind == InventoryKind::Final && options.finalsByClass;
    const std::vector<Text> names =
        kind == InventoryKind::Tone ? toneNameList(options.toneNames) : std::vector<Text>{};
    std::vector<Runs> head;
    if (byClass) {
        head.push_back(han(texts::inventoryHeadClass));
        block.workbook.columns.push_back(ColumnKind::Text);
    }
    if (!names.empty()) {
        head.push_back(han(texts::inventoryHeadToneName));
        block.workbook.columns.push_back(ColumnKind::Text);
    }
    block.workbook.columns.insert(block.workbook.columns.end(),
                                  {ColumnKind::Text, ColumnKind::Number, ColumnKind::Text});
    head.push_back(han(valueHead));
    head.push_back(han(texts::inventoryHeadCount));
    head.push_back(han(texts::inventoryHeadExamples));
    block.rows.push_back(std::move(head));

    const auto rows = engine::inventoryRows(table, order, kind, options.examples);
    auto addRow = [&](std::size_t i, TextView className) {
        std::vector<Runs> cells;
        if (byClass)
            cells.push_back(han(className));
        if (!names.empty())
            cells.push_back(i < names.size() ? han(names[i]) : Runs{});
        if (kind == InventoryKind::Tone)
            cells.push_back(toneValue(rows[i].value, options.notation, false, i + 1));
        else
            cells.push_back(ipa(rows[i].value));
        cells.push_back(han(engine::decimal(rows[i].count)));
        cells.push_back(examplesRuns(rows[i]));
        block.rows.push_back(std::move(cells));
    };
    if (byClass) {
        for (const engine::ClassGroup &g : engine::groupByMedialClass(order))
            for (std::size_t k = 0; k < g.entries.size(); ++k)
                addRow(g.entries[k], k == 0 ? engine::medialClassName(g.medialClass) : TextView());
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i)
            addRow(i, {});
    }
    return block;
}

// A grid cell's entry: the value and, small, its first examples.
void appendEntry(Runs &cell, const engine::InventoryRow &row)
{
    constexpr std::size_t shown = 2;
    if (!cell.empty())
        cell.push_back(Run{u"  ", Face::Ipa});
    cell.push_back(Run{row.value, Face::Ipa});
    Run note;
    note.small = true;
    bool first = true;
    for (std::size_t i = 0; i < row.examples.size() && i < shown; ++i) {
        if (first)
            cell.push_back(Run{u" ", Face::Ipa});
        first = false;
        appendHan(cell, row.examples[i], note);
    }
}

// A table of rows × columns from entries placed by their row and column keys, both in key
// order; empty rows and columns are left out.
struct GridPlace {
    std::vector<int> row;
    std::vector<int> column;
    std::size_t entry;
};

Block gridTable(const std::vector<engine::InventoryRow> &rows, std::vector<GridPlace> places,
                const std::function<Runs(const std::vector<int> &)> &rowHead,
                const std::function<Runs(const std::vector<int> &)> &columnHead)
{
    std::vector<std::vector<int>> rowKeys, columnKeys;
    for (const GridPlace &p : places) {
        rowKeys.push_back(p.row);
        columnKeys.push_back(p.column);
    }
    auto unique = [](std::vector<std::vector<int>> &keys) {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    };
    unique(rowKeys);
    unique(columnKeys);
    Block block{Block::Kind::Table, {}, {}};
    std::vector<Runs> head{Runs{}};
    for (const auto &c : columnKeys)
        head.push_back(columnHead(c));
    block.rows.push_back(std::move(head));
    for (const auto &r : rowKeys) {
        std::vector<Runs> cells(columnKeys.size() + 1);
        cells[0] = rowHead(r);
        block.rows.push_back(std::move(cells));
    }
    for (const GridPlace &p : places) {
        const std::size_t r =
            std::lower_bound(rowKeys.begin(), rowKeys.end(), p.row) - rowKeys.begin();
        const std::size_t c =
            std::lower_bound(columnKeys.begin(), columnKeys.end(), p.column) - columnKeys.begin();
        appendEntry(block.rows[r + 1][c + 1], rows[p.entry]);
    }
    // Rows without heads need no column for them.
    bool heads = false;
    for (std::size_t r = 1; r < block.rows.size(); ++r)
        heads = heads || !block.rows[r][0].empty();
    if (!heads)
        for (auto &row : block.rows)
            row.erase(row.begin());
    return block;
}

// The manners in the order a description's columns take them: stops, affricates, nasals,
// fricatives, laterals, approximants; each split by phonation where it matters.
int mannerColumn(int manner)
{
    static const int order[] = {0, 2, 1, 3, 4, 5};  // Stop Nasal Affricate Fricative …
    return manner >= 0 && manner < 6 ? order[manner] : 6;
}

TextView mannerName(int column, int laryngeal)
{
    switch (column) {
    case 0:
        return laryngeal == 0   ? texts::gridStopPlain
               : laryngeal == 1 ? texts::gridStopAspirated
               : laryngeal == 2 ? texts::gridStopVoiced
                                : texts::gridStopBreathy;
    case 1:
        return laryngeal == 0   ? texts::gridAffricatePlain
               : laryngeal == 1 ? texts::gridAffricateAspirated
               : laryngeal == 2 ? texts::gridAffricateVoiced
                                : texts::gridAffricateBreathy;
    case 2:
        return laryngeal ? texts::gridNasalVoiceless : texts::gridNasal;
    case 3:
        return laryngeal >= 2 ? texts::gridFricativeVoiced : texts::gridFricativeVoiceless;
    case 4:
        return laryngeal ? texts::gridLateralVoiceless : texts::gridLateral;
    case 5:
        return texts::gridApproximant;
    default:
        return texts::gridOther;
    }
}

Document emptyDocument(const Text &title, const Faces &faces, PageSize page)
{
    Document doc;
    doc.faces = faces;
    doc.page = page;
    if (!title.empty())
        doc.blocks.push_back(Block{Block::Kind::Title, han(title), {}});
    return doc;
}

}  // namespace

Block initialsGrid(const engine::SyllableTable &table, const engine::TextColumn &initials)
{
    const auto rows = engine::inventoryRows(table, initials, InventoryKind::Initial, 2);
    constexpr int zeroRow = 100, otherRow = 101;
    std::vector<GridPlace> places;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto r = engine::readInitial(rows[i].value);
        if (!r || r->zeroInitial) {
            places.push_back({{r ? zeroRow : otherRow}, {0, 0}, i});
            continue;
        }
        const int column = mannerColumn(r->mannerClass);
        // Fricatives split only by voice; sonorants only by a voiceless member.
        const int laryngeal = column == 3 ? (r->laryngeal >= 2 ? 2 : 0) : r->laryngeal;
        places.push_back({{r->place}, {column, laryngeal}, i});
    }
    return gridTable(
        rows, std::move(places),
        [](const std::vector<int> &row) {
            const int p = row[0];
            return han(p == zeroRow    ? texts::gridZeroInitial
                       : p == otherRow ? texts::gridOther
                       : p >= 0 && p < static_cast<int>(texts::gridPlaces.size())
                           ? texts::gridPlaces[static_cast<std::size_t>(p)]
                           : texts::gridOther);
        },
        [](const std::vector<int> &column) { return han(mannerName(column[0], column[1])); });
}

Block finalsGrid(const engine::SyllableTable &table, const engine::TextColumn &finals,
                 bool byNucleus)
{
    const auto rows = engine::inventoryRows(table, finals, InventoryKind::Final, 2);
    std::vector<GridPlace> places;
    // The row key: the rhyme after the medial (coda and nucleus, in the order asked), so that
    // a ia ua ya share a row; syllabic consonants and the finals the rules cannot read after
    // all the others, each a row of its own.
    std::vector<std::vector<int>> rowNames;  // a row key's first entry in the list
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto f = engine::readFinal(rows[i].value);
        std::vector<int> key;
        int column = static_cast<int>(engine::MedialClass::Other);
        if (f && !f->syllabic) {
            std::vector<int> nucleus = f->nucleus;
            // An empty nucleus (i u y themselves) sorts first.
            if (byNucleus) {
                key = {0};
                key.insert(key.end(), nucleus.begin(), nucleus.end());
                key.push_back(-1);
                key.push_back(f->coda);
                key.push_back(f->codaVariant);
            } else {
                key = {0, f->coda, f->codaVariant, -1};
                key.insert(key.end(), nucleus.begin(), nucleus.end());
            }
            for (char16_t m : f->marks)
                key.push_back(1000 + m);
            column = static_cast<int>(f->medialClass);
        } else {
            key = {1, static_cast<int>(i)};
        }
        places.push_back({key, {column}, i});
    }
    return gridTable(
        rows, std::move(places), [](const std::vector<int> &) { return Runs{}; },
        [](const std::vector<int> &column) {
            return han(texts::gridClasses[static_cast<std::size_t>(column[0])]);
        });
}

Document inventoryDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                           const InventoryOptions &options)
{
    Document doc = emptyDocument(options.title, options.faces, options.page);
    const struct {
        InventoryKind kind;
        const engine::TextColumn *order;
        TextView name;
    } parts[] = {
        {InventoryKind::Initial, &orders.initialOrder, texts::initialsInventoryName},
        {InventoryKind::Final, &orders.finalOrder, texts::finalsInventoryName},
        {InventoryKind::Tone, &orders.toneOrder, texts::tonesInventoryName},
    };
    for (const auto &p : parts) {
        doc.blocks.push_back(heading(p.name));
        doc.blocks.back().workbook.sheet = Text(p.name);
        if (options.grids && p.kind == InventoryKind::Initial)
            doc.blocks.push_back(initialsGrid(table, *p.order));
        if (options.grids && p.kind == InventoryKind::Final)
            doc.blocks.push_back(finalsGrid(table, *p.order, options.finalsByNucleus));
        if (doc.blocks.back().kind == Block::Kind::Table)
            doc.blocks.back().workbook.below = true;
        doc.blocks.push_back(inventoryTable(table, *p.order, p.kind, p.name, options));
    }
    return doc;
}

Document combinationsDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                              const CombinationOptions &options)
{
    Document doc = emptyDocument(options.title, options.faces, options.page);
    doc.blocks.push_back(heading(texts::combinationsHeading));
    doc.blocks.back().workbook.sheet = Text(texts::combinationsHeading);
    const engine::CombinationTable c =
        engine::combinationTable(table, orders, options.finalsByClass);
    bool first = true;
    for (const engine::ColumnGroup &page : engine::splitColumns(c, options.columnsPerTable)) {
        // A page of whole classes is headed by their names; the groups are the table's own.
        Text classes;
        for (const engine::ColumnGroup &g : c.groups)
            if (g.medialClass && g.first < page.first + page.size &&
                page.first < g.first + g.size) {
                if (!classes.empty())
                    classes += u"、";
                classes += engine::medialClassName(*g.medialClass);
            }
        if (!classes.empty())
            doc.blocks.push_back(Block{Block::Kind::Paragraph, han(classes), {}});
        Block block{Block::Kind::Table, {}, {}};
        block.workbook.beside = !first;
        block.workbook.cornerHead = Text(texts::combinationCorner);
        first = false;
        block.workbook.columns.assign(page.size + 1, options.content == engine::CellContent::Counts
                                                         ? ColumnKind::Number
                                                         : ColumnKind::Text);
        block.workbook.columns[0] = ColumnKind::Text;
        std::vector<Runs> head{han(texts::combinationCorner)};
        for (std::size_t f = page.first; f < page.first + page.size; ++f)
            head.push_back(ipa(c.finals[f]));
        block.rows.push_back(std::move(head));
        for (std::size_t i = 0; i < c.initials.size(); ++i) {
            std::vector<Runs> cells{ipa(c.initials[i])};
            for (std::size_t f = page.first; f < page.first + page.size; ++f) {
                Runs cell;
                if (options.content == engine::CellContent::Counts) {
                    if (const std::size_t n = c.cellCount(i, f))
                        cell = han(engine::decimal(n));
                } else if (options.cells != CombinationCells::Syllables) {
                    for (std::size_t t = 0; t < c.tones.size(); ++t) {
                        if (c.count(i, f, t) == 0)
                            continue;
                        // One character: the first tone's that has one; else the mark.
                        if (options.cells == CombinationCells::Example && cell.empty())
                            appendHan(cell, c.example(i, f, t), Run{});
                    }
                    if (cell.empty() && c.cellCount(i, f) > 0)
                        cell = han(texts::combinationMark);
                } else {
                    for (std::size_t t = 0; t < c.tones.size(); ++t) {
                        if (c.count(i, f, t) == 0)
                            continue;
                        for (Run &r : toneValue(c.tones[t], options.notation, true, t + 1))
                            cell.push_back(std::move(r));
                        appendHan(cell, c.example(i, f, t), Run{});
                    }
                }
                cells.push_back(std::move(cell));
            }
            block.rows.push_back(std::move(cells));
        }
        doc.blocks.push_back(std::move(block));
    }
    return doc;
}

WriteResult exportTables(const engine::SyllableTable &table, const engine::OrderLists &orders,
                         const PublishOptions &options, Format format,
                         const std::filesystem::path &target, const TextOptions &text)
{
    if (table.size() == 0)
        return {false, Text(texts::exportNoRecords)};
    if (options.contents == Contents::Combinations)
        if (auto tooLarge = engine::combinationsTooLarge(orders))
            return {false, std::move(*tooLarge)};
    return writeDocument(tablesDocument(table, orders, options), format, target, text);
}

Document tablesDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                        const PublishOptions &options)
{
    Document doc;
    if (options.contents == Contents::Combinations) {
        CombinationOptions c;
        c.title = options.title;
        c.faces = options.faces;
        c.page = options.page;
        c.notation = options.notation;
        c.cells = options.cells;
        doc = combinationsDocument(table, orders, c);
    } else {
        InventoryOptions i;
        i.title = options.title;
        i.faces = options.faces;
        i.page = options.page;
        i.notation = options.notation;
        i.toneNames = options.toneNames;
        i.finalsByNucleus = options.finalsByNucleus;
        doc = inventoryDocument(table, orders, i);
    }
    HanRegion region = HanRegion::SC;
    if (options.region) {
        region = *options.region;
    } else {
        std::vector<TextView> fields;
        fields.reserve(table.size());
        for (std::size_t r = 0; r < table.size(); ++r)
            fields.push_back(table.characters[r]);
        region = regionOfText(fields);
    }
    applyPageOptions(doc, options, region);
    if (options.legend)
        addLegend(doc, orders, options);
    return doc;
}

}  // namespace tongyin::publish
