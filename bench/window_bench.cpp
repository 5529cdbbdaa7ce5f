// Tongyin — the window's five steps on a large Access file, driven as a user would: the Access
// tab's file chosen (through a file chooser that answers the path), its table picked, then each
// step's button clicked in turn. Prints each step's wall time to the window being idle again
// (the output box filled and painted), whether one Ctrl+End in the grid reaches the last
// record, and the process's peak memory (ru_maxrss) after each step; then the pop-up menu's
// data check over the tab's boxes (the Guangyun of the build folder at hand): the item to its
// dialog shown, then the work alone by parts (check, cells of several readings, matching and
// exceptions, as the window runs them). Runs under the offscreen
// platform unless QT_QPA_PLATFORM says otherwise. bench/window.sh makes the file and runs it.
//
//   window_bench FILE.mdb TABLE RECORDS
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "check/datacheck.h"
#include "check/reflexexceptions.h"
#include "check/severalreadings.h"
#include "datasource/source.h"
#include "history/guangyun.h"
#include "history/matching.h"
#include "ui/checkdialog.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/messagesink.h"
#include "ui/textconvert.h"
#include "ui/workflowpanel.h"

namespace {

using namespace tongyin;

// Keeps the messages, so that each step's can be printed beside its time.
class KeptMessages : public ui::MessageSink {
public:
    using MessageSink::show;
    void show(const QString &text, const QString &) override { texts.push_back(text); }
    std::vector<QString> texts;
};

class AnsweringFiles : public ui::FileChooser {
public:
    explicit AnsweringFiles(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseFile(QWidget *, const QString &) override { return path_; }
    std::optional<QString> chooseSaveFile(QWidget *, const QString &, const QString &) override
    {
        return std::nullopt;
    }

private:
    QString path_;
};

class NoFonts : public ui::FontChooser {
public:
    std::optional<QFont> chooseFont(QWidget *, const QFont &) override { return std::nullopt; }
};

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Everything the window has queued (repaints included) handled.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

template <class Widget> Widget *child(const QWidget &window, const char *name)
{
    auto *widget = window.findChild<Widget *>(QString::fromLatin1(name));
    if (!widget) {
        std::fprintf(stderr, "window_bench: no control %s\n", name);
        std::exit(2);
    }
    return widget;
}

std::string shortText(const QString &text)
{
    QString line = text.left(60);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.toStdString();
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_bench FILE.mdb TABLE RECORDS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString table = QString::fromLocal8Bit(argv[2]);
    const long records = std::strtol(argv[3], nullptr, 10);

    QApplication application(argc, argv);
    datasource::Source builtIn(datasource::SourceKind::BuiltIn);
    KeptMessages messages;
    AnsweringFiles files(path);
    NoFonts fonts;
    ui::MainWindow window(builtIn, messages, files, fonts);
    window.show();
    window.pages()->setCurrentIndex(1);  // the Access tab
    settle();
    const double startMiB = peakMiB();

    child<QPushButton>(window, "PathBtn")->click();
    auto *tables = child<QComboBox>(window, "biaobox");
    const int tableIndex = tables->findText(table);
    if (tableIndex < 0) {
        std::fprintf(stderr, "window_bench: %s has no table %s (messages: %s)\n", argv[1], argv[2],
                     messages.texts.empty() ? "" : shortText(messages.texts.back()).c_str());
        return 1;
    }
    tables->setCurrentIndex(tableIndex);
    emit tables->activated(tableIndex);
    // The benchmark data's field names, each in its box.
    const std::array<const char *, 5> boxes = {"IDbox", "ZMbox", "Shengbox", "Yunbox", "diaobox"};
    const std::array<const char *, 5> fields = {"ID", "zimu", "sheng", "yun", "diao"};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        auto *box = child<QComboBox>(window, boxes[i]);
        const int index = box->findText(QString::fromLatin1(fields[i]));
        if (index >= 0)
            box->setCurrentIndex(index);
    }
    settle();

    const std::array<const char *, 5> buttons = {
        "CnnBtn2", "AnalysisSYD_Btn2", "ReadSortArray_Btn2", "Sort_Btn2", "Generation_spbBtn2"};
    const std::array<const char *, 5> names = {"1 load", "2 analyse", "3 read orders", "4 sort",
                                               "5 vertical"};
    auto *grid = child<QTableView>(window, "DBGrid2");
    auto *output = child<QPlainTextEdit>(window, "RichEdit2");
    std::printf("window, Access tab, %ld records (%s)\n", records, argv[1]);
    std::printf("  %-14s %9s %9s  %s\n", "step", "wall s", "peak MiB", "message");
    std::printf("  %-14s %9s %9.1f\n", "(start)", "", startMiB);
    double slowest = 0;
    bool fault = false;
    for (std::size_t step = 0; step < buttons.size(); ++step) {
        const std::size_t before = messages.texts.size();
        QElapsedTimer clock;
        clock.start();
        child<QPushButton>(window, buttons[step])->click();
        settle();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        slowest = std::max(slowest, seconds);
        const std::string said = messages.texts.size() > before ? shortText(messages.texts.back())
                                                                : std::string("(none)");
        std::printf("  %-14s %9.3f %9.1f  %s\n", names[step], seconds, peakMiB(), said.c_str());
        if (step == 0) {
            // One Ctrl+End from the first record, as a user would press it after the load.
            grid->setFocus();
            QElapsedTimer endClock;
            endClock.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(grid, &press);
            QApplication::sendEvent(grid, &release);
            settle();
            const double endSeconds = static_cast<double>(endClock.nsecsElapsed()) / 1e9;
            QAbstractItemModel *model = grid->model();
            const long rows = model->rowCount();
            const bool last = grid->currentIndex().row() == rows - 1;
            const bool more = model->canFetchMore({});
            const bool reached = last && rows == records && !more;
            fault = fault || !reached;
            std::printf("  %-14s %9.3f %9.1f  rows %ld of %ld, current row %d, more to fetch: %s"
                        " -> %s\n",
                        "  Ctrl+End", endSeconds, peakMiB(), rows, records,
                        grid->currentIndex().row() + 1, more ? "yes" : "no",
                        reached ? "reaches the last record" : "DOES NOT reach the last record");
        }
    }
    std::printf("  output box: %d paragraphs\n", output->document()->blockCount());

    // The data check: the window's item to the dialog shown, then its work by parts.
    window.setMiddleChineseDir(QStringLiteral(TONGYIN_BUILD_DIR));
    QAction *checkItem = window.popupMenu()->findChild<QAction *>(QStringLiteral("CheckDataMei"));
    if (checkItem) {
        QElapsedTimer clock;
        clock.start();
        checkItem->trigger();
        settle();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        auto *dialog = window.findChild<ui::CheckDialog *>();
        std::printf("  %-14s %9.3f %9.1f  %s\n", "check dialog", seconds, peakMiB(),
                    dialog ? shortText(dialog->findChild<QWidget *>(QStringLiteral("CheckSummary"))
                                           ->property("text")
                                           .toString())
                                 .c_str()
                           : "(no dialog)");
        if (dialog) {
            std::printf("    tabs:");
            for (int t = 0; t < dialog->kinds()->count(); ++t)
                if (dialog->kinds()->isTabVisible(t))
                    std::printf(" %s", dialog->kinds()->tabText(t).toStdString().c_str());
            std::printf("\n");
            delete dialog;
        }
    }
    // Then the same work by parts.
    {
        const engine::SyllableTable &records = window.state().table;
        const auto boxTexts = window.panel(ui::DataSourceKind::AccessFile).textBoxes();
        engine::OrderLists orders;
        engine::readOrderLists(orders, ui::boxText(*boxTexts[0]), ui::boxText(*boxTexts[1]),
                               ui::boxText(*boxTexts[2]), {});
        QElapsedTimer part;
        part.start();
        auto lap = [&part] {
            const double s = static_cast<double>(part.nsecsElapsed()) / 1e9;
            part.restart();
            return s;
        };
        check::CheckOptions options;
        options.marks = true;
        const std::size_t findings = check::checkData(records, orders, options).size();
        const double checkSeconds = lap();
        const std::size_t readings = check::severalReadings(records).size();
        const double readingsSeconds = lap();
        const history::MiddleChineseData data = history::middleChineseData(TONGYIN_BUILD_DIR);
        const double bookSeconds = lap();
        std::size_t exceptions = 0;
        double matchSeconds = 0, exceptionsSeconds = 0;
        if (data.book) {
            const history::Matching matching =
                history::matchRecords(records, data.book, *data.variants);
            matchSeconds = lap();
            exceptions = check::reflexExceptions(records, orders, matching).size();
            exceptionsSeconds = lap();
        }
        std::printf("  check work: checkData %.3f s (%zu findings), several readings %.3f s (%zu), "
                    "Guangyun %.3f s, matching %.3f s, exceptions %.3f s (%zu)%s\n",
                    checkSeconds, findings, readingsSeconds, readings, bookSeconds, matchSeconds,
                    exceptionsSeconds, exceptions, data.book ? "" : " (no Guangyun)");
    }
    const double peak = peakMiB();
    std::printf("  slowest step %.3f s (goal: each under 0.5 s); peak %.1f MiB (goal: at most "
                "300 MiB)\n",
                slowest, peak);
    return fault ? 1 : 0;
}
