// Temporary files and signals: an interrupted writer leaves nothing behind, and a file-size
// limit turns into a failed write instead of the end of the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/temporaryfiles.h"
#include "support/testsupport.h"

namespace tongyin::engine {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process and gives back its wait status.
template <class Body> int inChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

void touch(const fs::path &p) { std::ofstream(p) << "partial"; }

TEST(TemporaryFiles, EachCleanupSignalRemovesTheRegisteredFilesAndEndsTheProgram)
{
    test::TempDir dir;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path pending = dir / "a.tmp", second = dir / "b.tmp", done = dir / "c.tmp";
        const int status = inChild([&] {
            const TemporaryFileGuard a(pending.string());
            touch(pending);
            const TemporaryFileGuard b(second.string());
            touch(second);
            TemporaryFileGuard c(done.string());
            touch(done);
            c.release();  // renamed to its target, say: no longer the handler's
            ::raise(signal);
            ::_exit(0);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(fs::exists(pending)) << signal;
        EXPECT_FALSE(fs::exists(second)) << signal;
        EXPECT_TRUE(fs::exists(done)) << signal;
        fs::remove(done);
    }
}

TEST(TemporaryFiles, AnIgnoredSignalStaysIgnored)
{
    test::TempDir dir;
    const fs::path pending = dir / "a.tmp";
    const int status = inChild([&] {
        ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        const TemporaryFileGuard a(pending.string());
        touch(pending);
        ::raise(SIGHUP);
        ::_exit(7);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(fs::exists(pending));
}

TEST(TemporaryFiles, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    test::TempDir dir;
    const fs::path file = dir / "big.tmp";
    const int status = inChild([&] {
        installTemporaryFileCleanup();
        const rlimit cap{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string block(8192, 'x');
        const ssize_t n = ::write(fd, block.data(), block.size());  // stops at the limit
        const ssize_t more = ::write(fd, block.data(), block.size());
        ::_exit(n == 4096 && more < 0 && errno == EFBIG ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TemporaryFiles, MoreFilesThanSlotsAreWrittenUnregistered)
{
    std::vector<std::unique_ptr<TemporaryFileGuard>> guards;
    for (int i = 0; i < TemporaryFileGuard::capacity; ++i) {
        guards.push_back(std::make_unique<TemporaryFileGuard>("/nonexistent/" + std::to_string(i)));
        EXPECT_TRUE(guards.back()->registered());
    }
    const TemporaryFileGuard extra("/nonexistent/extra");
    EXPECT_FALSE(extra.registered());
    guards.front().reset();
    const TemporaryFileGuard reused("/nonexistent/reused");
    EXPECT_TRUE(reused.registered()) << "a released slot is used again";
    EXPECT_FALSE(TemporaryFileGuard(std::string(5000, 'x')).registered()) << "too long a path";
}

}  // namespace
}  // namespace tongyin::engine
