#include "ui/mainwindow.h"

#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>
#include <new>

#include "check/datacheck.h"
#include "check/reflexexceptions.h"
#include "check/severalreadings.h"
#include "engine/texts.h"
#include "history/toneorder.h"
#include "ui/abouttab.h"
#include "ui/checkdialog.h"
#include "ui/comparisondialog.h"
#include "ui/comparisontexts.h"
#include "ui/dialogs.h"
#include "ui/exportdialog.h"
#include "ui/fonts.h"
#include "ui/keystrokes.h"
#include "ui/messagesink.h"
#include "ui/positionfield.h"
#include "ui/reorderdialog.h"
#include "ui/stepprogress.h"
#include "ui/surveydialog.h"
#include "ui/surveytexts.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

// Opens the dialog that `make` builds, deleted when closed. Nothing may leave a handler through
// the event loop: a dialog that cannot be built (memory, a library's failure) is told instead.
void openDialog(MessageSink &messages, const std::function<QDialog *()> &make)
{
    try {
        QDialog *dialog = make();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    } catch (const std::bad_alloc &) {
        messages.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages.show(texts::unexpectedFailure);
    }
}

const QColor windowColour(225, 238, 225);

// Whether held names this store: the same records, not others since loaded in their place.
bool sameStore(const std::weak_ptr<const engine::RecordStore> &held,
               const std::shared_ptr<const engine::RecordStore> &store)
{
    return !held.owner_before(store) && !store.owner_before(held);
}

// The orders the 古今对照 exceptions are looked for over: an empty box stands for every value
// the records hold, as step 2 would have written it.
engine::OrderLists withEveryValue(engine::OrderLists orders, const engine::SyllableTable &table)
{
    engine::TextColumn *lists[] = {&orders.initialOrder, &orders.finalOrder, &orders.toneOrder};
    for (int k = 0; k < 3; ++k) {
        if (!lists[k]->empty())
            continue;
        for (const engine::Text &v : table.store().keys[k].values)
            if (!engine::trimmedView(v).empty())
                lists[k]->push_back(v);
    }
    return orders;
}

void fillBackground(QWidget *widget, const QColor &colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QString tabStripStyle()
{
    // 28 x 230 pixels per tab, borders included.
    return QStringLiteral("QTabWidget::pane { border: 1px solid rgb(0, 128, 0); top: -1px; }"
                          "QTabBar::tab { width: 226px; height: 24px; margin: 0px;"
                          "  background: rgb(128, 128, 64); border: 2px outset rgb(0, 128, 64); }"
                          "QTabBar::tab:selected { background: rgb(230, 240, 230); }");
}

}  // namespace

MainWindow::MainWindow(datasource::Source &builtIn, MessageSink &messages, FileChooser &files,
                       FontChooser &fonts, QWidget *parent)
    : QWidget(parent), messages_(messages), files_(files), fonts_(fonts),
      fontDialogFont_(fontDialogStart()), ownOrderEditor_(std::make_unique<ReorderDialogEditor>()),
      orderEditor_(ownOrderEditor_.get())
{
    setUpWindow();
    createPopupMenu();
    createPages(builtIn);
    attachPopupMenu();
    showFirstPage();
}

MainWindow::~MainWindow()
{
    // The panels' queries refer to the sources and the state: they go first.
    delete pages_;
}

void MainWindow::setUpWindow()
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(toQString(texts::mainWindowTitle) + QLatin1Char(' ') +
                   toQString(texts::mainWindowVersion));
    setFixedSize(994, 648);
    fillBackground(this, windowColour);
    setFont(windowFont());
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void MainWindow::createPopupMenu()
{
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    const struct {
        const char *name;
        engine::TextView caption;
        void (MainWindow::*handler)();
    } items[] = {
        {"FontMei", texts::menuFont, &MainWindow::chooseFont},
        {"CopyMei", texts::menuCopy, &MainWindow::copy},
        {"PasteMei", texts::menuPaste, &MainWindow::paste},
        {"CutMei", texts::menuCut, &MainWindow::cut},
        {"SelectAllMei", texts::menuSelectAll, &MainWindow::selectAll},
    };
    for (const auto &item : items) {
        QAction *action = popupMenu_->addAction(toQString(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.handler);
    }
    // Commands beyond the five come after a separator.
    popupMenu_->addSeparator();
    QAction *check = popupMenu_->addAction(toQString(texts::menuCheckData));
    check->setObjectName(QStringLiteral("CheckDataMei"));
    connect(check, &QAction::triggered, this, &MainWindow::checkData);
    QAction *exported = popupMenu_->addAction(toQString(texts::menuExport));
    exported->setObjectName(QStringLiteral("ExportMei"));
    connect(exported, &QAction::triggered, this, &MainWindow::exportDocument);
    QAction *comparison = popupMenu_->addAction(toQString(texts::menuComparison));
    comparison->setObjectName(QStringLiteral("ComparisonMei"));
    connect(comparison, &QAction::triggered, this, &MainWindow::compareWithMiddleChinese);
    QAction *survey = popupMenu_->addAction(toQString(texts::menuSurveyList));
    survey->setObjectName(QStringLiteral("SurveyListMei"));
    connect(survey, &QAction::triggered, this, &MainWindow::makeSurveyList);
    conventionalItem_ = popupMenu_->addAction(toQString(texts::menuConventionalOrder));
    conventionalItem_->setObjectName(QStringLiteral("ConventionalOrderMei"));
    connect(conventionalItem_, &QAction::triggered, this, &MainWindow::putInConventionalOrder);
    reorderItem_ = popupMenu_->addAction(toQString(texts::menuReorder));
    reorderItem_->setObjectName(QStringLiteral("ReorderMei"));
    connect(reorderItem_, &QAction::triggered, this, &MainWindow::reorderByHand);
    // The menu is shown for grids and the output boxes too; the two items serve order boxes.
    connect(popupMenu_, &QMenu::aboutToShow, this, &MainWindow::enableOrderItems);
}

void MainWindow::createPages(datasource::Source &builtIn)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("AdvPageControl1"));
    pages_->setStyleSheet(tabStripStyle());
    fillBackground(pages_, QColor(142, 187, 142));
    pages_->tabBar()->setCursor(Qt::PointingHandCursor);
    pages_->tabBar()->setExpanding(false);
    pages_->tabBar()->setDrawBase(false);
    layout->addWidget(pages_);

    const std::array<DataSourceKind, 3> kinds = {
        DataSourceKind::BuiltIn, DataSourceKind::AccessFile, DataSourceKind::ExcelFile};
    const std::array<datasource::Source *, 3> sources = {&builtIn, &accessSource_, &excelSource_};
    for (std::size_t i = 0; i < 4; ++i) {
        auto *sheet = new QWidget(pages_);
        sheet->setObjectName(QStringLiteral("AdvTabSheet") + QString::number(i + 1));
        fillBackground(sheet, windowColour);
        auto *sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        if (i < 3) {
            PanelServices services{state_, *sources[i], messages_, files_,
                                   [this](bool enabled) { setStepButtonsEnabled(enabled); }};
            panels_[i] = new WorkflowPanel(kinds[i], std::move(services), sheet);
            sheetLayout->addWidget(panels_[i]);
        } else {
            sheetLayout->addWidget(new AboutTab(sheet));
        }
        pages_->addTab(sheet, toQString(texts::tabCaptions[i]));
    }
}

void MainWindow::attachPopupMenu()
{
    auto attach = [this](QAbstractScrollArea *target) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this,
                [this, target](const QPoint &position) {
                    popupMenu_->popup(target->viewport()->mapToGlobal(position));
                });
    };
    for (WorkflowPanel *panel : panels_)
        attach(panel->grid());
    for (QPlainTextEdit *edit : textBoxes())
        attach(edit);
}

void MainWindow::showFirstPage() { pages_->setCurrentIndex(0); }

void MainWindow::openGivenFile(const QString &path)
{
    const QString lower = path.toLower();
    const auto endsWithAny = [&lower](std::initializer_list<const char *> extensions) {
        for (const char *extension : extensions)
            if (lower.endsWith(QLatin1String(extension)))
                return true;
        return false;
    };
    DataSourceKind kind;
    if (endsWithAny({".mdb", ".accdb"})) {
        kind = DataSourceKind::AccessFile;
    } else if (endsWithAny({".xls", ".xlsx"})) {
        kind = DataSourceKind::ExcelFile;
    } else {
        messages_.show(toQString(texts::givenFileNotOpened), path);
        return;
    }
    pages_->setCurrentIndex(static_cast<int>(kind));
    panel(kind).openPath(path);
}

WorkflowPanel &MainWindow::panel(DataSourceKind kind) const
{
    return *panels_[static_cast<std::size_t>(kind)];
}

std::array<QPushButton *, 15> MainWindow::stepButtons() const
{
    std::array<QPushButton *, 15> buttons{};
    for (std::size_t p = 0; p < panels_.size(); ++p)
        for (std::size_t b = 0; b < 5; ++b)
            buttons[p * 5 + b] = panels_[p]->stepButtons()[b];
    return buttons;
}

void MainWindow::setStepButtonsEnabled(bool enabled)
{
    for (QPushButton *button : stepButtons())
        button->setEnabled(enabled);
}

std::array<QPlainTextEdit *, 12> MainWindow::textBoxes() const
{
    std::array<QPlainTextEdit *, 12> edits{};
    for (std::size_t p = 0; p < panels_.size(); ++p) {
        const std::array<QPlainTextEdit *, 4> own = panels_[p]->textBoxes();
        for (std::size_t e = 0; e < own.size(); ++e)
            edits[p * 4 + e] = own[e];
    }
    return edits;
}

std::array<QWidget *, 15> MainWindow::fontTargets() const
{
    std::array<QWidget *, 15> targets{};
    std::size_t n = 0;
    for (WorkflowPanel *panel : panels_)
        targets[n++] = panel->grid();
    for (WorkflowPanel *panel : panels_)
        for (std::size_t e = 0; e < 3; ++e)
            targets[n++] = panel->textBoxes()[e];
    for (WorkflowPanel *panel : panels_)
        targets[n++] = panel->textBoxes()[3];
    return targets;
}

// ---- The pop-up menu's commands -----------------------------------------------------------

QPlainTextEdit *MainWindow::focusedTextBox() const
{
    for (QPlainTextEdit *edit : textBoxes())
        if (edit->hasFocus())
            return edit;
    return nullptr;
}

void MainWindow::chooseFont()
{
    const std::optional<QFont> chosen = fonts_.chooseFont(this, fontDialogFont_);
    if (!chosen)
        return;
    fontDialogFont_ = *chosen;
    const QString family = chosen->family();
    for (QWidget *target : fontTargets())
        target->setFont(withFamily(target->font(), family));
}

void MainWindow::copy()
{
    if (QPlainTextEdit *edit = focusedTextBox())
        sendCopyKeys(*edit);
}

void MainWindow::paste()
{
    if (QPlainTextEdit *edit = focusedTextBox())
        sendPasteKeys(*edit);
}

void MainWindow::cut()
{
    if (QPlainTextEdit *edit = focusedTextBox())
        sendCutKeys(*edit);
}

void MainWindow::selectAll()
{
    if (QPlainTextEdit *edit = focusedTextBox())
        edit->selectAll();
}

void MainWindow::checkData()
{
    if (state_.table.size() == 0) {
        messages_.show(texts::checkNoRecords);
        return;
    }
    // The boxes of the tab in view; the about tab has none, so tab 1's stand in for it.
    const int page = pages_->currentIndex();
    const WorkflowPanel &panel = *panels_[page >= 0 && page < 3 ? page : 0];
    const auto boxes = panel.textBoxes();
    const engine::Text boxTexts[] = {boxText(*boxes[0]), boxText(*boxes[1]), boxText(*boxes[2])};
    // Nothing may leave a handler through the event loop; the check over a huge table may run
    // out of memory.
    try {
        StepProgress progress(this, toQString(texts::checkProgressLabel));
        const std::string dataDir = middleChineseFolder();
        const history::MiddleChineseData data =
            progress.await([&dataDir] { return history::middleChineseData(dataDir); });
        // The records are placed as the 古今对照 dialog places them: by the load's 地位 field
        // and the positions the user picked.
        if (data.book) {
            keepPicksForLoad();
            takePositionField(data.book);
        }
        const engine::SyllableTable &table = state_.table;
        const PositionPicks &picks = picks_;
        std::pair<std::vector<check::Finding>, CheckExtras> found = progress.await([&] {
            engine::OrderLists orders;
            engine::readOrderLists(orders, boxTexts[0], boxTexts[1], boxTexts[2], {});
            check::CheckOptions options;
            options.marks = true;  // the dialog's switch shows them
            // The positions that the load's 地位 field gives or the user picked: two entries of a
            // 多音字 read alike are no duplicate.
            std::vector<engine::Text> positions;
            if (data.book && !picks.empty()) {
                positions.resize(table.size());
                for (const auto &[record, position] : picks)
                    if (record < positions.size())
                        positions[record] = engine::decimal(position);
                options.positions = &positions;
            }
            std::pair<std::vector<check::Finding>, CheckExtras> out;
            out.first = check::checkData(table, orders, options);
            out.second.readings = check::severalReadings(table);
            if (data.book) {
                history::MatchInput input;
                input.picks = &picks;
                const history::Matching matching =
                    history::matchRecords(table, data.book, *data.variants, input);
                out.second.exceptions =
                    check::reflexExceptions(table, withEveryValue(orders, table), matching);
            }
            return out;
        });
        if (!data.book)
            found.second.exceptionsWhy =
                toQString(texts::checkExceptionsNoBook) + toQString(data.why);
        progress.close();
        auto *dialog =
            new CheckDialog(state_.table, std::move(found.first), std::move(found.second), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A finding leads to its record in the grid that shows the records, the current tab's
        // when it does; the dialog stays open where it was.
        connect(dialog, &CheckDialog::recordActivated, this, [this](qulonglong record) {
            const int current = pages_->currentIndex();
            WorkflowPanel *shown = nullptr;
            if (current >= 0 && current < 3 && panels_[current]->showsRecordsOf(state_.table))
                shown = panels_[current];
            for (WorkflowPanel *p : panels_)
                if (!shown && p->showsRecordsOf(state_.table))
                    shown = p;
            if (!shown)
                return;
            pages_->setCurrentIndex(static_cast<int>(shown->kind()));
            shown->showRecord(static_cast<std::size_t>(record));
        });
        dialog->open();
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

void MainWindow::exportDocument()
{
    // What the tab in view made itself; the about tab has none, so tab 1's stands in for it, as
    // for the check.
    const int page = pages_->currentIndex();
    const WorkflowPanel &panel = *panels_[page >= 0 && page < 3 ? page : 0];
    const TabResults &results = panel.results();
    if (!results.sorted() && !results.hasTables()) {
        messages_.show(texts::exportNeedsSort, texts::exportNeedsSortDetails);
        return;
    }
    openDialog(messages_, [&]() -> QDialog * {
        // The 调类 names the documents take unless the user gives their own: those of the
        // tab's tones, where its records are the ones loaded and the Guangyun places them.
        engine::Text toneNames;
        const engine::OrderLists *orders = results.tableOrders();
        if (orders && results.records &&
            results.records->sharedStore() == state_.table.sharedStore())
            if (const history::Matching *matching = ordersMatching())
                toneNames =
                    history::toneCategoryNames(*results.records, orders->toneOrder, *matching);
        auto *dialog = new ExportDialog(results, panel.sortModeIndex(), files_, messages_, this,
                                        std::move(toneNames));
        return dialog;
    });
}

void MainWindow::compareWithMiddleChinese()
{
    if (state_.table.size() == 0) {
        messages_.show(texts::comparisonNoRecords);
        return;
    }
    const engine::OrderLists &o = state_.orders;
    if (o.initialOrder.empty() && o.finalOrder.empty() && o.toneOrder.empty()) {
        messages_.show(texts::comparisonNeedsOrders);
        return;
    }
    const history::MiddleChineseData data = history::middleChineseData(middleChineseFolder());
    if (!data.book) {
        messages_.show(texts::comparisonNoBook, data.why);
        return;
    }
    keepPicksForLoad();
    takePositionField(data.book);
    openDialog(messages_, [&]() -> QDialog * {
        auto *dialog = new ComparisonDialog(state_.table, state_.orders, data.book, data.variants,
                                            picks_, files_, messages_, this);
        return dialog;
    });
}

std::string MainWindow::middleChineseFolder() const
{
    const QString dir =
        middleChineseDir_.isNull() ? QCoreApplication::applicationDirPath() : middleChineseDir_;
    return QFile::encodeName(dir).toStdString();
}

void MainWindow::keepPicksForLoad()
{
    // Picks belong to the records they were made for; a new load starts afresh.
    const std::shared_ptr<const engine::RecordStore> &store = state_.table.sharedStore();
    if (!sameStore(picksFor_, store)) {
        picks_.clear();
        picksFor_ = store;
    }
}

void MainWindow::takePositionField(std::shared_ptr<const history::Guangyun> book)
{
    // Once for each load: a second reading costs a walk of the whole table, and a pick the user
    // undid since stays undone.
    const std::shared_ptr<const engine::RecordStore> &store = state_.table.sharedStore();
    if (sameStore(positionFieldFor_, store) && !positionFieldFor_.expired())
        return;
    positionFieldFor_ = store;
    const int page = pages_->currentIndex();
    std::vector<WorkflowPanel *> order(panels_.begin(), panels_.end());
    if (page >= 0 && page < 3)
        std::swap(order[0], order[static_cast<std::size_t>(page)]);
    for (WorkflowPanel *panel : order) {
        if (panel->kind() == DataSourceKind::BuiltIn)
            continue;  // the built-in table has no position field
        datasource::Source &source =
            panel->kind() == DataSourceKind::AccessFile ? accessSource_ : excelSource_;
        const std::vector<engine::Text> values =
            positionFieldValues(source.connection(), panel->query().text(), state_.table.size());
        if (!values.empty()) {
            addPositionPicks(picks_, values, std::move(book));
            return;
        }
    }
}

void MainWindow::makeSurveyList()
{
    const std::string dataDir = middleChineseFolder();
    const history::MiddleChineseData data = history::middleChineseData(dataDir);
    if (!data.book) {
        messages_.show(texts::surveyNoBook, data.why);
        return;
    }
    keepPicksForLoad();
    takePositionField(data.book);
    openDialog(messages_, [&]() -> QDialog * {
        auto *dialog = new SurveyDialog(state_.table, data.book, data.variants, dataDir, picks_,
                                        files_, messages_, this);
        return dialog;
    });
}

std::optional<MainWindow::OrderBox> MainWindow::focusedOrderBox() const
{
    constexpr engine::InventoryKind kinds[] = {
        engine::InventoryKind::Initial, engine::InventoryKind::Final, engine::InventoryKind::Tone};
    for (WorkflowPanel *panel : panels_) {
        const auto boxes = panel->textBoxes();
        for (std::size_t i = 0; i < 3; ++i)
            if (boxes[i]->hasFocus())
                return OrderBox{boxes[i], kinds[i]};
    }
    return std::nullopt;
}

void MainWindow::enableOrderItems()
{
    const bool onOrderBox = focusedOrderBox().has_value();
    conventionalItem_->setEnabled(onOrderBox);
    reorderItem_->setEnabled(onOrderBox);
}

namespace {

// The whole text replaced through the box's cursor, so that it is one edit the user can undo.
void replaceAsEdit(QPlainTextEdit &box, engine::TextView text)
{
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(displayText(text));
    box.setTextCursor(cursor);
}

}  // namespace

const history::Matching *MainWindow::ordersMatching()
{
    if (state_.table.size() == 0)
        return nullptr;
    const history::MiddleChineseData data = history::middleChineseData(middleChineseFolder());
    if (!data.book)
        return nullptr;
    // The picks as 古今对照… keeps them: for the loaded records, with their 地位 field.
    keepPicksForLoad();
    takePositionField(data.book);
    const std::shared_ptr<const engine::RecordStore> &store = state_.table.sharedStore();
    if (ordersMatching_ && ordersMatching_->book == data.book &&
        sameStore(ordersMatchedFor_, store) && ordersMatchedPicks_ == picks_)
        return &*ordersMatching_;
    ordersMatching_.reset();
    const PositionPicks picks = picks_;
    history::MatchInput input;
    input.picks = &picks;
    QWidget *over = QApplication::activeModalWidget();
    StepProgress progress(over ? over : this, toQString(texts::toneCategoriesProgressLabel));
    try {
        ordersMatching_ = progress.await(
            [&] { return history::matchRecords(state_.table, data.book, *data.variants, input); });
    } catch (const std::bad_alloc &) {
        // The reorder dialog asks from inside its own event loop, where nothing may be thrown:
        // without the memory for the matching, the rules alone order.
        return nullptr;
    }
    ordersMatchedFor_ = store;
    ordersMatchedPicks_ = picks;
    return &*ordersMatching_;
}

void MainWindow::putInConventionalOrder()
{
    const std::optional<OrderBox> target = focusedOrderBox();
    if (!target)
        return;
    try {
        const engine::ConventionalOrdering ordered =
            conventionalOrdering(target->kind, engine::tokenizeOrderText(boxText(*target->box)),
                                 state_.table, [this] { return ordersMatching(); });
        replaceAsEdit(*target->box, engine::inventoryText(ordered.values));
        if (ordered.unplaced > 0)
            messages_.show(QString::number(ordered.unplaced) +
                           toQString(texts::conventionalUnplacedAfterCount));
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

void MainWindow::reorderByHand()
{
    const std::optional<OrderBox> target = focusedOrderBox();
    if (!target)
        return;
    try {
        const std::optional<engine::Text> ordered = orderEditor_->editOrder(
            this, target->kind, engine::tokenizeOrderText(boxText(*target->box)), state_.table,
            [this] { return ordersMatching(); });
        if (ordered)
            replaceAsEdit(*target->box, *ordered);
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

}  // namespace tongyin::ui
