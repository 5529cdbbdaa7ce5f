#include "check/report.h"

#include <array>
#include <unordered_set>

#include "check/texts.h"

namespace tongyin::check {

namespace {

void appendField(Text &line, TextView value)
{
    line.push_back(u'\t');
    for (char16_t c : value) {
        if (c < 0x20)
            line.push_back(static_cast<char16_t>(0x2400 + c));
        else if (c == 0x7F)
            line.push_back(u'\u2421');
        else
            line.push_back(c);
    }
}

}  // namespace

Text findingLine(const Finding &f, const engine::SyllableTable &t)
{
    Text line;
    const auto id = [&](std::size_t k) { return TextView(t.ids[f.records[k]]); };
    switch (f.kind) {
    case FindingKind::LeftOut: {
        line = texts::checkKindLeftOut;
        appendField(line, id(0));
        Text reasons;
        for (int bit = 0; bit < leftOutReasonCount; ++bit) {
            if ((f.reasons & (1u << bit)) == 0)
                continue;
            if (!reasons.empty())
                reasons.push_back(u',');
            reasons += texts::checkReasonNames[bit];
        }
        appendField(line, reasons);
        break;
    }
    case FindingKind::LookAlike: {
        line = texts::checkKindLookAlike;
        appendField(line, texts::checkInventoryNames[static_cast<int>(f.inventory)]);
        appendField(line, f.value1);
        appendField(line, f.value2);
        Text ids;
        for (std::size_t k = 1; k < f.records.size() && k <= lookAlikeRecordLimit; ++k) {
            if (k > 1)
                ids.push_back(u',');
            ids += id(k);
        }
        appendField(line, ids);
        break;
    }
    case FindingKind::Duplicate:
        line = texts::checkKindDuplicate;
        appendField(line, id(0));
        appendField(line, id(1));
        break;
    case FindingKind::Character:
        line = texts::checkKindCharacter;
        appendField(line, id(0));
        appendField(line, t.characters[f.records[0]]);
        break;
    }
    return line;
}

Text findingLines(const std::vector<Finding> &findings, const engine::SyllableTable &table)
{
    Text text;
    text.reserve(findings.size() * 32);
    for (const Finding &f : findings) {
        if (!text.empty())
            text += u"\r\n";
        text += findingLine(f, table);
    }
    return text;
}

namespace {

// " (a、b、c)" or " (a、b … and N more)": values as the summaries name them.
void appendValues(Text &text, const std::vector<TextView> &values)
{
    if (values.empty())
        return;
    text += texts::summaryValuesOpen;
    for (std::size_t i = 0; i < values.size() && i < summaryValueLimit; ++i) {
        if (i > 0)
            text += texts::summaryValueSeparator;
        for (char16_t c : values[i])
            text.push_back(c < 0x20 ? static_cast<char16_t>(0x2400 + c) : c);
    }
    if (values.size() > summaryValueLimit) {
        text += texts::summaryMoreValuesBefore;
        text += engine::decimal(values.size() - summaryValueLimit);
        text += texts::summaryMoreValuesAfter;
    }
    text += texts::summaryValuesClose;
}

const engine::KeyColumn &keyColumn(const engine::SyllableTable &t, int inventory)
{
    return inventory == 0 ? t.initials : inventory == 1 ? t.finals : t.tones;
}

}  // namespace

Text leftOutSummary(const std::vector<Finding> &findings, const engine::SyllableTable *table)
{
    // By inventory: the distinct values missing from its order, in record order.
    std::array<std::vector<TextView>, 3> missing;
    std::array<std::unordered_set<TextView>, 3> seen;
    constexpr unsigned notInOrder[3] = {InitialNotInOrder, FinalNotInOrder, ToneNotInOrder};
    if (table)
        for (const Finding &f : findings) {
            if (f.kind != FindingKind::LeftOut)
                continue;
            for (int k = 0; k < 3; ++k)
                if (f.reasons & notInOrder[k]) {
                    const TextView v = keyColumn(*table, k)[f.records[0]];
                    if (seen[k].insert(v).second)
                        missing[k].push_back(v);
                }
        }

    std::size_t records = 0;
    std::array<std::size_t, leftOutReasonCount> byReason{};
    for (const Finding &f : findings) {
        if (f.kind != FindingKind::LeftOut)
            continue;
        ++records;
        for (int bit = 0; bit < leftOutReasonCount; ++bit)
            if (f.reasons & (1u << bit))
                ++byReason[bit];
    }
    if (records == 0)
        return {};
    Text text(texts::leftOutSummaryBefore);
    text += engine::decimal(records);
    text += texts::leftOutSummaryAfter;
    for (int bit = 0; bit < leftOutReasonCount; ++bit) {
        if (byReason[bit] == 0)
            continue;
        text += u"\r\n";
        text += texts::leftOutReasonLabels[bit];
        text += texts::leftOutReasonSeparator;
        text += engine::decimal(byReason[bit]);
        text += texts::leftOutReasonUnit;
        for (int k = 0; k < 3; ++k)
            if ((1u << bit) == notInOrder[k])
                appendValues(text, missing[k]);
    }
    if (byReason[0] != 0) {
        text += u"\r\n";
        text += texts::leftOutZeroInitialHint;
    }
    return text;
}

Text unmatchedOrderSummary(const engine::SyllableTable &table, const engine::OrderLists &orders)
{
    Text text;
    if (table.size() == 0)
        return text;
    const engine::TextColumn *lists[3] = {&orders.initialOrder, &orders.finalOrder,
                                          &orders.toneOrder};
    const engine::RecordStore &store = table.store();
    for (int k = 0; k < 3; ++k) {
        // The values the records hold are the key's dictionary (less what no record holds:
        // the empty text is always there).
        const engine::KeyDictionary &d = store.keys[k];
        std::unordered_set<TextView> held;
        for (std::size_t code = 0; code < d.values.size(); ++code)
            if (d.first[code] != engine::RecordStore::none)
                held.insert(d.values[code]);
        std::vector<TextView> unmatched;
        std::unordered_set<TextView> named;
        for (const Text &v : *lists[k])
            if (!held.count(v) && named.insert(v).second)
                unmatched.push_back(v);
        if (unmatched.empty())
            continue;
        if (!text.empty())
            text += u"\r\n";
        text += texts::unmatchedOrderLabels[k];
        text += engine::decimal(unmatched.size());
        text += texts::unmatchedOrderUnit;
        appendValues(text, unmatched);
    }
    return text;
}

}  // namespace tongyin::check
