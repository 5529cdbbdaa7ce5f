// The matching and the tone table on the built-in data against the shipped Guangyun, each
// checked by a count of its own made here from the two files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "history/comparison.h"
#include "history/matching.h"
#include "support/testsupport.h"

namespace tongyin::history {
namespace {

using engine::fromUtf8;

// Fields are split at tabs alone and empty ones are kept, so a column number means the same in
// each row: "a\t\tb" gives three fields, the middle one empty. A blank line still gives a row, of
// one empty field.
std::vector<std::vector<std::string>> tsvRows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the head
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // On the last field tab is npos, so the length asked for runs far past the end and
            // substr cuts it to what is left of the line. That field must therefore be pushed
            // before the test for npos ends the loop.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

class BuiltIn : public ::testing::Test {
protected:
    // Runs before each test. The book is read two ways from one text: by the parser under test,
    // and by a plain split that fills positions, so a fault in the parser cannot hide in the
    // expected values.
    void SetUp() override
    {
        const std::string book = test::readFile(test::sourceDir() / "data" / "guangyun.tsv");
        guangyun = std::make_shared<Guangyun>(Guangyun::fromText(book));
        // Column 3 is the character and column 4 its position. Short rows and rows without a
        // position are passed over. The set makes a character entered twice at one position count
        // as having one.
        for (const auto &row : tsvRows(book))
            if (row.size() >= 7 && !row[4].empty())
                positions[row[3]].insert(row[4]);
        // These rows are taken as they come, with no check of their length, though the tests read
        // fields 0 to 4 of each.
        for (const auto &row : tsvRows(test::readFile(test::sourceDir() / "data" / "fangyan.tsv")))
            records.push_back(row);
    }
    // Keeps the order of the rows, so record r of the table, and of a matching made on it, is
    // rows[r]. The tests pair the two by that index.
    engine::SyllableTable tableOf(const std::vector<std::vector<std::string>> &rows)
    {
        engine::TextColumn cols[5];
        for (const auto &row : rows)
            for (int k = 0; k < 5; ++k)
                cols[k].push_back(fromUtf8(row[k]));
        return engine::SyllableTable::fromColumns(cols[0], cols[1], cols[2], cols[3], cols[4]);
    }
    // The records whose character, as written, has exactly one position in the book.
    std::vector<std::vector<std::string>> singlePositionRecords()
    {
        std::vector<std::vector<std::string>> out;
        // Looked up with find, since operator[] would add an empty set for each character the book
        // lacks.
        for (const auto &r : records)
            if (auto found = positions.find(r[1]);
                found != positions.end() && found->second.size() == 1)
                out.push_back(r);
        return out;
    }
    std::shared_ptr<const Guangyun> guangyun;
    std::map<std::string, std::set<std::string>> positions;  // 字頭 → its positions
    std::vector<std::vector<std::string>> records;
    // Left empty on purpose: positions is keyed by the form as written, so a match through a
    // variant would have no counterpart in the count made here.
    Variants noVariants;
};

// With one position in the book there is nothing to choose, so both the way of matching and the
// position itself are known from the file alone.
TEST_F(BuiltIn, ACharacterWithOnePositionIsPlacedThere)
{
    const engine::SyllableTable table = tableOf(records);
    const Matching m = matchRecords(table, guangyun, noVariants);
    std::size_t checked = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto found = positions.find(records[r][1]);
        if (found == positions.end() || found->second.size() != 1)
            continue;
        ++checked;
        // An assertion that stops the test, because the next check uses the record's position as
        // an index and needs a record that was placed.
        ASSERT_EQ(m.records[r].how, How::Unique) << records[r][0];
        EXPECT_EQ(engine::toUtf8(m.info(m.records[r].position).text), *found->second.begin())
            << records[r][0];
    }
    // Without this floor the test would pass with nothing checked, for instance if the characters
    // were read from the wrong column.
    EXPECT_GT(checked, 3000u);
}

TEST_F(BuiltIn, TheCountsAddUpAndEveryChoiceIsACandidate)
{
    const engine::SyllableTable table = tableOf(records);
    const Matching m = matchRecords(table, guangyun, noVariants);
    std::size_t total = 0;
    // The counts have one slot for each How, indexed by its value. Their sum equals the number of
    // records only if each record is counted once.
    for (std::size_t n : m.counts)
        total += n;
    EXPECT_EQ(total, records.size());
    // The data must hold cases of both kinds, or the check on Reflex choices below would have
    // nothing to look at.
    EXPECT_GT(m.counts[static_cast<int>(How::Reflex)], 0u);
    EXPECT_GT(m.counts[static_cast<int>(How::Unresolved)], 0u);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const RecordMatch &rec = m.records[r];
        const bool hasCandidates = rec.candidateCount > 0;
        EXPECT_EQ(hasCandidates, rec.how != How::Unmatched) << records[r][0];
        if (rec.how != How::Reflex)
            continue;
        bool among = false;
        // The candidates of all records lie in one flat list, and a record owns the stretch of
        // candidateCount items from firstCandidate on.
        for (std::uint32_t i = 0; i < rec.candidateCount; ++i)
            among = among || m.candidates[rec.firstCandidate + i] == rec.position;
        EXPECT_TRUE(among) << records[r][0];
    }
}

// Uses only characters of one position, so the row of each record can be worked out from the
// notation without asking the matching.
TEST_F(BuiltIn, TheToneTableEqualsACountOfItsOwn)
{
    const auto rows = singlePositionRecords();
    const engine::SyllableTable table = tableOf(rows);
    const Matching m = matchRecords(table, guangyun, noVariants);
    engine::OrderLists orders;
    orders.toneOrder = {u"55", u"35", u"33", u"21", u"13", u"22", u"5", u"3", u"2"};
    // 清浊 by 母, as the survey list's grid files them.
    const std::pair<const char *, const char *> voicing[] = {{"全清", "幫端知精心莊生章書見影曉"},
                                                             {"次清", "滂透徹清初昌溪"},
                                                             {"全浊", "並定澄從邪崇俟船常羣匣"},
                                                             {"次浊", "明泥孃來日疑云以"}};
    std::map<std::string, std::map<std::string, std::size_t>> expected;
    for (const auto &r : rows) {
        // The lookup cannot insert or meet an empty set here: rows holds only characters whose set
        // has exactly one member.
        const std::string &position = *positions[r[1]].begin();
        const std::string initial = position.substr(0, 3);  // one CJK character in UTF-8
        // The tone closes the notation and also takes three bytes. So 並一寒上 gives 並 and 上, which
        // the lists below turn into the row "上 全浊".
        const std::string tone = position.substr(position.size() - 3);
        std::string row;
        for (const auto &[name, initials] : voicing)
            if (std::string(initials).find(initial) != std::string::npos)
                row = tone + " " + name;
        // An initial missing from the four lists stops the test here instead of being counted
        // under an empty label.
        ASSERT_FALSE(row.empty()) << position;
        ++expected[row][r[4]];
    }
    std::map<std::string, std::map<std::string, std::size_t>> got;
    const auto tones = comparisonTable(table, orders, m, TableKind::Tones, false);
    for (const TableRow &row : tones.rows)
        for (const TableValue &v : row.values)
            got[engine::toUtf8(row.label)][engine::toUtf8(v.value)] = v.records.size();
    // Both sides are sorted maps, so this compares labels, values and counts but not the order in
    // which the table lists them.
    EXPECT_EQ(got, expected);
    // Four tones by four voicings, each pair found in the data.
    EXPECT_EQ(tones.rows.size(), 16u);
}

TEST_F(BuiltIn, RhymesShareARowWhereTheDialectMergesThem)
{
    const engine::SyllableTable table = tableOf(records);
    const Matching m = matchRecords(table, guangyun, noVariants);
    engine::OrderLists orders;
    // Collects the distinct finals in the order of their first appearance, since the table takes
    // its order of values from a list.
    for (const auto &r : records)
        if (std::find(orders.finalOrder.begin(), orders.finalOrder.end(), fromUtf8(r[3])) ==
            orders.finalOrder.end())
            orders.finalOrder.push_back(fromUtf8(r[3]));
    std::set<std::string> rows;
    // The loop binds to a member of the returned table, which keeps the whole temporary alive
    // until the loop ends.
    for (const TableRow &row : comparisonTable(table, orders, m, TableKind::Finals, false).rows)
        rows.insert(engine::toUtf8(row.label));
    // 咍 ɔi and 泰 ai after 端泥来 stay apart; 皆 佳 夬 share their finals; 東 and 冬 too.
    for (const char *label : {"蟹开一咍 端泥来", "蟹开一泰 端泥来", "蟹开二皆佳夬 见晓组",
                              "通合一東冬 端泥来", "止开三支脂之微 精组"})
        EXPECT_EQ(rows.count(label), 1u) << label;
}

TEST_F(BuiltIn, ToneCategoriesOfGuangzhou)
{
    const engine::SyllableTable table = tableOf(records);
    const Matching m = matchRecords(table, guangyun, noVariants);
    const engine::TextColumn order = {u"55", u"35", u"33", u"21", u"13", u"22", u"5", u"3", u"2"};
    std::vector<std::string> names;
    // The result runs parallel to order, one entry for each tone. A tone without a category
    // becomes "-", so a gap would show in its own place and not shift the names after it.
    for (const auto &c : toneCategories(table, order, m))
        names.push_back(c ? engine::toUtf8(toneCategoryName(*c)) : "-");
    EXPECT_EQ(names, (std::vector<std::string>{"阴平", "阴上", "阴去", "阳平", "阳上", "阳去",
                                               "阴入", "下阴入", "阳入"}));
    // By category: the order a description of Guangzhou gives its tones.
    EXPECT_EQ(orderByToneCategory(order, toneCategories(table, order, m)),
              (engine::TextColumn{u"55", u"21", u"35", u"13", u"33", u"22", u"5", u"3", u"2"}));
}

}  // namespace
}  // namespace tongyin::history
