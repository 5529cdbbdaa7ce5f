// Tongyin — homophone syllabary tool. Text helpers shared by every layer.
#pragma once

#include <string>
#include <string_view>

namespace tongyin::engine {

// All record text is UTF-16, compared code unit by code unit.
using Text = std::u16string;
using TextView = std::u16string_view;

// True for the characters that trimming removes: U+0000..U+0020. U+3000 and U+00A0 are data.
constexpr bool isTrimmable(char16_t c) { return c <= u' '; }

// The text without the trimmable characters at either end.
TextView trimmedView(TextView text);
Text trimmed(TextView text);
// True when nothing is left after trimming.
bool isBlank(TextView text);

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD; nothing throws.
Text fromUtf8(std::string_view utf8);
std::string toUtf8(TextView text);

// Decimal digits of n, no sign, no grouping.
Text decimal(std::size_t n);

}  // namespace tongyin::engine

namespace tongyin::engine {

// Letter case folded as the database engines fold names: Latin, Greek and Cyrillic letters.
char16_t foldCase(char16_t c);
bool equalsIgnoreCase(TextView a, TextView b);

}  // namespace tongyin::engine
