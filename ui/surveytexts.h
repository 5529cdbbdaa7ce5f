// Tongyin — the survey-list dialog's fixed texts.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

inline constexpr T menuSurveyList = u"生成调查字表…";
inline constexpr T surveyDialogTitle = u"生成调查字表";
inline constexpr T surveyNoBook = u"找不到《广韵》数据，无法生成调查字表。";
inline constexpr T surveySetLabel = u"字集(&S)：";
// The sets in the box's order: index = SurveyDialog::Set.
inline constexpr std::array<T, 5> surveySets = {u"已载入记录的字", u"文本文件中的汉字…",
                                                u"GB 2312 一级字（3755）", u"Big5 常用字（5401）",
                                                u"《广韵》全部字头"};
inline constexpr T surveyUsedOnly = u"只列本方言用到的读音(&U)";
inline constexpr T surveyFormatLabel = u"格式(&F)：";
inline constexpr T surveySaveButton = u"保存(&W)…";
inline constexpr T surveyCloseButton = u"关闭";
inline constexpr T surveyPreviewLabel = u"预览（前 100 行）：";
inline constexpr T surveyCharsFileFilter = u"文本文件|*.txt;*.tsv;*.csv;*";
inline constexpr T surveyCharsFileUnreadable = u"无法读取字表文件，或文件大于 16 MB：";  // + path
inline constexpr T surveyCharsFileNoHan = u"字表文件中没有汉字：";                       // + path
inline constexpr T surveyNoRecords = u"（还没有载入记录）";
inline constexpr T surveyRowsLead = u"共 ";
inline constexpr T surveyRowsMiddle = u" 行，";
inline constexpr T surveyRowsTail = u" 字";
inline constexpr T surveyUnmatchedLead = u"；《广韵》未收 ";
inline constexpr T surveyUnmatchedTail = u" 字：";
inline constexpr T surveyFileKind = u" 文件";
inline constexpr T surveySuggestedName = u"调查字表";

}  // namespace tongyin::texts
