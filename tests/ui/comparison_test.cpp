// The 古今对照 dialog in the window, driven headless over a small Guangyun: its refusals, the
// counts, both directions, a cell's records, a pick that counts at once and lasts for the
// session, and the export.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <sstream>

#include "support/mcfixture.h"
#include "ui/comparisondialog.h"
#include "ui/comparisontexts.h"
#include "ui/textconvert.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

// Each test starts with the small book and its variants on disk and the window pointed at them,
// but with no records and no orders, so a test adds just the stages it needs. Members are
// destroyed in reverse order, so the window goes before dir_.
class Comparison : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir_ / "guangyun.tsv", miniGuangyun);
        writeFile(dir_ / "unihan-variants.txt", miniVariants);
        h = std::make_unique<WindowHarness>();
        h->window->setMiddleChineseDir(QString::fromStdString(dir_.path().string()));
    }
    // Puts the records straight into the shared state, without step 1. Calling it again replaces
    // the table with equal records, and that still counts as a new load.
    void load() { h->window->state().table = dialectTable(miniDialect); }
    void readOrders()
    {
        // Stands in for step 3 by filling the lists directly. The tone 55 comes first here and is
        // also the first line of the tone table once the direction is switched.
        engine::OrderLists &o = h->window->state().orders;
        o.initialOrder = {u"t", u"tʰ", u"ts", u"tsʰ"};
        o.finalOrder = {u"oŋ", u"œŋ"};
        o.toneOrder = {u"55", u"21", u"35", u"33", u"22"};
    }
    QAction *item() const
    {
        return h->window->popupMenu()->findChild<QAction *>(QStringLiteral("ComparisonMei"));
    }
    // Null while the window has no such dialog, which is how a refusal is checked. The tests ask
    // again after each reopening and do not keep a pointer across close().
    ui::ComparisonDialog *dialog() const { return h->window->findChild<ui::ComparisonDialog *>(); }
    static QStringList lineOf(QTableWidget *t, int row)
    {
        QStringList cells;
        // A cell without an item becomes an empty string, so the list keeps one entry per column
        // and the positions stay comparable.
        for (int c = 0; c < t->columnCount(); ++c)
            cells << (t->item(row, c) ? t->item(row, c)->text() : QString());
        return cells;
    }

    TempDir dir_;
    std::unique_ptr<WindowHarness> h;
};

TEST_F(Comparison, RefusedBeforeTheRecordsTheOrdersAndTheBook)
{
    ASSERT_NE(item(), nullptr);
    item()->trigger();
    load();
    item()->trigger();
    readOrders();
    // The folder was set in SetUp, yet deleting the book now is still noticed, so the file has to
    // be looked for when the command runs. Records and orders are present by this point, which
    // leaves the book as the only reason to refuse.
    std::filesystem::remove(dir_ / "guangyun.tsv");
    item()->trigger();
    ASSERT_EQ(h->messages.messages.size(), 3u);
    EXPECT_EQ(h->messages.messages[0], q(texts::comparisonNoRecords));
    EXPECT_EQ(h->messages.messages[1], q(texts::comparisonNeedsOrders));
    EXPECT_EQ(h->messages.messages[2], q(texts::comparisonNoBook));
    EXPECT_TRUE(h->messages.details[2].contains(QStringLiteral("guangyun.tsv")));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Comparison, TablesCellsAndPicksWithMouseAndKeyboard)
{
    load();
    readOrders();
    item()->trigger();
    ui::ComparisonDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    // The five counts add up to 18. The pick further down moves one from 未定 to 指定, and 1 + 14 + 2
    // + 0 + 1 is 18 again.
    EXPECT_EQ(d->counts()->text(), q("指定 0　唯一 14　按对应推定 2　未定 1　未收 1"));

    QTableWidget *tones = d->table(history::TableKind::Tones);
    ASSERT_GE(tones->rowCount(), 3);
    EXPECT_EQ(lineOf(tones, 2),
              (QStringList{q("平 全浊"), q("21"), q("3"), q("100"), q(""), q("同蟲重*")}));
    // A click on a line lists its records.
    d->tabs()->setCurrentIndex(2);
    d->show();
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the table. The tab must be in front and the dialog shown before that rectangle is usable.
    QTest::mouseClick(tones->viewport(), Qt::LeftButton, {},
                      tones->visualItemRect(tones->item(2, 1)).center());
    ASSERT_EQ(d->cellRecords()->topLevelItemCount(), 3);
    EXPECT_EQ(d->cellRecords()->topLevelItem(2)->text(5), q("澄三鍾平"));
    EXPECT_EQ(d->cellRecords()->topLevelItem(2)->text(6), q("按对应推定"));

    // The other direction, by the keyboard on the switch.
    auto *direction = d->findChild<QComboBox *>(QStringLiteral("McDirection"));
    direction->setFocus();
    // The switch refills the same table widget, so the pointer taken above is still the one to
    // read.
    QTest::keyClick(direction, Qt::Key_Down);
    EXPECT_EQ(lineOf(tones, 0).mid(0, 3), (QStringList{q("55"), q("平 全清"), q("1")}));

    // The unresolved record (重 t oŋ 55) with its candidates and glosses; picking the first
    // (by Enter on the list) makes it explicit at once.
    QTreeWidget *open = d->unresolved();
    ASSERT_EQ(open->topLevelItemCount(), 1);
    EXPECT_EQ(open->topLevelItem(0)->text(0), q("16"));
    ASSERT_EQ(d->candidates()->count(), 2);
    EXPECT_EQ(d->candidates()->item(0)->text(), q("澄三鍾平　複也疊也"));
    EXPECT_EQ(d->candidates()->item(1)->text(), q("澄三鍾上　多也厚也善也"));
    d->tabs()->setCurrentIndex(3);
    d->candidates()->setFocus();
    // Row 1 is the second candidate, 澄三鍾上, so taking the first row regardless would show up in
    // column 5 below.
    d->candidates()->setCurrentRow(1);
    QTest::keyClick(d->candidates(), Qt::Key_Return);
    EXPECT_EQ(d->counts()->text(), q("指定 1　唯一 14　按对应推定 2　未定 0　未收 1"));
    // The picked record keeps its line in this list although the 未定 count is now 0. That leaves it
    // within reach for taking the pick back.
    EXPECT_EQ(open->topLevelItem(0)->text(5), q("澄三鍾上") + q(texts::comparisonPicked));

    // The pick lasts while the records stay loaded.
    d->close();
    item()->trigger();
    d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->matching().counts[static_cast<int>(history::How::Explicit)], 1u);
    d->findChild<QPushButton *>(QStringLiteral("McUnpickBtn"))->click();
    EXPECT_EQ(d->matching().counts[static_cast<int>(history::How::Unresolved)], 1u);
    d->close();
    load();  // a new load starts afresh
    item()->trigger();
    EXPECT_EQ(dialog()->matching().counts[static_cast<int>(history::How::Explicit)], 0u);
}

TEST_F(Comparison, ExportsTheCurrentTableInTheChosenFormat)
{
    load();
    readOrders();
    item()->trigger();
    ui::ComparisonDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    d->tabs()->setCurrentIndex(1);
    auto *format = d->findChild<QComboBox *>(QStringLiteral("McExportFormat"));
    format->setCurrentIndex(format->findText(QStringLiteral("TXT")));
    const std::string out = (dir_ / "finals").string();
    // The answer has to be queued before the click, which asks for it. It has no extension, so the
    // file read below is finals.txt.
    h->files.answers.push_back(QString::fromStdString(out));
    d->findChild<QPushButton *>(QStringLiteral("McExportBtn"))->click();
    ASSERT_FALSE(h->messages.messages.empty());
    EXPECT_TRUE(h->messages.messages.back().endsWith(QString::fromStdString(out + ".txt")));
    const std::string text = readFile(out + ".txt");
    // One export holds both directions of the table, whichever one the dialog is showing.
    EXPECT_NE(text.find("韵母古今比较表（中古→今）"), std::string::npos) << text;
    EXPECT_NE(text.find("韵母古今比较表（今→中古）"), std::string::npos);
}

}  // namespace
}  // namespace tongyin::test
