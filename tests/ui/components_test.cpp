// The window's building blocks: text boxes, the record grid's model, the record-number drawing,
// the file filters, the keystroke routines and the message box.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTextEdit>
#include <QTimer>

#include "datasource/query.h"
#include "ui/fonts.h"
#include "ui/keystrokes.h"
#include "ui/messagesink.h"
#include "ui/recordmodel.h"
#include "ui/recordnumberdelegate.h"
#include "ui/textconvert.h"
#include "ui/texts.h"
#include "uitestsupport.h"

namespace tongyin::test {
namespace {

// ---- Text boxes ---------------------------------------------------------------------------

struct BoxCase {
    const char *name;
    std::u16string shown;     // what a step writes
    std::u16string readBack;  // what the box then gives
};

class BoxTextTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTextTest, KeepsTheCharactersAndShowsLineBreaks)
{
    QPlainTextEdit box;
    ui::setBoxText(box, GetParam().shown);
    EXPECT_EQ(ui::boxText(box), GetParam().readBack);
    EXPECT_FALSE(box.toPlainText().contains(QLatin1Char('\r')));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxTextTest,
    ::testing::Values(BoxCase{"NoBreakSpaceStays", u" a\u00A0b c", u" a\u00A0b c"},
                      BoxCase{"IdeographicSpaceStays", u"a\u3000b", u"a\u3000b"},
                      BoxCase{"CrLfBecomesOneBreak", u"ID,字目\r\n1,巴\r\n2,疤",
                              u"ID,字目\n1,巴\n2,疤"},
                      BoxCase{"EmptyLinesKept", u"a\r\n\r\np[55]巴", u"a\n\np[55]巴"},
                      BoxCase{"CombiningMarksKept", u" m\u0329 k\u02B7\u02B0 \u00D8",
                              u" m\u0329 k\u02B7\u02B0 \u00D8"},
                      BoxCase{"Empty", u"", u""}),
    [](const auto &info) { return std::string(info.param.name); });

// A list of many lines (sorted list, vertical table) reads back, copies and shows line by
// line, whatever number of lines a paragraph of the box holds.
struct ListCase {
    const char *name;
    int lines;
    const char16_t *line;
};

class ListTextTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTextTest, ReadsBackAndCopiesLineByLine)
{
    std::u16string shown, expected;
    for (int i = 0; i < GetParam().lines; ++i) {
        const std::u16string line =
            GetParam().line + engine::Text(i % 3 == 1 ? u"" : u"x") + engine::decimal(i);
        shown += (i ? u"\r\n" : u"") + line;
        expected += (i ? u"\n" : u"") + line;
    }
    QPlainTextEdit box;
    box.resize(300, 200);
    ui::setListText(box, shown);
    EXPECT_EQ(ui::boxText(box), expected);
    box.selectAll();
    box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), q(expected));
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    box.setTextCursor(end);
    box.moveCursor(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
    EXPECT_EQ(box.textCursor().selectedText(), q(expected.substr(expected.rfind(u'\n') + 1)))
        << "a line of the list is a line of the box";
}

INSTANTIATE_TEST_SUITE_P(Lists, ListTextTest,
                         ::testing::Values(ListCase{"OneLine", 1, u"ID,字目"},
                                           ListCase{"OneParagraphFull", 32, u"1,巴,p,a,55"},
                                           ListCase{"OneMoreThanAParagraph", 33, u"a"},
                                           ListCase{"ManyParagraphs", 1000, u"p[55]巴kʷʰ"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BoxText, ReadsALineBreakWithinAParagraphAsALineBreak)
{
    QPlainTextEdit box;
    box.setPlainText(q(u"p\u2028t\nk"));
    EXPECT_EQ(ui::boxText(box), u"p\nt\nk");
}

TEST(FileFilter, TakesTheDialogsForm)
{
    EXPECT_EQ(ui::qtFileFilter(q(u"Access(2003/2007)数据库|*.mdb;*.accdb")),
              q(u"Access(2003/2007)数据库 (*.mdb *.accdb)"));
    EXPECT_EQ(ui::qtFileFilter(q(u"Excel(2003/2007)数据库|*.XLS;*.xlsx")),
              q(u"Excel(2003/2007)数据库 (*.XLS *.xlsx)"));
}

// ---- The record grid's model --------------------------------------------------------------

std::string numberedRows(int count)
{
    std::string tsv = "ID\tzimu\tsheng\n";
    for (int i = 1; i <= count; ++i)
        tsv += std::to_string(i) + "\t字\t" + (i % 2 ? "p" : "") + "\n";
    return tsv;
}

struct OpenQuery {
    datasource::Connection connection;
    datasource::Query query{&connection};
    explicit OpenQuery(const std::string &tsv)
    {
        connection.openWith(datasource::tsvFromText(tsv, u"t"));
        query.setText(u"select * from t");
        query.open();
    }
};

// Past any batch a view might be fed in: every row is there from the start and after a refresh.
constexpr int manyRows = 2 * 1024 + 5;

TEST(RecordModel, HandsEveryRowToTheViewAtOnce)
{
    OpenQuery source(numberedRows(manyRows));
    ui::RecordModel model(source.query, ui::RecordModel::Columns::FollowFields);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), manyRows);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.data(model.index(manyRows - 1, 0)).toString(), QString::number(manyRows));
    model.refresh();
    EXPECT_EQ(model.rowCount(), manyRows);
}

TEST(RecordModel, PassesTheModelTester)
{
    OpenQuery source(numberedRows(manyRows));
    ui::RecordModel model(source.query, ui::RecordModel::Columns::FiveBound);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.bindColumn(0, u"ID");
    model.bindColumn(2, u"sheng");
    EXPECT_EQ(model.rowCount(), manyRows);
    source.query.close();
    model.refresh();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(RecordModel, FollowsTheFieldsOfTheResult)
{
    OpenQuery source(numberedRows(3));
    ui::RecordModel model(source.query, ui::RecordModel::Columns::FollowFields);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), q("ID"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), q("sheng"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QString());  // NULL shows as nothing
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), q("字"));
    source.query.close();
    model.refresh();
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(RecordModel, FiveColumnsShowNothingUntilBound)
{
    OpenQuery source(numberedRows(3));
    ui::RecordModel model(source.query, ui::RecordModel::Columns::FiveBound);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString());

    // Names match without letter case; the title is the field's own spelling.
    EXPECT_TRUE(model.bindColumn(0, u"id"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), q("ID"));
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), q("3"));
    // A name the result lacks: titled with the name, empty cells.
    EXPECT_TRUE(model.bindColumn(1, u"nosuch"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), q("nosuch"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString());
    EXPECT_FALSE(model.bindColumn(5, u"ID"));
}

// ---- The record numbers of the Excel tab's grid -------------------------------------------

struct TitleCase {
    const char *title;
    bool drawsNumber;
};

class RecordNumberTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(RecordNumberTitleTest, OnlyTheColumnTitledExactlyID)
{
    const std::optional<QString> text = ui::recordNumberText(q(GetParam().title), 41);
    EXPECT_EQ(text.has_value(), GetParam().drawsNumber);
    if (text) {
        EXPECT_EQ(*text, q("42"));
    }
}

INSTANTIATE_TEST_SUITE_P(Titles, RecordNumberTitleTest,
                         ::testing::Values(TitleCase{"ID", true}, TitleCase{"id", false},
                                           TitleCase{"Id", false}, TitleCase{"ID ", false},
                                           TitleCase{"", false}, TitleCase{"zimu", false}));

TEST(RecordNumber, DrawnTwoPixelsFromTheCellsLeftEdge)
{
    EXPECT_EQ(ui::recordNumberOrigin(QRect(100, 40, 60, 20)), QPoint(102, 40));
}

// Paints an empty cell of the column titled "ID" and of another column.
TEST(RecordNumber, PaintsTheNumberOnlyInTheIDColumn)
{
    OpenQuery source("ID\tid\n\t\n\t\n");
    ui::RecordModel model(source.query, ui::RecordModel::Columns::FiveBound);
    model.bindColumn(0, u"ID");
    model.bindColumn(2, u"Id2");
    ui::RecordNumberDelegate delegate;
    for (int column : {0, 2}) {
        QImage image(80, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(10, 2, 60, 20);
        option.font = ui::windowFont();
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        delegate.paint(&painter, option, model.index(1, column));
        painter.end();
        int leftmost = -1;
        for (int x = 0; x < image.width() && leftmost < 0; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    leftmost = x;
                    break;
                }
        if (column == 0) {
            ASSERT_GE(leftmost, 12) << "the number starts at the cell's left edge + 2";
            EXPECT_LT(leftmost, 20);
        } else {
            EXPECT_EQ(leftmost, -1) << "column titled Id2 got ink";
        }
    }
}

// ---- Keystroke routines -------------------------------------------------------------------

struct KeysCase {
    const char *name;
    void (*send)(QPlainTextEdit &);
    const char *clipboardBefore;
    const char *textAfter;
    const char *clipboardAfter;
};

class KeystrokeTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(KeystrokeTest, TheBoxDoesTheWorkAfterTheCallReturns)
{
    QPlainTextEdit box;
    box.setPlainText(q("kʷʰ a"));
    box.show();
    box.activateWindow();
    box.selectAll();
    QApplication::clipboard()->setText(q(GetParam().clipboardBefore));
    GetParam().send(box);
    EXPECT_EQ(box.toPlainText(), q("kʷʰ a")) << "nothing happens before the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_TRUE(box.hasFocus());
    EXPECT_EQ(box.toPlainText(), q(GetParam().textAfter));
    EXPECT_EQ(QApplication::clipboard()->text(), q(GetParam().clipboardAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Routines, KeystrokeTest,
    ::testing::Values(KeysCase{"Copy", ui::sendCopyKeys, "old", "kʷʰ a", "kʷʰ a"},
                      KeysCase{"Cut", ui::sendCutKeys, "old", "", "kʷʰ a"},
                      KeysCase{"Paste", ui::sendPasteKeys, "m̩ ŋ̩", "m̩ ŋ̩", "m̩ ŋ̩"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The message box ----------------------------------------------------------------------

struct MessageBoxCase {
    const char *name;
    const char *details;
    const char *shownDetails;  // what the box's details part shows, nothing when hidden
};

class MessageBoxTest : public ::testing::TestWithParam<MessageBoxCase> {};

// What the details say (a failure's cause) is shown at once, under the fixed message.
TEST_P(MessageBoxTest, ShowsTheCauseWithoutAClick)
{
    const MessageBoxCase &c = GetParam();
    QString text, shownDetails;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        text = box->text();
        for (const QTextEdit *details : box->findChildren<QTextEdit *>())
            if (details->isVisible())
                shownDetails = details->toPlainText();
        box->close();
    });
    ui::MessageBoxSink().show(q(texts::connectFailed), q(c.details));
    ASSERT_TRUE(seen) << "the box did not come up";
    EXPECT_EQ(text, q(texts::connectFailed));
    EXPECT_EQ(shownDetails, q(c.shownDetails));
}

INSTANTIATE_TEST_SUITE_P(Details, MessageBoxTest,
                         ::testing::Values(MessageBoxCase{"WithACause",
                                                          "原因：数据库设有密码，无法打开。",
                                                          "原因：数据库设有密码，无法打开。"},
                                           MessageBoxCase{"WithoutACause", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tongyin::test
