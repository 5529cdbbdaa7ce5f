/*
 * Places each record of the dialect table at a Middle Chinese position where the evidence allows.
 * matchRecords first settles records with a given position or a single candidate and counts their
 * values in Correspondences; the records with several candidates are then scored against those
 * counts in rounds, and each round's placements feed the next. Position numbers run through the
 * book's positions and on into matching.extra. Records with the same character share one range of
 * m.candidates.
 */
#include "history/matching.h"

#include <cmath>

namespace tongyin::history {

namespace {

bool isMark(char16_t c) { return c == u'-' || c == u'='; }

// The closing note at the end of t taken off, when there is one.
TextView withoutNote(TextView t)
{
    if (t.empty())
        return t;
    char16_t open = 0;
    switch (t.back()) {
    case u')':
        open = u'(';
        break;
    case u'）':
        open = u'（';
        break;
    case u'}':
        open = u'{';
        break;
    default:
        return t;
    }
    // The last opening bracket of the same kind is taken, so of two notes in a row only the second
    // goes: "X(1)(2)" gives "X(1)". Without an opening bracket the text stays whole.
    const std::size_t at = t.rfind(open);
    return at == TextView::npos ? t : t.substr(0, at);
}

TextView withoutMark(TextView t)
{
    if (!t.empty() && isMark(t.back()))
        t.remove_suffix(1);
    return t;
}

// The dialect's correspondences so far: for each Middle Chinese context of a key, how often each
// of the dialect's values occurs.
class Correspondences {
public:
    explicit Correspondences(const engine::SyllableTable &table)
    {
        // At least one, so that the divisor in score is above zero even for a context with no
        // records.
        for (int k = 0; k < 3; ++k)
            kinds_[k] = std::max<std::size_t>(1, table.store().keys[k].values.size());
    }
    void add(const Categories &c, const Position &p, const std::uint32_t codes[3])
    {
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t ctx = context(k, c, p);
            // The context fills the upper 32 bits and the value's code the lower, so contexts must
            // stay below 2^32 for pairs to remain distinct.
            ++pairs_[k][(ctx << 32) | codes[k]];
            ++totals_[k][ctx];
        }
    }
    // The log likelihood of the record's values at a position, and whether each value has been
    // seen in its context.
    double score(const Categories &c, const Position &p, const std::uint32_t codes[3],
                 bool &allSeen) const
    {
        // Keeps an unseen value from giving log 0. With 5 values and 9 records in the context, a
        // value seen 3 times gets 3.2 / 10 = 0.32 and an unseen one 0.2 / 10 = 0.02. In a context
        // without records each value gets 0.2 / 1 = 1/5.
        constexpr double smoothing = 0.2;
        double s = 0;
        allSeen = true;
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t ctx = context(k, c, p);
            const auto pair = pairs_[k].find((ctx << 32) | codes[k]);
            const double n = pair == pairs_[k].end() ? 0 : pair->second;
            const auto total = totals_[k].find(ctx);
            const double all = total == totals_[k].end() ? 0 : total->second;
            // Kept apart from the sum, since smoothing hides whether a value was ever met.
            allSeen = allSeen && n > 0;
            s += std::log((n + smoothing) / (all + smoothing * static_cast<double>(kinds_[k])));
        }
        return s;
    }

private:
    // The contexts: the initial by 声类 × 等 × 平/仄; the final by the table row (摄 呼 等 韵)
    // × the initial group that conditions finals; the tone by 聲 × 清浊.
    static std::uint64_t context(int key, const Categories &c, const Position &p)
    {
        switch (key) {
        case 0:
            // Packed as digits of a mixed-base number, which needs a division of 1 to 4 to be
            // unambiguous: type 3, division 3, oblique gives (3 * 4 + 2) * 2 + 1 = 29.
            return (std::uint64_t(c.initialType) * 4 + (p.division - 1)) * 2 + (c.oblique ? 1 : 0);
        case 1:
            // The factor 8 leaves room for columns 0 to 7: row 2, rounded, division 1, column 5
            // gives ((2 * 2 + 1) * 4 + 0) * 8 + 5 = 165.
            return ((std::uint64_t(c.rowRhyme) * 2 + (c.rounded ? 1 : 0)) * 4 + (p.division - 1)) *
                       8 +
                   c.finalColumn;
        default:
            return std::uint64_t(p.tone) * 4 + static_cast<std::uint64_t>(c.voicing);
        }
    }
    std::size_t kinds_[3] = {1, 1, 1};
    // By key: the contexts of one key are numbered apart from the others'.
    std::unordered_map<std::uint64_t, std::uint32_t> pairs_[3];
    // For each context, the sum of its counts in pairs_; add must raise both together.
    std::unordered_map<std::uint64_t, std::uint32_t> totals_[3];
};

// Rounds of reflex matching; the later ones place few more.
constexpr int reflexRounds = 4;

}  // namespace

TextView zimuCharacter(TextView zimu)
{
    TextView t = engine::trimmedView(zimu);
    // A mark may stand after the note or before it. The outer one must go first, or the closing
    // bracket is not at the end: "X-(1)=" becomes "X-(1)", then "X-", then "X". The result is a
    // view into the argument.
    t = withoutMark(t);
    t = engine::trimmedView(withoutNote(t));
    t = engine::trimmedView(withoutMark(t));
    return t;
}

Text Matching::glossHead(char32_t character, std::uint32_t position, std::size_t maxLength) const
{
    for (std::uint32_t e : book->entriesOf(character)) {
        const GuangyunEntry &entry = book->entries()[e];
        if (entry.position != position)
            continue;
        std::size_t n = std::min(maxLength, entry.gloss.size());
        // A cut between the halves of a surrogate pair is moved back by one unit, so the text may
        // be one shorter than maxLength.
        if (n > 0 && n < entry.gloss.size() && entry.gloss[n - 1] >= 0xD800 &&
            entry.gloss[n - 1] < 0xDC00)
            --n;
        return entry.gloss.substr(0, n);
    }
    return {};
}

std::uint32_t explicitPosition(Matching &matching, TextView value)
{
    value = engine::trimmedView(value);
    if (value.empty())
        return Guangyun::noPosition;
    TextView number = value;
    if (number.back() >= u'a' && number.back() <= u'z')
        number.remove_suffix(1);
    // A single letter leaves number empty and so is not taken for a group number.
    bool digits = !number.empty() && number.size() <= 9;
    for (char16_t c : number)
        digits = digits && c >= u'0' && c <= u'9';
    // A number is settled here: one the book lacks gives noPosition and is not tried as a
    // notation.
    if (digits)
        return matching.book->groupPosition(value);
    if (const std::uint32_t known = matching.book->findPosition(value);
        known != Guangyun::noPosition)
        return known;
    const std::optional<Position> p = parsePosition(value);
    if (!p)
        return Guangyun::noPosition;
    // Written out again from the parsed position, so that another spelling of a position the book
    // has still finds the book's number.
    const Text text = positionText(*p);
    if (const std::uint32_t known = matching.book->findPosition(text);
        known != Guangyun::noPosition)
        return known;
    // Extra positions are numbered on from the book's: with 3000 in the book, extra[2] is 3002.
    // Records store these numbers, so extra may only grow at its end.
    const auto own = static_cast<std::uint32_t>(matching.book->positions().size());
    for (std::size_t i = 0; i < matching.extra.size(); ++i)
        if (matching.extra[i].text == text)
            return own + static_cast<std::uint32_t>(i);
    matching.extra.push_back({*p, categories(*p, false), text});
    return own + static_cast<std::uint32_t>(matching.extra.size() - 1);
}

Matching matchRecords(const engine::SyllableTable &table, std::shared_ptr<const Guangyun> book,
                      const Variants &variants, const MatchInput &input)
{
    Matching m;
    m.book = std::move(book);
    // Taken from m.book because the parameter is empty after the move. The book must not be null.
    const Guangyun &g = *m.book;
    const engine::RecordStore &store = table.store();
    const std::size_t n = table.size();
    m.records.resize(n);
    std::unordered_map<Text, std::uint32_t> formIndex;
    // One candidate list per character, made once.
    struct Known {
        std::uint32_t first, count, form;
    };
    std::unordered_map<char32_t, Known> byCharacter;
    auto candidatesOf = [&](char32_t c) -> Known {
        if (auto found = byCharacter.find(c); found != byCharacter.end())
            return found->second;
        // The list starts at the present end of m.candidates and is filled before any other
        // character's, which keeps it in one piece. UINT32_MAX stands for no variant form used.
        Known k{static_cast<std::uint32_t>(m.candidates.size()), 0, UINT32_MAX};
        auto addFrom = [&](char32_t form) {
            for (std::uint32_t e : g.entriesOf(form)) {
                const std::uint32_t p = g.entries()[e].position;
                if (p == Guangyun::noPosition)
                    continue;
                bool seen = false;
                // A position reached through several entries or forms counts once; otherwise a
                // character with two entries at one position would not pass as unique.
                for (std::uint32_t i = k.first; i < m.candidates.size(); ++i)
                    seen = seen || m.candidates[i] == p;
                if (!seen)
                    m.candidates.push_back(p);
            }
        };
        const std::vector<char32_t> forms = bookForms(g, variants, c);
        for (char32_t f : forms)
            addFrom(f);
        // bookForms gives c alone when the book has it, and a character is never linked to itself,
        // so another first form means that variants were used.
        if (!forms.empty() && forms.front() != c) {
            Text used;
            for (char32_t f : forms)
                appendCodePoint(used, f);
            auto [at, added] = formIndex.emplace(used, static_cast<std::uint32_t>(m.forms.size()));
            if (added)
                m.forms.push_back(used);
            k.form = at->second;
        }
        k.count = static_cast<std::uint32_t>(m.candidates.size()) - k.first;
        byCharacter.emplace(c, k);
        return k;
    };

    Correspondences learnt(table);
    // Reads the record's position, which must be set before the call.
    auto learn = [&](std::size_t r) {
        const PositionInfo &info = m.info(m.records[r].position);
        learnt.add(info.categories, info.position, store.records[r].code);
    };
    std::vector<std::uint32_t> open;  // records with several candidates
    for (std::size_t r = 0; r < n; ++r) {
        RecordMatch &rec = m.records[r];
        // Text that is not one character gives 0 and no candidates, but the record can still be
        // placed explicitly.
        const char32_t c = singleCodePoint(zimuCharacter(store.character(r)));
        if (c != 0) {
            const Known k = candidatesOf(c);
            rec.firstCandidate = k.first;
            rec.candidateCount = k.count;
            rec.form = k.form;
        }
        std::uint32_t chosen = Guangyun::noPosition;
        if (input.picks)
            if (auto pick = input.picks->find(static_cast<std::uint32_t>(r));
                pick != input.picks->end())
                chosen = pick->second;
        // A pick goes before a typed value; the value is looked at only when there is no pick or
        // the pick is noPosition. The list of values may be shorter than the table.
        if (chosen == Guangyun::noPosition && input.explicitValues &&
            r < input.explicitValues->size())
            chosen = explicitPosition(m, (*input.explicitValues)[r]);
        // A given position is taken even when it is not among the character's candidates.
        if (chosen != Guangyun::noPosition) {
            rec.how = How::Explicit;
            rec.position = chosen;
        } else if (rec.candidateCount == 1) {
            rec.how = How::Unique;
            rec.position = m.candidates[rec.firstCandidate];
        } else if (rec.candidateCount > 1) {
            rec.how = How::Unresolved;
            open.push_back(static_cast<std::uint32_t>(r));
            // Skips learn, as the record has no position yet.
            continue;
        } else {
            rec.how = How::Unmatched;
            continue;
        }
        learn(r);
    }
    // A candidate is taken only when it is ten times likelier than the next and each of its
    // three values has been seen for its class. The records placed so take part in the next
    // round's correspondences, as far as they place more; each round decides on the counts of
    // the one before, so the outcome does not depend on the records' order.
    const double margin = std::log(10.0);
    for (int round = 0; round < reflexRounds && !open.empty(); ++round) {
        std::vector<std::uint32_t> still, placed;
        for (std::uint32_t r : open) {
            RecordMatch &rec = m.records[r];
            double best = -INFINITY, second = -INFINITY;
            std::uint32_t bestPosition = Guangyun::noPosition;
            bool bestSeen = false;
            for (std::uint32_t i = 0; i < rec.candidateCount; ++i) {
                const std::uint32_t p = m.candidates[rec.firstCandidate + i];
                const PositionInfo &info = m.info(p);
                bool seen = false;
                const double s =
                    learnt.score(info.categories, info.position, store.records[r].code, seen);
                // On a tie the equal score becomes second, the difference is 0 and the record
                // stays open.
                if (s > best) {
                    second = best;
                    best = s;
                    bestPosition = p;
                    bestSeen = seen;
                } else if (s > second) {
                    second = s;
                }
            }
            // Scores are natural logs, so ten times likelier is a difference of about 2.303: -4.0
            // against -6.5 is placed, -4.0 against -6.0 is not. A best candidate with an unseen
            // value blocks the record; the second is not taken instead.
            if (bestSeen && best - second >= margin) {
                rec.how = How::Reflex;
                rec.position = bestPosition;
                placed.push_back(r);
            } else {
                still.push_back(r);
            }
        }
        // With nothing placed the counts stay the same, and another round would only repeat this
        // one.
        if (placed.empty())
            break;
        for (std::uint32_t r : placed)
            learn(r);
        // Those left after the last round keep How::Unresolved from the first pass.
        open = std::move(still);
    }
    // Counted at the end, when no outcome changes any more; the counts add up to the number of
    // records.
    for (const RecordMatch &rec : m.records)
        ++m.counts[static_cast<std::size_t>(rec.how)];
    return m;
}

}  // namespace tongyin::history
