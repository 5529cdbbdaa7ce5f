// Tongyin — the Guangyun as the program ships it (guangyun.tsv: 小韻號, 小韻內字序, 韻目原貌, 字頭,
// 音韻地位, 反切, 釋義, one entry a line, in book order) and the variant links that take a
// character as a user writes it to the Guangyun's forms (Unihan's variant fields).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/position.h"

namespace tongyin::history {

// The one code point of a text (a surrogate pair read as one); 0 for anything else.
char32_t singleCodePoint(TextView text);
using engine::appendCodePoint;

// A position as the table holds it, with its derived categories. The table's positions are
// numbered in order of first appearance; a number indexes Guangyun::positions().
struct PositionInfo {
    Position position;
    Categories categories;
    Text text;  // the notation
};

struct GuangyunEntry {
    Text group;              // 小韻號: digits, a few with a letter after them (3521a)
    std::uint32_t position;  // index into positions(); noPosition for the few without one
    char32_t character;
    Text gloss;  // 釋義
};

class Guangyun {
public:
    static constexpr std::uint32_t noPosition = UINT32_MAX;

    // Reads the file's text; lines that do not have the seven fields, or whose character is not
    // one character, are skipped (counted in skipped()).
    static Guangyun fromText(std::string_view utf8);

    const std::vector<PositionInfo> &positions() const { return positions_; }
    const std::vector<GuangyunEntry> &entries() const { return entries_; }
    // The entries of a character, in book order (empty when it is no 字頭).
    const std::vector<std::uint32_t> &entriesOf(char32_t c) const;
    bool has(char32_t c) const { return byCharacter_.count(c) != 0; }
    // The position of a 小韻 (noPosition for a number the book lacks or a group without one).
    std::uint32_t groupPosition(TextView group) const;
    // The number of a position's text, or noPosition.
    std::uint32_t findPosition(TextView text) const;
    std::size_t skipped() const { return skipped_; }

private:
    std::vector<PositionInfo> positions_;
    std::unordered_map<Text, std::uint32_t> positionByText_;
    std::vector<GuangyunEntry> entries_;
    std::unordered_map<char32_t, std::vector<std::uint32_t>> byCharacter_;
    std::unordered_map<Text, std::uint32_t> groupPosition_;
    std::size_t skipped_ = 0;
};

// Unihan's variant links from a character to the forms a book may print it in: traditional,
// semantic, specialized-semantic and z-variants, in the order the file gives them.
class Variants {
public:
    // Reads lines in Unihan_Variants.txt's own layout ("U+4EEC<TAB>kTraditionalVariant<TAB>
    // U+5011"); other fields, comments and malformed lines are ignored.
    static Variants fromText(std::string_view utf8);
    const std::vector<char32_t> &of(char32_t c) const;
    bool empty() const { return links_.empty(); }

private:
    std::unordered_map<char32_t, std::vector<char32_t>> links_;
};

// The 字頭 a character is found under: itself when the book has it, else those of its variant
// forms that the book has, in the links' order; empty when it reaches none.
std::vector<char32_t> bookForms(const Guangyun &book, const Variants &variants, char32_t c);

// The whole of a regular file of at most 64 MiB; false otherwise.
bool readDataFile(const std::string &path, std::string &bytes);

// The data files read (found as datasource::dataFilePath finds the program's data).
inline constexpr std::string_view guangyunFileName = "guangyun.tsv";
inline constexpr std::string_view variantsFileName = "unihan-variants.txt";

// The book and the variants of a data folder, each read once when first asked for and kept
// for the program's run. The book is null when its file cannot be read (then why says so);
// missing variants leave every character as written.
struct MiddleChineseData {
    std::shared_ptr<const Guangyun> book;
    std::shared_ptr<const Variants> variants;
    Text why;
};
MiddleChineseData middleChineseData(const std::string &executableDir);

}  // namespace tongyin::history
