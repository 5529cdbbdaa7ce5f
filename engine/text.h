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
// fromUtf8(utf8) appended to out.
void appendFromUtf8(Text &out, std::string_view utf8);
std::string toUtf8(TextView text);

// The code point that starts at text[i], with i moved past it: a surrogate pair is one code
// point, a lone surrogate is itself (a caller that writes UTF-8 takes it as U+FFFD).
char32_t nextCodePoint(TextView text, std::size_t &i);
// c appended as UTF-16 (one unit, or a surrogate pair beyond U+FFFF).
void appendCodePoint(Text &out, char32_t c);
// A scalar value c appended as UTF-8.
void appendUtf8(std::string &out, char32_t c);

// Writes UTF-16 pieces as one UTF-8 text, exactly as toUtf8 would write their concatenation
// (a surrogate pair split between two pieces is still one character).
class Utf8Writer {
public:
    // Capacity only: pages the text never reaches are never touched.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    void append(TextView piece);
    // The UTF-8 of a piece that neither starts with a low surrogate nor ends with a high one.
    void appendEncoded(std::string_view utf8)
    {
        settle();
        out_ += utf8;
    }
    // The text so far; a high surrogate left at the end is written as U+FFFD.
    std::string &finish()
    {
        settle();
        return out_;
    }

private:
    void settle();
    std::string out_;
    char16_t pendingHigh_ = 0;
};

// Decimal digits of n, no sign, no grouping.
Text decimal(std::size_t n);

}  // namespace tongyin::engine

namespace tongyin::engine {

// Letter case folded as the database engines fold names: Latin, Greek and Cyrillic letters.
char16_t foldCase(char16_t c);
bool equalsIgnoreCase(TextView a, TextView b);

}  // namespace tongyin::engine
