// Tongyin — the 古今对照 tables as Documents: each table in both directions, the initials as a
// list (古声类, 今声母 with counts, share, examples and exceptions), the finals and the tones as
// grids, each table's exceptions as notes under it.
#pragma once

#include <filesystem>

#include "history/comparison.h"
#include "publish/document.h"
#include "publish/syllabary.h"
#include "publish/writer.h"

namespace tongyin::publish {

struct ComparisonOptions {
    std::size_t examples = 3;  // example characters of a main value
    Text title;
    Faces faces;
    PageSize page = PageSize::A4;
};

// The table of a kind, forward then reversed, with the five counts of the matching.
Document comparisonDocument(const engine::SyllableTable &table, const engine::OrderLists &orders,
                            const history::Matching &matching, history::TableKind kind,
                            const ComparisonOptions &options);

// Refuses (texts::comparisonNothing) when no record is loaded; otherwise builds and writes.
WriteResult exportComparison(const engine::SyllableTable &table, const engine::OrderLists &orders,
                             const history::Matching &matching, history::TableKind kind,
                             const PublishOptions &options, Format format,
                             const std::filesystem::path &target, const TextOptions &text = {});

}  // namespace tongyin::publish
