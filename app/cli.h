// Tongyin — the command-line program: the five steps without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tongyin::cli {

// Exit statuses.
inline constexpr int exitDone = 0;
inline constexpr int exitRefused = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitSourceFailed = 3;

// Runs one command line (without the program name). executableDir is where the built-in
// database lies.
int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
        const std::string &executableDir);

}  // namespace tongyin::cli
