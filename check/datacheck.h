// Tongyin — the data check: what in the loaded records would go missing or split without
// notice in the syllabary. It reads the SyllableTable and the OrderLists and changes neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/charactermarks.h"
#include "engine/workflowstate.h"

namespace tongyin::check {

using engine::Text;
using engine::TextView;

// In the order the report lists them.
enum class FindingKind {
    LeftOut,         // records step 4 leaves out, grouped by value and reason
    LookAlike,       // two values of one inventory that a reader takes for one
    NonIpa,          // a value holding a letter from outside the IPA
    BlankInitial,    // an initial of blanks only (U+3000, U+00A0, ...)
    Duplicate,       // one reading entered more than once
    Character,       // a 字目 the mark rules do not read as one character
    EmptyCharacter,  // an empty 字目
    Marks,           // the 字目 marks and notes recognised, one finding per kind; on request
};
inline constexpr int findingKindCount = 8;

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

// The inventory a reason is about.
Inventory inventoryOf(LeftOutReason reason);

// A finding that names a value's records names at most this many of them.
inline constexpr std::size_t lookAlikeRecordLimit = 20;

// The kinds of recognised 字目 marks that Marks findings count.
enum class MarkKind { Colloquial, Literary, Note };

struct Finding {
    FindingKind kind = FindingKind::LeftOut;
    // Record positions in the table, the first one deciding the finding's place in the report.
    //  LeftOut: every record of the group in table order. Duplicate: every record of the
    //  reading in table order. Character, EmptyCharacter: the record. LookAlike: the first
    //  records of value1 (at most lookAlikeRecordLimit; value1Records of them), then those of
    //  value2. NonIpa, BlankInitial: the value's first records (at most lookAlikeRecordLimit).
    //  Marks: none.
    std::vector<std::size_t> records;
    // LeftOut: the group's reason (one LeftOutReason bit), and beside records each record's
    // reasons (all its bits).
    unsigned reasons = 0;
    std::vector<std::uint8_t> recordReasons;
    Inventory inventory = Inventory::Initial;  // LeftOut, LookAlike, NonIpa
    Text value1;  // LeftOut: the group's value; LookAlike: the value that occurs first;
                  // NonIpa, BlankInitial: the value
    Text value2;  // LookAlike: the other value; NonIpa: the likely IPA spelling (empty when no
                  // letter has a likely counterpart); BlankInitial: the zero initial to write;
                  // EmptyCharacter: the sign to write (□)
    std::size_t value1Count = 0;           // the records holding value1 (Marks: the fields counted)
    std::size_t value2Count = 0;           // LookAlike: the records holding value2
    std::size_t value1Records = 0;         // LookAlike: how many of records hold value1
    MarkKind mark = MarkKind::Colloquial;  // Marks
};

struct CheckOptions {
    bool marks = false;  // also list the recognised 字目 marks and notes, summed per kind
    // Each record's Middle Chinese position as the table gives it (a survey list's 地位), empty
    // where it gives none; null when it gives none at all. Records of one reading at two
    // positions are two entries of a 多音字, not one entered twice. Must outlive the check.
    const std::vector<Text> *positions = nullptr;
};

// Every finding, ordered by kind and then by the position of its first record (look-alikes
// that share it by inventory, then by their second value's first record):
//  - left out: the records that step 4 would leave out with these orders, grouped by their
//    first reason and that reason's value (an empty value for the empty reasons);
//  - look-alike: each pair of distinct non-empty values of one inventory that coincide in
//    TextForms' folded form, or that share a confusable skeleton while one of them holds a
//    letter outside the IPA's repertoire; distinct IPA letters (a/ɑ, e/ɛ, i/ɪ, ...) never do;
//  - non-IPA: each initial or final that holds a letter outside the IPA (the zero-initial
//    signs aside), with its likely IPA spelling;
//  - blank initial: each initial that holds nothing but blanks, with the table's own zero
//    initial sign to write instead (Ø when it has none);
//  - duplicate: each reading (character, initial, final and tone) that more than one record
//    holds at one position (options.positions); a character that stands for an unknown one
//    (□ ○ 〇) is never a duplicate;
//  - character: each record whose 字目, once its reading mark and note are set aside, is not
//    one character (TextForms::isSuspectCharacter);
//  - empty character: each record with an empty 字目 (□ suggested);
//  - marks (with options.marks): how many fields carry each kind of recognised mark or note.
// Values are compared as loaded (code unit for code unit) except where a look-alike is sought.
// One pass over the records per kind; the Unicode work runs once per distinct value.
std::vector<Finding> checkData(const engine::SyllableTable &table, const engine::OrderLists &orders,
                               const CheckOptions &options = {});

// The same findings in the same order, each handed to `visit`; the kinds with a finding per
// record (character, empty character) are handed on as they are found and kept nowhere, so
// that a report written as it comes holds the table's size, not its findings'.
using FindingSink = std::function<void(Finding &&)>;
void eachFinding(const engine::SyllableTable &table, const engine::OrderLists &orders,
                 const CheckOptions &options, const FindingSink &visit);

// The left-out findings alone (as checkData gives them), without the Unicode work.
std::vector<Finding> leftOutRecords(const engine::SyllableTable &table,
                                    const engine::OrderLists &orders);

}  // namespace tongyin::check
