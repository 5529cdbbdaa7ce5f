/*
 * Builds survey lists and the character sets they start from. A set comes from a text, the loaded
 * records, the book or a built-in code set. surveyList reaches Guangyun entries through bookForms,
 * keeps one row per character and position, optionally filtered by UsedReadings, and sorts the
 * rows by a packed key. surveyCells then formats one row at a time from the finished list. Rows
 * hold indexes into the book, so the list shares ownership of it.
 */
#include "history/surveylist.h"

#include <algorithm>
#include <unordered_map>

#include "datasource/datafiles.h"
#include "history/texts.h"

namespace tongyin::history {

namespace {

bool isHan(char32_t c)
{
    // U+3007 (〇) lies outside the ideograph blocks and is admitted by itself; surrogate values
    // fall in none of the ranges.
    return c == 0x3007 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x323AF);
}

// Each code point of a text; a lone surrogate is passed on as itself.
template <class Each> void eachCodePoint(TextView t, Each each)
{
    // The loop has no step of its own: nextCodePoint has to move i forward.
    for (std::size_t i = 0; i < t.size();)
        each(engine::nextCodePoint(t, i));
}

// The survey order's key of a position, outermost first, packed so that one comparison of
// numbers decides: 摄, 呼, 等, the rhyme (in book order, 桓 戈 諄 after their fold), 声类, 声调.
std::uint64_t orderKey(const PositionInfo &info)
{
    // Each multiplier must exceed the largest value added after it, or a field would spill into
    // the one before: rowRhyme reaches 115 (under 128) and initialType 39 (under 64). For 見開一歌平
    // with 摄 0, 开 and rowRhyme 72, the key is (72 * 64 + 31) * 4 + 0 = 18556.
    const Categories &c = info.categories;
    std::uint64_t k = c.rhymeGroup;
    k = k * 2 + (c.rounded ? 1 : 0);
    k = k * 4 + (info.position.division - 1u);
    k = k * 128 + c.rowRhyme;
    k = k * 64 + c.initialType;
    k = k * 4 + info.position.tone;
    return k;
}

constexpr std::u16string_view divisionNames = u"一二三四";

}  // namespace

UsedReadings::UsedReadings(const engine::SyllableTable &table, const Matching &matching)
{
    const engine::RecordStore &store = table.store();
    const std::size_t own = matching.book->positions().size();
    std::vector<char32_t> forms;  // of the current record
    for (std::size_t r = 0; r < matching.records.size() && r < store.size(); ++r) {
        const RecordMatch &m = matching.records[r];
        if (m.how == How::Unmatched)
            continue;
        // Each form is paired with each position of the record, even if the book has no such
        // entry. That adds no rows, because surveyList asks only about pairs it has just read from
        // an entry.
        forms.clear();
        if (m.form == UINT32_MAX) {
            // A zero counts as no single character, and the record then adds no pairs.
            if (const char32_t c = singleCodePoint(zimuCharacter(store.character(r))))
                forms.push_back(c);
        } else {
            eachCodePoint(matching.forms[m.form], [&](char32_t c) { forms.push_back(c); });
        }
        auto add = [&](std::uint32_t p) {
            if (p >= own)
                return;  // a position the book lacks has no row
            for (char32_t f : forms)
                pairs_.insert((std::uint64_t(f) << 32) | p);
        };
        if (matching.placed(r))
            add(m.position);
        else
            for (std::uint32_t i = 0; i < m.candidateCount; ++i)
                add(matching.candidates[m.firstCandidate + i]);
    }
}

SurveyList surveyList(std::shared_ptr<const Guangyun> book, const Variants &variants,
                      const std::vector<char32_t> &characters, const UsedReadings *used)
{
    SurveyList list;
    list.book = std::move(book);
    // Taken from list.book because the parameter has just been moved from; the book must not be
    // null.
    const Guangyun &g = *list.book;
    std::unordered_set<char32_t> seen;
    seen.reserve(characters.size() * 2);
    std::vector<std::uint32_t> positions;  // of the current character, each once
    for (char32_t c : characters) {
        if (!seen.insert(c).second)
            continue;
        // Numbered after the duplicate test, so repeats leave no gaps: 一二一三 gives 0, 1 and 2.
        const auto setIndex = static_cast<std::uint32_t>(list.characters++);
        // Cleared per character and not per form, so when two forms share a position the first one
        // that passes the filter gets the row.
        positions.clear();
        bool reached = false;
        auto addFrom = [&](char32_t form) {
            for (std::uint32_t e : g.entriesOf(form)) {
                const std::uint32_t p = g.entries()[e].position;
                if (p == Guangyun::noPosition)
                    continue;
                // Set before the filter, so a character whose readings are all filtered out gets
                // no rows but is not reported as unmatched. Entries without a position do not
                // count as reached.
                reached = true;
                // A position the dialect uses through a later form only is that form's row.
                if (std::find(positions.begin(), positions.end(), p) != positions.end() ||
                    (used && !used->has(form, p)))
                    continue;
                positions.push_back(p);
                list.rows.push_back({c, form, p, e, setIndex});
            }
        };
        for (char32_t f : bookForms(g, variants, c))
            addFrom(f);
        if (!reached)
            list.unmatched.push_back(c);
    }
    // The keys once per row, then one sort of numbers.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(list.rows.size());
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        keyed[i] = {orderKey(g.positions()[list.rows[i].position]), static_cast<std::uint32_t>(i)};
    // Rows with equal keys go by entry, then by place in the set, which separates two characters
    // whose links lead to the same entry. One character never has two rows for one entry, so no
    // ties remain and the unstable sort gives a fixed order.
    std::sort(keyed.begin(), keyed.end(), [&](const auto &x, const auto &y) {
        if (x.first != y.first)
            return x.first < y.first;
        const SurveyRow &a = list.rows[x.second], &b = list.rows[y.second];
        return a.entry != b.entry ? a.entry < b.entry : a.setIndex < b.setIndex;
    });
    // The sorted keys refer to rows by their old index, so the rows are copied out in order and
    // replaced only afterwards.
    std::vector<SurveyRow> sorted;
    sorted.reserve(list.rows.size());
    for (const auto &k : keyed)
        sorted.push_back(list.rows[k.second]);
    list.rows = std::move(sorted);
    return list;
}

Text glossHead(const Guangyun &book, std::uint32_t entry, std::size_t maxLength)
{
    const std::vector<GuangyunEntry> &entries = book.entries();
    if (entry >= entries.size())
        return {};
    const TextView gloss = entries[entry].gloss;
    // Looks back exactly one entry and ignores maxLength. The first entry of the book has none
    // before it and yields 同 alone.
    if (gloss.substr(0, 2) == u"上同") {
        Text t(u"同");
        if (entry > 0)
            appendCodePoint(t, entries[entry - 1].character);
        return t;
    }
    // Where the first sense ends: its 也, or the start of a quotation (說文) or of a further
    // sense or reading (又 亦).
    std::size_t end = gloss.size();
    // The earliest marker ends the head. Starting at 1, and at 2 or 4 for the markers that cut
    // before themselves, keeps the result from being empty when a gloss opens with one.
    for (std::size_t i = 1; i < gloss.size(); ++i) {
        const char16_t c = gloss[i];
        if (c == u'也') {
            end = i + 1;
            break;
        }
        if (i >= 2 && (c == u'又' || c == u'亦' || gloss.substr(i, 2) == u"說文")) {
            end = i;
            break;
        }
        // A group's head carries the group's 反切 and size (丁可切五).
        if (c == u'切' && i >= 4) {
            // Drops the two 反切 characters before 切 as well: in 甲乙丁可切五, 切 is at 4, so end is 2 and
            // 甲乙 remains.
            end = i - 2;
            break;
        }
    }
    Text t;
    std::size_t n = 0;
    // Counts code points, so a surrogate pair is never split; a closing 也 counts towards the
    // limit.
    eachCodePoint(gloss.substr(0, end), [&](char32_t c) {
        if (n++ < maxLength)
            appendCodePoint(t, c);
    });
    return t;
}

std::array<Text, surveyHeardColumn> surveyCells(const SurveyList &list, std::size_t index)
{
    // index must be below the number of rows. The cells follow the order of surveyColumns, so the
    // two change together.
    const SurveyRow &row = list.rows[index];
    const PositionInfo &info = list.book->positions()[row.position];
    const Categories &c = info.categories;
    std::array<Text, surveyHeardColumn> cells;
    cells[0] = engine::decimal(index + 1);
    appendCodePoint(cells[1], row.character);
    // The gloss belongs to the entry of row.form, which can differ from the character printed in
    // the cell before.
    cells[2] = glossHead(*list.book, row.entry);
    cells[3] = Text(rhymeGroupName(c.rhymeGroup));
    cells[4] = c.rounded ? u"合" : u"开";
    cells[5] = Text(1, divisionNames[info.position.division - 1u]);
    cells[6] = rowRhymeName(c);
    cells[7] = Text(initialTypeName(c.initialType));
    cells[8] = Text(toneName(info.position.tone));
    cells[9] = info.text;
    return cells;
}

Text codePointText(char32_t c)
{
    Text t;
    appendCodePoint(t, c);
    return t;
}

std::vector<char32_t> hanCharacters(TextView text)
{
    std::vector<char32_t> out;
    std::unordered_set<char32_t> seen;
    // isHan is tested first so that other characters never enter seen; 天a地天 gives 天地.
    eachCodePoint(text, [&](char32_t c) {
        if (isHan(c) && seen.insert(c).second)
            out.push_back(c);
    });
    return out;
}

std::vector<char32_t> recordCharacters(const engine::SyllableTable &table)
{
    const engine::RecordStore &store = table.store();
    std::vector<char32_t> out;
    std::unordered_set<char32_t> seen;
    for (std::size_t r = 0; r < store.size(); ++r)
        if (const char32_t c = singleCodePoint(zimuCharacter(store.character(r)));
            c != 0 && seen.insert(c).second)
            out.push_back(c);
    return out;
}

std::vector<char32_t> bookCharacters(const Guangyun &book)
{
    // Entries count whether or not they have a position, so surveyList can still report some of
    // these characters as unmatched.
    std::vector<char32_t> out;
    std::unordered_set<char32_t> seen;
    for (const GuangyunEntry &e : book.entries())
        if (seen.insert(e.character).second)
            out.push_back(e.character);
    return out;
}

std::vector<char32_t> codeSetCharacters(std::string_view lines, CodeSet set)
{
    const std::string_view field = set == CodeSet::Gb2312Level1 ? "kGB0" : "kBigFive";
    std::vector<std::pair<unsigned, char32_t>> coded;
    auto hex = [](std::string_view s, unsigned &v) {
        v = 0;
        // Eight hex digits are the most that fit the 32 bits of v.
        if (s.empty() || s.size() > 8)
            return false;
        for (char d : s) {
            const int x = d >= '0' && d <= '9'   ? d - '0'
                          : d >= 'A' && d <= 'F' ? d - 'A' + 10
                          : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                 : -1;
            if (x < 0)
                return false;
            v = v * 16 + static_cast<unsigned>(x);
        }
        return true;
    };
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        // A last line without a newline still counts, and start then passes the end and stops the
        // loop.
        if (end == std::string_view::npos)
            end = lines.size();
        std::string_view line = lines.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t t1 = line.find('\t');
        const std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos || line.substr(t1 + 1, t2 - t1 - 1) != field ||
            line.substr(0, 2) != "U+")
            continue;
        unsigned cp = 0, code = 0;
        // The line begins with U+, so its first tab is at 2 or later and t1 - 2 cannot wrap.
        if (!hex(line.substr(2, t1 - 2), cp) || cp > 0x10FFFF)
            continue;
        const std::string_view value = line.substr(t2 + 1);
        if (set == CodeSet::Gb2312Level1) {
            // kGB0 is row and cell in decimal; level 1 is rows 16 to 55.
            if (value.size() != 4 || value.find_first_not_of("0123456789") != value.npos)
                continue;
            // Exactly four digits were checked above, so stoi cannot throw. For U+4E00 with 5027
            // the code is row 50, cell 27, and is kept.
            code = static_cast<unsigned>(std::stoi(std::string(value)));
            if (code < 1601 || code > 5594)
                continue;
        } else {
            // Big5's frequent characters run from A440 to C67E.
            if (!hex(value, code) || code < 0xA440 || code > 0xC67E)
                continue;
        }
        coded.emplace_back(code, static_cast<char32_t>(cp));
    }
    // Sorting the pairs puts the set in code order whatever the order of the lines, and brings
    // repeated lines together so that the loop below drops them.
    std::sort(coded.begin(), coded.end());
    std::vector<char32_t> out;
    out.reserve(coded.size());
    for (const auto &c : coded)
        if (out.empty() || out.back() != c.second)
            out.push_back(c.second);
    return out;
}

std::vector<char32_t> builtInCodeSet(const std::string &executableDir, CodeSet set, Text &why)
{
    const std::string path = datasource::dataFilePath(executableDir, codeSetsFileName);
    std::string bytes;
    readDataFile(path, bytes);
    std::vector<char32_t> out = codeSetCharacters(bytes, set);
    // The parsed set decides and not the read, so an absent file and one without lines for this
    // set give the same message. On success why is left as the caller had it.
    if (out.empty())
        why = Text(texts::codeSetUnreadable) + engine::fromUtf8(path);
    return out;
}

}  // namespace tongyin::history
