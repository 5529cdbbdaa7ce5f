// Tongyin — OOXML workbooks (.xlsx, .xlsm) read from their zip package. Every part is
// inflated in pieces, a few pieces ahead on a second thread, and parsed as it streams
// (expat); nothing builds a tree of a sheet. A part may inflate to at most maxPartBytes,
// and XML with a DOCTYPE is refused before any entity could be declared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/excel/sheetgrid.h"
#include "datasource/tablereader.h"

struct zip;

namespace tongyin::datasource::excel {

inline constexpr std::uint64_t maxPartBytes = 1ull << 30;

class OoxmlWorkbook : public TableReader {
public:
    // Raises DataError: not a zip (or cut short), no xl/workbook.xml, malformed or refused
    // XML in the workbook, its relationships, styles or shared strings.
    explicit OoxmlWorkbook(const std::string &pathUtf8);
    ~OoxmlWorkbook() override;
    OoxmlWorkbook(const OoxmlWorkbook &) = delete;
    OoxmlWorkbook &operator=(const OoxmlWorkbook &) = delete;

    std::vector<Text> tableNames() override;
    std::vector<FieldInfo> fields(TextView table) override;
    TableData readTable(TextView table) override;

    // The element callbacks of one streaming parse (defined beside the parser).
    struct Handler;

private:
    struct Sheet {
        Text name;
        std::string part;  // zip entry of the worksheet
    };
    bool hasPart(const std::string &part) const;
    // Streams the part through `handler`; raises DataError on any failure. A missing part
    // is an error only when `required`.
    void parse(const std::string &part, Handler &handler, bool required) const;
    SheetGrid readSheet(TextView table) const;

    // Owned so that a constructor that throws still closes the archive.
    struct ZipCloser {
        void operator()(::zip *z) const;
    };
    std::unique_ptr<::zip, ZipCloser> zip_;
    bool date1904_ = false;
    std::vector<Sheet> sheets_;
    std::vector<bool> dateStyles_;  // per cell format (xf) index
    std::vector<Text> sharedStrings_;
};

}  // namespace tongyin::datasource::excel
