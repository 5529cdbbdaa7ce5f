// Tongyin — how the data check reads the characters of a value: the forms in which two values
// that a reader would take for one become equal, and what a character field may hold. ICU gives
// the normalisation, the confusable skeletons, the grapheme boundaries and the character
// properties; only the IPA's own equivalences (ligatures, ɡ, tone letters) are spelled out here.
#pragma once

#include <memory>
#include <vector>

#include "engine/text.h"

namespace tongyin::check {

using engine::Text;
using engine::TextView;

// Holds ICU's services for one thread; not to be shared between threads.
class TextForms {
public:
    // Never throws. A service that ICU cannot open is left out: its forms are then the value
    // itself (so nothing is found through it) and grapheme counting falls back to code points
    // followed by their combining marks.
    TextForms();
    ~TextForms();
    TextForms(const TextForms &) = delete;
    TextForms &operator=(const TextForms &) = delete;

    // The form under which look-alike values coincide: the compatibility normal form (NFKC)
    // without default-ignorable, format, control and space characters, except that modifier
    // letters (ⁿ ʰ ʷ ʲ ˠ ˤ ʱ ᵐ ᵑ …) mark phonetic detail and stay as they are; the IPA ligatures
    // ʦ ʣ ʧ ʤ ʨ ʥ ʪ ʫ spelled as their two letters, ɡ as g, the length mark ː as a colon, the
    // Chao tone letters ˥ ˦ ˧ ˨ ˩ as 5 4 3 2 1 (a lone letter is a tone of its own, never 55),
    // and a combining mark that opens the value placed after the letter it precedes. Aspiration
    // is one sign however it is written: ʰ, ' ‘ ’ ʻ ʼ after a letter, and h after a stop or an
    // affricate (pʰ p' p‘ ph, tsʰ tsh). For an initial, the signs of the zero initial (Ø ø 0 ∅ Ǿ
    // 零) are one value. Empty when nothing visible is left.
    Text foldedForm(TextView value, bool initial) const;

    // True when the whole value is one of the signs of the zero initial (Ø ø 0 ∅ Ǿ 零).
    static bool isZeroInitialSign(TextView value);

    // True when the value holds a Han character: the name of a category (端, 一東), not a
    // phonetic spelling.
    static bool hasHanCharacter(TextView value);

    // The value with each letter outside the IPA's repertoire replaced by the IPA letter it most
    // likely stands for (Greek ε as ɛ, Cyrillic а as a, a full-width ｐ as p, I as ɿ); letters
    // that have none stay. Equal to the value when nothing could be replaced.
    Text likelyIpa(TextView value) const;

    // The confusable skeleton of UTS #39 (Unicode's confusables data); the value itself where
    // ICU has no spoof checker.
    Text skeleton(TextView value) const;

    // True when the value holds a letter outside the IPA's repertoire and the sinologists' usual
    // additions to it: Cyrillic, Greek other than β θ χ, full-width and mathematical letters,
    // capitals other than the zero-initial sign Ø and the vowels A and E of Chinese dialect
    // writing, Han characters and the like. Precomposed letters count by their base letter.
    bool hasLetterOutsideIpa(TextView value) const;

    // True when a character field (字目) holds more than one user-perceived character (a base
    // with its combining marks counts once), or a bracket, digit, letter other than a Han
    // character, or blank (space, format or control character) — likely a note typed into the
    // field. Ideographic variation selectors are part of their character. Empty is not suspect.
    bool isSuspectCharacter(TextView value) const;

private:
    struct Icu;
    std::unique_ptr<Icu> icu_;
};

}  // namespace tongyin::check
