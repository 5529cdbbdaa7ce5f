// The publication's contents: marks, tone notations, the two layouts, and the plain text that
// must be the vertical table itself.
#include <gtest/gtest.h>

#include "publish/export.h"
#include "publish/syllabary.h"
#include "publish/texts.h"
#include "publish/writer.h"
#include "publishsupport.h"

namespace tongyin::publish {
namespace {

using test::caseName;

struct MarkCase {
    const char *name;
    std::u16string field;
    std::u16string base;
    std::u16string note;
    Underline underline;
};

class Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marks, ReadFromTheField)
{
    const MarkCase &c = GetParam();
    const MarkedField m = readMarks(c.field);
    EXPECT_EQ(Text(m.base), c.base);
    EXPECT_EQ(Text(m.note), c.note);
    EXPECT_EQ(m.underline, c.underline);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Marks,
    ::testing::Values(
        MarkCase{"plain", u"行", u"行", u"", Underline::None},
        MarkCase{"colloquial", u"行-", u"行", u"", Underline::Single},
        MarkCase{"literary", u"行=", u"行", u"", Underline::Double},
        MarkCase{"note", u"行(走)", u"行", u"(走)", Underline::None},
        MarkCase{"fullwidth_note", u"行（走）", u"行", u"（走）", Underline::None},
        MarkCase{"brace_note", u"行{~路}", u"行", u"{~路}", Underline::None},
        MarkCase{"mark_after_note", u"行(走)-", u"行", u"(走)", Underline::Single},
        MarkCase{"mark_before_note", u"行=（姓）", u"行", u"（姓）", Underline::Double},
        MarkCase{"placeholder", u"□", u"□", u"", Underline::None},
        MarkCase{"placeholder_marked", u"□-", u"□", u"", Underline::Single},
        MarkCase{"extension_b", u"\U00020000=", u"\U00020000", u"", Underline::Double},
        MarkCase{"lone_dash", u"-", u"-", u"", Underline::None},
        MarkCase{"note_only", u"(走)", u"(走)", u"", Underline::None},
        MarkCase{"unclosed_note", u"行(走", u"行(走", u"", Underline::None},
        MarkCase{"mismatched_brackets", u"行(走）", u"行(走）", u"", Underline::None},
        MarkCase{"dash_inside", u"a-b", u"a-b", u"", Underline::None}),
    [](const auto &info) { return caseName(info.param.name); });

struct ToneCase {
    const char *name;
    std::u16string value;
    Notation notation;
    bool grouped;
    std::size_t place;
    std::u16string text;
    bool superscript;
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Tones, WrittenInTheNotation)
{
    const ToneCase &c = GetParam();
    const Runs runs = toneRuns(c.value, c.notation, c.grouped, c.place);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, c.text);
    EXPECT_EQ(runs[0].superscript, c.superscript);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Tones,
    ::testing::Values(
        ToneCase{"asis_group", u"55", Notation::AsIs, true, 1, u"[55]", false},
        ToneCase{"asis_heading", u"55", Notation::AsIs, false, 1, u"55", false},
        ToneCase{"superscript_digits", u"3502", Notation::Superscript, true, 1,
                 u"\u00B3\u2075\u2070\u00B2", false},
        ToneCase{"superscript_letters_raised", u"5a", Notation::Superscript, true, 1, u"5a", true},
        ToneCase{"letters", u"214", Notation::Letters, true, 1, u"˨˩˦", false},
        ToneCase{"letters_high_level", u"55", Notation::Letters, false, 1, u"˥˥", false},
        ToneCase{"letters_zero_stays_bracketed", u"0", Notation::Letters, true, 1, u"[0]", false},
        ToneCase{"letters_six_stays_bare_in_heading", u"6", Notation::Letters, false, 1, u"6",
                 false},
        ToneCase{"circled_first", u"55", Notation::Circled, true, 1, u"①", false},
        ToneCase{"circled_twentieth", u"x", Notation::Circled, true, 20, u"⑳", false},
        ToneCase{"circled_twenty_first", u"x", Notation::Circled, true, 21, u"㉑", false},
        ToneCase{"circled_thirty_sixth", u"x", Notation::Circled, true, 36, u"㊱", false},
        ToneCase{"circled_fiftieth", u"x", Notation::Circled, true, 50, u"㊿", false},
        ToneCase{"circled_beyond_fifty", u"x", Notation::Circled, true, 51, u"[x]", false},
        ToneCase{"circled_unplaced", u"x", Notation::Circled, true, 0, u"[x]", false}),
    [](const auto &info) { return caseName(info.param.name); });

TEST(Names, AsTheCommandLineSpellsThem)
{
    EXPECT_EQ(contentsFromName("list"), Contents::List);
    EXPECT_EQ(layoutFromName("table"), Layout::Table);
    EXPECT_EQ(notationFromName("circled"), Notation::Circled);
    EXPECT_EQ(pageFromName("b5"), PageSize::B5);
    EXPECT_EQ(formatFromName("docx"), Format::Docx);
    // Exactly as written: no other case, no abbreviation.
    for (const char *bad : {"", "Lines", "TABLE", "sup", "A4", "docx "}) {
        EXPECT_FALSE(layoutFromName(bad)) << bad;
        EXPECT_FALSE(notationFromName(bad)) << bad;
        EXPECT_FALSE(pageFromName(bad)) << bad;
        EXPECT_FALSE(formatFromName(bad)) << bad;
    }
}

// A small syllabary with marks, notes and a character beyond U+FFFF.
const char *fixture = "ID\tzimu\tsheng\tyun\tdiao\n"
                      "1\t诗\ts\ti\t55\n"
                      "2\t史-\ts\ti\t35\n"
                      "3\t试=\ts\ti\t33\n"
                      "4\t尸(~体)\ts\ti\t55\n"
                      "5\t\U00020001\ts\ti\t33\n"
                      "6\t知\tts\ti\t55\n"
                      "7\t□\tts\ti\t35\n"
                      "8\t巴\tp\ta\t55\n"
                      "9\t把\tp\ta\t35\n";

std::string text(const Document &doc) { return renderDocument(doc, Format::Txt).bytes; }

TEST(Lines, MarksAndNotationInPlainText)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.legend = false;
    EXPECT_EQ(text(syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o)),
              "i\r\n\r\ns[55]诗尸(~体)[35]史-[33]试=\U00020001\r\nts[55]知[35]□\r\n\r\n"
              "a\r\n\r\np[55]巴[35]把");
    o.notation = Notation::Circled;
    EXPECT_EQ(text(syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o)),
              "i\r\n\r\ns①诗尸(~体)②史-③试=\U00020001\r\nts①知②□\r\n\r\na\r\n\r\np①巴②把");
}

TEST(Lines, RunsCarryTheStyles)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.notation = Notation::Superscript;
    o.legend = false;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    ASSERT_GE(doc.blocks.size(), 2u);
    EXPECT_EQ(doc.blocks[0].kind, Block::Kind::Heading);
    EXPECT_TRUE(doc.blocks[0].runningHead);
    const Runs &line = doc.blocks[1].runs;
    auto find = [&](std::u16string_view t) -> const publish::Run * {
        for (const publish::Run &r : line)
            if (r.text == t)
                return &r;
        return nullptr;
    };
    // The initial is the line's lead, a run of its own; each tone group after it begins with
    // its tone, the groups apart by a space that plain text leaves out.
    ASSERT_EQ(doc.blocks[1].leadRuns, 1u);
    EXPECT_EQ(line[0].text, u"s");
    EXPECT_EQ(line[0].face, Face::Ipa);
    EXPECT_FALSE(line[0].tone);
    EXPECT_EQ(line[1].text, u"⁵⁵");
    EXPECT_TRUE(line[1].tone);
    EXPECT_EQ(line[1].face, Face::Ipa);
    ASSERT_TRUE(find(u" "));
    EXPECT_TRUE(find(u" ")->spacer);
    EXPECT_GT(doc.leadEm, estimatedEms({line[0]}));
    ASSERT_TRUE(find(u"史"));
    EXPECT_EQ(find(u"史")->underline, Underline::Single);
    ASSERT_TRUE(find(u"试"));
    EXPECT_EQ(find(u"试")->underline, Underline::Double);
    ASSERT_TRUE(find(u"(~体)"));
    EXPECT_TRUE(find(u"(~体)")->small);
    ASSERT_TRUE(find(u"\U00020001"));
    EXPECT_EQ(find(u"\U00020001")->face, Face::Rare);
}

TEST(Han, BeyondUFFFFInTheFacesOfItsPlane)
{
    Runs runs;
    appendHan(runs, u"甲\U00020000\U0002A700乙\U00030000\U00031350\U0002B740", publish::Run{});
    ASSERT_EQ(runs.size(), 5u);
    const std::pair<std::u16string, Face> expected[] = {
        {u"甲", Face::Han},          {u"\U00020000\U0002A700", Face::Rare},
        {u"乙", Face::Han},          {u"\U00030000\U00031350", Face::RareG},
        {u"\U0002B740", Face::Rare},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, expected[i].first) << i;
        EXPECT_EQ(runs[i].face, expected[i].second) << i;
    }
}

TEST(Lines, MarksOffPrintsTheFieldAsStored)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.marks = false;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    for (const Block &b : doc.blocks)
        for (const publish::Run &r : b.runs) {
            EXPECT_EQ(r.underline, Underline::None);
            EXPECT_FALSE(r.small);
        }
}

TEST(Table, RowsMiddleColumnsInnerInToneOrder)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.layout = Layout::Table;
    o.marks = false;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    ASSERT_EQ(doc.blocks.size(), 4u);
    const Block &i = doc.blocks[1];
    ASSERT_EQ(i.kind, Block::Kind::Table);
    auto cell = [](const Block &t, std::size_t r, std::size_t c) {
        return engine::toUtf8(plainText(t.rows[r][c]));
    };
    ASSERT_EQ(i.rows.size(), 3u);
    ASSERT_EQ(i.rows[0].size(), 4u);
    EXPECT_EQ(cell(i, 0, 0), "");
    EXPECT_EQ(cell(i, 0, 1), "55");
    EXPECT_EQ(cell(i, 0, 2), "35");
    EXPECT_EQ(cell(i, 0, 3), "33");
    EXPECT_EQ(cell(i, 1, 0), "s");
    EXPECT_EQ(cell(i, 1, 1), "诗尸(~体)");
    EXPECT_EQ(cell(i, 1, 3), "试=\U00020001");
    EXPECT_EQ(cell(i, 2, 0), "ts");
    EXPECT_EQ(cell(i, 2, 3), "");
    // The a group has no tone 33: its column is kept, empty, so that every table has the same
    // columns; all tables share their widths.
    ASSERT_EQ(doc.blocks[3].rows[0].size(), 4u);
    EXPECT_EQ(cell(doc.blocks[3], 0, 3), "33");
    EXPECT_EQ(cell(doc.blocks[3], 1, 3), "");
    EXPECT_EQ(i.widthGroup, doc.blocks[3].widthGroup);
    EXPECT_GE(i.widthGroup, 0);
}

TEST(List, OneRowPerRecordWithTheHeads)
{
    const engine::WorkflowState s = test::sortedState(fixture, 2);
    PublishOptions o;
    o.contents = Contents::List;
    o.notation = Notation::Letters;
    o.title = u"广州话";
    o.legend = false;
    const std::string t = text(listDocument(s.sorted, s.orders, o));
    EXPECT_EQ(t.rfind("广州话\r\n\r\nID\t字目\t声\t韵\t调\r\n", 0), 0u);
    EXPECT_NE(t.find("\r\n8\t巴\tp\ta\t˥˥"), std::string::npos);
    EXPECT_NE(t.find("\r\n2\t史-\ts\ti\t˧˥"), std::string::npos);
}

// Step 5 empties the repeated keys of the shared sorted table in place; every document built
// from that table afterwards reads each row's own keys, as it does after step 4 alone.
TEST(AfterStepFive, DocumentsAreThoseOfStepFour)
{
    for (int mode = 0; mode < 6; ++mode) {
        const auto m = static_cast<engine::SortMode>(mode);
        engine::WorkflowState s =
            test::sortedFile(test::sourceDir() / "data" / "fangyan.tsv", mode);
        ASSERT_GT(s.sorted.rowCount(), 0u);
        const engine::SortedTable stepFour = s.sorted;
        ASSERT_TRUE(engine::generateVerticalTable(s.sorted, m));
        for (Contents contents : {Contents::Syllabary, Contents::List})
            for (Layout layout : {Layout::Lines, Layout::Table}) {
                PublishOptions o;
                o.contents = contents;
                o.layout = layout;
                EXPECT_EQ(text(buildDocument(s.sorted, m, s.orders, o)),
                          text(buildDocument(stepFour, m, s.orders, o)))
                    << "mode " << mode << " contents " << static_cast<int>(contents) << " layout "
                    << static_cast<int>(layout);
            }
    }
    // The row of the report: every character of a group stands under its own tone.
    engine::WorkflowState s = test::sortedFile(test::sourceDir() / "data" / "fangyan.tsv", 0);
    ASSERT_TRUE(engine::generateVerticalTable(s.sorted, engine::SortMode::FinalInitialTone));
    PublishOptions o;
    o.layout = Layout::Table;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    for (const Block &b : doc.blocks)
        for (std::size_t c = 1; b.kind == Block::Kind::Table && c < b.rows[0].size(); ++c)
            EXPECT_FALSE(plainText(b.rows[0][c]).empty()) << "a column without a tone";
}

// The legend after the title states only the conventions the document uses; the 调类 names go
// with each tone in the notation; with marks off and the tones as they are there is none.
TEST(Legend, StatesTheConventionsUsed)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    const struct {
        const char *name;
        bool marks;
        Notation notation;
        const char *toneNames;
        std::vector<std::u16string_view> present;
        std::vector<std::u16string_view> absent;
    } cases[] = {
        {"marks_asis",
         true,
         Notation::AsIs,
         "",
         {texts::legendBai, texts::legendWen, texts::legendNote, texts::legendBox},
         {texts::legendToneNames, texts::legendCircled}},
        {"circled_named",
         false,
         Notation::Circled,
         "阴平 阴上 阴去",
         {u"圆圈数字是调类的序号：①55阴平，②35阴上，③33阴去"},
         {texts::legendBai, texts::legendBox}},
        {"superscript_named",
         false,
         Notation::Superscript,
         "阴平　阴上",
         {texts::legendSuperscript, u"调类：阴平⁵⁵，阴上³⁵，³³"},
         {texts::legendNote}},
    };
    for (const auto &c : cases) {
        PublishOptions o;
        o.marks = c.marks;
        o.notation = c.notation;
        o.toneNames = engine::fromUtf8(c.toneNames);
        o.title = u"题";
        const Document doc =
            syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
        ASSERT_GE(doc.blocks.size(), 3u) << c.name;
        EXPECT_EQ(doc.blocks[1].kind, Block::Kind::Heading) << c.name;
        EXPECT_EQ(plainText(doc.blocks[1].runs), texts::legendHeading) << c.name;
        EXPECT_FALSE(doc.blocks[1].runningHead) << c.name;
        Text all;
        for (const Block &b : doc.blocks)
            if (b.kind == Block::Kind::Paragraph && b.leadRuns == 0)
                all += plainText(b.runs) + u"\n";
        for (std::u16string_view p : c.present)
            EXPECT_NE(all.find(p), Text::npos) << c.name << ": " << engine::toUtf8(all);
        for (std::u16string_view a : c.absent)
            EXPECT_EQ(all.find(a), Text::npos) << c.name << ": " << engine::toUtf8(all);
    }
    PublishOptions plain;
    plain.marks = false;
    const Document none =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, plain);
    EXPECT_NE(plainText(none.blocks[0].runs), texts::legendHeading);
}

// The Han forms: TC where the records hold more traditional-only forms, SC otherwise or when
// asked; the face named for a region follows it, another is kept.
TEST(Region, FromTheRecordsOrAsked)
{
    EXPECT_EQ(regionOfText({u"馬鳥魚", u"巴"}), HanRegion::TC);
    EXPECT_EQ(regionOfText({u"马鸟鱼", u"馬"}), HanRegion::SC);
    EXPECT_EQ(regionOfText({u"巴把八"}), HanRegion::SC);
    EXPECT_EQ(regionFamily("Noto Serif CJK SC", HanRegion::TC), "Noto Serif CJK TC");
    EXPECT_EQ(regionFamily("Noto Sans CJK JP", HanRegion::HK), "Noto Sans CJK HK");
    EXPECT_EQ(regionFamily("FangSong", HanRegion::TC), "FangSong");

    // Eight records at least, as step 2 asks; more traditional-only forms than simplified.
    const engine::WorkflowState s = test::sortedState("ID\tzimu\tsheng\tyun\tdiao\n"
                                                      "1\t馬\tm\ta\t13\n2\t鳥\tn\tiu\t13\n"
                                                      "3\t巴\tp\ta\t55\n4\t魚\tj\ty\t21\n"
                                                      "5\t花\tf\ta\t55\n6\t家\tk\ta\t55\n"
                                                      "7\t车\tts\te\t55\n8\t書\ts\ty\t55\n",
                                                      0);
    PublishOptions o;
    Document doc = syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    EXPECT_EQ(doc.region, HanRegion::TC);
    EXPECT_EQ(doc.faces.han, "Noto Serif CJK TC");
    o.region = HanRegion::JP;
    doc = syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    EXPECT_EQ(doc.faces.han, "Noto Serif CJK JP");
    EXPECT_EQ(regionLanguage(doc.region), "ja-JP");
}

// The type options: the body, its leading and the notes at about 70 % of it; 16开 paper.
TEST(Type, BodyLeadingNotesAndPaper)
{
    Document doc;
    EXPECT_DOUBLE_EQ(doc.bodyPoints, 10.5);
    EXPECT_DOUBLE_EQ(doc.leading, 1.4);
    EXPECT_NEAR(doc.smallPoints / doc.bodyPoints, 0.7, 0.05);
    setBodySize(doc, 12, 1.5);
    EXPECT_DOUBLE_EQ(doc.leading, 1.5);
    EXPECT_NEAR(doc.smallPoints / doc.bodyPoints, 0.7, 0.05);
    EXPECT_GT(doc.headingPoints, doc.bodyPoints);
    const PageMetrics k16 = pageMetrics(PageSize::K16);
    EXPECT_EQ(k16.widthMm, 185);
    EXPECT_EQ(k16.heightMm, 260);
    EXPECT_EQ(pageFromName("16k"), PageSize::K16);
}

TEST(Preview, HoldsTheDocumentsText)
{
    test::ensureGuiApplication();
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.notation = Notation::Superscript;
    const auto preview = previewDocument(
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o));
    const QString text = preview->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\ts\t⁵⁵诗尸(~体) ³⁵史 ³³试\U00020001")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\tp\t⁵⁵巴 ³⁵把"))) << text.toStdString();
}

// Plain text in the lines layout, tones as they are and marks off, is the vertical table.
class VerticalText : public ::testing::TestWithParam<std::tuple<const char *, int>> {};

TEST_P(VerticalText, IsTheEnginesText)
{
    const auto [file, mode] = GetParam();
    engine::WorkflowState s = test::sortedFile(test::sourceDir() / "data" / file, mode);
    ASSERT_GT(s.sorted.rowCount(), 0u);
    PublishOptions o;
    o.marks = false;
    const Document doc =
        syllabaryDocument(s.sorted, static_cast<engine::SortMode>(mode), s.orders, o);
    const auto vertical =
        engine::generateVerticalTable(s.sorted, static_cast<engine::SortMode>(mode));
    ASSERT_TRUE(vertical);
    EXPECT_EQ(text(doc), engine::toUtf8(*vertical));

    TextOptions lf;
    lf.lineBreak = u"\n";
    lf.breakAtEnd = true;
    Text expected;
    for (std::size_t i = 0; i < vertical->size(); ++i)
        if (!((*vertical)[i] == u'\r' && i + 1 < vertical->size() && (*vertical)[i + 1] == u'\n'))
            expected += (*vertical)[i];
    EXPECT_EQ(renderDocument(doc, Format::Txt, lf).bytes, engine::toUtf8(expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Data, VerticalText,
                         ::testing::Combine(::testing::Values("fangyan.tsv", "sample.tsv"),
                                            ::testing::Range(0, 6)),
                         [](const auto &info) {
                             return caseName(std::get<0>(info.param)) + "_mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tongyin::publish
