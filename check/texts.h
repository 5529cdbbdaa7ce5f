// Tongyin — the data check's fixed texts: the command-line report's field values and the
// summary of left-out records shown beside step 4's message.
// Other files refer to these names and never spell a user-visible text themselves.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

// ---- The report lines: kinds, inventories and reasons, as tongyin-cli check prints them ----
inline constexpr T checkKindLeftOutGroup = u"left-out-group";
inline constexpr T checkKindLeftOut = u"left-out";
inline constexpr T checkKindLookAlike = u"look-alike";
inline constexpr T checkKindNonIpa = u"non-ipa";
inline constexpr T checkKindBlankInitial = u"blank-initial";
inline constexpr T checkKindDuplicate = u"duplicate";
inline constexpr T checkKindCharacter = u"character";
inline constexpr T checkKindEmptyCharacter = u"empty-character";
inline constexpr T checkKindMarks = u"marks";
// Index = check::MarkKind.
inline constexpr std::array<T, 3> checkMarkNames = {u"colloquial", u"literary", u"note"};
// Index = check::Inventory.
inline constexpr std::array<T, 3> checkInventoryNames = {u"initial", u"final", u"tone"};
// Index = the bit number of check::LeftOutReason.
inline constexpr std::array<T, 6> checkReasonNames = {
    u"empty-initial",        u"empty-final",        u"empty-tone",
    u"initial-not-in-order", u"final-not-in-order", u"tone-not-in-order",
};

// ---- The left-out summary (a message box's details) -----------------------------------------
inline constexpr T leftOutSummaryBefore = u"有 ";  // + count
inline constexpr T leftOutSummaryAfter = u" 条记录没有排入同音字汇。原因（一条记录可有几个原因）：";
// Index = the bit number of check::LeftOutReason.
inline constexpr std::array<T, 6> leftOutReasonLabels = {
    u"声母为空",           u"韵母为空",           u"声调为空",
    u"声母不在声母排序中", u"韵母不在韵母排序中", u"声调不在声调排序中",
};
inline constexpr T leftOutReasonSeparator = u"：";  // label + separator + count + unit
inline constexpr T leftOutReasonUnit = u" 条";
// Values named after a count: " （a、b、c 等另外 N 个）".
inline constexpr T summaryValuesOpen = u"（";
inline constexpr T summaryValueSeparator = u"、";
inline constexpr T summaryMoreValuesBefore = u" 等另外 ";  // + count
inline constexpr T summaryMoreValuesAfter = u" 个";
inline constexpr T summaryValuesClose = u"）";

// ---- Order values that no record holds (step 3's details) -----------------------------------
// Index = initials, finals, tones; label + count + unit + the values.
inline constexpr std::array<T, 3> unmatchedOrderLabels = {
    u"声母排序中没有记录的值：", u"韵母排序中没有记录的值：", u"声调排序中没有记录的值："};
inline constexpr T unmatchedOrderUnit = u" 个";
inline constexpr T leftOutZeroInitialHint = u"零声母若未填写，可在声母字段中填入 Ø 等符号再载入。";

}  // namespace tongyin::texts
