#include "history/comparison.h"

#include <algorithm>
#include <map>

#include "history/texts.h"

namespace tongyin::history {

namespace {

using engine::Key;

Key keyOf(TableKind kind)
{
    return kind == TableKind::Initials ? Key::Initial
           : kind == TableKind::Finals ? Key::Final
                                       : Key::Tone;
}

// By value code of the key: the value's first place in the order list, or -1 when it is in none.
std::vector<int> orderPlaces(const engine::SyllableTable &table, const engine::TextColumn &order,
                             Key key)
{
    const engine::KeyDictionary &d = table.store().keys[static_cast<int>(key)];
    std::unordered_map<TextView, int> place;
    for (std::size_t i = 0; i < order.size(); ++i)
        place.emplace(order[i], static_cast<int>(i));
    std::vector<int> places(d.values.size(), -1);
    for (std::size_t c = 0; c < d.values.size(); ++c)
        if (auto found = place.find(d.values[c]); found != place.end())
            places[c] = found->second;
    return places;
}

const engine::TextColumn &orderOf(const engine::OrderLists &orders, TableKind kind)
{
    return kind == TableKind::Initials ? orders.initialOrder
           : kind == TableKind::Finals ? orders.finalOrder
                                       : orders.toneOrder;
}

// A row under construction: its records, before they are counted by value.
struct Group {
    Text label, heading, base;
    int column = -1;
    std::vector<std::uint32_t> records;
    std::uint32_t segment = 0;  // finals: 摄 呼 等
    std::uint32_t rhyme = 0;    // finals: the row's rhyme
};

struct Counted {
    std::uint32_t code;
    std::vector<std::uint32_t> records;
};

// The records of a group by value code, by falling count, ties in order-list order.
std::vector<Counted> countByValue(const std::vector<std::uint32_t> &records,
                                  const engine::RecordStore &store, Key key,
                                  const std::vector<int> &places)
{
    std::unordered_map<std::uint32_t, std::size_t> at;
    std::vector<Counted> out;
    for (std::uint32_t r : records) {
        const std::uint32_t code = store.code(key, r);
        auto [it, added] = at.emplace(code, out.size());
        if (added)
            out.push_back({code, {}});
        out[it->second].records.push_back(r);
    }
    std::sort(out.begin(), out.end(), [&](const Counted &a, const Counted &b) {
        if (a.records.size() != b.records.size())
            return a.records.size() > b.records.size();
        return places[a.code] < places[b.code];
    });
    return out;
}

void markExceptions(TableRow &row)
{
    for (std::size_t i = 1; i < row.values.size(); ++i) {
        const std::size_t n = row.values[i].records.size();
        row.values[i].exception = n == 1 || n * 10 < row.total;
    }
}

std::vector<Group> initialGroups(const std::vector<std::uint32_t> &placed, const Matching &m,
                                 const engine::RecordStore &store, const std::vector<int> &places)
{
    std::vector<std::vector<std::uint32_t>> byType(initialTypeCount);
    for (std::uint32_t r : placed)
        byType[m.info(m.records[r].position).categories.initialType].push_back(r);
    std::vector<Group> groups;
    for (int type = 0; type < initialTypeCount; ++type) {
        if (byType[type].empty())
            continue;
        const Categories &first = m.info(m.records[byType[type].front()].position).categories;
        struct Condition {
            bool applies;
            bool (*half)(const Categories &);
            TextView names[2];
        };
        const Condition conditions[] = {{first.voicing == Voicing::Voiced,
                                         [](const Categories &c) { return c.oblique; },
                                         {texts::conditionLevel, texts::conditionOblique}},
                                        {first.group == 4 || first.group == 9 || first.group == 10,
                                         [](const Categories &c) { return c.fine; },
                                         {texts::conditionBroad, texts::conditionFine}},
                                        {type == 31 || type == 32 || type == 35 || type == 36,
                                         [](const Categories &c) { return c.rounded; },
                                         {texts::conditionOpen, texts::conditionRounded}}};
        std::vector<Group> subs(1);
        subs[0].label = Text(initialTypeName(type));
        subs[0].records = byType[type];
        for (const Condition &condition : conditions) {
            if (!condition.applies)
                continue;
            std::vector<Group> next;
            for (Group &sub : subs) {
                Group halves[2];
                for (std::uint32_t r : sub.records)
                    halves[condition.half(m.info(m.records[r].position).categories) ? 1 : 0]
                        .records.push_back(r);
                const bool enough = halves[0].records.size() >= splitMinimum &&
                                    halves[1].records.size() >= splitMinimum;
                if (enough &&
                    countByValue(halves[0].records, store, Key::Initial, places)[0].code !=
                        countByValue(halves[1].records, store, Key::Initial, places)[0].code) {
                    for (int h = 0; h < 2; ++h) {
                        halves[h].label = sub.label + u' ' + Text(condition.names[h]);
                        next.push_back(std::move(halves[h]));
                    }
                } else {
                    next.push_back(std::move(sub));
                }
            }
            subs = std::move(next);
        }
        for (Group &sub : subs) {
            sub.heading = Text(groupName(first.group));
            sub.base = sub.label;
            groups.push_back(std::move(sub));
        }
    }
    return groups;
}

std::vector<Group> keyedGroups(const std::vector<std::uint32_t> &placed, const Matching &m,
                               TableKind kind)
{
    std::map<std::uint32_t, Group> byKey;
    for (std::uint32_t r : placed) {
        const PositionInfo &info = m.info(m.records[r].position);
        const Categories &c = info.categories;
        const Position &p = info.position;
        std::uint32_t key;
        if (kind == TableKind::Finals)
            key = ((((c.rhymeGroup * 2u + (c.rounded ? 1 : 0)) * 4u + (p.division - 1u)) * 128u +
                    c.rowRhyme) *
                   8u) +
                  c.finalColumn;
        else
            key = p.tone * 4u + static_cast<std::uint32_t>(c.voicing);
        Group &g = byKey[key];
        if (g.records.empty()) {
            if (kind == TableKind::Finals) {
                g.segment = (c.rhymeGroup * 2u + (c.rounded ? 1 : 0)) * 4u + (p.division - 1u);
                g.rhyme = c.rowRhyme;
                g.base = finalRowLabel(p, c);
                g.label = g.base + u' ' + Text(finalColumnName(c.finalColumn));
                g.heading = Text(rhymeGroupName(c.rhymeGroup));
                g.column = c.finalColumn;
            } else {
                g.label = Text(toneName(p.tone)) + u' ' + Text(voicingName(c.voicing));
                g.heading = Text(toneName(p.tone));
                g.base = g.label;
            }
        }
        g.records.push_back(r);
    }
    std::vector<Group> groups;
    for (auto &[key, g] : byKey)
        groups.push_back(std::move(g));
    return groups;
}

// The rhymes of one 摄·呼·等 in one row where the dialect does not tell them apart: a rhyme joins
// an earlier row when, in every initial group both have records in (at least one), their main
// finals agree, the 舒声 and the 入声 records each with their own; 重韵 that the dialect keeps
// apart stay apart.
std::vector<Group> mergeRhymes(std::vector<Group> groups, const engine::RecordStore &store,
                               const std::vector<int> &places, const Matching &m)
{
    // By column and 舒/入: the main final of those records.
    auto mainsOf = [&](int column, const std::vector<std::uint32_t> &records,
                       std::map<int, std::uint32_t> &main) {
        std::vector<std::uint32_t> split[2];
        for (std::uint32_t r : records)
            split[m.info(m.records[r].position).position.tone == 3 ? 1 : 0].push_back(r);
        for (int checked = 0; checked < 2; ++checked)
            if (!split[checked].empty())
                main[column * 2 + checked] =
                    countByValue(split[checked], store, Key::Final, places)[0].code;
    };
    struct Row {
        std::uint32_t segment;
        Text prefix, names, heading;
        std::map<int, std::vector<std::uint32_t>> byColumn;
        std::map<int, std::uint32_t> main;
    };
    std::vector<Row> rows;
    std::size_t segmentStart = 0;  // the first row of the current segment
    for (std::size_t i = 0; i < groups.size();) {
        // One rhyme: the run of groups with its segment and rhyme.
        std::size_t end = i;
        std::map<int, std::uint32_t> main;
        while (end < groups.size() && groups[end].segment == groups[i].segment &&
               groups[end].rhyme == groups[i].rhyme) {
            mainsOf(groups[end].column, groups[end].records, main);
            ++end;
        }
        if (rows.empty() || rows.back().segment != groups[i].segment)
            segmentStart = rows.size();
        Row *into = nullptr;
        for (std::size_t k = segmentStart; k < rows.size() && !into; ++k) {
            std::size_t shared = 0;
            bool agree = true;
            for (const auto &[column, value] : main)
                if (auto found = rows[k].main.find(column); found != rows[k].main.end()) {
                    ++shared;
                    agree = agree && found->second == value;
                }
            if (agree && shared > 0)
                into = &rows[k];
        }
        const Text &base = groups[i].base;
        if (!into) {
            rows.push_back({groups[i].segment,
                            base.substr(0, base.size() - 1),
                            {},
                            groups[i].heading,
                            {},
                            {}});
            into = &rows.back();
        }
        into->names += base.back();
        for (std::size_t k = i; k < end; ++k) {
            std::vector<std::uint32_t> &records = into->byColumn[groups[k].column];
            records.insert(records.end(), groups[k].records.begin(), groups[k].records.end());
            std::sort(records.begin(), records.end());
            mainsOf(groups[k].column, records, into->main);
        }
        i = end;
    }
    std::vector<Group> out;
    for (Row &row : rows)
        for (auto &[column, records] : row.byColumn) {
            Group g;
            g.base = row.prefix + row.names;
            g.label = g.base + u' ' + Text(finalColumnName(column));
            g.heading = row.heading;
            g.column = column;
            g.records = std::move(records);
            out.push_back(std::move(g));
        }
    return out;
}

}  // namespace

ComparisonTable comparisonTable(const engine::SyllableTable &table,
                                const engine::OrderLists &orders, const Matching &matching,
                                TableKind kind, bool reverse)
{
    ComparisonTable out;
    out.kind = kind;
    out.reverse = reverse;
    const engine::RecordStore &store = table.store();
    const Key key = keyOf(kind);
    const std::vector<int> places = orderPlaces(table, orderOf(orders, kind), key);
    std::vector<std::uint32_t> placed;
    for (std::size_t r = 0; r < table.size() && r < matching.records.size(); ++r)
        if (matching.placed(r) && places[store.code(key, r)] >= 0)
            placed.push_back(static_cast<std::uint32_t>(r));
    const std::vector<Group> groups =
        kind == TableKind::Initials ? initialGroups(placed, matching, store, places)
        : kind == TableKind::Finals
            ? mergeRhymes(keyedGroups(placed, matching, kind), store, places, matching)
            : keyedGroups(placed, matching, kind);
    if (!reverse) {
        for (const Group &g : groups) {
            TableRow row{g.label, g.heading, g.base, g.column, g.records.size(), {}};
            for (Counted &c : countByValue(g.records, store, key, places))
                row.values.push_back({store.keys[static_cast<int>(key)].values[c.code],
                                      std::move(c.records), false});
            markExceptions(row);
            out.rows.push_back(std::move(row));
        }
        return out;
    }
    // Reversed: a row per value in list order, its sources the forward rows (for finals, the
    // rows without their columns), in survey order.
    std::vector<Text> sources;
    std::unordered_map<Text, std::size_t> sourceAt;
    struct Reverse {
        std::map<std::size_t, std::vector<std::uint32_t>> bySource;
    };
    std::map<std::pair<int, std::uint32_t>, Reverse> byValue;
    for (const Group &g : groups) {
        auto [at, added] = sourceAt.emplace(g.base, sources.size());
        if (added)
            sources.push_back(g.base);
        for (std::uint32_t r : g.records) {
            const std::uint32_t code = store.code(key, r);
            byValue[{places[code], code}].bySource[at->second].push_back(r);
        }
    }
    for (auto &[value, rev] : byValue) {
        TableRow row;
        row.label = store.keys[static_cast<int>(key)].values[value.second];
        row.base = row.label;
        std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> list(rev.bySource.begin(),
                                                                             rev.bySource.end());
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            return a.second.size() > b.second.size();
        });
        for (auto &[source, records] : list) {
            std::sort(records.begin(), records.end());
            row.total += records.size();
            row.values.push_back({sources[source], std::move(records), false});
        }
        markExceptions(row);
        out.rows.push_back(std::move(row));
    }
    return out;
}

Text cellCharacters(const std::vector<std::uint32_t> &records, const engine::SyllableTable &table,
                    const Matching &matching, std::size_t max)
{
    Text out;
    std::size_t n = 0;
    for (std::uint32_t r : records) {
        if (n++ == max)
            break;
        for (char16_t c : zimuCharacter(table.store().character(r)))
            out += c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c;
        if (matching.records[r].how == How::Reflex)
            out += texts::reflexMark;
    }
    return out;
}

Text formatComparisonLines(const ComparisonTable &t, const engine::SyllableTable &table,
                           const Matching &matching)
{
    Text out;
    auto clean = [&](TextView v) {
        for (char16_t c : v)
            out += c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c;
    };
    for (const TableRow &row : t.rows)
        for (const TableValue &v : row.values) {
            if (!out.empty())
                out += u"\r\n";
            clean(row.label);
            out += u'\t';
            clean(v.value);
            out += u'\t';
            out += engine::decimal(v.records.size());
            out += u'\t';
            out += cellCharacters(v.records, table, matching);
        }
    return out;
}

TextView toneCategoryName(ToneCategory c)
{
    return texts::toneCategoryNames[static_cast<std::size_t>(c)];
}

std::vector<std::optional<ToneCategory>> toneCategories(const engine::SyllableTable &table,
                                                        const engine::TextColumn &toneOrder,
                                                        const Matching &matching)
{
    const engine::RecordStore &store = table.store();
    const std::vector<int> places = orderPlaces(table, toneOrder, Key::Tone);
    std::vector<std::array<std::size_t, 8>> counts(toneOrder.size(), std::array<std::size_t, 8>{});
    for (std::size_t r = 0; r < table.size() && r < matching.records.size(); ++r) {
        if (!matching.placed(r))
            continue;
        const int place = places[store.code(Key::Tone, r)];
        if (place < 0)
            continue;
        const PositionInfo &info = matching.info(matching.records[r].position);
        const bool voiced = info.categories.voicing == Voicing::Voiced ||
                            info.categories.voicing == Voicing::Sonorant;
        ++counts[static_cast<std::size_t>(place)][info.position.tone * 2u + (voiced ? 1 : 0)];
    }
    std::vector<std::optional<ToneCategory>> out(toneOrder.size());
    for (std::size_t t = 0; t < toneOrder.size(); ++t) {
        // A tone given twice in the list counts with its first entry.
        const std::size_t at = [&] {
            for (std::size_t i = 0; i < t; ++i)
                if (toneOrder[i] == toneOrder[t])
                    return i;
            return t;
        }();
        const std::array<std::size_t, 8> &c = counts[at];
        std::size_t total = 0;
        for (std::size_t n : c)
            total += n;
        if (total < toneCategoryMinimum)
            continue;
        const auto best = static_cast<int>(std::max_element(c.begin(), c.end()) - c.begin());
        constexpr ToneCategory byClass[8] = {ToneCategory::YinPing,  ToneCategory::YangPing,
                                             ToneCategory::YinShang, ToneCategory::YangShang,
                                             ToneCategory::YinQu,    ToneCategory::YangQu,
                                             ToneCategory::YinRu,    ToneCategory::YangRu};
        out[t] = byClass[best];
    }
    // 阴入 split by pitch: the highest keeps the name.
    auto pitch = [&](std::size_t t) {
        const Text &v = toneOrder[t];
        return !v.empty() && v[0] >= u'0' && v[0] <= u'9' ? v[0] - u'0' : -1;
    };
    std::optional<std::size_t> highest;
    for (std::size_t t = 0; t < out.size(); ++t)
        if (out[t] == ToneCategory::YinRu && (!highest || pitch(t) > pitch(*highest)))
            highest = t;
    for (std::size_t t = 0; t < out.size(); ++t)
        if (out[t] == ToneCategory::YinRu && toneOrder[t] != toneOrder[*highest])
            out[t] = ToneCategory::LowerYinRu;
    return out;
}

engine::TextColumn orderByToneCategory(const engine::TextColumn &order,
                                       const std::vector<std::optional<ToneCategory>> &categories)
{
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i < categories.size() && categories[i])
            placed.push_back(i);
    std::vector<std::size_t> sorted = placed;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::size_t a, std::size_t b) { return *categories[a] < *categories[b]; });
    engine::TextColumn out = order;
    for (std::size_t k = 0; k < placed.size(); ++k)
        out[placed[k]] = order[sorted[k]];
    return out;
}

}  // namespace tongyin::history
