// Tongyin — the six key orders of the homophone sort and the vertical table.
#pragma once

#include <optional>

#include "engine/text.h"

namespace tongyin::engine {

// The index of the item chosen in a key-order combo box. Each label names the outer, middle
// and inner key from left to right.
enum class SortMode : int {
    FinalInitialTone = 0,
    FinalToneInitial = 1,
    InitialFinalTone = 2,
    InitialToneFinal = 3,
    ToneFinalInitial = 4,
    ToneInitialFinal = 5,
};

inline constexpr int sortModeCount = 6;

enum class Key { Initial, Final, Tone };

struct KeyNesting {
    Key outer;
    Key middle;
    Key inner;
};

// The keys of a mode index, or nothing for an index outside 0..5.
std::optional<KeyNesting> keyNesting(int modeIndex);

// The label of a mode index ("韵－声－调" ...), or nothing outside 0..5.
std::optional<TextView> sortModeLabel(int modeIndex);

// The index whose label is exactly this text.
std::optional<int> sortModeFromLabel(TextView label);

}  // namespace tongyin::engine
