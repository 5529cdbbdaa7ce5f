// Tongyin — the 古今对照 dialog: the three tables (中古→今 and 今→中古), how the records were
// placed, the records of a chosen cell, the records left open with their candidates (a person's
// pick is kept for the session and counts at once), and the export of a table.
#pragma once

#include <QDialog>
#include <memory>
#include <unordered_map>

#include "history/comparison.h"

class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace tongyin::ui {

class FileChooser;
class MessageSink;

// Positions a person picked, by record; the window keeps them for the loaded records.
using PositionPicks = std::unordered_map<std::uint32_t, std::uint32_t>;

class ComparisonDialog : public QDialog {
    Q_OBJECT
public:
    // Over the records and the orders (both must outlive the dialog unchanged: the window opens
    // it modal), the book and variants, and the session's picks, which the dialog changes.
    ComparisonDialog(const engine::SyllableTable &records, const engine::OrderLists &orders,
                     std::shared_ptr<const history::Guangyun> book,
                     std::shared_ptr<const history::Variants> variants, PositionPicks &picks,
                     FileChooser &files, MessageSink &messages, QWidget *parent = nullptr);

    const history::Matching &matching() const { return matching_; }
    QTabWidget *tabs() const { return tabs_; }
    QTableWidget *table(history::TableKind kind) const;
    QLabel *counts() const { return counts_; }
    QTreeWidget *cellRecords() const { return cellRecords_; }
    QTreeWidget *unresolved() const { return unresolved_; }
    QListWidget *candidates() const { return candidates_; }
    void setReverse(bool reverse);
    // The current unresolved record's candidate at row `candidate` taken as its position.
    void pick();
    // The pick of the current record in the unresolved list dropped.
    void unpick();
    // Asks where to write the current tab's table (both directions) and writes it.
    void save();

private:
    void rematch();
    void refresh();
    void fillTable(int kind);
    void showCell(int kind, int row);
    void fillUnresolved();
    void showCandidates();

    const engine::SyllableTable &records_;
    const engine::OrderLists &orders_;
    std::shared_ptr<const history::Guangyun> book_;
    std::shared_ptr<const history::Variants> variants_;
    PositionPicks &picks_;
    FileChooser &files_;
    MessageSink &messages_;
    history::Matching matching_;
    bool reverse_ = false;
    std::array<history::ComparisonTable, 3> shown_;
    std::array<std::vector<std::pair<std::size_t, std::size_t>>, 3> lineCells_;  // row, value
    std::vector<std::uint32_t> unresolvedRecords_;

    QLabel *counts_ = nullptr;
    QComboBox *direction_ = nullptr;
    QComboBox *format_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    std::array<QTableWidget *, 3> tables_{};
    QTreeWidget *cellRecords_ = nullptr;
    QTreeWidget *unresolved_ = nullptr;
    QListWidget *candidates_ = nullptr;
};

}  // namespace tongyin::ui
