// Tongyin — 按习惯排序 with what the Guangyun tells: the tones that the matched records give a 调类
// come in category order, everything else as the conventional-order rules put it.
#pragma once

#include "engine/conventionalorder.h"
#include "history/matching.h"

namespace tongyin::history {

// Whether a tones list takes the categories where they are known: not when its values are tone
// numbers or category names, which say their own order.
bool ordersByToneCategory(const engine::TextColumn &tones);

// The values in conventional order (engine::orderConventionally, no hints). For tones, with a
// matching, and unless ordersByToneCategory says no, the tones that toneCategories places are
// then put in category order in the places they hold among themselves; a tone without a
// category (fewer than toneCategoryMinimum placed records, or none) stays where the rules put
// it, so the values the rules cannot place still come last and unplaced stays as the rules
// count it. A null matching, or any other kind: the rules' order exactly.
engine::ConventionalOrdering conventionalOrdering(engine::InventoryKind kind,
                                                  const engine::TextColumn &values,
                                                  const engine::SyllableTable &table,
                                                  const Matching *matching);

// The 调类 names of the tones of toneOrder as the documents take them (space-separated, in tone
// order; "—" for a tone that toneCategories leaves without one); empty when the matching gives
// no tone a category, or the tones say their own order (ordersByToneCategory).
engine::Text toneCategoryNames(const engine::SyllableTable &table,
                               const engine::TextColumn &toneOrder, const Matching &matching);

}  // namespace tongyin::history
