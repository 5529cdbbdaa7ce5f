#include "check/textforms.h"

#include <algorithm>
#include <string_view>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>
#include <unicode/utf16.h>

namespace tongyin::check {

struct TextForms::Icu {
    const icu::Normalizer2 *nfkc = nullptr;
    const icu::Normalizer2 *nfc = nullptr;
    const icu::Normalizer2 *nfd = nullptr;
    USpoofChecker *spoof = nullptr;
    std::unique_ptr<icu::BreakIterator> graphemes;

    ~Icu()
    {
        if (spoof)
            uspoof_close(spoof);
    }
};

namespace {

// ICU's UChar is char16_t in C++, so the engine's text is ICU's text without conversion.
icu::UnicodeString alias(TextView value)
{
    return icu::UnicodeString(false, value.data(), static_cast<int32_t>(value.size()));
}

Text toText(const icu::UnicodeString &s) { return Text(s.getBuffer(), s.length()); }

template <typename F> void forEachCodePoint(TextView s, F &&f)
{
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        UChar32 c = s[i++];
        if (U16_IS_LEAD(c) && i < n && U16_IS_TRAIL(s[i]))
            c = U16_GET_SUPPLEMENTARY(c, s[i++]);
        f(c);
    }
}

void appendCodePoint(Text &out, UChar32 c)
{
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(U16_LEAD(c));
        out.push_back(U16_TRAIL(c));
    }
}

Text composedText(UChar32 c)
{
    Text t;
    appendCodePoint(t, c);
    return t;
}

bool hasCategory(UChar32 c, std::uint32_t mask) { return (U_GET_GC_MASK(c) & mask) != 0; }

// Nothing a reader sees: spaces of every width (U+00A0 and U+3000 among them), line and
// paragraph separators, controls, format characters and the default-ignorables.
bool isInvisible(UChar32 c)
{
    return u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           hasCategory(c, U_GC_Z_MASK | U_GC_CC_MASK | U_GC_CF_MASK);
}

bool isMark(UChar32 c) { return hasCategory(c, U_GC_M_MASK); }

// The IPA's letters and the modifier letters that phonetic writing uses, after canonical
// decomposition (so é counts as e). Ø is the field's usual sign of the zero initial.
bool isIpaLetter(UChar32 c)
{
    if (c >= u'a' && c <= u'z')
        return true;
    switch (c) {
    case u'A':    // the central open vowel of Chinese dialect writing
    case u'E':    // and its mid front vowel
    case 0x00D8:  // Ø
    case 0x00E6:  // æ
    case 0x00E7:  // ç
    case 0x00F0:  // ð
    case 0x00F8:  // ø
    case 0x0127:  // ħ
    case 0x014B:  // ŋ
    case 0x0153:  // œ
    case 0x03B2:  // β
    case 0x03B8:  // θ
    case 0x03C7:  // χ
    case 0x2071:  // ⁱ
    case 0x207F:  // ⁿ
        return true;
    default:
        break;
    }
    return (c >= 0x01C0 && c <= 0x01C3)        // clicks
           || c == 0x0221                      // ȡ, with ȴ ȵ ȶ the sinologists' palatals
           || (c >= 0x0234 && c <= 0x0236)     // ȴ ȵ ȶ
           || (c >= 0x0250 && c <= 0x02FF)     // IPA extensions, spacing modifier letters
           || (c >= 0x1D00 && c <= 0x1DBF)     // phonetic extensions
           || (c >= 0x2090 && c <= 0x209C)     // subscript letters
           || (c >= 0xA700 && c <= 0xA71F)     // modifier tone letters
           || (c >= 0xAB30 && c <= 0xAB6F)     // Latin extended-E (phonetic letters)
           || (c >= 0x10780 && c <= 0x107BF)   // Latin extended-F (modifier letters)
           || (c >= 0x1DF00 && c <= 0x1DFFF);  // Latin extended-G
}

// The IPA equivalences that Unicode's data does not make: the affricate and fricative
// ligatures as their two letters, the script g as g, and the signs below.
struct IpaFold {
    UChar32 from;
    std::u16string_view to;
};
constexpr IpaFold ipaFolds[] = {
    {0x02A6, u"ts"},
    {0x02A3, u"dz"},
    {0x02A7, u"t\u0283"},
    {0x02A4, u"d\u0292"},
    {0x02A8, u"t\u0255"},
    {0x02A5, u"d\u0291"},
    {0x02AA, u"ls"},
    {0x02AB, u"lz"},
    {0x0261, u"g"},
    // The length mark stands beside a colon of the same shape.
    {0x02D0, u":"},
};

// The signs written for aspiration after a letter: ʰ and the apostrophes.
bool isAspirationSign(UChar32 c)
{
    return c == 0x02B0 || c == u'\'' || c == 0x2018 || c == 0x2019 || c == 0x02BB || c == 0x02BC;
}

// The letters after which a plain h is read as aspiration: the stops, and the fricative of an
// affricate (ts, tɕ, tʃ, tʂ, dz, ...), which the caller checks is preceded by a stop.
bool isStop(UChar32 c)
{
    switch (c) {
    case u'p':
    case u't':
    case u'k':
    case u'c':
    case u'q':
    case u'b':
    case u'd':
    case u'g':
    case 0x0288:  // ʈ
    case 0x0236:  // ȶ
    case 0x0256:  // ɖ
    case 0x025F:  // ɟ
    case 0x0221:  // ȡ
        return true;
    default:
        return false;
    }
}
bool isAffricateFricative(UChar32 c)
{
    switch (c) {
    case u's':
    case u'z':
    case 0x0255:  // ɕ
    case 0x0291:  // ʑ
    case 0x0283:  // ʃ
    case 0x0292:  // ʒ
    case 0x0282:  // ʂ
    case 0x0290:  // ʐ
    case 0x03B8:  // θ
    case 0x00F0:  // ð
        return true;
    default:
        return false;
    }
}

// Modifier letters mark phonetic detail (nasalisation, aspiration, labialisation, ...): the
// compatibility form would take them for their base letters.
bool isModifierLetter(UChar32 c) { return hasCategory(c, U_GC_LM_MASK); }

bool isToneLetter(UChar32 c) { return c >= 0x02E5 && c <= 0x02E9; }

Text normalized(const icu::Normalizer2 *form, TextView value)
{
    if (!form)
        return Text(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = form->normalize(alias(value), status);
    return U_FAILURE(status) ? Text(value) : toText(out);
}

bool isAscii(TextView value)
{
    for (char16_t c : value)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

TextForms::TextForms() : icu_(std::make_unique<Icu>())
{
    UErrorCode status = U_ZERO_ERROR;
    icu_->nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        icu_->nfkc = nullptr;
    status = U_ZERO_ERROR;
    icu_->nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        icu_->nfc = nullptr;
    status = U_ZERO_ERROR;
    icu_->nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        icu_->nfd = nullptr;
    status = U_ZERO_ERROR;
    icu_->spoof = uspoof_open(&status);
    if (U_FAILURE(status)) {
        if (icu_->spoof)
            uspoof_close(icu_->spoof);
        icu_->spoof = nullptr;
    }
    status = U_ZERO_ERROR;
    icu_->graphemes.reset(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        icu_->graphemes.reset();
}

TextForms::~TextForms() = default;

namespace {

// The compatibility form with the modifier letters kept as they are.
Text compatibleForm(const icu::Normalizer2 *nfkc, TextView value)
{
    if (isAscii(value))
        return Text(value);
    bool modifiers = false;
    forEachCodePoint(value, [&](UChar32 c) { modifiers = modifiers || isModifierLetter(c); });
    if (!modifiers)
        return normalized(nfkc, value);
    Text out;
    Text run;
    forEachCodePoint(value, [&](UChar32 c) {
        if (!isModifierLetter(c)) {
            appendCodePoint(run, c);
            return;
        }
        out += normalized(nfkc, run);
        run.clear();
        appendCodePoint(out, c);
    });
    return out + normalized(nfkc, run);
}

// The folded text as it is built, with the last two letters appended, for the aspiration rule.
class Folding {
public:
    void add(UChar32 c)
    {
        if (isAspirationSign(c) && isLetter(last_)) {
            put(0x02B0);
            return;
        }
        if (c == u'h' && (isStop(last_) || (isAffricateFricative(last_) && isStop(beforeLast_)))) {
            put(0x02B0);
            return;
        }
        for (const IpaFold &fold : ipaFolds) {
            if (fold.from == c) {
                for (char16_t unit : fold.to)
                    put(unit);
                return;
            }
        }
        if (isToneLetter(c)) {
            put(u'5' - (c - 0x02E5));
            return;
        }
        put(c);
    }
    Text &text() { return text_; }

private:
    static bool isLetter(UChar32 c) { return c != 0 && hasCategory(c, U_GC_L_MASK); }
    void put(UChar32 c)
    {
        appendCodePoint(text_, c);
        if (!isMark(c)) {
            beforeLast_ = last_;
            last_ = c;
        }
    }
    Text text_;
    UChar32 last_ = 0;
    UChar32 beforeLast_ = 0;
};

}  // namespace

bool TextForms::isZeroInitialSign(TextView value)
{
    return value == u"Ø" || value == u"ø" || value == u"0" || value == u"∅" || value == u"Ǿ" ||
           value == u"ǿ" || value == u"Ø\u0301" || value == u"零";
}

Text TextForms::foldedForm(TextView value, bool initial) const
{
    const Text compatible = compatibleForm(icu_->nfkc, value);
    Folding folding;
    forEachCodePoint(compatible, [&](UChar32 c) {
        if (!isInvisible(c))
            folding.add(c);
    });
    Text &folded = folding.text();

    // A mark typed before its letter instead of after it: attach it to the letter.
    std::size_t marks = 0;
    while (marks < folded.size()) {
        UChar32 c = folded[marks];
        std::size_t width = 1;
        if (U16_IS_LEAD(c) && marks + 1 < folded.size() && U16_IS_TRAIL(folded[marks + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, folded[marks + 1]);
            width = 2;
        }
        if (!isMark(c))
            break;
        marks += width;
    }
    if (marks > 0 && marks < folded.size()) {
        std::size_t base =
            marks + (U16_IS_LEAD(folded[marks]) && marks + 1 < folded.size() ? 2 : 1);
        folded = folded.substr(marks, base - marks) + folded.substr(0, marks) + folded.substr(base);
    }

    Text form = isAscii(folded) ? std::move(folded) : normalized(icu_->nfc, folded);
    if (initial && isZeroInitialSign(form))
        return Text(u"∅");
    return form;
}

Text TextForms::skeleton(TextView value) const
{
    if (!icu_->spoof)
        return Text(value);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    uspoof_getSkeletonUnicodeString(icu_->spoof, 0, alias(value), out, &status);
    return U_FAILURE(status) ? Text(value) : toText(out);
}

bool TextForms::hasLetterOutsideIpa(TextView value) const
{
    if (isAscii(value))
        return std::any_of(value.begin(), value.end(),
                           [](char16_t c) { return c >= u'A' && c <= u'Z' && !isIpaLetter(c); });
    const Text decomposed = normalized(icu_->nfd, value);
    bool outside = false;
    forEachCodePoint(decomposed, [&](UChar32 c) {
        if (hasCategory(c, U_GC_L_MASK) && !isIpaLetter(c))
            outside = true;
    });
    return outside;
}

namespace {

// The letters from elsewhere typed for an IPA letter of the same shape.
struct LikelyLetter {
    UChar32 from;
    UChar32 to;
};
constexpr LikelyLetter likelyLetters[] = {
    // Greek
    {0x03B1, 0x0251},  // α ɑ
    {0x03B3, 0x0263},  // γ ɣ
    {0x03B4, 0x00F0},  // δ ð
    {0x03B5, 0x025B},  // ε ɛ
    {0x03B7, 0x014B},  // η ŋ
    {0x03B9, 0x026A},  // ι ɪ
    {0x03BA, u'k'},    // κ k
    {0x03BB, 0x028E},  // λ ʎ
    {0x03BD, u'v'},    // ν v
    {0x03BF, u'o'},    // ο o
    {0x03C1, u'p'},    // ρ p
    {0x03C4, u't'},    // τ t
    {0x03C5, 0x028A},  // υ ʊ
    {0x03C6, 0x0278},  // φ ɸ
    {0x03C9, 0x028A},  // ω ʊ
    {0x0395, 0x025B},  // Ε ɛ
    // Cyrillic
    {0x0430, u'a'},    // а
    {0x0435, u'e'},    // е
    {0x043E, u'o'},    // о
    {0x0440, u'p'},    // р
    {0x0441, u'c'},    // с
    {0x0443, u'y'},    // у
    {0x0445, u'x'},    // х
    {0x0456, u'i'},    // і
    {0x0458, u'j'},    // ј
    {0x043A, u'k'},    // к
    {0x0442, u't'},    // т
    {0x04D9, 0x0259},  // ә ə
    {0x04E9, 0x0275},  // ө ɵ
    {0x0437, 0x0292},  // з ʒ
    {0x044D, 0x025C},  // э ɜ
    // Latin letters of the same shape, and the capitals that a word processor makes of IPA
    // letters at the start of a cell
    {0x01DD, 0x0259},  // ǝ ə
    {0x0131, u'i'},    // ı i
    {0x018F, 0x0259},  // Ə ə
    {0x0190, 0x025B},  // Ɛ ɛ
    {0x0186, 0x0254},  // Ɔ ɔ
    {0x014A, 0x014B},  // Ŋ ŋ
    {0x0194, 0x0263},  // Ɣ ɣ
    {0x01B2, 0x028B},  // Ʋ ʋ
    {0x0181, 0x0253},  // Ɓ ɓ
    {0x018A, 0x0257},  // Ɗ ɗ
    // Capitals for the small capitals and the apical vowel
    {u'I', 0x027F},  // I ɿ
    {u'Y', 0x028F},  // Y ʏ
    {u'N', 0x0274},  // N ɴ
    {u'G', 0x0262},  // G ɢ
    {u'R', 0x0280},  // R ʀ
    {u'B', 0x0299},  // B ʙ
    {u'L', 0x029F},  // L ʟ
    {u'H', 0x029C},  // H ʜ
    {u'O', 0x0254},  // O ɔ
    {u'U', 0x028A},  // U ʊ
};

}  // namespace

bool TextForms::hasHanCharacter(TextView value)
{
    bool han = false;
    forEachCodePoint(value, [&](UChar32 c) {
        UErrorCode status = U_ZERO_ERROR;
        han = han || (c >= 0x80 && uscript_getScript(c, &status) == USCRIPT_HAN);
    });
    return han;
}

Text TextForms::likelyIpa(TextView value) const
{
    Text out;
    const Text composed = isAscii(value) ? Text(value) : normalized(icu_->nfc, value);
    forEachCodePoint(composed, [&](UChar32 c) {
        if (!hasCategory(c, U_GC_L_MASK) || !hasLetterOutsideIpa(composedText(c))) {
            appendCodePoint(out, c);
            return;
        }
        for (const LikelyLetter &l : likelyLetters) {
            if (l.from == c) {
                appendCodePoint(out, l.to);
                return;
            }
        }
        // A full-width or mathematical letter: its compatibility form, when that is IPA.
        const Text compatible = normalized(icu_->nfkc, composedText(c));
        if (!compatible.empty() && compatible != composedText(c) &&
            !hasLetterOutsideIpa(compatible)) {
            out += compatible;
            return;
        }
        appendCodePoint(out, c);
    });
    return out;
}

namespace {

// One character of a character field that hints at a note rather than a character.
bool isSuspectCodePoint(UChar32 c)
{
    if (hasCategory(c, U_GC_PS_MASK | U_GC_PE_MASK | U_GC_ND_MASK | U_GC_NO_MASK))
        return true;  // brackets, digits
    if (isInvisible(c) && !isMark(c))
        return true;  // blanks (variation selectors are marks and belong to their character)
    if (hasCategory(c, U_GC_L_MASK)) {
        UErrorCode status = U_ZERO_ERROR;
        return uscript_getScript(c, &status) != USCRIPT_HAN;
    }
    return false;
}

}  // namespace

bool TextForms::isSuspectCharacter(TextView value) const
{
    bool suspect = false;
    std::size_t codePoints = 0;
    std::size_t bases = 0;  // code points that are not combining marks
    forEachCodePoint(value, [&](UChar32 c) {
        ++codePoints;
        if (!isMark(c))
            ++bases;
        if (isSuspectCodePoint(c))
            suspect = true;
    });
    if (suspect || codePoints <= 1)
        return suspect;
    if (!icu_->graphemes)
        return bases > 1;
    const icu::UnicodeString text = alias(value);
    icu_->graphemes->setText(text);
    icu_->graphemes->first();
    int32_t boundaries = 0;
    while (icu_->graphemes->next() != icu::BreakIterator::DONE)
        ++boundaries;
    // Leave no reference to the value behind.
    icu_->graphemes->setText(icu::UnicodeString());
    return boundaries > 1;
}

}  // namespace tongyin::check
