#include "check/datacheck.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/textforms.h"

namespace tongyin::check {

namespace {

using engine::TextColumn;
using ValueNumber = std::uint32_t;

// The distinct values of one column in first-occurrence order, and each record's value.
struct DistinctColumn {
    std::vector<TextView> values;
    std::vector<std::size_t> first;
    std::vector<std::size_t> count;
    std::vector<ValueNumber> ofRecord;
};

template <class Column> DistinctColumn distinctValues(const Column &column)
{
    DistinctColumn d;
    std::unordered_map<TextView, ValueNumber> number;
    number.reserve(256);
    d.ofRecord.resize(column.size());
    for (std::size_t r = 0; r < column.size(); ++r) {
        const auto [it, inserted] =
            number.try_emplace(TextView(column[r]), static_cast<ValueNumber>(d.values.size()));
        if (inserted) {
            d.values.push_back(it->first);
            d.first.push_back(r);
            d.count.push_back(0);
        }
        ++d.count[it->second];
        d.ofRecord[r] = it->second;
    }
    return d;
}

// Whether each distinct value is in the order list, compared exactly as step 4 compares.
std::vector<char> listedValues(const DistinctColumn &d, const TextColumn &order)
{
    const std::unordered_set<TextView> listed(order.begin(), order.end());
    std::vector<char> result(d.values.size());
    for (std::size_t v = 0; v < d.values.size(); ++v)
        result[v] = listed.count(d.values[v]) != 0;
    return result;
}

struct Columns {
    DistinctColumn initials;
    DistinctColumn finals;
    DistinctColumn tones;

    explicit Columns(const engine::SyllableTable &t)
        : initials(distinctValues(t.initials)), finals(distinctValues(t.finals)),
          tones(distinctValues(t.tones))
    {
    }
    const DistinctColumn &of(Inventory inventory) const
    {
        return inventory == Inventory::Initial ? initials
               : inventory == Inventory::Final ? finals
                                               : tones;
    }
};

// A record is left out exactly when step 4's emission tests reject it at every combination:
// an empty final, or a final, initial or tone that its order list does not hold.
void appendLeftOut(const engine::SyllableTable &t, const engine::OrderLists &orders,
                   const Columns &c, const FindingSink &out)
{
    const std::vector<char> initialListed = listedValues(c.initials, orders.initialOrder);
    const std::vector<char> finalListed = listedValues(c.finals, orders.finalOrder);
    const std::vector<char> toneListed = listedValues(c.tones, orders.toneOrder);
    for (std::size_t r = 0; r < t.size(); ++r) {
        unsigned reasons = 0;
        if (!initialListed[c.initials.ofRecord[r]])
            reasons |= t.initials[r].empty() ? EmptyInitial : InitialNotInOrder;
        if (t.finals[r].empty())
            reasons |= EmptyFinal;
        else if (!finalListed[c.finals.ofRecord[r]])
            reasons |= FinalNotInOrder;
        if (!toneListed[c.tones.ofRecord[r]])
            reasons |= t.tones[r].empty() ? EmptyTone : ToneNotInOrder;
        if (reasons == 0)
            continue;
        Finding f;
        f.kind = FindingKind::LeftOut;
        f.records = {r};
        f.reasons = reasons;
        out(std::move(f));
    }
}

// Pairs (earlier, later) of distinct values of one column that a reader would take for one.
std::set<std::pair<ValueNumber, ValueNumber>> lookAlikePairs(const DistinctColumn &d,
                                                             const TextForms &forms)
{
    std::unordered_map<Text, std::vector<ValueNumber>> byForm;
    std::unordered_map<Text, std::vector<ValueNumber>> bySkeleton;
    std::vector<char> outsideIpa(d.values.size());
    bool anyOutside = false;
    for (ValueNumber v = 0; v < d.values.size(); ++v) {
        const TextView value = d.values[v];
        if (value.empty())
            continue;
        for (Text &form : forms.foldedForms(value))
            byForm[std::move(form)].push_back(v);
        outsideIpa[v] = forms.hasLetterOutsideIpa(value);
        anyOutside = anyOutside || outsideIpa[v];
    }
    // Distinct IPA letters often share a skeleton (a and ɑ, i and ɪ); only a letter from
    // elsewhere makes a shared skeleton a look-alike, so without one no skeleton is needed.
    if (anyOutside)
        for (ValueNumber v = 0; v < d.values.size(); ++v)
            if (!d.values[v].empty())
                bySkeleton[forms.skeleton(d.values[v])].push_back(v);

    // Value numbers grow with the first occurrence, so each group lists earlier values first.
    // A group too large to pair out (thousands of values that differ only in invisible
    // characters) pairs each value with the group's first only, which still names each one.
    constexpr std::size_t pairedGroupLimit = 64;
    std::set<std::pair<ValueNumber, ValueNumber>> pairs;
    auto pairGroup = [&](const std::vector<ValueNumber> &group, bool needsOutside) {
        const std::size_t firsts = group.size() > pairedGroupLimit ? 1 : group.size();
        for (std::size_t a = 0; a < firsts; ++a)
            for (std::size_t b = a + 1; b < group.size(); ++b)
                if (!needsOutside || outsideIpa[group[a]] || outsideIpa[group[b]])
                    pairs.emplace(group[a], group[b]);
    };
    for (const auto &[form, group] : byForm)
        pairGroup(group, false);
    for (const auto &[skeleton, group] : bySkeleton)
        pairGroup(group, true);
    return pairs;
}

void appendLookAlikes(const Columns &c, const FindingSink &out)
{
    const TextForms forms;
    std::vector<Finding> found;
    for (Inventory inventory : {Inventory::Initial, Inventory::Final, Inventory::Tone}) {
        const DistinctColumn &d = c.of(inventory);
        const auto pairs = lookAlikePairs(d, forms);
        if (pairs.empty())
            continue;
        // The records of each second value, gathered in one pass over the column.
        std::vector<char> wanted(d.values.size());
        for (const auto &[v1, v2] : pairs)
            wanted[v2] = 1;
        std::vector<std::vector<std::size_t>> recordsOf(d.values.size());
        for (std::size_t r = 0; r < d.ofRecord.size(); ++r) {
            const ValueNumber v = d.ofRecord[r];
            if (wanted[v] && recordsOf[v].size() < lookAlikeRecordLimit)
                recordsOf[v].push_back(r);
        }
        for (const auto &[v1, v2] : pairs) {
            Finding f;
            f.kind = FindingKind::LookAlike;
            f.inventory = inventory;
            f.value1 = Text(d.values[v1]);
            f.value2 = Text(d.values[v2]);
            f.value1Count = d.count[v1];
            f.value2Count = d.count[v2];
            f.records.push_back(d.first[v1]);
            const std::vector<std::size_t> &second = recordsOf[v2];
            f.records.insert(f.records.end(), second.begin(), second.end());
            found.push_back(std::move(f));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        return std::tuple(a.records[0], a.inventory, a.records[1]) <
               std::tuple(b.records[0], b.inventory, b.records[1]);
    });
    for (Finding &f : found)
        out(std::move(f));
}

// Each record that repeats an earlier one's character, initial, final and tone, with that
// first record: an open-addressing table of record positions, so that no node is allocated
// per record, and a counting pass that orders the pairs by the first record, then the repeat.
void appendDuplicates(const engine::SyllableTable &t, const Columns &c, const FindingSink &out)
{
    const std::size_t n = t.size();
    constexpr std::uint32_t empty = UINT32_MAX;
    std::size_t capacity = 16;
    while (capacity < n * 2)
        capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint32_t> slots(capacity, empty);
    auto hashOf = [&](std::size_t r) {
        std::uint64_t h = std::hash<TextView>{}(t.characters[r]);
        for (std::uint64_t part :
             {c.initials.ofRecord[r], c.finals.ofRecord[r], c.tones.ofRecord[r]})
            h = (h ^ part) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    };
    auto sameKey = [&](std::size_t a, std::size_t b) {
        return c.initials.ofRecord[a] == c.initials.ofRecord[b] &&
               c.finals.ofRecord[a] == c.finals.ofRecord[b] &&
               c.tones.ofRecord[a] == c.tones.ofRecord[b] && t.characters[a] == t.characters[b];
    };
    std::vector<std::uint32_t> firstOf(n, empty);  // for a repeat, its first record
    std::vector<std::uint32_t> repeats(n + 1, 0);  // repeats per first record, then offsets
    std::size_t repeatCount = 0;
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t slot = hashOf(r) & mask;; slot = (slot + 1) & mask) {
            if (slots[slot] == empty) {
                slots[slot] = static_cast<std::uint32_t>(r);
                break;
            }
            if (sameKey(slots[slot], r)) {
                firstOf[r] = slots[slot];
                ++repeats[slots[slot] + 1];
                ++repeatCount;
                break;
            }
        }
    }
    if (repeatCount == 0)
        return;
    for (std::size_t r = 1; r <= n; ++r)
        repeats[r] += repeats[r - 1];
    std::vector<std::uint32_t> ordered(repeatCount);
    for (std::size_t r = 0; r < n; ++r)
        if (firstOf[r] != empty)
            ordered[repeats[firstOf[r]]++] = static_cast<std::uint32_t>(r);
    for (std::uint32_t repeat : ordered) {
        Finding f;
        f.kind = FindingKind::Duplicate;
        f.records = {firstOf[repeat], repeat};
        out(std::move(f));
    }
}

void appendCharacters(const engine::SyllableTable &t, const FindingSink &out)
{
    const TextForms forms;
    // One code unit decides most fields; its answer is kept: 0 not yet asked, 1 fine, 2 suspect.
    std::vector<std::uint8_t> unitAnswer(0x10000, 0);
    std::unordered_map<TextView, bool> suspect;
    for (std::size_t r = 0; r < t.size(); ++r) {
        const TextView value = t.characters[r];
        bool bad;
        if (value.empty()) {
            bad = false;
        } else if (value.size() == 1) {
            std::uint8_t &answer = unitAnswer[value[0]];
            if (answer == 0)
                answer = forms.isSuspectCharacter(value) ? 2 : 1;
            bad = answer == 2;
        } else {
            const auto [it, inserted] = suspect.try_emplace(value, false);
            if (inserted)
                it->second = forms.isSuspectCharacter(value);
            bad = it->second;
        }
        if (!bad)
            continue;
        Finding f;
        f.kind = FindingKind::Character;
        f.records = {r};
        out(std::move(f));
    }
}

}  // namespace

void eachFinding(const engine::SyllableTable &table, const engine::OrderLists &orders,
                 const FindingSink &visit)
{
    const Columns columns(table);
    appendLeftOut(table, orders, columns, visit);
    appendLookAlikes(columns, visit);
    appendDuplicates(table, columns, visit);
    appendCharacters(table, visit);
}

std::vector<Finding> checkData(const engine::SyllableTable &table, const engine::OrderLists &orders)
{
    std::vector<Finding> findings;
    eachFinding(table, orders, [&findings](Finding &&f) { findings.push_back(std::move(f)); });
    return findings;
}

std::vector<Finding> leftOutRecords(const engine::SyllableTable &table,
                                    const engine::OrderLists &orders)
{
    const Columns columns(table);
    std::vector<Finding> findings;
    appendLeftOut(table, orders, columns,
                  [&findings](Finding &&f) { findings.push_back(std::move(f)); });
    return findings;
}

}  // namespace tongyin::check
