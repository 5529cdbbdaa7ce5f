// The window's export against the command line's: tab 1 driven through its five steps and the
// export dialog, saved as plain text, byte for byte what tongyin-cli's export writes from the
// same data with the same options (CR LF line ends, as the window writes them).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextDocument>

#include <cstdlib>

#include "publish/texts.h"
#include "ui/exportdialog.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

struct ExportCase {
    const char *name;
    int mode;
    int what;  // the dialog's item, publish::Contents
    const char *whatName;
    int layout;
    const char *layoutName;
    int notation;
    const char *notationName;
    bool marks;
    const char *title;
};

const ExportCase exportCases[] = {
    {"syllabary_lines", 0, 0, "syllabary", 0, "lines", 0, "asis", true, ""},
    {"syllabary_table_superscript", 2, 0, "syllabary", 1, "table", 1, "superscript", true, ""},
    {"syllabary_circled_no_marks", 5, 0, "syllabary", 0, "lines", 3, "circled", false, "广州话"},
    {"list_letters", 4, 1, "list", 0, "lines", 2, "letters", false, "同音字表"},
    {"inventory", 1, 2, "inventory", 0, "lines", 0, "asis", true, "声韵调"},
    {"combinations", 3, 3, "combinations", 0, "lines", 0, "asis", true, ""},
};

std::string quoted(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Tab 1 on the built-in database beside the program, as tongyin-cli --builtin reads it.
class WindowExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(WindowExport, SavedTextIsTheCommandLinesExport)
{
    const ExportCase &c = GetParam();
    const std::filesystem::path cli = buildDir() / "tongyin-cli";
    if (!std::filesystem::exists(cli))
        GTEST_SKIP() << "tongyin-cli has not been built in " << buildDir();
    WindowHarness h;
    std::string why;
    if (!openBuiltIn(h.builtIn, BuiltInSource::Database, why))
        GTEST_SKIP() << why;
    // The Guangyun as the command line finds it beside itself: both name the tones alike.
    h.window->setMiddleChineseDir(QString::fromStdString(buildDir().string()));
    QSettings().clear();

    h.find<QComboBox>("PXSYDcbbox")->setCurrentIndex(c.mode);
    for (const char *button :
         {"CnnBtn", "AnalysisSYD_Btn", "ReadSortArray_Btn", "Sort_Btn", "Generation_spbBtn"})
        h.click(button);
    h.find<QAction>("ExportMei")->trigger();
    auto *dialog = h.window->findChild<ui::ExportDialog *>();
    ASSERT_NE(dialog, nullptr);
    auto set = [dialog](const char *name, int index) {
        auto *box = dialog->findChild<QComboBox *>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        box->setCurrentIndex(index);
    };
    set("ExportWhat", c.what);
    set("ExportLayout", c.layout);
    set("ExportNotation", c.notation);
    dialog->findChild<QComboBox *>(QStringLiteral("ExportFormat"))->setCurrentText(q("TXT"));
    dialog->findChild<QCheckBox *>(QStringLiteral("ExportMarks"))->setChecked(c.marks);
    dialog->findChild<QLineEdit *>(QStringLiteral("ExportTitle"))->setText(q(c.title));
    TempDir dir;
    const auto fromWindow = dir / "window.txt";
    h.files.answers = {QString::fromStdString(fromWindow.string())};
    h.messages.clear();
    dialog->save();
    ASSERT_EQ(h.messages.messages.size(), 1u);
    ASSERT_TRUE(h.messages.messages[0].startsWith(q(texts::exportSucceeded)))
        << h.messages.messages[0].toStdString();

    const auto fromCli = dir / "cli.txt";
    std::string command =
        quoted(cli.string()) + " --builtin --crlf --mode " + std::to_string(c.mode) +
        " export --format txt --out " + quoted(fromCli.string()) + " --what " + c.whatName +
        " --layout " + c.layoutName + " --notation " + c.notationName +
        (c.marks ? "" : " --no-marks") +
        (std::string(c.title).empty() ? "" : " --title " + quoted(c.title)) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string window = readFile(fromWindow);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window, readFile(fromCli)) << command;
}

INSTANTIATE_TEST_SUITE_P(Options, WindowExport, ::testing::ValuesIn(exportCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tongyin::test
