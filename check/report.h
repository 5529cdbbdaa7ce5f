// Tongyin — the data check's findings as text: the lines that tongyin-cli check prints and the
// summary of left-out records that goes into step 4's message details.
#pragma once

#include <vector>

#include "check/datacheck.h"

namespace tongyin::check {

// One finding as a line of TAB-separated fields, without a line end:
//   left-out   ID  REASONS             (reasons comma-separated, in the catalogue's order)
//   look-alike initial|final|tone  VALUE1  VALUE2  IDS2   (IDS2 comma-separated, at most 20)
//   duplicate  ID1 ID2
//   character  ID  VALUE
// A control character inside an ID or value (a TAB, a line break) is written as its visible
// picture (U+2400 block), so that every finding stays one line of the stated fields.
Text findingLine(const Finding &finding, const engine::SyllableTable &table);

// The lines of all findings in their order, separated by CR LF, no break after the last; empty
// when there are none.
Text findingLines(const std::vector<Finding> &findings, const engine::SyllableTable &table);

// How many records the left-out findings among `findings` name, then one CR LF separated line
// per reason that occurs with its count, and a hint on the zero initial when empty initials
// are among them. Empty when no record is left out. With the table the findings were made over,
// a reason of a value missing from its order also names those values (the first
// summaryValueLimit of them, in record order, and how many more there are).
Text leftOutSummary(const std::vector<Finding> &findings,
                    const engine::SyllableTable *table = nullptr);

inline constexpr std::size_t summaryValueLimit = 30;

// The values of each order list that no loaded record holds (a typing slip, or a value glued to
// its neighbour), one CR LF separated line per list that has any, the first summaryValueLimit of
// them in the list's order. Empty when every listed value is held, or no record is loaded.
Text unmatchedOrderSummary(const engine::SyllableTable &table, const engine::OrderLists &orders);

}  // namespace tongyin::check
