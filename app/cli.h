// Tongyin — the command-line program: the five steps without a window.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "datasource/tsvreader.h"
#include "engine/inventorytables.h"

namespace tongyin::cli {

// Exit statuses.
inline constexpr int exitDone = 0;
inline constexpr int exitRefused = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitSourceFailed = 3;
// export: the file could not be written (the target is no regular file, or creating, writing or
// renaming failed); the target is left as it was.
inline constexpr int exitWriteFailed = 4;

// What the inputs may hold before they are refused; tests pass smaller ones.
struct Limits {
    datasource::TsvLimits text;                             // --tsv
    std::size_t maxOrderFileBytes = std::size_t(16) << 20;  // --initials @FILE and the like
    // combinations and export --what combinations: the cells of the 声韵配合表 (initials ×
    // finals of the orders); past them status 1 (exitRefused) and the message that names them.
    std::size_t maxCombinationCells = engine::maxCombinationCells;
};

// Runs one command line (without the program name). executableDir is where the built-in
// database lies.
int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
        const std::string &executableDir, const Limits &limits = {});

}  // namespace tongyin::cli
