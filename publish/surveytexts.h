// Tongyin — the fixed texts of the survey list's files.
#pragma once

#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

inline constexpr T surveyTitle = u"调查字表";
inline constexpr T surveySheetName = u"调查字表";
// Text of the refusal that writeSurveyList gives for an empty list.
inline constexpr T surveyNothing =
    u"没有可写出的内容：调查字表为空（所选字集中没有《广韵》收录的字）。";
inline constexpr T surveyVoicingHead = u"清浊";
inline constexpr T surveyInitialHead = u"声类";
inline constexpr T surveyRowHead = u"韵·调";
inline constexpr T surveyVoicelessFricative = u"清";
inline constexpr T surveyVoicedFricative = u"浊";
inline constexpr T surveyValidationTitle = u"本方言已有的值";
// The question is worded for a prompt whose 是 keeps the typed value, so the validation must warn
// and not forbid.
inline constexpr T surveyValidationMessage =
    u"这个值不在本方言已读入的值中。是新听到的音吗？选“是”保留。";

}  // namespace tongyin::texts
