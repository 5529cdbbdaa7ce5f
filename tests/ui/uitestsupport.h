// Tongyin window tests: the application object, answering dialogs, recording messages, and
// the fixtures the workflow tabs read (built-in data, .xlsx workbooks written from text).
#pragma once

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasource/source.h"
#include "datasource/tsvreader.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/messagesink.h"

#include <QTabWidget>

namespace tongyin::test {

// One QApplication for the whole test program (headless unless told otherwise).
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tongyin-ui-test";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // The user's kept choices are the test program's own, in a folder of its own.
        settings_ = std::filesystem::temp_directory_path() /
                    ("tongyin-ui-settings-" + std::to_string(QCoreApplication::applicationPid()));
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               QString::fromStdString(settings_.string()));
        QCoreApplication::setOrganizationName(QStringLiteral("tongyin-test"));
    }
    void TearDown() override
    {
        app_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(settings_, ignored);
    }

private:
    std::unique_ptr<QApplication> app_;
    std::filesystem::path settings_;
};

inline const bool qtEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment), true);

inline QString q(const char *utf8) { return QString::fromUtf8(utf8); }
inline QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Records every message with its details, and the enabled state of the step buttons at that
// moment.
class RecordingSink : public ui::MessageSink {
public:
    using MessageSink::show;
    void show(const QString &text, const QString &detail) override
    {
        messages.push_back(text);
        details.push_back(detail);
        buttonStates.push_back(probe ? probe() : std::vector<bool>{});
    }
    void clear()
    {
        messages.clear();
        details.clear();
        buttonStates.clear();
    }
    std::vector<QString> messages;
    std::vector<QString> details;
    std::vector<std::vector<bool>> buttonStates;
    std::function<std::vector<bool>()> probe;
};

// Answers the file dialog from a queue; an empty answer (or none) is a cancelled dialog.
class ScriptedFiles : public ui::FileChooser {
public:
    std::optional<QString> chooseFile(QWidget *, const QString &filter) override
    {
        filters.push_back(filter);
        QString answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    }
    // Answered from the same queue.
    std::optional<QString> chooseSaveFile(QWidget *parent, const QString &filter,
                                          const QString &suggested) override
    {
        suggestions.push_back(suggested);
        return chooseFile(parent, filter);
    }
    std::deque<QString> answers;
    QStringList filters;
    QStringList suggestions;
};

class ScriptedFonts : public ui::FontChooser {
public:
    std::optional<QFont> chooseFont(QWidget *, const QFont &initial) override
    {
        initials.push_back(initial);
        return answer;
    }
    std::optional<QFont> answer;
    std::vector<QFont> initials;
};

// Where tab 1 reads from: the generated fangyan.mdb, or the text it is generated from.
enum class BuiltInSource { Text, Database };

// Opens the built-in data on the source; false (with the reason) when that data is not
// available in this build.
inline bool openBuiltIn(datasource::Source &builtIn, BuiltInSource source, std::string &why)
{
    if (source == BuiltInSource::Database) {
        if (!std::filesystem::exists(buildDir() / "fangyan.mdb")) {
            why = "fangyan.mdb has not been built in " + buildDir().string();
            return false;
        }
        if (!builtIn.openBuiltIn(buildDir().string()).opened()) {
            why = "fangyan.mdb does not open (the Access reader may not be ready)";
            return false;
        }
        return true;
    }
    builtIn.openWith(
        datasource::tsvFromText(readFile(sourceDir() / "data" / "fangyan.tsv"), u"ziyinku"));
    return true;
}

// The whole window with recorded messages and scripted dialogs.
struct WindowHarness {
    datasource::Source builtIn{datasource::SourceKind::BuiltIn};
    RecordingSink messages;
    ScriptedFiles files;
    ScriptedFonts fonts;
    std::unique_ptr<ui::MainWindow> window;

    WindowHarness()
    {
        window = std::make_unique<ui::MainWindow>(builtIn, messages, files, fonts);
        messages.probe = [this] {
            std::vector<bool> states;
            for (QPushButton *button : window->stepButtons())
                states.push_back(button->isEnabled());
            return states;
        };
    }

    template <class Widget> Widget *find(const char *name) const
    {
        auto *widget = window->findChild<Widget *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char *button) const { find<QPushButton>(button)->click(); }
    ui::WorkflowPanel &panel(ui::DataSourceKind kind) const { return window->panel(kind); }
};

// ---- .xlsx workbooks from text ------------------------------------------------------------

inline std::uint32_t crc32(const std::string &bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of stored (uncompressed) entries.
inline std::string zipStored(const std::vector<std::pair<std::string, std::string>> &entries)
{
    auto put16 = [](std::string &out, unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&](std::string &out, std::uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    std::string body, directory;
    for (const auto &[name, data] : entries) {
        const auto offset = static_cast<std::uint32_t>(body.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        put32(body, 0x04034b50);
        put16(body, 20), put16(body, 0x0800), put16(body, 0), put16(body, 0), put16(body, 0x21);
        put32(body, crc), put32(body, size), put32(body, size);
        put16(body, static_cast<unsigned>(name.size())), put16(body, 0);
        body += name + data;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0x0800);
        put16(directory, 0), put16(directory, 0), put16(directory, 0x21);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, static_cast<unsigned>(name.size()));
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    std::string out = body + directory;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size())),
        put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, static_cast<std::uint32_t>(body.size()));
    put16(out, 0);
    return out;
}

inline std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// A workbook with one sheet; every cell an inline string, the first row the field names.
inline std::string xlsxWorkbook(const std::string &sheetName,
                                const std::vector<std::vector<std::string>> &rows)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                        "<worksheet xmlns=\"" +
                        main + "\"><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string ref =
                std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
            sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + xmlEscaped(rows[r][c]) +
                     "</t></is></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return zipStored({
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                            "<workbook xmlns=\"" +
                                main + "\" xmlns:r=\"" + rel +
                                "\"><sheets>"
                                "<sheet name=\"" +
                                xmlEscaped(sheetName) +
                                "\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

}  // namespace tongyin::test
