// Tongyin — the data check's findings in a dialog: one list per kind with its count, each
// finding with the records it names (ID, 字目, 声, 韵, 调), all of it copyable as text, and a
// way from a finding to its record in the grid.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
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

// What the check finds beside the findings of check::checkData, each kind in a tab of its own
// after theirs: the cells that hold several readings, and the records whose reflex is an
// exception in its row of the 古今对照 tables. The exceptions are looked for only where the
// Guangyun is at hand; without them, exceptionsWhy says why, in their tab.
struct CheckExtras {
    std::vector<check::SeveralReadings> readings;
    std::optional<std::vector<check::ReflexException>> exceptions;
    QString exceptionsWhy;
};

class CheckDialog : public QDialog {
    Q_OBJECT
public:
    // Tabs of the extra kinds, after those of check::FindingKind.
    static constexpr int readingsTab = check::findingKindCount;
    static constexpr int exceptionsTab = check::findingKindCount + 1;

    // Shows the findings over table, which must outlive the dialog unchanged: the window opens
    // it modal, so no step runs while it is shown. Marks findings are listed in a tab of their
    // own that the dialog's switch shows; they are not counted as problems. The extra kinds list
    // their records grouped (by value; the exceptions by row and value, each group showing its
    // records once opened), and the copied text holds them as the command line's check prints
    // them.
    CheckDialog(const engine::SyllableTable &table, std::vector<check::Finding> findings,
                CheckExtras extras = {}, QWidget *parent = nullptr);

    // The whole report as text: per kind a heading with its count, then per finding a line that
    // describes it and one TAB-separated line per record. What the copy button puts on the
    // clipboard; the extra kinds' records are their command-line lines. The marks' tab is in
    // it, last, while the switch shows it.
    QString reportText() const;
    QTabWidget *kinds() const { return kinds_; }
    // The list of one kind.
    QTreeWidget *list(check::FindingKind kind) const;
    QTreeWidget *readingsList() const { return readingsList_; }
    QTreeWidget *exceptionsList() const { return exceptionsList_; }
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
    CheckExtras extras_;
    QString summary_;
    QTabWidget *kinds_ = nullptr;
    QCheckBox *marksSwitch_ = nullptr;
    std::vector<QTreeWidget *> lists_;
    QTreeWidget *readingsList_ = nullptr;
    QTreeWidget *exceptionsList_ = nullptr;
    std::vector<std::vector<std::size_t>> exceptionRecords_;  // by group, listed when opened
    mutable std::vector<QString> sections_;                   // empty until first asked for
};

}  // namespace tongyin::ui
