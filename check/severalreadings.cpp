#include "check/severalreadings.h"

#include "check/texts.h"

namespace tongyin::check {

namespace {

constexpr TextView readingsKind = u"readings";

bool isSlash(char16_t c) { return c == u'/' || c == u'／'; }

// Two readings or more: every piece between slashes holds something.
bool holdsSeveral(TextView v)
{
    bool slash = false;
    bool piece = false;
    for (char16_t c : v) {
        if (isSlash(c)) {
            if (!piece)
                return false;
            slash = true;
            piece = false;
        } else if (c != u' ' && c != u'\t') {
            piece = true;
        }
    }
    return slash && piece;
}

}  // namespace

std::vector<SeveralReadings> severalReadings(const engine::SyllableTable &table)
{
    const engine::RecordStore &store = table.store();
    // Each distinct value is looked at once.
    std::vector<bool> several[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        const std::vector<Text> &values = store.keys[k].values;
        several[k].resize(values.size());
        for (std::size_t c = 0; c < values.size(); ++c)
            any = (several[k][c] = holdsSeveral(values[c])) || any;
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
