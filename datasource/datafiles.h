// Tongyin — where the program's data files lie (the built-in database, the tables it reads).
// Three folders are searched in turn: the program's own (a build tree), ../share/tongyin/
// beside it (an unpacked or relocated package) and the system's (an installed package).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tongyin::datasource {

// The folder that an installed package puts the data files in.
inline constexpr std::string_view systemDataFolder = "/usr/share/tongyin";

// The folders searched, in order, each without a trailing separator and with "." and ".."
// resolved as text (links are not followed).
std::vector<std::string> dataFolders(const std::string &executableDirUtf8,
                                     std::string_view systemFolder = systemDataFolder);

// The named file in the first of the folders that holds it as a regular file (a link to one
// counts); nothing when none does.
std::optional<std::string> findDataFile(const std::string &executableDirUtf8, std::string_view name,
                                        std::string_view systemFolder = systemDataFolder);

// The file as findDataFile finds it, else its place beside the program, so that a failure
// names the build tree's path as before.
std::string dataFilePath(const std::string &executableDirUtf8, std::string_view name,
                         std::string_view systemFolder = systemDataFolder);

}  // namespace tongyin::datasource
