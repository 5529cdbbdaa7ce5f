// Tongyin — the 古今对照 dialog's fixed texts.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

inline constexpr T menuComparison = u"古今对照…";
inline constexpr T comparisonNoRecords =
    u"还没有载入记录，无法做古今对照。请先连接数据库（第一步）。";
inline constexpr T comparisonNeedsOrders =
    u"还没有读入排序顺序，无法做古今对照。请先读入排序顺序（第三步）。";
inline constexpr T comparisonNoBook = u"找不到《广韵》数据，无法做古今对照。";
inline constexpr T comparisonDialogTitle = u"古今对照";
// In the order of the tabs and of TableKind, whose value serves as the index; the tab's text also
// becomes part of the suggested file name.
inline constexpr std::array<T, 3> comparisonTabs = {u"声母", u"韵母", u"声调"};
inline constexpr T comparisonUnresolvedTab = u"未定字";
inline constexpr T comparisonDirectionLabel = u"方向：";
// Index 1 is the reverse direction; the dialog compares the box's index with it.
inline constexpr std::array<T, 2> comparisonDirections = {u"中古→今", u"今→中古"};
// In the order in which fillTable() writes its six cells.
inline constexpr std::array<T, 6> comparisonColumns = {u"行",      u"值",   u"字数",
                                                       u"占本行%", u"例外", u"字"};
inline constexpr T comparisonExceptionMark = u"例外";
// In the order in which recordLine() writes its eight cells.
inline constexpr std::array<T, 8> comparisonRecordColumns = {
    u"ID", u"字目", u"声", u"韵", u"调", u"中古地位", u"方式", u"广韵字形"};
inline constexpr T comparisonRecordsLabel = u"所选格子的记录：";
inline constexpr T comparisonCandidatesLabel = u"候选地位（选定后在本次使用中一直有效）：";
inline constexpr T comparisonPickButton = u"选定";
inline constexpr T comparisonUnpickButton = u"取消选定";
inline constexpr T comparisonExportButton = u"导出…";
inline constexpr T comparisonCloseButton = u"关闭";
inline constexpr T comparisonFormatLabel = u"格式：";
// Begins with a space because chooseSavePath() puts the extension in capitals directly before it,
// as in "TXT 文件".
inline constexpr T comparisonFileKind = u" 文件";
inline constexpr T comparisonSuggestedName = u"古今对照";
inline constexpr T comparisonListCut = u"（只列出前 2000 条）";
// Added directly after the position of a record that has a pick.
inline constexpr T comparisonPicked = u"（已选定）";
// While 按习惯排序 matches the records for the tones' 调类.
inline constexpr T toneCategoriesProgressLabel = u"正在按《广韵》推定调类，请稍候……";

}  // namespace tongyin::texts
