// Tongyin — the data check's findings in a dialog: one list per kind with its count, each
// finding with the records it names (ID, 字目, 声, 韵, 调), all of it copyable as text, and a
// way from a finding to its record in the grid.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

#include "check/datacheck.h"
#include "check/reflexexceptions.h"
#include "check/severalreadings.h"

class QCheckBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tongyin::ui {

// A kind's list shows at most this many findings; the copied text holds them all.
inline constexpr std::size_t checkDialogListLimit = 2000;
// A finding's entry in a list shows at most this many of its records; the copied text holds
// them all.
inline constexpr std::size_t checkDialogRecordLimit = 200;

class CheckDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the findings over table, which must outlive the dialog unchanged: the window opens
    // it modal, so no step runs while it is shown. Marks findings are listed in a tab of their
    // own that the dialog's switch shows; they are not counted as problems.
    // The cells with several readings (tsʰ/s) and the values that are exceptions in their row of
    // the 古今对照 tables have a tab each after the kinds' tabs.
    CheckDialog(const engine::SyllableTable &table, std::vector<check::Finding> findings,
                const std::vector<check::SeveralReadings> &readings = {},
                const std::vector<check::ReflexException> &exceptions = {},
                QWidget *parent = nullptr);

    // The whole report as text: per kind a heading with its count, then per finding a line that
    // describes it and one TAB-separated line per record. What the copy button puts on the
    // clipboard. The marks' tab is in it while the switch shows it.
    QString reportText() const;
    QTabWidget *kinds() const { return kinds_; }
    // The list of one kind.
    QTreeWidget *list(check::FindingKind kind) const;
    // The list of cells with several readings, and that of the exceptions.
    QTreeWidget *readingsList() const { return recordLists_[0]; }
    QTreeWidget *exceptionsList() const { return recordLists_[1]; }
    // The switch that shows the tab of recognised 字目 marks and notes.
    QCheckBox *marksSwitch() const { return marksSwitch_; }
    void copyReport();
    // The record a line of a list leads to: its own for a record's line, the first record for a
    // finding's line; none for a line of neither.
    static std::optional<std::size_t> recordOf(const QTreeWidgetItem &item);

signals:
    // A finding or a record was double-clicked or chosen with Enter: the record (its position
    // in the table) to show in the grid.
    void recordActivated(qulonglong record);

private:
    const engine::SyllableTable &table_;
    std::vector<check::Finding> findings_;
    // Findings of one record each, described: the several readings, the exceptions.
    struct RecordFinding {
        std::size_t record;
        QString text;
    };
    std::array<std::vector<RecordFinding>, 2> recordFindings_;
    QString summary_;
    QTabWidget *kinds_ = nullptr;
    QCheckBox *marksSwitch_ = nullptr;
    std::vector<QTreeWidget *> lists_;
    std::array<QTreeWidget *, 2> recordLists_{};
    mutable std::vector<QString> sections_;  // empty until first asked for
};

}  // namespace tongyin::ui
