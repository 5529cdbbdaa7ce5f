// Tongyin — a record that notes two readings heard in one cell (tsʰ/s, or a/o with 55/33) made
// into one record per reading, where the user asks for it after a load.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/workflowstate.h"

namespace tongyin::engine {

struct SplitReadings {
    std::size_t split = 0;              // records made into several
    std::vector<std::uint32_t> origin;  // by new record: the record it came from
};

// A cell holds several readings when slashes (/ or ／) part it into pieces that each hold
// something; the pieces are trimmed. A record's cells of n readings give n records, the i-th
// taking each such cell's i-th reading and the other cells as they are; a record whose cells
// disagree in their number of readings (tsʰ/s with a/o/u) stays as it is. The new records keep
// the ID and the character and stand where the record stood. Nothing to split: the table is
// left as it was and origin is empty.
SplitReadings splitReadings(SyllableTable &table);

// Whether a cell holds several readings as splitReadings parts it.
bool holdsSeveralReadings(TextView cell);

}  // namespace tongyin::engine
