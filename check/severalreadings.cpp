#include "check/severalreadings.h"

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
        for (std::size_t c = 0; c < values.size(); ++c)
            any = (several[k][c] = engine::holdsSeveralReadings(values[c])) || any;
    }
    std::vector<SeveralReadings> out;
    if (!any)
        return out;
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
    auto visible = [&](TextView v) {
        for (char16_t c : v)
            line += c < 0x20 ? static_cast<char16_t>(0x2400 + c) : c == 0x7F ? u'\u2421' : c;
    };
    line += u'\t';
    visible(store.id(s.record));
    line += u'\t';
    line += texts::checkInventoryNames[static_cast<std::size_t>(s.inventory)];
    line += u'\t';
    visible(store.keys[static_cast<int>(s.inventory)]
                .values[store.records[s.record].code[static_cast<int>(s.inventory)]]);
    return line;
}

}  // namespace tongyin::check
