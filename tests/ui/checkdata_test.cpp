// The data check in the window, driven headless: the pop-up menu's item, the dialog over the
// shared state with the current tab's order boxes, and step 4's details on left-out records.
#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "check/texts.h"
#include "ui/checkdialog.h"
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

// One fault of each kind: an empty initial (2), the ligature ʦ beside ts (3, 4), a reading
// entered twice (1, 5), a note in the character field (6).
const std::vector<Row> faultyRows = {
    {"1", "巴", "p", "a", "55"}, {"2", "鸦", "", "a", "55"},  {"3", "渣", "ts", "a", "55"},
    {"4", "查", "ʦ", "a", "21"}, {"5", "巴", "p", "a", "55"}, {"6", "鼻(白)", "p", "ei", "22"},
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

    const QString titles[] = {q("未排入同音字汇（1）"), q("形近的值（1）"), q("重复的记录（1）"),
                              q("可疑的字目（1）")};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d->kinds()->tabText(k), titles[k]);

    struct Expected {
        check::FindingKind kind;
        QString description;
        std::vector<QStringList> records;
    };
    const Expected expected[] = {
        {check::FindingKind::LeftOut, q("声母为空"), {{q("2"), q("鸦"), q(""), q("a"), q("55")}}},
        {check::FindingKind::LookAlike,
         q("声母：ts [U+0074 U+0073] 共 1 条 ／ ʦ [U+02A6] 共 1 条"),
         {{q("3"), q("渣"), q("ts"), q("a"), q("55")}, {q("4"), q("查"), q("ʦ"), q("a"), q("21")}}},
        {check::FindingKind::Duplicate,
         q("ID 1 与 ID 5 的字目、声、韵、调都相同"),
         {{q("1"), q("巴"), q("p"), q("a"), q("55")}, {q("5"), q("巴"), q("p"), q("a"), q("55")}}},
        {check::FindingKind::Character,
         q("字目：鼻(白)"),
         {{q("6"), q("鼻(白)"), q("p"), q("ei"), q("22")}}},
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
    EXPECT_TRUE(report.startsWith(q("共检查 6 条记录，发现 4 项问题。\n\n未排入同音字汇（1）\n"
                                    "声母为空\n\t2\t鸦\t\ta\t55\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(q("\n可疑的字目（1）\n字目：鼻(白)\n\t6\t鼻(白)\tp\tei\t22\n")));
    d->findChild<QPushButton *>(QStringLiteral("CheckCopyBtn"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), report);

    // Ctrl+C in a list copies the selected finding and records only.
    QTreeWidget *lookAlikes = d->list(check::FindingKind::LookAlike);
    lookAlikes->topLevelItem(0)->setSelected(true);
    lookAlikes->topLevelItem(0)->child(1)->setSelected(true);
    lookAlikes->findChild<QAction *>(QStringLiteral("CheckCopySelected"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              q("声母：ts [U+0074 U+0073] 共 1 条 ／ ʦ [U+02A6] 共 1 条\n4\t查\tʦ\ta\t21\n"));
}

TEST_F(CheckData, AKindWithoutFindingsShowsZero)
{
    h->window->state().table = tableOf({{"1", "巴", "p", "a", "55"}, {"2", "疤", "p", "a", "21"}});
    setBoxes(DataSourceKind::BuiltIn, "p", "a", "55 21");
    checkItem()->trigger();
    ui::CheckDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    for (int k = 0; k < 4; ++k) {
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
         "有 2 条记录没有排入同音字汇。原因（一条记录可有几个原因）：\n"
         "声母为空：1 条\n韵母不在韵母排序中：1 条（ei）\n"
         "零声母若未填写，可在声母字段中填入 Ø 等符号再载入。"},
        {"NoneLeftOut", "p", "p ts ʦ", "a ei", "55 21 22", "排序成功，字表共包含字目的个数为：6",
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

}  // namespace
}  // namespace tongyin::test
