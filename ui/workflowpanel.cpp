#include "ui/workflowpanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <new>

#include "check/datacheck.h"
#include "check/report.h"
#include "engine/charactermarks.h"
#include "ui/dialogs.h"
#include "ui/fieldchoice.h"
#include "ui/fonts.h"
#include "ui/loadedcells.h"
#include "ui/messagesink.h"
#include "ui/recordmodel.h"
#include "ui/recordnumberdelegate.h"
#include "ui/stepprogress.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

// The window's names of the controls that do not simply carry the panel's suffix.
struct ControlNames {
    const char *grid;
    const char *outputBox;
    const char *modeBox;
    const char *sourceGroup;
    const char *pathEdit;
    const char *pathButton;
    const char *tableBox;
    std::array<const char *, 5> fieldBoxes;
};

const ControlNames &controlNames(DataSourceKind kind)
{
    static const ControlNames builtIn{"DBGrid1", "RichEdit1", "PXSYDcbbox", "", "", "", "", {}};
    static const ControlNames access{
        "DBGrid2", "RichEdit2", "PXSYDcbbox2", "GroupBox3",
        "pathEdt", "PathBtn",   "biaobox",     {"IDbox", "ZMbox", "Shengbox", "Yunbox", "diaobox"}};
    static const ControlNames excel{
        "DBGrid3",     "RichEdit3",
        "PXSYDCBbox3", "GroupBox5",
        "pathEdt3",    "PathBtn3",
        "biaobox3",    {"IDbox3", "ZMbox3", "Shengbox3", "yunbox3", "diaobox3"}};
    switch (kind) {
    case DataSourceKind::BuiltIn:
        return builtIn;
    case DataSourceKind::AccessFile:
        return access;
    case DataSourceKind::ExcelFile:
        break;
    }
    return excel;
}

// Sizes that differ between the built-in panel and the two file panels.
struct PanelSizes {
    int gridHeight;
    QSize outputBox;
    std::array<QSize, 3> orderBoxes;
    int bottomGroupHeight;
};

PanelSizes panelSizes(DataSourceKind kind)
{
    if (kind == DataSourceKind::BuiltIn)
        return {508, {323, 508}, {QSize(283, 94), QSize(284, 169), QSize(283, 81)}, 98};
    return {472, {333, 466}, {QSize(275, 92), QSize(275, 151), QSize(275, 72)}, 134};
}

// Disables the fifteen step buttons for the life of a step, message boxes included, and then
// gives the keyboard focus back to the control that held it when the step began: disabling a
// focused button hands the focus on to the next control (the path box, its text selected),
// where the user's next keystroke would land.
class StepLock {
public:
    explicit StepLock(const std::function<void(bool)> &setEnabled)
        : setEnabled_(setEnabled), focus_(QApplication::focusWidget())
    {
        setEnabled_(false);
        // The step runs at once and to its end; the wait cursor says so while it does.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~StepLock()
    {
        QApplication::restoreOverrideCursor();
        setEnabled_(true);
        if (focus_ && focus_->isVisible() && focus_->isEnabled() && !focus_->hasFocus())
            focus_->setFocus(Qt::OtherFocusReason);
    }
    StepLock(const StepLock &) = delete;
    StepLock &operator=(const StepLock &) = delete;

private:
    const std::function<void(bool)> &setEnabled_;
    QPointer<QWidget> focus_;
};

QLabel *label(engine::TextView text, QWidget *parent)
{
    return new QLabel(toQString(text), parent);
}

// Plain-text boxes lay out only the lines in view, so that a sorted list of 600,000 lines
// scrolls, selects and copies at once (a QTextEdit lays out the whole text first).
QPlainTextEdit *textBox(const QString &name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setFont(contentFont());
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

QComboBox *dropDownList(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    return box;
}

// The text of a failure while listing tables or fields; a library's own text is never shown.
engine::TextView failureText(const std::exception &error)
{
    if (const auto *dataError = dynamic_cast<const engine::DataError *>(&error))
        return dataError->message();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return texts::outOfMemory;
    return texts::unexpectedFailure;
}

// The exact name an item stands for (nothing when none is picked).
engine::Text chosenName(const QComboBox &box)
{
    return box.currentIndex() < 0 ? engine::Text() : toText(box.currentData().toString());
}

// The box's list opens wide enough to show its longest name whole.
void widenListToNames(QComboBox &box)
{
    const QFontMetrics metrics(box.view()->font());
    int widest = 0;
    for (int i = 0; i < box.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box.itemText(i)));
    const int chrome = 2 * box.view()->frameWidth() +
                       box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box) +
                       4 * metrics.averageCharWidth();
    box.view()->setMinimumWidth(widest > 0 ? widest + chrome : 0);
}

void addNames(QComboBox &box, const std::vector<engine::Text> &names)
{
    for (const engine::Text &name : names)
        box.addItem(toQString(name), toQString(name));
    widenListToNames(box);
}

}  // namespace

WorkflowPanel::WorkflowPanel(DataSourceKind kind, PanelServices services, QWidget *parent)
    : QWidget(parent), kind_(kind), services_(std::move(services)),
      query_(&services_.source.connection())
{
    // A reader that can hand its rows over one by one does so to the load: the grid reads the
    // loaded records, not the query's rows.
    query_.setStreaming(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(createGridAndBoxes(this), 1);
    layout->addWidget(createBottomGroup(this));
    connectHandlers();
}

WorkflowPanel::~WorkflowPanel()
{
    // The view and its model go before the query they read.
    query_.setChangeListener({});
    delete grid_;
    delete model_;
}

QString WorkflowPanel::name(const char *base) const
{
    static constexpr std::array<const char *, 3> suffixes = {"", "2", "3"};
    return QString::fromLatin1(base) + QString::fromLatin1(suffixes[static_cast<int>(kind_)]);
}

int WorkflowPanel::sortModeIndex() const { return modeBox_->currentIndex(); }

std::array<QPlainTextEdit *, 4> WorkflowPanel::textBoxes() const
{
    return {initialsBox_, finalsBox_, tonesBox_, outputBox_};
}

QWidget *WorkflowPanel::createGridAndBoxes(QWidget *parent)
{
    const ControlNames &names = controlNames(kind_);
    const PanelSizes sizes = panelSizes(kind_);
    auto *area = new QWidget(parent);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    grid_ = new QTableView(area);
    grid_->setObjectName(QString::fromLatin1(names.grid));
    grid_->setFixedSize(351, sizes.gridHeight);
    grid_->setFont(contentFont());
    grid_->horizontalHeader()->setFont(windowFont());
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(contentFont()).height() + 4);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new RecordModel(query_,
                             kind_ == DataSourceKind::BuiltIn ? RecordModel::Columns::FollowFields
                                                              : RecordModel::Columns::FiveBound,
                             this);
    grid_->setModel(model_);
    if (kind_ == DataSourceKind::ExcelFile)
        grid_->setItemDelegate(new RecordNumberDelegate(grid_));
    query_.setChangeListener([this] { model_->refresh(); });
    auto *find = new QAction(grid_);
    find->setObjectName(name("FindRecordAction"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, &WorkflowPanel::askAndFindRecord);
    grid_->addAction(find);
    row->addWidget(grid_, 0, Qt::AlignTop);

    row->addWidget(createOrderBoxes(area), 1);

    outputBox_ = textBox(QString::fromLatin1(names.outputBox), area);
    outputBox_->setFixedSize(sizes.outputBox);
    outputBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A wrapped line would read as a syllable line of its own.
    outputBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    row->addWidget(outputBox_, 0, Qt::AlignTop);
    return area;
}

QWidget *WorkflowPanel::createOrderBoxes(QWidget *parent)
{
    const PanelSizes sizes = panelSizes(kind_);
    auto *area = new QWidget(parent);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(3);
    initialsBox_ = textBox(name("pxshengEdt"), area);
    finalsBox_ = textBox(name("pxyunEdt"), area);
    tonesBox_ = textBox(name("pxdiaoEdt"), area);
    const std::array<engine::TextView, 3> captions = {
        texts::initialsOrderLabel, texts::finalsOrderLabel, texts::tonesOrderLabel};
    const std::array<QPlainTextEdit *, 3> boxes = {initialsBox_, finalsBox_, tonesBox_};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        column->addWidget(label(captions[i], area));
        boxes[i]->setFixedSize(sizes.orderBoxes[i]);
        column->addWidget(boxes[i]);
    }
    column->addSpacing(4);
    column->addWidget(label(texts::sortModeBoxLabel, area));
    modeBox_ = dropDownList(QString::fromLatin1(controlNames(kind_).modeBox), area);
    for (int i = 0; i < engine::sortModeCount; ++i)
        modeBox_->addItem(toQString(*engine::sortModeLabel(i)));
    modeBox_->setCurrentIndex(0);
    modeBox_->setFixedWidth(sizes.orderBoxes[0].width());
    column->addWidget(modeBox_);
    column->addStretch(1);
    return area;
}

QWidget *WorkflowPanel::createBottomGroup(QWidget *parent)
{
    auto *group = new QGroupBox(toQString(texts::functionKeysGroup), parent);
    group->setFixedHeight(panelSizes(kind_).bottomGroupHeight);
    static constexpr std::array<const char *, 5> buttonNames = {
        "CnnBtn", "AnalysisSYD_Btn", "ReadSortArray_Btn", "Sort_Btn", "Generation_spbBtn"};
    for (std::size_t i = 0; i < stepButtons_.size(); ++i) {
        auto *button = new QPushButton(toQString(texts::stepButtonCaptions[i]), group);
        button->setObjectName(name(buttonNames[i]));
        button->setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus in the box the user was typing in.
        button->setFocusPolicy(Qt::TabFocus);
        button->setFixedHeight(36);
        button->setMinimumWidth(button->sizeHint().width() + 12);
        stepButtons_[i] = button;
    }

    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(6, 0, 6, 2);
    if (!isFileTab()) {
        for (QPushButton *button : stepButtons_)
            row->addWidget(button, 1);
        return group;
    }
    row->addWidget(createSourceSettings(group), 0, Qt::AlignTop);
    auto *buttons = new QGridLayout;
    buttons->setSpacing(6);
    buttons->addWidget(stepButtons_[0], 0, 0, 1, 2);
    buttons->addWidget(stepButtons_[1], 0, 2, 1, 4);
    buttons->addWidget(stepButtons_[2], 1, 0, 1, 2);
    buttons->addWidget(stepButtons_[3], 1, 2, 1, 2);
    buttons->addWidget(stepButtons_[4], 1, 4, 1, 2);
    row->addLayout(buttons, 1);
    return group;
}

QWidget *WorkflowPanel::createSourceSettings(QWidget *parent)
{
    const ControlNames &names = controlNames(kind_);
    auto *group = new QGroupBox(toQString(texts::sourceSettingsGroup), parent);
    group->setObjectName(QString::fromLatin1(names.sourceGroup));
    // 549 x 117 in the original layout; here its height gives way to the taller group titles of
    // Qt's styles, so that all three rows fit inside the bottom group.
    group->setFixedSize(549, 108);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 3);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    pathEdit_ = new QLineEdit(group);
    pathEdit_->setObjectName(QString::fromLatin1(names.pathEdit));
    pathButton_ = new QPushButton(toQString(kind_ == DataSourceKind::AccessFile
                                                ? texts::chooseAccessFileButton
                                                : texts::chooseExcelFileButton),
                                  group);
    pathButton_->setObjectName(QString::fromLatin1(names.pathButton));
    pathButton_->setMinimumWidth(pathButton_->sizeHint().width() + 8);
    grid->addWidget(pathEdit_, 0, 0, 1, 4);
    grid->addWidget(pathButton_, 0, 4, 1, 2);

    tableBox_ = dropDownList(QString::fromLatin1(names.tableBox), group);
    for (std::size_t i = 0; i < fieldBoxes_.size(); ++i)
        fieldBoxes_[i] = dropDownList(QString::fromLatin1(names.fieldBoxes[i]), group);
    // Row 2: table, ID, character; row 3: initial, final, tone; each box after its label.
    const std::array<QComboBox *, 6> boxes = {tableBox_,      fieldBoxes_[0], fieldBoxes_[1],
                                              fieldBoxes_[2], fieldBoxes_[3], fieldBoxes_[4]};
    const std::array<engine::TextView, 6> captions = {
        texts::tableBoxLabel,     texts::fieldBoxLabels[0], texts::fieldBoxLabels[1],
        texts::fieldBoxLabels[2], texts::fieldBoxLabels[3], texts::fieldBoxLabels[4]};
    for (int i = 0; i < 6; ++i) {
        const int rowIndex = 1 + i / 3;
        const int columnIndex = (i % 3) * 2;
        grid->addWidget(label(captions[static_cast<std::size_t>(i)], group), rowIndex, columnIndex,
                        Qt::AlignRight);
        grid->addWidget(boxes[static_cast<std::size_t>(i)], rowIndex, columnIndex + 1);
    }
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);
    return group;
}

void WorkflowPanel::connectHandlers()
{
    using Handler = void (WorkflowPanel::*)();
    static constexpr std::array<Handler, 5> steps = {
        &WorkflowPanel::connectAndLoad, &WorkflowPanel::analyse, &WorkflowPanel::readOrders,
        &WorkflowPanel::sort, &WorkflowPanel::generateVertical};
    for (std::size_t i = 0; i < steps.size(); ++i)
        connect(stepButtons_[i], &QPushButton::clicked, this, [this, i] { guarded(steps[i]); });
    if (isFileTab()) {
        connect(pathButton_, &QPushButton::clicked, this,
                [this] { guarded(&WorkflowPanel::chooseFile); });
        connect(tableBox_, &QComboBox::activated, this,
                [this] { guarded(&WorkflowPanel::tableChosen); });
    }
}

void WorkflowPanel::guarded(void (WorkflowPanel::*handler)())
{
    // Nothing may leave a handler through the toolkit's event loop: running out of memory in
    // any step ends in a message, never in an abort.
    try {
        (this->*handler)();
    } catch (const std::exception &error) {
        services_.messages.show(failureText(error));
    }
}

// ---- Step 1 -------------------------------------------------------------------------------

datasource::LoadPlan WorkflowPanel::loadPlan() const
{
    if (!isFileTab())
        return services_.source.loadPlan({}, {});
    datasource::ChosenFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = chosenName(*fieldBoxes_[i]);
    return services_.source.loadPlan(chosenName(*tableBox_), fields);
}

void WorkflowPanel::setUpGridColumns(const datasource::LoadPlan &plan)
{
    if (model_->columnCount() < 5)
        throw engine::DataError(engine::DataErrorCode::Other,
                                engine::Text(texts::gridTooFewColumns));
    engine::LoadFields fields = plan.fields;
    if (plan.idRule == engine::IdRule::RowNumber)
        fields.id = engine::Text(texts::rowNumberColumn);
    const std::array<const engine::Text *, 5> names = {
        &fields.id, &fields.character, &fields.initial, &fields.final, &fields.tone};
    for (int c = 0; c < 5; ++c)
        model_->bindColumn(c, *names[static_cast<std::size_t>(c)]);
    sizeGridColumns();
}

void WorkflowPanel::sizeGridColumns()
{
    int idWidth = 60;
    if (results_.records) {
        // The longest IDs by length; a few of them measured stand for all in the grid's face.
        const engine::RecordStore &store = results_.records->store();
        std::size_t longest = 0;
        for (std::size_t r = 0; r < store.size(); ++r)
            longest = std::max(longest, store.id(r).size());
        const QFontMetrics metrics(grid_->font());
        int measured = 0;
        for (std::size_t r = 0; r < store.size() && measured < 64; ++r) {
            if (store.id(r).size() != longest)
                continue;
            ++measured;
            idWidth = std::max(idWidth, metrics.horizontalAdvance(toQString(store.id(r))) + 12);
        }
    }
    for (int c = 0; c < model_->columnCount(); ++c)
        grid_->horizontalHeader()->resizeSection(c, c == 0 ? idWidth : 72);
}

bool WorkflowPanel::showsRecordsOf(const engine::SyllableTable &table) const
{
    return results_.records && &results_.records->store() == &table.store();
}

bool WorkflowPanel::showRecord(std::size_t record)
{
    if (record >= static_cast<std::size_t>(model_->rowCount()))
        return false;
    const QModelIndex index = model_->index(static_cast<int>(record), 0);
    grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    grid_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

bool WorkflowPanel::findRecord(const QString &text)
{
    const engine::Text wanted = engine::trimmed(toText(text));
    const engine::SyllableTable &table = services_.state.table;
    if (!wanted.empty() && showsRecordsOf(table)) {
        const std::size_t n = table.size();
        const QModelIndex current = grid_->currentIndex();
        const std::size_t start =
            current.isValid() ? static_cast<std::size_t>(current.row()) + 1 : 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t r = (start + k) % n;
            const engine::TextView character = table.characters[r];
            if (table.ids[r] == wanted || character == wanted ||
                engine::readCharacterMarks(character).base == wanted)
                return showRecord(r);
        }
    }
    services_.messages.show(toQString(texts::findRecordNoneBefore) + toQString(wanted) +
                            toQString(texts::findRecordNoneAfter));
    return false;
}

void WorkflowPanel::askAndFindRecord()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, toQString(texts::findRecordTitle),
                              toQString(texts::findRecordLabel), QLineEdit::Normal, {}, &ok);
    if (ok)
        findRecord(text);
}

void WorkflowPanel::connectAndLoad()
{
    if (isFileTab() && engine::isBlank(toText(pathEdit_->text()))) {
        services_.messages.show(texts::chooseDatabaseFirst);
        return;
    }
    if (isFileTab() && services_.source.isOpen() && tableBox_->currentIndex() < 0) {
        services_.messages.show(texts::chooseTableFirst);
        return;
    }
    StepLock lock(services_.setStepButtonsEnabled);
    // Whatever comes of it, what this tab had loaded and sorted is gone.
    results_.records.reset();
    results_.sort.reset();
    const datasource::LoadPlan plan = loadPlan();
    const bool rowNumbers = plan.idRule == engine::IdRule::RowNumber;
    const engine::LoadFields &f = plan.fields;
    CellRecorder recorder(query_,
                          {rowNumbers ? engine::Text(texts::rowNumberColumn) : f.id, f.character,
                           f.initial, f.final, f.tone},
                          kind_ == DataSourceKind::BuiltIn, rowNumbers);
    StepProgress progress(window(), toQString(texts::loadProgressLabel));
    recorder.setProgress(
        [&progress](std::size_t done, std::size_t total) { progress.advance(done, total); });
    const engine::LoadOutcome outcome =
        engine::connectAndLoad(services_.state.table, recorder, plan.queryText, plan.fields,
                               plan.idRule, [this, &plan] { setUpGridColumns(plan); });
    progress.close();
    if (outcome.ok) {
        // The grid reads the loaded records from here on; the query's own rows go.
        std::shared_ptr<const LoadedCells> cells =
            recorder.finish(services_.state.table.sharedStore());
        query_.close();
        model_->showLoaded(std::move(cells));
        results_.records = services_.state.table;
        results_.source = sourceDescription();
        sizeGridColumns();
    } else if (query_.isOpen() && query_.result().rows.empty() && query_.recordCount() > 0) {
        // A streamed load that failed: the grid shows the result's rows all the same.
        try {
            query_.first();
        } catch (const std::exception &) {
            // The failure's message is the step's; the grid then shows no rows.
        }
        model_->refresh();
    }
    showGridFromStart();
    services_.messages.show(outcome.message);
}

QString WorkflowPanel::sourceDescription() const
{
    const QString tab = toQString(texts::tabCaptions[static_cast<std::size_t>(kind_)]);
    if (!isFileTab())
        return tab;
    return tab + toQString(texts::exportSourceSeparator) +
           QFileInfo(pathEdit_->text().trimmed()).fileName() +
           toQString(texts::exportSourceTableBefore) + toQString(chosenName(*tableBox_));
}

void WorkflowPanel::showGridFromStart()
{
    // The grid's current record is the first, as a cursor stands after a load, so that the
    // first Ctrl+End already goes to the last record (from no current cell it goes to the
    // first). Nothing is selected by it.
    if (QItemSelectionModel *selection = grid_->selectionModel())
        selection->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
    grid_->scrollToTop();
    grid_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->minimum());
}

// ---- Steps 2 to 5 -------------------------------------------------------------------------

// Each runs its engine call on a thread of its own (StepProgress::await) while the window
// waits for it, repainting; the boxes' texts are read before and written after, here. Nothing
// the window reads while it repaints is written by these calls: the grid reads the loaded store
// (which only a load replaces), and the dialogs over the state are modal, so never open while a
// step runs.

void WorkflowPanel::analyse()
{
    StepLock lock(services_.setStepButtonsEnabled);
    StepProgress progress(window(), toQString(texts::analyseProgressLabel));
    engine::SyllableTable &table = services_.state.table;
    const engine::Analysis analysis =
        progress.await([&table] { return engine::analyseInventories(table); });
    switch (analysis.status) {
    case engine::Analysis::Status::TooFewRecords:
        break;
    case engine::Analysis::Status::Overflow:
        progress.close();
        services_.messages.show(analysis.message);
        break;
    case engine::Analysis::Status::Done:
        setBoxText(*initialsBox_, analysis.texts.initials);
        setBoxText(*finalsBox_, analysis.texts.finals);
        setBoxText(*tonesBox_, analysis.texts.tones);
        break;
    }
}

void WorkflowPanel::readOrders()
{
    StepLock lock(services_.setStepButtonsEnabled);
    const engine::Text initials = boxText(*initialsBox_);
    const engine::Text finals = boxText(*finalsBox_);
    const engine::Text tones = boxText(*tonesBox_);
    const engine::Text mode = toText(modeBox_->currentText());
    StepProgress progress(window(), toQString(texts::readOrdersProgressLabel));
    engine::OrderLists &orders = services_.state.orders;
    const engine::SyllableTable &table = services_.state.table;
    // The step's report stays as it is; values that no loaded record holds go into its details.
    const std::pair<engine::Text, engine::Text> report = progress.await([&] {
        engine::Text text = engine::readOrderLists(orders, initials, finals, tones, mode);
        return std::pair(std::move(text), check::unmatchedOrderSummary(table, orders));
    });
    progress.close();
    results_.orders = orders;
    services_.messages.show(report.first, report.second);
}

void WorkflowPanel::sort()
{
    StepLock lock(services_.setStepButtonsEnabled);
    const int modeIndex = modeBox_->currentIndex();
    StepProgress progress(window(), toQString(texts::sortProgressLabel));
    engine::WorkflowState &state = services_.state;
    struct Sorted {
        engine::SortOutcome outcome;
        QString display;  // the list as the output box shows it
    };
    Sorted sorted = progress.await([&state, modeIndex] {
        Sorted out{engine::sortStep(state, modeIndex), {}};
        if (out.outcome.ok) {
            out.display = listDisplayText(out.outcome.listText);
            out.outcome.listText = {};
        }
        return out;
    });
    const engine::SortOutcome &outcome = sorted.outcome;
    if (outcome.ok) {
        outputBox_->setPlainText(sorted.display);
        sorted.display = QString();  // not held through the message
        // Taken before any step 5 empties the repeated keys of the shared table.
        results_.sort = TabResults::Sort{state.sorted, state.orders, modeIndex};
    }
    // The step's message stays as it is; records left out are told in its details, by reason.
    engine::Text leftOut;
    if (outcome.ok && state.sorted.rowCount() < state.table.size())
        leftOut = progress.await([&state] {
            return check::leftOutSummary(check::leftOutRecords(state.table, state.orders),
                                         &state.table);
        });
    progress.close();
    services_.messages.show(outcome.message, leftOut);
}

void WorkflowPanel::generateVertical()
{
    StepLock lock(services_.setStepButtonsEnabled);
    const auto mode = static_cast<engine::SortMode>(modeBox_->currentIndex());
    StepProgress progress(window(), toQString(texts::verticalProgressLabel));
    engine::SortedTable &sorted = services_.state.sorted;
    const std::optional<QString> table =
        progress.await([&sorted, mode]() -> std::optional<QString> {
            const std::optional<engine::Text> text = engine::generateVerticalTable(sorted, mode);
            if (!text)
                return std::nullopt;
            return listDisplayText(*text);
        });
    if (!table) {
        progress.close();
        services_.messages.show(texts::verticalNeedsSort);
    } else {
        outputBox_->setPlainText(*table);
    }
}

// ---- Source settings of the file panels ---------------------------------------------------

void WorkflowPanel::chooseFile()
{
    const std::optional<QString> path = services_.files.chooseFile(
        window(), toQString(datasource::fileFilter(services_.source.kind())));
    if (path)
        openPath(*path);
}

void WorkflowPanel::openPath(const QString &path)
{
    if (!isFileTab())
        return;
    try {
        pathEdit_->setText(path);
        const datasource::OpenOutcome outcome = services_.source.openFile(toText(path));
        services_.messages.show(outcome);
        if (outcome.opened())
            fillTableList();
    } catch (const std::exception &error) {
        services_.messages.show(failureText(error));
    }
}

void WorkflowPanel::fillTableList()
{
    std::vector<engine::Text> names;
    try {
        names = services_.source.tables();
    } catch (const std::exception &error) {
        services_.messages.show(failureText(error));
        return;
    }
    for (QComboBox *box : fieldBoxes_)
        box->clear();
    tableBox_->clear();
    addNames(*tableBox_, names);
    tableBox_->setCurrentIndex(-1);
}

void WorkflowPanel::tableChosen()
{
    for (QComboBox *box : fieldBoxes_)
        box->clear();
    std::vector<engine::Text> fields;
    try {
        fields = services_.source.fields(chosenName(*tableBox_));
    } catch (const std::exception &error) {
        services_.messages.show(failureText(error));
        return;
    }
    for (QComboBox *box : fieldBoxes_)
        addNames(*box, fields);
    const std::array<int, 5> preselected = preselectedFields(fields);
    for (std::size_t i = 0; i < fieldBoxes_.size(); ++i)
        fieldBoxes_[i]->setCurrentIndex(preselected[i]);
}

}  // namespace tongyin::ui
