// Tongyin — what one workflow tab's own steps have left: the records of its last load, the
// orders of its last step 3 and its step 4 over those records. The steps share one state, so a
// later step in another tab replaces what this tab made there; an export from this tab reads
// these instead, and publishes only what this tab shows.
#pragma once

#include <QString>
#include <optional>

#include "engine/workflowstate.h"

namespace tongyin::ui {

struct TabResults {
    // Where the records came from, as the export names it (a tab, a file and its table).
    QString source;
    // The last successful load of the tab; nothing before one, or after a failed one.
    std::optional<engine::SyllableTable> records;
    // The lists as the tab's last step 3 read them.
    std::optional<engine::OrderLists> orders;

    struct Sort {
        engine::SortedTable rows;   // as step 4 left them, before any step 5
        engine::OrderLists orders;  // as step 4 read them
        int mode = 0;               // the key order step 4 sorted by
    };
    // The tab's last step 4 since its last load.
    std::optional<Sort> sort;

    // Step 4 ran in this tab over this tab's own records.
    bool sorted() const
    {
        return sort && records && sort->rows.store == records->sharedStore() &&
               sort->rows.rowCount() > 0;
    }
    // The orders the tables of the records use: the tab's last step 3, or those of its sort.
    const engine::OrderLists *tableOrders() const
    {
        return orders ? &*orders : sort ? &sort->orders : nullptr;
    }
    // The inventory tables and the 声韵配合表 need records and orders, no sort.
    bool hasTables() const { return records && records->size() > 0 && tableOrders(); }
};

}  // namespace tongyin::ui
