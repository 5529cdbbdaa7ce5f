#include "app/cli.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <ostream>

#include "app/texts.h"
#include "check/datacheck.h"
#include "check/reflexexceptions.h"
#include "check/report.h"
#include "check/severalreadings.h"
#include "datasource/datafiles.h"
#include "datasource/names.h"
#include "datasource/query.h"
#include "datasource/source.h"
#include "engine/conventionalorder.h"
#include "engine/inventorytables.h"
#include "engine/splitreadings.h"
#include "engine/workflowstate.h"
#include "history/comparison.h"
#include "history/matching.h"
#include "history/surveylist.h"
#include "history/texts.h"
#include "history/toneorder.h"
#include "publish/comparisondocument.h"
#include "publish/export.h"
#include "publish/inventorydocument.h"
#include "publish/surveydocument.h"

#ifndef TONGYIN_VERSION
#error "the build gives the project's version"
#endif

namespace tongyin::cli {

using datasource::SourceKind;
using engine::Text;
using engine::TextView;

namespace {

// Raised while the command line is read; ends in the usage text and status 2.
struct UsageError {
    Text detail;
};

Text text(TextView fixed, const std::string &value = {})
{
    return Text(fixed) + engine::fromUtf8(value);
}

enum class Command {
    Tables,
    Fields,
    Analyse,
    Orders,
    Sort,
    Vertical,
    Check,
    Export,
    Inventory,
    Combinations,
    McMatch,
    McTable,
    SurveyList
};

struct CommandName {
    const char *name;
    Command command;
};
constexpr CommandName commands[] = {
    {"tables", Command::Tables},
    {"fields", Command::Fields},
    {"analyse", Command::Analyse},
    {"orders", Command::Orders},
    {"sort", Command::Sort},
    {"vertical", Command::Vertical},
    {"check", Command::Check},
    {"export", Command::Export},
    {"inventory", Command::Inventory},
    {"combinations", Command::Combinations},
    {"mc-match", Command::McMatch},
    {"mc-table", Command::McTable},
    {"survey-list", Command::SurveyList},
};

// What `export` writes and where; the first export option given is kept for the usage error
// of another command.
struct ExportRequest {
    std::optional<publish::Format> format;
    std::optional<std::string> formatText;  // --format as given: survey-list has formats of its own
    std::optional<std::string> out;         // a path stays in the system's bytes
    publish::PublishOptions options;
    std::string firstOption;
    // --what as given: mc-table reads it too, so it is resolved once the command is known.
    std::optional<std::string> what;
    std::string firstOtherOption;                  // the first export option other than --what
    std::vector<std::string> given;                // every export option, in the order given
    std::optional<history::TableKind> comparison;  // --what mc-initials|mc-finals|mc-tones
};

// The command line, every text already converted.
struct Options {
    bool help = false;
    bool version = false;
    std::optional<SourceKind> source;
    std::string file;  // a path stays in the system's bytes
    std::optional<Text> table;
    datasource::ChosenFields fields = {u"ID", u"zimu", u"sheng", u"yun", u"diao"};
    bool rowIds = false;
    // What an empty initial is read as when loaded (--zero-initial); nothing: left empty.
    std::optional<Text> zeroInitial;
    // The initials, finals and tones boxes: a text, or "@" and the path of a file holding it.
    std::array<std::optional<std::string>, 3> boxes;
    int mode = 0;
    std::optional<int> verticalMode;
    bool crlf = false;
    bool conventional = false;  // orders --conventional
    bool marks = false;         // check --marks
    ExportRequest exported;
    std::optional<Text> mcField;  // the field of explicit Guangyun positions
    bool reverse = false;         // mc-table --reverse
    history::TableKind mcTable = history::TableKind::Initials;
    // survey-list: where its characters come from, the first such option (for the usage error),
    // and whether only the readings the records use are kept.
    enum class SurveySet { None, Chars, Gb2312, Big5, Guangyun, Records };
    SurveySet surveySet = SurveySet::None;
    std::string charsValue;  // --chars, as for the order boxes: a text or @FILE
    std::string firstSurveyOption;
    bool usedOnly = false;
    bool splitReadings = false;  // a cell of several readings (tsʰ/s) made into records
    std::optional<publish::SurveyFormat> surveyFormat;
    Command command = Command::Tables;
};

int parseMode(const std::string &value)
{
    int n = 0;
    const char *end = value.data() + value.size();
    auto [p, ec] = std::from_chars(value.data(), end, n);
    if (ec == std::errc() && p == end && n >= 0 && n < engine::sortModeCount)
        return n;
    if (auto byLabel = engine::sortModeFromLabel(engine::fromUtf8(value)))
        return *byLabel;
    throw UsageError{text(texts::cliUnknownMode, value)};
}

datasource::ChosenFields parseFields(const std::string &list)
{
    datasource::ChosenFields fields;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        const std::size_t comma = list.find(',', start);
        if (i == fields.size())
            throw UsageError{text(texts::cliFiveFields)};
        fields[i] = engine::fromUtf8(list.substr(start, comma - start));
        if (comma == std::string::npos) {
            if (i + 1 != fields.size())
                throw UsageError{text(texts::cliFiveFields)};
            return fields;
        }
        start = comma + 1;
    }
}

template <class T>
T named(const std::string &option, const std::string &value,
        std::optional<T> (*fromName)(std::string_view))
{
    if (const std::optional<T> v = fromName(value))
        return *v;
    throw UsageError{text(texts::cliBadValueBefore, option) + text(texts::cliBadValueAfter, value)};
}

// A number of an option, from low to high.
double number(const std::string &option, const std::string &value, double low, double high)
{
    double v = 0;
    const char *end = value.data() + value.size();
    auto [p, ec] = std::from_chars(value.data(), end, v);
    if (ec != std::errc() || p != end || !(v >= low && v <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g and %g", low, high);
        throw UsageError{text(texts::cliNumberBefore, option) + text(texts::cliNumberRange, range) +
                         text(texts::cliBadValueAfter, value)};
    }
    return v;
}

// An option of `export`; false when a is none of them. value() takes the option's value.
template <class Value> bool exportOption(const std::string &a, Value &&value, ExportRequest &e)
{
    publish::PublishOptions &p = e.options;
    if (a == "--format") {
        e.formatText = value();
        e.format = publish::formatFromName(*e.formatText);
    } else if (a == "--out")
        e.out = value();
    else if (a == "--what")
        e.what = value();
    else if (a == "--layout")
        p.layout = named(a, value(), publish::layoutFromName);
    else if (a == "--notation")
        p.notation = named(a, value(), publish::notationFromName);
    else if (a == "--no-marks")
        p.marks = false;
    else if (a == "--title")
        p.title = engine::fromUtf8(value());
    else if (a == "--page")
        p.page = named(a, value(), publish::pageFromName);
    else if (a == "--body-size")
        p.bodyPoints = number(a, value(), 6, 24);
    else if (a == "--leading")
        p.leading = number(a, value(), 1, 3);
    else if (a == "--running-head")
        p.runningHead = true;
    else if (a == "--no-legend")
        p.legend = false;
    else if (a == "--han-region")
        p.region = named(a, value(), publish::regionFromName);
    else if (a == "--finals-by-nucleus")
        p.finalsByNucleus = true;
    else if (a == "--cells")
        p.cells = named(a, value(), publish::cellsFromName);
    else if (a == "--tone-names")
        p.toneNames = engine::fromUtf8(value());
    else
        return false;
    if (e.firstOption.empty())
        e.firstOption = a;
    e.given.push_back(a);
    if (e.firstOtherOption.empty() && a != "--what")
        e.firstOtherOption = a;
    return true;
}

std::optional<history::TableKind> comparisonKind(std::string_view name, std::string_view prefix)
{
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name == "initials")
        return history::TableKind::Initials;
    if (name == "finals")
        return history::TableKind::Finals;
    if (name == "tones")
        return history::TableKind::Tones;
    return std::nullopt;
}

// survey-list's own checks, once the command is known.
void checkSurveyList(Options &o)
{
    if (o.command != Command::SurveyList) {
        if (!o.firstSurveyOption.empty())
            throw UsageError{text({}, o.firstSurveyOption) + Text(texts::cliOnlyForSurveyList)};
        return;
    }
    const ExportRequest &e = o.exported;
    for (const std::string &a : e.given)
        if (a != "--format" && a != "--out" && a != "--title" && a != "--page")
            throw UsageError{text({}, a) + Text(texts::cliOnlyForExport)};
    if (!o.source) {
        if (o.surveySet == Options::SurveySet::Records)
            throw UsageError{text({}, "--from-records") + Text(texts::cliSurveyNeedsSource)};
        if (o.usedOnly)
            throw UsageError{text({}, "--used-only") + Text(texts::cliSurveyNeedsSource)};
        if (o.surveySet == Options::SurveySet::None)
            throw UsageError{text(texts::cliSurveyNeedsSet)};
    }
    if (!e.formatText)
        throw UsageError{text(texts::cliSurveyNeedsFormat)};
    o.surveyFormat = publish::surveyFormatFromName(*e.formatText);
    if (!o.surveyFormat)
        throw UsageError{text(texts::cliSurveyUnknownFormat, *e.formatText)};
    if (!e.out || e.out->empty())
        throw UsageError{text(texts::cliSurveyNeedsOut)};
}

// export's own checks, once the command is known.
void checkExport(Options &o)
{
    ExportRequest &e = o.exported;
    if (e.formatText && !e.format && o.command != Command::SurveyList)
        throw UsageError{text(texts::cliBadValueBefore, "--format") +
                         text(texts::cliBadValueAfter, *e.formatText)};
    if (o.reverse && o.command != Command::McTable)
        throw UsageError{text(texts::cliOnlyForMcTable)};
    if (o.mcField && o.command != Command::McMatch && o.command != Command::McTable &&
        o.command != Command::Check && o.command != Command::Export &&
        o.command != Command::SurveyList)
        throw UsageError{text(texts::cliMcFieldNotHere)};
    if (o.command == Command::McTable) {
        if (!e.firstOtherOption.empty())
            throw UsageError{text({}, e.firstOtherOption) + Text(texts::cliOnlyForExport)};
        if (!e.what)
            throw UsageError{text(texts::cliMcTableNeedsWhat)};
        const auto kind = comparisonKind(*e.what, "");
        if (!kind)
            throw UsageError{text(texts::cliBadValueBefore, "--what") +
                             text(texts::cliBadValueAfter, *e.what)};
        o.mcTable = *kind;
        return;
    }
    if (o.command == Command::Export && e.what) {
        e.comparison = comparisonKind(*e.what, "mc-");
        if (!e.comparison)
            e.options.contents = named(std::string("--what"), *e.what, publish::contentsFromName);
    }
    if (o.command == Command::SurveyList)
        return;
    if (o.command != Command::Export) {
        if (!e.firstOption.empty())
            throw UsageError{text({}, e.firstOption) + Text(texts::cliOnlyForExport)};
        return;
    }
    if (!e.format)
        throw UsageError{text(texts::cliExportNeedsFormat)};
    if (!e.out || e.out->empty())
        throw UsageError{text(texts::cliExportNeedsOut)};
}

Options parse(const std::vector<std::string> &args)
{
    Options o;
    std::optional<std::string> command;
    auto setSource = [&](SourceKind kind, std::string file) {
        if (o.source)
            throw UsageError{text(texts::cliOneSource)};
        o.source = kind;
        o.file = std::move(file);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> const std::string & {
            if (i + 1 >= args.size())
                throw UsageError{text({}, a) + Text(texts::cliNeedsValue)};
            return args[++i];
        };
        if (a == "--help") {
            o.help = true;
            return o;
        } else if (a == "--version") {
            o.version = true;
            return o;
        } else if (a == "--tsv") {
            setSource(SourceKind::Text, value());
        } else if (a == "--access") {
            setSource(SourceKind::Access, value());
        } else if (a == "--excel") {
            setSource(SourceKind::Excel, value());
        } else if (a == "--builtin") {
            setSource(SourceKind::BuiltIn, {});
        } else if (a == "--table") {
            o.table = engine::fromUtf8(value());
        } else if (a == "--fields") {
            o.fields = parseFields(value());
        } else if (a == "--row-ids") {
            o.rowIds = true;
        } else if (a == "--zero-initial") {
            // Loaded values are trimmed; so is the sign that stands in for an empty one.
            o.zeroInitial = engine::trimmed(engine::fromUtf8(value()));
            if (o.zeroInitial->empty())
                throw UsageError{text(texts::cliZeroInitialBlank)};
        } else if (a == "--initials") {
            o.boxes[0] = value();
        } else if (a == "--finals") {
            o.boxes[1] = value();
        } else if (a == "--tones") {
            o.boxes[2] = value();
        } else if (a == "--mode") {
            o.mode = parseMode(value());
        } else if (a == "--vertical-mode") {
            o.verticalMode = parseMode(value());
        } else if (a == "--crlf") {
            o.crlf = true;
        } else if (a == "--conventional") {
            o.conventional = true;
        } else if (a == "--marks") {
            o.marks = true;
        } else if (a == "--mc-field") {
            o.mcField = engine::fromUtf8(value());
        } else if (a == "--reverse") {
            o.reverse = true;
        } else if (a == "--chars" || a == "--set" || a == "--from-records") {
            if (o.surveySet != Options::SurveySet::None)
                throw UsageError{text(texts::cliSurveyOneSet)};
            if (o.firstSurveyOption.empty())
                o.firstSurveyOption = a;
            if (a == "--from-records") {
                o.surveySet = Options::SurveySet::Records;
            } else if (a == "--chars") {
                o.surveySet = Options::SurveySet::Chars;
                o.charsValue = value();
            } else {
                const std::string &name = value();
                o.surveySet = name == "gb2312-1"   ? Options::SurveySet::Gb2312
                              : name == "big5-1"   ? Options::SurveySet::Big5
                              : name == "guangyun" ? Options::SurveySet::Guangyun
                                                   : Options::SurveySet::None;
                if (o.surveySet == Options::SurveySet::None)
                    throw UsageError{text(texts::cliSurveyUnknownSet, name)};
            }
        } else if (a == "--split-readings") {
            o.splitReadings = true;
        } else if (a == "--used-only") {
            o.usedOnly = true;
            if (o.firstSurveyOption.empty())
                o.firstSurveyOption = a;
        } else if (exportOption(a, value, o.exported)) {
            // taken as an option of export
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{text(texts::cliUnknownOption, a)};
        } else if (command) {
            throw UsageError{text(texts::cliOneCommand)};
        } else {
            command = a;
        }
    }
    if (!o.source && command != "survey-list")
        throw UsageError{text(texts::cliNoSource)};
    if (!command)
        throw UsageError{text(texts::cliNoCommand)};
    bool known = false;
    for (const CommandName &c : commands)
        if (*command == c.name) {
            o.command = c.command;
            known = true;
        }
    if (!known)
        throw UsageError{text(texts::cliUnknownCommand, *command)};
    const bool needsTable = o.source && o.command != Command::Tables &&
                            *o.source != SourceKind::BuiltIn && *o.source != SourceKind::Text;
    if (needsTable && !o.table)
        throw UsageError{text(texts::cliNeedsTable)};
    if (o.conventional && o.command != Command::Orders)
        throw UsageError{text(texts::cliOnlyForOrders)};
    if (o.marks && o.command != Command::Check)
        throw UsageError{text(texts::cliOnlyForCheck)};
    checkSurveyList(o);
    checkExport(o);
    return o;
}

// A box's text: the argument itself, or the UTF-8 file that "@PATH" names (a BOM skipped). A
// file that cannot be read, a folder, a device or a file past the limit is a usage error.
Text boxText(const std::string &value, std::size_t maxBytes)
{
    if (value.empty() || value[0] != '@')
        return engine::fromUtf8(value);
    const std::string path = value.substr(1);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        throw UsageError{text(texts::cliOrderFileNotAFile, path)};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError{text(texts::cliCannotReadOrderFile, path)};
    std::string bytes;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxBytes)
            throw UsageError{text(texts::cliOrderFileTooLarge, path)};
    }
    if (in.bad())
        throw UsageError{text(texts::cliCannotReadOrderFile, path)};
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    return engine::fromUtf8(bytes);
}

// Output: the engine's CR LF line ends as LF (or CR LF with --crlf), one break at the end.
class Printer {
public:
    Printer(std::ostream &out, bool crlf) : out_(out), newline_(crlf ? "\r\n" : "\n") {}
    void line(TextView text)
    {
        const std::string utf8 = engine::toUtf8(text);
        std::string converted;
        converted.reserve(utf8.size() + 16);
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                converted += newline_;
                ++i;
            } else {
                converted.push_back(utf8[i]);
            }
        }
        converted += newline_;
        out_ << converted;
    }
    // A text already in UTF-8, converted in place and written at once.
    void lineUtf8(std::string &&utf8)
    {
        if (newline_[1] == '\0') {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < utf8.size(); ++i) {
                if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                    continue;  // the LF that follows is the line end
                utf8[kept++] = utf8[i];
            }
            utf8.resize(kept);
        }
        utf8 += newline_;
        out_.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    }

private:
    std::ostream &out_;
    const char *newline_;
};

void message(std::ostream &err, TextView text) { err << engine::toUtf8(text) << '\n'; }

// Where --builtin finds its database, as the window's about tab says it.
void printDataLocation(std::ostream &out, const std::string &executableDir)
{
    const std::string name = engine::toUtf8(texts::builtInFileName);
    if (const std::optional<std::string> path = datasource::findDataFile(executableDir, name)) {
        out << engine::toUtf8(texts::cliBuiltInDatabase) << *path << '\n';
        return;
    }
    out << engine::toUtf8(texts::cliBuiltInDatabaseMissing);
    const std::vector<std::string> folders = datasource::dataFolders(executableDir);
    for (std::size_t i = 0; i < folders.size(); ++i)
        out << (i == 0 ? "" : ", ") << folders[i] << '/';
    out << '\n';
}

// A typed name as the source knows it: exactly as typed when the source has it so; blanks at
// either end are dropped only when that makes the name of no table or field at all.
Text typedName(const Text &typed, const std::vector<Text> &known)
{
    const Text trimmed = engine::trimmed(typed);
    if (trimmed == typed || datasource::findName(known, typed))
        return typed;
    return trimmed;
}

bool isBuiltInChoice(TextView table, const datasource::ChosenFields &chosen)
{
    if (table != texts::builtInTable)
        return false;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i] != texts::builtInFields[i])
            return false;
    return true;
}

// One run of a command: the source opened once, steps 1 and 2 shared by the four commands that
// work on records, then the command's own steps.
class Session {
public:
    Session(const Options &o, std::ostream &out, std::ostream &err, const Limits &limits)
        : o_(o), print_(out, o.crlf), err_(err), limits_(limits),
          source_(o.source.value_or(SourceKind::BuiltIn))
    {
        // Order texts are read before anything runs, so that a missing @FILE is a usage error.
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (o.boxes[i])
                boxes_[i] = boxText(*o.boxes[i], limits.maxOrderFileBytes);
    }

    int run(const std::string &executableDir)
    {
        executableDir_ = executableDir;
        if (o_.command == Command::SurveyList && !o_.source)
            return surveyList();
        if (!open(executableDir))
            return exitSourceFailed;
        switch (o_.command) {
        case Command::Tables:
            return tables();
        case Command::Fields:
            return fields();
        case Command::Analyse:
            return analyse();
        case Command::Orders:
            return orders();
        case Command::Sort:
            return sort();
        case Command::Check:
            return check();
        case Command::Export:
            return exportFile();
        case Command::Inventory:
            return inventory();
        case Command::Combinations:
            return combinations();
        case Command::McMatch:
            return mcMatch();
        case Command::McTable:
            return mcTable();
        case Command::SurveyList:
            return surveyList();
        case Command::Vertical:
            break;
        }
        return vertical();
    }

private:
    // The source opened as its window panel opens it; a failure prints the panel's fixed
    // message and, on the next line, its reason.
    bool open(const std::string &executableDir)
    {
        datasource::OpenOutcome outcome;
        switch (*o_.source) {
        case SourceKind::BuiltIn:
            outcome = source_.openBuiltIn(executableDir);
            break;
        case SourceKind::Access:
        case SourceKind::Excel:
            outcome = source_.openFile(engine::fromUtf8(o_.file));
            break;
        case SourceKind::Text:
            outcome = source_.openText(o_.file, limits_.text);
            break;
        }
        if (outcome.opened())
            return true;
        if (!outcome.message.empty())
            message(err_, outcome.message);
        if (outcome.reason)
            message(err_, outcome.message.empty()
                              ? outcome.reason->message()
                              : Text(texts::cliReason) + outcome.reason->message());
        return false;
    }

    // --table, or without it the built-in table or the one table of a text source.
    Text table()
    {
        if (o_.table) {
            if (engine::trimmed(*o_.table) == *o_.table)
                return *o_.table;
            return typedName(*o_.table, source_.connection().tableNames());
        }
        if (*o_.source == SourceKind::BuiltIn)
            return Text(texts::builtInTable);
        const std::vector<Text> names = source_.connection().tableNames();
        return names.empty() ? Text() : names.front();
    }

    int listed(const std::vector<Text> &names)
    {
        for (const Text &name : names)
            print_.line(name);
        return exitDone;
    }

    int tables()
    {
        try {
            return listed(source_.tables());
        } catch (const engine::DataError &e) {
            message(err_, e.message());
            return exitSourceFailed;
        }
    }

    int fields()
    {
        try {
            return listed(source_.fields(table()));
        } catch (const engine::DataError &e) {
            message(err_, e.message());
            return exitSourceFailed;
        }
    }

    // Steps 1 and 2; false once step 1 has failed and said why.
    bool load()
    {
        Text name;
        datasource::ChosenFields chosen = o_.fields;
        try {
            name = table();
            bool blanks = false;
            for (const Text &f : chosen)
                blanks = blanks || engine::trimmed(f) != f;
            if (blanks) {
                const std::vector<Text> known = source_.fields(name);
                for (Text &f : chosen)
                    f = typedName(f, known);
            }
        } catch (const engine::DataError &) {
            // The load names what is missing.
        }
        datasource::LoadPlan plan = source_.loadPlan(name, chosen);
        // The built-in table loads by its own plan; another table or other fields typed for it
        // are looked up as in any Access file, and refused as there when it has none such.
        if (*o_.source == SourceKind::BuiltIn && !isBuiltInChoice(name, chosen))
            plan = {datasource::accessLoadQuery(name, chosen[0]),
                    {chosen[0], chosen[1], chosen[2], chosen[3], chosen[4]},
                    engine::IdRule::Field};
        if (o_.rowIds)
            plan.idRule = engine::IdRule::RowNumber;
        datasource::Query query(&source_.connection());
        query.setStreaming(true);  // no grid shows the rows here
        const auto loaded =
            engine::connectAndLoad(state_.table, query, plan.queryText, plan.fields, plan.idRule);
        if (!loaded.ok) {
            message(err_, loaded.message);
            return false;
        }
        if (o_.mcField && !readExplicitPositions(plan))
            return false;
        if (o_.splitReadings) {
            const engine::SplitReadings split = engine::splitReadings(state_.table);
            if (!split.origin.empty() && !explicit_.empty()) {
                std::vector<Text> spread;
                spread.reserve(split.origin.size());
                for (std::uint32_t r : split.origin)
                    spread.push_back(explicit_[r]);
                explicit_ = std::move(spread);
            }
        }
        // No grid shows the rows here: give their memory back before the later steps need
        // some.
        query.close();
        source_.connection().close();
        if (o_.zeroInitial)
            engine::readEmptyInitialsAs(state_.table, *o_.zeroInitial);
        analysis_ = engine::analyseInventories(state_.table);
        return true;
    }

    // The values of --mc-field, one per record, read by a second walk of the same query.
    bool readExplicitPositions(const datasource::LoadPlan &plan)
    {
        struct Collect : engine::RecordCursor::RowSink {
            std::vector<Text> *values;
            void row(const TextView *cells) override { values->emplace_back(cells[0]); }
            void partialRow(const TextView *, std::size_t) override {}
        } collect;
        collect.values = &explicit_;
        explicit_.reserve(state_.table.size());
        try {
            datasource::Query query(&source_.connection());
            query.setStreaming(true);
            query.setText(plan.queryText);
            query.open();
            const Text name = *o_.mcField;
            const TextView names[] = {name};
            query.walk(names, 1, collect);
        } catch (const engine::DataError &e) {
            message(err_, e.message());
            return false;
        }
        explicit_.resize(state_.table.size());
        return true;
    }

    // The records matched to the Guangyun beside the program; false, having said why, when the
    // book cannot be read.
    // The names the documents give the tones without --tone-names: the 调类 the Guangyun gives
    // them, where it is at hand and places enough of the records; else none, silently.
    Text categoryToneNames()
    {
        if (!history::middleChineseData(executableDir_).book)
            return {};
        if (matching_.records.size() != state_.table.size() && !match())
            return {};
        return history::toneCategoryNames(state_.table, state_.orders.toneOrder, matching_);
    }

    bool match()
    {
        const history::MiddleChineseData data = history::middleChineseData(executableDir_);
        if (!data.book) {
            message(err_, data.why);
            return false;
        }
        history::MatchInput input;
        if (o_.mcField)
            input.explicitValues = &explicit_;
        matching_ = history::matchRecords(state_.table, data.book, *data.variants, input);
        return true;
    }

    // Record numbers in ID order: IDs of digits by their number, before any other ID, which
    // goes by its text; equal IDs keep the load order.
    std::vector<std::uint32_t> idOrder() const
    {
        const engine::RecordStore &store = state_.table.store();
        std::vector<std::uint32_t> order(state_.table.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        auto numeric = [](TextView id) {
            id = engine::trimmedView(id);
            if (id.empty())
                return false;
            for (char16_t c : id)
                if (c < u'0' || c > u'9')
                    return false;
            return true;
        };
        auto digits = [](TextView id) {
            id = engine::trimmedView(id);
            const std::size_t lead = std::min(id.find_first_not_of(u'0'), id.size() - 1);
            return id.substr(lead);
        };
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const TextView x = store.id(a), y = store.id(b);
            const bool nx = numeric(x), ny = numeric(y);
            if (nx != ny)
                return nx;
            if (!nx)
                return x < y;
            const TextView dx = digits(x), dy = digits(y);
            return dx.size() != dy.size() ? dx.size() < dy.size() : dx < dy;
        });
        return order;
    }

    int mcMatch()
    {
        if (!load())
            return exitSourceFailed;
        if (!match())
            return exitSourceFailed;
        const engine::RecordStore &store = state_.table.store();
        engine::Utf8Writer out;
        out.reserve(store.size() * 48);
        Text line;
        auto clean = [&](TextView v) {
            for (char16_t c : v)
                line += c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c;
        };
        const std::vector<std::uint32_t> order = idOrder();
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::uint32_t r = order[k];
            const history::RecordMatch &m = matching_.records[r];
            line.clear();
            clean(store.id(r));
            line += u'\t';
            clean(store.character(r));
            line += u'\t';
            line += texts::matchHowNames[static_cast<std::size_t>(m.how)];
            line += u'\t';
            if (m.position != history::Guangyun::noPosition)
                line += matching_.info(m.position).text;
            line += u'\t';
            for (std::uint32_t i = 0; i < m.candidateCount; ++i) {
                if (i > 0)
                    line += u' ';
                line += matching_.info(matching_.candidates[m.firstCandidate + i]).text;
            }
            if (k + 1 < order.size())
                line += u"\r\n";
            out.append(line);
        }
        if (!order.empty())
            print_.lineUtf8(std::move(out.finish()));
        return exitDone;
    }

    int mcTable()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        if (!match())
            return exitSourceFailed;
        const history::ComparisonTable table = history::comparisonTable(
            state_.table, state_.orders, matching_, o_.mcTable, o_.reverse);
        const Text lines = history::formatComparisonLines(table, state_.table, matching_);
        if (!lines.empty())
            print_.line(lines);
        return exitDone;
    }

    // A box: the text given for it, or what step 2 wrote (nothing when step 2 refused).
    Text box(std::size_t i) const
    {
        if (boxes_[i])
            return *boxes_[i];
        if (analysis_.status != engine::Analysis::Status::Done)
            return {};
        const engine::InventoryTexts &t = analysis_.texts;
        return i == 0 ? t.initials : i == 1 ? t.finals : t.tones;
    }

    // Step 3 over the boxes; its report.
    Text readOrders()
    {
        return engine::readOrderLists(state_.orders, box(0), box(1), box(2),
                                      *engine::sortModeLabel(o_.mode));
    }

    int analyse()
    {
        if (!load())
            return exitSourceFailed;
        switch (analysis_.status) {
        case engine::Analysis::Status::TooFewRecords:
            message(err_, texts::cliTooFewRecords);
            return exitRefused;
        case engine::Analysis::Status::Overflow:
            message(err_, analysis_.message);
            return exitRefused;
        case engine::Analysis::Status::Done:
            break;
        }
        print_.line(analysis_.texts.initials);
        print_.line(analysis_.texts.finals);
        print_.line(analysis_.texts.tones);
        return exitDone;
    }

    int orders()
    {
        if (!load())
            return exitSourceFailed;
        if (!o_.conventional) {
            print_.line(readOrders());
            return exitDone;
        }
        // The boxes as step 3 would read them, each reordered and written back in the layout
        // that analyse prints, so that a line can be given again as --initials @FILE. The tones
        // take their 调类 from the Guangyun where it is beside the program; without it the
        // rules alone order them, and nothing is said.
        constexpr engine::InventoryKind kinds[] = {engine::InventoryKind::Initial,
                                                   engine::InventoryKind::Final,
                                                   engine::InventoryKind::Tone};
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const engine::TextColumn values = engine::tokenizeOrderText(box(i));
            const bool categories = kinds[i] == engine::InventoryKind::Tone &&
                                    history::ordersByToneCategory(values) &&
                                    history::middleChineseData(executableDir_).book && match();
            print_.line(engine::inventoryText(
                history::conventionalOrdering(kinds[i], values, state_.table,
                                              categories ? &matching_ : nullptr)
                    .values));
        }
        return exitDone;
    }

    // The inventory tables over step 3's orders, as sort reads them.
    int inventory()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        reportLeftOut();
        const Text lines = engine::formatInventories(state_.table, state_.orders);
        if (!lines.empty())
            print_.line(lines);
        return exitDone;
    }

    // The 声韵配合表 over step 3's orders; the header line is printed even with no initial.
    int combinations()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        if (const auto tooLarge =
                engine::combinationsTooLarge(state_.orders, limits_.maxCombinationCells)) {
            message(err_, *tooLarge);
            return exitRefused;
        }
        reportLeftOut();
        print_.line(engine::formatCombinations(
            engine::combinationTable(state_.table, state_.orders, false)));
        return exitDone;
    }

    // How many records the sort leaves out with step 3's orders and why, on stderr as step 4's
    // details say it; nothing when every record is sorted.
    void reportLeftOut()
    {
        const Text summary = check::leftOutSummary(
            check::leftOutRecords(state_.table, state_.orders), &state_.table, u"\n");
        if (!summary.empty())
            message(err_, summary);
    }

    // Step 4's guard: false, with its message printed, when there are too few records to sort.
    bool sortGuardPasses()
    {
        if (engine::canSort(state_.table))
            return true;
        message(err_, texts::sortNeedsRecords);
        return false;
    }

    int sort()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        // The step's guard and message, the list written straight as UTF-8.
        if (!sortGuardPasses())
            return exitRefused;
        const std::size_t count = engine::sortRecords(state_, o_.mode);
        print_.lineUtf8(engine::formatSortedListUtf8(state_.sorted, count));
        message(err_, Text(texts::sortSucceeded) + engine::decimal(count));
        reportLeftOut();
        return exitDone;
    }

    // The data check over the records and the orders that step 3 reads from the boxes; it ran
    // whatever it found.
    int check()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        check::CheckOptions options;
        options.marks = o_.marks;
        if (o_.mcField)
            options.positions = &explicit_;
        // Line by line, each finding as it is found: the report of millions of records is
        // never one text, nor one list.
        check::eachFinding(state_.table, state_.orders, options, [this](check::Finding &&f) {
            check::findingLines(f, state_.table, [this](TextView line) { print_.line(line); });
        });
        for (const check::SeveralReadings &s : check::severalReadings(state_.table))
            print_.line(check::severalReadingsLine(s, state_.table));
        // The exceptions of the 古今对照 tables, where the Guangyun is at hand.
        if (!history::middleChineseData(executableDir_).book || !match())
            return exitDone;
        for (const check::ReflexException &e :
             check::reflexExceptions(state_.table, state_.orders, matching_))
            print_.line(check::reflexExceptionLine(e, state_.table));
        return exitDone;
    }

    int vertical()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        // The sorted list text is never shown here: sort without it.
        if (!sortGuardPasses())
            return exitRefused;
        engine::sortRecords(state_, o_.mode);
        reportLeftOut();
        auto table = engine::generateVerticalTableUtf8(
            state_.sorted, static_cast<engine::SortMode>(o_.verticalMode.value_or(o_.mode)));
        if (!table) {
            message(err_, texts::verticalNeedsSort);
            return exitRefused;
        }
        print_.lineUtf8(std::move(*table));
        return exitDone;
    }

    // Steps 3 to 5 as for vertical, the document written to --out. The text format's line ends
    // are those of what vertical prints, so that its plain syllabary is that text.
    int exportFile()
    {
        if (!load())
            return exitSourceFailed;
        readOrders();
        ExportRequest e = o_.exported;
        if (e.options.toneNames.empty() && !e.comparison)
            e.options.toneNames = categoryToneNames();
        // The tables of the records need step 3's orders only.
        const bool tables = e.options.contents == publish::Contents::Inventory ||
                            e.options.contents == publish::Contents::Combinations ||
                            e.comparison.has_value();
        if (e.comparison && !match())
            return exitSourceFailed;
        if (!tables && !sortGuardPasses())
            return exitRefused;
        if (e.options.contents == publish::Contents::Combinations) {
            if (const auto tooLarge =
                    engine::combinationsTooLarge(state_.orders, limits_.maxCombinationCells)) {
                message(err_, *tooLarge);
                return exitRefused;
            }
        }
        reportLeftOut();
        if (!tables) {
            engine::sortRecords(state_, o_.mode);
            if (state_.sorted.rowCount() == 0) {
                message(err_, texts::verticalNeedsSort);
                return exitRefused;
            }
        }
        publish::TextOptions lines;
        lines.lineBreak = o_.crlf ? u"\r\n" : u"\n";
        lines.breakAtEnd = true;
        publish::WriteResult written;
        try {
            written =
                e.comparison ? publish::exportComparison(state_.table, state_.orders, matching_,
                                                         *e.comparison, e.options, *e.format,
                                                         std::filesystem::path(*e.out), lines)
                : tables ? publish::exportTables(state_.table, state_.orders, e.options, *e.format,
                                                 std::filesystem::path(*e.out), lines)
                         : publish::exportDocument(
                               state_.sorted,
                               static_cast<engine::SortMode>(o_.verticalMode.value_or(o_.mode)),
                               state_.orders, e.options, *e.format, std::filesystem::path(*e.out),
                               lines);
        } catch (const std::filesystem::filesystem_error &failure) {
            // A folder that the writing needs is not there: a write failure that names it.
            // The temporary folder's failure names no path: it is the one TMPDIR names.
            const char *temporary = std::getenv("TMPDIR");
            const std::string folder = !failure.path1().empty() ? failure.path1().string()
                                       : temporary              ? temporary
                                                                : "";
            written = {false, Text(texts::cliFolderUnusable) + engine::fromUtf8(folder)};
        }
        message(err_, written.message);
        if (!written.uncovered.empty())
            message(err_, publish::uncoveredWarning(written.uncovered, state_.table));
        return written.ok ? exitDone : exitWriteFailed;
    }

    // The survey list of the chosen set (the records' characters when none is chosen), pruned to
    // the records' readings with --used-only, written to --out. The dialect's values, when a
    // source is given, are offered in the workbook's heard columns.
    int surveyList()
    {
        const history::MiddleChineseData data = history::middleChineseData(executableDir_);
        if (!data.book) {
            message(err_, data.why);
            return exitSourceFailed;
        }
        if (o_.source && !load())
            return exitSourceFailed;
        using Set = Options::SurveySet;
        std::vector<char32_t> characters;
        switch (o_.surveySet) {
        case Set::Chars: {
            characters = history::hanCharacters(boxText(o_.charsValue, limits_.maxOrderFileBytes));
            if (characters.empty()) {
                message(err_, Text(texts::cliSurveyNoHan) + engine::fromUtf8(o_.charsValue));
                return exitRefused;
            }
            break;
        }
        case Set::Gb2312:
        case Set::Big5: {
            Text why;
            characters =
                history::builtInCodeSet(executableDir_,
                                        o_.surveySet == Set::Gb2312 ? history::CodeSet::Gb2312Level1
                                                                    : history::CodeSet::Big5Level1,
                                        why);
            if (characters.empty()) {
                message(err_, why);
                return exitSourceFailed;
            }
            break;
        }
        case Set::Guangyun:
            characters = history::bookCharacters(*data.book);
            break;
        case Set::None:
        case Set::Records:
            characters = history::recordCharacters(state_.table);
            break;
        }
        std::optional<history::UsedReadings> used;
        if (o_.usedOnly) {
            if (!match())
                return exitSourceFailed;
            used.emplace(state_.table, matching_);
        }
        const history::SurveyList list =
            history::surveyList(data.book, *data.variants, characters, used ? &*used : nullptr);

        publish::SurveyOptions options;
        options.title = o_.exported.options.title;
        options.page = o_.exported.options.page;
        if (o_.source)
            for (std::size_t k = 0; k < 3; ++k)
                for (const Text &v : state_.table.store().keys[k].values)
                    if (!engine::trimmed(v).empty())
                        options.values[k].push_back(engine::trimmed(v));
        const publish::WriteResult written = publish::writeSurveyList(
            list, *o_.surveyFormat, std::filesystem::path(*o_.exported.out), options);
        if (!list.unmatched.empty()) {
            Text missing(texts::cliSurveyUnmatched);
            for (char32_t c : list.unmatched)
                missing += history::codePointText(c);
            message(err_, missing);
        }
        if (written.ok)
            message(err_, Text(texts::cliSurveyRows) + engine::decimal(list.rows.size()));
        message(err_, written.message);
        if (list.rows.empty())
            return exitRefused;
        return written.ok ? exitDone : exitWriteFailed;
    }

    const Options &o_;
    Printer print_;
    std::ostream &err_;
    const Limits &limits_;
    datasource::Source source_;
    std::array<std::optional<Text>, 3> boxes_;
    engine::WorkflowState state_;
    engine::Analysis analysis_;
    std::string executableDir_;
    std::vector<Text> explicit_;  // --mc-field's values by record
    history::Matching matching_;
};

}  // namespace

int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
        const std::string &executableDir, const Limits &limits)
{
    try {
        const Options o = parse(args);
        if (o.help) {
            out << engine::toUtf8(texts::cliUsage);
            return exitDone;
        }
        if (o.version) {
            out << engine::toUtf8(texts::cliProgramName) << ' ' << TONGYIN_VERSION << '\n';
            printDataLocation(out, executableDir);
            return exitDone;
        }
        Session session(o, out, err, limits);
        return session.run(executableDir);
    } catch (const UsageError &u) {
        err << engine::toUtf8(texts::cliUsageError) << engine::toUtf8(u.detail) << '\n'
            << engine::toUtf8(texts::cliUsage);
        return exitUsage;
    } catch (const std::bad_alloc &) {
        message(err, texts::outOfMemory);
        return exitSourceFailed;
    } catch (const std::exception &) {
        // A library's own text means nothing to the user.
        message(err, texts::unexpectedFailure);
        return exitSourceFailed;
    }
}

}  // namespace tongyin::cli
