// Tongyin — the data check's finding of a cell that holds more than one reading (tsʰ/s, as a
// fieldworker notes two variants heard for one character): the syllabary would file the pair as
// one value of its own. A finding, never a refusal; splitting such a record is the user's call.
#pragma once

#include <vector>

#include "check/datacheck.h"

namespace tongyin::check {

struct SeveralReadings {
    std::size_t record;
    Inventory inventory;
};

// Values with a slash (/ or ／) between two non-blank readings; by record, then initial, final,
// tone.
std::vector<SeveralReadings> severalReadings(const engine::SyllableTable &table);

// readings TAB ID TAB initial|final|tone TAB VALUE, without a line end; control characters shown
// as their pictures as the other findings show them.
Text severalReadingsLine(const SeveralReadings &s, const engine::SyllableTable &table);

}  // namespace tongyin::check
