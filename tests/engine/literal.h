// Tongyin — steps 2 to 5 written as the plain nested loops that define them, with no index,
// hashing or sorting. They are the reference that the engine's fast steps are checked against
// (equivalence test) and measured against (engine benchmark); slow on purpose.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/texts.h"
#include "engine/workflowstate.h"

namespace tongyin::literal {

using engine::OrderLists;
using engine::Text;
using engine::TextColumn;

// The working data as plain columns of texts, every value held by value.
struct SyllableTable {
    TextColumn ids;
    TextColumn characters;
    TextColumn initials;
    TextColumn finals;
    TextColumn tones;
    TextColumn initialScratch;
    TextColumn finalScratch;
    TextColumn toneScratch;
};

struct SortedTable {
    TextColumn sortedIds;
    TextColumn sortedCharacters;
    TextColumn sortedInitials;
    TextColumn sortedFinals;
    TextColumn sortedTones;
};

struct WorkflowState {
    SyllableTable table;
    OrderLists orders;
    SortedTable sorted;
};

// The engine's table copied out value by value.
inline SyllableTable plainTable(const engine::SyllableTable &t)
{
    return {t.ids.toVector(),          t.characters.toVector(), t.initials.toVector(),
            t.finals.toVector(),       t.tones.toVector(),      t.initialScratch.toVector(),
            t.finalScratch.toVector(), t.toneScratch.toVector()};
}

// Characters at or below U+0020 removed from both ends; U+3000 stays.
inline Text trim(const Text &s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && s[b] <= u' ')
        ++b;
    while (e > b && s[e - 1] <= u' ')
        --e;
    return s.substr(b, e - b);
}

// ---- Step 2 -------------------------------------------------------------------------------

struct AnalyseResult {
    enum class Status { TooFewRecords, Overflow, Done };
    Status status = Status::TooFewRecords;
    int overflowPass = -1;  // 0 finals, 1 initials, 2 tones
    Text initials;
    Text finals;
    Text tones;
};

// Each kept entry is compared with every later one. An inventory that would go over its
// capacity refuses the whole step and leaves the table as it was.
inline AnalyseResult analyse(SyllableTable &t)
{
    AnalyseResult r;
    if (t.finalScratch.size() < 8)
        return r;
    TextColumn scratch[3] = {t.finalScratch, t.initialScratch, t.toneScratch};
    const TextColumn *columns[3] = {&t.finals, &t.initials, &t.tones};
    const std::size_t capacities[3] = {500, 500, 50};
    Text *outs[3] = {&r.finals, &r.initials, &r.tones};
    for (int p = 0; p < 3; ++p) {
        TextColumn &s = scratch[p];
        std::vector<Text> inventory;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (trim(s[i]).empty())
                continue;
            if (inventory.size() == capacities[p]) {
                r.status = AnalyseResult::Status::Overflow;
                r.overflowPass = p;
                return r;
            }
            inventory.push_back((*columns[p])[i]);
            for (std::size_t j = i + 1; j < s.size(); ++j)
                if (!trim(s[j]).empty() && s[j] == s[i])
                    s[j] = Text();
        }
        Text text;
        for (const Text &v : inventory)
            text += u" " + v;
        *outs[p] = text;
    }
    t.finalScratch = scratch[0];
    t.initialScratch = scratch[1];
    t.toneScratch = scratch[2];
    r.status = AnalyseResult::Status::Done;
    return r;
}

// ---- Step 3 -------------------------------------------------------------------------------

inline TextColumn tokenize(const Text &boxText)
{
    const Text text = trim(boxText) + u" ";
    Text pending;
    TextColumn result;
    for (char16_t c : text) {
        // A tab or a line break separates as a space does.
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
        pending += c;
        pending = trim(pending);
        if ((c == u' ' || c == u'?' || c == u'\u3000') && !pending.empty()) {
            result.push_back(pending);
            pending = Text();
        }
    }
    return result;
}

// ---- Step 4 -------------------------------------------------------------------------------

// Which list and which key (0 final, 1 initial, 2 tone) is outer, middle and inner, by mode.
inline constexpr int modeKeys[6][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0},
};

// Every combination of outer, middle and inner entries, in list order, scans every record.
inline std::size_t sortRecords(const SyllableTable &t, const OrderLists &o, SortedTable &s,
                               int mode)
{
    const std::size_t n = t.finals.size();
    s.sortedIds.resize(n);
    s.sortedCharacters.resize(n);
    s.sortedFinals.resize(n);
    s.sortedInitials.resize(n);
    s.sortedTones.resize(n);

    TextColumn wIds(n), wCharacters(n), wFinals(n), wInitials(n), wTones(n);
    for (std::size_t i = 0; i < n; ++i) {
        wIds[i] = t.ids[i];
        wCharacters[i] = t.characters[i];
        wFinals[i] = t.finals[i];
        wInitials[i] = t.initials[i];
        wTones[i] = t.tones[i];
    }

    std::size_t count = 0;
    if (mode >= 0 && mode <= 5) {
        const TextColumn *lists[3] = {&o.finalOrder, &o.initialOrder, &o.toneOrder};
        const int *keys = modeKeys[mode];
        const TextColumn &outer = *lists[keys[0]];
        const TextColumn &middle = *lists[keys[1]];
        const TextColumn &inner = *lists[keys[2]];
        for (const Text &a : outer) {
            for (const Text &b : middle) {
                for (const Text &c : inner) {
                    const Text *current[3];
                    current[keys[0]] = &a;
                    current[keys[1]] = &b;
                    current[keys[2]] = &c;
                    const Text &f = *current[0];
                    const Text &in = *current[1];
                    const Text &tn = *current[2];
                    for (std::size_t r = 0; r < n; ++r) {
                        if (wFinals[r].empty())
                            continue;
                        if (wFinals[r] != f)
                            continue;
                        if (wInitials[r] != in)
                            continue;
                        if (wTones[r] != tn)
                            continue;
                        s.sortedInitials[count] = wInitials[r];
                        s.sortedFinals[count] = wFinals[r];
                        s.sortedTones[count] = wTones[r];
                        s.sortedIds[count] = wIds[r];
                        s.sortedCharacters[count] = wCharacters[r];
                        ++count;
                        wFinals[r] = Text();
                    }
                }
            }
        }
    }
    s.sortedInitials.resize(count);
    s.sortedFinals.resize(count);
    s.sortedTones.resize(count);
    return count;
}

inline Text formatSortedList(const SortedTable &s, std::size_t count)
{
    Text text(texts::sortedListHeader);
    for (std::size_t k = 0; k < count; ++k)
        text += u"\r\n" + s.sortedIds[k] + u"," + s.sortedCharacters[k] + u"," +
                s.sortedInitials[k] + u"," + s.sortedFinals[k] + u"," + s.sortedTones[k];
    return text;
}

// ---- Step 5 -------------------------------------------------------------------------------

inline void keyColumns(SortedTable &s, int mode, TextColumn *&outer, TextColumn *&middle,
                       TextColumn *&inner)
{
    TextColumn *columns[3] = {&s.sortedFinals, &s.sortedInitials, &s.sortedTones};
    outer = columns[modeKeys[mode][0]];
    middle = columns[modeKeys[mode][1]];
    inner = columns[modeKeys[mode][2]];
}

inline void blankRepeatedKeys(SortedTable &s, int mode)
{
    TextColumn *outer, *middle, *inner;
    keyColumns(s, mode, outer, middle, inner);
    const std::size_t rows = s.sortedFinals.size();
    TextColumn *passes[3] = {outer, middle, inner};
    TextColumn *above[3] = {nullptr, outer, middle};
    for (int p = 0; p < 3; ++p) {
        TextColumn &c = *passes[p];
        for (std::size_t i = 0; i < rows; ++i) {
            if (trim(c[i]).empty())
                continue;
            const Text head = c[i];
            for (std::size_t j = i + 1; j < rows; ++j) {
                if (c[j] != head)
                    break;
                if (above[p] && !(*above[p])[j].empty())
                    break;
                c[j] = Text();
            }
        }
    }
}

// Nothing (false) when the table has no rows; otherwise the blanking and the layout.
inline bool generateVerticalTable(SortedTable &s, int mode, Text &out)
{
    const std::size_t rows = s.sortedFinals.size();
    if (rows == 0)
        return false;
    blankRepeatedKeys(s, mode);
    TextColumn *outer, *middle, *inner;
    keyColumns(s, mode, outer, middle, inner);
    Text text;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!trim((*outer)[i]).empty())
            text += u"\r\n\r\n" + (*outer)[i] + u"\r\n";
        if (!trim((*middle)[i]).empty())
            text += u"\r\n" + (*middle)[i];
        if (!trim((*inner)[i]).empty())
            text += u"[" + (*inner)[i] + u"]";
        text += s.sortedCharacters[i];
    }
    out = trim(text);
    return true;
}

}  // namespace tongyin::literal
