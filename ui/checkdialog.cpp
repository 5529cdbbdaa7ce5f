#include "ui/checkdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "check/report.h"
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
constexpr int groupRole = Qt::UserRole + 1;  // an exceptions' group: its place in the list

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

// A group of the extra kinds: its line and its records.
struct ExtraGroup {
    QString description;
    std::vector<std::size_t> records;
};

// The cells of several readings, one group per value, by inventory, then first record.
std::vector<ExtraGroup> readingsGroups(const std::vector<check::SeveralReadings> &readings,
                                       const engine::SyllableTable &t)
{
    const engine::RecordStore &store = t.store();
    std::array<std::unordered_map<std::uint32_t, std::size_t>, 3> at;
    std::array<std::vector<ExtraGroup>, 3> groups;
    std::array<std::vector<std::uint32_t>, 3> codes;
    for (const check::SeveralReadings &s : readings) {
        const auto k = static_cast<std::size_t>(s.inventory);
        const std::uint32_t code = store.records[s.record].code[k];
        const auto [it, added] = at[k].try_emplace(code, groups[k].size());
        if (added) {
            groups[k].emplace_back();
            codes[k].push_back(code);
        }
        groups[k][it->second].records.push_back(s.record);
    }
    std::vector<ExtraGroup> out;
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t g = 0; g < groups[k].size(); ++g) {
            ExtraGroup &group = groups[k][g];
            group.description =
                toQString(texts::checkInventoryLabels[k]) + toQString(texts::checkLabelColon) +
                toQString(store.keys[k].values[codes[k][g]]) +
                toQString(texts::checkValueCountBefore) + number(group.records.size()) +
                toQString(texts::checkValueCountAfter);
            out.push_back(std::move(group));
        }
    return out;
}

// The exceptions, one group per value of a row: by inventory, the rows in their tables' order,
// a row's values by falling count.
std::vector<ExtraGroup> exceptionGroups(const std::vector<check::ReflexException> &exceptions)
{
    struct Key {
        std::size_t inventory, row;
        engine::TextView value;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &k) const
        {
            return std::hash<engine::TextView>()(k.value) ^ (k.row * 31 + k.inventory);
        }
    };
    std::unordered_map<Key, std::size_t, KeyHash> at;
    std::vector<const check::ReflexException *> first;
    std::vector<ExtraGroup> groups;
    for (const check::ReflexException &e : exceptions) {
        const Key key{static_cast<std::size_t>(e.inventory), e.rowIndex, e.value};
        const auto [it, added] = at.try_emplace(key, groups.size());
        if (added) {
            groups.emplace_back();
            first.push_back(&e);
        }
        groups[it->second].records.push_back(e.record);
    }
    std::vector<std::size_t> order(groups.size());
    for (std::size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const check::ReflexException &x = *first[a], &y = *first[b];
        if (x.inventory != y.inventory)
            return x.inventory < y.inventory;
        if (x.rowIndex != y.rowIndex)
            return x.rowIndex < y.rowIndex;
        return groups[a].records.size() > groups[b].records.size();
    });
    std::vector<ExtraGroup> out;
    out.reserve(groups.size());
    for (std::size_t g : order) {
        const check::ReflexException &e = *first[g];
        ExtraGroup &group = groups[g];
        group.description =
            toQString(texts::checkInventoryLabels[static_cast<std::size_t>(e.inventory)]) +
            toQString(texts::checkLabelColon) + toQString(e.row) +
            toQString(texts::checkExceptionArrow) + toQString(e.value) +
            toQString(texts::checkValueCountBefore) + number(group.records.size()) +
            toQString(texts::checkValueCountAfter) + toQString(texts::checkExceptionRowBefore) +
            number(e.rowTotal) + toQString(texts::checkExceptionUsualBefore) + toQString(e.usual) +
            toQString(texts::checkExceptionRowAfter);
        out.push_back(std::move(group));
    }
    return out;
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
                         CheckExtras extras, QWidget *parent)
    : QDialog(parent), table_(table), findings_(std::move(findings)), extras_(std::move(extras))
{
    setObjectName(QStringLiteral("CheckDialog"));
    setWindowTitle(toQString(texts::checkDialogTitle));
    resize(980, 560);

    std::array<std::size_t, kindCount> counts{};
    for (const Finding &f : findings_)
        ++counts[static_cast<int>(f.kind)];
    std::vector<ExtraGroup> readings = readingsGroups(extras_.readings, table);
    std::vector<ExtraGroup> exceptions =
        extras_.exceptions ? exceptionGroups(*extras_.exceptions) : std::vector<ExtraGroup>{};
    const std::size_t problems =
        findings_.size() - counts[marksKind] + readings.size() + exceptions.size();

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
    auto titled = [](engine::TextView title, std::size_t count) {
        return toQString(title) + toQString(texts::checkCountBefore) + number(count) +
               toQString(texts::checkCountAfter);
    };
    auto addList = [&](const QString &title) {
        auto *list = new FindingList(kinds_);
        list->setObjectName(QStringLiteral("CheckList") + QString::number(kinds_->count() + 1));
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
        kinds_->addTab(list, title);
        return list;
    };
    for (int k = 0; k < kindCount; ++k)
        lists_.push_back(addList(titled(texts::checkKindTitles[k], counts[k])));
    kinds_->setTabVisible(marksKind, false);
    readingsList_ = addList(titled(texts::checkReadingsTitle, readings.size()));
    exceptionsList_ =
        addList(extras_.exceptions ? titled(texts::checkExceptionsTitle, exceptions.size())
                                   : toQString(texts::checkExceptionsTitle) +
                                         toQString(texts::checkExceptionsNotChecked));
    // Wide enough for the shown tabs side by side, where the screen has room.
    const int tabsWidth = kinds_->tabBar()->sizeHint().width() + 60;
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 40 : tabsWidth;
    resize(std::max(width(), std::min(tabsWidth, room)), height());

    // The lines are made apart from their lists and put in a list at once, spanned and opened
    // only then: a line put into a tree by itself moves every index the tree keeps (of spanned
    // and opened lines), which at tens of thousands of lines takes seconds.
    std::vector<QList<QTreeWidgetItem *>> lines(static_cast<std::size_t>(kinds_->count()));
    auto linesOf = [&](QTreeWidget *list) -> QList<QTreeWidgetItem *> & {
        return lines[static_cast<std::size_t>(kinds_->indexOf(list))];
    };
    // Kept by the opening of an exceptions' group: it reaches the table through the dialog.
    auto addRecord = [this](QTreeWidgetItem *parent, std::size_t record) {
        auto *child = new QTreeWidgetItem(parent, recordCells(table_, record));
        child->setData(0, recordRole, static_cast<qulonglong>(record));
    };
    auto addNote = [&](QTreeWidget *list, const QString &text) {
        linesOf(list).append(new QTreeWidgetItem(QStringList{text}));
    };
    auto addCappedNote = [&](QTreeWidget *list) {
        addNote(list, toQString(texts::checkListCappedBefore) + number(checkDialogListLimit) +
                          toQString(texts::checkListCappedAfter));
    };
    auto findingItem = [&](QTreeWidget *list, const QString &description,
                           std::optional<std::size_t> firstRecord) {
        auto *item = new QTreeWidgetItem(QStringList{description});
        if (firstRecord)
            item->setData(0, recordRole, static_cast<qulonglong>(*firstRecord));
        linesOf(list).append(item);
        return item;
    };

    // The lists show the first findings of a kind; the copied text holds them all.
    std::array<std::size_t, kindCount> shown{};
    for (const Finding &f : findings_) {
        const int k = static_cast<int>(f.kind);
        if (shown[k]++ >= checkDialogListLimit)
            continue;
        QTreeWidgetItem *item =
            findingItem(lists_[k], describe(f, table),
                        f.records.empty() ? std::nullopt : std::optional(f.records[0]));
        for (const ChildLine &line : childLines(f, checkDialogRecordLimit)) {
            if (line.record)
                addRecord(item, *line.record);
            else
                new QTreeWidgetItem(item, QStringList{line.more});
        }
    }
    for (int k = 0; k < kindCount; ++k)
        if (shown[k] > checkDialogListLimit)
            addCappedNote(lists_[k]);

    auto addGroupRecords = [addRecord](QTreeWidgetItem *item,
                                       const std::vector<std::size_t> &records) {
        const std::size_t listed = std::min(records.size(), checkDialogRecordLimit);
        for (std::size_t r = 0; r < listed; ++r)
            addRecord(item, records[r]);
        if (records.size() > listed)
            new QTreeWidgetItem(item, QStringList{moreLine(records.size() - listed)});
    };
    auto fillGroups = [&](QTreeWidget *list, std::vector<ExtraGroup> groups, bool closed) {
        for (std::size_t g = 0; g < groups.size() && g < checkDialogListLimit; ++g) {
            ExtraGroup &group = groups[g];
            QTreeWidgetItem *item = findingItem(list, group.description, group.records.front());
            if (!closed) {
                addGroupRecords(item, group.records);
                continue;
            }
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            item->setData(0, groupRole, static_cast<qulonglong>(exceptionRecords_.size()));
            exceptionRecords_.push_back(std::move(group.records));
        }
        if (groups.size() > checkDialogListLimit)
            addCappedNote(list);
    };
    fillGroups(readingsList_, std::move(readings), false);
    // The exceptions, often hundreds of small groups, are a list of groups, each showing its
    // records when opened.
    if (extras_.exceptions)
        fillGroups(exceptionsList_, std::move(exceptions), true);
    else
        addNote(exceptionsList_, extras_.exceptionsWhy);
    connect(exceptionsList_, &QTreeWidget::itemExpanded, this,
            [this, addGroupRecords](QTreeWidgetItem *item) {
                const QVariant group = item->data(0, groupRole);
                if (!group.isValid() || item->childCount() > 0)
                    return;
                addGroupRecords(item, exceptionRecords_[group.toULongLong()]);
                for (int c = 0; c < item->childCount(); ++c)
                    if (!recordOf(*item->child(c)))
                        item->child(c)->setFirstColumnSpanned(true);
            });

    // A finding's line and a line of no record span the columns; a record's line has five.
    for (int k = 0; k < kinds_->count(); ++k) {
        auto *list = static_cast<QTreeWidget *>(kinds_->widget(k));
        list->addTopLevelItems(lines[static_cast<std::size_t>(k)]);
        for (QTreeWidgetItem *top : std::as_const(lines[static_cast<std::size_t>(k)])) {
            top->setFirstColumnSpanned(true);
            for (int c = 0; c < top->childCount(); ++c)
                if (!recordOf(*top->child(c)))
                    top->child(c)->setFirstColumnSpanned(true);
        }
        if (list != exceptionsList_)
            list->expandAll();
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
    auto section = [&](int k) {
        if (kinds_->isTabVisible(k))
            text += QLatin1Char('\n') + kinds_->tabText(k) + QLatin1Char('\n') +
                    sections_[static_cast<std::size_t>(k)];
    };
    for (int k = 0; k < kindCount; ++k)
        if (k != marksKind)
            section(k);
    // The extra kinds line by line as the command line's check prints them.
    text += QLatin1Char('\n') + kinds_->tabText(readingsTab) + QLatin1Char('\n');
    for (const check::SeveralReadings &r : extras_.readings)
        text += toQString(check::severalReadingsLine(r, table_)) + QLatin1Char('\n');
    text += QLatin1Char('\n') + kinds_->tabText(exceptionsTab) + QLatin1Char('\n');
    if (extras_.exceptions)
        for (const check::ReflexException &e : *extras_.exceptions)
            text += toQString(check::reflexExceptionLine(e, table_)) + QLatin1Char('\n');
    else
        text += extras_.exceptionsWhy + QLatin1Char('\n');
    // The marks, which are no problem, last.
    section(marksKind);
    return text;
}

void CheckDialog::copyReport() { QApplication::clipboard()->setText(reportText()); }

}  // namespace tongyin::ui
