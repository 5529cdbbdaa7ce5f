#include "check/datacheck.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/textforms.h"

namespace tongyin::check {

using engine::Key;
using engine::RecordStore;

namespace {

constexpr std::uint32_t none = UINT32_MAX;

constexpr Key keyOf(Inventory inventory)
{
    return inventory == Inventory::Initial ? Key::Initial
           : inventory == Inventory::Final ? Key::Final
                                           : Key::Tone;
}

// The values of one key as the store's dictionary holds them (a code per distinct value, with
// its first record; none for the empty text, which the dictionary always holds), and how many
// records hold each. A code no record holds counts none.
struct KeyValues {
    const engine::KeyDictionary *dictionary = nullptr;
    std::vector<std::size_t> count;

    std::size_t size() const { return count.size(); }
    TextView value(std::uint32_t code) const { return dictionary->values[code]; }
    std::uint32_t first(std::uint32_t code) const { return dictionary->first[code]; }
};

struct Columns {
    const RecordStore &store;
    std::array<KeyValues, 3> keys;

    explicit Columns(const RecordStore &s) : store(s)
    {
        for (int k = 0; k < 3; ++k) {
            keys[k].dictionary = &s.keys[k];
            keys[k].count.assign(s.keys[k].values.size(), 0);
        }
        for (std::size_t r = 0; r < s.size(); ++r)
            for (int k = 0; k < 3; ++k)
                ++keys[k].count[s.records[r].code[k]];
    }
    const KeyValues &of(Inventory inventory) const
    {
        return keys[static_cast<int>(keyOf(inventory))];
    }
    std::uint32_t code(Inventory inventory, std::size_t r) const
    {
        return store.code(keyOf(inventory), r);
    }
};

// Whether each code's value is in the order list, compared exactly as step 4 compares.
std::vector<char> listedValues(const KeyValues &d, const engine::TextColumn &order)
{
    const std::unordered_set<TextView> listed(order.begin(), order.end());
    std::vector<char> result(d.size());
    for (std::uint32_t v = 0; v < d.size(); ++v)
        result[v] = listed.count(d.value(v)) != 0;
    return result;
}

// A record is left out exactly when step 4's emission tests reject it at every combination:
// an empty final, or a final, initial or tone that its order list does not hold. Records are
// grouped by their first reason and the value it is about.
void appendLeftOut(const engine::OrderLists &orders, const Columns &c, std::vector<Finding> &out)
{
    const std::array<std::vector<char>, 3> listed = {
        listedValues(c.of(Inventory::Initial), orders.initialOrder),
        listedValues(c.of(Inventory::Final), orders.finalOrder),
        listedValues(c.of(Inventory::Tone), orders.toneOrder)};
    std::unordered_map<std::uint64_t, std::size_t> groupOf;
    const std::size_t firstGroup = out.size();
    for (std::size_t r = 0; r < c.store.size(); ++r) {
        unsigned reasons = 0;
        for (int k = 0; k < 3; ++k) {
            const auto inventory = static_cast<Inventory>(k);
            const std::uint32_t code = c.code(inventory, r);
            const bool empty = c.of(inventory).value(code).empty();
            // An empty final is never sorted, even where the final order lists one.
            if (empty && (inventory == Inventory::Final || !listed[k][code]))
                reasons |= 1u << k;
            else if (!listed[k][code])
                reasons |= 1u << (k + 3);
        }
        if (reasons == 0)
            continue;
        const int bit = std::countr_zero(reasons);
        const auto inventory = static_cast<Inventory>(bit % 3);
        const std::uint64_t key = (static_cast<std::uint64_t>(bit) << 32) | c.code(inventory, r);
        const auto [it, inserted] = groupOf.try_emplace(key, out.size());
        if (inserted) {
            Finding f;
            f.kind = FindingKind::LeftOut;
            f.reasons = 1u << bit;
            f.inventory = inventory;
            f.value1 = Text(c.of(inventory).value(c.code(inventory, r)));
            out.push_back(std::move(f));
        }
        Finding &group = out[it->second];
        group.records.push_back(r);
        group.recordReasons.push_back(static_cast<std::uint8_t>(reasons));
    }
    for (std::size_t g = firstGroup; g < out.size(); ++g)
        out[g].value1Count = out[g].records.size();
}

// The first records (at most lookAlikeRecordLimit) of each wanted value of one key, gathered
// in one pass over the records.
std::vector<std::vector<std::size_t>> firstRecords(const Columns &c, Inventory inventory,
                                                   const std::vector<char> &wanted)
{
    std::vector<std::vector<std::size_t>> recordsOf(wanted.size());
    for (std::size_t r = 0; r < c.store.size(); ++r) {
        const std::uint32_t v = c.code(inventory, r);
        if (wanted[v] && recordsOf[v].size() < lookAlikeRecordLimit)
            recordsOf[v].push_back(r);
    }
    return recordsOf;
}

// Pairs (earlier, later) of distinct values of one key that a reader would take for one.
std::set<std::pair<std::uint32_t, std::uint32_t>> lookAlikePairs(const KeyValues &d,
                                                                 Inventory inventory,
                                                                 const TextForms &forms)
{
    std::unordered_map<Text, std::vector<std::uint32_t>> byForm;
    std::unordered_map<Text, std::vector<std::uint32_t>> bySkeleton;
    std::vector<char> outsideIpa(d.size());
    std::vector<char> visible(d.size());
    bool anyOutside = false;
    // Values in the order of their first record, so that each group lists earlier values first.
    std::vector<std::uint32_t> order;
    for (std::uint32_t v = 0; v < d.size(); ++v)
        if (d.count[v] != 0 && !d.value(v).empty())
            order.push_back(v);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return d.first(a) < d.first(b); });
    for (std::uint32_t v : order) {
        Text form = forms.foldedForm(d.value(v), inventory == Inventory::Initial);
        if (form.empty())
            continue;  // nothing visible: a blank value, not a spelling
        visible[v] = 1;
        byForm[std::move(form)].push_back(v);
        outsideIpa[v] = forms.hasLetterOutsideIpa(d.value(v));
        anyOutside = anyOutside || outsideIpa[v];
    }
    // Distinct IPA letters often share a skeleton (a and ɑ, i and ɪ); only a letter from
    // elsewhere makes a shared skeleton a look-alike, so without one no skeleton is needed.
    if (anyOutside)
        for (std::uint32_t v : order)
            if (visible[v])
                bySkeleton[forms.skeleton(d.value(v))].push_back(v);

    // A group too large to pair out (thousands of values that differ only in invisible
    // characters) pairs each value with the group's first only, which still names each one.
    constexpr std::size_t pairedGroupLimit = 64;
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
    auto pairGroup = [&](const std::vector<std::uint32_t> &group, bool needsOutside) {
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

void appendLookAlikes(const Columns &c, const TextForms &forms, std::vector<Finding> &out)
{
    std::vector<Finding> found;
    for (Inventory inventory : {Inventory::Initial, Inventory::Final, Inventory::Tone}) {
        const KeyValues &d = c.of(inventory);
        const auto pairs = lookAlikePairs(d, inventory, forms);
        if (pairs.empty())
            continue;
        std::vector<char> wanted(d.size());
        for (const auto &[v1, v2] : pairs)
            wanted[v1] = wanted[v2] = 1;
        const auto recordsOf = firstRecords(c, inventory, wanted);
        for (const auto &[v1, v2] : pairs) {
            Finding f;
            f.kind = FindingKind::LookAlike;
            f.inventory = inventory;
            f.value1 = Text(d.value(v1));
            f.value2 = Text(d.value(v2));
            f.value1Count = d.count[v1];
            f.value2Count = d.count[v2];
            f.records = recordsOf[v1];
            f.value1Records = f.records.size();
            f.records.insert(f.records.end(), recordsOf[v2].begin(), recordsOf[v2].end());
            found.push_back(std::move(f));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        return std::tuple(a.records[0], a.inventory, a.records[a.value1Records]) <
               std::tuple(b.records[0], b.inventory, b.records[b.value1Records]);
    });
    std::move(found.begin(), found.end(), std::back_inserter(out));
}

// Initials and finals written with a letter from outside the IPA. Tones are left alone: a
// tone may well be named in Han characters (阴平).
void appendNonIpa(const Columns &c, const TextForms &forms, std::vector<Finding> &out)
{
    std::vector<Finding> found;
    for (Inventory inventory : {Inventory::Initial, Inventory::Final}) {
        const KeyValues &d = c.of(inventory);
        std::vector<char> wanted(d.size());
        bool any = false;
        for (std::uint32_t v = 0; v < d.size(); ++v) {
            const TextView value = d.value(v);
            // A Han character names a category (端, 一東): a table of them is no spelling.
            if (d.count[v] == 0 || value.empty() ||
                (inventory == Inventory::Initial && TextForms::isZeroInitialSign(value)) ||
                TextForms::hasHanCharacter(value))
                continue;
            wanted[v] = forms.hasLetterOutsideIpa(value);
            any = any || wanted[v];
        }
        if (!any)
            continue;
        const auto recordsOf = firstRecords(c, inventory, wanted);
        for (std::uint32_t v = 0; v < d.size(); ++v) {
            if (!wanted[v])
                continue;
            Finding f;
            f.kind = FindingKind::NonIpa;
            f.inventory = inventory;
            f.value1 = Text(d.value(v));
            f.value2 = forms.likelyIpa(f.value1);
            if (f.value2 == f.value1)
                f.value2.clear();
            f.value1Count = d.count[v];
            f.records = recordsOf[v];
            found.push_back(std::move(f));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        return std::tuple(a.records[0], a.inventory) < std::tuple(b.records[0], b.inventory);
    });
    std::move(found.begin(), found.end(), std::back_inserter(out));
}

// Initials of blanks alone (U+3000, U+00A0, zero-width spaces), which print as an invisible
// initial; the table's own zero-initial sign (its most frequent one) is the one to write.
void appendBlankInitials(const Columns &c, const TextForms &forms, std::vector<Finding> &out)
{
    const KeyValues &d = c.of(Inventory::Initial);
    std::vector<char> wanted(d.size());
    bool any = false;
    Text zero(u"Ø");
    std::size_t zeroCount = 0;
    for (std::uint32_t v = 0; v < d.size(); ++v) {
        const TextView value = d.value(v);
        if (d.count[v] == 0 || value.empty())
            continue;
        if (TextForms::isZeroInitialSign(value) && d.count[v] > zeroCount) {
            zero = Text(value);
            zeroCount = d.count[v];
        }
        wanted[v] = forms.foldedForm(value, true).empty();
        any = any || wanted[v];
    }
    if (!any)
        return;
    const auto recordsOf = firstRecords(c, Inventory::Initial, wanted);
    std::vector<Finding> found;
    for (std::uint32_t v = 0; v < d.size(); ++v) {
        if (!wanted[v])
            continue;
        Finding f;
        f.kind = FindingKind::BlankInitial;
        f.inventory = Inventory::Initial;
        f.value1 = Text(d.value(v));
        f.value2 = zero;
        f.value1Count = d.count[v];
        f.records = recordsOf[v];
        found.push_back(std::move(f));
    }
    std::stable_sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) {
        return a.records[0] < b.records[0];
    });
    std::move(found.begin(), found.end(), std::back_inserter(out));
}

// Each reading that several records hold, with all of them: an open-addressing table that
// holds the latest record of each reading and, per record, the earlier record of its reading,
// so that nothing is allocated per record and the memory stays a few bytes per record however
// many repeats there are.
void appendDuplicates(const Columns &c, const std::vector<Text> *positions,
                      std::vector<Finding> &out)
{
    const RecordStore &s = c.store;
    const std::size_t n = s.size();
    const std::size_t capacity = n + n / 2 + 16;
    std::vector<std::uint32_t> slots(capacity, none);
    std::vector<std::uint32_t> earlier(n, none);
    auto positionOf = [&](std::size_t r) {
        return positions && r < positions->size() ? TextView((*positions)[r]) : TextView();
    };
    auto hashOf = [&](std::size_t r) {
        std::uint64_t h = std::hash<TextView>{}(s.character(r)) ^
                          (std::hash<TextView>{}(positionOf(r)) * 0x9E3779B97F4A7C15ull);
        for (std::uint64_t part : s.records[r].code)
            h = (h ^ part) * 0x100000001B3ull;
        return static_cast<std::size_t>((h ^ (h >> 29)) % capacity);
    };
    auto sameReading = [&](std::size_t a, std::size_t b) {
        const RecordStore::Record &x = s.records[a];
        const RecordStore::Record &y = s.records[b];
        return x.code[0] == y.code[0] && x.code[1] == y.code[1] && x.code[2] == y.code[2] &&
               s.character(a) == s.character(b) && positionOf(a) == positionOf(b);
    };
    // One character field asked once: is it a sign for an unknown character (or empty)?
    std::unordered_map<TextView, bool> unknown;
    auto isUnknown = [&](TextView character) {
        if (character.empty())
            return true;
        if (character.size() == 1)
            return engine::isUnknownCharacterSign(character);
        const auto [it, inserted] = unknown.try_emplace(character, false);
        if (inserted)
            it->second = engine::isUnknownCharacterSign(engine::readCharacterMarks(character).base);
        return it->second;
    };
    std::size_t repeated = 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (isUnknown(s.character(r)))
            continue;
        for (std::size_t slot = hashOf(r);; slot = slot + 1 == capacity ? 0 : slot + 1) {
            if (slots[slot] == none) {
                slots[slot] = static_cast<std::uint32_t>(r);
                break;
            }
            if (sameReading(slots[slot], r)) {
                earlier[r] = slots[slot];
                slots[slot] = static_cast<std::uint32_t>(r);
                ++repeated;
                break;
            }
        }
    }
    if (repeated == 0)
        return;
    std::vector<Finding> found;
    for (std::uint32_t latest : slots) {
        if (latest == none || earlier[latest] == none)
            continue;
        Finding f;
        f.kind = FindingKind::Duplicate;
        for (std::uint32_t r = latest; r != none; r = earlier[r])
            f.records.push_back(r);
        std::reverse(f.records.begin(), f.records.end());
        f.value1Count = f.records.size();
        found.push_back(std::move(f));
    }
    slots = {};
    earlier = {};
    std::sort(found.begin(), found.end(),
              [](const Finding &a, const Finding &b) { return a.records[0] < b.records[0]; });
    std::move(found.begin(), found.end(), std::back_inserter(out));
}

// What a character field is, asked once per distinct field.
struct FieldClass {
    bool empty = false;      // nothing visible in it
    bool suspect = false;    // not one character once its mark and note are set aside
    std::uint8_t marks = 0;  // bit k: MarkKind k recognised
};

FieldClass classify(const TextForms &forms, TextView field)
{
    FieldClass fc;
    if (forms.foldedForm(field, false).empty()) {
        fc.empty = true;
        return fc;
    }
    const engine::CharacterMarks m = engine::readCharacterMarks(field);
    if (m.reading == engine::ReadingMark::Colloquial)
        fc.marks |= 1u << static_cast<int>(MarkKind::Colloquial);
    if (m.reading == engine::ReadingMark::Literary)
        fc.marks |= 1u << static_cast<int>(MarkKind::Literary);
    if (!m.note.empty())
        fc.marks |= 1u << static_cast<int>(MarkKind::Note);
    fc.suspect = forms.isSuspectCharacter(m.base);
    return fc;
}

void appendCharacters(const engine::SyllableTable &t, const TextForms &forms,
                      const CheckOptions &options, const FindingSink &out)
{
    // One code unit decides most fields; its answer is kept.
    std::vector<std::int8_t> unitClass(0x10000, -1);  // -1 not yet asked, else packed
    auto pack = [](const FieldClass &fc) {
        return static_cast<std::int8_t>((fc.empty ? 1 : 0) | (fc.suspect ? 2 : 0) |
                                        (fc.marks << 2));
    };
    std::unordered_map<TextView, std::int8_t> classOf;
    std::vector<std::size_t> emptyRecords;
    std::array<std::size_t, 3> markCounts{};
    for (std::size_t r = 0; r < t.size(); ++r) {
        const TextView value = t.characters[r];
        std::int8_t packed;
        if (value.empty()) {
            packed = 1;
        } else if (value.size() == 1) {
            std::int8_t &answer = unitClass[value[0]];
            if (answer < 0)
                answer = pack(classify(forms, value));
            packed = answer;
        } else {
            const auto [it, inserted] = classOf.try_emplace(value, 0);
            if (inserted)
                it->second = pack(classify(forms, value));
            packed = it->second;
        }
        if (packed & 1) {
            emptyRecords.push_back(r);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            if (packed & (4 << k))
                ++markCounts[k];
        if ((packed & 2) == 0)
            continue;
        Finding f;
        f.kind = FindingKind::Character;
        f.records = {r};
        out(std::move(f));
    }
    for (std::size_t r : emptyRecords) {
        Finding f;
        f.kind = FindingKind::EmptyCharacter;
        f.records = {r};
        f.value2.assign(1, u'\u25A1');  // □
        out(std::move(f));
    }
    if (!options.marks)
        return;
    for (int k = 0; k < 3; ++k) {
        if (markCounts[k] == 0)
            continue;
        Finding f;
        f.kind = FindingKind::Marks;
        f.mark = static_cast<MarkKind>(k);
        f.value1Count = markCounts[k];
        out(std::move(f));
    }
}

}  // namespace

Inventory inventoryOf(LeftOutReason reason)
{
    return static_cast<Inventory>(std::countr_zero(static_cast<unsigned>(reason)) % 3);
}

void eachFinding(const engine::SyllableTable &table, const engine::OrderLists &orders,
                 const CheckOptions &options, const FindingSink &visit)
{
    const Columns columns(table.store());
    const TextForms forms;
    {
        // The grouped kinds: a finding per value, reading or pair, however many records.
        std::vector<Finding> grouped;
        appendLeftOut(orders, columns, grouped);
        appendLookAlikes(columns, forms, grouped);
        appendNonIpa(columns, forms, grouped);
        appendBlankInitials(columns, forms, grouped);
        appendDuplicates(columns, options.positions, grouped);
        for (Finding &f : grouped)
            visit(std::move(f));
    }
    // A finding per record: handed on as found, never held.
    appendCharacters(table, forms, options, visit);
}

std::vector<Finding> checkData(const engine::SyllableTable &table, const engine::OrderLists &orders,
                               const CheckOptions &options)
{
    std::vector<Finding> findings;
    eachFinding(table, orders, options,
                [&findings](Finding &&f) { findings.push_back(std::move(f)); });
    return findings;
}

std::vector<Finding> leftOutRecords(const engine::SyllableTable &table,
                                    const engine::OrderLists &orders)
{
    const Columns columns(table.store());
    std::vector<Finding> findings;
    appendLeftOut(orders, columns, findings);
    return findings;
}

}  // namespace tongyin::check
