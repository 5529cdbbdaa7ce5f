/*
 * Shows how the records map to and from their Middle Chinese positions, and lets a person settle
 * the records that matching left open. The constructor builds the widgets, connects them and calls
 * rematch(), which stores a new result in matching_; refresh() turns that result into the three
 * tables and the count line, and fillUnresolved() into the list of open records. pick() and
 * unpick() change the caller's picks_ map and match again, while setReverse() only rebuilds the
 * tables. Lines on screen lead back to data by their position, through lineCells_ and
 * unresolvedRecords_, so these must be refilled together with the widgets they describe.
 */
#include "ui/comparisondialog.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "history/texts.h"
#include "publish/comparisondocument.h"
#include "ui/comparisontexts.h"
#include "ui/dialogs.h"
#include "ui/messagesink.h"
#include "ui/textconvert.h"
#include "ui/texts.h"

namespace tongyin::ui {

namespace {

using history::How;
using history::TableKind;

// Caps both record lists, the one under the tables and the one of open records. The counts shown
// in the tables and in the tab's title come from the full data and are not cut.
constexpr int listLimit = 2000;

// The cast settles on one overload of QString::number, whichever integer type std::size_t is on
// the platform.
QString number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

// Takes a text array of any length, since the tables have six columns and the record lists eight.
QStringList headers(const auto &names)
{
    QStringList list;
    for (engine::TextView n : names)
        list << toQString(n);
    return list;
}

// Both record lists are made here so that they share the columns that recordLine() fills. Uniform
// row heights spare Qt from measuring each line, which counts with up to 2000 of them.
QTreeWidget *recordList(QWidget *parent, const QString &name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(headers(texts::comparisonRecordColumns));
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

// A record's line in a record list: its ID, 字目, 声, 韵 and 调, the position as shown, how it
// was placed and the form a variant led to.
QTreeWidgetItem *recordLine(const engine::RecordStore &s, std::uint32_t r,
                            const history::Matching &matching, const QString &position)
{
    // matching.records is indexed by the record's number in the store, so r serves for both.
    const history::RecordMatch &m = matching.records[r];
    // The order of the eight cells must follow comparisonRecordColumns, and the value of m.how
    // indexes matchHowLabels. A form of UINT32_MAX means that no variant form was used; its cell
    // stays blank, and it must not reach matching.forms as an index.
    return new QTreeWidgetItem(QStringList{
        toQString(s.id(r)), toQString(s.character(r)), toQString(s.key(engine::Key::Initial, r)),
        toQString(s.key(engine::Key::Final, r)), toQString(s.key(engine::Key::Tone, r)), position,
        toQString(texts::matchHowLabels[static_cast<std::size_t>(m.how)]),
        m.form == UINT32_MAX ? QString() : toQString(matching.forms[m.form])});
}

}  // namespace

ComparisonDialog::ComparisonDialog(const engine::SyllableTable &records,
                                   const engine::OrderLists &orders,
                                   std::shared_ptr<const history::Guangyun> book,
                                   std::shared_ptr<const history::Variants> variants,
                                   PositionPicks &picks, FileChooser &files, MessageSink &messages,
                                   QWidget *parent)
    : QDialog(parent), records_(records), orders_(orders), book_(std::move(book)),
      variants_(std::move(variants)), picks_(picks), files_(files), messages_(messages)
{
    setObjectName(QStringLiteral("ComparisonDialog"));
    setWindowTitle(toQString(texts::comparisonDialogTitle));
    resize(1000, 720);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("McCounts"));
    top->addWidget(counts_, 1);
    auto *directionLabel = new QLabel(toQString(texts::comparisonDirectionLabel), this);
    direction_ = new QComboBox(this);
    direction_->setObjectName(QStringLiteral("McDirection"));
    for (engine::TextView d : texts::comparisonDirections)
        direction_->addItem(toQString(d));
    directionLabel->setBuddy(direction_);
    top->addWidget(directionLabel);
    top->addWidget(direction_);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, this);
    tabs_ = new QTabWidget(split);
    tabs_->setObjectName(QStringLiteral("McTabs"));
    // k is at once the tab's index, the TableKind value and the index into tables_, shown_,
    // lineCells_ and comparisonTabs. The tabs must therefore be added in this order, with the open
    // records after them at index 3, where fillUnresolved() sets the title.
    for (int k = 0; k < 3; ++k) {
        auto *t = new QTableWidget(tabs_);
        t->setObjectName(QStringLiteral("McTable%1").arg(k));
        t->setColumnCount(static_cast<int>(texts::comparisonColumns.size()));
        t->setHorizontalHeaderLabels(headers(texts::comparisonColumns));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
        tables_[static_cast<std::size_t>(k)] = t;
        tabs_->addTab(t, toQString(texts::comparisonTabs[static_cast<std::size_t>(k)]));
        // The signal also comes when a table loses its current cell, with row -1; showCell() then
        // just empties the list below.
        connect(t, &QTableWidget::currentCellChanged, this,
                [this, k](int row, int, int, int) { showCell(k, row); });
    }
    auto *open = new QWidget(tabs_);
    auto *openLayout = new QVBoxLayout(open);
    unresolved_ = recordList(open, QStringLiteral("McUnresolved"));
    openLayout->addWidget(unresolved_, 2);
    auto *candidatesLabel = new QLabel(toQString(texts::comparisonCandidatesLabel), open);
    openLayout->addWidget(candidatesLabel);
    candidates_ = new QListWidget(open);
    candidates_->setObjectName(QStringLiteral("McCandidates"));
    candidatesLabel->setBuddy(candidates_);
    openLayout->addWidget(candidates_, 1);
    auto *pickRow = new QHBoxLayout;
    auto *pickButton = new QPushButton(toQString(texts::comparisonPickButton), open);
    pickButton->setObjectName(QStringLiteral("McPickBtn"));
    auto *unpickButton = new QPushButton(toQString(texts::comparisonUnpickButton), open);
    unpickButton->setObjectName(QStringLiteral("McUnpickBtn"));
    pickRow->addWidget(pickButton);
    pickRow->addWidget(unpickButton);
    pickRow->addStretch(1);
    openLayout->addLayout(pickRow);
    tabs_->addTab(open, toQString(texts::comparisonUnresolvedTab));
    // Connected before the first rematch(), so that choosing a current line in fillUnresolved()
    // also fills the candidates.
    connect(unresolved_, &QTreeWidget::currentItemChanged, this, &ComparisonDialog::showCandidates);
    // Activating a candidate does the same as the button; Qt drops the signal's argument because
    // pick() takes none.
    connect(candidates_, &QListWidget::itemActivated, this, &ComparisonDialog::pick);
    connect(pickButton, &QPushButton::clicked, this, &ComparisonDialog::pick);
    connect(unpickButton, &QPushButton::clicked, this, &ComparisonDialog::unpick);

    auto *below = new QWidget(split);
    auto *belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->addWidget(new QLabel(toQString(texts::comparisonRecordsLabel), below));
    cellRecords_ = recordList(below, QStringLiteral("McCellRecords"));
    belowLayout->addWidget(cellRecords_);
    // Adding the widgets explicitly fixes their order, tabs at 0 and records at 1, which the
    // stretch factors below refer to.
    split->addWidget(tabs_);
    split->addWidget(below);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    auto *formatLabel = new QLabel(toQString(texts::comparisonFormatLabel), this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("McExportFormat"));
    // Filled in the order of allFormats, because save() uses the box's index to look the format up
    // there.
    for (publish::Format f : publish::allFormats)
        format_->addItem(QString::fromStdString(publish::formatName(f)).toUpper());
    formatLabel->setBuddy(format_);
    auto *exportButton = new QPushButton(toQString(texts::comparisonExportButton), this);
    exportButton->setObjectName(QStringLiteral("McExportBtn"));
    auto *closeButton = new QPushButton(toQString(texts::comparisonCloseButton), this);
    closeButton->setObjectName(QStringLiteral("McCloseBtn"));
    bottom->addWidget(formatLabel);
    bottom->addWidget(format_);
    bottom->addWidget(exportButton);
    bottom->addStretch(1);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);
    connect(exportButton, &QPushButton::clicked, this, &ComparisonDialog::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the box is filled: adding the first item changes the current index, and that
    // would call setReverse() too early. Index 1 is the direction from today's values back to the
    // Middle Chinese ones.
    connect(direction_, &QComboBox::currentIndexChanged, this,
            [this](int i) { setReverse(i == 1); });

    // The first fill comes last, as it writes to widgets created above and relies on their
    // connections.
    rematch();
}

QTableWidget *ComparisonDialog::table(TableKind kind) const
{
    return tables_[static_cast<std::size_t>(kind)];
}

// Can be called by code or by the box, and rebuilds the tables once either way. Called with true
// while the box is at 0, it sets the box to 1; the box's signal calls it again, and that inner
// call finds the box right, changes reverse_ and refreshes. Back in the outer call, reverse_
// already equals reverse, so it returns.
void ComparisonDialog::setReverse(bool reverse)
{
    if (direction_->currentIndex() != (reverse ? 1 : 0))
        direction_->setCurrentIndex(reverse ? 1 : 0);  // comes back here once
    if (reverse_ == reverse)
        return;
    reverse_ = reverse;
    refresh();
}

// Replaces the whole matching, so indexes taken from the old one (positions, forms, candidates) no
// longer hold. That is why both refills follow at once. variants_ is dereferenced here and must
// not be null.
void ComparisonDialog::rematch()
{
    history::MatchInput input;
    input.picks = &picks_;
    matching_ = history::matchRecords(records_, book_, *variants_, input);
    refresh();
    fillUnresolved();
}

void ComparisonDialog::refresh()
{
    // One "label number" pair for each way of placing a record, with an ideographic space between
    // the pairs.
    QStringList counts;
    for (std::size_t h = 0; h < history::howCount; ++h)
        counts << toQString(texts::matchHowLabels[h]) + QLatin1Char(' ') +
                      number(matching_.counts[h]);
    counts_->setText(counts.join(QStringLiteral("　")));
    for (int k = 0; k < 3; ++k)
        fillTable(k);
    // The records listed there belonged to a cell of the tables just replaced.
    cellRecords_->clear();
}

// Computes one table for the current direction and lays it out with a line for each value of each
// row.
void ComparisonDialog::fillTable(int kind)
{
    const auto k = static_cast<std::size_t>(kind);
    shown_[k] = history::comparisonTable(records_, orders_, matching_, static_cast<TableKind>(kind),
                                         reverse_);
    // Emptied before the table is: should clearing the table change its current cell, showCell()
    // finds no line and returns, instead of reading shown_ by outdated indexes.
    lineCells_[k].clear();
    QTableWidget *t = tables_[k];
    t->setRowCount(0);
    std::size_t lines = 0;
    for (const history::TableRow &row : shown_[k].rows)
        lines += row.values.size();
    // A row takes as many lines as it has values: rows with 3 and 1 values make 4 lines. The
    // number is set beforehand because setItem() needs the line to exist.
    t->setRowCount(static_cast<int>(lines));
    int line = 0;
    for (std::size_t r = 0; r < shown_[k].rows.size(); ++r) {
        const history::TableRow &row = shown_[k].rows[r];
        for (std::size_t v = 0; v < row.values.size(); ++v) {
            const history::TableValue &value = row.values[v];
            const std::size_t n = value.records.size();
            // The cells follow comparisonColumns. The row's label stands only on its first value's
            // line. The share is rounded to a whole percent, halves upwards: 5 of 8 is 62.5 and
            // shows as 63. The shares of a row need not add up to 100, as three values with 1 of 3
            // each show 33.
            const QString cells[] = {
                v == 0 ? toQString(row.label) : QString(),
                toQString(value.value),
                number(n),
                number(
                    static_cast<std::size_t>(std::lround(100.0 * double(n) / double(row.total)))),
                value.exception ? toQString(texts::comparisonExceptionMark) : QString(),
                toQString(history::cellCharacters(value.records, records_, matching_, 40))};
            for (int c = 0; c < 6; ++c)
                t->setItem(line, c, new QTableWidgetItem(cells[c]));
            // Pushed once per line, so that the entry at index `line` names the row and value
            // shown there.
            lineCells_[k].push_back({r, v});
            ++line;
        }
    }
    t->resizeColumnsToContents();
}

// Lists the records behind one line of a table, found through lineCells_. A line of -1 or past the
// end leaves the list empty.
void ComparisonDialog::showCell(int kind, int line)
{
    cellRecords_->clear();
    const auto k = static_cast<std::size_t>(kind);
    if (line < 0 || static_cast<std::size_t>(line) >= lineCells_[k].size())
        return;
    const auto [r, v] = lineCells_[k][static_cast<std::size_t>(line)];
    const engine::RecordStore &s = records_.store();
    QList<QTreeWidgetItem *> items;
    for (std::uint32_t rec : shown_[k].rows[r].values[v].records) {
        if (items.size() == listLimit)
            break;
        items << recordLine(s, rec, matching_,
                            toQString(matching_.info(matching_.records[rec].position).text));
    }
    cellRecords_->addTopLevelItems(items);
}

// Lists the records without a position and also those with a pick, so that a pick stays visible
// and can be taken back.
void ComparisonDialog::fillUnresolved()
{
    QTreeWidgetItem *current = unresolved_->currentItem();
    // The index is noted before clear() deletes the items, and with them `current`.
    const int keep = current ? unresolved_->indexOfTopLevelItem(current) : 0;
    unresolved_->clear();
    unresolvedRecords_.clear();
    const engine::RecordStore &s = records_.store();
    QList<QTreeWidgetItem *> items;
    for (std::uint32_t r = 0; r < matching_.records.size(); ++r) {
        const history::RecordMatch &m = matching_.records[r];
        const bool picked = picks_.count(r) != 0;
        if (m.how != How::Unresolved && !picked)
            continue;
        // Tested after the filter, so the limit counts the lines listed and not the records looked
        // at.
        if (items.size() == listLimit)
            break;
        // Grows in step with items: line i of the list is record unresolvedRecords_[i].
        // showCandidates(), pick() and unpick() depend on it.
        unresolvedRecords_.push_back(r);
        items << recordLine(s, r, matching_,
                            picked ? toQString(matching_.info(m.position).text) +
                                         toQString(texts::comparisonPicked)
                                   : QString());
    }
    unresolved_->addTopLevelItems(items);
    // Puts the person back on the line they were on, or on the last one if the list became
    // shorter: index 5 in a list now 3 long gives 2. This has to come after unresolvedRecords_ is
    // filled, because the change of line runs showCandidates().
    if (!items.isEmpty())
        unresolved_->setCurrentItem(items[std::min(keep, static_cast<int>(items.size()) - 1)]);
    // Counts what the matching calls unresolved, so it can differ from the number of lines, which
    // include picked records and stop at the limit.
    tabs_->setTabText(3, toQString(texts::comparisonUnresolvedTab) + QLatin1Char(' ') +
                             number(matching_.counts[static_cast<std::size_t>(How::Unresolved)]));
}

// Shows the positions that the matching offers for the current record, each with a short gloss.
// With no current line the list is left empty.
void ComparisonDialog::showCandidates()
{
    candidates_->clear();
    QTreeWidgetItem *item = unresolved_->currentItem();
    if (!item)
        return;
    const std::uint32_t r =
        unresolvedRecords_[static_cast<std::size_t>(unresolved_->indexOfTopLevelItem(item))];
    const history::RecordMatch &m = matching_.records[r];
    const char32_t c =
        history::singleCodePoint(history::zimuCharacter(records_.store().character(r)));
    // The gloss is the book's entry of the character itself or of the form a variant reached.
    std::vector<char32_t> forms{c};
    // toUcs4() yields whole code points, so a character outside the basic plane counts as one and
    // not as two surrogates.
    if (m.form != UINT32_MAX)
        for (char32_t f : QString(toQString(matching_.forms[m.form])).toUcs4())
            forms.push_back(f);
    // A record's candidates are a run in one shared array: firstCandidate 10 and candidateCount 3
    // mean the entries 10, 11 and 12. The first form with a gloss supplies it, and the character
    // itself is tried first.
    for (std::uint32_t i = 0; i < m.candidateCount; ++i) {
        const std::uint32_t p = matching_.candidates[m.firstCandidate + i];
        engine::Text gloss;
        for (char32_t f : forms)
            if (gloss.empty())
                gloss = matching_.glossHead(f, p, 16);
        auto *entry = new QListWidgetItem(toQString(matching_.info(p).text) + QStringLiteral("　") +
                                          toQString(gloss));
        // pick() reads the position from here; the entry's text is for display only.
        entry->setData(Qt::UserRole, static_cast<uint>(p));
        candidates_->addItem(entry);
        if (m.position == p)
            candidates_->setCurrentItem(entry);
    }
    // When the record's position is not among the candidates, the first is made current, so that
    // the pick button has something to take.
    if (!candidates_->currentItem() && candidates_->count() > 0)
        candidates_->setCurrentRow(0);
}

void ComparisonDialog::pick()
{
    QTreeWidgetItem *item = unresolved_->currentItem();
    const QListWidgetItem *candidate = candidates_->currentItem();
    if (!item || !candidate)
        return;
    const std::uint32_t r =
        unresolvedRecords_[static_cast<std::size_t>(unresolved_->indexOfTopLevelItem(item))];
    // Replaces an earlier pick of the same record. The position is read before rematch(), which
    // rebuilds both lists and deletes the items that these pointers refer to.
    picks_[r] = candidate->data(Qt::UserRole).toUInt();
    rematch();
}

void ComparisonDialog::unpick()
{
    QTreeWidgetItem *item = unresolved_->currentItem();
    if (!item)
        return;
    const std::uint32_t r =
        unresolvedRecords_[static_cast<std::size_t>(unresolved_->indexOfTopLevelItem(item))];
    // Without a pick to remove nothing would change, so the full matching is not repeated.
    if (picks_.erase(r) != 0)
        rematch();
}

// Writes the table of the current tab. The chosen direction plays no part, as reverse_ is not
// passed on.
void ComparisonDialog::save()
{
    const publish::Format f =
        publish::allFormats[static_cast<std::size_t>(format_->currentIndex())];
    const QString ext = QString::fromStdString(publish::formatName(f));
    const int tab = tabs_->currentIndex();
    // The tab of open records has no table of its own; from there the first table is exported.
    const auto kind = static_cast<TableKind>(tab >= 0 && tab < 3 ? tab : 0);
    const std::optional<QString> path =
        chooseSavePath(files_, this, ext, toQString(texts::comparisonFileKind),
                       toQString(texts::comparisonSuggestedName) +
                           toQString(texts::comparisonTabs[static_cast<std::size_t>(kind)]) +
                           QLatin1Char('.') + ext);
    if (!path)
        return;
    // An exception must not leave a slot and pass through Qt's event loop. std::bad_alloc derives
    // from std::exception and so has to be caught first to get its own message.
    try {
        const std::filesystem::path target(QFile::encodeName(*path).toStdString());
        const publish::WriteResult written = publish::exportComparison(
            records_, orders_, matching_, kind, publish::PublishOptions{}, f, target);
        messages_.show(written.message);
    } catch (const std::bad_alloc &) {
        messages_.show(texts::outOfMemory);
    } catch (const std::exception &) {
        messages_.show(texts::unexpectedFailure);
    }
}

}  // namespace tongyin::ui
