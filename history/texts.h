// Tongyin — the Middle Chinese layer's fixed texts. Other files refer to these names and never
// spell a user-visible text themselves.
#pragma once

#include <array>
#include <string_view>

namespace tongyin::texts {

using T = std::u16string_view;

inline constexpr T guangyunUnreadable = u"找不到或无法读取《广韵》数据文件：";
inline constexpr T guangyunEmpty = u"《广韵》数据文件中没有可用的条目：";

// How a record was placed, as mc-match prints it; index = history::How.
inline constexpr std::array<T, 5> matchHowNames = {u"explicit", u"unique", u"reflex", u"unresolved",
                                                   u"unmatched"};
// The same for people; index = history::How.
inline constexpr std::array<T, 5> matchHowLabels = {u"指定", u"唯一", u"按对应推定", u"未定",
                                                    u"未收"};

// Index = history::ToneCategory.
inline constexpr std::array<T, 9> toneCategoryNames = {
    u"阴平", u"阳平", u"阴上", u"阳上", u"阴去", u"阳去", u"阴入", u"下阴入", u"阳入"};

// Row conditions of the initials table.
inline constexpr T conditionLevel = u"平";
inline constexpr T conditionOblique = u"仄";
inline constexpr T conditionBroad = u"洪";
inline constexpr T conditionFine = u"细";
inline constexpr T conditionOpen = u"开";
inline constexpr T conditionRounded = u"合";

inline constexpr T codeSetUnreadable = u"找不到或无法读取内置字集的数据文件：";

// A reflex choice is marked with this after its character.
inline constexpr T reflexMark = u"*";

}  // namespace tongyin::texts
