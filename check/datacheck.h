// Tongyin — the data check: what in the loaded records would go missing or split without
// notice in the syllabary. It reads the SyllableTable and the OrderLists and changes neither.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/workflowstate.h"

namespace tongyin::check {

using engine::Text;
using engine::TextView;

// In the order the report lists them.
enum class FindingKind { LeftOut, LookAlike, Duplicate, Character };

enum class Inventory { Initial, Final, Tone };

// Why step 4 leaves a record out; a record may have several. Bit k is reason k of the
// catalogue's reason lists. An empty value is reported as empty, never also as not in its order.
enum LeftOutReason : unsigned {
    EmptyInitial = 1u << 0,
    EmptyFinal = 1u << 1,
    EmptyTone = 1u << 2,
    InitialNotInOrder = 1u << 3,
    FinalNotInOrder = 1u << 4,
    ToneNotInOrder = 1u << 5,
};
inline constexpr int leftOutReasonCount = 6;

// A look-alike finding names at most this many records of its second value.
inline constexpr std::size_t lookAlikeRecordLimit = 20;

struct Finding {
    FindingKind kind = FindingKind::LeftOut;
    // Record positions in the table, the first one deciding the finding's place in the report.
    // LeftOut, Character: the record. Duplicate: the first occurrence, then the repeat.
    // LookAlike: the first record of value1, then the first records of value2 in table order
    // (at most lookAlikeRecordLimit).
    std::vector<std::size_t> records;
    unsigned reasons = 0;                      // LeftOut: LeftOutReason bits
    Inventory inventory = Inventory::Initial;  // LookAlike
    Text value1;                               // LookAlike: the value that occurs first
    Text value2;                               // LookAlike
    std::size_t value1Count = 0;               // LookAlike: the records holding value1
    std::size_t value2Count = 0;               // LookAlike: the records holding value2
};

// Every finding, ordered by kind and then by the position of its first record (findings that
// share it: look-alikes by inventory, then by their second value's first record; duplicates
// by the repeat's position):
//  - left out: each record that step 4 would leave out with these orders, with all reasons;
//  - look-alike: each pair of distinct non-empty values of one inventory that coincide in one
//    of TextForms' folded forms, or that share a confusable skeleton while one of them holds a
//    letter outside the IPA's repertoire; distinct IPA letters (a/ɑ, e/ɛ, i/ɪ, ...) never do;
//  - duplicate: each later record with the same character, initial, final and tone as an
//    earlier one, paired with the first;
//  - character: each record whose character field TextForms finds suspect.
// Values are compared as loaded (code unit for code unit) except where a look-alike is sought.
// One pass over the records; the Unicode work runs once per distinct value.
std::vector<Finding> checkData(const engine::SyllableTable &table,
                               const engine::OrderLists &orders);

// The same findings in the same order, each handed to `visit` as it is found and kept nowhere:
// what a report that writes them out as they come holds is the table's own size, not theirs.
using FindingSink = std::function<void(Finding &&)>;
void eachFinding(const engine::SyllableTable &table, const engine::OrderLists &orders,
                 const FindingSink &visit);

// The left-out findings alone (as checkData gives them), without the Unicode work.
std::vector<Finding> leftOutRecords(const engine::SyllableTable &table,
                                    const engine::OrderLists &orders);

}  // namespace tongyin::check
