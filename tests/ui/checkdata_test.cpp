// The data check in the window, driven headless: the pop-up menu's item, the dialog over the
// shared state with the current tab's order boxes (the cells of several readings and the
// 古今对照 exceptions among its kinds), and step 4's details on left-out records.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <sstream>

#include "check/texts.h"
#include "support/mcfixture.h"
#include "ui/checkdialog.h"
#include "ui/comparisondialog.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

using ui::DataSourceKind;

// id, character, initial, final, tone
using Row = std::array<const char *, 5>;

engine::SyllableTable tableOf(const std::vector<Row> &rows)
{
    engine::TextColumn columns[5];
    for (const Row &r : rows)
        for (std::size_t f = 0; f < 5; ++f)
            columns[f].push_back(engine::fromUtf8(r[f]));
    return engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                              columns[4]);
}

// One fault of each of the first kinds: an empty initial (2), the ligature ʦ beside ts (3, 4), a
// reading entered twice (1, 5), two characters in the character field (6); and a note as the
// documents set it (7), which is no fault.
const std::vector<Row> faultyRows = {
    {"1", "巴", "p", "a", "55"},      {"2", "鸦", "", "a", "55"},  {"3", "渣", "ts", "a", "55"},
    {"4", "查", "ʦ", "a", "21"},      {"5", "巴", "p", "a", "55"}, {"6", "鼻白", "p", "ei", "22"},
    {"7", "鼻(白)", "p", "ei", "21"},
};

class CheckData : public ::testing::Test {
protected:
    void SetUp() override { h = std::make_unique<WindowHarness>(); }

    void setBoxes(DataSourceKind kind, const char *initials, const char *finals, const char *tones)
    {
        const auto boxes = h->panel(kind).textBoxes();
        ui::setBoxText(*boxes[0], engine::fromUtf8(initials));
        ui::setBoxText(*boxes[1], engine::fromUtf8(finals));
        ui::setBoxText(*boxes[2], engine::fromUtf8(tones));
    }
    QAction *checkItem() const
    {
        return h->window->popupMenu()->findChild<QAction *>(QStringLiteral("CheckDataMei"));
    }
    ui::CheckDialog *dialog() const { return h->window->findChild<ui::CheckDialog *>(); }

    std::unique_ptr<WindowHarness> h;
};

TEST_F(CheckData, WithNoRecordsItSaysSo)
{
    ASSERT_NE(checkItem(), nullptr);
    checkItem()->trigger();
    EXPECT_EQ(h->messages.messages, std::vector<QString>{q(texts::checkNoRecords)});
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(CheckData, DialogListsEachKindWithItsRecords)
{
    h->window->state().table = tableOf(faultyRows);
    h->window->state().orders.initialOrder = {u"x"};  // step 3's lists: not what the check reads
    // The current tab's boxes are read; tab 1's are not.
    setBoxes(DataSourceKind::BuiltIn, "", "", "");
    setBoxes(DataSourceKind::AccessFile, " p ts ʦ", " a ei", " 55 21 22");
    h->window->pages()->setCurrentIndex(1);
    checkItem()->trigger();
    EXPECT_TRUE(h->messages.messages.empty());
    ui::CheckDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h->window->state().orders.initialOrder, engine::TextColumn{u"x"});

    const QString titles[] = {q("未排入同音字汇（1）"), q("形近的值（1）"),
                              q("非国际音标字母（0）"), q("空白的声母（0）"),
                              q("重复的记录（1）"),     q("可疑的字目（1）"),
                              q("空的字目（0）"),       q("字目的标记和注释（1）")};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(d->kinds()->tabText(k), titles[k]);
    // The recognised marks are shown only when asked for, and are no problem.
    EXPECT_FALSE(d->kinds()->isTabVisible(7));

    struct Expected {
        check::FindingKind kind;
        QString description;
        std::vector<QStringList> records;
    };
    const Expected expected[] = {
        {check::FindingKind::LeftOut,
         q("声母为空：1 条"),
         {{q("2"), q("鸦"), q(""), q("a"), q("55")}}},
        {check::FindingKind::LookAlike,
         q("声母：ts [U+0074 U+0073] 共 1 条 ／ ʦ [U+02A6] 共 1 条"),
         {{q("3"), q("渣"), q("ts"), q("a"), q("55")}, {q("4"), q("查"), q("ʦ"), q("a"), q("21")}}},
        {check::FindingKind::Duplicate,
         q("ID 1 与 ID 5 的字目、声、韵、调都相同"),
         {{q("1"), q("巴"), q("p"), q("a"), q("55")}, {q("5"), q("巴"), q("p"), q("a"), q("55")}}},
        {check::FindingKind::Character,
         q("字目：鼻白"),
         {{q("6"), q("鼻白"), q("p"), q("ei"), q("22")}}},
    };
    for (const Expected &e : expected) {
        QTreeWidget *list = d->list(e.kind);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem *finding = list->topLevelItem(0);
        EXPECT_EQ(finding->text(0), e.description);
        ASSERT_EQ(finding->childCount(), static_cast<int>(e.records.size()));
        for (int r = 0; r < finding->childCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << finding->child(r)->text(c);
            EXPECT_EQ(cells, e.records[r]);
        }
    }

    const QString report = d->reportText();
    EXPECT_TRUE(report.startsWith(q("共检查 7 条记录，发现 4 项问题。\n\n未排入同音字汇（1）\n"
                                    "声母为空：1 条\n\t2\t鸦\t\ta\t55\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(q("\n可疑的字目（1）\n字目：鼻白\n\t6\t鼻白\tp\tei\t22\n")));
    EXPECT_FALSE(report.contains(q("字目的标记和注释")));
    d->findChild<QPushButton *>(QStringLiteral("CheckCopyBtn"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), report);

    // Ctrl+C in a list copies the selected finding and records only.
    QTreeWidget *lookAlikes = d->list(check::FindingKind::LookAlike);
    lookAlikes->topLevelItem(0)->setSelected(true);
    lookAlikes->topLevelItem(0)->child(1)->setSelected(true);
    lookAlikes->findChild<QAction *>(QStringLiteral("CheckCopySelected"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              q("声母：ts [U+0074 U+0073] 共 1 条 ／ ʦ [U+02A6] 共 1 条\n4\t查\tʦ\ta\t21\n"));

    // The switch shows the marks, summed, in their own tab and in the copied report.
    d->marksSwitch()->setChecked(true);
    EXPECT_TRUE(d->kinds()->isTabVisible(7));
    QTreeWidget *marks = d->list(check::FindingKind::Marks);
    ASSERT_EQ(marks->topLevelItemCount(), 1);
    EXPECT_EQ(marks->topLevelItem(0)->text(0), q("括号中的注释：1 个字目"));
    EXPECT_TRUE(d->reportText().endsWith(q("\n字目的标记和注释（1）\n括号中的注释：1 个字目\n")));
}

TEST_F(CheckData, AKindWithoutFindingsShowsZero)
{
    h->window->state().table = tableOf({{"1", "巴", "p", "a", "55"}, {"2", "疤", "p", "a", "21"}});
    setBoxes(DataSourceKind::BuiltIn, "p", "a", "55 21");
    checkItem()->trigger();
    ui::CheckDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    for (int k = 0; k < check::findingKindCount; ++k) {
        EXPECT_TRUE(d->kinds()->tabText(k).endsWith(q("（0）")));
        EXPECT_EQ(d->list(static_cast<check::FindingKind>(k))->topLevelItemCount(), 0);
    }
}

// Step 4's message stays the fixed text; how many records were left out, and why, is in its
// details.
TEST_F(CheckData, SortDetailsSayWhatWasLeftOut)
{
    const struct {
        const char *name;
        const char *secondInitial;  // record 2's initial
        const char *initials, *finals, *tones;
        const char *message;
        const char *details;
    } cases[] = {
        {"LeftOut", "", "p ts ʦ", "a", "55 21 22", "排序成功，字表共包含字目的个数为：4",
         "有 3 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
         "声母为空：1 条\n韵母不在韵母排序中：2 条（ei）\n"
         "零声母若未填写，可在声母字段中填入 Ø 等符号再载入。"},
        {"NoneLeftOut", "p", "p ts ʦ", "a ei", "55 21 22", "排序成功，字表共包含字目的个数为：7",
         ""},
    };
    for (const auto &c : cases) {
        std::vector<Row> rows = faultyRows;
        rows[1][2] = c.secondInitial;
        h->window->state().table = tableOf(rows);
        setBoxes(DataSourceKind::BuiltIn, c.initials, c.finals, c.tones);
        h->click("ReadSortArray_Btn");
        h->messages.clear();
        h->click("Sort_Btn");
        EXPECT_EQ(h->messages.messages, std::vector<QString>{q(c.message)}) << c.name;
        EXPECT_EQ(h->messages.details, std::vector<QString>{q(c.details)}) << c.name;
    }
}

// From a finding to its record: a double-click or Enter on a finding or one of its records
// selects that record in the grid that shows the load and scrolls to it; the dialog stays open.
TEST_F(CheckData, ActivatingAFindingShowsItsRecordInTheGrid)
{
    std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n";
    for (int i = 1; i <= 300; ++i)
        tsv += std::to_string(i) + "\t" +
               engine::toUtf8(engine::Text(1, static_cast<char16_t>(0x4E00 + i))) + "\tp\ta\t55\n";
    tsv += "123456789012345\t巴\tp\ta\t55\n";  // a long ID
    tsv += "302\t丁\tp\ta\t55\n";              // record 1's reading (丁 is U+4E01) again
    h->builtIn.openWith(datasource::tsvFromText(tsv, u"ziyinku"));
    h->click("CnnBtn");
    auto *grid = h->find<QTableView>("DBGrid1");
    // The ID column is wide enough for the longest ID.
    EXPECT_GE(grid->horizontalHeader()->sectionSize(0),
              grid->fontMetrics().horizontalAdvance(QStringLiteral("123456789012345")));

    h->window->pages()->setCurrentIndex(2);  // another tab: the grid of the load is shown
    checkItem()->trigger();
    ui::CheckDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    QTreeWidget *duplicates = d->list(check::FindingKind::Duplicate);
    ASSERT_EQ(duplicates->topLevelItemCount(), 1);
    QTreeWidgetItem *finding = duplicates->topLevelItem(0);
    ASSERT_EQ(finding->childCount(), 2);

    // The built-in table is read in its ID order; the grid's current row shows the ID.
    auto currentId = [grid] {
        return grid->model()->index(grid->currentIndex().row(), 0).data().toString();
    };
    // Enter on the repeat.
    d->kinds()->setCurrentWidget(duplicates);
    duplicates->setCurrentItem(finding->child(1));
    QTest::keyClick(duplicates, Qt::Key_Return);
    EXPECT_EQ(h->window->pages()->currentIndex(), 0);
    EXPECT_EQ(currentId(), q("302"));
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open";

    // A double-click on the finding's own line: its first record.
    const QRect line = duplicates->visualItemRect(finding);
    // A real double-click is a click, then the double-click event.
    QTest::mouseClick(duplicates->viewport(), Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(duplicates->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_EQ(currentId(), q("1"));
    // A line that names no record leads nowhere.
    EXPECT_EQ(ui::CheckDialog::recordOf(QTreeWidgetItem(QStringList{q("……")})), std::nullopt);
}

// The cells of several readings and the 古今对照 exceptions, each a tab of its own with the
// other kinds' way to the record, and in the copied text as the command line prints them. The
// small Guangyun's dialect, with 東 read 21 once more (平全清 is otherwise 55) and 桶's final
// heard two ways; the built-in table reads it in its IDs' text order (19 before 3), as the lines
// come.
TEST_F(CheckData, SeveralReadingsAndExceptionsHaveTheirTabs)
{
    TempDir dir;
    writeFile(dir / "guangyun.tsv", miniGuangyun);
    writeFile(dir / "unihan-variants.txt", miniVariants);
    h->window->setMiddleChineseDir(QString::fromStdString(dir.path().string()));
    h->builtIn.openWith(datasource::tsvFromText(
        std::string(miniDialect) + "19\t東\tt\toŋ\t21\t\n20\t桶\ttʰ\toŋ/uŋ\t35\t\n", u"ziyinku"));
    h->click("CnnBtn");
    auto *grid = h->find<QTableView>("DBGrid1");
    auto currentId = [grid] {
        return grid->model()->index(grid->currentIndex().row(), 0).data().toString();
    };

    const struct {
        const char *name;
        const char *initials, *finals, *tones;
        std::vector<const char *> exceptionLines;
        std::vector<const char *> exceptionGroups;
    } cases[] = {
        // 同 is 定's one tʰ (the row is too small to split by 平/仄): one record is an exception.
        {"OrdersTyped",
         "t tʰ ts tsʰ",
         "oŋ œŋ",
         "55 21 35 33 22",
         {"exception\t19\ttone\t平 全清\t21", "exception\t3\tinitial\t定\ttʰ"},
         {"声母：定 → tʰ 共 1 条（该行 3 条，多为 t）",
          "声调：平 全清 → 21 共 1 条（该行 2 条，多为 55）"}},
        // Empty boxes stand for every value the records hold: oŋ/uŋ reaches the finals table.
        {"EmptyBoxes",
         "",
         "",
         "",
         {"exception\t19\ttone\t平 全清\t21", "exception\t20\tfinal\t通合一東 端泥来\toŋ/uŋ",
          "exception\t3\tinitial\t定\ttʰ"},
         {"声母：定 → tʰ 共 1 条（该行 3 条，多为 t）",
          "韵母：通合一東 端泥来 → oŋ/uŋ 共 1 条（该行 12 条，多为 oŋ）",
          "声调：平 全清 → 21 共 1 条（该行 2 条，多为 55）"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setBoxes(DataSourceKind::BuiltIn, c.initials, c.finals, c.tones);
        checkItem()->trigger();
        ui::CheckDialog *d = dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kinds()->tabText(ui::CheckDialog::readingsTab), q("一格多个读音（1）"));
        EXPECT_EQ(d->kinds()->tabText(ui::CheckDialog::exceptionsTab),
                  q("古今对照的例外（") + QString::number(c.exceptionGroups.size()) + q("）"));

        QTreeWidget *readings = d->readingsList();
        ASSERT_EQ(readings->topLevelItemCount(), 1);
        EXPECT_EQ(readings->topLevelItem(0)->text(0), q("韵母：oŋ/uŋ 共 1 条"));
        ASSERT_EQ(readings->topLevelItem(0)->childCount(), 1);
        EXPECT_EQ(readings->topLevelItem(0)->child(0)->text(0), q("20"));

        QTreeWidget *exceptions = d->exceptionsList();
        ASSERT_EQ(exceptions->topLevelItemCount(), static_cast<int>(c.exceptionGroups.size()));
        for (int g = 0; g < exceptions->topLevelItemCount(); ++g)
            EXPECT_EQ(exceptions->topLevelItem(g)->text(0).toStdString(), c.exceptionGroups[g]);

        // The copied text holds both kinds line for line as tongyin-cli check prints them.
        QString expected = q("\n一格多个读音（1）\nreadings\t20\tfinal\toŋ/uŋ\n\n") +
                           d->kinds()->tabText(ui::CheckDialog::exceptionsTab) + q("\n");
        for (const char *line : c.exceptionLines)
            expected += q(line) + q("\n");
        EXPECT_TRUE(d->reportText().endsWith(expected)) << d->reportText().toStdString();

        // The tone exception opened with the arrow key, then Enter on its record; a double-click
        // on the readings' finding: each selects its record in the grid.
        d->kinds()->setCurrentIndex(ui::CheckDialog::exceptionsTab);
        QTreeWidgetItem *tone = exceptions->topLevelItem(exceptions->topLevelItemCount() - 1);
        exceptions->setCurrentItem(tone);
        QTest::keyClick(exceptions, Qt::Key_Right);
        ASSERT_EQ(tone->childCount(), 1);
        EXPECT_EQ(tone->child(0)->text(1), q("東"));
        exceptions->setCurrentItem(tone->child(0));
        QTest::keyClick(exceptions, Qt::Key_Return);
        EXPECT_EQ(currentId(), q("19"));
        d->kinds()->setCurrentIndex(ui::CheckDialog::readingsTab);
        const QRect line = readings->visualItemRect(readings->topLevelItem(0));
        QTest::mouseClick(readings->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(readings->viewport(), Qt::LeftButton, {}, line.center());
        EXPECT_EQ(currentId(), q("20"));
        delete d;
    }

    // A position picked in the 古今对照 dialog places the record for the check too: 重 t oŋ 55,
    // left open there, picked as 澄三鍾平.
    h->window->state().orders.initialOrder = {u"t"};
    h->window->popupMenu()->findChild<QAction *>(QStringLiteral("ComparisonMei"))->trigger();
    auto *comparison = h->window->findChild<ui::ComparisonDialog *>();
    ASSERT_NE(comparison, nullptr);
    ASSERT_EQ(comparison->unresolved()->topLevelItemCount(), 1);
    comparison->unresolved()->setCurrentItem(comparison->unresolved()->topLevelItem(0));
    comparison->candidates()->setCurrentRow(0);
    comparison->pick();
    delete comparison;
    setBoxes(DataSourceKind::BuiltIn, "t tʰ ts tsʰ", "oŋ œŋ", "55 21 35 33 22");
    checkItem()->trigger();
    ui::CheckDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->reportText().endsWith(q("\n古今对照的例外（4）\n"
                                           "exception\t16\tinitial\t澄\tt\n"
                                           "exception\t16\ttone\t平 全浊\t55\n"
                                           "exception\t19\ttone\t平 全清\t21\n"
                                           "exception\t3\tinitial\t定\ttʰ\n")))
        << d->reportText().toStdString();
}

// Without the Guangyun the exceptions' tab says why they were not looked for; the other kinds
// are as ever.
TEST_F(CheckData, WithoutTheGuangyunTheExceptionsTabSaysWhy)
{
    TempDir empty;
    h->window->setMiddleChineseDir(QString::fromStdString(empty.path().string()));
    h->window->state().table = tableOf({{"1", "巴", "p", "a", "55"}, {"2", "疤", "p", "a", "21"}});
    setBoxes(DataSourceKind::BuiltIn, "p", "a", "55 21");
    checkItem()->trigger();
    ui::CheckDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kinds()->tabText(ui::CheckDialog::exceptionsTab), q("古今对照的例外（未检查）"));
    QTreeWidget *exceptions = d->exceptionsList();
    ASSERT_EQ(exceptions->topLevelItemCount(), 1);
    const QString why = exceptions->topLevelItem(0)->text(0);
    EXPECT_TRUE(why.startsWith(q("未检查古今对照的例外：找不到或无法读取《广韵》数据文件：")))
        << why.toStdString();
    EXPECT_EQ(ui::CheckDialog::recordOf(*exceptions->topLevelItem(0)), std::nullopt);
    EXPECT_TRUE(d->reportText().endsWith(q("\n古今对照的例外（未检查）\n") + why + q("\n")));
    EXPECT_TRUE(d->reportText().startsWith(q("共检查 2 条记录，发现 0 项问题。")));
}

// Ctrl+F on the grid finds a record by its ID or its character, from the current record on.
TEST_F(CheckData, FindRecordByIdOrCharacter)
{
    std::string tsv = "ID\tzimu\tsheng\tyun\tdiao\n"
                      "1\t巴\tp\ta\t55\n2\t行-\th\taŋ\t21\n3\t巴\tp\ta\t21\n"
                      "4\t四\ts\tei\t33\n5\t5\tp\tei\t55\n6\t鼻\tp\tei\t22\n"
                      "7\t悲\tp\tei\t55\n8\t搭\tt\ta\t55\n";
    h->builtIn.openWith(datasource::tsvFromText(tsv, u"ziyinku"));
    h->click("CnnBtn");
    h->messages.clear();
    ui::WorkflowPanel &panel = h->panel(DataSourceKind::BuiltIn);
    auto *grid = h->find<QTableView>("DBGrid1");
    auto *find = grid->findChild<QAction *>(QStringLiteral("FindRecordAction"));
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));

    const struct {
        const char *text;
        int row;  // -1: not found
    } steps[] = {
        {"4", 3},   // an ID
        {"巴", 0},  // a character, going round past the end
        {"巴", 2},  // the next one
        {"行", 1},  // without its mark
        {"5", 4},   // the ID 5 (record 5, whose character is 5 too)
        {"无", -1},
    };
    for (const auto &step : steps) {
        const bool found = panel.findRecord(q(step.text));
        EXPECT_EQ(found, step.row >= 0) << step.text;
        if (found) {
            EXPECT_EQ(grid->currentIndex().row(), step.row) << step.text;
        }
    }
    EXPECT_EQ(h->messages.messages, std::vector<QString>{q("没有 ID 或字目为“无”的记录。")});
}

}  // namespace
}  // namespace tongyin::test
