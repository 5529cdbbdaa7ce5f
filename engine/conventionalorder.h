// Tongyin — putting an inventory in the order of Chinese dialect descriptions. The rules are
// written down in docs/conventional-order.md; this file and its .cpp are their only statement in
// code, and the two must be changed together.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/text.h"
#include "engine/workflowstate.h"

namespace tongyin::engine {

// Which of the three inventories a list of values is.
enum class InventoryKind { Initial, Final, Tone };

// The record key that holds the values of an inventory, and its column.
Key keyOf(InventoryKind kind);
const KeyColumn &recordColumn(const SyllableTable &table, InventoryKind kind);

// The four classes of finals by their medial (开口 none, 齐齿 i, 合口 u, 撮口 y); Other holds
// syllabic consonants and every final the rules cannot read.
enum class MedialClass { Open, Even, Closed, Round, Other };
inline constexpr MedialClass medialClasses[] = {MedialClass::Open, MedialClass::Even,
                                                MedialClass::Closed, MedialClass::Round,
                                                MedialClass::Other};
MedialClass medialClass(TextView final);

// A final's reading by the rules: its class, the ranks of its nucleus vowels (after the class
// vowel), its coda rank and, for a syllabic consonant, the consonant's own rank. Nothing for a
// final the rules cannot read (an unknown letter, an unknown coda, no vowel and no syllabic
// consonant).
struct FinalReading {
    MedialClass medialClass = MedialClass::Open;
    bool syllabic = false;
    std::vector<int> nucleus;
    int coda = 0;
    int codaVariant = 0;
    int classVowel = -1;     // the rank of the vowel or glide that gave the class; -1 for 开口
    bool nasalised = false;  // a nasalised vowel (a tilde on a vowel)
    Text marks;              // length, nasalisation and other marks, compared last
};
std::optional<FinalReading> readFinal(TextView final);

// An initial's reading: its place, manner, laryngeal and secondary ranks; zero initial marks
// the zero initial. Nothing for an initial the rules cannot read.
struct InitialReading {
    bool zeroInitial = false;
    int place = 0;
    int manner = 0;  // the manner's rank within its place, as the order goes
    // The manner itself, whatever the place: stop, nasal, affricate, fricative, lateral,
    // approximant (0 to 5).
    int mannerClass = 0;
    int laryngeal = 0;
    int secondary = 0;
    int variant = 0;  // decides between letters the other ranks leave equal (x before h)
    Text marks;
};
std::optional<InitialReading> readInitial(TextView initial);

// True when every value is a tone written in Chao digits (one to three of 1-5, ASCII or
// superscript) and there is at least one value.
bool areChaoDigits(const TextColumn &tones);

// True when more than half of the records with this tone have a final that ends in -p, -t, -k
// or -ʔ (marks after the letter, such as the unreleased mark, do not count).
bool isCheckedTone(const SyllableTable &table, TextView tone);

// True when every value is a tone number (1 to 8 and on: plain digits when every value is a
// single digit, circled ① ②, parenthesised ⑴, or a number in brackets such as [1] or 〔1〕).
bool areToneNumbers(const TextColumn &tones);

// True when every value is a tone category's name (阴平, 上声, 下阴入, 轻声 …, simplified or
// traditional, with or without 声 or 调) and there is at least one value.
bool areToneNames(const TextColumn &tones);

// What a caller may know beyond the values and the records. toneRanks gives some tones a rank
// (the place of their category, e.g. 阴平 0, 阳平 1 … as the characters' Middle Chinese tones
// tell); ranked tones come first, in rank order, the others follow by the rules. Empty: the
// rules alone.
struct OrderHints {
    std::unordered_map<Text, int> toneRanks;
};

// The values in conventional order and how many of them the rules could not place (those
// follow the placed ones in their given order).
struct ConventionalOrdering {
    TextColumn values;
    std::size_t unplaced = 0;
};

// The values in conventional order. Every value of the input appears exactly once as often as
// it was given; values the rules cannot place follow the placed ones in their given order. Ties
// keep the given order, so the result depends only on the values, their order, the hints and
// (for tones) the records.
ConventionalOrdering orderConventionally(InventoryKind kind, const TextColumn &values,
                                         const SyllableTable &table, const OrderHints &hints = {});
TextColumn conventionalOrder(InventoryKind kind, const TextColumn &values,
                             const SyllableTable &table, const OrderHints &hints = {});

// An order box's text (tokenized as step 3 reads it) in conventional order, written in the
// order-box layout: one space before each value.
Text conventionalOrderText(InventoryKind kind, TextView boxText, const SyllableTable &table,
                           const OrderHints &hints = {});

}  // namespace tongyin::engine
