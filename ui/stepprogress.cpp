#include "ui/stepprogress.h"

#include <QApplication>
#include <QProgressDialog>
#include <algorithm>

#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

// A bar's scale: the records in thousandths, whatever their number.
constexpr int scale = 1000;
// How often the window repaints while a step runs.
constexpr int repaintEveryMs = 50;

}  // namespace

StepProgress::StepProgress(QWidget *parent, QString label)
    : parent_(parent), label_(std::move(label))
{
    clock_.start();
}

StepProgress::~StepProgress() = default;

void StepProgress::close() { dialog_.reset(); }

void StepProgress::showWindow(int maximum)
{
    if (dialog_)
        return;
    // Not modal by itself: its own event handling would take the user's input too.
    dialog_ = std::make_unique<QProgressDialog>(label_, QString(), 0, maximum, parent_);
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setWindowTitle(toQString(texts::mainWindowTitle));
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
}

void StepProgress::advance(std::size_t done, std::size_t total)
{
    const qint64 now = clock_.elapsed();
    if (now < showAfter_ || now - lastUpdate_ < repaintEveryMs)
        return;
    lastUpdate_ = now;
    showWindow(scale);
    const std::size_t part = total == 0 ? 0 : std::min(done, total) * scale / total;
    dialog_->setValue(static_cast<int>(part));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StepProgress::waitUntil(const std::function<bool(int)> &done)
{
    const qint64 left = showAfter_ - clock_.elapsed();
    if (left > 0 && done(static_cast<int>(left)))
        return;
    showWindow(0);
    do {
        // Events already queued for the user (a click, a key) wait until the step is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } while (!done(repaintEveryMs));
}

}  // namespace tongyin::ui
