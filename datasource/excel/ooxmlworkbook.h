// Tongyin — OOXML workbooks (.xlsx, .xlsm) read from their zip package. Every part is
// inflated in pieces, a few pieces ahead on a second thread, and parsed as it streams
// (expat); a large sheet may instead be held whole and parsed in pieces on several threads
// (SheetReadOptions). Nothing builds a tree of a sheet. A part may inflate to at most maxPartBytes,
// and XML with a DOCTYPE is refused before any entity could be declared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/excel/sheetgrid.h"
#include "datasource/excel/sheetworkbook.h"
#include "datasource/tablereader.h"

struct zip;

namespace tongyin::datasource::excel {

inline constexpr std::uint64_t maxPartBytes = 1ull << 30;

// How a large sheet is read. A sheet whose XML inflates to more than parallelFromBytes (and
// at most maxPartBytes) is held in memory, cut before its rows into pieces of at least
// pieceBytes and parsed on several threads; the table, and any error, are exactly those of
// the one-thread streaming parse, which runs instead whenever a cut is in doubt.
struct SheetReadOptions {
#ifdef TONGYIN_XLSX_SMALL_PIECES
    // Fuzzing builds: every sheet takes the threaded path, in pieces as small as can be.
    std::uint64_t parallelFromBytes = 0;
    std::size_t pieceBytes = 1;
#else
    std::uint64_t parallelFromBytes = 4u << 20;
    std::size_t pieceBytes = 1u << 20;
#endif
    unsigned threads = 0;  // 0: the processors this process may run on
};

class OoxmlWorkbook : public SheetWorkbook {
public:
    // Raises DataError: not a zip (or cut short), no xl/workbook.xml, malformed or refused
    // XML in the workbook, its relationships, styles or shared strings.
    explicit OoxmlWorkbook(const std::string &pathUtf8, SheetReadOptions options = {});
    ~OoxmlWorkbook() override;
    OoxmlWorkbook(const OoxmlWorkbook &) = delete;
    OoxmlWorkbook &operator=(const OoxmlWorkbook &) = delete;

    std::vector<Text> tableNames() override;

    // Whether the last sheet read was parsed in pieces (for tests of both paths).
    bool lastReadInPieces() const { return lastInPieces_; }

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
    SheetGrid readSheet(TextView table) const override;
    // The sheet parsed in pieces on several threads, or nothing when it is too small, a cut
    // is in doubt or anything fails: the streaming parse then reads it from the start.
    std::optional<SheetGrid> readInPieces(const std::string &part) const;

    // Owned so that a constructor that throws still closes the archive.
    struct ZipCloser {
        void operator()(::zip *z) const;
    };
    std::unique_ptr<::zip, ZipCloser> zip_;
    bool date1904_ = false;
    std::vector<Sheet> sheets_;
    std::vector<bool> dateStyles_;  // per cell format (xf) index
    std::vector<Text> sharedStrings_;
    SheetReadOptions options_;
    mutable bool lastInPieces_ = false;
};

}  // namespace tongyin::datasource::excel
