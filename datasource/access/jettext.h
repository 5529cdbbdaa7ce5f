// Tongyin — text as Access stores it: UTF-16 with the Jet 4 compression, or a Jet 3 code page.
#pragma once

#include <span>
#include <string>

#include "engine/text.h"

namespace tongyin::datasource::access {

using engine::Text;

// Jet 4 / ACE text: UTF-16LE, or, after the marker FF FE, runs of one byte per character
// (U+0000-U+00FF) and runs of UTF-16LE, each 0x00 byte switching between the two.
// Characters beyond U+FFFF come through as their surrogate pairs.
Text decodeJet4Text(std::span<const unsigned char> bytes);

// The iconv name of the code page that Jet 3 text of a file is read in: the header's code
// page where it names one other than 1252, else the one the user's locale implies
// (LC_ALL, LC_CTYPE, LANG: Chinese GBK or Big5, Japanese, Korean, otherwise Western).
std::string jet3Charset(unsigned headerCodePage);

// Decodes Jet 3 text of one code page into UTF-16; bytes the code page lacks become U+FFFD.
class CodePageDecoder {
public:
    explicit CodePageDecoder(const std::string &charset);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;
    Text decode(std::span<const unsigned char> bytes);

private:
    void *iconv_ = nullptr;  // nothing when no converter opened: Latin-1 then
};

}  // namespace tongyin::datasource::access
