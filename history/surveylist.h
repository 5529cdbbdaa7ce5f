// Tongyin — the survey list (调查字表): for a set of characters, one row per Guangyun position of
// each, in the field's order (摄, 呼, 等, the rhyme in book order, 声类, 声调, then book order),
// with a short gloss and empty columns for what is heard. Also the character sets a list starts
// from.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/workflowstate.h"
#include "history/guangyun.h"
#include "history/matching.h"

namespace tongyin::history {

struct SurveyRow {
    char32_t character;      // as the set writes it
    char32_t form;           // the Guangyun 字頭 it reached (itself, or through a variant link)
    std::uint32_t position;  // index into the book's positions()
    std::uint32_t entry;     // the form's first entry at that position
    std::uint32_t setIndex;  // the character's place in the set
};

struct SurveyList {
    std::shared_ptr<const Guangyun> book;
    std::vector<SurveyRow> rows;      // in survey order
    std::vector<char32_t> unmatched;  // characters of the set that reach no Guangyun entry
    std::size_t characters = 0;       // distinct characters of the set
};

// The readings a loaded dialect uses, as pairs of a Guangyun form and a position: every placed
// record's position, and every candidate of a record left unresolved (a person still has to
// choose among those).
class UsedReadings {
public:
    UsedReadings(const engine::SyllableTable &table, const Matching &matching);
    bool has(char32_t form, std::uint32_t position) const
    {
        return pairs_.count((std::uint64_t(form) << 32) | position) != 0;
    }

private:
    std::unordered_set<std::uint64_t> pairs_;
};

// The rows of the set's characters (duplicates after the first ignored). A character that is no
// 字頭 reaches the forms its variant links lead to, as the matching does. With used given, only
// the readings it holds are kept. Entries without a position are left out.
SurveyList surveyList(std::shared_ptr<const Guangyun> book, const Variants &variants,
                      const std::vector<char32_t> &characters, const UsedReadings *used = nullptr);

// The columns of a list, in order; the last four are left for the fieldworker.
inline constexpr std::size_t surveyColumnCount = 14;
inline constexpr std::array<std::u16string_view, surveyColumnCount> surveyColumns = {
    u"ID",   u"字",   u"释义", u"摄", u"呼", u"等", u"古韵",
    u"声类", u"声调", u"地位", u"声", u"韵", u"调", u"备注"};
inline constexpr std::size_t surveyHeardColumn = 10;  // 声; 韵 and 调 follow

// The ten filled cells of row number `index` (0-based; its ID is index + 1).
std::array<Text, surveyHeardColumn> surveyCells(const SurveyList &list, std::size_t index);

// The head of an entry's gloss: up to its first 也, or before the first quotation or second
// sense, at most maxLength characters; "上同" (as the entry above) becomes 同 and that entry's
// character.
Text glossHead(const Guangyun &book, std::uint32_t entry, std::size_t maxLength = 8);

// A code point as text (a surrogate pair beyond U+FFFF).
Text codePointText(char32_t c);

// The Han characters of a text in order of first appearance, each once.
std::vector<char32_t> hanCharacters(TextView text);

// The records' characters (their 字目 as the matching reads them) in load order, each once.
std::vector<char32_t> recordCharacters(const engine::SyllableTable &table);

// Every 字頭 of the book, in book order.
std::vector<char32_t> bookCharacters(const Guangyun &book);

// The built-in sets: the first levels of GB 2312 and of Big5, each in its code order, read from
// Unihan's mapping lines kept beside the programs ("U+4E00<TAB>kGB0<TAB>5027",
// "U+4E00<TAB>kBigFive<TAB>A440"; other lines ignored).
enum class CodeSet { Gb2312Level1, Big5Level1 };
std::vector<char32_t> codeSetCharacters(std::string_view unihanLines, CodeSet set);

inline constexpr std::string_view codeSetsFileName = "unihan-codesets.txt";

// A built-in set as the program finds it beside itself (dataFilePath); empty, with why set,
// when the kept file cannot be read or holds none of the set.
std::vector<char32_t> builtInCodeSet(const std::string &executableDir, CodeSet set, Text &why);

}  // namespace tongyin::history
