// The data check's exception finding over the 古今对照 tables of a small dialect.
#include <gtest/gtest.h>

#include "check/reflexexceptions.h"
#include "support/mcfixture.h"

namespace tongyin::check {
namespace {

TEST(ReflexExceptions, NamesTheRecordsOfAnExceptionalValue)
{
    // The fixture dialect, with 東 read 21 once more (平全清 is otherwise 55) and 凍 also read 5
    // (a tone outside the order list: that record reaches no table and no finding).
    std::string text = std::string(test::miniDialect) + "19\t東\tt\toŋ\t21\t\n20\t凍\tt\toŋ\t5\t\n";
    const auto table = test::dialectTable(text);
    auto book =
        std::make_shared<history::Guangyun>(history::Guangyun::fromText(test::miniGuangyun));
    const history::Matching m =
        history::matchRecords(table, book, history::Variants::fromText(test::miniVariants));
    engine::OrderLists orders;
    orders.initialOrder = {u"t", u"tʰ", u"ts", u"tsʰ"};
    orders.finalOrder = {u"oŋ", u"œŋ"};
    orders.toneOrder = {u"55", u"21", u"35", u"33", u"22"};
    std::vector<std::string> lines;
    for (const ReflexException &e : reflexExceptions(table, orders, m))
        lines.push_back(engine::toUtf8(reflexExceptionLine(e, table)));
    // 同 is 定's one tʰ (the row is too small to split by 平/仄): one record is an exception too.
    EXPECT_EQ(lines, (std::vector<std::string>{"exception\t3\tinitial\t定\ttʰ",
                                               "exception\t19\ttone\t平 全清\t21"}));
}

}  // namespace
}  // namespace tongyin::check
