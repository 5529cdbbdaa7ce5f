// Tongyin — temporary files that a signal must not leave behind. A file written under a
// temporary name beside its target is registered while it exists; an interrupt, a termination
// request or a hang-up (SIGINT, SIGTERM, SIGHUP) removes every registered file and then ends
// the program as the signal would have. A file-size limit (SIGXFSZ) no longer ends the program:
// the write that passes it fails with EFBIG, and the writer reports it and removes its file.
#pragma once

#include <signal.h>

#include <string>

namespace tongyin::engine {

// Puts the handlers in place (once; a signal that the program ignores, as under nohup, stays
// ignored) and ignores SIGXFSZ. Registering a file does this too.
void installTemporaryFileCleanup();

// A registered temporary file: registered from construction (before the file is created, so
// that no moment leaves it behind) until release() or destruction. Neither removes the file;
// the writer does that when it fails and renames the file when it succeeds. At most
// `capacity` files are registered at once; one more is written unregistered.
class TemporaryFileGuard {
public:
    static constexpr int capacity = 16;

    explicit TemporaryFileGuard(const std::string &path);
    ~TemporaryFileGuard() { release(); }
    TemporaryFileGuard(const TemporaryFileGuard &) = delete;
    TemporaryFileGuard &operator=(const TemporaryFileGuard &) = delete;

    // Whether the handlers know the file.
    bool registered() const { return slot_ >= 0; }
    // Forgets the file (it was renamed to its target, or removed).
    void release();

private:
    int slot_ = -1;
};

// The cleanup's signals held back from construction until end() or destruction; one that comes
// meanwhile is taken then. A temporary file is created and registered under it, so that no
// signal falls between the two and finds the file unknown.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld();
    ~CleanupSignalsHeld() { end(); }
    CleanupSignalsHeld(const CleanupSignalsHeld &) = delete;
    CleanupSignalsHeld &operator=(const CleanupSignalsHeld &) = delete;

    void end();

private:
    sigset_t previous_;
    bool held_ = false;
};

}  // namespace tongyin::engine
