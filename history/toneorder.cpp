#include "history/toneorder.h"

#include "history/comparison.h"

namespace tongyin::history {

bool ordersByToneCategory(const engine::TextColumn &tones)
{
    return !engine::areToneNumbers(tones) && !engine::areToneNames(tones);
}

engine::ConventionalOrdering conventionalOrdering(engine::InventoryKind kind,
                                                  const engine::TextColumn &values,
                                                  const engine::SyllableTable &table,
                                                  const Matching *matching)
{
    engine::ConventionalOrdering out = engine::orderConventionally(kind, values, table);
    if (kind != engine::InventoryKind::Tone || !matching || !matching->book ||
        !ordersByToneCategory(values))
        return out;
    // The categories are counted over the rules' order, so that a tone given twice counts with
    // its first place there, and the rules' places are the ones the categorised tones share.
    out.values = orderByToneCategory(out.values, toneCategories(table, out.values, *matching));
    return out;
}

engine::Text toneCategoryNames(const engine::SyllableTable &table,
                               const engine::TextColumn &toneOrder, const Matching &matching)
{
    if (toneOrder.empty() || !ordersByToneCategory(toneOrder))
        return {};
    const std::vector<std::optional<ToneCategory>> categories =
        toneCategories(table, toneOrder, matching);
    engine::Text names;
    bool any = false;
    for (const std::optional<ToneCategory> &c : categories) {
        if (!names.empty())
            names += u' ';
        names += c ? toneCategoryName(*c) : engine::TextView(u"—");
        any = any || c.has_value();
    }
    return any ? names : engine::Text();
}

}  // namespace tongyin::history
