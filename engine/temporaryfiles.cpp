#include "engine/temporaryfiles.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace tongyin::engine {

namespace {

// The handler reads a slot's path only while the slot is Ready; a path is written while the
// slot is Filling, which the handler passes over.
enum SlotState : int { Free, Filling, Ready };

struct Slot {
    std::atomic<int> state{Free};
    char path[4096];
};

std::array<Slot, TemporaryFileGuard::capacity> slots;
constexpr std::array<int, 3> cleanupSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryFilesAndDie(int signal)
{
    // Only async-signal-safe calls: unlink, sigaction, raise.
    for (Slot &s : slots)
        if (s.state.load() == Ready)
            ::unlink(s.path);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace

void installTemporaryFileCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static_assert(std::atomic<int>::is_always_lock_free);
        for (const int signal : cleanupSignals) {
            struct sigaction previous {};
            if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = removeTemporaryFilesAndDie;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

TemporaryFileGuard::TemporaryFileGuard(const std::string &path)
{
    installTemporaryFileCleanup();
    if (path.size() >= sizeof(Slot::path))
        return;
    for (int i = 0; i < capacity; ++i) {
        Slot &s = slots[static_cast<std::size_t>(i)];
        int expected = Free;
        if (!s.state.compare_exchange_strong(expected, Filling))
            continue;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.state.store(Ready);
        slot_ = i;
        return;
    }
}

void TemporaryFileGuard::release()
{
    if (slot_ < 0)
        return;
    slots[static_cast<std::size_t>(slot_)].state.store(Free);
    slot_ = -1;
}

CleanupSignalsHeld::CleanupSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : cleanupSignals)
        sigaddset(&held, signal);
    held_ = ::pthread_sigmask(SIG_BLOCK, &held, &previous_) == 0;
}

void CleanupSignalsHeld::end()
{
    if (held_)
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    held_ = false;
}

}  // namespace tongyin::engine
