// libFuzzer target over both Excel readers: the input is a file, recognised by its content
// and read whole (every sheet) by the reader its kind picks. Only DataError may come out. A
// workbook is read twice: streamed, and with every sheet sent down the threaded path in the
// smallest pieces; both must give the same tables or the same error, and each sheet's stream
// the rows of its table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "datasource/excel/excelreader.h"

using namespace tongyin::datasource;

namespace {

using Outcome = std::variant<std::vector<TableData>, std::string>;

bool same(const Outcome &a, const Outcome &b)
{
    if (a.index() != b.index())
        return false;
    if (const auto *e = std::get_if<std::string>(&a))
        return *e == std::get<std::string>(b);
    const auto &x = std::get<0>(a), &y = std::get<0>(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].rows != y[i].rows || x[i].fields.size() != y[i].fields.size())
            return false;
        for (std::size_t k = 0; k < x[i].fields.size(); ++k)
            if (x[i].fields[k].name != y[i].fields[k].name)
                return false;
    }
    return true;
}

template <typename Open> Outcome readAll(Open open)
{
    try {
        const auto reader = open();
        std::vector<TableData> tables;
        for (const auto &table : reader->tableNames()) {
            reader->fields(table);
            tables.push_back(reader->readTable(table));
            // The stream hands out the same rows.
            const auto stream = reader->streamTable(table);
            const TableData &data = tables.back();
            if (stream->rowCount() != data.rows.size())
                std::abort();
            std::vector<std::size_t> all(data.fields.size());
            for (std::size_t k = 0; k < all.size(); ++k)
                all[k] = k;
            std::vector<tongyin::engine::TextView> cells(all.size());
            for (const auto &row : data.rows) {
                if (!stream->next(all.data(), all.size(), cells.data()))
                    std::abort();
                for (std::size_t k = 0; k < all.size(); ++k)
                    if (cells[k] != tongyin::engine::TextView(row[k].value_or(Text())))
                        std::abort();
            }
        }
        return tables;
    } catch (const tongyin::engine::DataError &e) {
        return std::string(e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = "/tmp/tongyin-excel-fuzz-" + std::to_string(getpid());
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    (void)detectWorkbook(path);
    // Both readers see every input: each must refuse what is not its own.
    readAll([] { return openBiffWorkbook(path); });
    excel::SheetReadOptions pieces;
    pieces.parallelFromBytes = 0;
    pieces.pieceBytes = 1;
    pieces.threads = 2;
    const Outcome streamed = readAll([] { return openOoxmlWorkbook(path); });
    const Outcome inPieces = readAll([&] { return openOoxmlWorkbookWith(path, pieces); });
    if (!same(streamed, inPieces))
        std::abort();
    return 0;
}
