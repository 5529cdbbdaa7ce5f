// A long step's progress: its window only once the step has run a while, and the steps after
// the load run on a thread of their own while the window waits for them, repainting, with the
// user's input held back until the step is over.
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#ifdef TONGYIN_QUEUED_INPUT
#include <qpa/qwindowsysteminterface.h>
#endif

#include "engine/dataerror.h"
#include "publish/texts.h"
#include "ui/exportdialog.h"
#include "ui/stepprogress.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

using ui::StepProgress;

// The progress window in view, if any.
QProgressDialog *visibleProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// On the worker: waits until condition holds, for ten seconds at most, so that a fault fails
// the test instead of hanging it.
bool waitOnWorker(const std::function<bool()> &condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A step's progress shows after this long in the tests that follow.
class ShortDelay : public ::testing::Test {
protected:
    void SetUp() override { StepProgress::showAfterMs = 10; }
    void TearDown() override { StepProgress::showAfterMs = saved_; }

private:
    int saved_ = StepProgress::showAfterMs;
};

class PaintCounter : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST(StepProgress, ShowsOnlyAfterHalfASecond)
{
    QWidget window;
    window.show();
    StepProgress progress(&window, q(texts::loadProgressLabel));
    progress.advance(1, 100);
    EXPECT_FALSE(progress.shown()) << "a short step shows nothing";
    QTest::qSleep(StepProgress::showAfterMs + 50);
    progress.advance(50, 100);
    ASSERT_TRUE(progress.shown());
    progress.close();
    EXPECT_FALSE(progress.shown());
}

TEST(StepProgress, AwaitReturnsWhatTheWorkReturnsFromAThreadOfItsOwn)
{
    QWidget window;
    StepProgress progress(&window, q(texts::sortProgressLabel));
    const auto [thread, text] = progress.await(
        [] { return std::pair(std::this_thread::get_id(), engine::Text(u"p[55]巴疤")); });
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(text, u"p[55]巴疤");
    EXPECT_FALSE(progress.shown()) << "a short step shows nothing";
}

TEST(StepProgress, AwaitThrowsHereWhatTheWorkThrew)
{
    QWidget window;
    StepProgress progress(&window, q(texts::sortProgressLabel));
    const engine::DataError thrown(engine::DataErrorCode::Damaged, engine::Text(u"第 3 页"));
    try {
        progress.await([&thrown]() -> int { throw thrown; });
        ADD_FAILURE() << "nothing thrown";
    } catch (const engine::DataError &error) {
        EXPECT_EQ(error.code(), thrown.code());
        EXPECT_EQ(error.message(), thrown.message());
    }
    EXPECT_THROW(progress.await([]() -> int { throw std::bad_alloc(); }), std::bad_alloc);
}

TEST_F(ShortDelay, ASlowStepShowsABusyBarRepaintsAndLeavesTheBarToItsCaller)
{
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString label = q(texts::verticalProgressLabel);
    std::atomic<bool> sawBusyBar{false};
    std::atomic<int> paintsBefore{-1};
    // Timers fire while the window waits; this one looks at the progress window and asks the
    // window to repaint.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QProgressDialog *dialog = visibleProgress();
            dialog && dialog->labelText() == label && dialog->maximum() == 0) {
            sawBusyBar = true;
            if (paintsBefore < 0)
                paintsBefore = window.paints.load();
            window.update();
        }
    });
    watch.start();

    StepProgress progress(&window, label);
    const bool seen = progress.await([&] {
        return waitOnWorker(
            [&] { return sawBusyBar && paintsBefore >= 0 && window.paints > paintsBefore; });
    });
    watch.stop();
    EXPECT_TRUE(seen) << "the busy bar showed and the window repainted while the step ran";
    EXPECT_TRUE(progress.shown()) << "it stays up while the output box is filled";
    progress.close();
    EXPECT_EQ(visibleProgress(), nullptr);
}

TEST_F(ShortDelay, TheUsersInputWaitsUntilTheStepIsOver)
{
#ifndef TONGYIN_QUEUED_INPUT
    GTEST_SKIP() << "Qt's window-system interface (qt6-base-private-dev) is not installed: "
                    "input cannot be queued as the platform queues it";
#else
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(q("OK"), &window);
    button->setGeometry(10, 10, 80, 30);
    std::atomic<int> clicks{0};
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Once the progress shows, a click on the button arrives as the platform delivers one: into
    // the queue of window-system events. The step then goes on for a few more rounds of events.
    std::atomic<int> rounds{0};
    std::atomic<int> queuedAt{-1};
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++rounds;
        if (queuedAt >= 0 || !visibleProgress())
            return;
        const QPointF at = button->geometry().center();
        const QPointF global = window.mapToGlobal(at);
        using Queued = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleMouseEvent<Queued>(window.windowHandle(), at, global,
                                                         Qt::LeftButton, Qt::LeftButton,
                                                         QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Queued>(window.windowHandle(), at, global,
                                                         Qt::NoButton, Qt::LeftButton,
                                                         QEvent::MouseButtonRelease);
        queuedAt = rounds.load();
    });
    watch.start();

    StepProgress progress(&window, q(texts::sortProgressLabel));
    const int clicksInStep = progress.await([&] {
        EXPECT_TRUE(waitOnWorker([&] { return queuedAt >= 0 && rounds > queuedAt + 3; }));
        return clicks.load();
    });
    watch.stop();
    progress.close();
    EXPECT_EQ(clicksInStep, 0);
    EXPECT_EQ(clicks, 0) << "not handled in the middle of the step";
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1) << "the click was queued, and is handled once the step is over";
#endif
}

// Tab 1's steps with their progress showing at once: each step's window is gone before its
// message and after its end, and steps 2 to 5 show theirs.
TEST_F(ShortDelay, EachStepClosesItsProgressBeforeItsMessage)
{
    StepProgress::showAfterMs = 0;
    WindowHarness h;
    std::string why;
    ASSERT_TRUE(openBuiltIn(h.builtIn, BuiltInSource::Text, why)) << why;
    h.window->show();
    std::vector<bool> progressAtMessage;
    h.messages.probe = [&] {
        progressAtMessage.push_back(visibleProgress() != nullptr);
        return std::vector<bool>{};
    };
    QStringList labelsSeen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QProgressDialog *dialog = visibleProgress();
            dialog && !labelsSeen.contains(dialog->labelText()))
            labelsSeen.push_back(dialog->labelText());
    });
    watch.start();

    // Step 5 before any sort says so; then the five steps in turn.
    for (const char *button : {"Generation_spbBtn", "CnnBtn", "AnalysisSYD_Btn",
                               "ReadSortArray_Btn", "Sort_Btn", "Generation_spbBtn"}) {
        h.click(button);
        EXPECT_EQ(visibleProgress(), nullptr) << button;
    }
    watch.stop();
    EXPECT_EQ(h.messages.messages,
              (std::vector<QString>{
                  q(texts::verticalNeedsSort), q(texts::loadSucceeded),
                  q("排序声、韵、调的个数分别是\n20-55-9\n您选择的排序方式为：韵－声－调"),
                  q(texts::sortSucceeded) + q("6056")}));
    EXPECT_EQ(progressAtMessage, std::vector<bool>(h.messages.messages.size(), false));
    for (engine::TextView label : {texts::analyseProgressLabel, texts::readOrdersProgressLabel,
                                   texts::sortProgressLabel, texts::verticalProgressLabel})
        EXPECT_TRUE(labelsSeen.contains(q(label))) << q(label).toStdString();
    EXPECT_TRUE(q(ui::boxText(*h.find<QPlainTextEdit>("RichEdit1"))).startsWith(q("ɐt\n\nj[5]一")))
        << "step 5's table is in the output box";
}

// The export's preview and save show the steps' progress window too, titled as the main
// window is, and close it before the outcome is said.
TEST_F(ShortDelay, TheExportShowsItsProgressTitledAsTheWindow)
{
    StepProgress::showAfterMs = 0;
    WindowHarness h;
    std::string why;
    ASSERT_TRUE(openBuiltIn(h.builtIn, BuiltInSource::Text, why)) << why;
    h.window->show();
    for (const char *button : {"CnnBtn", "AnalysisSYD_Btn", "ReadSortArray_Btn", "Sort_Btn"})
        h.click(button);
    h.messages.clear();
    std::vector<bool> progressAtMessage;
    h.messages.probe = [&] {
        progressAtMessage.push_back(visibleProgress() != nullptr);
        return std::vector<bool>{};
    };
    QStringList labelsSeen, titlesSeen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QProgressDialog *dialog = visibleProgress()) {
            if (!labelsSeen.contains(dialog->labelText()))
                labelsSeen.push_back(dialog->labelText());
            if (!titlesSeen.contains(dialog->windowTitle()))
                titlesSeen.push_back(dialog->windowTitle());
        }
    });
    watch.start();
    h.find<QAction>("ExportMei")->trigger();
    auto *dialog = h.window->findChild<ui::ExportDialog *>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox *>(QStringLiteral("ExportFormat"))->setCurrentText(q("PDF"));
    TempDir dir;
    h.files.answers = {QString::fromStdString((dir / "out.pdf").string())};
    dialog->save();
    watch.stop();
    ASSERT_EQ(h.messages.messages.size(), 1u);
    EXPECT_TRUE(h.messages.messages[0].startsWith(q(texts::exportSucceeded)))
        << h.messages.messages[0].toStdString();
    EXPECT_EQ(progressAtMessage, std::vector<bool>{false});
    for (engine::TextView label :
         {texts::exportPreviewProgressLabel, texts::exportSaveProgressLabel})
        EXPECT_TRUE(labelsSeen.contains(q(label))) << q(label).toStdString();
    EXPECT_EQ(titlesSeen, QStringList{q(texts::mainWindowTitle)});
}

}  // namespace
}  // namespace tongyin::test
