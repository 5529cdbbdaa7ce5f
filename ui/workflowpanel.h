// Tongyin — one workflow panel: source settings, record grid, order boxes, key-order box,
// output box and the five step buttons. The same class serves all three data-source kinds; every
// control carries its window name (CnnBtn2, pxyunEdt3, PXSYDCBbox3, ...) as its object name.
// What differs between the sources (opening, tables, fields, the load) is the source's.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "datasource/query.h"
#include "datasource/source.h"
#include "engine/workflowstate.h"
#include "ui/tabresults.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QPlainTextEdit;

namespace tongyin::ui {

class FileChooser;
class MessageSink;
class RecordModel;

enum class DataSourceKind { BuiltIn, AccessFile, ExcelFile };

// What a panel works with but does not own.
struct PanelServices {
    engine::WorkflowState &state;
    // The source its query runs on: the start-up database for BuiltIn, the window's otherwise.
    datasource::Source &source;
    MessageSink &messages;
    FileChooser &files;
    // Enables or disables the fifteen step buttons of all panels at once.
    std::function<void(bool)> setStepButtonsEnabled;
};

class WorkflowPanel : public QWidget {
    Q_OBJECT
public:
    WorkflowPanel(DataSourceKind kind, PanelServices services, QWidget *parent = nullptr);
    ~WorkflowPanel() override;

    DataSourceKind kind() const { return kind_; }
    // Step 1 to step 5.
    const std::array<QPushButton *, 5> &stepButtons() const { return stepButtons_; }
    QTableView *grid() const { return grid_; }
    // Initials, finals and tones order boxes, then the output box.
    std::array<QPlainTextEdit *, 4> textBoxes() const;
    const datasource::Query &query() const { return query_; }
    // The key order the mode box shows: what step 5 lays the table out in.
    int sortModeIndex() const;
    // What this tab's own steps have left, for an export from it.
    const TabResults &results() const { return results_; }

    // Whether the grid shows the records of this table (its last load was this panel's).
    bool showsRecordsOf(const engine::SyllableTable &table) const;
    // The record at this position of the loaded table selected in the grid (its whole row) and
    // scrolled into view; false when the grid has no such row.
    bool showRecord(std::size_t record);
    // The next record after the grid's current one (from the first when there is none, going
    // round at the end) whose ID is the text, or whose 字目 is it (with or without its mark
    // and note), shown as showRecord shows it; a message when there is none. What Ctrl+F on
    // the grid asks for.
    bool findRecord(const QString &text);

    // The handlers of the panel's buttons and boxes.
    void connectAndLoad();    // step 1
    void analyse();           // step 2
    void readOrders();        // step 3
    void sort();              // step 4
    void generateVertical();  // step 5
    void chooseFile();        // file panels: the choose-file button
    // File panels: the file opened as if the choose-file button had chosen it.
    void openPath(const QString &path);
    void tableChosen();  // file panels: the user picked a table

private:
    QWidget *createGridAndBoxes(QWidget *parent);
    QWidget *createOrderBoxes(QWidget *parent);
    QWidget *createBottomGroup(QWidget *parent);
    QWidget *createSourceSettings(QWidget *parent);
    void connectHandlers();
    void guarded(void (WorkflowPanel::*handler)());
    void setUpGridColumns(const datasource::LoadPlan &plan);
    // Each column's width as the load sets it: the first narrower.
    // The ID column at least wide enough for the longest loaded ID.
    void sizeGridColumns();
    void askAndFindRecord();
    // The grid scrolled back to its first row and first column.
    void showGridFromStart();
    datasource::LoadPlan loadPlan() const;
    void fillTableList();
    bool isFileTab() const { return kind_ != DataSourceKind::BuiltIn; }
    QString name(const char *base) const;
    // The tab, and for a file tab the file and table, as an export names them.
    QString sourceDescription() const;

    DataSourceKind kind_;
    PanelServices services_;
    datasource::Query query_;
    RecordModel *model_ = nullptr;
    TabResults results_;  // its records are those the grid shows, if any

    QTableView *grid_ = nullptr;
    QPlainTextEdit *initialsBox_ = nullptr;
    QPlainTextEdit *finalsBox_ = nullptr;
    QPlainTextEdit *tonesBox_ = nullptr;
    QPlainTextEdit *outputBox_ = nullptr;
    QComboBox *modeBox_ = nullptr;
    std::array<QPushButton *, 5> stepButtons_{};
    // File panels only. The table and field boxes keep each offered name as the item's data,
    // so that step 1 uses the name exactly as the source gave it.
    QLineEdit *pathEdit_ = nullptr;
    QPushButton *pathButton_ = nullptr;
    QComboBox *tableBox_ = nullptr;
    std::array<QComboBox *, 5> fieldBoxes_{};  // ID, character, initial, final, tone
};

}  // namespace tongyin::ui
