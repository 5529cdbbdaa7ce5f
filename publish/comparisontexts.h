// Tongyin — the fixed texts of the 古今对照 documents.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

// Index = history::TableKind.
inline constexpr std::array<T, 3> comparisonTitles = {u"声母古今比较表", u"韵母古今比较表",
                                                      u"声调古今比较表"};
inline constexpr T comparisonForward = u"（中古→今）";
inline constexpr T comparisonReverse = u"（今→中古）";
// Index = history::TableKind: the modern value's column head.
inline constexpr std::array<T, 3> comparisonModernHeads = {u"今声母", u"今韵母", u"今声调"};
// Entries 1 and 2 also head the corner of the finals grid and of the tones grid.
inline constexpr std::array<T, 3> comparisonOldHeads = {u"古声类", u"古韵", u"古调"};
inline constexpr T comparisonGroupHead = u"组";
inline constexpr T comparisonCountHead = u"字数";
// The sign stands only in the head; the cells hold bare whole numbers.
inline constexpr T comparisonShareHead = u"%";
inline constexpr T comparisonExamplesHead = u"例字";
inline constexpr T comparisonExceptionsHead = u"例外";
inline constexpr T comparisonSourcesHead = u"古来源";
// Put directly before the row label in the small notes under a grid, so it ends in its own colon.
inline constexpr T comparisonExceptionNote = u"例外：";
inline constexpr T comparisonNoRows = u"（没有可列入此表的记录）";
// Followed by a label and count for each way of matching, parted by commas and closed with a full
// stop by comparisonDocument.
inline constexpr T comparisonCountsLead = u"记录归属：";
inline constexpr T comparisonReflexNote = u"字后的 * 表示按本方言的对应规律推定的中古地位。";
// The initials' print grid: rows the groups, columns these slots.
inline constexpr std::array<T, 6> comparisonGridSlots = {u"全清", u"次清",     u"全浊",
                                                         u"次浊", u"清（擦）", u"浊（擦）"};
inline constexpr T comparisonGridHeading = u"声母古今比较表（中古→今，字母表式）";
inline constexpr T comparisonUnresolvedHeading = u"未定的记录（不计入上表）";
// Three heads for the three cells that openRecords writes per record, in the same order; a change
// here needs the same change there.
inline constexpr std::array<T, 3> comparisonUnresolvedHeads = {u"ID", u"字目", u"候选地位及释义"};
inline constexpr T comparisonUnmatchedHeading = u"《广韵》未收的字（不计入上表）";
inline constexpr T comparisonNothing = u"没有可导出的内容：没有读入记录。";

}  // namespace tongyin::texts
