// Each format written and read back by a reader that this project did not write (python-docx,
// odfpy, openpyxl, Python's HTML parser, poppler's pdftotext and pdffonts, LibreOffice): the
// syllabary's text in the chosen notation, the marks where the reader shows them, the faces.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "publish/comparisondocument.h"
#include "publish/syllabary.h"
#include "publish/writer.h"
#include "publishsupport.h"
#include "support/mcfixture.h"

// Under LeakSanitizer: memory that fontconfig allocates while it reads its configuration, and
// that cairo's PDF surface allocates while it writes the font subsets, never freed by them and
// unreachable from this project's code.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}

namespace tongyin::publish {
namespace {

using test::caseName;
using test::quoted;

const std::filesystem::path readers = test::sourceDir() / "tests" / "publish" / "readers";

// Marks, notes, Han beyond U+FFFF from Extensions B to H, characters that markup escapes, and
// two finals.
const char *fixture = "ID\tzimu\tsheng\tyun\tdiao\n"
                      "1\t诗\ts\ti\t55\n"
                      "2\t史-\ts\ti\t35\n"
                      "3\t试=\ts\ti\t33\n"
                      "4\t尸(~体)\ts\ti\t55\n"
                      "5\t\U00020001\ts\ti\t33\n"
                      "6\t知\tts\ti\t55\n"
                      "7\t□\tts\ti\t35\n"
                      "8\t巴\tp\ta\t55\n"
                      "9\t把\tp\ta\t35\n"
                      "10\t\U0002A700\U0002B740\U0002B820\U0002CEB0\U00030000\U00031350\tp\ta\t21\n"
                      "11\t<&>\"'\\\tp\ta\t21\n";

// Whitespace, the way readers differ most, and a byte order mark left out.
std::string squeezed(std::string_view s)
{
    std::string out;
    if (s.substr(0, 3) == "\xEF\xBB\xBF")
        s.remove_prefix(3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20)
            continue;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The text a reader should find: every heading, line and cell in order. A workbook sets the
// blocks set apart (the legend) on a sheet of their own after the others, which the title heads
// as it does any sheet of lines, and which the first of them names.
std::string expectedText(const Document &doc, Format format = Format::Txt)
{
    std::string out, apart;
    const Block *title = nullptr;
    bool named = false;
    for (const Block &b : doc.blocks) {
        if (b.kind == Block::Kind::Title)
            title = &b;
        const bool aside = format == Format::Xlsx && b.workbook.apart;
        std::string &to = aside ? apart : out;
        if (aside && !named) {
            named = true;
            if (title)
                to += engine::toUtf8(plainText(title->runs));
            continue;
        }
        to += engine::toUtf8(plainText(b.runs));
        for (const auto &row : b.rows)
            for (const Runs &cell : row)
                to += engine::toUtf8(plainText(cell));
    }
    return squeezed(out + apart);
}

std::vector<std::string> cellTexts(const Document &doc, Format format = Format::Txt)
{
    std::vector<std::string> out;
    for (const Block &b : doc.blocks) {
        if (format == Format::Xlsx && b.workbook.apart && b.kind == Block::Kind::Heading)
            continue;  // a workbook's sheet name
        out.push_back(squeezed(engine::toUtf8(plainText(b.runs))));
        for (const auto &row : b.rows)
            for (const Runs &cell : row)
                out.push_back(squeezed(engine::toUtf8(plainText(cell))));
    }
    return out;
}

// The readers that see run styles wrap runs in _{ } ={ } ^{ } ~{ }; the fixtures have no braces.
std::string withoutRunMarks(std::string s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i + 1 < s.size() && s[i + 1] == '{' &&
            std::string_view("_=^~").find(s[i]) != std::string_view::npos) {
            ++i;
            continue;
        }
        if (s[i] != '}')
            out += s[i];
    }
    return out;
}

// Superscript digits as plain ones: the word processors' files raise plain digits, so that a
// user can restyle the tones.
std::string raisedAsPlain(const std::string &utf8)
{
    static const std::pair<const char *, char> digits[] = {
        {"⁰", '0'}, {"¹", '1'}, {"²", '2'}, {"³", '3'}, {"⁴", '4'},
        {"⁵", '5'}, {"⁶", '6'}, {"⁷", '7'}, {"⁸", '8'}, {"⁹", '9'}};
    std::string out = utf8;
    for (const auto &[raised, plain] : digits)
        for (std::size_t at; (at = out.find(raised)) != std::string::npos;)
            out.replace(at, std::string_view(raised).size(), 1, plain);
    return out;
}

bool raisesPlainDigits(Format f)
{
    return f == Format::Docx || f == Format::Odt || f == Format::Rtf;
}

struct Read {
    std::string text;  // the reader's text, FONTS line removed
    std::string fonts;
};

Read splitFonts(std::string out)
{
    Read r;
    const std::size_t at = out.rfind("FONTS:");
    if (at != std::string::npos) {
        r.fonts = out.substr(at + 6);
        out.erase(at);
    }
    r.text = std::move(out);
    return r;
}

// A LibreOffice conversion, with a profile of its own so that test programs running side by
// side do not share one; the converted file, or nothing.
std::optional<std::filesystem::path> officeConverted(const std::filesystem::path &file,
                                                     const test::TempDir &dir, const char *filter,
                                                     const char *extension)
{
    const std::filesystem::path out = dir / "office";
    const std::string command = "soffice -env:UserInstallation=file://" +
                                (dir / "profile").string() + " --headless --convert-to '" + filter +
                                "' --outdir " + quoted(out) + " " + quoted(file) +
                                " >/dev/null 2>&1";
    const std::filesystem::path converted = out / (file.stem().string() + extension);
    // A fresh profile's first start may end after setting the profile up, converting nothing
    // (more often on a loaded machine): the conversion is tried again, up to three times.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (std::system(command.c_str()) == 0 && std::filesystem::exists(converted))
            return converted;
    return std::nullopt;
}

std::optional<std::string> officeText(const std::filesystem::path &file, const test::TempDir &dir)
{
    const auto txt = officeConverted(file, dir, "txt:Text (encoded):UTF8", ".txt");
    if (!txt)
        return std::nullopt;
    return test::readFile(*txt);
}

// How a format is read back; nothing (with the reason in skip) where the reader is absent.
std::optional<Read> readBack(Format f, const std::filesystem::path &file, const test::TempDir &dir,
                             std::string &skip)
{
    auto python = [&](const char *module, const char *script) -> std::optional<Read> {
        if (!test::havePythonModule(module)) {
            skip = std::string("Debian's python3 has no module ") + module;
            return std::nullopt;
        }
        auto out = test::commandOutput(std::string(test::debianPython) + " " +
                                       quoted(readers / script) + " " + quoted(file));
        if (!out)
            return Read{"(the reader failed)", {}};
        return splitFonts(*out);
    };
    switch (f) {
    case Format::Docx:
        return python("docx", "docx_text.py");
    case Format::Odt:
        return python("odf", "odt_text.py");
    case Format::Xlsx:
        return python("openpyxl", "xlsx_text.py");
    case Format::Html:
        return python("html.parser", "html_text.py");
    case Format::Pdf: {
        if (!test::haveCommand("pdftotext") || !test::haveCommand("pdffonts")) {
            skip = "poppler-utils (pdftotext, pdffonts) is not installed";
            return std::nullopt;
        }
        auto text = test::commandOutput("pdftotext -enc UTF-8 " + quoted(file) + " -");
        auto fonts = test::commandOutput("pdffonts " + quoted(file));
        if (!text)
            return Read{"(pdftotext failed)", fonts.value_or("")};
        // The page numbers are the file's own, not the document's text.
        std::string joined;
        for (const std::string &page : test::withoutPageNumbers(*text))
            joined += page + "\n";
        return Read{joined, fonts.value_or("")};
    }
    case Format::Rtf: {
        if (!test::haveCommand("soffice")) {
            skip = "LibreOffice (soffice) is not installed";
            return std::nullopt;
        }
        auto text = officeText(file, dir);
        return Read{text.value_or("(LibreOffice failed)"), {}};
    }
    case Format::Txt:
        return Read{test::readFile(file), {}};
    }
    return std::nullopt;
}

struct Combination {
    Format format;
    Layout layout;
    Notation notation;
};

std::string combinationName(const Combination &c)
{
    static const char *layouts[] = {"lines", "table"};
    static const char *notations[] = {"asis", "superscript", "letters", "circled"};
    return formatName(c.format) + "_" + layouts[static_cast<int>(c.layout)] + "_" +
           notations[static_cast<int>(c.notation)];
}

std::vector<Combination> combinations()
{
    std::vector<Combination> all;
    for (Format f : allFormats)
        for (Layout l : {Layout::Lines, Layout::Table})
            for (Notation n :
                 {Notation::AsIs, Notation::Superscript, Notation::Letters, Notation::Circled})
                all.push_back({f, l, n});
    return all;
}

class ReadBack : public ::testing::TestWithParam<Combination> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(ReadBack, GivesTheSyllabaryInTheNotation)
{
    const Combination c = GetParam();
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.layout = c.layout;
    o.notation = c.notation;
    o.title = u"广州话同音字汇";
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);

    test::TempDir dir;
    const std::filesystem::path file = dir / ("syllabary." + formatName(c.format));
    const WriteResult written = writeDocument(doc, c.format, file);
    ASSERT_TRUE(written.ok) << engine::toUtf8(written.message);

    std::string skip;
    const auto read = readBack(c.format, file, dir, skip);
    if (!read)
        GTEST_SKIP() << skip << ": the file is not read back";
    std::string text = withoutRunMarks(squeezed(read->text));
    std::string expected = expectedText(doc, c.format);
    if (raisesPlainDigits(c.format))
        expected = raisedAsPlain(expected);
    if (c.format == Format::Txt) {
        // Plain text keeps the marks as they are stored.
        for (const char *mark : {"-", "="}) {
            std::size_t at;
            while ((at = text.find(mark)) != std::string::npos)
                text.erase(at, 1);
        }
    }
    if (c.format == Format::Pdf && c.layout == Layout::Table) {
        // pdftotext reads the cells of a table in an order of its own.
        for (const std::string &cell : cellTexts(doc))
            EXPECT_NE(text.find(cell), std::string::npos) << cell << " not in\n" << read->text;
    } else if ((c.format == Format::Docx || c.format == Format::Odt) &&
               c.notation == Notation::Superscript && c.layout == Layout::Lines) {
        // The reader shows the raised digits as ^{…}.
        EXPECT_EQ(text, expected) << read->text;
        EXPECT_NE(squeezed(read->text).find("^{55}"), std::string::npos) << read->text;
    } else if (c.format == Format::Xlsx && c.layout == Layout::Table) {
        // A workbook joins the tables into one, each heading a cell of its rows, the title in the
        // page head.
        for (const std::string &cell : cellTexts(doc, c.format)) {
            if (cell == squeezed(engine::toUtf8(o.title)))
                continue;
            EXPECT_NE(text.find(cell), std::string::npos) << cell << " not in\n" << read->text;
        }
    } else {
        EXPECT_EQ(text, expected) << read->text;
    }

    // The notation itself, spelled out for the lines layout.
    if (c.layout == Layout::Lines) {
        static const std::map<Notation, std::string> line = {
            {Notation::AsIs, "s[55]诗尸(~体)[35]史[33]试\U00020001"},
            {Notation::Superscript, "s⁵⁵诗尸(~体)³⁵史³³试\U00020001"},
            {Notation::Letters, "s˥˥诗尸(~体)˧˥史˧˧试\U00020001"},
            {Notation::Circled, "s①诗尸(~体)②史③试\U00020001"},
        };
        std::string spelled = line.at(c.notation);
        if (raisesPlainDigits(c.format))
            spelled = raisedAsPlain(spelled);
        EXPECT_NE(text.find(spelled), std::string::npos) << read->text;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadBack, ::testing::ValuesIn(combinations()),
                         [](const auto &info) { return combinationName(info.param); });

// The marks as the readers that see run styles report them, and the faces each file names.
class Styles : public ::testing::TestWithParam<Format> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(Styles, MarksAndFacesReachTheReader)
{
    const Format f = GetParam();
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.notation = Notation::Superscript;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    test::TempDir dir;
    const std::filesystem::path file = dir / ("marks." + formatName(f));
    ASSERT_TRUE(writeDocument(doc, f, file).ok);
    std::string skip;
    std::optional<Read> read;
    if (f == Format::Rtf) {
        // LibreOffice reads the RTF and writes it as ODF, which odfpy then reads with its styles.
        if (!test::haveCommand("soffice"))
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: the file is not read back";
        const auto odt = officeConverted(file, dir, "odt", ".odt");
        ASSERT_TRUE(odt) << "LibreOffice did not convert the RTF file";
        read = readBack(Format::Odt, *odt, dir, skip);
    } else {
        read = readBack(f, file, dir, skip);
    }
    if (!read)
        GTEST_SKIP() << skip << ": the file is not read back";
    if (raisesPlainDigits(f)) {
        EXPECT_NE(squeezed(read->text).find("s^{55}诗尸~{(~体)}^{35}_{史}^{33}={试}\U00020001"),
                  std::string::npos)
            << read->text;
    } else if (f != Format::Pdf && f != Format::Xlsx) {
        EXPECT_NE(squeezed(read->text).find("s⁵⁵诗尸~{(~体)}³⁵_{史}³³={试}\U00020001"),
                  std::string::npos)
            << read->text;
    }
    // A PDF names a face by its PostScript name, without spaces.
    const std::string fonts = f == Format::Pdf ? squeezed(read->fonts) : read->fonts;
    for (const char *face : {"Charis", "Noto Serif CJK", "HanaMinB", "BabelStone"}) {
        const std::string name = f == Format::Pdf ? squeezed(face) : std::string(face);
        EXPECT_NE(fonts.find(name), std::string::npos) << read->fonts;
    }
    if (f == Format::Pdf) {
        // Every font of the PDF embedded.
        std::istringstream lines(read->fonts);
        std::string l;
        std::getline(lines, l);
        std::getline(lines, l);
        while (std::getline(lines, l))
            EXPECT_NE(l.find(" yes "), std::string::npos) << l;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Styles,
                         ::testing::Values(Format::Docx, Format::Odt, Format::Pdf, Format::Html,
                                           Format::Xlsx, Format::Rtf),
                         [](const auto &info) { return formatName(info.param); });

// A part of a zip package (DOCX, ODT) as Python's zipfile reads it; the whole file otherwise.
std::string packagePart(const std::filesystem::path &file, const char *part)
{
    if (!*part)
        return test::readFile(file);
    const auto out = test::commandOutput(
        std::string(test::debianPython) + " -c 'import sys, zipfile; sys.stdout.write(zipfile." +
        "ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' " + quoted(file) + " " + part);
    return out.value_or("");
}

// What each file holds for its page furniture, its styles and its rules: the page numbers, the
// running head, headings kept with what follows, the body's leading, named character styles
// with IPA in its own face in every script slot and left unproofed, a settings part, single
// rules (ODT: each cell draws its top and left rules, the last column and row the rest).
TEST(Furniture, EachFormatCarriesIt)
{
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.notation = Notation::Superscript;
    o.runningHead = true;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    PublishOptions t = o;
    t.layout = Layout::Table;
    const Document table =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, t);
    const struct {
        Format format;
        bool table;
        const char *part;
        std::vector<const char *> needles;
    } cases[] = {
        {Format::Docx, false, "word/footer1.xml", {"PAGE"}},
        {Format::Docx, false, "word/header1.xml", {"STYLEREF \"heading 1\""}},
        {Format::Docx, false, "word/settings.xml", {"<w:settings", "w:defaultTabStop"}},
        {Format::Docx,
         false,
         "word/styles.xml",
         {"w:styleId=\"IPA\"", "w:styleId=\"Han\"", "w:styleId=\"Note\"",
          "<w:name w:val=\"白读\"/>", "<w:name w:val=\"文读\"/>", "w:styleId=\"Tone\"",
          "w:styleId=\"SyllabaryLine\"", "<w:keepNext/>", "w:line=\"294\" w:lineRule=\"exact\"",
          "w:ascii=\"Charis SIL\" w:hAnsi=\"Charis SIL\" w:eastAsia=\"Charis SIL\"",
          "<w:noProof/><w:lang w:val=\"zxx\""}},
        {Format::Docx, false, "word/document.xml", {"<w:rStyle w:val=\"Tone\"/>", "<w:tab/>"}},
        {Format::Odt,
         false,
         "styles.xml",
         {"<text:page-number", "<text:chapter", "fo:keep-with-next=\"always\"",
          "fo:line-height=\"14.70pt\"", "style:name=\"IPA\"", "style:display-name=\"白读\"",
          "style:display-name=\"文读\"", "style:name=\"Syllabary_20_Line\"",
          "fo:language=\"zxx\""}},
        {Format::Odt,
         true,
         "content.xml",
         {"style:name=\"Cell\" style:family=\"table-cell\"><style:table-cell-properties "
          "fo:padding=\"0.6mm\" fo:border-top=\"0.5pt solid #000000\" fo:border-left=\"0.5pt "
          "solid #000000\" fo:border-bottom=\"none\" fo:border-right=\"none\"",
          "table:style-name=\"CellRB\""}},
        {Format::Rtf,
         false,
         "",
         {"{\\footer", "\\fldinst PAGE", "{\\header", "\\keepn", "\\sl-294\\slmult0", "\\tqr",
          "\\lang1024\\noproof"}},
        {Format::Html,
         false,
         "",
         {"@bottom-center { content: counter(page)", "string(head)", "break-after: avoid",
          "line-height: 1.40", "class=\"lead\"", "lang=\"und-fonipa\""}},
    };
    if (!test::havePythonModule("zipfile"))
        GTEST_SKIP() << "Debian's python3 is not installed: the packages are not read";
    test::TempDir dir;
    for (const auto &c : cases) {
        const std::filesystem::path file = dir / ("furniture." + formatName(c.format));
        ASSERT_TRUE(writeDocument(c.table ? table : doc, c.format, file).ok);
        const std::string text = packagePart(file, c.part);
        for (const char *needle : c.needles)
            EXPECT_NE(text.find(needle), std::string::npos)
                << formatName(c.format) << " " << c.part << ": " << needle;
    }
    // A tone at the head of a table's column is set at full size, not raised.
    const std::filesystem::path odt = dir / "head.odt";
    ASSERT_TRUE(writeDocument(table, Format::Odt, odt).ok);
    EXPECT_NE(
        packagePart(odt, "content.xml").find("<text:span text:style-name=\"IPA\">55</text:span>"),
        std::string::npos);
}

std::string pageSuffix(PageSize p)
{
    return p == PageSize::A4 ? "_a4" : p == PageSize::B5 ? "_b5" : "_16k";
}

// The page size as poppler and python-docx read it.
class Page : public ::testing::TestWithParam<std::tuple<Format, PageSize>> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(Page, HasTheSizeAskedFor)
{
    const auto [f, page] = GetParam();
    const engine::WorkflowState s = test::sortedState(fixture, 0);
    PublishOptions o;
    o.page = page;
    test::TempDir dir;
    const std::filesystem::path file = dir / ("page." + formatName(f));
    ASSERT_TRUE(
        writeDocument(syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o),
                      f, file)
            .ok);
    const PageMetrics metrics = pageMetrics(page);
    const std::string expected =
        std::to_string(int(metrics.widthMm)) + " x " + std::to_string(int(metrics.heightMm));
    if (f == Format::Pdf) {
        if (!test::haveCommand("pdfinfo"))
            GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed: the file is not read back";
        const auto info = test::commandOutput("pdfinfo " + quoted(file));
        ASSERT_TRUE(info);
        // In points, to a tenth of a millimetre: A4 595.3 x 841.9, B5 498.9 x 708.7, 16开
        // 524.4 x 737.0.
        const std::size_t at = info->find("Page size:");
        ASSERT_NE(at, std::string::npos) << *info;
        double w = 0, h = 0;
        ASSERT_EQ(std::sscanf(info->c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << *info;
        const double mm = 72 / 25.4;
        EXPECT_NEAR(w, metrics.widthMm * mm, 0.3) << *info;
        EXPECT_NEAR(h, metrics.heightMm * mm, 0.3) << *info;
    } else {
        if (!test::havePythonModule("docx"))
            GTEST_SKIP() << "Debian's python3 has no module docx: the file is not read back";
        const auto size =
            test::commandOutput(std::string(test::debianPython) + " " +
                                quoted(readers / "docx_page.py") + " " + quoted(file));
        ASSERT_TRUE(size);
        EXPECT_EQ(squeezed(*size), squeezed(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Page,
                         ::testing::Combine(::testing::Values(Format::Pdf, Format::Docx),
                                            ::testing::Values(PageSize::A4, PageSize::B5,
                                                              PageSize::K16)),
                         [](const auto &info) {
                             return formatName(std::get<0>(info.param)) +
                                    pageSuffix(std::get<1>(info.param));
                         });

// The whole built-in syllabary through the independent readers, character for character.
class BuiltIn : public ::testing::TestWithParam<Format> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(BuiltIn, EveryCharacterReadBack)
{
    const Format f = GetParam();
    const engine::WorkflowState s = test::sortedFile(test::sourceDir() / "data" / "fangyan.tsv", 0);
    PublishOptions o;
    o.notation = Notation::Letters;
    const Document doc =
        syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
    test::TempDir dir;
    const std::filesystem::path file = dir / ("builtin." + formatName(f));
    ASSERT_TRUE(writeDocument(doc, f, file).ok);
    std::string skip;
    const auto read = readBack(f, file, dir, skip);
    if (!read)
        GTEST_SKIP() << skip << ": the file is not read back";
    std::string text = withoutRunMarks(squeezed(read->text));
    std::string expected = expectedText(doc, f);
    EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, BuiltIn,
                         ::testing::Values(Format::Docx, Format::Odt, Format::Pdf, Format::Xlsx,
                                           Format::Rtf),
                         [](const auto &info) { return formatName(info.param); });

// The 古今对照 tables of a small dialect, forward (list, grid, notes) and reversed, through the
// same readers.
class ComparisonReadBack : public ::testing::TestWithParam<Format> {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_P(ComparisonReadBack, EveryTableReadsBack)
{
    const Format f = GetParam();
    const auto table = test::dialectTable(test::miniDialect);
    const auto book =
        std::make_shared<history::Guangyun>(history::Guangyun::fromText(test::miniGuangyun));
    const history::Matching m =
        history::matchRecords(table, book, history::Variants::fromText(test::miniVariants));
    engine::OrderLists orders;
    orders.initialOrder = {u"t", u"tʰ", u"ts", u"tsʰ"};
    orders.finalOrder = {u"oŋ", u"œŋ"};
    orders.toneOrder = {u"55", u"21", u"35", u"33", u"22"};
    for (history::TableKind kind :
         {history::TableKind::Initials, history::TableKind::Finals, history::TableKind::Tones}) {
        const Document doc = comparisonDocument(table, orders, m, kind, {});
        test::TempDir dir;
        const std::filesystem::path file = dir / ("mc." + formatName(f));
        ASSERT_TRUE(writeDocument(doc, f, file).ok);
        std::string skip;
        const auto read = readBack(f, file, dir, skip);
        if (!read)
            GTEST_SKIP() << skip << ": the file is not read back";
        const std::string text = withoutRunMarks(squeezed(read->text));
        if (f == Format::Pdf) {
            for (const std::string &cell : cellTexts(doc))
                EXPECT_NE(text.find(cell), std::string::npos) << cell << " not in\n" << read->text;
        } else {
            EXPECT_EQ(text, expectedText(doc)) << read->text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ComparisonReadBack, ::testing::ValuesIn(allFormats),
                         [](const auto &info) { return formatName(info.param); });

}  // namespace
}  // namespace tongyin::publish
