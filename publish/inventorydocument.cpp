#include "publish/inventorydocument.h"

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

Block inventoryTable(const engine::SyllableTable &table, const engine::TextColumn &order,
                     InventoryKind kind, TextView valueHead, const InventoryOptions &options)
{
    Block block{Block::Kind::Table, {}, {}};
    const bool byClass = kind == InventoryKind::Final && options.finalsByClass;
    std::vector<Runs> head;
    if (byClass) {
        head.push_back(han(texts::inventoryHeadClass));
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
                } else {
                    for (std::size_t t = 0; t < c.tones.size(); ++t) {
                        if (c.count(i, f, t) == 0)
                            continue;
                        cell.push_back(Run{u"[" + c.tones[t] + u"]", Face::Ipa});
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
    if (options.contents == Contents::Combinations) {
        CombinationOptions c;
        c.title = options.title;
        c.faces = options.faces;
        c.page = options.page;
        return combinationsDocument(table, orders, c);
    }
    InventoryOptions i;
    i.title = options.title;
    i.faces = options.faces;
    i.page = options.page;
    return inventoryDocument(table, orders, i);
}

}  // namespace tongyin::publish
