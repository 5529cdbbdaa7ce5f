// tongyin-mkmdb: writes a Jet 4 .mdb from tab-separated text, read by the rules and within the
// limits of tongyin-cli --tsv; the build makes the built-in database with it. One table:
// tongyin-mkmdb IN.tsv OUT.mdb --table NAME [--long FIELD]... Several tables: tongyin-mkmdb OUT.mdb
// --tsv A.tsv --table A [...] --tsv B.tsv ...
// --table, --long and --order-by belong to the latest --tsv (or to IN.tsv). All tables together
// hold at most 4,194,304 cells (records × fields); more is refused as the text reader refuses it.
// Exit status 0 on success, 1 when the data is refused (message on stderr, no file written), 2 for
// bad usage, 4 when the file cannot be written (a full disk, a file-size limit): its temporary file
// is removed.
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "datasource/jet/writer.h"
#include "datasource/tsvreader.h"
#include "datasource/tsvtojet4.h"

namespace {

using tongyin::engine::fromUtf8;
using tongyin::engine::Text;
using tongyin::engine::toUtf8;
namespace texts = tongyin::texts;

// Records × fields of all the tables together.
constexpr std::size_t mkmdbMaxCells = std::size_t(4) << 20;

struct TableRequest {
    std::optional<std::string> tsvPath;
    std::optional<std::string> name;
    std::vector<Text> longFields;
    std::optional<Text> orderBy;
};

struct Arguments {
    std::vector<TableRequest> tables;
    std::string outPath;
};

// Nothing when the arguments do not make a complete request; the offending argument is
// written to stderr.
std::optional<Arguments> parseArguments(int argc, char **argv)
{
    Arguments a;
    std::vector<std::string> positional;
    auto bad = [](const std::string &arg) {
        std::cerr << toUtf8(texts::mkmdbBadArguments) << arg << "\n";
        return std::nullopt;
    };
    auto current = [&a]() -> TableRequest & {
        if (a.tables.empty())
            a.tables.emplace_back();
        return a.tables.back();
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue =
            arg == "--tsv" || arg == "--table" || arg == "--long" || arg == "--order-by";
        if (takesValue && i + 1 >= argc)
            return bad(arg);
        if (arg == "--tsv") {
            a.tables.emplace_back().tsvPath = argv[++i];
        } else if (arg == "--table") {
            if (current().name)
                return bad(arg);
            current().name = argv[++i];
        } else if (arg == "--long") {
            current().longFields.push_back(fromUtf8(argv[++i]));
        } else if (arg == "--order-by") {
            current().orderBy = fromUtf8(argv[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return bad(arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() == 2) {
        if (a.tables.empty() || a.tables.front().tsvPath)
            return bad(positional[0]);
        a.tables.front().tsvPath = positional[0];
        a.outPath = positional[1];
    } else if (positional.size() == 1) {
        a.outPath = positional[0];
    } else {
        return bad(positional.size() > 2 ? positional[2] : std::string());
    }
    if (a.tables.empty())
        return bad(a.outPath);
    for (const TableRequest &t : a.tables)
        if (!t.tsvPath || !t.name)
            return bad(t.tsvPath.value_or(t.name.value_or(std::string())));
    return a;
}

}  // namespace

int main(int argc, char **argv)
{
    const auto args = parseArguments(argc, argv);
    if (!args) {
        std::cerr << toUtf8(texts::mkmdbUsage) << "\n";
        return 2;
    }
    // Only a regular file is ever replaced: a link, a pipe or a device node named as OUT stays
    // what it is.
    struct stat out {};
    if (::lstat(args->outPath.c_str(), &out) == 0 && !S_ISREG(out.st_mode)) {
        std::cerr << toUtf8(texts::mkmdbOutNotAFile) << args->outPath << "\n";
        return 1;
    }
    try {
        std::vector<tongyin::datasource::Jet4Table> tables;
        // The tables are built whole before the file is written: all of them together hold at
        // most mkmdbMaxCells cells, so that a short text of empty lines cannot take gigabytes.
        std::size_t cellsLeft = mkmdbMaxCells;
        for (const TableRequest &request : args->tables) {
            tongyin::datasource::TsvLimits limits;
            limits.maxCells = cellsLeft;
            const auto reader = tongyin::datasource::openTsvFile(*request.tsvPath, limits);
            auto data = reader->readTable(reader->tableNames().front());
            cellsLeft -= std::min(cellsLeft, data.rows.size() * data.fields.size());
            tables.push_back(tongyin::datasource::jet4Table(fromUtf8(*request.name),
                                                            std::move(data), request.longFields));
            if (request.orderBy)
                tongyin::datasource::sortRowsBy(tables.back(), *request.orderBy);
        }
        tongyin::datasource::writeJet4File(args->outPath, tables);
    } catch (const tongyin::engine::DataError &e) {
        std::cerr << toUtf8(e.message()) << "\n";
        return e.code() == tongyin::engine::DataErrorCode::WriteFailed ? 4 : 1;
    } catch (const std::bad_alloc &) {
        std::cerr << toUtf8(texts::outOfMemory) << "\n";
        return 1;
    } catch (const std::exception &) {
        std::cerr << toUtf8(texts::unexpectedFailure) << "\n";
        return 1;
    }
    return 0;
}
