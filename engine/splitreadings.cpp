#include "engine/splitreadings.h"

namespace tongyin::engine {

namespace {

bool isSlash(char16_t c) { return c == u'/' || c == u'／'; }

// The readings of a cell; one (the cell itself) when it holds no slash or an empty piece.
std::vector<TextView> readings(TextView cell)
{
    std::vector<TextView> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cell.size(); ++i) {
        if (i < cell.size() && !isSlash(cell[i]))
            continue;
        const TextView piece = trimmedView(cell.substr(start, i - start));
        if (piece.empty())
            return {cell};
        pieces.push_back(piece);
        start = i + 1;
    }
    return pieces.empty() ? std::vector<TextView>{cell} : pieces;
}

}  // namespace

bool holdsSeveralReadings(TextView cell) { return readings(cell).size() > 1; }

SplitReadings splitReadings(SyllableTable &table)
{
    const RecordStore &store = table.store();
    SplitReadings outcome;
    // The readings of each distinct value, worked out once.
    std::vector<std::vector<TextView>> of[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        const std::vector<Text> &values = store.keys[k].values;
        of[k].reserve(values.size());
        for (const Text &v : values) {
            of[k].push_back(readings(v));
            any = any || of[k].back().size() > 1;
        }
    }
    if (!any)
        return outcome;
    TextColumn columns[5];
    for (std::size_t r = 0; r < store.size(); ++r) {
        const std::vector<TextView> *cells[3];
        std::size_t n = 1;
        bool agree = true;
        for (int k = 0; k < 3; ++k) {
            cells[k] = &of[k][store.records[r].code[k]];
            const std::size_t m = cells[k]->size();
            if (m > 1 && n > 1 && m != n)
                agree = false;
            n = std::max(n, m);
        }
        if (!agree)
            n = 1;
        if (n > 1)
            ++outcome.split;
        for (std::size_t i = 0; i < n; ++i) {
            columns[0].emplace_back(store.id(r));
            columns[1].emplace_back(store.character(r));
            for (int k = 0; k < 3; ++k) {
                const std::vector<TextView> &c = *cells[k];
                if (n == 1 || c.size() == 1)
                    columns[2 + k].emplace_back(store.keys[k].values[store.records[r].code[k]]);
                else
                    columns[2 + k].emplace_back(c[i]);
            }
            outcome.origin.push_back(static_cast<std::uint32_t>(r));
        }
    }
    if (outcome.split == 0) {
        outcome.origin.clear();
        return outcome;
    }
    table = SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3], columns[4]);
    return outcome;
}

}  // namespace tongyin::engine
