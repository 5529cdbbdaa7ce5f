// libFuzzer target: any UTF-16 text (lone surrogates, marks, controls and all) as records and
// order texts goes through the data check and its report without a crash, and the check's
// left-out records are exactly the ones that step 4 leaves out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "check/datacheck.h"
#include "check/report.h"
#include "engine/workflowstate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tongyin;
    // Code unit 0 ends a field; the first three fields are the order boxes' texts, then five
    // fields make a record.
    std::vector<engine::Text> fields(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit;
        std::memcpy(&unit, data + i, 2);
        if (unit == 0)
            fields.emplace_back();
        else
            fields.back().push_back(unit);
    }
    while (fields.size() < 3)
        fields.emplace_back();
    engine::WorkflowState s;
    engine::readOrderLists(s.orders, fields[0], fields[1], fields[2], u"");
    engine::TextColumn columns[5];
    for (std::size_t f = 3; f + 5 <= fields.size(); f += 5) {
        columns[0].push_back(fields[f]);
        columns[1].push_back(fields[f + 1]);
        for (int k = 2; k < 5; ++k)
            columns[k].push_back(engine::trimmed(fields[f + k]));
    }
    s.table = engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                                 columns[4]);
    check::CheckOptions options;
    options.marks = true;
    const auto findings = check::checkData(s.table, s.orders, options);
    (void)check::findingLines(findings, s.table);
    (void)check::leftOutSummary(findings);

    std::set<std::size_t> left;
    for (const auto &f : findings) {
        for (std::size_t r : f.records)
            if (r >= s.table.size())
                __builtin_trap();
        if (f.kind == check::FindingKind::LeftOut) {
            if (f.recordReasons.size() != f.records.size())
                __builtin_trap();
            left.insert(f.records.begin(), f.records.end());
        }
    }
    if (s.table.size() >= 2) {
        const std::size_t count = engine::sortRecords(s, 0);
        if (count + left.size() != s.table.size())
            __builtin_trap();
    }
    return 0;
}
