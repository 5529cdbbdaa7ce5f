#include "engine/conventionalorder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <set>
#include <unordered_map>

namespace tongyin::engine {

Key keyOf(InventoryKind kind)
{
    switch (kind) {
    case InventoryKind::Initial:
        return Key::Initial;
    case InventoryKind::Final:
        return Key::Final;
    case InventoryKind::Tone:
        break;
    }
    return Key::Tone;
}

const KeyColumn &recordColumn(const SyllableTable &table, InventoryKind kind)
{
    switch (kind) {
    case InventoryKind::Initial:
        return table.initials;
    case InventoryKind::Final:
        return table.finals;
    case InventoryKind::Tone:
        break;
    }
    return table.tones;
}

namespace {

// ---- Code points ----------------------------------------------------------------------------

// The text as code points; a lone surrogate stays as it is, so it reads as an unknown letter.
std::u32string codePoints(TextView text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out.push_back(nextCodePoint(text, i));
    return out;
}

constexpr char32_t syllabicBelow = 0x0329;
constexpr char32_t syllabicAbove = 0x030D;
constexpr char32_t tieBelow = 0x035C;
constexpr char32_t tieAbove = 0x0361;
constexpr char32_t ringBelow = 0x0325;
constexpr char32_t ringAbove = 0x030A;

// Marks that belong to the letter before them: combining diacritics and the IPA modifier letters
// (length, aspiration, secondary articulations, rhoticity, the apostrophes of older
// transcriptions).
bool isMark(char32_t c)
{
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1DC0 && c <= 0x1DFF))
        return true;
    switch (c) {
    case U'ː':
    case U'ˑ':
    case U'˞':
    case U'ʰ':
    case U'ʱ':
    case U'ʲ':
    case U'ʷ':
    case U'ˠ':
    case U'ˤ':
    case U'ˀ':
    case U'ⁿ':
    case U'ʻ':
    case U'ʼ':
    case U'ʽ':
    case U'‘':
    case U'’':
    case U'\'':
    // Small letters for a transitional vowel (iᵊu, uᵊn).
    case U'ᵊ':
    case U'ᵃ':
    case U'ᵉ':
    case U'ⁱ':
    case U'ᵒ':
    case U'ᵘ':
    case U'ʸ':
        return true;
    default:
        return false;
    }
}

// Older Chinese transcriptions write aspiration with a turned comma or an opening quote.
bool isAspirationMark(char32_t c)
{
    return c == U'ʰ' || c == U'ʻ' || c == U'ʽ' || c == U'‘' || c == U'\'';
}

struct Segment {
    char32_t base = 0;
    std::u32string marks;
    bool has(char32_t m) const { return marks.find(m) != std::u32string::npos; }
};

// Precomposed vowels with the marks transcriptions put on them, as letter and mark, so that
// typed and composed forms read alike.
struct Decomposition {
    char32_t composed;
    char32_t letter;
    char32_t mark;
};
constexpr Decomposition decompositions[] = {
    {U'ã', U'a', 0x0303}, {U'ẽ', U'e', 0x0303}, {U'ĩ', U'i', 0x0303}, {U'õ', U'o', 0x0303},
    {U'ũ', U'u', 0x0303}, {U'ỹ', U'y', 0x0303}, {U'ä', U'a', 0x0308}, {U'ë', U'e', 0x0308},
    {U'ï', U'i', 0x0308}, {U'ö', U'o', 0x0308}, {U'ü', U'u', 0x0308}, {U'ÿ', U'y', 0x0308},
};

// Letters with the marks that follow each; nothing when the text begins with a mark.
std::optional<std::vector<Segment>> segments(TextView text)
{
    std::u32string cps;
    for (char32_t c : codePoints(text)) {
        const auto *d = std::find_if(std::begin(decompositions), std::end(decompositions),
                                     [c](const Decomposition &x) { return x.composed == c; });
        if (d == std::end(decompositions)) {
            cps.push_back(c);
        } else {
            cps.push_back(d->letter);
            cps.push_back(d->mark);
        }
    }
    std::vector<Segment> out;
    for (char32_t c : cps) {
        if (isMark(c)) {
            if (out.empty())
                return std::nullopt;
            out.back().marks.push_back(c);
        } else {
            out.push_back({c, {}});
        }
    }
    return out;
}

Text marksText(const std::vector<Segment> &segs)
{
    Text out;
    for (const Segment &s : segs)
        for (char32_t m : s.marks)
            appendCodePoint(out, m);
    return out;
}

// ---- Consonants -----------------------------------------------------------------------------

enum Place {
    Bilabial,
    Labiodental,
    DentalAlveolar,
    Postalveolar,
    Retroflex,
    AlveoloPalatal,
    Palatal,
    Velar,
    Labiovelar,
    Uvular,
    Glide,  // the approximants j ɥ w, which descriptions list together after the velars
    Glottal,
};

enum Manner { Stop, Nasal, Affricate, Fricative, Lateral, Approximant };

// The manners' order within a place: the nasal and the lateral after the stops (t tʰ n l), except
// where the place's affricates lead, as at the alveolo-palatals (tɕ tɕʰ ȵ ɕ).
int mannerRank(Place place, Manner manner)
{
    const bool affricatesLead = place == AlveoloPalatal || place == Palatal;
    switch (manner) {
    case Stop:
        return 0;
    case Nasal:
        return affricatesLead ? 2 : 1;
    case Lateral:
        return affricatesLead ? 3 : 2;
    case Affricate:
        return affricatesLead ? 1 : 3;
    case Fricative:
        return 4;
    case Approximant:
        break;
    }
    return 5;
}

struct Consonant {
    Place place;
    Manner manner;
    bool voiced;
};

struct ConsonantLetter {
    char32_t letter;
    Consonant consonant;
};

// The consonant letters by place and manner; voiced marks the voiced member of a pair.
constexpr ConsonantLetter consonantLetters[] = {
    {U'p', {Bilabial, Stop, false}},
    {U'b', {Bilabial, Stop, true}},
    {U'm', {Bilabial, Nasal, true}},
    {U'ɸ', {Bilabial, Fricative, false}},
    {U'β', {Bilabial, Fricative, true}},
    {U'ʙ', {Bilabial, Approximant, true}},
    {U'ɱ', {Labiodental, Nasal, true}},
    {U'f', {Labiodental, Fricative, false}},
    {U'v', {Labiodental, Fricative, true}},
    {U'ʋ', {Labiodental, Approximant, true}},
    {U't', {DentalAlveolar, Stop, false}},
    {U'd', {DentalAlveolar, Stop, true}},
    {U'n', {DentalAlveolar, Nasal, true}},
    {U's', {DentalAlveolar, Fricative, false}},
    {U'z', {DentalAlveolar, Fricative, true}},
    {U'θ', {DentalAlveolar, Fricative, false}},
    {U'ð', {DentalAlveolar, Fricative, true}},
    {U'ɬ', {DentalAlveolar, Fricative, false}},
    {U'ɮ', {DentalAlveolar, Fricative, true}},
    {U'l', {DentalAlveolar, Lateral, true}},
    {U'r', {DentalAlveolar, Approximant, true}},
    {U'ɾ', {DentalAlveolar, Approximant, true}},
    {U'ɹ', {DentalAlveolar, Approximant, true}},
    {U'ʃ', {Postalveolar, Fricative, false}},
    {U'ʒ', {Postalveolar, Fricative, true}},
    {U'ʈ', {Retroflex, Stop, false}},
    {U'ɖ', {Retroflex, Stop, true}},
    {U'ɳ', {Retroflex, Nasal, true}},
    {U'ʂ', {Retroflex, Fricative, false}},
    {U'ʐ', {Retroflex, Fricative, true}},
    {U'ɭ', {Retroflex, Lateral, true}},
    {U'ɻ', {Retroflex, Approximant, true}},
    {U'ɽ', {Retroflex, Approximant, true}},
    {U'ȶ', {AlveoloPalatal, Stop, false}},
    {U'ȡ', {AlveoloPalatal, Stop, true}},
    {U'ȵ', {AlveoloPalatal, Nasal, true}},
    {U'ɕ', {AlveoloPalatal, Fricative, false}},
    {U'ʑ', {AlveoloPalatal, Fricative, true}},
    {U'ȴ', {AlveoloPalatal, Lateral, true}},
    {U'c', {Palatal, Stop, false}},
    {U'ɟ', {Palatal, Stop, true}},
    {U'ɲ', {Palatal, Nasal, true}},
    {U'ç', {Palatal, Fricative, false}},
    {U'ʝ', {Palatal, Fricative, true}},
    {U'ʎ', {Palatal, Lateral, true}},
    {U'j', {Glide, Approximant, true}},
    {U'ɥ', {Glide, Approximant, true}},
    {U'k', {Velar, Stop, false}},
    {U'g', {Velar, Stop, true}},
    {U'ɡ', {Velar, Stop, true}},
    {U'ŋ', {Velar, Nasal, true}},
    {U'x', {Velar, Fricative, false}},
    {U'ɣ', {Velar, Fricative, true}},
    {U'ʟ', {Velar, Lateral, true}},
    {U'ɰ', {Velar, Approximant, true}},
    {U'ʍ', {Labiovelar, Fricative, false}},
    {U'w', {Glide, Approximant, true}},
    {U'q', {Uvular, Stop, false}},
    {U'ɢ', {Uvular, Stop, true}},
    {U'ɴ', {Uvular, Nasal, true}},
    {U'χ', {Uvular, Fricative, false}},
    {U'ʁ', {Uvular, Fricative, true}},
    {U'ʀ', {Uvular, Approximant, true}},
    {U'ɓ', {Bilabial, Stop, true}},  // the implosives with the voiced stops
    {U'ɗ', {DentalAlveolar, Stop, true}},
    {U'ʄ', {Palatal, Stop, true}},
    {U'ɠ', {Velar, Stop, true}},
    {U'ʛ', {Uvular, Stop, true}},
    {U'ʔ', {Glottal, Stop, false}},
    {U'h', {Velar, Fricative, false}},  // with the velars (k kʰ ŋ h), after x
    {U'ɦ', {Velar, Fricative, true}},
};

std::optional<Consonant> consonant(char32_t c)
{
    for (const ConsonantLetter &l : consonantLetters)
        if (l.letter == c)
            return l.consonant;
    return std::nullopt;
}

// The affricate ligatures, as the stop and fricative they join.
std::optional<std::pair<char32_t, char32_t>> ligature(char32_t c)
{
    switch (c) {
    case U'ʦ':
        return std::pair{U't', U's'};
    case U'ʣ':
        return std::pair{U'd', U'z'};
    case U'ʧ':
        return std::pair{U't', U'ʃ'};
    case U'ʤ':
        return std::pair{U'd', U'ʒ'};
    case U'ʨ':
        return std::pair{U't', U'ɕ'};
    case U'ʥ':
        return std::pair{U'd', U'ʑ'};
    default:
        return std::nullopt;
    }
}

bool isZeroInitialSign(TextView text)
{
    static constexpr TextView signs[] = {u"Ø",  u"ø", u"∅",  u"⌀",      u"0",
                                         u"〇", u"○", u"零", u"零声母", u"零聲母"};
    return std::find(std::begin(signs), std::end(signs), text) != std::end(signs);
}

bool isVelarFricativeH(char32_t c) { return c == U'h' || c == U'ɦ'; }

// One consonant (a letter, a ligature, or a stop and fricative written as an affricate, with or
// without a tie bar) with its marks.
std::optional<InitialReading> readConsonant(const std::vector<Segment> &segs)
{
    std::vector<char32_t> bases;
    std::u32string marks;
    for (const Segment &s : segs) {
        if (auto lig = ligature(s.base)) {
            bases.push_back(lig->first);
            bases.push_back(lig->second);
        } else {
            bases.push_back(s.base);
        }
        marks += s.marks;
    }
    // A stop or an affricate followed by h is aspirated, as romanisations write it (ph, tsh).
    if (bases.size() >= 2 && bases.back() == U'h' && bases.size() <= 3) {
        const auto first = consonant(bases.front());
        if (first && first->manner == Stop && first->place != Glottal) {
            bases.pop_back();
            marks.push_back(U'ʰ');
        }
    }
    std::optional<Consonant> head;
    bool plainW = false;
    if (bases.size() == 1) {
        head = consonant(bases[0]);
    } else if (bases.size() == 2) {
        const auto first = consonant(bases[0]);
        const auto second = consonant(bases[1]);
        if (!first || !second)
            return std::nullopt;
        if (first->manner == Stop && second->manner == Fricative && !isVelarFricativeH(bases[1]) &&
            first->place != Glottal)
            head = Consonant{second->place, Affricate, first->voiced};
        else if (first->place == Velar && second->place == Bilabial &&
                 first->manner == second->manner && first->manner != Fricative)
            head = Consonant{Labiovelar, first->manner, first->voiced};  // k͡p ɡ͡b ŋ͡m
        else if (first->place == Velar && bases[1] == U'w' && !isVelarFricativeH(bases[0]) &&
                 (first->manner == Stop || first->manner == Nasal)) {
            head = first;  // kw kw‘: a labialised velar written with a plain w
            plainW = true;
        }
    }
    if (!head)
        return std::nullopt;

    bool aspirated = false, breathy = false, voiceless = false;
    int secondary = plainW ? 2 : 0;
    Text rest;
    for (char32_t m : marks) {
        if (isAspirationMark(m))
            aspirated = true;
        else if (m == U'ʱ')
            breathy = true;
        else if (m == ringBelow || m == ringAbove)
            voiceless = true;
        else if (m == U'ʲ')
            secondary = std::max(secondary, 1);
        else if (m == U'ʷ')
            secondary = std::max(secondary, 2);
        else if (m == U'ˠ' || m == U'ˤ')
            secondary = std::max(secondary, 3);
        else if (m != tieAbove && m != tieBelow)
            appendCodePoint(rest, m);
    }

    InitialReading r;
    r.place = head->place;
    // A labialised velar is counted with the labiovelars, where descriptions list kʷ kʷʰ.
    if (head->place == Velar && secondary == 2)
        r.place = Labiovelar;
    r.manner = mannerRank(head->place, head->manner);
    r.mannerClass = head->manner;
    if (bases.size() == 1) {
        // x before h; the glides j ɥ w in that order.
        if (isVelarFricativeH(bases[0]) || bases[0] == U'ɥ')
            r.variant = 1;
        else if (bases[0] == U'w')
            r.variant = 2;
    }
    const bool obstruent =
        head->manner == Stop || head->manner == Affricate || head->manner == Fricative;
    if (obstruent) {
        const bool voiced = head->voiced && !voiceless;
        r.laryngeal = voiced ? (breathy || aspirated ? 3 : 2) : (aspirated ? 1 : 0);
    } else {
        r.laryngeal = (voiceless || aspirated || breathy) ? 1 : 0;
    }
    r.secondary = secondary;
    r.marks = std::move(rest);
    return r;
}

// ---- Vowels ---------------------------------------------------------------------------------

// The vowels as descriptions list their rows: the apical vowels first, then under the vowel
// letters a e i o ø u y (in the order of the romanisations' alphabet), and within a letter the
// chart read row by row from open to close, front to back. A rank is the letter's group times
// 100 plus the vowel's place in the chart.
enum VowelGroup { ApicalGroup, AGroup, EGroup, IGroup, OGroup, OeGroup, UGroup, YGroup };
struct VowelLetter {
    char32_t letter;
    int rank;
};
constexpr int vowel(VowelGroup group, int chart) { return group * 100 + chart; }
constexpr VowelLetter vowelLetters[] = {
    {U'ɿ', vowel(ApicalGroup, 0)}, {U'ʅ', vowel(ApicalGroup, 1)}, {U'ʮ', vowel(ApicalGroup, 2)},
    {U'ʯ', vowel(ApicalGroup, 3)}, {U'a', vowel(AGroup, 10)},     {U'ᴀ', vowel(AGroup, 11)},
    {U'ɶ', vowel(AGroup, 12)},     {U'ɑ', vowel(AGroup, 13)},     {U'ɒ', vowel(AGroup, 14)},
    {U'æ', vowel(AGroup, 20)},     {U'ɐ', vowel(AGroup, 21)},     {U'ɛ', vowel(EGroup, 30)},
    {U'ɜ', vowel(EGroup, 32)},     {U'ᴇ', vowel(EGroup, 40)},     {U'ə', vowel(EGroup, 41)},
    {U'ɚ', vowel(EGroup, 42)},     {U'e', vowel(EGroup, 50)},     {U'ɘ', vowel(EGroup, 52)},
    {U'ɪ', vowel(IGroup, 60)},     {U'i', vowel(IGroup, 70)},     {U'ɨ', vowel(IGroup, 72)},
    {U'ʌ', vowel(OGroup, 34)},     {U'ɔ', vowel(OGroup, 35)},     {U'ɤ', vowel(OGroup, 54)},
    {U'o', vowel(OGroup, 55)},     {U'œ', vowel(OeGroup, 31)},    {U'ɞ', vowel(OeGroup, 33)},
    {U'ø', vowel(OeGroup, 51)},    {U'ɵ', vowel(OeGroup, 53)},    {U'ʊ', vowel(UGroup, 62)},
    {U'ɯ', vowel(UGroup, 74)},     {U'ʉ', vowel(UGroup, 73)},     {U'u', vowel(UGroup, 75)},
    {U'ʏ', vowel(YGroup, 61)},     {U'y', vowel(YGroup, 71)},
};

bool isApical(int rank) { return rank / 100 == ApicalGroup; }

std::optional<int> vowelRank(char32_t c)
{
    for (const VowelLetter &v : vowelLetters)
        if (v.letter == c)
            return v.rank;
    return std::nullopt;
}

// The class a final's first vowel or glide gives it.
std::optional<MedialClass> classOf(char32_t c)
{
    switch (c) {
    case U'i':
    case U'ɪ':
    case U'j':
        return MedialClass::Even;
    case U'u':
    case U'ʊ':
    case U'w':
        return MedialClass::Closed;
    case U'y':
    case U'ʏ':
    case U'ɥ':
        return MedialClass::Round;
    default:
        return std::nullopt;
    }
}

bool isGlide(char32_t c) { return c == U'j' || c == U'w' || c == U'ɥ'; }
// A glide written for the medial comes after the vowels of its class when all else is equal.
constexpr int glideRank = 1000;

// Coda ranks: none, -i (and -y), -u, -m, -n, -ŋ, -p, -t, -k, -ʔ.
std::optional<int> consonantCoda(char32_t c)
{
    switch (c) {
    case U'm':
        return 3;
    case U'n':
        return 4;
    case U'ŋ':
        return 5;
    case U'p':
        return 6;
    case U't':
        return 7;
    case U'k':
        return 8;
    case U'ʔ':
        return 9;
    default:
        return std::nullopt;
    }
}

struct VowelCoda {
    int rank;
    int variant;
};
std::optional<VowelCoda> vowelCoda(char32_t c)
{
    switch (c) {
    case U'i':
        return VowelCoda{1, 0};
    case U'y':
        return VowelCoda{1, 1};
    case U'u':
        return VowelCoda{2, 0};
    default:
        return std::nullopt;
    }
}

// ---- Sort keys ------------------------------------------------------------------------------

// Placed values (group 0) before the zero initial or the syllabic consonants (group 1), before
// the values the rules cannot place (group 2, which compare equal among themselves).
struct SortKey {
    int group = 2;
    std::vector<int> ranks;
    Text marks;
    bool operator<(const SortKey &o) const
    {
        if (group != o.group)
            return group < o.group;
        if (group == 2)
            return false;
        if (ranks != o.ranks)
            return ranks < o.ranks;
        return marks < o.marks;
    }
};

TextColumn orderedBy(const TextColumn &values, const std::vector<SortKey> &keys)
{
    std::vector<std::size_t> index(values.size());
    std::iota(index.begin(), index.end(), std::size_t{0});
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    TextColumn out;
    out.reserve(values.size());
    for (std::size_t i : index)
        out.push_back(values[i]);
    return out;
}

bool endsInStop(TextView final)
{
    const std::u32string cps = codePoints(final);
    for (auto it = cps.rbegin(); it != cps.rend(); ++it) {
        if (isMark(*it))
            continue;
        return *it == U'p' || *it == U't' || *it == U'k' || *it == U'ʔ';
    }
    return false;
}

bool isChaoDigit(char32_t c)
{
    return (c >= U'1' && c <= U'5') || c == U'¹' || c == U'²' || c == U'³' || c == U'⁴' ||
           c == U'⁵';
}

}  // namespace

// ---- Readings -------------------------------------------------------------------------------

std::optional<InitialReading> readInitial(TextView initial)
{
    const TextView value = trimmedView(initial);
    if (isZeroInitialSign(value)) {
        InitialReading r;
        r.zeroInitial = true;
        return r;
    }
    const auto segs = segments(value);
    if (!segs || segs->empty())
        return std::nullopt;
    return readConsonant(*segs);
}

std::optional<FinalReading> readFinal(TextView final)
{
    const auto parsed = segments(trimmedView(final));
    if (!parsed || parsed->empty())
        return std::nullopt;
    std::vector<Segment> segs = *parsed;

    bool anyVowel = false;
    for (const Segment &s : segs)
        anyVowel = anyVowel || vowelRank(s.base).has_value();

    FinalReading r;
    if (!anyVowel) {
        // A syllabic consonant: one consonant, marked syllabic or not.
        if (segs.size() != 1)
            return std::nullopt;
        std::vector<Segment> bare = segs;
        std::u32string kept;
        for (char32_t m : bare[0].marks)
            if (m != syllabicBelow && m != syllabicAbove)
                kept.push_back(m);
        bare[0].marks = kept;
        const auto c = readConsonant(bare);
        if (!c)
            return std::nullopt;
        r.medialClass = MedialClass::Other;
        r.syllabic = true;
        r.nucleus = {c->place, c->manner, c->laryngeal, c->secondary};
        r.marks = c->marks;
        return r;
    }

    // A last r after a vowel (ər, aɻ) colours the vowel, as ɚ is written: no coda of its own.
    const bool rhotic =
        segs.size() >= 2 && vowelRank(segs[segs.size() - 2].base) &&
        (segs.back().base == U'r' || segs.back().base == U'ɹ' || segs.back().base == U'ɻ');
    if (rhotic) {
        segs[segs.size() - 2].marks.push_back(U'˞');
        segs[segs.size() - 2].marks += segs.back().marks;
        segs.pop_back();
    }
    r.marks = marksText(segs);
    for (const Segment &s : segs)
        if (vowelRank(s.base) && (s.has(0x0303) || s.has(U'ⁿ')))
            r.nasalised = true;
    // A consonant may stand only at the end (the coda) or, as a glide, at the start.
    if (!vowelRank(segs.back().base)) {
        const auto coda = consonantCoda(segs.back().base);
        if (!coda)
            return std::nullopt;
        r.coda = *coda;
        segs.pop_back();
    }
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (!vowelRank(segs[i].base) && !(i == 0 && isGlide(segs[i].base)))
            return std::nullopt;
    if (r.coda == 0 && segs.size() >= 2) {
        if (const auto vc = vowelCoda(segs.back().base)) {
            r.coda = vc->rank;
            r.codaVariant = vc->variant;
            segs.pop_back();
        }
    }
    if (segs.empty())
        return std::nullopt;  // a glide and a coda with no vowel between them

    std::size_t nucleusStart = 0;
    if (const auto cls = classOf(segs.front().base)) {
        r.medialClass = *cls;
        r.classVowel = vowelRank(segs.front().base).value_or(glideRank);
        nucleusStart = 1;
    }
    for (std::size_t i = nucleusStart; i < segs.size(); ++i) {
        const auto rank = vowelRank(segs[i].base);
        if (!rank)
            return std::nullopt;  // a glide after the start
        r.nucleus.push_back(*rank);
    }
    return r;
}

MedialClass medialClass(TextView final)
{
    const auto r = readFinal(final);
    return r ? r->medialClass : MedialClass::Other;
}

bool areChaoDigits(const TextColumn &tones)
{
    if (tones.empty())
        return false;
    for (const Text &tone : tones) {
        const std::u32string cps = codePoints(tone);
        if (cps.empty() || cps.size() > 3)
            return false;
        for (char32_t c : cps)
            if (!isChaoDigit(c))
                return false;
    }
    return true;
}

namespace {

// Per tone code of the store: its records and how many of them have a checked final.
struct ToneFacts {
    std::vector<std::size_t> total;
    std::vector<std::size_t> checked;
};

ToneFacts toneFacts(const RecordStore &store)
{
    const KeyDictionary &finals = store.keys[static_cast<int>(Key::Final)];
    std::vector<std::uint8_t> stopFinal(finals.values.size());
    for (std::size_t c = 0; c < finals.values.size(); ++c)
        stopFinal[c] = endsInStop(finals.values[c]);
    ToneFacts facts;
    const std::size_t tones = store.keys[static_cast<int>(Key::Tone)].values.size();
    facts.total.assign(tones, 0);
    facts.checked.assign(tones, 0);
    for (std::size_t r = 0; r < store.size(); ++r) {
        const std::uint32_t tone = store.code(Key::Tone, r);
        ++facts.total[tone];
        facts.checked[tone] += stopFinal[store.code(Key::Final, r)];
    }
    return facts;
}

// The tone's code in the store, if some record has it.
std::optional<std::uint32_t> toneCode(const RecordStore &store, TextView tone)
{
    const KeyDictionary &tones = store.keys[static_cast<int>(Key::Tone)];
    for (std::size_t c = 0; c < tones.values.size(); ++c)
        if (tones.values[c] == tone && tones.first[c] != RecordStore::none)
            return static_cast<std::uint32_t>(c);
    return std::nullopt;
}

}  // namespace

bool isCheckedTone(const SyllableTable &table, TextView tone)
{
    const RecordStore &store = table.store();
    const auto code = toneCode(store, tone);
    if (!code)
        return false;
    const ToneFacts facts = toneFacts(store);
    return 2 * facts.checked[*code] > facts.total[*code];
}

namespace {

// ---- Initials in order ----------------------------------------------------------------------

// What the whole inventory tells about some of its letters.
struct InitialContext {
    // b and g but no d: l is the voiced stop of the series b l g, as Min descriptions list it
    // (t tʰ l n).
    bool lAsVoicedStop = false;
    // ɲ beside alveolo-palatals and no other palatal: it is their nasal (tɕ tɕʰ ɲ ɕ).
    bool palatalNasalWithAlveoloPalatals = false;
};

InitialContext initialContext(const TextColumn &values)
{
    bool b = false, g = false, d = false, alveoloPalatal = false, otherPalatal = false;
    for (const Text &v : values) {
        const TextView t = trimmedView(v);
        b = b || t == u"b";
        g = g || t == u"g" || t == u"ɡ";
        d = d || t == u"d";
        const auto r = readInitial(t);
        if (!r || r->zeroInitial)
            continue;
        alveoloPalatal = alveoloPalatal || r->place == AlveoloPalatal;
        otherPalatal = otherPalatal || (r->place == Palatal && t.substr(0, 1) != u"ɲ");
    }
    return {b && g && !d, alveoloPalatal && !otherPalatal};
}

SortKey initialKey(TextView value, const InitialContext &context)
{
    const TextView t = trimmedView(value);
    auto r = readInitial(t);
    if (!r)
        return {};
    if (r->zeroInitial)
        return {1, {}, {}};
    if (context.lAsVoicedStop && t == u"l") {
        r->manner = mannerRank(DentalAlveolar, Stop);
        r->laryngeal = 2;
    }
    if (context.palatalNasalWithAlveoloPalatals && t.substr(0, 1) == u"ɲ" && r->place == Palatal) {
        r->place = AlveoloPalatal;
        r->manner = mannerRank(AlveoloPalatal, Nasal);
    }
    return {0, {r->place, r->manner, r->laryngeal, r->secondary, r->variant}, r->marks};
}

// ---- Finals in order ------------------------------------------------------------------------

constexpr int codaI = 1, codaM = 3, codaN = 4, codaNg = 5, codaP = 6, codaK = 8;
constexpr int vowelI = vowel(IGroup, 70), vowelU = vowel(UGroup, 75), vowelY = vowel(YGroup, 71);
constexpr int vowelSchwa = vowel(EGroup, 41);
// An own row of finals with no nucleus follows every row of its coda.
constexpr int ownRow = 10000;

// 阴声 (open or a vowel coda), 阳声 (a nasal coda or a nasalised vowel), 入声 (a stop coda).
int sectionOf(const FinalReading &r)
{
    if (r.coda >= codaP)
        return 2;
    if (r.coda >= codaM || r.nasalised)
        return 1;
    return 0;
}

// The class vowel alone, or an apical vowel alone, is a final with no nucleus of its own.
bool hasNoNucleus(const FinalReading &r)
{
    return r.nucleus.empty() ||
           (r.nucleus.size() == 1 && isApical(r.nucleus[0]) && r.medialClass == MedialClass::Open);
}

// An inventory has medials when some final has a medial before a vowel of its own (ia, uan,
// iau); then descriptions list the finals by rhyme rows, otherwise by nucleus rows.
bool hasMedials(const std::vector<std::optional<FinalReading>> &readings)
{
    for (const auto &r : readings)
        if (r && !r->syllabic && r->classVowel >= 0 && !r->nucleus.empty())
            return true;
    return false;
}

// The class a final is listed under within its row: iu- before a vowel and a coda (iuŋ, iun) is
// the 撮口 of a dialect that writes no y there.
int listedClass(const FinalReading &r)
{
    if (r.medialClass == MedialClass::Even && r.classVowel == vowelI && r.nucleus.size() == 1 &&
        r.nucleus[0] == vowelU && r.coda != 0)
        return static_cast<int>(MedialClass::Round);
    return static_cast<int>(r.medialClass);
}

std::vector<int> rowOf(int section, const FinalReading &r, const std::vector<int> &nucleus)
{
    std::vector<int> row = {section, 1, r.coda, r.codaVariant};
    row.insert(row.end(), nucleus.begin(), nucleus.end());
    row.push_back(-1);
    row.push_back(r.nasalised ? 1 : 0);
    return row;
}

// A final order's keys: none for a value that reads as no final, the syllabic finals after the
// others by their sounds, the others by the ranks their row gives.
template <class RowRanks>
std::vector<SortKey> finalOrderKeys(const std::vector<std::optional<FinalReading>> &readings,
                                    RowRanks rowRanks)
{
    std::vector<SortKey> keys;
    keys.reserve(readings.size());
    for (const auto &r : readings) {
        if (!r) {
            keys.push_back({});
            continue;
        }
        SortKey key;
        key.marks = r->marks;
        key.group = r->syllabic ? 1 : 0;
        key.ranks = r->syllabic ? r->nucleus : rowRanks(*r);
        keys.push_back(std::move(key));
    }
    return keys;
}

// Rhyme rows: a rhyme with its medial partners (a ia ua ya), the rows running 阴声, 阳声, 入声,
// each section by coda and then nucleus. The first row of 阴声 is ɿ i u y; of 阳声, ĩ ũ ỹ.
std::vector<SortKey> rhymeRowKeys(const std::vector<std::optional<FinalReading>> &readings)
{
    std::set<std::vector<int>> rows;
    for (const auto &r : readings)
        if (r && !r->syllabic && !hasNoNucleus(*r))
            rows.insert(rowOf(sectionOf(*r), *r, r->nucleus));

    return finalOrderKeys(readings, [&rows](const FinalReading &r) {
        std::vector<int> ranks;
        const int section = sectionOf(r);
        const bool firstRow = section < 2 && r.coda == 0 && hasNoNucleus(r);
        if (firstRow) {
            ranks = {section, 0};
        } else if (!hasNoNucleus(r)) {
            ranks = rowOf(section, r, r.nucleus);
        } else {
            // in un yn with ən; else uŋ with iuŋ; otherwise a row of their own after the coda's
            // rows.
            const std::vector<int> own = rowOf(section, r, {r.classVowel});
            const std::vector<int> schwa = rowOf(section, r, {vowelSchwa});
            if (rows.count(schwa))
                ranks = schwa;
            else if (r.classVowel >= 0 && r.classVowel != glideRank && rows.count(own))
                ranks = own;
            else
                ranks = rowOf(section, r, {ownRow});
        }
        ranks.push_back(listedClass(r));
        ranks.push_back(r.classVowel);
        ranks.insert(ranks.end(), r.nucleus.begin(), r.nucleus.end());
        return ranks;
    });
}

// The vowel that heads a final's nucleus row: its first nucleus vowel, or the class vowel.
int rowVowel(const FinalReading &r) { return r.nucleus.empty() ? r.classVowel : r.nucleus.front(); }

// A close-mid vowel that is never a final by itself stands in the row of the vowel it is a
// variant of, as Cantonese descriptions list it: before -ŋ -k with the close vowel (eŋ ek under
// i, oŋ ok under u), elsewhere with the open-mid one (ei under ɛ, ou under ɔ, ɵy ɵn ɵt under œ).
struct Variant {
    int vowel;
    int open;
    int close;
};
constexpr Variant closeMidVariants[] = {
    {vowel(EGroup, 50), vowel(EGroup, 30), vowelI},
    {vowel(OGroup, 55), vowel(OGroup, 35), vowelU},
    {vowel(OeGroup, 53), vowel(OeGroup, 31), vowelY},
    {vowel(OeGroup, 51), vowel(OeGroup, 31), vowelY},
};

// Nucleus rows: by the nucleus vowel's row, then the coda (a ai au am an aŋ ap at ak).
std::vector<SortKey> nucleusRowKeys(const std::vector<std::optional<FinalReading>> &readings)
{
    std::set<int> heads, alone;
    for (const auto &r : readings) {
        if (!r || r->syllabic)
            continue;
        heads.insert(rowVowel(*r));
        if (r->coda == 0 && r->nucleus.size() <= 1)
            alone.insert(rowVowel(*r));
    }
    return finalOrderKeys(readings, [&heads, &alone](const FinalReading &r) {
        int head = rowVowel(r);
        for (const Variant &v : closeMidVariants) {
            if (head != v.vowel || alone.count(head))
                continue;
            const bool velar = r.coda == codaNg || r.coda == codaK;
            if (velar && heads.count(v.close))
                head = v.close;
            else if (heads.count(v.open))
                head = v.open;
        }
        std::vector<int> ranks = {head, r.coda, r.codaVariant};
        ranks.insert(ranks.end(), r.nucleus.begin(), r.nucleus.end());
        ranks.push_back(-1);
        ranks.push_back(r.classVowel);
        return ranks;
    });
}

std::vector<SortKey> finalKeys(const TextColumn &values)
{
    std::vector<std::optional<FinalReading>> readings;
    readings.reserve(values.size());
    for (const Text &v : values)
        readings.push_back(readFinal(v));
    return hasMedials(readings) ? rhymeRowKeys(readings) : nucleusRowKeys(readings);
}

// ---- Tones in order -------------------------------------------------------------------------

struct ToneNumber {
    int number;
    bool plainDigits;
};

int digitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'０' && c <= U'９')
        return static_cast<int>(c - U'０');
    return -1;
}

std::optional<int> digitsValue(std::u32string_view cps)
{
    if (cps.empty() || cps.size() > 2)
        return std::nullopt;
    int n = 0;
    for (char32_t c : cps) {
        const int d = digitValue(c);
        if (d < 0)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// A tone written as its number: 1, ①, ⑴, [1], (1), 〔1〕 and the like.
std::optional<ToneNumber> toneNumber(TextView tone)
{
    const std::u32string cps = codePoints(trimmedView(tone));
    if (cps.size() == 1 && cps[0] >= U'①' && cps[0] <= U'⑳')
        return ToneNumber{static_cast<int>(cps[0] - U'①') + 1, false};
    if (cps.size() == 1 && cps[0] >= U'⑴' && cps[0] <= U'⒇')
        return ToneNumber{static_cast<int>(cps[0] - U'⑴') + 1, false};
    if (const auto n = digitsValue(cps))
        return ToneNumber{*n, true};
    static constexpr std::pair<char32_t, char32_t> brackets[] = {
        {U'[', U']'}, {U'(', U')'}, {U'〔', U'〕'}, {U'［', U'］'}, {U'（', U'）'}, {U'【', U'】'},
    };
    if (cps.size() >= 3)
        for (const auto &[open, close] : brackets)
            if (cps.front() == open && cps.back() == close)
                if (const auto n = digitsValue(std::u32string_view(cps).substr(1, cps.size() - 2)))
                    return ToneNumber{*n, false};
    return std::nullopt;
}

bool isChaoToneLetter(char32_t c)
{
    return (c >= 0x02E5 && c <= 0x02E9) || (c >= 0xA712 && c <= 0xA716);
}

// A tone in Chao digits (1-5, ASCII or superscript) or in Chao's tone letters (˥ ˦ ˧ ˨ ˩), one to
// three of them.
bool isChaoTone(TextView tone)
{
    const std::u32string cps = codePoints(tone);
    if (cps.empty() || cps.size() > 3)
        return false;
    return std::all_of(cps.begin(), cps.end(), isChaoDigit) ||
           std::all_of(cps.begin(), cps.end(), isChaoToneLetter);
}

// A tone named by its category: 阴平 阳平 上声 去声 阴入 上阴入 …, simplified or traditional. The
// rank runs 平 上 去 入, within each 阴 before 阳 (a name without either between them), 上阴入
// before 中 before 下.
std::optional<int> toneNameRank(TextView tone)
{
    std::u32string cps = codePoints(trimmedView(tone));
    if (!cps.empty() &&
        (cps.back() == U'声' || cps.back() == U'聲' || cps.back() == U'调' || cps.back() == U'調'))
        cps.pop_back();
    if (cps == U"轻" || cps == U"輕")
        return 1000;  // the neutral tone after the categories
    int height = 1;
    const bool heightMark =
        cps.size() >= 2 && (cps[0] == U'上' || cps[0] == U'中' || cps[0] == U'下');
    // 上阴入, 下阳去; 中入, 上去 (a height with the category alone).
    if (heightMark && (cps.size() == 3 || cps[1] == U'入' || cps[1] == U'去')) {
        height = cps[0] == U'上' ? 0 : cps[0] == U'中' ? 1 : 2;
        cps.erase(0, 1);
    }
    int register_ = 1;
    if (cps.size() == 2) {
        if (cps[0] == U'阴' || cps[0] == U'陰')
            register_ = 0;
        else if (cps[0] == U'阳' || cps[0] == U'陽')
            register_ = 2;
        else
            return std::nullopt;
        cps.erase(0, 1);
    }
    if (cps.size() != 1)
        return std::nullopt;
    static constexpr char32_t categories[] = {U'平', U'上', U'去', U'入'};
    const auto *c = std::find(std::begin(categories), std::end(categories), cps[0]);
    if (c == std::end(categories))
        return std::nullopt;
    return static_cast<int>(c - std::begin(categories)) * 9 + register_ * 3 + height;
}

std::vector<SortKey> toneKeys(const TextColumn &values, const SyllableTable &table,
                              const OrderHints &hints)
{
    std::vector<SortKey> keys;
    keys.reserve(values.size());
    if (areToneNumbers(values)) {
        for (const Text &v : values)
            keys.push_back({0, {toneNumber(v)->number}, {}});
        return keys;
    }
    const RecordStore &store = table.store();
    const KeyDictionary &tones = store.keys[static_cast<int>(Key::Tone)];
    std::unordered_map<TextView, std::uint32_t> codes;
    for (std::size_t c = 0; c < tones.values.size(); ++c)
        if (tones.first[c] != RecordStore::none)
            codes.try_emplace(tones.values[c], static_cast<std::uint32_t>(c));
    const ToneFacts facts = toneFacts(store);
    const bool chao =
        std::all_of(values.begin(), values.end(), [](const Text &v) { return isChaoTone(v); }) &&
        !values.empty();
    const bool named = areToneNames(values);
    for (const Text &v : values) {
        if (const auto hint = hints.toneRanks.find(v); hint != hints.toneRanks.end()) {
            keys.push_back({0, {0, hint->second}, {}});
            continue;
        }
        if (named) {
            keys.push_back({0, {1, *toneNameRank(v)}, {}});
            continue;
        }
        const auto it = codes.find(v);
        if (it == codes.end()) {
            keys.push_back({});  // no record: no first occurrence to place it by
            continue;
        }
        const std::uint32_t c = it->second;
        const bool checked = 2 * facts.checked[c] > facts.total[c];
        const int first = static_cast<int>(std::min<std::size_t>(tones.first[c], INT_MAX));
        keys.push_back({0, {1, chao && checked ? 1 : 0, first}, {}});
    }
    return keys;
}

}  // namespace

bool areToneNumbers(const TextColumn &tones)
{
    if (tones.empty())
        return false;
    bool allPlain = true, allSingle = true;
    for (const Text &tone : tones) {
        const auto n = toneNumber(tone);
        if (!n)
            return false;
        allPlain = allPlain && n->plainDigits;
        allSingle = allSingle && n->number < 10 && codePoints(trimmedView(tone)).size() == 1;
    }
    // Plain digits are tone numbers only when every value is one digit; 55 or 21 are Chao digits.
    return !allPlain || allSingle;
}

bool areToneNames(const TextColumn &tones)
{
    return !tones.empty() && std::all_of(tones.begin(), tones.end(),
                                         [](const Text &v) { return toneNameRank(v).has_value(); });
}

ConventionalOrdering orderConventionally(InventoryKind kind, const TextColumn &values,
                                         const SyllableTable &table, const OrderHints &hints)
{
    std::vector<SortKey> keys;
    switch (kind) {
    case InventoryKind::Initial: {
        const InitialContext context = initialContext(values);
        keys.reserve(values.size());
        for (const Text &v : values)
            keys.push_back(initialKey(v, context));
        break;
    }
    case InventoryKind::Final:
        keys = finalKeys(values);
        break;
    case InventoryKind::Tone:
        keys = toneKeys(values, table, hints);
        break;
    }
    ConventionalOrdering out;
    out.values = orderedBy(values, keys);
    out.unplaced = static_cast<std::size_t>(
        std::count_if(keys.begin(), keys.end(), [](const SortKey &k) { return k.group == 2; }));
    return out;
}

TextColumn conventionalOrder(InventoryKind kind, const TextColumn &values,
                             const SyllableTable &table, const OrderHints &hints)
{
    return orderConventionally(kind, values, table, hints).values;
}

Text conventionalOrderText(InventoryKind kind, TextView boxText, const SyllableTable &table,
                           const OrderHints &hints)
{
    return inventoryText(conventionalOrder(kind, tokenizeOrderText(boxText), table, hints));
}

}  // namespace tongyin::engine
