/*
 * Flattens the exceptions found by history::comparisonTable, built once per inventory, into one
 * list sorted by record. Each entry carries its row's label, index, total and first value, so a
 * caller can describe the row after the tables are gone. The line writer reuses the report's
 * appendField and inventory names.
 */
#include "check/reflexexceptions.h"

#include <algorithm>

#include "check/report.h"
#include "check/texts.h"
#include "history/comparison.h"

namespace tongyin::check {

namespace {

constexpr TextView exceptionKind = u"exception";

}  // namespace

std::vector<ReflexException> reflexExceptions(const engine::SyllableTable &table,
                                              const engine::OrderLists &orders,
                                              const history::Matching &matching)
{
    std::vector<ReflexException> out;
    // Kept in the order of Inventory's enumerators, because k both picks the table here and is
    // cast to Inventory below.
    const history::TableKind kinds[] = {history::TableKind::Initials, history::TableKind::Finals,
                                        history::TableKind::Tones};
    for (int k = 0; k < 3; ++k) {
        const history::ComparisonTable t =
            history::comparisonTable(table, orders, matching, kinds[k], false);
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const history::TableRow &row = t.rows[i];
            for (const history::TableValue &v : row.values)
                if (v.exception)
                    for (std::uint32_t r : v.records)
                        out.push_back({r, static_cast<Inventory>(k), row.label, v.value, i,
                                       row.total, row.values.front().value});
        }
    }
    // Entries arrive table by table, so a record odd in both initial and tone has them far apart;
    // sorting brings them together, initial first.
    std::stable_sort(
        out.begin(), out.end(), [](const ReflexException &a, const ReflexException &b) {
            return a.record != b.record ? a.record < b.record : a.inventory < b.inventory;
        });
    return out;
}

Text reflexExceptionLine(const ReflexException &e, const engine::SyllableTable &table)
{
    Text line(exceptionKind);
    appendField(line, table.store().id(e.record));
    appendField(line, texts::checkInventoryNames[static_cast<std::size_t>(e.inventory)]);
    appendField(line, e.row);
    appendField(line, e.value);
    return line;
}

}  // namespace tongyin::check
