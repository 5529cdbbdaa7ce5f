// Putting an order box in order: the reorder dialog's list, its buttons, keys and dragging, the
// conventional order and OK's text; the pop-up menu's two items on the focused order box.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "support/mcfixture.h"
#include "ui/reorderdialog.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

using engine::InventoryKind;

// character, initial, final, tone
using Row = std::array<const char *, 4>;

engine::SyllableTable tableOf(const std::vector<Row> &rows)
{
    engine::TextColumn columns[5];
    for (std::size_t r = 0; r < rows.size(); ++r) {
        columns[0].push_back(engine::fromUtf8(std::to_string(r + 1)));
        for (std::size_t f = 0; f < 4; ++f)
            columns[f + 1].push_back(engine::fromUtf8(rows[r][f]));
    }
    return engine::SyllableTable::fromColumns(columns[0], columns[1], columns[2], columns[3],
                                              columns[4]);
}

const std::vector<Row> smallRows = {
    {"巴", "p", "a", "55"}, {"疤", "p", "a", "55"}, {"他", "tʰ", "a", "55"},
    {"家", "k", "a", "55"}, {"八", "p", "at", "3"}, {"", "p", "at", "3"},
};

QPushButton *button(ui::ReorderDialog &d, const char *name)
{
    auto *b = d.findChild<QPushButton *>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

TEST(ReorderDialog, ListsValuesWithCountAndExample)
{
    const auto table = tableOf(smallRows);
    ui::ReorderDialog d(InventoryKind::Initial, {u"k", u"p", u"tʰ", u"m"}, table);
    EXPECT_EQ(d.windowTitle(), q(texts::reorderInitialsTitle));
    ASSERT_EQ(d.list()->count(), 4);
    EXPECT_EQ(d.list()->item(1)->text(), q("p  4  巴"));
    EXPECT_EQ(d.list()->item(3)->text(), q("m  0")) << "a value no record has";
    EXPECT_EQ(d.list()->currentRow(), 0);
    EXPECT_EQ(d.orderText(), u" k p tʰ m") << "untouched, the box's own order";
}

struct MoveCase {
    const char *name;
    int current;
    const char *button;  // clicked, or
    int key;             // pressed with Ctrl on the list
    const char16_t *expected;
    int currentAfter;
};

class ReorderMove : public testing::TestWithParam<MoveCase> {};

TEST_P(ReorderMove, MovesTheCurrentValue)
{
    const MoveCase &c = GetParam();
    const auto table = tableOf(smallRows);
    ui::ReorderDialog d(InventoryKind::Initial, {u"k", u"p", u"tʰ", u"m"}, table);
    d.show();
    d.list()->setCurrentRow(c.current);
    if (c.button)
        QTest::mouseClick(button(d, c.button), Qt::LeftButton);
    else
        QTest::keyClick(d.list(), static_cast<Qt::Key>(c.key), Qt::ControlModifier);
    EXPECT_EQ(q(d.orderText()), q(c.expected));
    EXPECT_EQ(d.list()->currentRow(), c.currentAfter) << "the moved value stays current";
}

const MoveCase moveCases[] = {
    {"up_button", 2, "MoveUpBtn", 0, u" k tʰ p m", 1},
    {"down_button", 0, "MoveDownBtn", 0, u" p k tʰ m", 1},
    {"top_button", 3, "MoveTopBtn", 0, u" m k p tʰ", 0},
    {"bottom_button", 0, "MoveBottomBtn", 0, u" p tʰ m k", 3},
    {"up_at_top_does_nothing", 0, "MoveUpBtn", 0, u" k p tʰ m", 0},
    {"down_at_bottom_does_nothing", 3, "MoveDownBtn", 0, u" k p tʰ m", 3},
    {"conventional_button", 0, "ConventionalBtn", 0, u" p m tʰ k", 3},
    {"ctrl_up", 2, nullptr, Qt::Key_Up, u" k tʰ p m", 1},
    {"ctrl_down", 1, nullptr, Qt::Key_Down, u" k tʰ p m", 2},
    {"ctrl_home", 2, nullptr, Qt::Key_Home, u" tʰ k p m", 0},
    {"ctrl_end", 1, nullptr, Qt::Key_End, u" k tʰ m p", 3},
    {"ctrl_r_conventional", 1, nullptr, Qt::Key_R, u" p m tʰ k", 0},
};

INSTANTIATE_TEST_SUITE_P(Moves, ReorderMove, testing::ValuesIn(moveCases),
                         [](const auto &info) { return caseName(info.param.name); });

// The keys work wherever the focus is in the dialog: after a button was clicked, on OK.
TEST(ReorderDialog, KeysWorkWhereverTheFocusIs)
{
    const auto table = tableOf(smallRows);
    ui::ReorderDialog d(InventoryKind::Initial, {u"k", u"p", u"tʰ", u"m"}, table);
    d.show();
    QApplication::setActiveWindow(&d);
    d.list()->setCurrentRow(1);
    QTest::mouseClick(button(d, "MoveDownBtn"), Qt::LeftButton);
    ASSERT_EQ(q(d.orderText()), q(" k tʰ p m"));
    auto *ok = d.findChild<QDialogButtonBox *>(QStringLiteral("ReorderButtons"))
                   ->button(QDialogButtonBox::Ok);
    const struct {
        QWidget *focus;
        Qt::Key key;
        const char16_t *expected;
    } presses[] = {
        {button(d, "MoveDownBtn"), Qt::Key_Down, u" k tʰ m p"},
        {button(d, "MoveUpBtn"), Qt::Key_Home, u" p k tʰ m"},
        {ok, Qt::Key_End, u" k tʰ m p"},
        {button(d, "MoveTopBtn"), Qt::Key_Up, u" k tʰ p m"},
        {ok, Qt::Key_R, u" p m tʰ k"},
    };
    for (const auto &p : presses) {
        p.focus->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p.focus, p.key,
                        Qt::ControlModifier);
        EXPECT_EQ(q(d.orderText()), q(p.expected)) << p.focus->objectName().toStdString();
    }
    EXPECT_EQ(d.result(), 0) << "no key closed the dialog";
}

TEST(ReorderDialog, PlainArrowKeysOnlyMoveTheCursor)
{
    const auto table = tableOf(smallRows);
    ui::ReorderDialog d(InventoryKind::Initial, {u"k", u"p", u"tʰ"}, table);
    d.show();
    QTest::keyClick(d.list(), Qt::Key_Down);
    EXPECT_EQ(d.list()->currentRow(), 1);
    EXPECT_EQ(d.orderText(), u" k p tʰ");
}

TEST(ReorderDialog, DraggingMovesTheItemItself)
{
    // A drop inside the list moves the row through the model, as this does.
    const auto table = tableOf(smallRows);
    ui::ReorderDialog d(InventoryKind::Tone, {u"55", u"3"}, table);
    EXPECT_EQ(d.list()->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_EQ(d.list()->defaultDropAction(), Qt::MoveAction);
    ASSERT_TRUE(d.list()->model()->moveRow(QModelIndex(), 1, QModelIndex(), 0));
    EXPECT_EQ(d.orderText(), u" 3 55");
    EXPECT_EQ(d.list()->item(0)->text(), q("3  2  八")) << "the example is the first non-blank";
}

TEST(ReorderDialog, OkAcceptsAndCancelRejects)
{
    const auto table = tableOf(smallRows);
    for (const auto &[which, result] : {std::pair{QDialogButtonBox::Ok, QDialog::Accepted},
                                        std::pair{QDialogButtonBox::Cancel, QDialog::Rejected}}) {
        ui::ReorderDialog d(InventoryKind::Final, {u"at", u"a"}, table);
        d.show();
        auto *box = d.findChild<QDialogButtonBox *>(QStringLiteral("ReorderButtons"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), q(texts::messageBoxOk));
        QTest::mouseClick(box->button(which), Qt::LeftButton);
        EXPECT_EQ(d.result(), result);
    }
}

// ---- The pop-up menu's items ------------------------------------------------------------

// Answers the dialog with a fixed text (or a cancel) and records what it was asked.
class ScriptedOrderEditor : public ui::OrderEditor {
public:
    std::optional<engine::Text> answer;
    std::optional<InventoryKind> kind;
    engine::TextColumn values;
    std::optional<engine::Text> editOrder(QWidget *, InventoryKind k, const engine::TextColumn &v,
                                          const engine::SyllableTable &,
                                          const ui::MatchingSource &) override
    {
        kind = k;
        values = v;
        return answer;
    }
};

class OrderItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<WindowHarness>();
        h->window->setOrderEditor(editor);
        h->window->state().table = tableOf(smallRows);
        h->window->show();
        h->window->activateWindow();
        QApplication::setActiveWindow(h->window.get());
    }
    QPlainTextEdit *focusBox(const char *name, const char *text)
    {
        auto *box = h->find<QPlainTextEdit>(name);
        ui::setBoxText(*box, engine::fromUtf8(text));
        QTabWidget *pages = h->window->pages();
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(box))
                pages->setCurrentIndex(i);
        box->setFocus();
        EXPECT_TRUE(box->hasFocus());
        return box;
    }
    QAction *item(const char *name) const { return h->find<QAction>(name); }
    // What the menu shows when it opens now.
    bool itemsEnabled() const
    {
        emit h->window->popupMenu()->aboutToShow();
        const bool conventional = item("ConventionalOrderMei")->isEnabled();
        EXPECT_EQ(item("ReorderMei")->isEnabled(), conventional);
        return conventional;
    }

    ScriptedOrderEditor editor;
    std::unique_ptr<WindowHarness> h;
};

struct ConventionalCase {
    const char *name;
    const char *box;
    const char *before;
    const char *after;
};

class ConventionalItem : public OrderItems,
                         public ::testing::WithParamInterface<ConventionalCase> {};

TEST_P(ConventionalItem, ReordersTheFocusedOrderBoxAsAnEdit)
{
    const ConventionalCase &c = GetParam();
    QPlainTextEdit *box = focusBox(c.box, c.before);
    ASSERT_TRUE(itemsEnabled());
    item("ConventionalOrderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(c.after));
    EXPECT_TRUE(h->window->state().orders.initialOrder.empty()) << "step 3 reads the box later";
    box->document()->undo();
    EXPECT_EQ(box->toPlainText(), q(c.before)) << "one edit, undone at once";
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ConventionalItem,
    ::testing::Values(ConventionalCase{"InitialsTabOne", "pxshengEdt", " k p tʰ m", " p m tʰ k"},
                      ConventionalCase{"FinalsTabTwo", "pxyunEdt2", "ua at\n ia a", " a ia ua at"},
                      // 3 is checked by its records' finals, so it follows 55.
                      ConventionalCase{"TonesTabThree", "pxdiaoEdt3", " 3 55", " 55 3"},
                      ConventionalCase{"EmptyBox", "pxshengEdt", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Values the rules cannot place go last, and the window says how many; none: no message.
TEST_F(OrderItems, ConventionalItemSaysHowManyItCouldNotPlace)
{
    QPlainTextEdit *box = focusBox("pxshengEdt", " 字 k x1 p");
    h->messages.clear();
    item("ConventionalOrderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" p k 字 x1"));
    EXPECT_EQ(h->messages.messages,
              std::vector<QString>{q("2") + q(texts::conventionalUnplacedAfterCount)});
    h->messages.clear();
    item("ConventionalOrderMei")->trigger();
    EXPECT_EQ(h->messages.messages.size(), 1u) << "still two left at the end";
    focusBox("pxshengEdt", " k p");
    h->messages.clear();
    item("ConventionalOrderMei")->trigger();
    EXPECT_TRUE(h->messages.messages.empty());
}

TEST(ReorderDialog, ConventionalOrderNotesTheValuesLeftUnplaced)
{
    const auto table = tableOf(smallRows);
    ui::ReorderDialog d(InventoryKind::Final, {u"aɬ", u"at", u"a"}, table);
    d.show();
    EXPECT_TRUE(d.conventionalNote()->isHidden());
    d.applyConventionalOrder();
    EXPECT_EQ(d.orderText(), u" a at aɬ");
    EXPECT_FALSE(d.conventionalNote()->isHidden());
    EXPECT_EQ(d.conventionalNote()->text(), q("1") + q(texts::conventionalUnplacedAfterCount));
    d.list()->setCurrentRow(2);
    d.moveToTop();
    d.list()->model()->removeRow(0);  // only placed values left
    d.applyConventionalOrder();
    EXPECT_TRUE(d.conventionalNote()->isHidden());
}

TEST_F(OrderItems, OnlyAnOrderBoxEnablesThem)
{
    for (const char *other : {"RichEdit1", "DBGrid2"}) {
        QWidget *w = h->find<QWidget>(other);
        h->window->pages()->setCurrentIndex(std::string(other) == "DBGrid2" ? 1 : 0);
        w->setFocus();
        EXPECT_FALSE(itemsEnabled()) << other;
    }
    // Triggered anyway (they cannot be from the menu), they leave every box alone.
    auto *output = focusBox("RichEdit1", "k p");
    item("ConventionalOrderMei")->trigger();
    item("ReorderMei")->trigger();
    EXPECT_EQ(output->toPlainText(), q("k p"));
    EXPECT_FALSE(editor.kind.has_value()) << "no dialog for a box that is not an order box";
}

TEST_F(OrderItems, ReorderWritesWhatTheDialogGivesAndCancelKeepsTheBox)
{
    QPlainTextEdit *box = focusBox("pxyunEdt", " at  a\n");
    editor.answer = std::nullopt;
    item("ReorderMei")->trigger();
    EXPECT_EQ(editor.kind, InventoryKind::Final);
    EXPECT_EQ(editor.values, (engine::TextColumn{u"at", u"a"})) << "the box as step 3 reads it";
    EXPECT_EQ(box->toPlainText(), q(" at  a\n"));

    editor.answer = u" a at";
    item("ReorderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" a at"));

    // Values one to a line, or after a tab, are listed each on its own.
    box = focusBox("pxyunEdt", "at\na\tia\r\nua");
    editor.answer = u" ua ia a at";
    item("ReorderMei")->trigger();
    EXPECT_EQ(editor.values, (engine::TextColumn{u"at", u"a", u"ia", u"ua"}));
    EXPECT_EQ(box->toPlainText(), q(" ua ia a at"));
}

// The window's own editor shows the dialog; OK gives the list's order in the box's layout.
TEST_F(OrderItems, TheWindowsDialogWritesTheBoxOnOk)
{
    ui::ReorderDialogEditor real;
    h->window->setOrderEditor(real);
    QPlainTextEdit *box = focusBox("pxdiaoEdt", "3 55");
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<ui::ReorderDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), q(texts::reorderTonesTitle));
        QTest::mouseClick(button(*d, "ConventionalBtn"), Qt::LeftButton);
        d->accept();
    });
    item("ReorderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" 55 3"));
}

// ---- The tones by their 调类 ------------------------------------------------------------

// A table from a TSV text of ID, 字目, 声, 韵, 调.
engine::SyllableTable tableOfTsv(const std::string &tsv)
{
    std::vector<Row> rows;
    std::vector<std::string> cells;
    std::size_t start = tsv.find('\n') + 1;
    while (start < tsv.size()) {
        const std::size_t end = tsv.find('\n', start);
        const std::string line = tsv.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        cells.insert(cells.end(), fields.begin() + 1, fields.end());
    }
    for (std::size_t i = 0; i + 3 < cells.size(); i += 4)
        rows.push_back(
            {cells[i].c_str(), cells[i + 1].c_str(), cells[i + 2].c_str(), cells[i + 3].c_str()});
    return tableOf(rows);
}

// The window's two ways to the conventional order over the records of five tones, with a small
// Guangyun beside it: 35 has too few records and keeps the rules' first place.
class ToneCategoryItems : public OrderItems {
protected:
    void SetUp() override
    {
        OrderItems::SetUp();
        writeFile(book_ / "guangyun.tsv", test::miniGuangyun);
        h->window->setMiddleChineseDir(QString::fromStdString(book_.path().string()));
        h->window->state().table = tableOfTsv(test::fiveTonesDialect);
    }
    TempDir book_;
};

TEST_F(ToneCategoryItems, MenuItemAndDialogOrderByCategory)
{
    QPlainTextEdit *box = focusBox("pxdiaoEdt2", " 44 11 22 53 35");
    item("ConventionalOrderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" 35 44 11 53 22"));

    ui::ReorderDialogEditor real;
    h->window->setOrderEditor(real);
    box = focusBox("pxdiaoEdt", "22 11 44 35 53");
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<ui::ReorderDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTest::keyClick(d->list(), Qt::Key_R, Qt::ControlModifier);
        d->accept();
    });
    item("ReorderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" 35 44 11 53 22"));

    // A new load whose records hold other characters (東 通 now 11, 同 蟲 44) is matched
    // afresh, not read by record number from the last load's matching.
    std::string swapped = test::fiveTonesDialect;
    const std::pair<std::string, std::string> swaps[] = {{"\t同\t", "\tX\t"},  {"\t東\t", "\t同\t"},
                                                         {"\tX\t", "\t東\t"},  {"\t蟲\t", "\tX\t"},
                                                         {"\t通\t", "\t蟲\t"}, {"\tX\t", "\t通\t"}};
    for (const auto &[from, to] : swaps)
        for (std::size_t at = 0; (at = swapped.find(from, at)) != std::string::npos;)
            swapped.replace(at, from.size(), to);
    h->window->state().table = tableOfTsv(swapped);
    QApplication::setActiveWindow(h->window.get());  // back from the dialog
    box = focusBox("pxdiaoEdt3", " 44 11 22 53 35");
    item("ConventionalOrderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" 35 11 44 53 22"));
}

TEST_F(ToneCategoryItems, WithoutTheGuangyunTheRulesAlone)
{
    const TempDir empty;
    h->window->setMiddleChineseDir(QString::fromStdString(empty.path().string()));
    QPlainTextEdit *box = focusBox("pxdiaoEdt", " 44 11 22 53 35");
    h->messages.clear();
    item("ConventionalOrderMei")->trigger();
    EXPECT_EQ(box->toPlainText(), q(" 35 22 53 11 44"));
    EXPECT_TRUE(h->messages.messages.empty()) << "nothing said";
}

}  // namespace
}  // namespace tongyin::test
