// Helpers of the tests of files written beside their target: a folder's names, TMPDIR for the
// life of a test, and a write interrupted by a signal.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/testsupport.h"

namespace tongyin::test {

// TMPDIR for the life of a test, then as it was.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::filesystem::path &folder)
    {
        if (const char *was = std::getenv("TMPDIR"))
            previous_ = was;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolder()
    {
        if (previous_)
            ::setenv("TMPDIR", previous_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> previous_;
};

// Every name in a folder, sorted.
inline std::vector<std::string> entries(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A child process calls write(target) over and over, target being x.xlsx in a folder of its
// own and TMPDIR another; once a file other than the target shows in either, the child is sent
// sig. It must end by that signal, and neither folder keep a file but the target.
inline void expectSignalLeavesNoFile(
    int sig, const std::function<void(const std::filesystem::path &target)> &write)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "tmp");
    const std::filesystem::path target = dir / "out" / "x.xlsx";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        for (;;)
            write(target);
    }
    bool seen = false;
    for (int tries = 0; tries < 60000 && !seen; ++tries) {
        for (const char *folder : {"out", "tmp"})
            for (const std::string &name : entries(dir / folder))
                seen = seen || name != "x.xlsx";
        if (!seen)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "no temporary file was seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ' ' << status;
    for (const char *folder : {"out", "tmp"})
        for (const std::string &name : entries(dir / folder))
            EXPECT_EQ(name, "x.xlsx") << sig << ' ' << folder;
}

}  // namespace tongyin::test
