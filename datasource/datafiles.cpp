#include "datasource/datafiles.h"

#include <filesystem>
#include <system_error>

namespace tongyin::datasource {

namespace {

namespace fs = std::filesystem;

std::string folderText(const fs::path &folder)
{
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace

std::vector<std::string> dataFolders(const std::string &executableDir,
                                     std::string_view systemFolder)
{
    const fs::path program = executableDir.empty() ? fs::path(".") : fs::path(executableDir);
    return {folderText(program), folderText(program / ".." / "share" / "tongyin"),
            folderText(fs::path(systemFolder))};
}

std::optional<std::string> findDataFile(const std::string &executableDir, std::string_view name,
                                        std::string_view systemFolder)
{
    for (const std::string &folder : dataFolders(executableDir, systemFolder)) {
        const fs::path candidate = fs::path(folder) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return std::nullopt;
}

std::string dataFilePath(const std::string &executableDir, std::string_view name,
                         std::string_view systemFolder)
{
    if (std::optional<std::string> found = findDataFile(executableDir, name, systemFolder))
        return *found;
    return (fs::path(dataFolders(executableDir, systemFolder).front()) / name).string();
}

}  // namespace tongyin::datasource
