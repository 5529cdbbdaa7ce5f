// The PDF as poppler reads it back: its text layer is the plain text's characters, its words
// never overlap, every page has its number, no heading ends a page, a continued table repeats
// its head, characters no face draws are kept and listed, and a document of any length is
// written whole.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <regex>

#include "publish/export.h"
#include "publish/formats.h"
#include "publish/inventorydocument.h"
#include "publish/syllabary.h"
#include "publish/texts.h"
#include "publish/writer.h"
#include "publishsupport.h"

// Under LeakSanitizer: memory that fontconfig allocates while it reads its configuration, and
// that cairo's PDF surface allocates while it writes the font subsets, never freed by them and
// unreachable from this project's code.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}

namespace tongyin::publish {
namespace {

using test::quoted;

struct Word {
    double x0, y0, x1, y1;
    std::string text;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;  // in poppler's reading order
};

std::string unescaped(std::string s)
{
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
        {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto &[from, to] : entities)
        for (std::size_t at; (at = s.find(from)) != std::string::npos;)
            s.replace(at, std::strlen(from), to);
    return s;
}

// The words of every page with their boxes (pdftotext -bbox), top down in points.
std::vector<Page> readPages(const std::filesystem::path &file)
{
    const auto out = test::commandOutput("pdftotext -enc UTF-8 -bbox " + quoted(file) + " -");
    EXPECT_TRUE(out) << "pdftotext failed on " << file;
    std::vector<Page> pages;
    if (!out)
        return pages;
    static const std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
    static const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                 "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>");
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page)) {
            pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
        } else if (!pages.empty() && std::regex_search(line, m, word)) {
            pages.back().words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                                          std::stod(m[4]), unescaped(m[5])});
        }
    }
    return pages;
}

// The page number: the words in the foot margin.
bool inFoot(const Page &p, const Word &w, const PageMetrics &metrics)
{
    return w.y0 > p.height - metrics.marginMm * 72 / 25.4;
}

std::string withoutSpaces(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) > 0x20)
            out += c;
    return out;
}

// The characters of the plain text export, without the marks that it writes after the runs
// that the other formats underline.
std::string plainCharacters(const Document &doc)
{
    Document unmarked = doc;
    for (Block &b : unmarked.blocks) {
        for (Run &r : b.runs)
            r.underline = Underline::None;
        for (auto &row : b.rows)
            for (Runs &cell : row)
                for (Run &r : cell)
                    r.underline = Underline::None;
    }
    return withoutSpaces(renderDocument(unmarked, Format::Txt).bytes);
}

// Code points, for comparisons that do not depend on poppler's order of a table's cells.
std::u32string sortedCodePoints(const std::string &utf8)
{
    const Text t = engine::fromUtf8(utf8);
    std::u32string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool hasTable(const Document &doc)
{
    return std::any_of(doc.blocks.begin(), doc.blocks.end(),
                       [](const Block &b) { return b.kind == Block::Kind::Table; });
}

// Everything the pages must show whatever the document: the text, the numbers, no overlaps, no
// heading at a page foot.
void expectSoundPages(const Document &doc, const std::filesystem::path &file)
{
    const PageMetrics metrics = pageMetrics(doc.page);
    const std::vector<Page> pages = readPages(file);
    ASSERT_FALSE(pages.empty());
    std::vector<std::string> headings;
    for (const Block &b : doc.blocks)
        if (b.kind == Block::Kind::Heading || b.kind == Block::Kind::Title)
            headings.push_back(withoutSpaces(engine::toUtf8(plainText(b.runs))));

    std::string text;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const Page &p = pages[n];
        std::string number;
        std::vector<const Word *> body;
        for (const Word &w : p.words) {
            if (inFoot(p, w, metrics))
                number += w.text;
            else
                body.push_back(&w);
        }
        EXPECT_EQ(number, std::to_string(n + 1)) << "page " << n + 1;
        for (const Word *w : body)
            text += w->text;

        for (std::size_t i = 0; i < body.size(); ++i)
            for (std::size_t k = i + 1; k < body.size(); ++k) {
                const Word &a = *body[i], &b = *body[k];
                const double dx = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const double dy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                EXPECT_FALSE(dx > 0.5 && dy > 0.5)
                    << "page " << n + 1 << ": " << a.text << " overlaps " << b.text;
            }

        // The last line: the words whose top is within a point of the lowest top.
        if (body.empty() || n + 1 == pages.size())
            continue;
        double lowest = 0;
        for (const Word *w : body)
            lowest = std::max(lowest, w->y0);
        std::string last;
        for (const Word *w : body)
            if (w->y0 > lowest - 1)
                last += w->text;
        EXPECT_EQ(std::find(headings.begin(), headings.end(), withoutSpaces(last)), headings.end())
            << "page " << n + 1 << " ends with the heading " << last;
    }
    // In the text as a reader copies it out, each page's number comes last on its page.
    const auto plain = test::commandOutput("pdftotext -enc UTF-8 " + quoted(file) + " -");
    ASSERT_TRUE(plain);
    bool numbered = false;
    EXPECT_EQ(test::withoutPageNumbers(*plain, &numbered).size(), pages.size());
    EXPECT_TRUE(numbered) << *plain;

    const std::string expected = plainCharacters(doc);
    if (hasTable(doc))
        EXPECT_EQ(sortedCodePoints(text), sortedCodePoints(expected)) << text;
    else
        EXPECT_EQ(text, expected);
}

// Marks and notes; Han beyond U+FFFF from Extensions B to H; a vowel with a combining tilde next
// to the same vowel without; ～, a compatibility ideograph (U+FA0D) and characters that share
// their glyph with a Kangxi radical (一 人 大 馬 青), which must copy out as themselves.
const char *fixture = "ID\tzimu\tsheng\tyun\tdiao\n"
                      "1\t诗\ts\ti\t55\n"
                      "2\t史-\ts\ti\t35\n"
                      "3\t试=\ts\ti\t33\n"
                      "4\t尸(～体)\ts\ti\t55\n"
                      "5\t\U00020001\ts\ti\t33\n"
                      "6\t一人大\tts\ti\t55\n"
                      "7\t馬青\uFA0D\tts\ti\t35\n"
                      "8\t巴\tp\tɛ̃\t55\n"
                      "9\t把\tp\tɛ\t35\n"
                      "10\t\U0002A700\U0002B740\U0002B820\U0002CEB0\U00030000\U00031350\tp\tɛ\t21\n"
                      "11\t<&>\"'\\\tm\tɛ\t21\n"
                      "12\t媽\tm\tɛ̃\t55\n";

struct Case {
    const char *name;
    bool builtIn;
    Contents contents;
    Layout layout;
    Notation notation;
};

class Pdf : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (!test::haveCommand("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftotext) is not installed: the file is not read back";
    }
};

TEST_P(Pdf, TextLayerIsThePlainTextOnSoundPages)
{
    const Case c = GetParam();
    const engine::WorkflowState s =
        c.builtIn ? test::sortedFile(test::sourceDir() / "data" / "fangyan.tsv", 0)
                  : test::sortedState(fixture, 0);
    PublishOptions o;
    o.contents = c.contents;
    o.layout = c.layout;
    o.notation = c.notation;
    // A title in bold with a character beyond U+FFFF.
    o.title = c.builtIn ? u"广州话同音字汇" : u"\U00020001方言同音字汇";
    const Document doc =
        isTablesContents(c.contents)
            ? tablesDocument(s.table, s.orders, o)
            : buildDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    test::TempDir dir;
    const std::filesystem::path file = dir / "out.pdf";
    const WriteResult w = writeDocument(doc, Format::Pdf, file);
    ASSERT_TRUE(w.ok) << engine::toUtf8(w.message);
    EXPECT_TRUE(w.uncovered.empty());
    expectSoundPages(doc, file);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Pdf,
    ::testing::Values(
        Case{"builtin_lines", true, Contents::Syllabary, Layout::Lines, Notation::AsIs},
        Case{"builtin_table", true, Contents::Syllabary, Layout::Table, Notation::Letters},
        Case{"builtin_list", true, Contents::List, Layout::Lines, Notation::AsIs},
        Case{"builtin_inventory", true, Contents::Inventory, Layout::Lines, Notation::AsIs},
        Case{"builtin_combinations", true, Contents::Combinations, Layout::Lines, Notation::AsIs},
        Case{"madeup_lines_superscript", false, Contents::Syllabary, Layout::Lines,
             Notation::Superscript},
        Case{"madeup_lines_letters", false, Contents::Syllabary, Layout::Lines, Notation::Letters},
        Case{"madeup_table_circled", false, Contents::Syllabary, Layout::Table, Notation::Circled},
        Case{"madeup_list", false, Contents::List, Layout::Lines, Notation::AsIs},
        Case{"madeup_inventory", false, Contents::Inventory, Layout::Lines, Notation::AsIs},
        Case{"madeup_combinations", false, Contents::Combinations, Layout::Lines, Notation::AsIs}),
    [](const auto &info) { return std::string(info.param.name); });

Runs han(const std::string &utf8) { return {Run{engine::fromUtf8(utf8), Face::Han}}; }

// Sections of one to seven lines under their headings, so that without keeping a heading with
// its first line some heading would end a page; then a table much longer than a page.
Document sectionsAndALongTable()
{
    Document doc;
    for (int section = 0; section < 60; ++section) {
        doc.blocks.push_back(
            {Block::Kind::Heading, han("第" + std::to_string(section) + "节"), {}});
        for (int line = 0; line <= section % 7; ++line)
            doc.blocks.push_back(
                {Block::Kind::Paragraph, han("正文" + std::to_string(section * 10 + line)), {}});
    }
    Block table{Block::Kind::Table, {}, {}};
    table.rows.push_back({han("声"), han("55"), han("35")});
    for (int r = 0; r < 150; ++r)
        table.rows.push_back({han("p" + std::to_string(r)), han("巴疤" + std::to_string(r)),
                              han(r % 9 == 0 ? "把靶鈀飽" : "把")});
    doc.blocks.push_back({Block::Kind::Heading, han("ɐt"), {}});
    doc.blocks.push_back(std::move(table));
    return doc;
}

// Dark pixels of a page rendered in grey at 36 dots per inch, between two heights in points.
std::size_t darkPixels(const std::filesystem::path &file, int page, double fromPt, double toPt)
{
    const auto pgm = test::commandOutput("pdftoppm -gray -r 36 -f " + std::to_string(page) +
                                         " -l " + std::to_string(page) + " " + quoted(file));
    if (!pgm)
        return 0;
    std::istringstream in(*pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    const std::string pixels((std::istreambuf_iterator<char>(in)), {});
    std::size_t dark = 0;
    for (int y = static_cast<int>(fromPt / 2); y < std::min(h, static_cast<int>(toPt / 2)); ++y)
        for (int x = 0; x < w; ++x)
            if (static_cast<std::size_t>(y * w + x) < pixels.size() &&
                static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * w + x)]) < 128)
                ++dark;
    return dark;
}

TEST(PdfPages, HeadingsStayWithTheirTextAndContinuedTablesRepeatTheirHead)
{
    if (!test::haveCommand("pdftotext") || !test::haveCommand("pdftoppm"))
        GTEST_SKIP() << "poppler-utils is not installed: the file is not read back";
    const Document doc = sectionsAndALongTable();
    test::TempDir dir;
    const std::filesystem::path file = dir / "sections.pdf";
    ASSERT_TRUE(writeDocument(doc, Format::Pdf, file).ok);
    expectSoundPages(doc, file);

    // The table's rows go on over pages: each such page starts lower than the margin, where the
    // heading (marked as continued) and the head row are drawn again, without repeating their
    // text in the file's text.
    const std::vector<Page> pages = readPages(file);
    const PageMetrics metrics = pageMetrics(doc.page);
    const double top = metrics.marginMm * 72 / 25.4;
    int continued = 0;
    for (std::size_t n = 1; n < pages.size(); ++n) {
        const Page &p = pages[n];
        if (p.words.empty() || p.words.front().text.rfind("p", 0) != 0)
            continue;
        double first = p.height;
        for (const Word &w : p.words)
            first = std::min(first, w.y0);
        EXPECT_GT(first, top + doc.headingPoints + doc.bodyPoints) << "page " << n + 1;
        EXPECT_GT(darkPixels(file, static_cast<int>(n + 1), top, first - 1), 20u)
            << "page " << n + 1 << " shows nothing above its first row";
        ++continued;
    }
    EXPECT_GE(continued, 2);
}

TEST(PdfPages, CharactersNoFaceDrawsAreKeptAndListed)
{
    if (!test::haveCommand("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed: the file is not read back";
    // U+2EBF1, of Extension I, which none of the faces has.
    std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n7\t\U0002EBF1疤\tp\ta\t55\n";
    for (int i = 1; i <= 8; ++i)
        tsv += std::to_string(10 + i) + "\t巴\tp\ta\t" + std::to_string(i) + "\n";
    const engine::WorkflowState s = test::sortedState(tsv, 0);
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, {});
    test::TempDir dir;
    const std::filesystem::path file = dir / "rare.pdf";
    const WriteResult w = writeDocument(doc, Format::Pdf, file);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.uncovered, std::vector<char32_t>{0x2EBF1});
    expectSoundPages(doc, file);
    const Text warning = uncoveredWarning(w.uncovered, s.table);
    EXPECT_EQ(engine::toUtf8(warning), engine::toUtf8(texts::exportUncovered) + "\U0002EBF1（" +
                                           engine::toUtf8(texts::exportUncoveredRecords) + "7）");
}

// A table too wide for the page at its natural widths, with short cells beside long ones: the
// columns narrow, but an IPA value or a tone mark is never broken over two lines.
TEST(PdfPages, NarrowColumnsBreakNoValue)
{
    if (!test::haveCommand("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed: the file is not read back";
    auto ipa = [](const std::string &utf8) {
        return publish::Run{engine::fromUtf8(utf8), Face::Ipa};
    };
    auto han = [](const std::string &utf8) {
        return publish::Run{engine::fromUtf8(utf8), Face::Han};
    };
    Document doc;
    doc.page = PageSize::B5;
    Block table{Block::Kind::Table, {}, {}};
    std::vector<Runs> head{{ipa("声")}};
    for (int c = 0; c < 9; ++c)
        head.push_back({ipa("ɐŋ")});
    table.rows.push_back(head);
    for (const char *initial : {"kʷʰ", "tsʰ", "p"}) {
        std::vector<Runs> row{{ipa(initial)}};
        for (int c = 0; c < 6; ++c)
            row.push_back({ipa("[55]"), han("英")});
        for (int c = 0; c < 3; ++c)
            row.push_back({ipa("[21]"), han("英郢影映應鶯嬰櫻鸚纓瑛罌膺鷹嚶攖蠅贏盈楹")});
        table.rows.push_back(row);
    }
    doc.blocks.push_back(std::move(table));
    test::TempDir dir;
    const std::filesystem::path file = dir / "narrow.pdf";
    ASSERT_TRUE(writeDocument(doc, Format::Pdf, file).ok);
    expectSoundPages(doc, file);
    for (const Page &p : readPages(file))
        for (const Word &w : p.words) {
            const std::string &t = w.text;
            EXPECT_EQ(std::count(t.begin(), t.end(), '['), std::count(t.begin(), t.end(), ']'))
                << t;
            if (t.rfind("k", 0) == 0 || t.rfind("ts", 0) == 0) {
                EXPECT_TRUE(t == "kʷʰ" || t == "tsʰ") << t;
            }
        }
}

// Cells and syllabary lines are broken into lines by the writer from one shaping of their text;
// the lines begin where a Pango layout of the same width begins them: after the last place a
// line may break that fits, between characters (and with no hyphen) in a piece wider than the
// width, never inside a cluster, after a space. Text set right to left or holding a line break is
// left to Pango.
TEST(PdfPages, LinesBreakWhereAPangoLayoutBreaksThem)
{
    auto run = [](const std::string &utf8, Face face, bool small = false,
                  Underline underline = Underline::None) {
        publish::Run r{engine::fromUtf8(utf8), face};
        r.small = small;
        r.underline = underline;
        return r;
    };
    std::string long1, mixed;
    for (int i = 0; i < 120; ++i) {
        long1 += i % 3 ? "英" : "郢";
        mixed += i % 4 ? "巴" : "\U00020001";
    }
    const struct {
        const char *name;
        Runs runs;
        double width;
    } cases[] = {
        {"han", {run(long1, Face::Han)}, 40},
        {"extension B among BMP", {run(mixed, Face::Han)}, 47},
        {"tone groups",
         {run("[55]", Face::Ipa), run("巴疤芭笆", Face::Han), run(" [35]", Face::Ipa),
          run("把靶", Face::Han, false, Underline::Single),
          run("钯", Face::Han, false, Underline::Double), run(" [21]", Face::Ipa),
          run(long1, Face::Han)},
         90},
        {"notes with spaces",
         {run("田", Face::Han), run("(地名 和 人名 又 读 作 某)", Face::Han, true),
          run("甜填", Face::Han)},
         30},
        {"word wider than the width", {run("abcdefghijklmnopqrstuvwxyz abc", Face::Ipa)}, 25},
        {"combining marks", {run("ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ɛ̃ŋ̍ŋ̍ŋ̍ŋ̍tʂʰtʂʰtʂʰ", Face::Ipa)}, 12},
        {"a space at the end of a full line", {run("巴巴巴 巴巴巴 巴巴巴 巴巴", Face::Han)}, 31.6},
        {"right to left", {run("巴 שלום עולם 把 مرحبا بالعالم", Face::Ipa)}, 30},
        {"line break in the text", {run("巴疤芭笆\n把靶钯爸霸罢", Face::Han)}, 25},
    };
    const Document doc;
    for (const auto &c : cases) {
        const std::vector<int> pango = detail::pdfLineStarts(doc, c.runs, c.width, true);
        EXPECT_GT(pango.size(), 1u) << c.name;
        EXPECT_EQ(detail::pdfLineStarts(doc, c.runs, c.width, false), pango) << c.name;
    }
}

// A row whose cell holds more lines than a page goes on over the pages between two lines, under
// the head row again; a head row that tall is not repeated. Nothing is lost or drawn twice.
TEST(PdfPages, RowsTallerThanAPageGoOnBetweenLines)
{
    if (!test::haveCommand("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed: the file is not read back";
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += i % 2 ? "巴" : "疤";
    for (const bool tallHead : {false, true}) {
        Document doc;
        doc.blocks.push_back({Block::Kind::Heading, han("a"), {}});
        Block table{Block::Kind::Table, {}, {}};
        table.rows.push_back({han("声"), han(tallHead ? many : "55"), han("35")});
        table.rows.push_back({han("p"), han(tallHead ? "巴" : many), han("把")});
        for (int r = 0; r < 60; ++r)
            table.rows.push_back({han("m"), han("媽"), han("馬" + std::to_string(r))});
        doc.blocks.push_back(std::move(table));
        test::TempDir dir;
        const std::filesystem::path file = dir / "tall.pdf";
        ASSERT_TRUE(writeDocument(doc, Format::Pdf, file).ok);
        EXPECT_GE(readPages(file).size(), 3u);
        expectSoundPages(doc, file);
    }
}

// A table of a quarter of a million rows: thousands of pages, written whole.
TEST(PdfPages, AnyLengthIsWrittenWhole)
{
    if (!test::haveCommand("pdfinfo") || !test::haveCommand("pdftotext"))
        GTEST_SKIP() << "poppler-utils is not installed: the file is not read back";
    Document doc;
    Block table{Block::Kind::Table, {}, {}};
    table.rows.push_back({han("ID"), han("韵")});
    constexpr int rows = 250000;
    for (int r = 1; r <= rows; ++r)
        table.rows.push_back({han(std::to_string(r)), han("a")});
    doc.blocks.push_back(std::move(table));
    test::TempDir dir;
    const std::filesystem::path file = dir / "long.pdf";
    const WriteResult w = writeDocument(doc, Format::Pdf, file);
    ASSERT_TRUE(w.ok) << engine::toUtf8(w.message);
    const auto info = test::commandOutput("pdfinfo " + quoted(file));
    ASSERT_TRUE(info);
    int pages = 0;
    const std::size_t at = info->find("Pages:");
    ASSERT_NE(at, std::string::npos);
    pages = std::stoi(info->substr(at + 6));
    EXPECT_GT(pages, 6000);
    const auto last =
        test::commandOutput("pdftotext -enc UTF-8 -f " + std::to_string(pages) + " -l " +
                            std::to_string(pages) + " " + quoted(file) + " -");
    ASSERT_TRUE(last);
    EXPECT_NE(last->find(std::to_string(rows)), std::string::npos) << *last;
}

// A sink that takes no more fails the writer with its message, never a short file called done.
TEST(PdfPages, AWriteThatFailsFailsTheDocument)
{
    const Document doc = sectionsAndALongTable();
    std::size_t whole = 0;
    ASSERT_TRUE(detail::writePdf(doc, [&whole](const char *, std::size_t n) {
                    whole += n;
                    return true;
                }).ok);
    // Refused half-way through.
    std::size_t taken = 0;
    const detail::ByteSink sink = [&taken, whole](const char *, std::size_t n) {
        if (taken + n > whole / 2)
            return false;
        taken += n;
        return true;
    };
    const RenderResult r = detail::writePdf(doc, sink);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(engine::toUtf8(r.message),
              engine::toUtf8(texts::exportRenderFailed) + formatName(Format::Pdf));
}

// A file that cannot grow (here: past the file size limit, with the signal that would end the
// program ignored) fails the export with the write's message; the target is not created and the
// temporary file is gone.
TEST(PdfPages, AFileThatCannotGrowIsNotReportedSaved)
{
    const Document doc = sectionsAndALongTable();
    test::TempDir dir;
    const std::filesystem::path file = dir / "limited.pdf";
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const WriteResult w = writeDocument(doc, Format::Pdf, file);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(engine::toUtf8(w.message), engine::toUtf8(texts::exportCannotWrite) + file.string());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tongyin::publish
