// libFuzzer target over both Excel readers: the input is a file, recognised by its content
// and read whole (every sheet) by the reader its kind picks. Only DataError may come out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "datasource/excel/excelreader.h"

using namespace tongyin::datasource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string path = "/tmp/tongyin-excel-fuzz-" + std::to_string(getpid());
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    const WorkbookKind kind = detectWorkbook(path);
    // Both readers see every input: each must refuse what is not its own.
    for (auto open : {openBiffWorkbook, openOoxmlWorkbook}) {
        try {
            const auto reader = open(path);
            for (const auto &table : reader->tableNames()) {
                reader->fields(table);
                reader->readTable(table);
            }
        } catch (const tongyin::engine::DataError &) {
        }
    }
    (void)kind;
    return 0;
}
