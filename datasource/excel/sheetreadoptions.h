// Tongyin — how an OOXML sheet is read: streamed on one thread, or cut into pieces that are
// parsed on several.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tongyin::datasource::excel {

// A sheet whose XML inflates to more than parallelFromBytes is cut, as it inflates, before
// its rows into pieces of at least pieceBytes, parsed on `threads` threads; the table, and any
// error, are exactly those of the one-thread streaming parse, which runs instead whenever a cut is
// in doubt. Tests and the fuzz target lower the thresholds so that small sheets take the threaded
// path too.
struct SheetReadOptions {
    std::uint64_t parallelFromBytes = 4u << 20;
    std::size_t pieceBytes = 1u << 20;
    unsigned threads = 0;  // 0: the processors this process may run on
};

}  // namespace tongyin::datasource::excel
