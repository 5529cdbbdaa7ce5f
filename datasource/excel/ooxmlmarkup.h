// Tongyin — small readers of the markup that every OOXML part uses: names without their
// prefix, attributes, OOXML's escaped text, cell references and part names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text.h"

namespace tongyin::datasource::excel {

// The local part of a name: the prefix ("x:c", "r:id") is left out. Whatever prefix a
// writer binds to a namespace, the parts of a workbook use each local name in one sense
// only, so matching by local name is enough and spares expat's namespace processing
// (a third of the parse time).
std::string_view localName(const char *name);

// The attribute of this local name in expat's name/value list, or nothing.
const char *attribute(const char **atts, std::string_view local);

// Text as OOXML stores it: "_xHHHH_" stands for the UTF-16 unit HHHH.
engine::Text unescapeXstring(std::string_view utf8);

bool isTrue(const char *value);
// The digits at the start of `value` as a number; `fallback` without any, or past unsigned.
unsigned toUnsigned(const char *value, unsigned fallback = 0);

// "B7" -> column 1, row 6 (0-based). False when the text is no cell reference.
bool parseReference(const char *ref, std::uint32_t &row, std::uint32_t &column);

// A part's name resolved against the folder of the part that names it.
std::string resolvePart(std::string_view base, std::string_view target);

bool endsWith(std::string_view s, std::string_view tail);

}  // namespace tongyin::datasource::excel
