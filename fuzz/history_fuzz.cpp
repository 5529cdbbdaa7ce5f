// libFuzzer target: any bytes as a Guangyun file, a variants file and records (with explicit
// positions) go through the matching, the 古今对照 tables in both directions, the tone categories
// and the exception finding without a crash; the five counts add up to the records and every
// table holds each counted record once.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/reflexexceptions.h"
#include "history/comparison.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tongyin;
    // Byte 0 separates the book, the variants and the records; records are lines of six
    // TAB-separated fields (ID, 字目, initial, final, tone, explicit position).
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const std::size_t first = std::min(all.find('\0'), all.size());
    const std::string_view bookText = all.substr(0, first);
    std::string_view rest = all.substr(std::min(first + 1, all.size()));
    const std::size_t second = std::min(rest.find('\0'), rest.size());
    const std::string_view variantText = rest.substr(0, second);
    const std::string_view recordText = rest.substr(std::min(second + 1, rest.size()));

    auto book = std::make_shared<history::Guangyun>(history::Guangyun::fromText(bookText));
    const history::Variants variants = history::Variants::fromText(variantText);
    engine::TextColumn columns[5];
    std::vector<engine::Text> explicitValues;
    std::size_t start = 0;
    while (start < recordText.size()) {
        std::size_t end = std::min(recordText.find('\n', start), recordText.size());
        std::string_view line = recordText.substr(start, end - start);
        std::size_t from = 0;
        for (int k = 0; k < 6; ++k) {
            const std::size_t tab = std::min(line.find('\t', from), line.size());
            const engine::Text field = engine::fromUtf8(
                line.substr(std::min(from, line.size()), tab - std::min(from, line.size())));
            if (k < 5)
                columns[k].push_back(k >= 2 ? engine::trimmed(field) : field);
            else
                explicitValues.push_back(field);
            from = tab + 1;
        }
        start = end + 1;
    }
    const auto table = engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2],
                                                          columns[3], columns[4]);
    history::MatchInput input;
    input.explicitValues = &explicitValues;
    const history::Matching m = history::matchRecords(table, book, variants, input);
    std::size_t total = 0;
    for (std::size_t n : m.counts)
        total += n;
    if (total != table.size())
        __builtin_trap();
    engine::WorkflowState s;
    engine::readOrderLists(s.orders, engine::inventoryText(table.store().keys[0].values),
                           engine::inventoryText(table.store().keys[1].values),
                           engine::inventoryText(table.store().keys[2].values), u"");
    for (history::TableKind kind :
         {history::TableKind::Initials, history::TableKind::Finals, history::TableKind::Tones}) {
        std::size_t counted[2] = {0, 0};
        for (bool reverse : {false, true}) {
            const history::ComparisonTable t =
                history::comparisonTable(table, s.orders, m, kind, reverse);
            for (const history::TableRow &row : t.rows)
                for (const history::TableValue &v : row.values)
                    counted[reverse ? 1 : 0] += v.records.size();
            (void)history::formatComparisonLines(t, table, m);
        }
        if (counted[0] != counted[1])
            __builtin_trap();
    }
    (void)history::toneCategories(table, s.orders.toneOrder, m);
    for (const check::ReflexException &e : check::reflexExceptions(table, s.orders, m))
        (void)check::reflexExceptionLine(e, table);
    return 0;
}
