// Tongyin — the chapter's other tables as Documents: the inventories with counts and example
// characters (声韵调表), and the 声韵配合表, from the loaded records and the order lists.
#pragma once

#include "engine/inventorytables.h"
#include "engine/workflowstate.h"
#include "publish/document.h"
#include "publish/syllabary.h"
#include "publish/writer.h"

namespace tongyin::publish {

struct InventoryOptions {
    std::size_t examples = engine::defaultExampleCount;
    bool finalsByClass = true;  // the finals table in rows of 开口/齐齿/合口/撮口 and the rest
    Text title;                 // none when empty
    Faces faces;
    PageSize page = PageSize::A4;
    Notation notation = Notation::AsIs;  // of the tones table's values
    Text toneNames;                      // the 调类 names (toneNameList), a column when given
    // The initials as a grid of place × manner and the finals as a grid of 开齐合撮 columns and
    // rows by nucleus and coda (each cell the values with their first examples), before the
    // lists with counts.
    bool grids = true;
    // The finals' rows ordered by nucleus, then coda (as Yue and Min descriptions order them);
    // otherwise by coda, then nucleus.
    bool finalsByNucleus = false;
};

// Three headed tables: initials, finals, tones; each row a value, its count, its examples; with
// grids, the initials' and the finals' grids before them.
Document inventoryDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                           const InventoryOptions &options);

// The grids alone, as inventoryDocument places them.
Block initialsGrid(const engine::SyllableTable &table, const engine::TextColumn &initials);
Block finalsGrid(const engine::SyllableTable &table, const engine::TextColumn &finals,
                 bool byNucleus);

struct CombinationOptions {
    bool finalsByClass = true;
    engine::CellContent content = engine::CellContent::Examples;
    // Columns of finals per table; a wider table is split by column groups. 0: one table.
    std::size_t columnsPerTable = 12;
    Text title;
    Faces faces;
    PageSize page = PageSize::A4;
    Notation notation = Notation::AsIs;                  // of each example's tone
    CombinationCells cells = CombinationCells::Example;  // with CellContent::Examples
};

// The 声韵配合表: one table per page of columns, each with the corner and the finals as its
// head and a row per initial.
Document combinationsDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                              const CombinationOptions &options);

// The tables' document that the options' contents name (Inventory or Combinations; any other is
// taken for Inventory), with their title, faces, page, type, notation, 调类 names and legend.
Document tablesDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                        const PublishOptions &options);
inline bool isTablesContents(Contents c)
{
    return c == Contents::Inventory || c == Contents::Combinations;
}

// The table that the options' contents name (Inventory or Combinations; any other is taken for
// Inventory) with their title, faces and page, written to target. Refuses
// (texts::exportNoRecords) when no record is loaded.
WriteResult exportTables(const engine::SyllableTable &table, const engine::OrderLists &orders,
                         const PublishOptions &options, Format format,
                         const std::filesystem::path &target, const TextOptions &text = {});

}  // namespace tongyin::publish
