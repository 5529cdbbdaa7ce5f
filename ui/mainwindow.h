// Tongyin — the main window FrmMain: three workflow tabs and the about tab over one shared
// WorkflowState, and the pop-up menu of the grids and text boxes.
#pragma once

#include <QFont>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "datasource/source.h"
#include "engine/conventionalorder.h"
#include "engine/workflowstate.h"
#include "history/matching.h"
#include "ui/comparisondialog.h"
#include "ui/workflowpanel.h"

class QMenu;
class QTabWidget;
class QPlainTextEdit;

namespace tongyin::ui {

class FileChooser;
class OrderEditor;
class FontChooser;
class MessageSink;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // builtIn is the start-up database's source; the window owns the sources of the two file
    // panels.
    MainWindow(datasource::Source &builtIn, MessageSink &messages, FileChooser &files,
               FontChooser &fonts, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The fifteen step buttons of the three panels, tab 1's five first.
    void setStepButtonsEnabled(bool enabled);
    std::array<QPushButton *, 15> stepButtons() const;

    engine::WorkflowState &state() { return state_; }
    WorkflowPanel &panel(DataSourceKind kind) const;
    QTabWidget *pages() const { return pages_; }
    QMenu *popupMenu() const { return popupMenu_; }

    // The twelve text boxes in the order the editing commands test them.
    std::array<QPlainTextEdit *, 12> textBoxes() const;
    // The fifteen targets of the font command, in the order it sets them.
    std::array<QWidget *, 15> fontTargets() const;

    // The pop-up menu's commands.
    void chooseFont();
    void copy();
    void paste();
    void cut();
    void selectAll();
    // After a separator: the data check over the shared state, with the current tab's order
    // boxes read as step 3 reads them (the shared orders stay as they are); its findings in a
    // CheckDialog, or a message when no record is loaded. Beside them, the cells of several
    // readings and, with the Guangyun beside the program, the records whose reflex is an
    // exception in its row of the 古今对照 tables (placed as that dialog places them; an empty
    // box stands for every value). A record chosen in the dialog is selected in the grid that
    // shows the load (its tab brought to the front).
    void checkData();
    // What the current tab's own steps made, in an ExportDialog: its step 4 (in the key order
    // that step sorted by, with the orders it read) since its last load, and its records with
    // its step 3's orders for the tables; a message when it has neither.
    void exportDocument();
    // Then the 古今对照 of the loaded records over step 3's orders in a ComparisonDialog, with the
    // Guangyun beside the program; a message before step 1 or step 3, or without the Guangyun.
    // Positions picked in it are kept while the same records stay loaded.
    void compareWithMiddleChinese();
    // Then the survey list (调查字表) in a SurveyDialog: the loaded records' characters or another
    // set, with the Guangyun beside the program; a message without the Guangyun.
    void makeSurveyList();
    // Where the Guangyun is looked for (beside the program by default); for tests.
    void setMiddleChineseDir(const QString &dir) { middleChineseDir_ = dir; }
    // Then, for the focused order box only (the items are disabled while the focus is anywhere
    // else): its values in conventional order, or as the reorder dialog leaves them. The box's
    // text is replaced as an edit replaces it (undoable); step 3 reads it as ever. Tones take
    // their 调类 from the loaded records where the Guangyun is at hand (ordersMatching).
    void putInConventionalOrder();
    void reorderByHand();

    // A file handed to the program (its command line, the desktop's "open with"): an Access
    // file (.mdb, .accdb) on the Access tab, a workbook (.xls, .xlsx) on the Excel tab, opened
    // as the tab's file button opens a chosen one, the tab brought to the front. Any other name
    // gets a message and leaves the window as it was.
    void openGivenFile(const QString &path);

    // The reorder dialog behind an interface, so that tests can answer it; the window's own
    // shows a ReorderDialog.
    void setOrderEditor(OrderEditor &editor) { orderEditor_ = &editor; }

private:
    void setUpWindow();
    void createPopupMenu();
    void createPages(datasource::Source &builtIn);
    void attachPopupMenu();
    void showFirstPage();
    QPlainTextEdit *focusedTextBox() const;
    // The focused box when it is one of the three order boxes of a tab, and its inventory.
    struct OrderBox {
        QPlainTextEdit *box;
        engine::InventoryKind kind;
    };
    std::optional<OrderBox> focusedOrderBox() const;
    void enableOrderItems();
    // The picks dropped when the records they were made for are no longer the loaded ones.
    void keepPicksForLoad();
    // The folder the Guangyun is looked for from: the program's, unless a test set another.
    std::string middleChineseFolder() const;
    // The loaded table's position field (headed 地位), when it has one, taken into the picks.
    void takePositionField(std::shared_ptr<const history::Guangyun> book);
    // The loaded records matched to the Guangyun, with the session's picks, for the tones'
    // 调类; null without records, without the Guangyun or without the memory to match (nothing
    // is said: the rules alone order then). Matched again only when the records, the picks or the
    // book have changed; a large table is matched off the window's thread under the step's progress
    // window.
    const history::Matching *ordersMatching();

    engine::WorkflowState state_;
    PositionPicks picks_;
    std::weak_ptr<const engine::RecordStore> picksFor_;          // the records the picks are for
    std::weak_ptr<const engine::RecordStore> positionFieldFor_;  // the load its 地位 was taken of
    std::optional<history::Matching> ordersMatching_;
    std::weak_ptr<const engine::RecordStore> ordersMatchedFor_;
    PositionPicks ordersMatchedPicks_;
    QString middleChineseDir_;
    datasource::Source accessSource_{datasource::SourceKind::Access};
    datasource::Source excelSource_{datasource::SourceKind::Excel};
    MessageSink &messages_;
    FileChooser &files_;
    FontChooser &fonts_;
    QFont fontDialogFont_;
    QTabWidget *pages_ = nullptr;
    QMenu *popupMenu_ = nullptr;
    std::array<WorkflowPanel *, 3> panels_{};
    std::unique_ptr<OrderEditor> ownOrderEditor_;
    OrderEditor *orderEditor_ = nullptr;
    QAction *conventionalItem_ = nullptr;
    QAction *reorderItem_ = nullptr;
};

}  // namespace tongyin::ui
