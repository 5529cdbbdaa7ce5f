// The lines layout as the PDF sets it, measured on the page as poppler reads it: the middle-key
// values in a column of their own, never touching the tone that follows, and wrapped lines
// hanging at the column's edge.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "publish/syllabary.h"
#include "publish/writer.h"
#include "publishsupport.h"

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}

namespace tongyin::publish {
namespace {

struct Word {
    double x0, y0, x1, y1;
    std::string text;
};

// Every word of the file with its box (pdftotext -bbox), page by page.
std::vector<std::vector<Word>> pageWords(const std::filesystem::path &file)
{
    std::vector<std::vector<Word>> pages;
    const auto out = test::commandOutput("pdftotext -enc UTF-8 -bbox " + test::quoted(file) + " -");
    if (!out)
        return pages;
    static const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                 "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>");
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.find("<page ") != std::string::npos)
            pages.emplace_back();
        else if (!pages.empty() && std::regex_search(line, m, word))
            pages.back().push_back(
                {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return pages;
}

class Journal : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
};

TEST_F(Journal, LinesHaveALeadColumnAndHang)
{
    if (!test::haveCommand("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed: the file is not read back";
    const engine::WorkflowState s = test::sortedFile(test::sourceDir() / "data" / "fangyan.tsv", 0);
    for (const Notation n : {Notation::AsIs, Notation::Superscript, Notation::Letters}) {
        PublishOptions o;
        o.notation = n;
        o.legend = false;
        const Document doc =
            syllabaryDocument(s.sorted, engine::SortMode::FinalInitialTone, s.orders, o);
        std::set<std::string> leads;
        for (const Block &b : doc.blocks) {
            if (b.leadRuns > 0)
                leads.insert(engine::toUtf8(plainText(Runs(b.runs.begin(), b.runs.begin() + 1))));
        }
        test::TempDir dir;
        const auto file = dir / "lines.pdf";
        ASSERT_TRUE(writeDocument(doc, Format::Pdf, file).ok);
        const auto pages = pageWords(file);
        ASSERT_GT(pages.size(), 3u);
        const double em = doc.bodyPoints;
        double column = 0;  // where the groups begin: the same on every line of every page
        std::size_t wrapped = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const auto &words = pages[p];
            ASSERT_FALSE(words.empty());
            for (std::size_t i = 0; i + 1 < words.size(); ++i) {
                const Word &w = words[i], &next = words[i + 1];
                const bool sameLine = std::abs(w.y0 - next.y0) < 1;
                if (leads.count(w.text) && sameLine && next.x0 > w.x1) {
                    // A lead: its right edge half an em (less the face's side bearing) before
                    // the column, the groups at the column.
                    if (column == 0)
                        column = next.x0;
                    EXPECT_NEAR(next.x0, column, 1.0) << w.text << " " << next.text;
                    EXPECT_GT(next.x0 - w.x1, 0.3 * em) << w.text << " touches " << next.text;
                } else if (!sameLine && column > 0 && next.x0 > column - 1 &&
                           next.x0 < column + 1 && !leads.count(next.text)) {
                    ++wrapped;  // a line that starts at the column: a wrapped line hanging there
                }
            }
        }
        EXPECT_GT(column, 0.0);
        EXPECT_GT(wrapped, 0u) << "no wrapped line hangs at the column";
    }
}

}  // namespace
}  // namespace tongyin::publish
