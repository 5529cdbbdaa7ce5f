/*
 * Lists each record and inventory whose value engine::holdsSeveralReadings accepts. The test runs
 * over the key dictionaries and leaves one flag per code, so the pass over the records only looks
 * up codes, and is skipped when no flag is set.
 */
#include "check/severalreadings.h"

#include "check/report.h"
#include "check/texts.h"
#include "engine/splitreadings.h"

namespace tongyin::check {

namespace {

constexpr TextView readingsKind = u"readings";

}  // namespace

std::vector<SeveralReadings> severalReadings(const engine::SyllableTable &table)
{
    const engine::RecordStore &store = table.store();
    // Each distinct value is looked at once, as the split would part it.
    std::vector<bool> several[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        const std::vector<Text> &values = store.keys[k].values;
        several[k].resize(values.size());
        // The call stands left of || so that it runs for every value; with any first,
        // short-circuiting would leave later flags unset.
        for (std::size_t c = 0; c < values.size(); ++c)
            any = (several[k][c] = engine::holdsSeveralReadings(values[c])) || any;
    }
    std::vector<SeveralReadings> out;
    if (!any)
        return out;
    // Records outside, keys inside: the result is already ordered by record, then initial, final,
    // tone.
    for (std::size_t r = 0; r < store.size(); ++r)
        for (int k = 0; k < 3; ++k)
            if (several[k][store.records[r].code[k]])
                out.push_back({r, static_cast<Inventory>(k)});
    return out;
}

Text severalReadingsLine(const SeveralReadings &s, const engine::SyllableTable &table)
{
    const engine::RecordStore &store = table.store();
    Text line(readingsKind);
    appendField(line, store.id(s.record));
    appendField(line, texts::checkInventoryNames[static_cast<std::size_t>(s.inventory)]);
    appendField(line, store.key(static_cast<engine::Key>(s.inventory), s.record));
    return line;
}

}  // namespace tongyin::check
