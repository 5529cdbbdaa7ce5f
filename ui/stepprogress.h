// Tongyin — the progress of a long step: nothing for its first half second, then a small
// window with a bar, so that a step that runs on still shows it is at work and the window
// repaints. The step stays modal and synchronous.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

class QProgressDialog;
class QWidget;

namespace tongyin::ui {

class StepProgress {
public:
    // How long a step runs before its progress shows: half a second (tests shorten it).
    static inline int showAfterMs = 500;

    StepProgress(QWidget *parent, QString label);
    ~StepProgress();
    StepProgress(const StepProgress &) = delete;
    StepProgress &operator=(const StepProgress &) = delete;

    // done of total. Cheap when called often; past the first half second it shows the
    // progress and lets the window repaint. No input from the user is handled meanwhile (the
    // step's buttons are locked, and no other control may act in the middle of a step).
    void advance(std::size_t done, std::size_t total);

    // Runs work on a thread of its own and waits here until it is done: past the first half
    // second a busy bar shows and the window repaints, with the user's input held back as in
    // advance(). Returns what work returns, or throws what it threw. work touches no widget and
    // nothing that the window reads while it repaints (the record grid reads the loaded store,
    // which no step after the load changes).
    template <class Work> std::invoke_result_t<Work &> await(Work work);

    bool shown() const { return dialog_ != nullptr; }
    // The progress window goes (before the step's message, say).
    void close();

private:
    // Shows the window (once); maximum 0 is a busy bar.
    void showWindow(int maximum);
    // Returns once done(ms), which waits up to ms for the work, says it has finished.
    void waitUntil(const std::function<bool(int)> &done);

    QWidget *parent_;
    QString label_;
    int showAfter_ = showAfterMs;
    QElapsedTimer clock_;
    qint64 lastUpdate_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

template <class Work> std::invoke_result_t<Work &> StepProgress::await(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    std::promise<Result> promise;
    std::future<Result> result = promise.get_future();
    // A QThread of its own, so that what the work builds with the toolkit (a text document, a
    // PDF writer) finds the event dispatcher its timers need.
    std::unique_ptr<QThread> thread(QThread::create([&work, &promise] {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise.set_value();
            } else {
                promise.set_value(work());
            }
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }));
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        // No thread to be had: the step runs here, without its progress.
        return work();
    }
    waitUntil([&result](int ms) {
        return result.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    });
    thread->wait();
    return result.get();
}

}  // namespace tongyin::ui
