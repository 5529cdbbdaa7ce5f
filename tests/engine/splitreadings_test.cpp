// Records of several readings in a cell split on request: which cells count, how the readings
// pair across cells, and what stays as it is.
#include <gtest/gtest.h>

#include "engine/splitreadings.h"

namespace tongyin::engine {
namespace {

using Row = std::array<Text, 5>;  // ID, character, initial, final, tone

SyllableTable tableOf(const std::vector<Row> &rows)
{
    TextColumn cols[5];
    for (const Row &r : rows)
        for (std::size_t k = 0; k < 5; ++k)
            cols[k].push_back(r[k]);
    return SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
}

std::vector<Row> rowsOf(const SyllableTable &t)
{
    std::vector<Row> rows;
    const RecordStore &s = t.store();
    for (std::size_t r = 0; r < t.size(); ++r)
        rows.push_back({Text(s.id(r)), Text(s.character(r)), s.key(Key::Initial, r),
                        s.key(Key::Final, r), s.key(Key::Tone, r)});
    return rows;
}

struct Case {
    const char *name;
    std::vector<Row> before;
    std::vector<Row> after;
    std::vector<std::uint32_t> origin;
};

TEST(SplitReadings, Cases)
{
    const Case cases[] = {
        {"one cell",
         {{u"1", u"從", u"tsʰ/s", u"uŋ", u"21"}, {u"2", u"東", u"t", u"uŋ", u"55"}},
         {{u"1", u"從", u"tsʰ", u"uŋ", u"21"},
          {u"1", u"從", u"s", u"uŋ", u"21"},
          {u"2", u"東", u"t", u"uŋ", u"55"}},
         {0, 0, 1}},
        {"cells paired, blanks and the full-width slash",
         {{u"1", u"大", u"t", u"a / ai", u"22／33"}},
         {{u"1", u"大", u"t", u"a", u"22"}, {u"1", u"大", u"t", u"ai", u"33"}},
         {0, 0}},
        {"counts that disagree, an empty piece: left whole",
         {{u"1", u"大", u"t/tʰ", u"a/ai/o", u"22"}, {u"2", u"小", u"s/", u"iu", u"35"}},
         {{u"1", u"大", u"t/tʰ", u"a/ai/o", u"22"}, {u"2", u"小", u"s/", u"iu", u"35"}},
         {}},
    };
    for (const Case &c : cases) {
        SyllableTable t = tableOf(c.before);
        const SplitReadings s = splitReadings(t);
        EXPECT_EQ(rowsOf(t), c.after) << c.name;
        EXPECT_EQ(s.origin, c.origin) << c.name;
        EXPECT_EQ(s.split, c.origin.empty() ? 0u : 1u) << c.name;
    }
}

}  // namespace
}  // namespace tongyin::engine
