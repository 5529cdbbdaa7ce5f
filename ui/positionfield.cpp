#include "ui/positionfield.h"

#include "history/matching.h"

namespace tongyin::ui {

namespace {

constexpr engine::TextView positionHeads[] = {u"地位", u"音韵地位", u"音韻地位"};

}  // namespace

std::vector<engine::Text> positionFieldValues(datasource::Connection &connection,
                                              const engine::Text &loadQuery, std::size_t records)
{
    if (loadQuery.empty() || records == 0)
        return {};
    struct Collect : engine::RecordCursor::RowSink {
        std::vector<engine::Text> values;
        void row(const engine::TextView *cells) override { values.emplace_back(cells[0]); }
        void partialRow(const engine::TextView *, std::size_t) override {}
    } collect;
    try {
        datasource::Query query(&connection);
        query.setStreaming(true);
        query.setText(loadQuery);
        query.open();
        for (engine::TextView head : positionHeads)
            for (const datasource::FieldInfo &f : query.result().fields) {
                if (engine::trimmedView(f.name) != head)
                    continue;
                const engine::TextView names[] = {f.name};
                collect.values.reserve(records);
                query.walk(names, 1, collect);
                if (collect.values.size() != records)
                    return {};
                return std::move(collect.values);
            }
    } catch (const std::exception &) {
        // No field to take: the records are placed as without one.
    }
    return {};
}

void addPositionPicks(std::unordered_map<std::uint32_t, std::uint32_t> &picks,
                      const std::vector<engine::Text> &values,
                      std::shared_ptr<const history::Guangyun> book)
{
    history::Matching scratch;
    scratch.book = std::move(book);
    const std::size_t own = scratch.book->positions().size();
    for (std::size_t r = 0; r < values.size(); ++r) {
        const std::uint32_t p = history::explicitPosition(scratch, values[r]);
        // A position the book lacks has no number that outlives this matching.
        if (p < own)
            picks.emplace(static_cast<std::uint32_t>(r), p);
    }
}

}  // namespace tongyin::ui
