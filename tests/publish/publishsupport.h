// Helpers of the publication tests: a syllabary from TSV text through steps 2 to 4, the toolkit
// application the PDF writer needs, and the independent readers the files are read back with.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/workflowstate.h"
#include "publish/syllabary.h"
#include "support/testsupport.h"

namespace tongyin::test {

using engine::Text;

// Records of TSV text (header ID zimu sheng yun diao) loaded, analysed, ordered in the order
// step 2 found, and sorted in mode.
inline engine::WorkflowState sortedState(const std::string &tsv, int mode)
{
    engine::WorkflowState state;
    std::istringstream in(tsv);
    std::string line;
    std::getline(in, line);  // the field names
    engine::TextColumn columns[5];
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::size_t at = 0;
        for (engine::TextColumn &column : columns) {
            const std::size_t tab = line.find('\t', at);
            const std::string f =
                line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            at = tab == std::string::npos ? line.size() : tab + 1;
            column.push_back(engine::trimmed(engine::fromUtf8(f)));
        }
    }
    state.table = engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                                     columns[4]);
    engine::SyllableTable &t = state.table;
    const engine::Analysis a = engine::analyseInventories(t);
    EXPECT_EQ(a.status, engine::Analysis::Status::Done);
    engine::readOrderLists(state.orders, a.texts.initials, a.texts.finals, a.texts.tones, u"");
    engine::sortRecords(state, mode);
    return state;
}

inline engine::WorkflowState sortedFile(const std::filesystem::path &tsv, int mode)
{
    return sortedState(readFile(tsv), mode);
}

// The one QGuiApplication of a test program (offscreen, set through ctest). It is never
// destroyed: taking it down among the other statics at exit would crash.
inline void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "publish-test";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// Runs a shell command, returning its standard output; nothing when it failed.
inline std::optional<std::string> commandOutput(const std::string &command)
{
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

inline bool haveCommand(const std::string &name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Debian's own Python (its python3-* packages), whatever python3 comes first on the path.
inline const char *debianPython = "/usr/bin/python3";

inline bool havePythonModule(const std::string &module)
{
    return std::filesystem::exists(debianPython) &&
           std::system((std::string(debianPython) + " -c 'import " + module + "' >/dev/null 2>&1")
                           .c_str()) == 0;
}

inline std::string quoted(const std::filesystem::path &p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The pages of pdftotext's text (pages end with a form feed), each without its page number: the
// last line of the page when it is the page's number. numbered says whether every page ended so.
inline std::vector<std::string> withoutPageNumbers(const std::string &text,
                                                   bool *numbered = nullptr)
{
    std::vector<std::string> pages;
    std::size_t at = 0;
    bool all = true;
    while (at < text.size()) {
        std::size_t end = text.find('\f', at);
        if (end == std::string::npos)
            end = text.size();
        std::string page = text.substr(at, end - at);
        at = end + 1;
        while (!page.empty() && (page.back() == '\n' || page.back() == ' '))
            page.pop_back();
        if (page.empty() && at >= text.size())
            break;
        const std::size_t lineStart = page.rfind('\n');
        const std::string last = page.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
        if (last == std::to_string(pages.size() + 1))
            page.erase(lineStart == std::string::npos ? 0 : lineStart);
        else
            all = false;
        pages.push_back(std::move(page));
    }
    if (numbered)
        *numbered = all && !pages.empty();
    return pages;
}

}  // namespace tongyin::test
