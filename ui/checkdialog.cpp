#include "ui/checkdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <utility>

#include "check/reflexexceptions.h"
#include "check/report.h"
#include "check/severalreadings.h"
#include "check/texts.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

using check::Finding;
using check::FindingKind;

constexpr int kindCount = check::findingKindCount;
constexpr int marksKind = static_cast<int>(FindingKind::Marks);
constexpr int recordRole = Qt::UserRole;

QString number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

QString codePoints(engine::TextView value) { return toQString(check::codePoints(value)); }

QString valueWithCount(const engine::Text &v, std::size_t count)
{
    return toQString(v) + toQString(texts::checkCodePointsBefore) + codePoints(v) +
           toQString(texts::checkCodePointsAfter) + toQString(texts::checkValueCountBefore) +
           number(count) + toQString(texts::checkValueCountAfter);
}

QString describe(const Finding &f, const engine::SyllableTable &t)
{
    const QString inventory = toQString(texts::checkInventoryLabels[static_cast<int>(f.inventory)]);
    switch (f.kind) {
    case FindingKind::LeftOut: {
        const int bit = std::countr_zero(f.reasons);
        const QString reason =
            bit < 3 ? toQString(texts::leftOutReasonLabels[bit])
                    : inventory + QLatin1Char(' ') + toQString(f.value1) + QLatin1Char(' ') +
                          toQString(texts::checkNotInOrderTails[static_cast<int>(f.inventory)]);
        return reason + toQString(texts::checkGroupCountBefore) + number(f.records.size()) +
               toQString(texts::checkGroupCountAfter);
    }
    case FindingKind::LookAlike:
        return inventory + toQString(texts::checkLabelColon) +
               valueWithCount(f.value1, f.value1Count) + toQString(texts::checkLookAlikeJoiner) +
               valueWithCount(f.value2, f.value2Count);
    case FindingKind::NonIpa: {
        QString text =
            inventory + toQString(texts::checkLabelColon) + valueWithCount(f.value1, f.value1Count);
        if (!f.value2.empty())
            text += toQString(texts::checkNonIpaLikely) + toQString(f.value2);
        return text;
    }
    case FindingKind::BlankInitial:
        return toQString(texts::checkBlankInitialBefore) + toQString(texts::checkCodePointsBefore) +
               codePoints(f.value1) + toQString(texts::checkCodePointsAfter) +
               toQString(texts::checkValueCountBefore) + number(f.value1Count) +
               toQString(texts::checkValueCountAfter) + toQString(texts::checkBlankInitialZero) +
               toQString(f.value2);
    case FindingKind::Duplicate: {
        const QString first =
            toQString(texts::checkDuplicateBefore) + toQString(t.ids[f.records[0]]);
        if (f.records.size() > 21)
            return first + toQString(texts::checkDuplicateManyBefore) +
                   number(f.records.size() - 1) + toQString(texts::checkDuplicateManyAfter);
        QStringList others;
        for (std::size_t k = 1; k < f.records.size(); ++k)
            others << toQString(t.ids[f.records[k]]);
        return first + toQString(texts::checkDuplicateMiddle) +
               others.join(toQString(texts::checkIdJoiner)) + toQString(texts::checkDuplicateAfter);
    }
    case FindingKind::Character:
        return toQString(texts::checkCharacterBefore) + toQString(t.characters[f.records[0]]);
    case FindingKind::EmptyCharacter:
        return toQString(texts::checkEmptyCharacter) + toQString(f.value2);
    case FindingKind::Marks:
        return toQString(texts::checkMarkLabels[static_cast<int>(f.mark)]) +
               toQString(texts::checkLabelColon) + number(f.value1Count) +
               toQString(texts::checkMarkCountAfter);
    }
    return {};
}

QString moreLine(std::size_t more)
{
    return toQString(texts::checkMoreBefore) + number(more) + toQString(texts::checkMoreAfter);
}

// The lines below a finding: its records (a record's position), each run of a value's first
// records followed by the count of those not listed (a text), at most limit records a run.
struct ChildLine {
    std::optional<std::size_t> record;
    QString more;
};
std::vector<ChildLine> childLines(const Finding &f, std::size_t limit)
{
    std::vector<ChildLine> lines;
    auto run = [&](std::size_t from, std::size_t to, std::size_t total) {
        const std::size_t shown = std::min(to - from, limit);
        for (std::size_t k = from; k < from + shown; ++k)
            lines.push_back({f.records[k], {}});
        if (total > shown)
            lines.push_back({std::nullopt, moreLine(total - shown)});
    };
    switch (f.kind) {
    case FindingKind::LookAlike:
        run(0, f.value1Records, f.value1Count);
        run(f.value1Records, f.records.size(), f.value2Count);
        break;
    case FindingKind::NonIpa:
    case FindingKind::BlankInitial:
        run(0, f.records.size(), f.value1Count);
        break;
    default:
        run(0, f.records.size(), f.records.size());
        break;
    }
    return lines;
}

// The selected lines of a list as text: a finding's description, a record's five cells
// separated by TAB, in the list's order.
QString selectedText(const QTreeWidget &list)
{
    QString text;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&list)); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        if (!item->isSelected())
            continue;
        QStringList cells;
        const int columns = item->parent() ? list.columnCount() : 1;
        for (int c = 0; c < columns; ++c)
            cells << item->text(c);
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QStringList recordCells(const engine::SyllableTable &t, std::size_t r)
{
    return {toQString(t.ids[r]), toQString(t.characters[r]), toQString(t.initials[r]),
            toQString(t.finals[r]), toQString(t.tones[r])};
}

// A cell with several readings: "声母：tsʰ/s".
QString readingText(const check::SeveralReadings &r, const engine::SyllableTable &t)
{
    const engine::Text *values[] = {&t.initials[r.record], &t.finals[r.record], &t.tones[r.record]};
    const int inventory = static_cast<int>(r.inventory);
    return toQString(texts::checkInventoryLabels[inventory]) + toQString(texts::checkLabelColon) +
           toQString(*values[inventory]);
}

// A record's value that is an exception in its row of the 古今对照 table: "声母：見 → kʰ".
QString exceptionText(const check::ReflexException &e)
{
    return toQString(texts::checkInventoryLabels[static_cast<int>(e.inventory)]) +
           toQString(texts::checkLabelColon) + toQString(e.row) +
           toQString(texts::checkExceptionArrow) + toQString(e.value);
}

// Enter on a line activates it as a double-click does, whatever the style says.
class FindingList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            emit itemActivated(currentItem(), 0);
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

}  // namespace

CheckDialog::CheckDialog(const engine::SyllableTable &table, std::vector<check::Finding> findings,
                         const std::vector<check::SeveralReadings> &readings,
                         const std::vector<check::ReflexException> &exceptions, QWidget *parent)
    : QDialog(parent), table_(table), findings_(std::move(findings))
{
    for (const check::SeveralReadings &r : readings)
        recordFindings_[0].push_back({r.record, readingText(r, table)});
    for (const check::ReflexException &e : exceptions)
        recordFindings_[1].push_back({e.record, exceptionText(e)});
    setObjectName(QStringLiteral("CheckDialog"));
    setWindowTitle(toQString(texts::checkDialogTitle));
    // Wide enough for the tabs of every kind side by side.
    resize(1200, 560);

    std::array<std::size_t, kindCount> counts{};
    for (const Finding &f : findings_)
        ++counts[static_cast<int>(f.kind)];
    const std::size_t problems = findings_.size() - counts[marksKind] + recordFindings_[0].size() +
                                 recordFindings_[1].size();

    auto *layout = new QVBoxLayout(this);
    auto *summary = new QLabel(toQString(texts::checkSummaryRecords) + number(table.size()) +
                                   toQString(texts::checkSummaryFindings) + number(problems) +
                                   toQString(texts::checkSummaryAfter),
                               this);
    summary->setObjectName(QStringLiteral("CheckSummary"));
    summary_ = summary->text();
    layout->addWidget(summary);

    kinds_ = new QTabWidget(this);
    kinds_->setObjectName(QStringLiteral("CheckKinds"));
    layout->addWidget(kinds_);
    QStringList headers;
    for (engine::TextView h : texts::checkRecordColumns)
        headers << toQString(h);
    // The lists of the kinds, then those of the cells with several readings and of the
    // exceptions.
    for (int k = 0; k < kindCount + 2; ++k) {
        auto *list = new FindingList(kinds_);
        list->setObjectName(k < kindCount    ? QStringLiteral("CheckList") + QString::number(k + 1)
                            : k == kindCount ? QStringLiteral("CheckListReadings")
                                             : QStringLiteral("CheckListExceptions"));
        list->setHeaderLabels(headers);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setExpandsOnDoubleClick(false);
        // Ctrl+C in a list copies what is selected there.
        auto *copySelected = new QAction(list);
        copySelected->setObjectName(QStringLiteral("CheckCopySelected"));
        copySelected->setShortcut(QKeySequence::Copy);
        copySelected->setShortcutContext(Qt::WidgetShortcut);
        connect(copySelected, &QAction::triggered, list,
                [list] { QApplication::clipboard()->setText(selectedText(*list)); });
        list->addAction(copySelected);
        connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item, int) {
            if (const auto record = recordOf(*item))
                emit recordActivated(static_cast<qulonglong>(*record));
        });
        const std::size_t count = k < kindCount ? counts[k] : recordFindings_[k - kindCount].size();
        const QString title = toQString(k < kindCount ? texts::checkKindTitles[k]
                                                      : texts::checkRecordTitles[k - kindCount]) +
                              toQString(texts::checkCountBefore) + number(count) +
                              toQString(texts::checkCountAfter);
        if (k < kindCount)
            lists_.push_back(list);
        else
            recordLists_[k - kindCount] = list;
        kinds_->addTab(list, title);
    }
    kinds_->setTabVisible(marksKind, false);
    for (std::size_t n = 0; n < recordFindings_.size(); ++n) {
        const std::vector<RecordFinding> &found = recordFindings_[n];
        for (std::size_t i = 0; i < found.size() && i < checkDialogListLimit; ++i) {
            auto *item = new QTreeWidgetItem(recordLists_[n], QStringList{found[i].text});
            item->setFirstColumnSpanned(true);
            item->setExpanded(true);
            item->setData(0, recordRole, static_cast<qulonglong>(found[i].record));
            auto *child = new QTreeWidgetItem(item, recordCells(table, found[i].record));
            child->setData(0, recordRole, static_cast<qulonglong>(found[i].record));
        }
        if (found.size() > checkDialogListLimit) {
            auto *note = new QTreeWidgetItem(recordLists_[n],
                                             QStringList{toQString(texts::checkListCappedBefore) +
                                                         number(checkDialogListLimit) +
                                                         toQString(texts::checkListCappedAfter)});
            note->setFirstColumnSpanned(true);
        }
    }

    // The lists show the first findings of a kind; the copied text holds them all.
    std::array<std::size_t, kindCount> shown{};
    for (const Finding &f : findings_) {
        const int k = static_cast<int>(f.kind);
        if (shown[k]++ >= checkDialogListLimit)
            continue;
        auto *item = new QTreeWidgetItem(lists_[k], QStringList{describe(f, table)});
        item->setFirstColumnSpanned(true);
        item->setExpanded(true);
        if (!f.records.empty())
            item->setData(0, recordRole, static_cast<qulonglong>(f.records[0]));
        for (const ChildLine &line : childLines(f, checkDialogRecordLimit)) {
            if (line.record) {
                auto *child = new QTreeWidgetItem(item, recordCells(table, *line.record));
                child->setData(0, recordRole, static_cast<qulonglong>(*line.record));
            } else {
                (new QTreeWidgetItem(item, QStringList{line.more}))->setFirstColumnSpanned(true);
            }
        }
    }
    for (int k = 0; k < kindCount; ++k) {
        if (shown[k] > checkDialogListLimit) {
            auto *note =
                new QTreeWidgetItem(lists_[k], QStringList{toQString(texts::checkListCappedBefore) +
                                                           number(checkDialogListLimit) +
                                                           toQString(texts::checkListCappedAfter)});
            note->setFirstColumnSpanned(true);
        }
    }

    marksSwitch_ = new QCheckBox(toQString(texts::checkShowMarks), this);
    marksSwitch_->setObjectName(QStringLiteral("CheckShowMarks"));
    connect(marksSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        kinds_->setTabVisible(marksKind, on);
        if (on)
            kinds_->setCurrentIndex(marksKind);
    });
    layout->addWidget(marksSwitch_);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *copy =
        buttons->addButton(toQString(texts::checkCopyButton), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CheckCopyBtn"));
    copy->setAutoDefault(false);
    QPushButton *close =
        buttons->addButton(toQString(texts::checkCloseButton), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CheckCloseBtn"));
    close->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &CheckDialog::copyReport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QTreeWidget *CheckDialog::list(check::FindingKind kind) const
{
    return lists_[static_cast<std::size_t>(kind)];
}

std::optional<std::size_t> CheckDialog::recordOf(const QTreeWidgetItem &item)
{
    const QVariant v = item.data(0, recordRole);
    if (!v.isValid())
        return std::nullopt;
    return static_cast<std::size_t>(v.toULongLong());
}

QString CheckDialog::reportText() const
{
    if (sections_.empty()) {
        // Made when first asked for: at a million findings it is tens of megabytes.
        sections_.resize(kindCount);
        for (const Finding &f : findings_) {
            QString &section = sections_[static_cast<std::size_t>(f.kind)];
            section += describe(f, table_) + QLatin1Char('\n');
            for (const ChildLine &line : childLines(f, std::numeric_limits<std::size_t>::max())) {
                section += QLatin1Char('\t');
                section += line.record ? recordCells(table_, *line.record).join(QLatin1Char('\t'))
                                       : line.more;
                section += QLatin1Char('\n');
            }
        }
    }
    QString text = summary_ + QLatin1Char('\n');
    auto section = [&](int tab, const QString &body) {
        text += QLatin1Char('\n') + kinds_->tabText(tab) + QLatin1Char('\n') + body;
    };
    for (int k = 0; k < kindCount; ++k)
        if (k != marksKind && kinds_->isTabVisible(k))
            section(k, sections_[static_cast<std::size_t>(k)]);
    // The cells with several readings and the exceptions are problems too; the marks, when
    // shown, come last.
    for (std::size_t n = 0; n < recordFindings_.size(); ++n) {
        QString body;
        for (const RecordFinding &f : recordFindings_[n])
            body += f.text + QLatin1Char('\n') + QLatin1Char('\t') +
                    recordCells(table_, f.record).join(QLatin1Char('\t')) + QLatin1Char('\n');
        section(kindCount + static_cast<int>(n), body);
    }
    if (kinds_->isTabVisible(marksKind))
        section(marksKind, sections_[static_cast<std::size_t>(marksKind)]);
    return text;
}

void CheckDialog::copyReport() { QApplication::clipboard()->setText(reportText()); }

}  // namespace tongyin::ui
