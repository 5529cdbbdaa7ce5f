#include "check/report.h"

#include <array>
#include <unordered_set>

#include "check/texts.h"

namespace tongyin::check {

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

namespace {

Text reasonNames(unsigned reasons)
{
    Text names;
    for (int bit = 0; bit < leftOutReasonCount; ++bit) {
        if ((reasons & (1u << bit)) == 0)
            continue;
        if (!names.empty())
            names.push_back(u',');
        names += texts::checkReasonNames[bit];
    }
    return names;
}

}  // namespace

Text codePoints(TextView value)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    Text out;
    for (std::size_t i = 0; i < value.size();) {
        const char32_t c = engine::nextCodePoint(value, i);
        if (!out.empty())
            out.push_back(u' ');
        out += u"U+";
        int digits = 4;
        while (digits < 8 && (c >> (4 * digits)) != 0)
            ++digits;
        for (int d = digits - 1; d >= 0; --d)
            out.push_back(hex[(c >> (4 * d)) & 0xF]);
    }
    return out;
}

void findingLines(const Finding &f, const engine::SyllableTable &t,
                  const std::function<void(TextView)> &line)
{
    const auto ids = [&](std::size_t from, std::size_t to) {
        Text list;
        for (std::size_t k = from; k < to; ++k) {
            if (k > from)
                list.push_back(u',');
            list += t.ids[f.records[k]];
        }
        return list;
    };
    const TextView inventory = texts::checkInventoryNames[static_cast<int>(f.inventory)];
    Text text;
    switch (f.kind) {
    case FindingKind::LeftOut: {
        text = texts::checkKindLeftOutGroup;
        appendField(text, inventory);
        appendField(text, f.value1);
        appendField(text, reasonNames(f.reasons));
        appendField(text, engine::decimal(f.records.size()));
        line(text);
        for (std::size_t k = 0; k < f.records.size(); ++k) {
            text = texts::checkKindLeftOut;
            appendField(text, t.ids[f.records[k]]);
            appendField(text, reasonNames(f.recordReasons[k]));
            line(text);
        }
        return;
    }
    case FindingKind::LookAlike:
        text = texts::checkKindLookAlike;
        appendField(text, inventory);
        appendField(text, f.value1);
        appendField(text, f.value2);
        appendField(text, ids(0, f.value1Records));
        appendField(text, ids(f.value1Records, f.records.size()));
        appendField(text, codePoints(f.value1) + u" / " + codePoints(f.value2));
        break;
    case FindingKind::NonIpa:
        text = texts::checkKindNonIpa;
        appendField(text, inventory);
        appendField(text, f.value1);
        appendField(text, f.value2);
        appendField(text, codePoints(f.value1));
        appendField(text, engine::decimal(f.value1Count));
        appendField(text, ids(0, f.records.size()));
        break;
    case FindingKind::BlankInitial:
        text = texts::checkKindBlankInitial;
        appendField(text, codePoints(f.value1));
        appendField(text, f.value2);
        appendField(text, engine::decimal(f.value1Count));
        appendField(text, ids(0, f.records.size()));
        break;
    case FindingKind::Duplicate:
        text = texts::checkKindDuplicate;
        appendField(text, t.ids[f.records[0]]);
        appendField(text, ids(1, f.records.size()));
        break;
    case FindingKind::Character:
        text = texts::checkKindCharacter;
        appendField(text, t.ids[f.records[0]]);
        appendField(text, t.characters[f.records[0]]);
        break;
    case FindingKind::EmptyCharacter:
        text = texts::checkKindEmptyCharacter;
        appendField(text, t.ids[f.records[0]]);
        appendField(text, f.value2);
        break;
    case FindingKind::Marks:
        text = texts::checkKindMarks;
        appendField(text, texts::checkMarkNames[static_cast<int>(f.mark)]);
        appendField(text, engine::decimal(f.value1Count));
        break;
    }
    line(text);
}

Text findingLines(const std::vector<Finding> &findings, const engine::SyllableTable &table)
{
    Text text;
    for (const Finding &f : findings)
        findingLines(f, table, [&text](TextView line) {
            if (!text.empty())
                text += u"\r\n";
            text += line;
        });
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

}  // namespace

Text leftOutSummary(const std::vector<Finding> &findings, const engine::SyllableTable *table,
                    TextView lineBreak)
{
    // By inventory: the distinct values missing from its order, in record order.
    std::array<std::vector<TextView>, 3> missing;
    constexpr unsigned notInOrder[3] = {InitialNotInOrder, FinalNotInOrder, ToneNotInOrder};
    if (table) {
        // A value is its code in the key's dictionary: one flag per code, no text hashed per
        // record.
        const engine::RecordStore &store = table->store();
        std::array<std::vector<char>, 3> seen;
        for (int k = 0; k < 3; ++k)
            seen[k].assign(store.keys[k].values.size(), 0);
        for (const Finding &f : findings) {
            if (f.kind != FindingKind::LeftOut)
                continue;
            for (std::size_t i = 0; i < f.records.size(); ++i) {
                const unsigned reasons =
                    i < f.recordReasons.size() ? f.recordReasons[i] : f.reasons;
                for (int k = 0; k < 3; ++k) {
                    if ((reasons & notInOrder[k]) == 0)
                        continue;
                    const std::uint32_t code =
                        store.code(static_cast<engine::Key>(k), f.records[i]);
                    if (!seen[k][code]) {
                        seen[k][code] = 1;
                        missing[k].push_back(store.keys[k].values[code]);
                    }
                }
            }
        }
    }

    std::size_t records = 0;
    std::array<std::size_t, leftOutReasonCount> byReason{};
    for (const Finding &f : findings) {
        if (f.kind != FindingKind::LeftOut)
            continue;
        records += f.records.size();
        for (std::uint8_t reasons : f.recordReasons)
            for (int bit = 0; bit < leftOutReasonCount; ++bit)
                if (reasons & (1u << bit))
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
        text += lineBreak;
        text += texts::leftOutReasonLabels[bit];
        text += texts::leftOutReasonSeparator;
        text += engine::decimal(byReason[bit]);
        text += texts::leftOutReasonUnit;
        for (int k = 0; k < 3; ++k)
            if ((1u << bit) == notInOrder[k])
                appendValues(text, missing[k]);
    }
    if (byReason[0] != 0) {
        text += lineBreak;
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
