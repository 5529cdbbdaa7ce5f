// Tongyin — the data check's finding from the 古今对照 tables: a record whose initial, final or
// tone is an exception in its row (one record, or under a tenth of the row) — a likely
// mis-hearing, a 训读 or a layer of 文白 readings worth a look. A finding, never a refusal.
#pragma once

#include <vector>

#include "check/datacheck.h"
#include "history/matching.h"

namespace tongyin::check {

struct ReflexException {
    std::size_t record;
    Inventory inventory;
    Text row;    // the Middle Chinese row as the table labels it
    Text value;  // the record's modern value
    // The row's place in its table (survey order), its records and its most frequent value: what
    // the exception stands out from.
    std::size_t rowIndex = 0;
    std::size_t rowTotal = 0;
    Text usual;
};

// By record, then initial, final, tone; only placed records whose value is in its order list
// (those that reach the tables).
std::vector<ReflexException> reflexExceptions(const engine::SyllableTable &table,
                                              const engine::OrderLists &orders,
                                              const history::Matching &matching);

// exception TAB ID TAB initial|final|tone TAB ROW TAB VALUE, without a line end; control
// characters shown as their pictures as the other findings show them.
Text reflexExceptionLine(const ReflexException &e, const engine::SyllableTable &table);

}  // namespace tongyin::check
