// Tongyin — each loaded record matched to one Guangyun position: an explicit position given with
// the record, the character's only position, or the candidate that best fits the dialect's own
// regular correspondences; what stays open is listed, never guessed.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/workflowstate.h"
#include "history/guangyun.h"

namespace tongyin::history {

enum class How : std::uint8_t { Explicit, Unique, Reflex, Unresolved, Unmatched };
inline constexpr std::size_t howCount = 5;

// The character a 字目 stands for: the field trimmed, a closing note in () （） or {} and a
// trailing - or = (either order) taken off. Empty when nothing is left.
TextView zimuCharacter(TextView zimu);

struct RecordMatch {
    How how = How::Unmatched;
    std::uint32_t position = Guangyun::noPosition;  // explicit, unique, reflex
    std::uint32_t firstCandidate = 0;  // the record's candidates: candidates[first, first+count)
    std::uint32_t candidateCount = 0;
    std::uint32_t form = UINT32_MAX;  // the variant forms used (index into forms), or as written
};

struct Matching {
    std::shared_ptr<const Guangyun> book;
    // Positions the book lacks that explicit values named, numbered after the book's own.
    std::vector<PositionInfo> extra;
    std::vector<RecordMatch> records;  // by record
    std::vector<std::uint32_t> candidates;
    std::vector<Text> forms;  // the Guangyun forms a variant link reached, written together
    std::array<std::size_t, howCount> counts{};

    const PositionInfo &info(std::uint32_t position) const
    {
        const std::vector<PositionInfo> &own = book->positions();
        return position < own.size() ? own[position] : extra[position - own.size()];
    }
    bool placed(std::size_t record) const
    {
        const How h = records[record].how;
        return h == How::Explicit || h == How::Unique || h == How::Reflex;
    }
    // The head of the gloss of the character's first entry at a position (at most maxLength
    // code units, cut before a surrogate pair would be split).
    Text glossHead(char32_t character, std::uint32_t position, std::size_t maxLength = 12) const;
};

// What the matching reads besides the records. explicitValues, when given, holds one value per
// record: a position in the notation, or a 小韻號; a value that is neither is ignored. picks are
// positions a person chose for records (by record), taken as explicit.
struct MatchInput {
    const std::vector<Text> *explicitValues = nullptr;
    const std::unordered_map<std::uint32_t, std::uint32_t> *picks = nullptr;
};

// Every record gets one How; counts add up to the records.
Matching matchRecords(const engine::SyllableTable &table, std::shared_ptr<const Guangyun> book,
                      const Variants &variants, const MatchInput &input = {});

// The position an explicit value names (interned in matching.extra when the book lacks it), or
// noPosition.
std::uint32_t explicitPosition(Matching &matching, TextView value);

}  // namespace tongyin::history
