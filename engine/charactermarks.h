// Tongyin — how a 字目 field writes more than its character: a trailing '-' for a colloquial
// (白) reading, a trailing '=' for a literary (文) one, and a note in (), （） or {} closing the
// field. The documents set these as marks; the data check does not take them for faults; the
// inventory tables show the character without them.
#pragma once

#include "engine/text.h"

namespace tongyin::engine {

enum class ReadingMark { None, Colloquial, Literary };

// A field split into its character (base), its note (brackets kept; empty when there is none)
// and its reading mark. The mark may also stand between the character and the note (行=（姓）).
// A field that would lose all its text to the marks is taken as stored (a lone "-" is its own
// base). The views point into the field.
struct CharacterMarks {
    TextView base;
    TextView note;
    ReadingMark reading = ReadingMark::None;
};
CharacterMarks readCharacterMarks(TextView field);

// The signs a field stands in for a character that is not known: □, and ○ and 〇 written the
// same way. Two such records are two unknown words, never one reading entered twice.
bool isUnknownCharacterSign(TextView base);

}  // namespace tongyin::engine
