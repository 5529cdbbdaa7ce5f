// Tongyin — the data check's findings as text: the lines that tongyin-cli check prints and the
// summary of left-out records that goes into step 4's message details.
#pragma once

#include <functional>
#include <vector>

#include "check/datacheck.h"

namespace tongyin::check {

// The lines of one finding, each of TAB-separated fields, handed to `line` one by one without
// a line end (so that a report of millions of records is never one text):
//   left-out-group  initial|final|tone  VALUE  REASON  COUNT   then per record of the group:
//   left-out        ID  REASONS        (all the record's reasons, comma-separated)
//   look-alike      initial|final|tone  VALUE1  VALUE2  IDS1  IDS2  CODES
//   non-ipa         initial|final  VALUE  IPA  CODES  COUNT  IDS
//   blank-initial   CODES  ZERO  COUNT  IDS
//   duplicate       ID1  IDS           (every other record of the reading)
//   character       ID  VALUE
//   empty-character ID  □
//   marks           colloquial|literary|note  COUNT
// IDS lists are comma-separated (at most 20 IDs where the finding names a value's first
// records); CODES are the values' code points (U+0074 U+02B0, the two values of a look-alike
// separated by " / "). A control character inside an ID or value (a TAB, a line break) is
// written as its visible picture (U+2400 block), so that every line keeps its fields.
void findingLines(const Finding &finding, const engine::SyllableTable &table,
                  const std::function<void(TextView)> &line);

// The lines of all findings in their order, separated by CR LF, no break after the last; empty
// when there are none.
Text findingLines(const std::vector<Finding> &findings, const engine::SyllableTable &table);

// A TAB and the value, a control character in it written as its visible picture (U+2400 block,
// U+2421 for DEL): one field of a finding's line.
void appendField(Text &line, TextView value);

// A value's code points as U+XXXX, separated by spaces.
Text codePoints(TextView value);

// How many records the left-out findings among `findings` name, then one line (lines separated
// by lineBreak) per reason that occurs with its count, and a hint on the zero initial when empty
// initials are among them. Empty when no record is left out. With the table the findings were made
// over, a reason of a value missing from its order also names those values (the first
// summaryValueLimit of them, in record order, and how many more there are).
Text leftOutSummary(const std::vector<Finding> &findings,
                    const engine::SyllableTable *table = nullptr, TextView lineBreak = u"\r\n");

inline constexpr std::size_t summaryValueLimit = 30;

// The values of each order list that no loaded record holds (a typing slip, or a value glued to
// its neighbour), one CR LF separated line per list that has any, the first summaryValueLimit of
// them in the list's order. Empty when every listed value is held, or no record is loaded.
Text unmatchedOrderSummary(const engine::SyllableTable &table, const engine::OrderLists &orders);

}  // namespace tongyin::check
